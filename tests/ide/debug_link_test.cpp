// The designer's end of the debugging link: the run commands, the breakpoints file, the link state and the title,
// the engine's messages, first against a fake engine in the test, then against the real engine process.
#include "mardelle_fixture.h"

#include "platform/rtl/Cp1251.h"
#include "platform/vcl/DdeMan.h"
#include "platform/vcl/LocalConv.h"
#include "shared/PrjOptClass.h"
#include "shared/ProjectFile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

// The conversations' socket names are fixed, so this test program gets a runtime folder of its own: two runs at
// once on one machine must not take each other's "MARDELLE.ENGINE" or "RUNVALE.RUNVALE".
class PrivateRuntimeEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        std::string pattern = QDir::tempPath().toStdString() + "/qorvex-ide-test-XXXXXX";
        if (char *dir = mkdtemp(pattern.data()))
            setenv("XDG_RUNTIME_DIR", dir, 1);
    }
};
[[maybe_unused]] ::testing::Environment *const GEnvironment =
    ::testing::AddGlobalTestEnvironment(new PrivateRuntimeEnvironment);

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
                                           "end;\r\n"                       // 12
                                           "begin\r\n"
                                           "end.");
const QString MainScript = QStringLiteral("uses 'Unit1';\r\nbegin\r\n  Run1;\r\nend.");

bool WaitFor(const std::function<bool()> &Done, int Ms = 10000) {
    QDeadlineTimer deadline(Ms);
    while (!Done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return Done();
}

// The engine's side played by the test: its command server and its link back to the designer.
struct FakeEngine {
    LocalConv::Server Commands;
    LocalConv::Client Messages;
    QStringList Got;

    bool Serve() {
        Commands.OnExecute = [this](const QStringList &Lines) { Got << Lines.value(0); };
        return Commands.Listen(QStringLiteral("RUNVALE"), QStringLiteral("RUNVALE"));
    }
    bool Link() { return Messages.Open(QStringLiteral("MARDELLE"), QStringLiteral("ENGINE")); }
    void Send(const QString &Message) {
        Messages.Execute(Message);
        QCoreApplication::processEvents();
    }
};

class DebugLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // In place of the program file's name "Mardelle", which the engine links to.
        SetDdeServiceName(QStringLiteral("MARDELLE"));
        F.Start();
        SetDdeServiceName(QString());
        ASSERT_TRUE(F.Main->Engine && F.Main->Engine->Serving());
    }
    void TearDown() override {
        // The fixture's leaving asks nothing: the links are let go first.
        Engine.Messages.Close();
        WaitFor([this] { return !F.Main->FEngineConnected; }, 2000);
        F.Main->FEngineConnected = false;
    }
    // A saved project with the main program and Unit1, opened in the designer.
    QString OpenProject(const QString &Name = QStringLiteral("demo.xmd")) {
        ProjectFile::TCategoryModules categories;
        categories[mcBasic].push_back({QStringLiteral("Main"), QString(), MainScript});
        categories[mcBasic].push_back({QStringLiteral("Unit1"), QString(), Unit1Script});
        TProjOptions options;
        const QString path = F.Path(Name);
        ProjectFile::SaveLines(path, ProjectFile::WriteProjectItems(ProjectFile::OptionsText(&options), categories));
        F.Project->OpenProjectFile(path);
        return path;
    }
    // A program file in the program folder standing for the engine: it writes its arguments and folder.
    void FakeEngineProgram() {
        const QString p = F.Path(QStringLiteral("runvale"));
        WriteBytes(p, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.txt\npwd >> args.txt\n");
        QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QStringList StartArguments() {
        WaitFor([this] { return ReadBytes(F.Path(QStringLiteral("args.txt"))).count('\n') >= 3; }, 5000);
        return QString::fromUtf8(ReadBytes(F.Path(QStringLiteral("args.txt")))).split(u'\n', Qt::SkipEmptyParts);
    }
    QByteArray BreakPointsFile() { return ReadBytes(F.Path(QStringLiteral("BreakPoints.lst"))); }
    TScriptModule *Page(const QString &Caption) { return ScriptIDEEditor ? ScriptIDEEditor->FindPageByCaption(Caption) : nullptr; }
    // The page of a module opened and made the active window, with the caret on the 0-based line.
    TScriptModule *CaretOn(const QString &Module, Integer Line) {
        TScriptModule *page = F.Project->OpenModule(Module);
        if (!page)
            return nullptr;
        ScriptIDEEditor->PageControl1->SetActivePage(page);
        ScriptIDEEditor->PageControl1Change(ScriptIDEEditor);
        F.Project->FActiveWindow = ScriptIDEEditor;
        page->Memo->SetCaretPos(0, Line);
        return page;
    }
    bool Running() { return F.Main->Caption().endsWith(QStringLiteral(" [Running]")); }
    void LinkEngine() {
        ASSERT_TRUE(Engine.Serve());
        ASSERT_TRUE(Engine.Link());
        ASSERT_TRUE(WaitFor([this] { return F.Main->FEngineConnected; }));
    }

    TMardelleFixture F;
    FakeEngine Engine;
};

} // namespace

