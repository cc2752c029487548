/*
 * Checks the script engine's built-in functions from the outside, by running small scripts and
 * comparing what they report. A test passes statements to Watches, which wraps them in a main
 * program, saves it as a project file, starts a script application on it and pumps Qt events until
 * enough messages have come back over the link. Expected texts are then matched by position, so
 * the order of Watch calls in a script is part of the test. The fixture's listener must be up
 * before the application starts, and the dialog hook and rounding mode are restored afterwards.
 * The file name to URL conversion is called directly, without a script.
 */
#include "engine/SQLMon.h"
#include "engine/ScriptApp.h"
#include "engine/ScriptRect.h"

#include "platform/fib/FIBSQLMonitor.h"
#include "platform/office/Office.h"

#include "platform/rtl/MathUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/LocalConv.h"
#include "platform/vcl/RichEdit.h"
#include "platform/vcl/StdCtrls.h"
#include "shared/ProjectFile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Runs a main program under a debugging link and collects what Watch sends.
class EngineFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureQtApplication();
        // Message boxes would wait for a user, so each is answered with its default result and its
        // text kept. The lambda captures this fixture, which is why TearDown has to put the
        // previous hook back before the fixture is destroyed.
        FOldHook = SetDialogAnswerHook([this](TDialogRequest &R) {
            FBoxes.push_back(R.Text);
            return R.DefaultResult;
        });
        // The listener has to exist before a test starts its application, because that application
        // connects to it by these two names.
        ASSERT_TRUE(FDesigner.Listen(QStringLiteral("MARDELLE"), QStringLiteral("ENGINE")));
        // The lines of one message are joined into a single entry, so the size of FGot is the
        // number of messages received.
        FDesigner.OnExecute = [this](const QStringList &lines) { FGot.push_back(lines.join(u'\n')); };
    }
    void TearDown() override {
        // The application goes first, while the dialog hook is still in place to answer a box
        // shown during shutdown.
        FApp.reset();
        SetDialogAnswerHook(FOldHook);
        // A script can change the rounding mode and leave it so; resetting it keeps a failed
        // rounding test from affecting tests that expect ties to go to the even digit.
        SetRoundMode(rmNearest);
    }

    // The watched values of Body, in order ("100|" taken off).
    std::vector<QString> Watches(const QString &Body, size_t Expected, const QString &Switch = QStringLiteral("D")) {
        ProjectFile::TCategoryModules categories;
        // Body is placed between begin and end of the main module, so it must hold complete
        // statements. R is declared for every script, whether used or not.
        categories[mcBasic].push_back(
            {QStringLiteral("Main"), QString(), QStringLiteral("var R: TScriptRect;\r\nbegin\r\n") + Body + "end."});
        TProjOptions options;
        QStringList items = ProjectFile::WriteProjectItems(ProjectFile::OptionsText(&options), categories);
        items[0] = QStringLiteral("4");
        const QString path = FDir.filePath(QStringLiteral("project.xmd"));
        ProjectFile::SaveLines(path, items);
        // Cleared before the start so that messages of an earlier run cannot satisfy the wait
        // below.
        FGot.clear();
        FApp = std::make_unique<TScriptApp>();
        FApp->Start({path, Switch});
        // Messages are delivered only while events are processed, hence pumping instead of
        // sleeping. The wait ends early once Expected messages of whatever kind are in, and after
        // three seconds at the latest, so a script that stops halfway gives a short result and not
        // a hang.
        QDeadlineTimer deadline(3000);
        while (FGot.size() < Expected && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // One more short pass picks up messages beyond the expected number, so surplus values show
        // up as a wrong size.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        std::vector<QString> values;
        // Other messages share the link; only those starting with the four characters of the
        // prefix are values, and mid(4) leaves the bare text.
        for (const QString &m : FGot)
            if (m.startsWith(QStringLiteral("100|")))
                values.push_back(m.mid(4));
        return values;
    }

    QTemporaryDir FDir;
    LocalConv::Server FDesigner;
    // Raw messages in order of arrival, prefix included; Watches filters them.
    std::vector<QString> FGot;
    std::vector<QString> FBoxes;
    // Stays alive after Watches returns, so a test can examine objects the script left behind and
    // then destroy the engine itself.
    std::unique_ptr<TScriptApp> FApp;
    TDialogAnswerHook FOldHook;
};

