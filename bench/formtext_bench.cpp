// Form text throughput: generates about 20 MB of form text (tens of thousands of components of the test set, in
// forms of 100 components) and times text -> binary, binary -> components, components -> binary and binary -> text,
// each next to reading the same file line by line with std::getline; the text written back must be the text read.
// Then one form of 1k / 5k / 10k components read and freed. Min/median of five runs (pin it to one core with
// taskset -c N to compare runs).
//
//   formtext_bench [megabytes]        (default 20)
#include "platform/classes/Filer.h"
#include "platform/classes/ObjectText.h"

#include "test_components.h"

#include <QDir>
#include <QTemporaryDir>

#include <ctime>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>
#include <deque>
#include <iterator>

#include "BenchStats.h"

namespace {

// Processor time of this thread: the figures hold on a machine busy with other work too.
struct Clock {
    using time_point = double;
    static double now() {
        timespec ts;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
    }
};

double Seconds(double a, double b) { return b - a; }

// One child control with most value kinds of the test set.
void AppendControl(std::string &t, int panel, int n) {
    const std::string id = std::to_string(panel) + "_" + std::to_string(n);
    t += "    object Control" + id + ": TTestControl\r\n";
    if (n != 0) // the default is not written back
        t += "      Tag = " + std::to_string(n) + "\r\n";
    t += "      IntValue = " + std::to_string(n * 7) + "\r\n";
    t += "      Color = clRed\r\n";
    t += "      Cursor = crHandPoint\r\n";
    t += "      Small8 = -5\r\n      Byte8 = 200\r\n      Word16 = 1000\r\n      Small16 = -300\r\n";
    t += "      Card32 = 4000000000\r\n      Big = 12345678901234\r\n";
    t += "      Ch = 'A'\r\n      WCh = 'W'\r\n";
    t += "      Kind = tkdThird\r\n      Kinds = [tkdNone, tkdSecond]\r\n";
    t += "      Text = 'Control " + id + " text with an apostrophe'#39' and a tab'#9'end'\r\n";
    t += "      Wide = 'caf'#233' '#1046#1047\r\n";
    t += "      Caption = \r\n"
         "        'A caption that is long enough to be written in two segments of t' +\r\n"
         "        'ext'\r\n";
    t += "      Dbl = 0.250000000000000000\r\n      Sgl = 1.5s\r\n      Money = 12345c\r\n      When = 45000.5d\r\n";
    t += "      Sub.Size = 12\r\n      Sub.Name = 'Arial'\r\n";
    t += "      Lines.Strings = (\r\n        'first line'\r\n        'second line')\r\n";
    t += "      Items = <\r\n        item\r\n          Caption = 'One'\r\n        end\r\n"
         "        item\r\n          Caption = 'Two'\r\n          Width = 10\r\n        end>\r\n";
    t += "      OnClick = Form1_Control" + id + "_Click\r\n";
    t += "    end\r\n";
}

// The root's and the panel's properties as the writer writes them, so that the round trip can be compared.
std::string Header(const std::string &indent, const char *caption) {
    std::string t;
    for (const char *p : {"Small8 = 0", "Byte8 = 0", "Word16 = 0", "Small16 = 0", "Card32 = 0", "Ch = 'A'", "WCh = 'W'"})
        t += indent + p + "\r\n";
    if (caption)
        t += indent + "Caption = '" + caption + "'\r\n";
    return t + indent + "Sub.Name = 'Sans'\r\n" + indent + "Items = <>\r\n";
}

// Forms of 100 components each (a panel and its controls), one object text after the other as a project keeps its
// modules: real forms hold hundreds of components, not tens of thousands.
std::string Generate(double megabytes, int &components, int &forms) {
    std::string t;
    t.reserve(static_cast<size_t>(megabytes * 1024 * 1024 * 1.05));
    components = 0;
    forms = 0;
    const size_t target = static_cast<size_t>(megabytes * 1024 * 1024);
    for (int form = 0; t.size() < target; ++form, ++forms) {
        t += "object Form" + std::to_string(form) + ": TTestRoot\r\n" + Header("  ", "Benchmark");
        t += "  object Panel" + std::to_string(form) + ": TTestControl\r\n" + Header("    ", nullptr);
        ++components;
        for (int n = 0; n < 99; ++n, ++components)
            AppendControl(t, form, n);
        t += "  end\r\nend\r\n";
    }
    return t;
}

// One form of Count components under one panel, the shape the designer re-reads on paste, undo and module switch.
std::string GenerateOneForm(int count) {
    std::string t = "object BigForm: TTestRoot\r\n" + Header("  ", "Benchmark");
    t += "  object Panel: TTestControl\r\n" + Header("    ", nullptr);
    for (int n = 0; n < count - 1; ++n)
        AppendControl(t, 0, n);
    return t + "  end\r\nend\r\n";
}

// Handler names kept as the designer keeps them: the method's Data points at its name, so that writing the
// components back gives the names read.
struct HandlerNames {
    std::deque<QString> Names;
    void Attach(TReader &reader) {
        reader.OnFindMethodInstance = [this](TReader *, const QString &Name, TMethod &M, bool &Error) {
            Names.push_back(Name);
            M = TMethod{DesignMethodStubCode(), &Names.back()};
            Error = false;
        };
    }
    static void Attach(TWriter &writer) {
        writer.OnFindMethodName = [](TWriter *, const TMethod &M, QString &Name) {
            Name = M.Data ? *static_cast<const QString *>(M.Data) : QString();
        };
    }
};

std::string Bytes(TMemoryStream &s) {
    return std::string(static_cast<const char *>(s.Memory()), static_cast<size_t>(s.Size()));
}

// The first line where two texts differ, for the report of a round trip that lost something.
void ReportDifference(const std::string &a, const std::string &b) {
    size_t i = 0, line = 1, start = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) {
        if (a[i] == '\n') {
            ++line;
            start = i + 1;
        }
        ++i;
    }
    auto lineAt = [&](const std::string &t) { return t.substr(start, t.find('\n', start) - start); };
    std::printf("  round trip differs at line %zu:\n    read:    %s\n    written: %s\n", line, lineAt(a).c_str(),
                lineAt(b).c_str());
}

} // namespace