TEST_F(DebugLinkTest, RunNeedsASavedProjectAndAModifiedOneIsSavedFirst) {
    FakeEngineProgram();
    // Never saved and not modified: a warning, nothing started.
    F.Project->FModified = false;
    F.Main->Act__Run->Execute();
    ASSERT_EQ(F.Boxes.size(), 1u);
    EXPECT_EQ(F.Boxes[0].Text, QStringLiteral("Проект не сохранен, перед запуском сохраните проект на диск"));
    EXPECT_EQ(F.Boxes[0].Caption, QStringLiteral("Проект"));
    // Modified: the save dialog comes; cancelling it starts nothing and asks nothing more.
    F.Project->FModified = true;
    F.Files.push_back(QString());
    F.Main->Act__Run->Execute();
    EXPECT_EQ(F.Boxes.size(), 1u);
    EXPECT_TRUE(F.Project->FModified);
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFileInfo::exists(F.Path(QStringLiteral("args.txt"))));
    EXPECT_FALSE(QFileInfo::exists(F.Path(QStringLiteral("BreakPoints.lst"))));

    // Saved under a name holding a quote: the engine gets the path whole, then "D", in the program folder.
    const QString path = F.Path(QStringLiteral("my \"demo\" 1.xmd"));
    F.Files.push_back(path);
    F.Main->Act__Run->Execute();
    EXPECT_FALSE(F.Project->FModified);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(StartArguments(), (QStringList{path, QStringLiteral("D"), QDir(F.Dir.path()).canonicalPath()}));
    // No code editor: the breakpoints file is there and empty.
    EXPECT_TRUE(QFileInfo::exists(F.Path(QStringLiteral("BreakPoints.lst"))));
    EXPECT_EQ(BreakPointsFile(), QByteArray());
    EXPECT_EQ(F.Boxes.size(), 1u);
    EXPECT_FALSE(Running());

    // A project not modified is started as it is, without the dialog.
    QFile::remove(F.Path(QStringLiteral("args.txt")));
    F.Main->Act__Run->Execute();
    EXPECT_EQ(StartArguments().value(0), path);
    EXPECT_TRUE(F.Files.empty());
}

