/*
 * Handles path text, file and folder checks, the command line, GUID text and the clock. The path
 * functions work on the string alone with '/' as delimiter, except ExpandFileName, which also
 * needs the current directory. The command line sits in one list that InitParams fills and
 * ParamCount, ParamStr and ExePath read, so it has to run before arguments are asked for. ExePath
 * and ExeFolder normally do without it, because they ask the system first.
 */
#include "platform/rtl/FileUtils.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QUuid>

#include <chrono>
#include <thread>

QString ExtractFilePath(const QString &FileName) {
    return Copy(FileName, 1, LastDelimiter(QStringLiteral("/"), FileName));
}

// LastDelimiter gives a 1-based position, 0 for none. "/a/b" gives 3, cut to 2, so the result is
// "/a"; "/x" gives 1 and keeps its root slash. A doubled slash, as in "a//b", is left whole.
QString ExtractFileDir(const QString &FileName) {
    int i = LastDelimiter(QStringLiteral("/"), FileName);
    if (i > 1 && FileName[i - 2] != u'/')
        --i;
    return Copy(FileName, 1, i);
}

QString ExtractFileName(const QString &FileName) {
    return FileName.mid(LastDelimiter(QStringLiteral("/"), FileName));
}

QString ExtractFileExt(const QString &FileName) {
    // Searching for both characters keeps a dot in a folder name from counting: in "/a.d/file" the
    // last hit is the '/', so there is no extension.
    const int i = LastDelimiter(QStringLiteral("./"), FileName);
    if (i > 0 && FileName[i - 1] == u'.')
        return FileName.mid(i - 1);
    return QString();
}

QString ChangeFileExt(const QString &FileName, const QString &Extension) {
    int i = LastDelimiter(QStringLiteral("./"), FileName);
    // Without an extension, i points just past the end, so left(i - 1) keeps the whole name.
    // Extension has to bring its own dot.
    if (i == 0 || FileName[i - 1] != u'.')
        i = int(FileName.size()) + 1;
    return FileName.left(i - 1) + Extension;
}

QString IncludeTrailingPathDelimiter(const QString &S) {
    return S.endsWith(u'/') ? S : S + u'/';
}

QString ExcludeTrailingPathDelimiter(const QString &S) {
    return S.endsWith(u'/') ? S.left(S.size() - 1) : S;
}

QString ExpandFileName(const QString &FileName) {
    // An empty name would otherwise resolve to the current directory.
    if (FileName.isEmpty())
        return QString();
    QString r = QDir::cleanPath(QDir::current().absoluteFilePath(FileName));
    // cleanPath drops a trailing '/', so it is put back here; the root already ends in one.
    if (FileName.endsWith(u'/') && !r.endsWith(u'/'))
        r += u'/';
    return r;
}

bool FileExists(const QString &FileName) {
    if (FileName.isEmpty())
        return false;
    const QFileInfo fi(FileName);
    return fi.exists() && !fi.isDir();
}

bool DirectoryExists(const QString &Directory) {
    return !Directory.isEmpty() && QFileInfo(Directory).isDir();
}

bool ForceDirectories(const QString &Dir) {
    if (Dir.isEmpty())
        return false;
    return QDir().mkpath(Dir);
}

bool DeleteFile(const QString &FileName) {
    // A missing name or a folder gives false before QFile::remove is reached.
    return FileExists(FileName) && QFile::remove(FileName);
}

namespace {
// A function-local static is built on first use, so the list exists however early it is asked for.
QStringList &Params() {
    static QStringList p;
    return p;
}
QString ExePath() {
    const QString link = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    if (!link.isEmpty())
        return link;
    // The fallback resolves argv[0] against the directory current at the time of the call, not at
    // program start.
    return Params().isEmpty() ? QString() : ExpandFileName(Params().front());
}
} // namespace

void InitParams(int argc, char **argv) {
    QStringList &p = Params();
    p.clear();
    for (int i = 0; i < argc; ++i)
        p.append(QString::fromLocal8Bit(argv[i]));
}

Integer ParamCount() {
    // The program name at index 0 is not counted, and the test for an empty list prevents a result
    // of -1.
    return Params().isEmpty() ? 0 : Integer(Params().size() - 1);
}

QString ParamStr(Integer Index) {
    if (Index == 0)
        return ExePath();
    if (Index < 0 || Index >= Params().size())
        return QString();
    return Params()[Index];
}

QString ExeFolder() {
    return ExtractFilePath(ExePath());
}

TGUID CreateGUID() {
    const QUuid u = QUuid::createUuid();
    TGUID g;
    g.D1 = u.data1;
    g.D2 = u.data2;
    g.D3 = u.data3;
    for (int i = 0; i < 8; ++i)
        g.D4[i] = u.data4[i];
    return g;
}

QString GUIDToString(const TGUID &G) {
    QString r =
        u'{' + IntToHex(G.D1, 8) + u'-' + IntToHex(Cardinal(G.D2), 4) + u'-' + IntToHex(Cardinal(G.D3), 4) + u'-';
    for (int i = 0; i < 8; ++i) {
        // The first two bytes of D4 form the fourth group, the other six the last one.
        if (i == 2)
            r += u'-';
        r += IntToHex(Cardinal(G.D4[i]), 2);
    }
    return r + u'}';
}

TGUID StringToGUID(const QString &S) {
    static const char layout[] = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
    // With the length checked first, layout[i] and S[i] stay in step through the loop.
    if (S.size() != qsizetype(sizeof layout - 1))
        ConvertErrorFmt(QStringLiteral("'%s' is not a valid GUID value"), S);
    QByteArray hex;
    for (qsizetype i = 0; i < S.size(); ++i) {
        const char want = layout[i];
        const QChar c = S[i];
        if (want == 'X') {
            // isxdigit accepts only unsigned char values, so anything beyond ASCII is passed as 0,
            // which is no hex digit.
            if (!isxdigit(c.unicode() < 128 ? c.unicode() : 0))
                ConvertErrorFmt(QStringLiteral("'%s' is not a valid GUID value"), S);
            hex.append(char(c.unicode()));
        } else if (c != QLatin1Char(want)) {
            ConvertErrorFmt(QStringLiteral("'%s' is not a valid GUID value"), S);
        }
    }
    TGUID g;
    // hex now holds exactly 32 digits: 8 for D1, 4 each for D2 and D3, then two for each byte of
    // D4.
    g.D1 = Cardinal(hex.mid(0, 8).toULong(nullptr, 16));
    g.D2 = Word(hex.mid(8, 4).toUShort(nullptr, 16));
    g.D3 = Word(hex.mid(12, 4).toUShort(nullptr, 16));
    for (int i = 0; i < 8; ++i)
        g.D4[i] = Byte(hex.mid(16 + 2 * i, 2).toUShort(nullptr, 16));
    return g;
}

UInt64 GetTickCount64() {
    using namespace std::chrono;
    return UInt64(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

Cardinal GetTickCount() {
    // Keeps the low 32 bits; an unsigned subtraction of two counts stays right across one wrap.
    return Cardinal(GetTickCount64());
}

void Sleep(Cardinal Milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
}
