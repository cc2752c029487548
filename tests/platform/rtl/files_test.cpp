/*
 * Checks file-name splitting, file and folder operations, program parameters, GUID text, the tick
 * counter, rounding to a power of ten and the private runtime folder. Tests that create files work
 * inside a QTemporaryDir, which removes its contents when the test ends. Two tests change state
 * that outlives a single call: InitParams replaces the parameter list, and the rounding test
 * switches the rounding mode and has to put it back.
 */
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/MathUtils.h"
#include "platform/rtl/RuntimeFolder.h"
#include "tests/platform/rtl/QtPrint.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

// The path keeps its closing slash and the folder drops it, except for the root "/" and a doubled
// slash, so "a//b" gives "a//" for both. An extension starts at the last dot after the last slash:
// "/a.b/c" has none, "report.tar.gz" has ".gz".
TEST(FileNames, Parts) {
    struct Case {
        const char *name, *path, *dir, *file, *ext;
    } cases[] = {
        {"/home/u/report.frf", "/home/u/", "/home/u", "report.frf", ".frf"},
        {"/report", "/", "/", "report", ""},
        {"report.tar.gz", "", "", "report.tar.gz", ".gz"},
        {"/a.b/c", "/a.b/", "/a.b", "c", ""},
        {"/a/b/", "/a/b/", "/a/b", "", ""},
        {"a//b", "a//", "a//", "b", ""},
        {"", "", "", "", ""},
        {"/дом/Отчёт.txt", "/дом/", "/дом", "Отчёт.txt", ".txt"},
    };
    for (const Case &c : cases) {
        const QString n = QString::fromUtf8(c.name);
        EXPECT_EQ(ExtractFilePath(n), QString::fromUtf8(c.path)) << c.name;
        EXPECT_EQ(ExtractFileDir(n), QString::fromUtf8(c.dir)) << c.name;
        EXPECT_EQ(ExtractFileName(n), QString::fromUtf8(c.file)) << c.name;
        EXPECT_EQ(ExtractFileExt(n), QString::fromUtf8(c.ext)) << c.name;
    }
    EXPECT_EQ(ChangeFileExt("/a/b.txt", ".bak"), QString("/a/b.bak"));
    // The dot belongs to the folder, so the new extension is appended instead of replacing ".d/b".
    EXPECT_EQ(ChangeFileExt("/a.d/b", ".bak"), QString("/a.d/b.bak"));
    EXPECT_EQ(ChangeFileExt("b.txt", ""), QString("b"));
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), QString("/a/"));
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), QString("/a/"));
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/a/"), QString("/a"));
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/a"), QString("/a"));
    EXPECT_EQ(ExpandFileName("/a/./b/../c"), QString("/a/c"));
    // Expanding resolves "." and ".." but keeps a closing slash.
    EXPECT_EQ(ExpandFileName("/a/b/"), QString("/a/b/"));
    EXPECT_EQ(ExpandFileName("x"), QDir::currentPath() + "/x");
}

TEST(FileSystem, ExistsCreateDelete) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString root = IncludeTrailingPathDelimiter(tmp.path());
    EXPECT_TRUE(DirectoryExists(root));
    EXPECT_FALSE(FileExists(root)); // a folder is not a file
    EXPECT_FALSE(FileExists(""));
    EXPECT_FALSE(DirectoryExists(""));
    const QString deep = root + "a/b/c";
    // Missing parents are made as well; the file below relies on "a" existing.
    EXPECT_TRUE(ForceDirectories(deep));
    EXPECT_TRUE(DirectoryExists(deep));
    EXPECT_TRUE(ForceDirectories(deep)); // already there
    EXPECT_FALSE(ForceDirectories(""));
    const QString f = root + "a/file.txt";
    {
        // The inner scope closes the file before it is looked up and deleted.
        QFile q(f);
        ASSERT_TRUE(q.open(QIODevice::WriteOnly));
    }
    EXPECT_TRUE(FileExists(f));
    EXPECT_FALSE(DirectoryExists(f));
    EXPECT_FALSE(DeleteFile(root + "a/b")); // folders are not deleted
    EXPECT_TRUE(DeleteFile(f));
    EXPECT_FALSE(FileExists(f));
    EXPECT_FALSE(DeleteFile(f));
}

TEST(Process, ParamsAndExecutable) {
    char a0[] = "prog", a1[] = "-x", a2[] = "файл";
    char *argv[] = {a0, a1, a2};
    InitParams(3, argv);
    // Three entries give a count of 2, because entry 0 is the program. An index outside the list
    // gives an empty string, not an error.
    EXPECT_EQ(ParamCount(), 2);
    EXPECT_EQ(ParamStr(1), QString("-x"));
    EXPECT_EQ(ParamStr(2), QString::fromUtf8("файл"));
    EXPECT_EQ(ParamStr(3), QString());
    EXPECT_EQ(ParamStr(-1), QString());
    EXPECT_TRUE(FileExists(ParamStr(0))); // the real executable, not argv[0]
    EXPECT_TRUE(ExeFolder().endsWith('/'));
    EXPECT_EQ(ExeFolder() + ExtractFileName(ParamStr(0)), ParamStr(0));
}