TEST_F(DebugLinkTest, BreakPointsFileHoldsThePagesLinesOneBased) {
    FakeEngineProgram();
    const QString path = OpenProject();
    TScriptModule *unit = CaretOn(QStringLiteral("Unit1"), 0);
    ASSERT_TRUE(unit);
    F.Main->NSetDelBreakPoints->Execute();
    unit->Memo->SetCaretPos(0, 9);
    F.Main->NSetDelBreakPoints->Execute();
    // A page without breakpoints writes no line; "Main" is open too.
    ASSERT_TRUE(CaretOn(QStringLiteral("Main"), 1));
    CaretOn(QStringLiteral("Unit1"), 9);
    // The project is written because it is modified, without the page's edit not yet stored into it.
    unit->Memo->SetCaretPos(0, 12);
    unit->Memo->InsertText(QStringLiteral("Unstored;"));
    F.Project->FModified = true;
    F.Files.push_back(path);
    F.Main->Act__Run->Execute();
    EXPECT_FALSE(F.Project->FModified);
    EXPECT_EQ(StartArguments().value(0), path);
    EXPECT_FALSE(ReadBytes(path).contains("Unstored")) << "stored page text went into the run";
    EXPECT_EQ(BreakPointsFile(), QByteArray("Unit1:1,10\r\n"));
    unit->Memo->SetCaretPos(0, 9);
    // F5 is the editor's only while it is the active window, and not linked it writes nothing.
    F.Project->FActiveWindow = nullptr;
    F.Main->NSetDelBreakPoints->Execute();
    EXPECT_TRUE(unit->Memo->BreakPoints()->Contains(9));
    F.Project->FActiveWindow = ScriptIDEEditor;
    F.Main->NSetDelBreakPoints->Execute();
    EXPECT_FALSE(unit->Memo->BreakPoints()->Contains(9));
    EXPECT_EQ(BreakPointsFile(), QByteArray("Unit1:1,10\r\n"));
}

TEST_F(DebugLinkTest, CommandsGoOnlyWhileLinkedAndTheTitleShowsIt) {
    OpenProject();
    ASSERT_TRUE(CaretOn(QStringLiteral("Unit1"), 2));
    ASSERT_TRUE(Engine.Serve());
    // Not linked: F8, Ctrl+F2 and F5 send nothing (F5 only toggles).
    F.Main->Act__RunCursor->Execute();
    F.Main->Act__ProgRes->Execute();
    F.Main->NSetDelBreakPoints->Execute();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Engine.Got.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(F.Path(QStringLiteral("BreakPoints.lst"))));
    EXPECT_EQ(F.Main->Caption(), QStringLiteral("Qorvex - demo"));

    ASSERT_TRUE(Engine.Link());
    ASSERT_TRUE(WaitFor([this] { return F.Main->FEngineConnected; }));
    EXPECT_EQ(F.Main->Caption(), QStringLiteral("Qorvex - demo [Running]"));
    F.Main->Act__ProgRes->Update();
    EXPECT_TRUE(F.Main->Act__ProgRes->Enabled());
    F.Main->Act__Run->Execute();
    F.Main->Act__RunCursor->Execute();
    // F5 rewrites the file before the engine is told to read it.
    F.Main->NSetDelBreakPoints->Execute();
    EXPECT_EQ(BreakPointsFile(), QByteArray());
    ScriptIDEEditor->ActiveMemo()->SetCaretPos(0, 4);
    F.Main->NSetDelBreakPoints->Execute();
    EXPECT_EQ(BreakPointsFile(), QByteArray("Unit1:5\r\n"));
    F.Main->Act__ProgRes->Execute();
    ASSERT_TRUE(WaitFor([this] { return Engine.Got.size() >= 5; }));
    EXPECT_EQ(Engine.Got, (QStringList{QStringLiteral("NEXTRUN"), QStringLiteral("NEXT"), QStringLiteral("UPDBPOINT"),
                                       QStringLiteral("UPDBPOINT"), QStringLiteral("RESET")}));
    EXPECT_TRUE(F.Boxes.empty());

    // Closing is refused while linked.
    EXPECT_FALSE(F.Main->CloseQuery());
    ASSERT_EQ(F.Boxes.size(), 1u);
    EXPECT_EQ(F.Boxes[0].Text,
              QStringLiteral("Чтобы закрыть среду разработки, сперва остановите выполнение прикладной подсистемы"));
    EXPECT_EQ(F.Boxes[0].Caption, QStringLiteral("Выход из программы"));

    // A second engine links and the first ends: still running until the second ends too.
    LocalConv::Client second;
    ASSERT_TRUE(second.Open(QStringLiteral("MARDELLE"), QStringLiteral("ENGINE")));
    QCoreApplication::processEvents();
    Engine.Messages.Close();
    QCoreApplication::processEvents();
    WaitFor([this] { return F.Main->FEngineLinks < 2; }, 2000);
    EXPECT_TRUE(F.Main->FEngineConnected);
    EXPECT_TRUE(Running());
    second.Close();
    ASSERT_TRUE(WaitFor([this] { return !F.Main->FEngineConnected; }));
    EXPECT_EQ(F.Main->Caption(), QStringLiteral("Qorvex - demo"));
    const qsizetype sent = Engine.Got.size();
    F.Main->Act__RunCursor->Execute();
    QCoreApplication::processEvents();
    EXPECT_EQ(Engine.Got.size(), sent);
}