int main(int argc, char **argv) {
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 20.0;
    RegisterTestClasses();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("form.txt"));
    int components = 0;
    int forms = 0;
    {
        const std::string text = Generate(megabytes, components, forms);
        std::ofstream out(file.toStdString(), std::ios::binary);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }

    std::string original;
    {
        std::ifstream in(file.toStdString(), std::ios::binary);
        original.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Each stage five times; the text written back at the end must be the text read.
    std::vector<double> lineRead, toBinary, toComponents, toBinaryAgain, toText, madeOnly;
    Int64 bytes = 0;
    int count = 0;
    bool same = true;
    for (int run = 0; run < bench::kRuns; ++run) {
        {
            std::ifstream in(file.toStdString(), std::ios::binary);
            std::string line;
            bytes = 0;
            const auto t0 = Clock::now();
            while (std::getline(in, line))
                bytes += static_cast<Int64>(line.size()) + 1;
            lineRead.push_back(Seconds(t0, Clock::now()));
        }

        TMemoryStream text;
        const auto t0 = Clock::now();
        text.LoadFromFile(file);
        TMemoryStream binary;
        binary.SetCapacity(text.Size());
        while (text.Position() < text.Size()) // one object per call
            ObjectTextToBinary(text, binary);
        const auto t1 = Clock::now();

        std::vector<TTestRoot *> roots;
        HandlerNames names;
        binary.SetPosition(0);
        {
            TReader reader(&binary, 64 * 1024);
            names.Attach(reader);
            for (int i = 0; i < forms; ++i) {
                roots.push_back(Construct<TTestRoot>(nullptr));
                reader.ReadRootComponent(roots.back());
            }
        }
        const auto t2 = Clock::now();

        TMemoryStream again;
        again.SetCapacity(binary.Size());
        {
            TWriter writer(&again, 64 * 1024);
            HandlerNames::Attach(writer);
            for (TTestRoot *r : roots)
                writer.WriteRootComponent(r);
            writer.FlushBuffer();
        }
        const auto t3 = Clock::now();

        again.SetPosition(0);
        TMemoryStream back;
        back.SetCapacity(text.Size());
        while (again.Position() < again.Size())
            ObjectBinaryToText(again, back);
        const auto t4 = Clock::now();
        toBinary.push_back(Seconds(t0, t1));
        toComponents.push_back(Seconds(t1, t2));
        toBinaryAgain.push_back(Seconds(t2, t3));
        toText.push_back(Seconds(t3, t4));

        if (run == 0) {
            const std::string written = Bytes(back);
            if (written != original) {
                same = false;
                ReportDifference(original, written);
            }
        }
        count = 0;
        for (TTestRoot *r : roots) {
            count += r->ComponentCount();
            r->Free();
        }

        // For scale: making, naming and parenting the same components without reading anything into them.
        const auto c0 = Clock::now();
        for (int f = 0; f < forms; ++f) {
            auto *r = Construct<TTestRoot>(nullptr);
            auto *panel = static_cast<TTestControl *>(NewComponent(TTestControl::ClassInfo(), r));
            panel->SetName(QStringLiteral("Panel"));
            panel->SetParent(r);
            for (int n = 0; n < 99; ++n) {
                auto *c = static_cast<TTestControl *>(NewComponent(TTestControl::ClassInfo(), r));
                c->SetName(QStringLiteral("Control%1").arg(n));
                c->SetParent(panel);
            }
            r->Free();
        }
        madeOnly.push_back(Seconds(c0, Clock::now()));
    }
    const double mb = static_cast<double>(bytes) / (1024.0 * 1024.0);
    const bench::Stats line = bench::Summarise(lineRead);

    std::printf("form text: %.1f MB, %d forms, %d components (%d read), round trip %s\n", mb, forms, components,
                count, same ? "gives the text read" : "DIFFERS");
    std::printf("min/median of %d runs\n", bench::kRuns);
    std::printf("%-30s %16s %16s\n", "stage", "seconds", "x line");
    auto row = [&](const char *name, const std::vector<double> &v) {
        const bench::Stats st = bench::Summarise(v);
        std::printf("%-30s %16s %16s\n", name, bench::Cell(st, 3), bench::Ratio(st, line));
    };
    row("std::getline read", lineRead);
    row("text -> binary (with load)", toBinary);
    row("binary -> components", toComponents);
    row("components -> binary", toBinaryAgain);
    row("binary -> text", toText);
    row("(components made, no reading)", madeOnly);
    std::printf("(thread processor time; \"x line\" = time / std::getline time over the same text)\n");

    // One form of many components: the reading of a form should cost the same per component however large.
    std::printf("\none form, binary -> components and freed, us per component (min/median of %d runs)\n",
                bench::kRuns);
    std::printf("%-12s %16s %16s\n", "components", "read", "free");
    for (int n : {1000, 5000, 10000}) {
        const std::string one = GenerateOneForm(n);
        TMemoryStream text;
        text.WriteBuffer(one.data(), static_cast<Int64>(one.size()));
        text.SetPosition(0);
        TMemoryStream binary;
        ObjectTextToBinary(text, binary);
        std::vector<double> read, freed;
        for (int run = 0; run < bench::kRuns; ++run) {
            binary.SetPosition(0);
            HandlerNames names;
            const auto t0 = Clock::now();
            auto *root = Construct<TTestRoot>(nullptr);
            {
                TReader reader(&binary, 64 * 1024);
                names.Attach(reader);
                reader.ReadRootComponent(root);
            }
            const auto t1 = Clock::now();
            if (root->ComponentCount() != n)
                std::printf("  read %d components of %d\n", root->ComponentCount(), n);
            root->Free();
            const auto t2 = Clock::now();
            read.push_back(Seconds(t0, t1) * 1e6 / n);
            freed.push_back(Seconds(t1, t2) * 1e6 / n);
        }
        std::printf("%-12d %16s %16s\n", n, bench::Cell(bench::Summarise(read)), bench::Cell(bench::Summarise(freed)));
    }
    return same ? 0 : 1;
}