// A script expression and the text Watch should send for it. Both are read as UTF-8, since some
// results are Cyrillic.
struct Case {
    const char *Expr;
    const char *Expected;
};

TEST_F(EngineFunctionsTest, FunctionsThroughWatch) {
    // Dates go through a fixed format down to milliseconds, so the comparison does not depend on
    // the default date format and an end of day shows as 23:59:59.999.
    const QString f = QStringLiteral("FormatDateTime('yyyy-mm-dd hh:nn:ss.zzz', %1)");
    // RGB puts red in the low byte: 1 + 2*256 + 3*65536 = 197121, and 256 + 7 is cut to 7.
    // LastDelimiter counts from 1 and gives 0 when nothing matches. RoundTo sends ties to the even
    // digit, 250 to 200 but 350 to 400, and its digit count is also cut to a byte, so 258 acts as
    // 2. The Between functions count whole units in either argument order: 60.25 days give 60.
    const Case cases[] = {
        {"RGB(255, 0, 0)", "255"},
        {"RGB(0, 0, 255)", "16711680"},
        {"RGB(1, 2, 3)", "197121"},
        {"RGB(256 + 7, 0, 0)", "7"},
        {"LastDelimiter('\\/', 'C:\\dir/sub\\file.txt')", "11"},
        {"LastDelimiter('.', 'no delimiter')", "0"},
        {"LastDelimiter('', 'abc')", "0"},
        {"RoundTo(250, 2)", "200"},
        {"RoundTo(350, 2)", "400"},
        {"RoundTo(1.235, -2)", "1,24"}, // the default decimal separator
        {"RoundTo(1234, 256 + 2)", "1200"},
        {"GetRoundMode", "0"},
        {"VarIsEmpty(Unassigned)", "True"},
        {"VarIsEmpty(1)", "False"},
        {"VarIsNull(Null)", "True"},
        {"VarIsNull(Unassigned)", "False"},
        {"MonthOfTheYear(EncodeDate(2024, 11, 5))", "11"},
        {"MonthsBetween(EncodeDate(2024, 1, 1), EncodeDate(2024, 3, 2))", "2"},
        {"MonthsBetween(EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 31))", "0"},
        {"DaysBetween(EncodeDate(2024, 3, 2), EncodeDate(2024, 1, 1) + 0.75)", "60"},
        {"WeeksBetween(EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 15))", "2"},
        {"YearsBetween(EncodeDate(2020, 1, 1), EncodeDate(2024, 1, 1))", "4"},
        {"YearsBetween(EncodeDate(2024, 1, 1), EncodeDate(2020, 1, 2))", "3"},
        {"GetSumProp('5.')", "пять рублей 00 копеек"},
    };
    // Weeks run from Monday to Sunday, so Saturday 10 February 2024 ends its week on the 11th.
    // Month and year steps clamp the day to the length of the target month and keep the time: 31
    // January 2023 at 06:00 plus one month is 28 February at 06:00, and 29 February 2024 plus a
    // year is 28 February 2025.
    const Case dates[] = {
        {"EndOfTheDay(EncodeDate(2024, 2, 10) + 0.5)", "2024-02-10 23:59:59.999"},
        {"EndOfTheMonth(EncodeDate(2024, 2, 10))", "2024-02-29 23:59:59.999"},
        {"EndOfTheWeek(EncodeDate(2024, 2, 10))", "2024-02-11 23:59:59.999"},
        {"EndOfTheYear(EncodeDate(2023, 5, 1))", "2023-12-31 23:59:59.999"},
        {"IncMonth(EncodeDate(2023, 1, 31) + 0.25, 1)", "2023-02-28 06:00:00.000"},
        {"IncMonth(EncodeDate(2024, 3, 31), -13)", "2023-02-28 00:00:00.000"},
        {"IncDay(EncodeDate(2024, 2, 28), 2)", "2024-03-01 00:00:00.000"},
        {"IncWeek(EncodeDate(2024, 2, 28), -1)", "2024-02-21 00:00:00.000"},
        {"IncYear(EncodeDate(2024, 2, 29), 1)", "2025-02-28 00:00:00.000"},
        {"StartOfTheDay(EncodeDate(2024, 2, 10) + 0.9)", "2024-02-10 00:00:00.000"},
        {"StartOfTheMonth(EncodeDate(2024, 2, 10) + 0.9)", "2024-02-01 00:00:00.000"},
        {"StartOfTheWeek(EncodeDate(2024, 2, 11))", "2024-02-05 00:00:00.000"}, // a Sunday
        {"StartOfTheWeek(EncodeDate(2024, 2, 5) + 0.5)", "2024-02-05 00:00:00.000"},
        {"StartOfTheYear(EncodeDate(2024, 7, 10))", "2024-01-01 00:00:00.000"},
    };
    QString body;
    std::vector<QString> expected;
    // All expressions go into one script, so the engine starts once; body and expected must grow
    // together to keep their indexes equal.
    for (const Case &c : cases) {
        body += QStringLiteral("  Watch(%1);\r\n").arg(QString::fromUtf8(c.Expr));
        expected.push_back(QString::fromUtf8(c.Expected));
    }
    for (const Case &c : dates) {
        body += QStringLiteral("  Watch(%1);\r\n").arg(f.arg(QString::fromUtf8(c.Expr)));
        expected.push_back(QString::fromUtf8(c.Expected));
    }
    const std::vector<QString> got = Watches(body, expected.size());
    // An error that stops the script shortens the list, so the first message box is printed as the
    // likely cause. Stopping here also keeps the loop below within both vectors.
    ASSERT_EQ(got.size(), expected.size()) << (FBoxes.empty() ? std::string() : FBoxes[0].toStdString());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], expected[i]) << "case " << i;
}

