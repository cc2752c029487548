// Form text throughput: generates about 20 MB of form text (tens of thousands of components of the test set, in
// forms of 100 components) and times text -> binary, binary -> components, components -> binary and binary -> text, each next to reading the
// same file line by line with std::getline.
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
         "        'A caption that is long enough to be written in two segments of ' +\r\n"
         "        'text'\r\n";
    t += "      Dbl = 0.250000000000000000\r\n      Sgl = 1.5s\r\n      Money = 12345c\r\n      When = 45000.5d\r\n";
    t += "      Sub.Size = 12\r\n      Sub.Name = 'Arial'\r\n";
    t += "      Lines.Strings = (\r\n        'first line'\r\n        'second line')\r\n";
    t += "      Items = <\r\n        item\r\n          Caption = 'One'\r\n        end\r\n"
         "        item\r\n          Caption = 'Two'\r\n          Width = 10\r\n        end>\r\n";
    t += "      OnClick = Form1_Control" + id + "_Click\r\n";
    t += "    end\r\n";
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
        t += "object Form" + std::to_string(form) + ": TTestRoot\r\n  Caption = 'Benchmark'\r\n  Items = <>\r\n";
        t += "  object Panel" + std::to_string(form) + ": TTestControl\r\n    Items = <>\r\n";
        ++components;
        for (int n = 0; n < 99; ++n, ++components)
            AppendControl(t, form, n);
        t += "  end\r\nend\r\n";
    }
    return t;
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

    // Baseline: the file read line by line (twice; the second, from the page cache, counts).
    double lineRead = 0;
    Int64 bytes = 0;
    for (int pass = 0; pass < 2; ++pass) {
        std::ifstream in(file.toStdString(), std::ios::binary);
        std::string line;
        bytes = 0;
        const auto t0 = Clock::now();
        while (std::getline(in, line))
            bytes += static_cast<Int64>(line.size()) + 1;
        lineRead = Seconds(t0, Clock::now());
    }
    const double mb = static_cast<double>(bytes) / (1024.0 * 1024.0);

    TMemoryStream text;
    const auto t0 = Clock::now();
    text.LoadFromFile(file);
    TMemoryStream binary;
    binary.SetCapacity(text.Size());
    while (text.Position() < text.Size()) // one object per call
        ObjectTextToBinary(text, binary);
    const auto t1 = Clock::now();

    std::vector<TTestRoot *> roots;
    binary.SetPosition(0);
    {
        TReader reader(&binary, 64 * 1024);
        // Handler names as the designer keeps them; the names themselves are not what is measured.
        reader.OnFindMethodInstance = [](TReader *, const QString &, TMethod &M, bool &Error) {
            M = TMethod{DesignMethodStubCode(), nullptr};
            Error = false;
        };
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
        writer.OnFindMethodName = [](TWriter *, const TMethod &, QString &Name) { Name = QStringLiteral("Handler"); };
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

    int count = 0;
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
    const auto c1 = Clock::now();

    std::printf("form text: %.1f MB, %d forms, %d components (%d read), binary %.1f MB\n", mb, forms, components, count,
                static_cast<double>(binary.Size()) / (1024.0 * 1024.0));
    std::printf("%-28s %9s %9s %8s\n", "stage", "seconds", "MB/s", "x line");
    auto row = [&](const char *name, double s) {
        std::printf("%-28s %9.3f %9.1f %8.2f\n", name, s, mb / s, s / lineRead);
    };
    row("std::getline read", lineRead);
    row("text -> binary (with load)", Seconds(t0, t1));
    row("binary -> components", Seconds(t1, t2));
    row("components -> binary", Seconds(t2, t3));
    row("binary -> text", Seconds(t3, t4));
    row("(components made, no reading)", Seconds(c0, c1));
    std::printf("(thread processor time; MB/s over the form text's size; \"x line\" = time / std::getline time)\n");
    return 0;
}
