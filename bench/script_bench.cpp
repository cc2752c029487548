// script_bench: programs in our script interpreter, then the same in Lua 5.4 and Gambas 3 when installed (lua5.4,
// gbs3; tools/packages-bench.txt), one after the other; each result is checked, each time is min/median of five
// runs, with the ratios. Also the memory of a script value and of a large integer array, and the cost of calling
// an empty script procedure by name from C++. Run on demand: build/bin/script_bench [part of a program's name,
// "memory" or "call"]
// (pin it to one core with taskset -c N to compare runs).
#include "platform/rtl/Exceptions.h"
#include "platform/script/Script.h"
#include "platform/scriptlib/ScriptModules.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <malloc.h>

#include "BenchStats.h"

namespace {

// One task written for three interpreters. Expected is compared with the whole output, so each
// version has to print exactly that text and nothing more. Name is both the row label and what the
// command-line argument is matched against.
struct Program {
    const char *Name;
    const char *Pascal;
    const char *Lua;
    const char *Gambas;
    const char *Expected;
};

// The expected texts follow from the programs. The first is 10,000,000 * 10,000,001 / 2, too large
// for 32 bits, hence the 64-bit sums. For Length(L[i]), 10 lines have 6 characters, 90 have 7 and
// 900 have 8, so 7,890 per thousand reads and 7,890,000 in all. The string list sorts numbers as
// text, so its three samples are in text order. The versions match in result, not in each step:
// Lua joins a table instead of appending to a string, and Lua and Gambas append where the Pascal
// program calls SetLength.
const Program kPrograms[] = {
    {"int loop 1..10M",
     "var i: Integer; s: Int64; begin s := 0; for i := 1 to 10000000 do s := s + i; Report(s) end.",
     "local s = 0 for i = 1, 10000000 do s = s + i end print(s)",
     "Public Sub Main()\n  Dim i As Integer\n  Dim s As Long = 0\n  For i = 1 To 10000000\n    s += i\n  Next\n"
     "  Print s\nEnd\n",
     "50000005000000"},
    {"fib(27)",
     "function Fib(n: Integer): Integer; begin if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2) end; "
     "begin Report(Fib(27)) end.",
     "local function fib(n) if n < 2 then return n end return fib(n-1) + fib(n-2) end print(fib(27))",
     "Public Sub Main()\n  Print Fib(27)\nEnd\n\nFunction Fib(n As Integer) As Integer\n  If n < 2 Then Return n\n"
     "  Return Fib(n - 1) + Fib(n - 2)\nEnd\n",
     "196418"},
    {"100k string appends",
     "var i: Integer; s: string; begin for i := 1 to 100000 do s := s + 'x'; Report(Length(s)) end.",
     "local t = {} for i = 1, 100000 do t[#t+1] = 'x' end local s = table.concat(t) print(#s)",
     "Public Sub Main()\n  Dim i As Integer\n  Dim s As String\n  For i = 1 To 100000\n    s &= \"x\"\n  Next\n"
     "  Print Len(s)\nEnd\n",
     "100000"},
    {"quicksort 100k",
     "var a: array of Integer; i, seed: Integer; ok: Boolean;\n"
     "procedure Sort(lo, hi: Integer); var i, j, p, t: Integer; begin i := lo; j := hi; p := a[(lo + hi) div 2];\n"
     "  repeat while a[i] < p do i := i + 1; while a[j] > p do j := j - 1;\n"
     "    if i <= j then begin t := a[i]; a[i] := a[j]; a[j] := t; i := i + 1; j := j - 1 end until i > j;\n"
     "  if lo < j then Sort(lo, j); if i < hi then Sort(i, hi) end;\n"
     "begin SetLength(a, 100000); seed := 42; for i := 0 to 99999 do begin seed := (seed * 1103515245 + 12345) mod "
     "2147483648; a[i] := seed mod 1000000 end; Sort(0, 99999); ok := True; for i := 1 to 99999 do if a[i - 1] > "
     "a[i] then ok := False; Report(ok) end.",
     "local a = {} local seed = 42 for i = 0, 99999 do seed = (seed * 1103515245 + 12345) % 2147483648 a[i] = seed % "
     "1000000 end\n"
     "local function sort(lo, hi) local i, j = lo, hi local p = a[(lo + hi) // 2]\n"
     "  repeat while a[i] < p do i = i + 1 end while a[j] > p do j = j - 1 end\n"
     "    if i <= j then a[i], a[j] = a[j], a[i] i = i + 1 j = j - 1 end until i > j\n"
     "  if lo < j then sort(lo, j) end if i < hi then sort(i, hi) end end\n"
     "sort(0, 99999) local ok = true for i = 1, 99999 do if a[i-1] > a[i] then ok = false end end print(ok and "
     "'True' or 'False')",
     "Private a As New Integer[100000]\n\nPublic Sub Main()\n  Dim i As Integer\n  Dim seed As Long = 42\n"
     "  Dim ok As Boolean = True\n  For i = 0 To 99999\n    seed = (seed * 1103515245 + 12345) Mod 2147483648\n"
     "    a[i] = seed Mod 1000000\n  Next\n  Sort(0, 99999)\n  For i = 1 To 99999\n    If a[i - 1] > a[i] Then ok = "
     "False\n  Next\n  If ok Then\n    Print \"True\"\n  Else\n    Print \"False\"\n  Endif\nEnd\n\n"
     "Sub Sort(lo As Integer, hi As Integer)\n  Dim i As Integer = lo\n  Dim j As Integer = hi\n  Dim t As Integer\n"
     "  Dim p As Integer = a[(lo + hi) \\ 2]\n  Repeat\n    While a[i] < p\n      i += 1\n    Wend\n"
     "    While a[j] > p\n      j -= 1\n    Wend\n    If i <= j Then\n      t = a[i]\n      a[i] = a[j]\n"
     "      a[j] = t\n      i += 1\n      j -= 1\n    Endif\n  Until i > j\n  If lo < j Then Sort(lo, j)\n"
     "  If i < hi Then Sort(i, hi)\nEnd\n",
     "True"},
    {"1M property reads",
     "var i: Integer; s: Int64; begin s := 0; for i := 1 to 1000000 do s := s + Obj.Value; Report(s) end.",
     "local obj = setmetatable({}, {__index = function(t, k) return 7 end}) local s = 0 for i = 1, 1000000 do s = s "
     "+ obj.Value end print(s)",
     "Public Sub Main()\n  Dim i As Integer\n  Dim s As Long = 0\n  For i = 1 To 1000000\n    s += GetValue()\n"
     "  Next\n  Print s\nEnd\n\nFunction GetValue() As Integer\n  Return 7\nEnd\n",
     "7000000"},
    // Where real projects spend their time: string functions, string lists, growing arrays, float arithmetic.
    {"Length(L[i]) 1M",
     "var L: TStringList; i, n: Integer; begin L := TStringList.Create; for i := 0 to 999 do L.Add('line ' + "
     "IntToStr(i)); n := 0; for i := 0 to 999999 do n := n + Length(L[i mod 1000]); Report(n); L.Free end.",
     "local L = {} for i = 0, 999 do L[#L + 1] = 'line ' .. i end local n = 0 for i = 0, 999999 do n = n + "
     "#L[i % 1000 + 1] end print(n)",
     "Public Sub Main()\n  Dim L As New String[]\n  Dim i As Integer\n  Dim n As Integer = 0\n  For i = 0 To 999\n"
     "    L.Add(\"line \" & CStr(i))\n  Next\n  For i = 0 To 999999\n    n += Len(L[i Mod 1000])\n  Next\n"
     "  Print n\nEnd\n",
     "7890000"},
    {"Copy/Pos building 200k",
     "var i, n: Integer; s, t: string; begin n := 0; for i := 1 to 200000 do begin s := 'key' + IntToStr(i) + "
     "'=value' + IntToStr(i mod 97); t := Copy(s, Pos('=', s) + 1, 100); n := n + Length(t) + Pos('7', s) end; "
     "Report(n) end.",
     "local n = 0 for i = 1, 200000 do local s = 'key' .. i .. '=value' .. (i % 97) local p = string.find(s, '=', "
     "1, true) local t = string.sub(s, p + 1, p + 100) n = n + #t + (string.find(s, '7', 1, true) or 0) end "
     "print(n)",
     "Public Sub Main()\n  Dim i As Integer\n  Dim n As Integer = 0\n  Dim s As String\n  Dim t As String\n"
     "  For i = 1 To 200000\n    s = \"key\" & CStr(i) & \"=value\" & CStr(i Mod 97)\n"
     "    t = Mid$(s, InStr(s, \"=\") + 1, 100)\n    n += Len(t) + InStr(s, \"7\")\n  Next\n  Print n\nEnd\n",
     "2236721"},
    {"TStringList Add+Sort 100k",
     "var L: TStringList; i, seed: Integer; begin L := TStringList.Create; seed := 42; for i := 1 to 100000 do "
     "begin seed := (seed * 1103515245 + 12345) mod 2147483648; L.Add(IntToStr(seed mod 1000000)) end; L.Sort; "
     "Report(L[0] + ' ' + L[50000] + ' ' + L[99999]); L.Free end.",
     "local L = {} local seed = 42 for i = 1, 100000 do seed = (seed * 1103515245 + 12345) % 2147483648 "
     "L[#L + 1] = tostring(seed % 1000000) end table.sort(L) print(L[1] .. ' ' .. L[50001] .. ' ' .. L[100000])",
     "Public Sub Main()\n  Dim L As New String[]\n  Dim i As Integer\n  Dim seed As Long = 42\n"
     "  For i = 1 To 100000\n    seed = (seed * 1103515245 + 12345) Mod 2147483648\n"
     "    L.Add(CStr(seed Mod 1000000))\n  Next\n  L.Sort()\n  Print L[0]; \" \"; L[50000]; \" \"; L[99999]\nEnd\n",
     "100 551487 999995"},
    {"SetLength(a, n+1) 100k",
     "var a: array of Integer; i: Integer; s: Int64; begin for i := 1 to 100000 do begin SetLength(a, Length(a) + "
     "1); a[High(a)] := i end; s := 0; for i := 0 to High(a) do s := s + a[i]; Report(s) end.",
     "local a = {} for i = 1, 100000 do a[#a + 1] = i end local s = 0 for i = 1, #a do s = s + a[i] end print(s)",
     "Public Sub Main()\n  Dim a As New Integer[]\n  Dim i As Integer\n  Dim s As Long = 0\n"
     "  For i = 1 To 100000\n    a.Add(i)\n  Next\n  For i = 0 To a.Max\n    s += a[i]\n  Next\n  Print s\nEnd\n",
     "5000050000"},
    {"nested float loops 1M",
     "var i, j: Integer; x: Double; begin x := 0; for i := 1 to 1000 do for j := 1 to 1000 do x := x + i * 0.5 / "
     "j; Report(Round(x)) end.",
     "local x = 0 for i = 1, 1000 do for j = 1, 1000 do x = x + i * 0.5 / j end end print(math.floor(x + 0.5))",
     "Public Sub Main()\n  Dim i As Integer\n  Dim j As Integer\n  Dim x As Float = 0\n  For i = 1 To 1000\n"
     "    For j = 1 To 1000\n      x += i * 0.5 / j\n    Next\n  Next\n  Print CLong(Round(x))\nEnd\n",
     "1873239"},
    {"array fill + sum 1M",
     "var a: array of Integer; i: Integer; s: Int64; begin SetLength(a, 1000000); for i := 0 to 999999 do a[i] := "
     "i * 3; s := 0; for i := 0 to 999999 do s := s + a[i]; Report(s) end.",
     "local a = {} for i = 0, 999999 do a[i] = i * 3 end local s = 0 for i = 0, 999999 do s = s + a[i] end print(s)",
     "Public Sub Main()\n  Dim a As New Integer[1000000]\n  Dim i As Integer\n  Dim s As Long = 0\n"
     "  For i = 0 To 999999\n    a[i] = i * 3\n  Next\n  For i = 0 To 999999\n    s += a[i]\n  Next\n  Print s\nEnd\n",
     "1499998500000"},
};

// The C++ object behind the script's Obj. The property program reads Value a million times, so
// changing the 7 also changes the expected 7000000 and the Lua and Gambas versions.
struct Counter {
    int Value = 7;
};
// Only the address is used, as the identity of the script class, and the value means nothing.
// Static storage keeps that address unique and valid for the whole run.
const int kCounterClass = 0;

// Builds a new script for each call, so no variables carry over from one run to the next. Returns
// the milliseconds spent in Execute, or -1 when the program does not compile. Errors are put into
// out, where they fail the caller's comparison with the expected text.
double runOurs(const Program &p, QString &out) {
    // Static, because the script is handed a pointer to it: the object stays at one address
    // through all the runs.
    static Counter obj;
    TfsScript s(fsGlobalUnit());
    // The class is added only when the script cannot already find it, which avoids a second
    // registration under the same name.
    if (!s.FindClass(QStringLiteral("TCounter"))) {
        TfsClassVariable *k = s.AddClass(&kCounterClass, QStringLiteral("TCounter"), QString());
        // The getter casts the untyped instance back to Counter, so only objects of that type may
        // be registered as TCounter.
        k->AddProperty(QStringLiteral("Value"), QStringLiteral("Integer"), [](void *inst, TfsClassId, const QString &) {
            return TfsValue(static_cast<Counter *>(inst)->Value);
        });
    }
    s.AddObject(QStringLiteral("Obj"), &obj, QStringLiteral("TCounter"));
    // The program's way of handing its result back: the argument is turned into text and stored in
    // the caller's out. The quicksort program reports a Boolean, which is why its Lua and Gambas
    // versions spell out True and False.
    s.AddMethod(QStringLiteral("procedure Report(V: Variant)"),
                [&out](void *, TfsClassId, const QString &, TfsParams &params) {
                    out = params[0].AsString();
                    return TfsValue();
                });
    // The interpreter takes its source as a list of lines; a program without line breaks becomes a
    // single item.
    s.Lines = QString::fromUtf8(p.Pascal).split(QLatin1Char('\n'));
    if (!s.Compile()) {
        out = QStringLiteral("compile error: ") + s.ErrorMsg + QLatin1Char(' ') + s.ErrorPos;
        return -1;
    }
    // Started after Compile, so our figure is execution alone. The external interpreters read and
    // compile their source within their measured time, and only the cost of an empty program is
    // taken off.
    QElapsedTimer t;
    t.start();
    // A script error raised as Exception becomes the result text, and the time up to the error is
    // still returned. The text then differs from the expected one, so the caller reports the run.
    try {
        s.Execute();
    } catch (const Exception &e) {
        out = QStringLiteral("error: ") + e.Message();
    }
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// Runs an external interpreter on a file once; wall time.
double runExternalOnce(const QString &exe, const QString &file, QString &out) {
    QProcess proc;
    QElapsedTimer t;
    // Started before the process is, so the figure includes launching the interpreter and its
    // exit; main measures that share with an empty program and subtracts it.
    t.start();
    proc.start(exe, {file});
    // The limit is in milliseconds, so five minutes. The -1 returned here cannot be mistaken for a
    // time, as real ones are not negative.
    if (!proc.waitForFinished(300000)) {
        proc.kill();
        out = QStringLiteral("timeout");
        return -1;
    }
    // Taken before the output is read and decoded, so that work is not counted.
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    // Trimming removes the line break that print adds, which would otherwise fail the exact
    // comparison.
    out = QString::fromUtf8(proc.readAllStandardOutput()).trimmed();
    // The exit code and error text are added to the output, so a run that printed the right result
    // but ended with an error still fails the comparison.
    if (proc.exitCode() != 0)
        out += QStringLiteral(" [exit %1] ").arg(proc.exitCode()) + QString::fromUtf8(proc.readAllStandardError());
    return ms;
}

double runExternal(const QString &exe, const QString &file, QString &out) { return runExternalOnce(exe, file, out); }

// The file is closed when f goes out of scope at the return, so its contents are written out
// before the caller passes the path to an interpreter. The text is written up to its terminating
// zero.
QString writeFile(const QTemporaryDir &dir, const QString &name, const char *text) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(text);
    return path;
}

// Bytes the allocator hands out now.
size_t heapInUse() {
    // glibc serves large requests with separate memory mappings and counts them in hblkhd, not in
    // uordblks. Both are needed, or a big array could be missing from the difference.
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Done once, before the first script is created on the global unit.
    fsRegisterStandardModules();
    QTemporaryDir dir;
    // The result is empty when the program is not on the search path. From here on an empty path
    // means not installed: no baseline is measured and the column gets no figure.
    const QString lua = QStandardPaths::findExecutable(QStringLiteral("lua5.4"));
    const QString gbs = QStandardPaths::findExecutable(QStringLiteral("gbs3"));
    // Only the programs whose name holds the argument, when one is given.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QString ignored;
    // The interpreters' own start, taken off their figures.
    bench::Stats luaBase, gbsBase;
    // The empty program goes through the same function as the real ones, so the baseline has the
    // same launch and exit costs. Writing the file is not included, because the timer starts only
    // when the process is about to be launched.
    if (!lua.isEmpty())
        luaBase = bench::Measure([&] { return runExternal(lua, writeFile(dir, QStringLiteral("empty.lua"), ""), ignored); });
    if (!gbs.isEmpty())
        gbsBase = bench::Measure([&] {
            return runExternal(gbs, writeFile(dir, QStringLiteral("empty.gbs"), "Public Sub Main()\nEnd\n"), ignored);
        });
    std::printf("milliseconds, min/median of %d runs; ratios min/min and median/median\n", bench::kRuns);
    std::printf("%-26s %16s %16s %16s %12s %12s\n", "program", "ours", "lua5.4", "gambas3", "ours/lua", "ours/gbs");
    // Counted before the filter below, so the number in a script's file name is its position in
    // the table whichever programs are selected.
    int n = 0;
    for (const Program &p : kPrograms) {
        ++n;
        // An argument of "sort" selects both the quicksort and the string list program. No program
        // name contains "memory" or "call", so those two arguments skip the whole table.
        if (!only.isEmpty() && !QString::fromLatin1(p.Name).contains(only, Qt::CaseInsensitive))
            continue;
        QString out;
        bool wrong = false;
        // The flag stays set once any run gives a wrong result, even if later runs are right; the
        // text printed below is that of the last run.
        const bench::Stats ours = bench::Measure([&] {
            const double ms = runOurs(p, out);
            wrong = wrong || out != QLatin1String(p.Expected);
            return ms;
        });
        if (wrong)
            std::printf("  ours: unexpected result %s\n", qPrintable(out));
        // An external time within the noise of its start-up cost cannot be told: no figure then.
        const double noise = 2.0;
        // Measures one interpreter on one file, less its start-up time. Without the interpreter it
        // returns empty statistics, so the row is still printed with our figure.
        auto external = [&](const QString &exe, const QString &file, const bench::Stats &base, const char *who) {
            bench::Stats st;
            if (exe.isEmpty())
                return st;
            bool bad = false;
            st = bench::Measure([&] {
                const double ms = runExternal(exe, file, out);
                bad = bad || out != QLatin1String(p.Expected);
                // The fastest empty run is subtracted, and a program that beats it counts as 0. A
                // failure stays at -1 instead of having the baseline taken off.
                return ms < 0 ? -1 : std::max(0.0, ms - base.Min);
            });
            if (bad)
                std::printf("  %s: unexpected result %s\n", who, qPrintable(out));
            // Compares milliseconds that already have the baseline removed: with an empty run of
            // 3.0 and a best run of 4.5, the remaining 1.5 is below 2.0 and the figure is dropped.
            // A failed run, at -1, drops it as well.
            if (st.Min < noise)
                st = bench::Stats{};
            return st;
        };
        // The source file is written while the arguments are evaluated, before the measurement
        // begins and even when the interpreter is not installed.
        const bench::Stats luaMs = external(lua, writeFile(dir, QStringLiteral("p%1.lua").arg(n), p.Lua), luaBase, "lua");
        const bench::Stats gbsMs =
            external(gbs, writeFile(dir, QStringLiteral("p%1.gbs").arg(n), p.Gambas), gbsBase, "gambas");
        std::printf("%-26s %16s %16s %16s %12s %12s\n", p.Name, bench::Cell(ours, 1), bench::Cell(luaMs, 1),
                    bench::Cell(gbsMs, 1), bench::Ratio(ours, luaMs), bench::Ratio(ours, gbsMs));
    }
    if (lua.isEmpty() || gbs.isEmpty())
        std::printf("(lua5.4 or gbs3 not installed: tools/packages-bench.txt lists them)\n");

    // Memory: one script value, and an array of 10^6 integers held by a running script.
    if (only.isEmpty() || QStringLiteral("memory").contains(only, Qt::CaseInsensitive)) {
        // The match is the other way round from the one for programs: here the argument has to be
        // a part of the word "memory", so "mem" is enough.
        TfsScript s(fsGlobalUnit());
        size_t before = 0, held = 0;
        // The script itself says when to read the heap. Phase 0 stores the starting level and any
        // other value the level with the array held; what the compiled script already occupies is
        // in both readings and cancels out.
        s.AddMethod(QStringLiteral("procedure MarkHeap(Phase: Integer)"),
                    [&](void *, TfsClassId, const QString &, TfsParams &params) {
                        (params[0].AsInteger() == 0 ? before : held) = heapInUse();
                        return TfsValue();
                    });
        // The second reading is made by the script's last statement, while its array is still
        // allocated; one taken after Execute would depend on when the script releases its
        // variables.
        s.Lines = QStringList{QStringLiteral("var a: array of Integer; i: Integer;"),
                              QStringLiteral("begin MarkHeap(0); SetLength(a, 1000000); for i := 0 to 999999 do "
                                             "a[i] := i; MarkHeap(1) end.")};
        if (s.Compile()) {
            s.Execute();
            // The size is that of the value object alone, without anything it may refer to on the
            // heap. With a million elements and a megabyte of 10^6 bytes, the second figure is
            // also the bytes per element: 16.0 MB would mean 16 each.
            std::printf("script value: %zu bytes; array of Integer of 10^6: %.1f MB\n", sizeof(TfsValue),
                        double(held - before) / 1e6);
        } else {
            std::printf("memory program: %s %s\n", qPrintable(s.ErrorMsg), qPrintable(s.ErrorPos));
        }
    }

    // Calling an empty script procedure by name from C++.
    TfsScript s(fsGlobalUnit());
    // The main body is empty and is not executed here; compiling is enough before the calls by
    // name.
    s.Lines = QStringList{QStringLiteral("procedure Empty; begin end;"), QStringLiteral("begin end.")};
    // The compilation comes last in the condition, so it is skipped when the argument selects
    // another part. Any piece of "call by name" selects this one.
    if ((only.isEmpty() || QStringLiteral("call by name").contains(only, Qt::CaseInsensitive)) && s.Compile()) {
        const int calls = 1000000;
        // The empty argument list is built once, so creating it is not part of the cost per call.
        const std::vector<TfsValue> none;
        const bench::Stats us = bench::Measure([&] {
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < calls; ++i)
                s.CallFunction(QStringLiteral("Empty"), none);
            // Nanoseconds over 1e3 give microseconds, then divided by the calls: a run of 250 ms
            // comes out as 0.250 us. The loop itself is included.
            return static_cast<double>(t.nsecsElapsed()) / 1e3 / calls;
        });
        std::printf("empty procedure by name: %s us per call\n", bench::Cell(us, 3));
    }
    return 0;
}