// SetRoundMode returns the mode it replaces, so the first call gives 0 for nearest and later calls
// show 2 for up, 3 for truncate and 1 for down. The values around the calls tell the modes apart:
// up takes 250 to 300, truncate takes -299 towards zero to -200, and down takes -201 to -300.
TEST_F(EngineFunctionsTest, RoundingModeGovernsRoundTo) {
    const std::vector<QString> got = Watches(QStringLiteral("  Watch(SetRoundMode(rmUp));\r\n"
                                                            "  Watch(GetRoundMode);\r\n"
                                                            "  Watch(RoundTo(250, 2));\r\n"
                                                            "  Watch(SetRoundMode(rmTruncate));\r\n"
                                                            "  Watch(RoundTo(-299, 2));\r\n"
                                                            "  Watch(SetRoundMode(rmDown));\r\n"
                                                            "  Watch(RoundTo(-201, 2));\r\n"
                                                            "  Watch(SetRoundMode(rmNearest));\r\n"),
                                             8);
    const std::vector<QString> expected = {"0", "2", "300", "2", "-200", "3", "-300", "1"};
    EXPECT_EQ(got, expected);
}

TEST_F(EngineFunctionsTest, FilesGuidAndShell) {
    const QString file = FDir.filePath(QStringLiteral("a.txt"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.close();
    // %1 is an existing empty file and %2 its folder, so each existence check is tried on the
    // right and the wrong kind of entry. Both are filled in by one arg call, which keeps a percent
    // sign in a path from being replaced again.
    const QString body =
        QStringLiteral("  Watch(FileExists('%1'));\r\n"
                       "  Watch(FileExists('%2'));\r\n"
                       "  Watch(DirectoryExists('%2'));\r\n"
                       "  Watch(DirectoryExists('%1'));\r\n"
                       "  Watch(FileExists('%2/none'));\r\n"
                       "  Watch(CreateStrGUID);\r\n"
                       "  Watch(ShellExecute(0, 'open', '%2/none', '', '', SW_SHOWNORMAL));\r\n"
                       "  Watch(ShellExecute(0, 'open', 'none', '', '%2/nodir', SW_SHOWNORMAL));\r\n"
                       "  Watch(ShellExecute(0, '', '/bin/true', '\"a b\" c', '%2', SW_HIDE) > 32);\r\n"
                       "  Watch(GetSystemMetrics(SM_CXSCREEN) > 0);\r\n")
            .arg(file, FDir.path());
    const std::vector<QString> got = Watches(body, 10);
    ASSERT_EQ(got.size(), 10u);
    EXPECT_EQ(got[0], "True");
    EXPECT_EQ(got[1], "False");
    EXPECT_EQ(got[2], "True");
    EXPECT_EQ(got[3], "False");
    EXPECT_EQ(got[4], "False");
    // The GUID differs on each run, so only its form is checked: braces, upper-case hex digits and
    // groups of 8, 4, 4, 4 and 12.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"))
            .match(got[5])
            .hasMatch())
        << got[5].toStdString();
    // ShellExecute reports success as a value above 32 and failure as a small code: 2 for a file
    // that is not found, 3 for a path that is not found. In the second case the program is missing
    // as well, yet the missing working folder decides the code.
    EXPECT_EQ(got[6], "2");
    EXPECT_EQ(got[7], "3");
    EXPECT_EQ(got[8], "True");
    EXPECT_EQ(got[9], "True");
}

TEST_F(EngineFunctionsTest, ShellExecuteStartsAProgramInTheFolderWithItsArguments) {
    const QString work = FDir.filePath(QStringLiteral("work"));
    ASSERT_TRUE(QDir().mkpath(work));
    const QString prog = FDir.filePath(QStringLiteral("prog.sh"));
    const QString out = FDir.filePath(QStringLiteral("out.txt"));
    QFile f(prog);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The program records its working folder first and then each argument in brackets on its own
    // line, which makes visible where one argument ends and the next begins.
    f.write(
        QStringLiteral("#!/bin/sh\npwd > '%1'\nfor a in \"$@\"; do echo \"[$a]\" >> '%1'; done\n").arg(out).toUtf8());
    f.close();
    // Without the execute permission the system would refuse to start the file.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // A quoted part is one argument, and a doubled quote inside it stands for a single one, so the
    // string splits into three: a b, c, and say "hi". The second call names an existing program
    // but an unknown verb, which must give 31.
    const std::vector<QString> got = Watches(
        QStringLiteral("  Watch(ShellExecute(0, 'open', '%1', '\"a b\" c \"say \"\"hi\"\"\"', '%2', SW_HIDE) > 32);\r\n"
                       "  Watch(ShellExecute(0, 'frobnicate', '%1', '', '', SW_HIDE));\r\n")
            .arg(prog, work),
        2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], "True");
    EXPECT_EQ(got[1], "31");
    // The started program runs on its own, so its output may come after the script has finished.
    // The file is read again until it has four lines, one for the folder and three for the
    // arguments; on a timeout the comparison shows what was there.
    QDeadlineTimer deadline(3000);
    QStringList lines;
    while (!deadline.hasExpired()) {
        QFile r(out);
        if (r.open(QIODevice::ReadOnly))
            lines = QString::fromUtf8(r.readAll()).split(u'\n', Qt::SkipEmptyParts);
        if (lines.size() >= 4)
            break;
        QThread::msleep(20);
    }
    // The canonical path is used because the shell may print the folder with links resolved, as
    // when the temporary directory lies behind one.
    EXPECT_EQ(lines, QStringList({QDir(work).canonicalPath(), "[a b]", "[c]", "[say \"hi\"]"}));
}

