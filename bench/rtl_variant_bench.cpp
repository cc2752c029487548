// rtl_variant_bench: Variant arithmetic, copies, comparisons and Format next to the same work on plain C++ types
// (whose loops are kept from being folded away), min/median of five runs and the ratio.
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variants.h"

#include <chrono>
#include <cstdio>

#include "BenchStats.h"

namespace {

// Passes the count to f, which does its own looping, so the cost of calling f is spread over n
// operations. A run of 100 ms over 20 million operations gives 5 ns.
template <class F> bench::Stats NsPerOp(long n, F &&f) {
    return bench::Measure([&] {
        const auto t0 = std::chrono::steady_clock::now();
        f(n);
        const auto t1 = std::chrono::steady_clock::now();
        return std::chrono::duration<double, std::nano>(t1 - t0).count() / double(n);
    });
}

// A write to a volatile counts as visible behaviour, so a loop whose result ends up here cannot be
// removed as dead code.
volatile long sink;

} // namespace

int main() {
    const long n = 20'000'000;
    std::printf("ns per operation, min/median of %d runs\n", bench::kRuns);
    std::printf("%-28s %16s %16s %12s\n", "operation", "Variant", "plain", "ratio");
    // Both measurements are complete by the time this is called, since they are its arguments. C++
    // leaves the order of evaluating arguments open, so either side may be measured first.
    auto row = [](const char *name, const bench::Stats &v, const bench::Stats &p) {
        std::printf("%-28s %16s %16s %12s\n", name, bench::Cell(v), bench::Cell(p), bench::Ratio(v, p));
    };

    row("int add",
        NsPerOp(n,
                [](long k) {
                    // The mask keeps the addends between 0 and 7, and 20 million of them add up to
                    // 70,000,000, well inside an int. Building a Variant for each addend is part
                    // of the figure.
                    Variant acc(0);
                    for (long i = 0; i < k; ++i)
                        acc = acc + Variant(int(i & 7));
                    sink = acc.AsInteger();
                }),
        NsPerOp(n, [](long k) {
            int acc = 0;
            for (long i = 0; i < k; ++i) {
                acc = acc + int(i & 7);
                // Has to be inside the loop: with acc hidden on each pass, the compiler must do
                // the additions one by one and cannot replace them with a formula or vector code.
                bench::Opaque(acc);
            }
            sink = acc;
        }));
    row("double mul-add",
        NsPerOp(n,
                [](long k) {
                    Variant acc(0.0);
                    // The factor is barely above 1 so that the value stays finite: after 20
                    // million steps it has grown to about 64 million, which also fits the
                    // conversion to long.
                    const Variant f(1.0000001);
                    for (long i = 0; i < k; ++i)
                        acc = acc * f + Variant(1.0);
                    sink = long(acc.AsDouble());
                }),
        NsPerOp(n, [](long k) {
            double acc = 0;
            for (long i = 0; i < k; ++i) {
                acc = acc * 1.0000001 + 1.0;
                bench::Opaque(acc);
            }
            sink = long(acc);
        }));
    row("int compare",
        NsPerOp(n,
                [](long k) {
                    long c = 0;
                    // The left side cycles through 0 to 2047, so 1000 of every 2048 comparisons
                    // are true and the result is not constant.
                    const Variant lim(1000);
                    for (long i = 0; i < k; ++i)
                        c += Variant(int(i & 2047)) < lim;
                    sink = c;
                }),
        NsPerOp(n, [](long k) {
            long c = 0;
            int lim = 1000;
            for (long i = 0; i < k; ++i) {
                // Here the limit is hidden rather than the result, so the comparison cannot be
                // specialized for the constant 1000.
                bench::Opaque(lim);
                c += int(i & 2047) < lim;
            }
            sink = c;
        }));
    // The string operations cost more, so they run fewer times: 2 million, and 500,000 for the two
    // formatting rows. NsPerOp divides by the count it is given, so the rows remain comparable.
    const long m = n / 10;
    row("string copy",
        NsPerOp(m,
                [](long k) {
                    const Variant s(QStringLiteral("Наименование товара"));
                    long len = 0;
                    for (long i = 0; i < k; ++i) {
                        // The copy is made and destroyed on each pass, so the figure covers both.
                        Variant c = s;
                        len += c.StringRef().size();
                    }
                    sink = len;
                }),
        NsPerOp(m, [](long k) {
            // A QString copy shares its characters, so the plain side does not measure copying the
            // text.
            const QString s = QStringLiteral("Наименование товара");
            long len = 0;
            for (long i = 0; i < k; ++i) {
                QString c = s;
                // Without this the compiler could drop the copy and read the length from s.
                bench::Keep(c);
                len += c.size();
            }
            sink = len;
        }));
    // Both sides build the same text, N12 for i = 12; the Variant side also wraps both operands
    // and converts the integer during concatenation.
    row("string + int to text",
        NsPerOp(m,
                [](long k) {
                    long len = 0;
                    for (long i = 0; i < k; ++i)
                        len += VarConcat(Variant("N"), Variant(int(i))).StringRef().size();
                    sink = len;
                }),
        NsPerOp(m, [](long k) {
            long len = 0;
            for (long i = 0; i < k; ++i)
                len += (QStringLiteral("N") + QString::number(i)).size();
            sink = len;
        }));
    // Both sides produce the same text: for i = 5 it is "5 x 1.50", eight characters.
    row("Format %d %s %.2f",
        NsPerOp(m / 4,
                [](long k) {
                    long len = 0;
                    for (long i = 0; i < k; ++i)
                        len += Format(QStringLiteral("%d %s %.2f"), {int(i), "x", 1.5}).size();
                    sink = len;
                }),
        NsPerOp(m / 4, [](long k) {
            long len = 0;
            for (long i = 0; i < k; ++i)
                len += QStringLiteral("%1 %2 %3").arg(i).arg("x").arg(1.5, 0, 'f', 2).size();
            sink = len;
        }));
    // The values are multiples of 1.25 up to 624,998.75, so the 15 digits on the plain side show
    // them exactly and without an exponent.
    row("FloatToStr",
        NsPerOp(m / 4,
                [](long k) {
                    long len = 0;
                    for (long i = 0; i < k; ++i)
                        len += FloatToStr(double(i) * 1.25).size();
                    sink = len;
                }),
        NsPerOp(m / 4, [](long k) {
            long len = 0;
            for (long i = 0; i < k; ++i)
                len += QString::number(double(i) * 1.25, 'g', 15).size();
            sink = len;
        }));
    return 0;
}