TEST(Process, Guids) {
    const TGUID a = CreateGUID(), b = CreateGUID();
    EXPECT_FALSE(a == b);
    const QString s = GUIDToString(a);
    EXPECT_TRUE(
        QRegularExpression("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$").match(s).hasMatch())
        << s.toStdString();
    EXPECT_TRUE(StringToGUID(s) == a);
    // The bytes of D4 become 00, 11, 22 up to 77 in hex. The first two form the fourth group and
    // the other six the last one, while D1 to D3 are padded with zeros to 8, 4 and 4 digits.
    TGUID g;
    g.D1 = 0x12AB;
    g.D2 = 0x1;
    g.D3 = 0xFFFF;
    for (int i = 0; i < 8; ++i)
        g.D4[i] = Byte(i * 17);
    EXPECT_EQ(GUIDToString(g), QString("{000012AB-0001-FFFF-0011-223344556677}"));
    // One digit short in the last group; the next text has the right length but ends in letters
    // that are not hex digits.
    EXPECT_THROW(StringToGUID("{000012AB-0001-FFFF-0011-22334455667}"), EConvertError);
    EXPECT_THROW(StringToGUID("{000012AB-0001-FFFF-0011-2233445566ZZ}"), EConvertError);
}

TEST(Process, TickCountIsMonotonic) {
    const UInt64 a = GetTickCount64();
    Sleep(20);
    const UInt64 b = GetTickCount64();
    // One tick of slack is left below the 20 slept.
    EXPECT_GE(b - a, 19u);
}

// The digit is a power of ten: 2 rounds to hundreds, -2 to hundredths. In rmNearest a half goes to
// the even neighbour, so 250 gives 200 and 350 gives 400. A digit of 257 acts like 1, which turns
// 15 into 20.
TEST(Rounding, RoundToFollowsTheRoundingMode) {
    EXPECT_EQ(GetRoundMode(), rmNearest);
    struct Case {
        double v;
        int digit;
        double want;
    } cases[] = {{250, 2, 200}, {350, 2, 400}, {0.125, -2, 0.12}, {-250, 2, -200}, {7, 0, 7}, {15, 257, 20}};
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(RoundTo(c.v, c.digit), c.want) << c.v << " " << c.digit;
    // SetRoundMode returns the mode it replaces, so these checks also prove that each earlier
    // change took hold.
    EXPECT_EQ(SetRoundMode(rmUp), rmNearest);
    EXPECT_EQ(GetRoundMode(), rmUp);
    EXPECT_DOUBLE_EQ(RoundTo(250, 2), 300);
    EXPECT_EQ(SetRoundMode(rmTruncate), rmUp);
    // Truncating goes toward zero, so -299 gives -200; rmDown below goes toward minus infinity, so
    // -201 gives -300.
    EXPECT_DOUBLE_EQ(RoundTo(-299, 2), -200);
    SetRoundMode(rmDown);
    EXPECT_DOUBLE_EQ(RoundTo(-201, 2), -300);
    // Puts back the mode that this test expects at its start. SimpleRoundTo then takes 2.5 up to
    // 3, where a half-to-even rule would give 2.
    SetRoundMode(rmNearest);
    EXPECT_DOUBLE_EQ(SimpleRoundTo(2.5, 0), 3);
}

// The runtime folder: made 0700, narrowed when wider, refused when it is no real folder.
TEST(FileSystem, PrivateRuntimeFolder) {
    QTemporaryDir dir;
    const QByteArray base = QFile::encodeName(dir.path());
    const QByteArray made = base + "/made";
    // The result is an error text, empty on success.
    EXPECT_EQ(MakePrivateFolder(made), QString());
    struct stat st {};
    ASSERT_EQ(::stat(made.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Widens the existing folder so that the second call has something to narrow.
    ASSERT_EQ(::chmod(made.constData(), 0755), 0);
    EXPECT_EQ(MakePrivateFolder(made), QString());
    ASSERT_EQ(::stat(made.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const QByteArray link = base + "/link";
    // The link leads to a folder that was just accepted, yet it must be refused: the link itself
    // is judged, not its target.
    ASSERT_EQ(::symlink(made.constData(), link.constData()), 0);
    EXPECT_TRUE(MakePrivateFolder(link).contains(QStringLiteral("is not a private folder")));
    const QByteArray file = base + "/file";
    QFile f(QString::fromLocal8Bit(file));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(MakePrivateFolder(file).contains(QStringLiteral("is not a private folder")));
    // Only the last part of the path may be created, so missing parents are an error.
    EXPECT_TRUE(MakePrivateFolder(base + "/no/such/parent").startsWith(QStringLiteral("Cannot create folder")));
}