// A negative amount shrinks: with 2 and -3, left 10 becomes 8, top 20 becomes 23, right 30 becomes
// 32 and bottom 40 becomes 37. After Free, R still holds the old address, and that, an object of
// another class and an invented component address must each raise a script exception. The last
// Watch shows that the script carries on after them.
TEST_F(EngineFunctionsTest, InflateRectOnlyOnLiveRectangles) {
    const std::vector<QString> got =
        Watches(QStringLiteral("  R := TScriptRect.Create;\r\n"
                               "  R.Left := 10; R.Top := 20; R.Right := 30; R.Bottom := 40;\r\n"
                               "  InflateRect(R, 2, -3);\r\n"
                               "  Watch(IntToStr(R.Left) + ',' + IntToStr(R.Top) + ',' + IntToStr(R.Right) + ',' + "
                               "IntToStr(R.Bottom));\r\n"
                               "  try InflateRect(Application, 1, 1); except Watch(ExceptionMessage); end;\r\n"
                               "  R.Free;\r\n"
                               "  try InflateRect(R, 1, 1); except Watch(ExceptionMessage); end;\r\n"
                               "  try CreateForm(TComponent(12345), 'Nope'); except Watch(ExceptionMessage); end;\r\n"
                               "  Watch(VarIsNull(Null));\r\n"),
                5);
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0], "8,23,32,37");
    EXPECT_TRUE(got[1].contains(QStringLiteral("TScriptRect"))) << got[1].toStdString();
    EXPECT_TRUE(got[2].contains(QStringLiteral("TScriptRect"))) << got[2].toStdString();
    EXPECT_TRUE(got[3].contains(QStringLiteral("CreateForm"))) << got[3].toStdString();
    EXPECT_EQ(got[4], "True");
}

