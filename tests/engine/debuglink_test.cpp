// The engine against a fake designer: the designer's end of the message link is a server in the test, its
// commands go over a client to the engine's command server.
#include "engine/ScriptApp.h"

#include "platform/rtl/Cp1251.h"
#include "platform/vcl/DdeMan.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/LocalConv.h"
#include "shared/PrjOptClass.h"
#include "shared/ProjectFile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Rows matter: the breakpoints below name them.
const QString Unit1Script = QStringLiteral("var L: TStringList;\r\n"        // 1
                                           "procedure Step(S: string);\r\n" // 2
                                           "begin\r\n"                      // 3
                                           "  L.Add(S);\r\n"                // 4
                                           "end;\r\n"                       // 5
                                           "procedure Run1;\r\n"            // 6
                                           "begin\r\n"                      // 7
                                           "  L := TStringList.Create;\r\n" // 8
                                           "  Step('a');\r\n"               // 9
                                           "  Step('b');\r\n"               // 10
                                           "  L.SaveToFile('out.txt');\r\n" // 11
                                           "  L.Free;\r\n"                  // 12
                                           "end;\r\n"                       // 13
                                           "begin\r\n"
                                           "end.");
const QString MainScript = QStringLiteral("uses 'Unit1';\r\nvar X: Integer;\r\nbegin\r\n  X := 1;\r\n  Run1;\r\n"
                                          "  X := 2;\r\nend.");

void WriteFile(const QString &Path, const QString &Text) {
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Cp1251Encode(Text));
}

QString WriteProject(const QString &Dir, const std::vector<std::array<QString, 3>> &Modules) {
    ProjectFile::TCategoryModules categories;
    for (const auto &m : Modules)
        categories[mcBasic].push_back({m[0], m[1], m[2]});
    TProjOptions options;
    QStringList items = ProjectFile::WriteProjectItems(ProjectFile::OptionsText(&options), categories);
    items[0] = QStringLiteral("4");
    const QString path = QDir(Dir).filePath(QStringLiteral("project.xmd"));
    ProjectFile::SaveLines(path, items);
    return path;
}

// The designer's side: records every message and answers it through OnMessage.
struct FakeDesigner {
    LocalConv::Server Messages;
    LocalConv::Client Commands;
    std::vector<QString> Got;
    std::function<void(const QString &)> OnMessage;

    bool Listen() {
        Messages.OnExecute = [this](const QStringList &lines) {
            const QString m = lines.value(0);
            Got.push_back(m);
            if (OnMessage)
                OnMessage(m);
        };
        return Messages.Listen(QStringLiteral("MARDELLE"), QStringLiteral("ENGINE"));
    }
    void Send(const QString &Command) {
        if (!Commands.IsOpen())
            Commands.Open(QStringLiteral("RUNVALE"), QStringLiteral("RUNVALE"));
        Commands.Execute(Command);
    }
    // Sends Command a little later, once the engine has had time to show that it waits.
    void SendLater(const QString &Command, int Ms = 100) {
        QTimer::singleShot(Ms, [this, Command] { Send(Command); });
    }
};