TEST_F(DebugLinkTest, EngineMessagesReachTheCodeEditor) {
    OpenProject();
    LinkEngine();
    // A pause names the module in any letter case; the caret goes to its 0-based position.
    Engine.Send(QStringLiteral("0|unit1|3:5|-"));
    ASSERT_TRUE(WaitFor([this] { return ScriptIDEEditor && ScriptIDEEditor->ActiveModule(); }));
    EXPECT_EQ(ScriptIDEEditor->ActiveModule()->Caption(), QStringLiteral("Unit1"));
    EXPECT_EQ(ScriptIDEEditor->ActiveMemo()->GetCaretPos().X, 4);
    EXPECT_EQ(ScriptIDEEditor->ActiveMemo()->GetCaretPos().Y, 2);
    EXPECT_TRUE(ScriptIDEEditor->Visible());
    EXPECT_EQ(F.Main->FMessageFields->Count(), 4);

    // A compile error in the main program marks its line; watch values and message lines are listed, a value's
    // own "|" and a leading quote kept as sent.
    Engine.Send(QStringLiteral("1|Main|2:3|Unknown identifier|"));
    Engine.Send(QStringLiteral("100|\"a|b"));
    Engine.Send(QStringLiteral("2|Объявлен несуществующий модуль Unit9"));
    ASSERT_TRUE(WaitFor([] { return ScriptIDEEditor->ListBox1->Items()->Count() >= 3; }));
    EXPECT_EQ(ScriptIDEEditor->ActiveModule()->Caption(), QStringLiteral("Main"));
    EXPECT_EQ(ScriptIDEEditor->ActiveMemo()->FErrorLine, 2);
    TStrings *list = ScriptIDEEditor->ListBox1->Items();
    EXPECT_EQ(list->Strings(list->Count() - 3),
              QStringLiteral("Ошибка в модуле Main: Unknown identifier в строке: 2 позиции: 3"));
    EXPECT_EQ(list->Strings(list->Count() - 2), QStringLiteral("Watch: \"a|b"));
    EXPECT_EQ(list->Strings(list->Count() - 1), QStringLiteral("Объявлен несуществующий модуль Unit9"));
    // A first field that is no code shows nothing and breaks nothing.
    Engine.Send(QStringLiteral("x|Unit1|1:1|-"));
    EXPECT_EQ(ScriptIDEEditor->ActiveModule()->Caption(), QStringLiteral("Main"));
}

TEST_F(DebugLinkTest, FailedStartsAndALostCommandLinkAreShown) {
    OpenProject();
    struct Case {
        QByteArray Program; // "" : no file at all
        QFileDevice::Permissions Rights;
        QString Text;
    };
    const QFileDevice::Permissions rw = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    for (const Case &c : {Case{QByteArray(), rw, QStringLiteral("Файл runvale не найден")},
                          Case{QByteArray("#!/bin/sh\n"), rw, QStringLiteral("Невозможно получить доступ к файлу runvale")}}) {
        const QString p = F.Path(QStringLiteral("runvale"));
        QFile::remove(p);
        if (!c.Program.isEmpty()) {
            WriteBytes(p, c.Program);
            QFile::setPermissions(p, c.Rights);
        }
        F.Boxes.clear();
        F.Main->Act__Run->Execute();
        ASSERT_EQ(F.Boxes.size(), 1u) << c.Text.toStdString();
        EXPECT_EQ(F.Boxes[0].Text, c.Text);
        EXPECT_EQ(F.Boxes[0].Caption, QStringLiteral("Запуск"));
        EXPECT_FALSE(F.Main->FEngineConnected);
        EXPECT_FALSE(Running());
    }

    // Linked back, but nobody serves the engine's commands: the command is not lost silently.
    F.Boxes.clear();
    ASSERT_TRUE(Engine.Link());
    ASSERT_TRUE(WaitFor([this] { return F.Main->FEngineConnected; }));
    F.Main->Act__RunCursor->Execute();
    ASSERT_EQ(F.Boxes.size(), 1u);
    EXPECT_EQ(F.Boxes[0].Text, QStringLiteral("Нет связи с прикладной подсистемой: команда не передана"));
    EXPECT_EQ(F.Boxes[0].Caption, QStringLiteral("Запуск"));
    // The engine's server comes up later: the next command opens the link and goes.
    ASSERT_TRUE(Engine.Serve());
    F.Main->Act__RunCursor->Execute();
    ASSERT_TRUE(WaitFor([this] { return !Engine.Got.isEmpty(); }));
    EXPECT_EQ(Engine.Got, QStringList{QStringLiteral("NEXT")});
    EXPECT_EQ(F.Boxes.size(), 1u);
}