TEST_F(EngineFunctionsTest, RectanglesLeftByTheScriptGoWithTheEngine) {
    const std::vector<QString> got =
        Watches(QStringLiteral("  R := TScriptRect.Create;\r\n  Watch(Integer(R));\r\n"), 1);
    ASSERT_EQ(got.size(), 1u);
    // The script sends the object's address as a decimal number. It is only handed to IsLive here
    // and not dereferenced, so it may still be used once the object is gone.
    const void *rect = reinterpret_cast<const void *>(static_cast<intptr_t>(got[0].toLongLong()));
    EXPECT_TRUE(TScriptRect::IsLive(rect));
    // The script did not free its rectangle, so destroying the engine is what has to release it.
    FApp.reset();
    EXPECT_FALSE(TScriptRect::IsLive(rect));
}

// A plain 1 counts as present but is not an office object, which lets a call get past the presence
// checks and reach the later ones. The messages are compared to the letter, including Desktop when
// creating and DeskTop when opening.
TEST_F(EngineFunctionsTest, OfficeChecksComeBeforeAnyOfficeContact) {
    const std::vector<QString> got = Watches(
        QStringLiteral("  try OOCreateDocument(Unassigned, 1, 'swriter'); except Watch(ExceptionMessage); end;\r\n"
                       "  try OOCreateDocument(1, Null, 'swriter'); except Watch(ExceptionMessage); end;\r\n"
                       "  try OOCreateDocument(1, 1, ''); except Watch(ExceptionMessage); end;\r\n"
                       "  try OOOpenDocument(1, Unassigned, 'x'); except Watch(ExceptionMessage); end;\r\n"
                       "  try OOOpenDocument(1, 1, ''); except Watch(ExceptionMessage); end;\r\n"
                       "  try OOOpenDocument(1, 1, '/no/such.odt'); except Watch(ExceptionMessage); end;\r\n"
                       "  try OOOpenDocument(1, 1, 'FILE:///no/such.odt'); except Watch(ExceptionMessage); end;\r\n"
                       "  try OOOpenDocument(Null, Null, ''); except Watch(ExceptionMessage); end;\r\n"
                       "  try OOCreateDocument(1, Unassigned, ''); except Watch(ExceptionMessage); end;\r\n"
                       "  try OOCreateDesktop(Unassigned); except Watch(ExceptionMessage); end;\r\n"
                       "  try OOCreateDocument(1, 2, 'swriter'); except Watch(ExceptionMessage); end;\r\n"
                       "  try OOCreateValue('x', 'Hidden', True); except Watch(ExceptionMessage); end;\r\n"),
        12);
    ASSERT_EQ(got.size(), 12u);
    EXPECT_EQ(got[0], QStringLiteral("CreateOODocument: OpenOffice в первом параметре отсутствует"));
    EXPECT_EQ(got[1], QStringLiteral("CreateOODocument: Desktop во втором параметре отсутствует"));
    EXPECT_EQ(got[2], QStringLiteral("Не указан тип создаваемого документа OpenOffice"));
    EXPECT_EQ(got[3], QStringLiteral("CreateOODocument: DeskTop во втором параметре отсутствует"));
    EXPECT_EQ(got[4], QStringLiteral("Не указан файл документа OpenOffice"));
    // The file is looked for before the first parameter is tested for being an object, since 1
    // would fail that test too. A file URL is accepted in upper case, and the message repeats the
    // name as the script gave it.
    EXPECT_EQ(got[5], QStringLiteral("Файл /no/such.odt не найден"));
    EXPECT_EQ(got[6], QStringLiteral("Файл FILE:///no/such.odt не найден"));
    // The checks go in their order: the first that fails is the one reported.
    EXPECT_EQ(got[7], QStringLiteral("CreateOODocument: OpenOffice в первом параметре отсутствует"));
    EXPECT_EQ(got[8], QStringLiteral("CreateOODocument: Desktop во втором параметре отсутствует"));
    EXPECT_EQ(got[9], QStringLiteral("OOCreateDeskTop: первый параметр не является объектом OpenOffice"));
    // With both values present and a document type given, the object test is the one left to fail.
    EXPECT_EQ(got[10],
              QStringLiteral("CreateOODocument: OpenOffice в первом параметре не является объектом OpenOffice"));
    EXPECT_EQ(got[11], QStringLiteral("OOCreateValue: первый параметр не является объектом OpenOffice"));
    // None of them needed the office.
    EXPECT_FALSE(office::IsRunning());
}