// The engine runs in this process; its pauses serve the fake designer's sockets on this thread.
class DebugLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureQtApplication();
        ASSERT_TRUE(FDir.isValid());
        FOldDir = QDir::currentPath();
        QDir::setCurrent(FDir.path());
        SetDdeServiceName(QStringLiteral("RUNVALE"));
        FOldHook = SetDialogAnswerHook([](TDialogRequest &R) { return R.DefaultResult; });
        ASSERT_TRUE(FDesigner.Listen());
    }
    void TearDown() override {
        FApp.reset();
        SetDialogAnswerHook(FOldHook);
        SetDdeServiceName(QString());
        QDir::setCurrent(FOldDir);
    }
    void BreakPoints(const QString &Text) { WriteFile(FDir.filePath(QStringLiteral("BreakPoints.lst")), Text); }
    TScriptApp &Run() {
        const QString path = WriteProject(FDir.path(), {{QStringLiteral("Main"), QString(), MainScript},
                                                       {QStringLiteral("Unit1"), QString(), Unit1Script}});
        FApp = std::make_unique<TScriptApp>();
        FApp->Start({path, QStringLiteral("D")});
        return *FApp;
    }
    QString Output() {
        QFile f(FDir.filePath(QStringLiteral("out.txt")));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).simplified() : QStringLiteral("<none>");
    }
    // The rows of the pause messages received, after checking their form.
    std::vector<int> PausedRows() {
        std::vector<int> rows;
        for (const QString &m : FDesigner.Got) {
            const QStringList f = m.split(u'|');
            EXPECT_EQ(f.size(), 4) << m.toStdString();
            EXPECT_EQ(f.value(0), QStringLiteral("0"));
            EXPECT_EQ(f.value(1), QStringLiteral("Unit1"));
            EXPECT_EQ(f.value(3), QStringLiteral("-"));
            rows.push_back(f.value(2).section(u':', 0, 0).toInt());
        }
        return rows;
    }

    QTemporaryDir FDir;
    QString FOldDir;
    TDialogAnswerHook FOldHook;
    FakeDesigner FDesigner;
    std::unique_ptr<TScriptApp> FApp;
};

} // namespace

TEST_F(DebugLinkTest, StopsAtABreakpointWaitsAndStepsThroughUsedUnitsOnly) {
    BreakPoints(QStringLiteral("Unit1:9\r\n"));
    size_t seenAtFirstCommand = 0;
    FDesigner.OnMessage = [&](const QString &) {
        if (FDesigner.Got.size() == 1) {
            // Nothing more arrives while the engine waits for a command.
            QTimer::singleShot(300, [&] {
                seenAtFirstCommand = FDesigner.Got.size();
                EXPECT_TRUE(FApp->Paused());
                FDesigner.Send(QStringLiteral("NEXT"));
            });
        } else {
            FDesigner.SendLater(QStringLiteral("NEXT"), 0);
        }
    };
    TScriptApp &app = Run();
    ASSERT_FALSE(app.CompileFailed());
    EXPECT_EQ(seenAtFirstCommand, 1u);
    ASSERT_FALSE(FDesigner.Got.empty());
    EXPECT_EQ(FDesigner.Got[0], QStringLiteral("0|Unit1|9:3|-"));
    // Each step stops before the next executable line of the unit; the main program's lines never stop.
    EXPECT_EQ(PausedRows(), (std::vector<int>{9, 4, 10, 4, 11, 12}));
    EXPECT_EQ(Output(), QStringLiteral("a b"));
    EXPECT_FALSE(app.Paused());
}

