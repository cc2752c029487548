// script_bench: five programs in our script interpreter, then the same in Lua 5.4 and Gambas 3 when installed
// (lua5.4, gbs3), one after the other; prints each time and the ratios. Also the cost of calling an empty script
// procedure by name from C++. Run on demand: build/bin/script_bench
#include "platform/rtl/Exceptions.h"
#include "platform/script/Script.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

namespace {

struct Program {
    const char *Name;
    const char *Pascal;
    const char *Lua;
    const char *Gambas;
    const char *Expected;
};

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
};

struct Counter {
    int Value = 7;
};
const int kCounterClass = 0;

double runOurs(const Program &p, QString &out) {
    static Counter obj;
    TfsScript s(fsGlobalUnit());
    if (!s.FindClass(QStringLiteral("TCounter"))) {
        TfsClassVariable *k = s.AddClass(&kCounterClass, QStringLiteral("TCounter"), QString());
        k->AddProperty(QStringLiteral("Value"), QStringLiteral("Integer"), [](void *inst, TfsClassId, const QString &) {
            return TfsValue(static_cast<Counter *>(inst)->Value);
        });
    }
    s.AddObject(QStringLiteral("Obj"), &obj, QStringLiteral("TCounter"));
    s.AddMethod(QStringLiteral("procedure Report(V: Variant)"),
                [&out](void *, TfsClassId, const QString &, TfsParams &params) {
                    out = params[0].AsString();
                    return TfsValue();
                });
    s.Lines = QString::fromUtf8(p.Pascal).split(QLatin1Char('\n'));
    if (!s.Compile()) {
        out = QStringLiteral("compile error: ") + s.ErrorMsg + QLatin1Char(' ') + s.ErrorPos;
        return -1;
    }
    QElapsedTimer t;
    t.start();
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
    t.start();
    proc.start(exe, {file});
    if (!proc.waitForFinished(300000)) {
        proc.kill();
        out = QStringLiteral("timeout");
        return -1;
    }
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    out = QString::fromUtf8(proc.readAllStandardOutput()).trimmed();
    if (proc.exitCode() != 0)
        out += QStringLiteral(" [exit %1] ").arg(proc.exitCode()) + QString::fromUtf8(proc.readAllStandardError());
    return ms;
}

// The best of three runs, so that a busy machine disturbs the figures less.
constexpr int kRuns = 3;

double runExternal(const QString &exe, const QString &file, QString &out) {
    double best = -1;
    for (int i = 0; i < kRuns; ++i) {
        const double ms = runExternalOnce(exe, file, out);
        if (ms >= 0 && (best < 0 || ms < best))
            best = ms;
    }
    return best;
}

double runOursBest(const Program &p, QString &out) {
    double best = -1;
    for (int i = 0; i < kRuns; ++i) {
        const double ms = runOurs(p, out);
        if (ms >= 0 && (best < 0 || ms < best))
            best = ms;
    }
    return best;
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const char *text) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(text);
    return path;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString lua = QStandardPaths::findExecutable(QStringLiteral("lua5.4"));
    const QString gbs = QStandardPaths::findExecutable(QStringLiteral("gbs3"));
    double luaBase = 0, gbsBase = 0;
    QString ignored;
    if (!lua.isEmpty())
        luaBase = runExternal(lua, writeFile(dir, QStringLiteral("empty.lua"), ""), ignored);
    if (!gbs.isEmpty())
        gbsBase = runExternal(gbs, writeFile(dir, QStringLiteral("empty.gbs"), "Public Sub Main()\nEnd\n"), ignored);
    std::printf("%-22s %12s %12s %12s %10s %10s\n", "program", "ours ms", "lua5.4 ms", "gambas3 ms", "ours/lua",
                "ours/gbs");
    int n = 0;
    for (const Program &p : kPrograms) {
        QString out;
        const double ours = runOursBest(p, out);
        if (out != QLatin1String(p.Expected))
            std::printf("  ours: unexpected result %s\n", qPrintable(out));
        double luaMs = -1, gbsMs = -1;
        if (!lua.isEmpty()) {
            luaMs = runExternal(lua, writeFile(dir, QStringLiteral("p%1.lua").arg(n), p.Lua), out) - luaBase;
            if (out != QLatin1String(p.Expected))
                std::printf("  lua: unexpected result %s\n", qPrintable(out));
        }
        if (!gbs.isEmpty()) {
            gbsMs = runExternal(gbs, writeFile(dir, QStringLiteral("p%1.gbs").arg(n), p.Gambas), out) - gbsBase;
            if (out != QLatin1String(p.Expected))
                std::printf("  gambas: unexpected result %s\n", qPrintable(out));
        }
        // An external time within the noise of its start-up cost cannot be told: shown as "~0", no ratio.
        const double noise = 2.0;
        if (!lua.isEmpty() && luaMs < noise)
            luaMs = 0;
        if (!gbs.isEmpty() && gbsMs < noise)
            gbsMs = 0;
        auto cell = [](double v) {
            return v < 0 ? QStringLiteral("-") : v == 0 ? QStringLiteral("~0") : QString::number(v, 'f', 1);
        };
        auto ratio = [](double a, double b) { return b <= 0 ? QStringLiteral("-") : QString::number(a / b, 'f', 2); };
        std::printf("%-22s %12s %12s %12s %10s %10s\n", p.Name, qPrintable(cell(ours)), qPrintable(cell(luaMs)),
                    qPrintable(cell(gbsMs)), qPrintable(ratio(ours, luaMs)), qPrintable(ratio(ours, gbsMs)));
        ++n;
    }
    if (lua.isEmpty() || gbs.isEmpty())
        std::printf("(lua5.4 or gbs3 not installed: tools/packages-bench.txt lists them)\n");

    // Calling an empty script procedure by name from C++.
    TfsScript s(fsGlobalUnit());
    s.Lines = QStringList{QStringLiteral("procedure Empty; begin end;"), QStringLiteral("begin end.")};
    if (s.Compile()) {
        const int calls = 1000000;
        const std::vector<TfsValue> none;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < calls; ++i)
            s.CallFunction(QStringLiteral("Empty"), none);
        std::printf("empty procedure by name: %.3f us per call\n",
                    static_cast<double>(t.nsecsElapsed()) / 1e3 / calls);
    }
    return 0;
}