// No message can arrive here, so the wait in Watches runs its full three seconds.
TEST_F(EngineFunctionsTest, WatchWithoutTheLinkSendsNothing) {
    EXPECT_TRUE(Watches(QStringLiteral("  Watch(1);\r\n"), 1, QStringLiteral("x")).empty());
}

TEST(FileNameToOOUrl, SlashesAndExistingPrefix) {
    // Backslashes become slashes and a drive name gets the prefix. An existing prefix is
    // recognised in either case and kept as written, not added twice.
    EXPECT_EQ(FileNameToOOUrl(QStringLiteral("C:\\docs\\a.odt")), QStringLiteral("file:///C:/docs/a.odt"));
    EXPECT_EQ(FileNameToOOUrl(QStringLiteral("FILE:///tmp/a.odt")), QStringLiteral("FILE:///tmp/a.odt"));
    EXPECT_EQ(FileNameToOOUrl(QStringLiteral("file:///C:\\a.odt")), QStringLiteral("file:///C:/a.odt"));
    // Names of this system become absolute, escaped URLs.
    EXPECT_EQ(FileNameToOOUrl(QStringLiteral("/tmp/a.odt")), QStringLiteral("file:///tmp/a.odt"));
    // The number sign has to be escaped as %23, otherwise it would start the fragment part of the
    // URL and cut the file name short.
    EXPECT_EQ(FileNameToOOUrl(QStringLiteral("/tmp/счёт #1.odt")),
              QStringLiteral("file:///tmp/%D1%81%D1%87%D1%91%D1%82%20%231.odt"));
    // A relative name is resolved against the current folder, which differs between runs, so the
    // expected URL is computed.
    EXPECT_EQ(FileNameToOOUrl(QStringLiteral("a.odt")),
              QUrl::fromLocalFile(QDir::current().absoluteFilePath("a.odt")).toString());
}

TEST_F(EngineFunctionsTest, SQLTraceWindowIsFreshAfterClosing) {
    // The window is opened twice on purpose: a single Close further down must still leave no
    // current window.
    Watches(QStringLiteral("  OpenFIBSQLMon;\r\n  OpenFIBSQLMon;\r\n  Watch(1);\r\n"), 1);
    TSQLMonForm *first = TSQLMonForm::Current();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Caption(), QStringLiteral("SQLMonForm"));
    EXPECT_EQ(first->RichEdit1->ClassName(), QStringLiteral("TRichEdit"));
    EXPECT_EQ(first->RichEdit1->Align(), alClient);
    EXPECT_EQ(first->RichEdit1->ScrollBars(), ssBoth);
    FIBTrace(tfQExecute, QStringLiteral("select 1 from rdb$database"));
    // Errors are outside the traced kinds, so this call must add no line and the count stays at 1.
    FIBTrace(tfError, QStringLiteral("not traced here"));
    ASSERT_EQ(first->RichEdit1->Lines()->Count(), 1);
    EXPECT_TRUE(first->RichEdit1->Lines()->Strings(0).startsWith(QStringLiteral("select 1 from rdb$database: ")));
    // A trace from another thread is added on the window's thread.
    std::thread([] { FIBTrace(tfConnect, QStringLiteral("connect")); }).join();
    EXPECT_EQ(first->RichEdit1->Lines()->Count(), 1);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(first->RichEdit1->Lines()->Count(), 2);
    EXPECT_TRUE(first->RichEdit1->Lines()->Strings(1).startsWith(QStringLiteral("connect: ")));
    first->Close();
    // Closing does not remove the window at once; it goes while messages are processed. From here
    // on first must not be used.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    Application->ProcessMessages();
    EXPECT_EQ(TSQLMonForm::Current(), nullptr);
    TSQLMonForm *second = TSQLMonForm::Open();
    ASSERT_NE(second, nullptr);
    // An empty list shows that this is a new window and not the old one brought back with its two
    // lines.
    EXPECT_EQ(second->RichEdit1->Lines()->Count(), 0);
    second->Close();
    // Messages are processed once more so that the closed window is not left over for later tests.
    Application->ProcessMessages();
}

} // namespace