TEST_F(DebugLinkTest, BreakPointsFileLines) {
    struct Case {
        const char *File;
        std::vector<int> Rows; // where the run stops, continued with "NEXTRUN" each time
        bool Hooked;
    };
    const Case cases[] = {
        {"Unit1:9", {9}, true},
        {"unit1:10,9", {9, 10}, true},          // the module is found ignoring letter case
        {"Unit1:9,9", {}, true},                // a number given twice cancels itself
        {"Unit1:9\r\nUnit1:11", {11}, true},    // the module's last line wins
        {"Unit1:9,x,11,", {9, 11}, true},       // pieces that are no decimal number are skipped
        {"Unit1:0x9,1e1,11", {11}, true},
        {"Nope:9\r\nMain:4\r\nUnit1", {}, false}, // no module named: no hook at all
        {"", {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.File);
        BreakPoints(QString::fromLatin1(c.File));
        FDesigner.Got.clear();
        FDesigner.OnMessage = [&](const QString &) { FDesigner.SendLater(QStringLiteral("NEXTRUN"), 0); };
        QFile::remove(FDir.filePath(QStringLiteral("out.txt")));
        TScriptApp &app = Run();
        EXPECT_EQ(PausedRows(), c.Rows);
        EXPECT_EQ(bool(app.Script()->OnRunLineAt()), c.Hooked);
        EXPECT_EQ(Output(), QStringLiteral("a b"));
        FApp.reset();
    }
    // No file: no hook.
    QFile::remove(FDir.filePath(QStringLiteral("BreakPoints.lst")));
    EXPECT_FALSE(Run().Script()->OnRunLineAt());
}

TEST_F(DebugLinkTest, CommandsAreTheExactFirstLine) {
    BreakPoints(QStringLiteral("Unit1:9,10"));
    FDesigner.OnMessage = [&](const QString &) {
        if (FDesigner.Got.size() == 1) {
            for (const char *ignored : {"next", "NEXT ", "NEXTRUN2", "", "reset"})
                FDesigner.Send(QString::fromLatin1(ignored));
            // A command on a second line counts for nothing either.
            FDesigner.Send(QStringLiteral("nothing\r\nNEXTRUN"));
            QTimer::singleShot(300, [&] {
                EXPECT_TRUE(FApp->Paused());
                EXPECT_FALSE(FApp->DebugEnded());
                FDesigner.Send(QStringLiteral("NEXTRUN\r\nRESET"));
            });
        } else {
            FDesigner.Send(QStringLiteral("NEXTRUN"));
        }
    };
    Run();
    EXPECT_EQ(PausedRows(), (std::vector<int>{9, 10}));
    EXPECT_EQ(Output(), QStringLiteral("a b"));
}

TEST_F(DebugLinkTest, ReloadingBreakPointsWhilePausedAndWhileStepping) {
    // Paused at 9: the new file moves the breakpoint to 11; the pause itself goes on until a command.
    BreakPoints(QStringLiteral("Unit1:9"));
    FDesigner.OnMessage = [&](const QString &) {
        if (FDesigner.Got.size() == 1) {
            BreakPoints(QStringLiteral("Unit1:11"));
            FDesigner.Send(QStringLiteral("UPDBPOINT"));
            QTimer::singleShot(200, [&] {
                EXPECT_TRUE(FApp->Paused());
                FDesigner.Send(QStringLiteral("NEXTRUN"));
            });
        } else {
            FDesigner.Send(QStringLiteral("NEXTRUN"));
        }
    };
    Run();
    EXPECT_EQ(PausedRows(), (std::vector<int>{9, 11}));
    FApp.reset();

    // Stepping: a reload that names a module sets run-to-breakpoint and leaves the step mode, so the breakpoint
    // test comes first; a reload naming none leaves the modes alone.
    FDesigner.Got.clear();
    BreakPoints(QStringLiteral("Unit1:9"));
    bool stepping = false, both = false;
    FDesigner.OnMessage = [&](const QString &) {
        switch (FDesigner.Got.size()) {
        case 1: FDesigner.Send(QStringLiteral("NEXT")); break;
        case 2:
            stepping = FApp->StepMode() && !FApp->RunToBreak();
            BreakPoints(QStringLiteral("Nope:1"));
            FDesigner.Send(QStringLiteral("UPDBPOINT"));
            BreakPoints(QStringLiteral("Unit1:11"));
            QTimer::singleShot(150, [&] { FDesigner.Send(QStringLiteral("UPDBPOINT")); });
            QTimer::singleShot(300, [&] {
                both = FApp->StepMode() && FApp->RunToBreak() && FApp->Paused();
                FDesigner.Send(QStringLiteral("NEXTRUN"));
            });
            break;
        default: FDesigner.Send(QStringLiteral("NEXTRUN")); break;
        }
    };
    Run();
    EXPECT_TRUE(stepping);
    EXPECT_TRUE(both);
    EXPECT_EQ(PausedRows(), (std::vector<int>{9, 4, 11}));
}

TEST_F(DebugLinkTest, LinkLossWhilePausedRunsTheProgramToItsEnd) {
    BreakPoints(QStringLiteral("Unit1:9,10,11"));
    FDesigner.OnMessage = [&](const QString &) {
        QTimer::singleShot(50, [&] { FDesigner.Messages.Close(); });
    };
    TScriptApp &app = Run();
    EXPECT_EQ(PausedRows(), (std::vector<int>{9}));
    EXPECT_FALSE(app.DebugLinked());
    EXPECT_FALSE(app.Script()->OnRunLineAt());
    EXPECT_EQ(Output(), QStringLiteral("a b"));
}

#ifdef RUNVALE_PATH
namespace {

// Form1, the main form, is shown only once the main program ends; Form2 is shown before it and paints while the
// main program waits at row 16.
const QString FormsText = QStringLiteral("object Form1: TForm\r\n"
                                         "  OnShow = Form1Show\r\n"
                                         "end\r\n");
const QString Form2Text = QStringLiteral("object Form2: TForm\r\n"
                                         "  OnPaint = Painted\r\n"
                                         "end\r\n");
// %1 is what Form2's paint handler does at row 12.
const QString Form1Script = QStringLiteral("var Form1, Form2: TForm;\r\n"             // 1
                                           "procedure Form1Show(Sender: TObject);\r\n" // 2
                                           "var S: TStringList;\r\n"                   // 3
                                           "begin\r\n"                                 // 4
                                           "  S := TStringList.Create;\r\n"            // 5
                                           "  S.Add('shown');\r\n"                     // 6
                                           "  S.SaveToFile('shown.txt'); S.Free;\r\n"  // 7
                                           "end;\r\n"                                  // 8
                                           "procedure Painted(Sender: TObject);\r\n"   // 9
                                           "begin\r\n"                                 // 10
                                           "  Form2.Tag := Form2.Tag + 1;\r\n"         // 11
                                           "  %1;\r\n"                                 // 12
                                           "end;\r\n"                                  // 13
                                           "procedure Run1;\r\nbegin\r\n"              // 14, 15
                                           "  Watch('run');\r\n"                       // 16
                                           "  Watch('after');\r\n"                     // 17
                                           "end;\r\n"
                                           "begin\r\nend.");

// runvale itself on the project, started as the designer starts it: in the folder of the breakpoints file.
class RunvaleDebugTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureQtApplication();
        ASSERT_TRUE(FDesigner.Listen());
    }
    void Start(const QString &PaintBody, const QString &BreakPoints) {
        const QString path = WriteProject(
            FDir.path(), {{QStringLiteral("Main"), QString(),
                           QStringLiteral("uses 'Form1Unit';\r\nbegin\r\n"
                                          "  Form1 := CreateForm(Application, 'Form1');\r\n"
                                          "  Form2 := CreateForm(Application, 'Form2');\r\n"
                                          "  Form2.Show;\r\n  Run1;\r\nend.")},
                          {QStringLiteral("Form1Unit"), FormsText, Form1Script.arg(PaintBody)},
                          {QStringLiteral("Form2Unit"), Form2Text, QStringLiteral("begin\r\nend.")}});
        WriteFile(FDir.filePath(QStringLiteral("BreakPoints.lst")), BreakPoints);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        FProcess.setProcessEnvironment(env);
        FProcess.setWorkingDirectory(FDir.path());
        FProcess.start(QStringLiteral(RUNVALE_PATH), {path, QStringLiteral("D")});
        ASSERT_TRUE(FProcess.waitForStarted(5000));
    }
    bool WaitFor(const std::function<bool()> &Done, int Ms = 10000) {
        QDeadlineTimer deadline(Ms);
        while (!Done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return Done();
    }
    bool Ended() {
        return WaitFor([this] {
            FProcess.waitForFinished(0);
            return FProcess.state() == QProcess::NotRunning;
        });
    }
    bool Exists(const char *Name) { return QFile::exists(FDir.filePath(QLatin1String(Name))); }
    void TearDown() override {
        if (HasFailure()) {
            for (const QString &m : FDesigner.Got)
                std::fprintf(stderr, "got: %s\n", qPrintable(m));
            std::fprintf(stderr, "runvale: %s\n", FProcess.readAllStandardError().constData());
        }
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished(5000);
        }
    }

    QTemporaryDir FDir;
    FakeDesigner FDesigner;
    QProcess FProcess;
};

} // namespace