TEST_F(DebugLinkTest, CommandsGoToTheEngineThatLinkedBack) {
    FakeEngineProgram();
    OpenProject();
    // Another engine serves the commands' name when F9 starts ours (a run without the designer).
    FakeEngine other;
    ASSERT_TRUE(other.Serve());
    F.Main->Act__Run->Execute();
    ASSERT_EQ(StartArguments().size(), 3);
    // Ours serves the name, then links back.
    LinkEngine();
    F.Main->Act__RunCursor->Execute();
    ASSERT_TRUE(WaitFor([this] { return !Engine.Got.isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(Engine.Got, QStringList{QStringLiteral("NEXT")});
    EXPECT_TRUE(other.Got.isEmpty());
}

#ifdef RUNVALE_PATH
// The real engine, started by F9 from the program folder, paused, stepped, continued and reset by the designer.
TEST_F(DebugLinkTest, RunsStepsContinuesAndResetsTheEngine) {
    ASSERT_TRUE(QFile::link(QStringLiteral(RUNVALE_PATH), F.Path(QStringLiteral("runvale"))));
    OpenProject();
    TScriptModule *unit = CaretOn(QStringLiteral("Unit1"), 7);
    ASSERT_TRUE(unit);
    F.Main->NSetDelBreakPoints->Execute();
    unit->Memo->SetCaretPos(0, 10);
    F.Main->NSetDelBreakPoints->Execute();
    // The caret is moved away, so the pause is seen by where it puts it.
    unit->Memo->SetCaretPos(0, 0);
    CaretOn(QStringLiteral("Main"), 0);
    F.Main->Act__Run->Execute();
    ASSERT_TRUE(F.Boxes.empty()) << F.Boxes[0].Text.toStdString();
    auto at = [](Integer Line) {
        return [Line] {
            TScriptModule *m = ScriptIDEEditor ? ScriptIDEEditor->ActiveModule() : nullptr;
            return m && m->Caption() == QStringLiteral("Unit1") && m->Memo->GetCaretPos().Y == Line;
        };
    };
    ASSERT_TRUE(WaitFor(at(7), 20000));
    EXPECT_EQ(F.Main->Caption(), QStringLiteral("Qorvex - demo [Running]"));
    EXPECT_EQ(unit->Memo->GetCaretPos().X, 2);
    F.Main->Act__RunCursor->Execute();
    ASSERT_TRUE(WaitFor(at(8)));
    F.Main->Act__Run->Execute();
    ASSERT_TRUE(WaitFor(at(10)));
    EXPECT_TRUE(Running());
    F.Main->Act__ProgRes->Execute();
    ASSERT_TRUE(WaitFor([this] { return !F.Main->FEngineConnected; }, 20000));
    EXPECT_EQ(F.Main->Caption(), QStringLiteral("Qorvex - demo"));
    // Reset before line 11: the script's output was never written.
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFileInfo::exists(F.Path(QStringLiteral("out.txt"))));
    EXPECT_TRUE(F.Boxes.empty());
}
#endif
