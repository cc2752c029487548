/*
 * Checks what StartProgramFile returns and what the started program receives. Failures come from a
 * table whose entries each prepare a path in a temporary folder and name the error code expected
 * for it. Success is shown by a shell script that writes its arguments and working folder to a
 * file. The test polls for that file, as the program may still be running when the call returns.
 */
#include "platform/vcl/ShellApi.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The file is closed before it is used because Linux refuses to run a file that is still open for
// writing. A failed ASSERT leaves only this helper, not the test that called it.
void WriteFile(const QString &Path, const QByteArray &Bytes, QFile::Permissions Permissions) {
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Bytes);
    f.close();
    f.setPermissions(Permissions);
}

const QFile::Permissions kRw = QFile::ReadOwner | QFile::WriteOwner;
const QFile::Permissions kRwx = kRw | QFile::ExeOwner;

// A program start is always a program start: a file that cannot run is reported, never handed to an opener.
TEST(StartProgramFile, ReportsWhyAFileCannotRun) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Prepare runs when its case is reached and returns the path to start; Directory is the
    // working folder, empty where the case does not concern it.
    struct Case {
        const char *What;
        std::function<QString()> Prepare;
        QString Directory;
        Integer Code;
    };
    const std::vector<Case> cases{
        {"missing file", [&] { return dir.filePath(QStringLiteral("none")); }, QString(), SE_ERR_FNF},
        {"missing folder", [&] { return dir.filePath(QStringLiteral("no/prog")); }, QString(), SE_ERR_PNF},
        {"missing working folder",
         [&] {
             const QString p = dir.filePath(QStringLiteral("ok"));
             WriteFile(p, "#!/bin/sh\n", kRwx);
             return p;
         },
         dir.filePath(QStringLiteral("gone")), SE_ERR_PNF},
        {"no execute permission",
         [&] {
             const QString p = dir.filePath(QStringLiteral("noexec"));
             WriteFile(p, "#!/bin/sh\n", kRw);
             return p;
         },
         QString(), SE_ERR_ACCESSDENIED},
        {"no program",
         [&] {
             const QString p = dir.filePath(QStringLiteral("garbage"));
             // The literal is split so that the E is not read as part of the hex escape. The file
             // may be executed and opens with the ELF signature, but no valid header follows, so
             // the format is what must be reported.
             WriteFile(p, QByteArray("\x7f" "ELF not really", 14), kRwx);
             return p;
         },
         QString(), SE_ERR_BADFORMAT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(StartProgramFile(c.Prepare(), QStringLiteral("\"x\""), c.Directory), c.Code);
    }
}

TEST(StartProgramFile, PassesQuotedArgumentsAndTheWorkingFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString prog = dir.filePath(QStringLiteral("rec"));
    // The script writes the argument count, each argument on its own line and the folder to
    // out.tmp, then renames it. Whoever sees out.txt therefore sees it complete.
    WriteFile(prog,
              "#!/bin/sh\n{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; pwd; } > out.tmp\n"
              "mv out.tmp out.txt\n",
              kRwx);
    QDir(dir.path()).mkdir(QStringLiteral("work"));
    const QString work = dir.filePath(QStringLiteral("work"));
    // Inside quotes a doubled quote stands for one quote character, so the string holds two
    // arguments: a "b" c, and D. The value 33 reports success, being above the error range that
    // ends at 32.
    EXPECT_EQ(StartProgramFile(prog, QStringLiteral("\"a \"\"b\"\" c\" D"), work), 33);
    const QString out = QDir(work).filePath(QStringLiteral("out.txt"));
    QElapsedTimer t;
    t.start();
    // Waits at most ten seconds; if the file never comes, opening it below fails the test.
    while (!QFile::exists(out) && t.elapsed() < 10000)
        QThread::msleep(10);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The folder is compared in its canonical form, since the temporary path may lead through a
    // symbolic link.
    EXPECT_EQ(QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("2"), QStringLiteral("a \"b\" c"), QStringLiteral("D"),
                           QDir(work).canonicalPath()}));
}

} // namespace