TEST_F(RunvaleDebugTest, ResetInANestedPauseEndsTheProcessWithNothingMoreRunOrSent) {
    // Form2's paint handler pauses inside the main program's pause; after "RESET" neither goes on, and the main
    // form's OnShow, still to come on the way out, runs no script either.
    Start(QStringLiteral("Watch('paint')"), QStringLiteral("Form1Unit:12,16"));
    ASSERT_TRUE(WaitFor([this] { return FDesigner.Got.size() >= 2; }));
    EXPECT_EQ(FDesigner.Got[0], QStringLiteral("0|Form1Unit|16:3|-"));
    EXPECT_EQ(FDesigner.Got[1], QStringLiteral("0|Form1Unit|12:3|-"));
    FDesigner.Send(QStringLiteral("RESET"));
    ASSERT_TRUE(Ended());
    QCoreApplication::processEvents();
    EXPECT_EQ(FDesigner.Got.size(), 2u) << FDesigner.Got.back().toStdString();
    EXPECT_FALSE(Exists("shown.txt"));
    EXPECT_EQ(FProcess.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(FProcess.exitCode(), 0);
}

TEST_F(RunvaleDebugTest, APauseEndsWhenTheProgramIsToldToEnd) {
    // From its own window: Form2's paint handler (no breakpoint) closes the main form while the program waits.
    Start(QStringLiteral("Form1.Close"), QStringLiteral("Form1Unit:16"));
    ASSERT_TRUE(WaitFor([this] { return !FDesigner.Got.empty(); }));
    ASSERT_TRUE(Ended());
    QCoreApplication::processEvents();
    EXPECT_EQ(FDesigner.Got, (std::vector<QString>{QStringLiteral("0|Form1Unit|16:3|-")}));
    EXPECT_FALSE(Exists("shown.txt"));

    // By a signal.
    FDesigner.Got.clear();
    FProcess.close();
    Start(QStringLiteral("Watch('paint')"), QStringLiteral("Form1Unit:16"));
    ASSERT_TRUE(WaitFor([this] { return FDesigner.Got.size() >= 2; }));
    FProcess.terminate();
    ASSERT_TRUE(Ended());
    QCoreApplication::processEvents();
    EXPECT_EQ(FDesigner.Got[0], QStringLiteral("0|Form1Unit|16:3|-"));
    EXPECT_EQ(std::count(FDesigner.Got.begin(), FDesigner.Got.end(), QStringLiteral("100|after")), 0);
    EXPECT_FALSE(Exists("shown.txt"));
    EXPECT_EQ(FProcess.exitStatus(), QProcess::NormalExit);
}

TEST_F(RunvaleDebugTest, RunsToTheEndAfterTheLastBreakpoint) {
    Start(QStringLiteral("Watch('paint')"), QStringLiteral("Form1Unit:16"));
    ASSERT_TRUE(WaitFor([this] { return !FDesigner.Got.empty(); }));
    FDesigner.Send(QStringLiteral("NEXTRUN"));
    // The program runs on with its windows; the designer's link stays until it ends.
    ASSERT_TRUE(WaitFor([this] {
        return Exists("shown.txt") && std::count(FDesigner.Got.begin(), FDesigner.Got.end(), QStringLiteral("100|after"));
    }));
    EXPECT_EQ(FProcess.state(), QProcess::Running);
    FDesigner.Send(QStringLiteral("RESET"));
    ASSERT_TRUE(Ended());
}
#endif
