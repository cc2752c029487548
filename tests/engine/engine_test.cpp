/*
 * Runs the script engine against small projects that the tests write themselves and checks what
 * the scripts did to forms, data modules and message boxes. Most tests follow one path: module
 * texts go through Write into a project file, Run starts a TScriptApp on it, and the test then
 * calls the event members directly and reads the tags, captions and var arguments the handlers
 * changed. A dialog hook answers message boxes and records them, so nothing waits for a user.
 * Other tests start the built program as a separate process and judge it by exit status and error
 * output, or run the example project against a freshly created database. Components are found
 * through a global name lookup, so an engine has to be destroyed before the next one is started in
 * the same test.
 */
#include "engine/ScriptApp.h"

#include "controls/IntDBRadioGroup.h"

#include "platform/rtl/Cp1251.h"
#include "platform/db/DataSet.h"
#include "platform/db/DBCtrls.h"
#include "platform/db/Fields.h"
#include "platform/fib/FIBDatabase.h"
#include "platform/report/ReportPrepared.h"
#include "platform/report/ReportPreview.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/DdeMan.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ExtCtrlsShapes.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/LocalConv.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "shared/ProjectFile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// One module of a project under test. An empty FormText makes it a plain unit without a form; the
// order and the separators of the three parts in the file are left to ProjectFile.
struct Module {
    QString Name;
    QString FormText;
    QString Script;
};

// A project file as the designer writes it, in a temporary folder.
class EngineTest : public ::testing::Test {
protected:
    // The hook is installed before an engine exists, so boxes shown during loading are caught as
    // well. It returns the request's own default result, which lets the script or the engine go on
    // as if the user had accepted the default button.
    void SetUp() override {
        EnsureQtApplication();
        FBoxes.clear();
        FOldHook = SetDialogAnswerHook([this](TDialogRequest &R) {
            FBoxes.push_back(R.Caption + u'|' + R.Text);
            return R.DefaultResult;
        });
    }
    // The engine goes first: boxes raised while its forms are being destroyed still reach this
    // fixture's hook, which captures this. Only then is the previous hook put back.
    void TearDown() override {
        FApp.reset();
        SetDialogAnswerHook(FOldHook);
    }

    // Builds the project through the same ProjectFile calls that produce real ones, so these tests
    // depend on the writer as well as on the reader. The path is the same for each call, so a
    // second Write in one test replaces the first project.
    QString Write(const std::vector<Module> &Modules, const QString &Title = QString(),
                  const QString &Version = QStringLiteral("4"), TGraphic *Picture = nullptr) {
        ProjectFile::TCategoryModules categories;
        // All modules go into the one category mcBasic, in the order given. Which of them is the
        // main program follows from its name, Main, and tests here also write it as MAIN.
        for (const Module &m : Modules)
            categories[mcBasic].push_back({m.Name, m.FormText, m.Script});
        TProjOptions options;
        options.SetTitle(Title);
        if (Picture)
            options.Picture()->SetGraphic(Picture);
        QStringList items = ProjectFile::WriteProjectItems(ProjectFile::OptionsText(&options), categories);
        // The first item of a project is its version mark. Overwriting it after the items are
        // built lets a test ask for an old or an unknown version while the rest of the file stays
        // well formed.
        items[0] = Version;
        const QString path = FDir.filePath(QStringLiteral("project.xmd"));
        ProjectFile::SaveLines(path, items);
        return path;
    }

    // Starts a new engine on Path and keeps it in FApp; the reference is good until FApp is reset
    // or Run is called again. The assignment constructs the new engine before it destroys the old
    // one, so a test that runs twice resets FApp in between. If Start throws, FApp still holds the
    // engine that failed.
    TScriptApp &Run(const QString &Path, const QString &Switch = QString()) {
        FApp = std::make_unique<TScriptApp>();
        QStringList args{Path};
        // Without a switch the engine gets exactly one argument, as opposed to an empty second
        // one.
        if (!Switch.isEmpty())
            args << Switch;
        FApp->Start(args);
        return *FApp;
    }

    // Looks the form up by its global name, so it sees what the script created without needing a
    // pointer from the engine. The result is nullptr both when nothing has that name and when the
    // component is not a form, for instance a data module.
    TCustomForm *Form(const QString &Name) {
        return dynamic_cast<TCustomForm *>(FindGlobalComponent(Name));
    }

    // Declared before FApp, so the folder with the project file is removed after the engine is
    // gone.
    QTemporaryDir FDir;
    std::unique_ptr<TScriptApp> FApp;
    // Boxes shown since SetUp or the last clear, oldest first, each as "caption|text".
    std::vector<QString> FBoxes;
    TDialogAnswerHook FOldHook;
};

// Five events in all: four on the form and one on a menu item nested two levels down. The order in
// which they stand here is the order in which the first test expects the lines of the event map.
const QString Form1Text = QStringLiteral("object Form1: TForm\r\n"
                                         "  Left = 10\r\n"
                                         "  Top = 20\r\n"
                                         "  Width = 300\r\n"
                                         "  Height = 200\r\n"
                                         "  Caption = 'Первая'\r\n"
                                         "  OnClick = Form1Click\r\n"
                                         "  OnCloseQuery = Form1CloseQuery\r\n"
                                         "  OnCreate = Form1Create\r\n"
                                         "  OnKeyPress = Form1KeyPress\r\n"
                                         "  object MainMenu1: TMainMenu\r\n"
                                         "    object Item1: TMenuItem\r\n"
                                         "      Caption = 'Файл'\r\n"
                                         "      OnClick = Item1Click\r\n"
                                         "    end\r\n"
                                         "  end\r\n"
                                         "end\r\n");

// Clicks and AllowClose belong to the unit and not to a form, so two instances of Form1 would
// count in the same variable. The unit's own begin block sets AllowClose to False, which makes the
// close query refuse until something changes it. The handlers reach their form through Sender, so
// they work for a renamed instance too.
const QString Form1Script = QStringLiteral("var Form1: TForm;\r\n"
                                           "    Clicks: Integer;\r\n"
                                           "    AllowClose: Boolean;\r\n"
                                           "\r\n"
                                           "procedure Form1Create(Sender: TObject);\r\n"
                                           "begin\r\n"
                                           "  TForm(Sender).Hint := 'created ' + TForm(Sender).Name;\r\n"
                                           "end;\r\n"
                                           "\r\n"
                                           "procedure Form1Click(Sender: TObject);\r\n"
                                           "begin\r\n"
                                           "  Clicks := Clicks + 1;\r\n"
                                           "  TForm(Sender).Caption := 'click ' + IntToStr(Clicks);\r\n"
                                           "end;\r\n"
                                           "\r\n"
                                           "procedure Item1Click(Sender: TObject);\r\n"
                                           "begin\r\n"
                                           "  TMenuItem(Sender).Caption := 'menu';\r\n"
                                           "end;\r\n"
                                           "\r\n"
                                           "procedure Form1CloseQuery(Sender: TObject; var CanClose: Boolean);\r\n"
                                           "begin\r\n"
                                           "  CanClose := AllowClose;\r\n"
                                           "end;\r\n"
                                           "\r\n"
                                           "procedure Form1KeyPress(Sender: TObject; var Key: Char);\r\n"
                                           "begin\r\n"
                                           "  if Key = 'a' then Key := 'b';\r\n"
                                           "end;\r\n"
                                           "\r\n"
                                           "begin\r\n"
                                           "  AllowClose := False;\r\n"
                                           "end.");

// Composes a main program: the uses clause, then Body between begin and end. Body has to bring its
// own line breaks and semicolons. The default uses clause names Form1Unit, whose variable Form1
// the bodies assign; a test without that unit passes its own clause.
QString MainOf(const QString &Body, const QString &Uses = QStringLiteral("uses 'Form1Unit';\r\n")) {
    return Uses + QStringLiteral("begin\r\n") + Body + QStringLiteral("end.");
}

} // namespace

TEST_F(EngineTest, FormBuiltFromItsTextWithOnCreateTitleAndConfigPath) {
    const QString path = Write({{QStringLiteral("Main"), QString(),
                                 MainOf(QStringLiteral("  Form1 := CreateForm(Application, 'Form1');\r\n"
                                                       "  Form1.HelpFile := ConfigPath;\r\n"))},
                                {QStringLiteral("Form1Unit"), Form1Text, Form1Script}},
                               QStringLiteral("Склад: учёт"));
    // Both CreateForm and the HelpFile assignment run inside Start, so everything below reads the
    // state left behind by a finished main program.
    TScriptApp &app = Run(path);
    EXPECT_FALSE(app.CompileFailed());
    EXPECT_EQ(Application->Title(), QStringLiteral("Склад: учёт"));
    TCustomForm *form = Form(QStringLiteral("Form1"));
    ASSERT_NE(form, nullptr);
    // The first form created through CreateForm becomes the application's main form.
    EXPECT_EQ(Application->MainForm(), form);
    EXPECT_EQ(form->Caption(), QStringLiteral("Первая"));
    EXPECT_EQ(form->Width(), 300);
    // The hint holds the form's name, so the name was already set when OnCreate ran.
    EXPECT_EQ(form->Hint(), QStringLiteral("created Form1"));
    // ConfigPath is the folder of the project file and ends with a slash.
    EXPECT_EQ(form->HelpFile(), FDir.path() + u'/');
    ASSERT_NE(form->FindComponent(QStringLiteral("Item1")), nullptr);
    // The module is called Form1Unit, yet it is found by the name of the form it holds, and in
    // another letter case. Its map has one "Component.Event=Procedure" line per event; the nested
    // Item1 is listed under its own name, without the menu or the form in front.
    EXPECT_EQ(app.FindModule(QStringLiteral("form1"))->EventMap,
              (QStringList{QStringLiteral("Form1.OnClick=Form1Click"), QStringLiteral("Form1.OnCloseQuery=Form1CloseQuery"),
                           QStringLiteral("Form1.OnCreate=Form1Create"), QStringLiteral("Form1.OnKeyPress=Form1KeyPress"),
                           QStringLiteral("Item1.OnClick=Item1Click")}));
}

TEST_F(EngineTest, EventsReachTheirProceduresWithSenderAndWriteBack) {
    const QString path = Write({{QStringLiteral("Main"), QString(),
                                 MainOf(QStringLiteral("  Form1 := CreateForm(Application, 'Form1');\r\n"))},
                                {QStringLiteral("Form1Unit"), Form1Text, Form1Script}});
    Run(path);
    TCustomForm *form = Form(QStringLiteral("Form1"));
    ASSERT_NE(form, nullptr);
    // Two calls take the unit's counter from 0 to 2, so the caption shows that the variable
    // survives between events.
    form->OnClick(form);
    form->OnClick(form);
    EXPECT_EQ(form->Caption(), QStringLiteral("click 2"));

    auto *item = dynamic_cast<TMenuItem *>(form->FindComponent(QStringLiteral("Item1")));
    ASSERT_NE(item, nullptr);
    // The menu item has its own handler in the form's unit; its Sender must be the item, since the
    // script casts it to TMenuItem.
    item->OnClick(item);
    EXPECT_EQ(item->Caption(), QStringLiteral("menu"));

    // OnCloseQuery keeps the form open; OnKeyPress changes the key.
    form->Show();
    // AllowClose is False, so the var argument comes back as a refusal. Close asks the same
    // question and therefore leaves the form visible.
    EXPECT_FALSE(form->CloseQuery());
    form->Close();
    EXPECT_TRUE(form->Visible());
    // Two keys tell a real write-back from a fixed result: 'a' is replaced by 'b', while 'x' fails
    // the script's condition and must return unchanged.
    QChar key = u'a';
    form->OnKeyPress(form, key);
    EXPECT_EQ(key, QChar(u'b'));
    key = u'x';
    form->OnKeyPress(form, key);
    EXPECT_EQ(key, QChar(u'x'));
}

// Creates the same form twice. The global lookup needs distinct names, so the second instance
// becomes Form1_1, although the event map still knows the form as Form1.
TEST_F(EngineTest, SecondInstanceIsRenamedAndSharesTheHandlers) {
    const QString path =
        Write({{QStringLiteral("Main"), QString(),
                MainOf(QStringLiteral("  Form1 := CreateForm(Application, 'Form1');\r\n"
                                      "  CreateForm(Application, 'Form1');\r\n"
                                      "  if CreateForm(Application, 'NoSuchForm') = nil then Form1.Tag := 7;\r\n"
                                      "  if CreateDataModule(Application, 'NoSuchModule') = nil then\r\n"
                                      "    Form1.Tag := Form1.Tag + 1;\r\n"))},
               {QStringLiteral("Form1Unit"), Form1Text, Form1Script}});
    TScriptApp &app = Run(path);
    TCustomForm *first = Form(QStringLiteral("Form1"));
    TCustomForm *second = Form(QStringLiteral("Form1_1"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The tag is 7 only if CreateForm gave nil, and the addition that makes it 8 happens only if
    // CreateDataModule did too.
    EXPECT_EQ(first->Tag(), 8); // unknown names give nil
    // The new name is in place before OnCreate runs, as the hint of the second instance shows.
    EXPECT_EQ(second->Hint(), QStringLiteral("created Form1_1"));
    // This is the first click of the whole test, so the counter gives 1, and the caption that
    // changes is the one of the clicked instance.
    second->OnClick(second);
    EXPECT_EQ(second->Caption(), QStringLiteral("click 1"));
    // The lookup for Form1_1 has to find the line "Form1.OnClick=Form1Click", so it can't rest on
    // the instance's current name.
    EXPECT_EQ(app.FindEventHandler(second, QStringLiteral("OnClick")), QStringLiteral("Form1Click"));
    EXPECT_EQ(app.FindModule(QStringLiteral("Form1"))->EventMap.size(), 5); // the second read adds no lines
}

// The main program is found as MAIN, a unit can have a Cyrillic name in the uses clause, and the
// data module is created by the name in its text, DM, while its module is called otherwise.
TEST_F(EngineTest, DataModuleAndUnitsResolveByModuleName) {
    const QString dmText = QStringLiteral("object DM: TDataModule\r\n  OnCreate = DMCreate\r\nend\r\n");
    const QString dmScript = QStringLiteral("var Made: Integer;\r\nprocedure DMCreate(Sender: TObject);\r\nbegin\r\n"
                                            "  TDataModule(Sender).Tag := 42;\r\nend;\r\nbegin\r\nend.");
    const QString path =
        Write({{QStringLiteral("MAIN"), QString(),
                MainOf(QStringLiteral("  CreateDataModule(Application, 'DM');\r\n"), QStringLiteral("uses 'Данные';\r\n"))},
               {QStringLiteral("Данные"), dmText, dmScript}});
    Run(path);
    TComponent *dm = FindGlobalComponent(QStringLiteral("DM"));
    ASSERT_NE(dm, nullptr);
    // 42 is set by OnCreate alone, so the data module's handler was bound and called while the
    // main program ran.
    EXPECT_EQ(dm->Tag(), 42);
    EXPECT_EQ(Application->MainForm(), nullptr); // a data module never becomes the main form
}

// The script goes on after a failing OnCreate: Form1.Tag := 3 stands behind CreateForm, so the
// value 3 shows both that the exception did not leave CreateForm and that it returned the form.
TEST_F(EngineTest, OnCreateExceptionIsReportedAndTheFormReturned) {
    const QString text = QStringLiteral("object Form1: TForm\r\n  OnCreate = Boom\r\nend\r\n");
    const QString script = QStringLiteral("var Form1: TForm;\r\nprocedure Boom(Sender: TObject);\r\nbegin\r\n"
                                          "  raise Exception.Create('boom');\r\nend;\r\nbegin\r\nend.");
    Run(Write({{QStringLiteral("Main"), QString(),
                MainOf(QStringLiteral("  Form1 := CreateForm(Application, 'Form1');\r\n  Form1.Tag := 3;\r\n"))},
               {QStringLiteral("Form1Unit"), text, script}}));
    ASSERT_NE(Form(QStringLiteral("Form1")), nullptr);
    EXPECT_EQ(Form(QStringLiteral("Form1"))->Tag(), 3);
}

// Destroying the engine must leave no trace in the global state: the form's name, the
// application's main form and the ScriptApp pointer are all gone, which the next engine in the
// process relies on.
TEST_F(EngineTest, TeardownFreesTheScriptsFormsFirst) {
    Run(Write({{QStringLiteral("Main"), QString(), MainOf(QStringLiteral("  Form1 := CreateForm(Application, 'Form1');\r\n"))},
               {QStringLiteral("Form1Unit"), Form1Text, Form1Script}}));
    ASSERT_NE(Form(QStringLiteral("Form1")), nullptr);
    FApp.reset();
    EXPECT_EQ(Form(QStringLiteral("Form1")), nullptr);
    EXPECT_EQ(Application->MainForm(), nullptr);
    EXPECT_EQ(ScriptApp(), nullptr);
}

TEST_F(EngineTest, VersionsAndMissingFiles) {
    // Both versions load the same way here. The version is streamed into the message, so a failure
    // tells which pass it was.
    for (const char *v : {"3", "4"}) {
        const QString path = Write({{QStringLiteral("Main"), QString(), QStringLiteral("begin\r\nend.")}}, QString(),
                                   QString::fromLatin1(v));
        EXPECT_NO_THROW(Run(path)) << v;
        // Ends this pass's engine before Run constructs the next one.
        FApp.reset();
    }
    // The leading space is the whole difference from a good version: the mark is compared as it
    // stands, without trimming. The project needs no modules, as loading stops earlier.
    const QString bad = Write({}, QString(), QStringLiteral(" 4"));
    // A try block instead of a throw check, because the text of the exception matters as well as
    // its type; ADD_FAILURE covers the case that nothing is thrown.
    try {
        Run(bad);
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Невозможно загрузить конфигурацию, неизвестная версия"));
    }
    // Run stored the engine before Start threw, so the failed one has to be cleared away here.
    FApp.reset();
    // No file, no argument: nothing is read and nothing fails.
    EXPECT_NO_THROW(Run(FDir.filePath(QStringLiteral("none.xmd"))));
    EXPECT_TRUE(FApp->Modules().empty());
}

TEST_F(EngineTest, CompileErrorsGoToTheBoxAndTheDesigner) {
    // Plays the designer's part: the engine, started with the switch "D", connects to this server
    // and sends its messages there. The server has to listen before the first Run and stays up for
    // all runs of this test.
    LocalConv::Server designer;
    ASSERT_TRUE(designer.Listen(QStringLiteral("MARDELLE"), QStringLiteral("ENGINE")));
    std::vector<QString> got;
    // Lines of one call are joined with a line feed, so one entry of got is one message.
    designer.OnExecute = [&](const QStringList &lines) { got.push_back(lines.join(u'\n')); };
    // Handles Qt events in slices of up to 20 ms until n messages are in or 2 seconds have passed.
    // It reports nothing itself; the caller checks got afterwards.
    auto pumpFor = [&](size_t n) {
        QDeadlineTimer deadline(2000);
        while (got.size() < n && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };

    // The error is in the third line of the unit, the assignment without a value, which is the
    // line number the box has to show.
    const QString badUnit = QStringLiteral("procedure P;\r\nbegin\r\n  x := ;\r\nend;\r\nbegin\r\nend.");
    // Two faults at once, a unit that does not compile and one that does not exist. The designer
    // may get a message for each, but exactly one box is expected.
    TScriptApp &app = Run(Write({{QStringLiteral("Main"), QString(), MainOf(QString(), QStringLiteral("uses 'Bad', 'Nope';\r\n"))},
                                 {QStringLiteral("Bad"), QString(), badUnit}}),
                          QStringLiteral("D"));
    EXPECT_TRUE(app.DebugLinked());
    EXPECT_TRUE(app.CompileFailed());
    // Waits for two messages although the check below needs just one; when a single one comes, the
    // wait runs to its deadline.
    pumpFor(2);
    ASSERT_GE(got.size(), 1u);
    bool sawCode1 = false;
    for (const QString &m : got) {
        // Messages start with a code. Code 1 has five fields: the code, the module, a position
        // with a colon as in "3:8", the text, and an empty last field, so the message ends with a
        // separator.
        if (m.startsWith(QStringLiteral("1|"))) {
            sawCode1 = true;
            const QStringList f = m.split(u'|');
            ASSERT_EQ(f.size(), 5) << m.toStdString();
            EXPECT_EQ(f[1], QStringLiteral("Bad"));
            EXPECT_TRUE(f[2].contains(u':'));
            EXPECT_TRUE(f[4].isEmpty());
        }
    }
    EXPECT_TRUE(sawCode1);
    ASSERT_EQ(FBoxes.size(), 1u);
    // The first "|" comes from the fixture's hook and parts caption from text. The text begins
    // with the unit at fault and then has a line feed before the carriage return, in this unusual
    // order.
    EXPECT_TRUE(FBoxes[0].startsWith(QStringLiteral("FastScript|Bad: \n\r"))) << FBoxes[0].toStdString();
    EXPECT_TRUE(FBoxes[0].contains(QStringLiteral(" in Line: 3 Pos: ")));
    FApp.reset();

    // A missing unit: code 2. Without "D" nothing is sent.
    got.clear();
    Run(Write({{QStringLiteral("Main"), QString(), MainOf(QString(), QStringLiteral("uses 'Nope';\r\n"))}}),
        QStringLiteral("D"));
    pumpFor(1);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0], QStringLiteral("2|Объявлен несуществующий модуль Nope"));
    FApp.reset();

    // A "|" inside an error text travels as "/", so the message keeps its fields.
    got.clear();
    Run(Write({{QStringLiteral("Main"), QString(), QStringLiteral("begin\r\n  x|y := 1;\r\nend.")}}), QStringLiteral("D"));
    pumpFor(1);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].split(u'|').size(), 5) << got[0].toStdString();
    EXPECT_TRUE(got[0].startsWith(QStringLiteral("1|Main|2:"))) << got[0].toStdString();
    EXPECT_TRUE(got[0].contains(u'/'));
    FApp.reset();
    got.clear();
    // The same replacement holds for code 2, where the bar comes from the name of the unit.
    Run(Write({{QStringLiteral("Main"), QString(), MainOf(QString(), QStringLiteral("uses 'a|b';\r\n"))}}),
        QStringLiteral("D"));
    pumpFor(1);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0], QStringLiteral("2|Объявлен несуществующий модуль a/b"));
    FApp.reset();

    // The switch is case-sensitive: with a small "d" the engine makes no link, even though the
    // server is listening and the project has the same fault as before.
    got.clear();
    Run(Write({{QStringLiteral("Main"), QString(), MainOf(QString(), QStringLiteral("uses 'Nope';\r\n"))}}),
        QStringLiteral("d"));
    EXPECT_FALSE(FApp->DebugLinked());
    // Nothing should arrive, so this uses up the full 2 seconds; a shorter wait could miss a late
    // message.
    pumpFor(1);
    EXPECT_TRUE(got.empty());
}

#ifdef RUNVALE_PATH
// Runs the built program itself and so covers what the fixture can't: exit status, error output
// and the handling of exceptions outside Start. It is compiled when the build passes the path of
// the program.
TEST(RunvaleProgram, FailedStartsEndWithTheirTextAndAFailureStatus) {
    QTemporaryDir dir;
    // Content is the project file in UTF-8, converted before it is written. Text must appear in
    // the error output; nullptr means that a failure status is enough.
    struct Case {
        QByteArray Content;
        const char *Text;
    };
    const Case cases[] = {
        {QByteArray(), "Файл конфигурации пуст"},
        {QByteArray("5\r\n@@===@@\r\n"), "Невозможно загрузить конфигурацию, неизвестная версия"},
        {QByteArray("4\r\nobject TProjOptions\r\n  Title = \r\n@@===@@\r\n"), nullptr},
        {QByteArray("4\r\nobject TProjOptions\r\nend\r\n@@===@@\r\nMain\r\n@_$-$_@\r\n@_$-$_@\r\n"
                    "begin\r\n  raise Exception.Create('сбой');\r\nend.\r\n@_$-$_@\r\n"),
         "сбой"},
        // A form text that does not load: its module and the line in the project file (its "end" is missing).
        {QByteArray("4\r\nobject TProjOptions\r\nend\r\n@@===@@\r\nMain\r\n@_$-$_@\r\n@_$-$_@\r\nbegin\r\n"
                    "  CreateForm(Application, 'Form1');\r\nend.\r\n@_$-$_@\r\nForm1\r\n@_$-$_@\r\n"
                    "object Form1: TForm\r\n  Width = \r\nend\r\n@_$-$_@\r\nbegin\r\nend.\r\n@_$-$_@\r\n"),
         "runvale: Form1, line 17: Line 4: "},
    };
    for (const Case &c : cases) {
        const QString path = dir.filePath(QStringLiteral("p.xmd"));
        QFile f(path);
        // One path serves all cases, so the file is truncated and a longer earlier project leaves
        // no tail behind.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(Cp1251Encode(QString::fromUtf8(c.Content))); // project files are CP1251
        // Closing writes out the buffered bytes before the child process opens the file.
        f.close();
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Lets the program run without a display; the rest of the environment is inherited.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(RUNVALE_PATH), {path});
        // Ten seconds bound each start, so a program that waits for an answer fails the test and
        // does not hang it.
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_NE(p.exitCode(), 0) << c.Content.constData();
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        if (c.Text) {
            EXPECT_TRUE(err.contains(QString::fromUtf8(c.Text))) << err.toStdString();
            // Said once, not by the program, the error handler and the box each.
            EXPECT_EQ(err.count(QString::fromUtf8(c.Text)), 1) << err.toStdString();
        }
        // A run-time error names its module and the line in the project file.
        if (c.Text && QByteArray(c.Text) == "сбой") {
            EXPECT_TRUE(err.contains(QStringLiteral("runvale: Main, line 9: сбой"))) << err.toStdString();
        }
    }
    // A main form whose OnShow raises: the program ends with its text and a failure status, not with an abort.
    {
        // Here the main program succeeds, and the exception comes later, when the main form is
        // shown. That is another path through the program than the raise in the cases above.
        const QString path = dir.filePath(QStringLiteral("show.xmd"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(Cp1251Encode(QStringLiteral(
            "4\r\nobject TProjOptions\r\nend\r\n@@===@@\r\nMain\r\n@_$-$_@\r\n@_$-$_@\r\n"
            "uses 'U';\r\nbegin\r\n  Form1 := CreateForm(Application, 'Form1');\r\nend.\r\n@_$-$_@\r\n"
            "U\r\n@_$-$_@\r\nobject Form1: TForm\r\n  OnShow = Form1Show\r\nend\r\n@_$-$_@\r\n"
            "var Form1: TForm;\r\nprocedure Form1Show(Sender: TObject);\r\nbegin\r\n"
            "  raise Exception.Create('показ');\r\nend;\r\nbegin\r\nend.\r\n@_$-$_@\r\n"
            "@@***@@@\r\n@@***@@@\r\n@@***@@@\r\n@@***@@@\r\n@@***@@@\r\n")));
        f.close();
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(RUNVALE_PATH), {path});
        ASSERT_TRUE(p.waitForFinished(10000));
        // A process that aborts reports a crash exit, so this separates an orderly end from an
        // abort; the exit code means something only after it.
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 1);
        EXPECT_TRUE(QString::fromLocal8Bit(p.readAllStandardError()).contains(QStringLiteral("показ")));
    }
    // No project: the program ends at once, successfully.
    QProcess p;
    // A missing file is a success, whereas the empty file in the first case above is a failure.
    p.start(QStringLiteral(RUNVALE_PATH), {dir.filePath(QStringLiteral("missing.xmd"))});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0);
}
#endif

namespace {

// The example's database made as ./run.sh makes it, from the statements of examples/demo.sql.
void CreateExampleDatabase(const QString &Path) {
    // The path is relative to the test data folder that the build passes in, so the working
    // directory does not matter.
    QFile sql(QStringLiteral(QORVEX_TEST_DATA "/../../examples/demo.sql"));
    ASSERT_TRUE(sql.open(QIODevice::ReadOnly));
    // Database and transaction refer to each other and have to be linked before CreateDatabase.
    // The transaction is declared second and is therefore destroyed first.
    TFIBDatabase db;
    db.SetDBName(Path);
    db.DBParams()->Add(QStringLiteral("user_name=SYSDBA"));
    TFIBTransaction tr;
    tr.SetDefaultDatabase(&db);
    db.SetDefaultTransaction(&tr);
    db.CreateDatabase();
    // Splits the script into statements line by line. The terminator starts as ";" and may change
    // on the way, so that bodies containing semicolons stay in one piece.
    QString term = QStringLiteral(";"), statement;
    for (const QString &line : QString::fromUtf8(sql.readAll()).split(u'\n')) {
        const QString t = line.trimmed();
        // Blank lines and lines that are comments as a whole are dropped; a comment behind code
        // stays part of its statement.
        if (t.startsWith(QLatin1String("--")) || t.isEmpty())
            continue;
        if (t.startsWith(QLatin1String("SET TERM "))) {
            // "SET TERM " has 9 characters. From "SET TERM ^ ;" the rest is "^ ;", and its first
            // word, "^", is the new terminator. The line is for this loop alone and is not sent to
            // the database.
            term = t.mid(9).section(u' ', 0, 0);
            continue;
        }
        statement += line + u'\n';
        // A statement ends only where a line ends with the terminator; one in the middle of a line
        // is passed on as text.
        if (t.endsWith(term)) {
            statement = statement.trimmed();
            // The terminator is cut off by its length, after trimming has removed the line feed
            // added above. COMMIT, in any letter case, is left out and not executed.
            statement.chop(term.size());
            if (statement.compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) != 0)
                db.Execute(statement);
            statement.clear();
        }
    }
    // Gives up the connection before the project under test opens the same file.
    db.Close();
}

} // namespace

TEST_F(EngineTest, ExampleProjectRuns) {
    // The project runs from a folder of the user's with its database beside it.
    const QString project = FDir.filePath(QStringLiteral("demo.xmd"));
    // Works on a copy, so the example in the source tree is not touched and its database is looked
    // for in the temporary folder.
    ASSERT_TRUE(QFile::copy(QStringLiteral(QORVEX_TEST_DATA "/../../examples/demo.xmd"), project));
    CreateExampleDatabase(FDir.filePath(QStringLiteral("demo.fdb")));
    TScriptApp &app = Run(project);
    ASSERT_FALSE(app.CompileFailed());
    TCustomForm *main = Application->MainForm();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->Name(), QStringLiteral("MainForm"));
    // The caption carries the number of orders, 3, so the database was open and read by the time
    // the main program ended.
    EXPECT_EQ(main->Caption(), QStringLiteral("Учёт заказов - заказов: 3"));
    // Looks the item up again on each use and gives nullptr for a wrong name or type.
    auto item = [&](const char *name) { return dynamic_cast<TMenuItem *>(main->FindComponent(QLatin1String(name))); };
    ASSERT_NE(item("OrdersItem"), nullptr);
    // Handlers are called with the item as Sender, as a real click would do.
    item("OrdersItem")->OnClick(item("OrdersItem"));
    TCustomForm *orders = Form(QStringLiteral("OrdersForm"));
    ASSERT_NE(orders, nullptr);
    EXPECT_TRUE(orders->Visible());
    EXPECT_EQ(orders->Caption(), QStringLiteral("Заказы: 3"));
    // The button adds the edits' texts to the list through its script handler.
    auto *button = dynamic_cast<TButton *>(main->FindComponent(QStringLiteral("ButtonAdd")));
    auto *list = dynamic_cast<TListBox *>(main->FindComponent(QStringLiteral("ListOrders")));
    auto *name = dynamic_cast<TEdit *>(main->FindComponent(QStringLiteral("EditName")));
    ASSERT_TRUE(button && list && name);
    // The first click uses the texts the edits start with, the second the name set here, the third
    // the name edit as the handler left it. Each click adds a row, and the edit is empty at the
    // end.
    button->OnClick(button);
    name->SetText(QStringLiteral("Ручки"));
    button->OnClick(button);
    button->OnClick(button);
    ASSERT_EQ(list->Items()->Count(), 3);
    EXPECT_EQ(list->Items()->Strings(0), QStringLiteral("Бумага x 2"));
    EXPECT_EQ(list->Items()->Strings(1), QStringLiteral("Ручки x 2"));
    EXPECT_EQ(name->Text(), QString());
    // Each order went to the database too; the orders form's data-aware edits show the current one.
    auto *orders2 = dynamic_cast<TDataSet *>(FindGlobalComponent(QStringLiteral("Data"))->FindComponent(QStringLiteral("Orders")));
    ASSERT_NE(orders2, nullptr);
    // Three orders from demo.sql and three from the clicks.
    EXPECT_EQ(orders2->RecordCount(), 6);
    // The main form has an EditName too. Searching from the orders form gives that form's own
    // edit, which is bound to the dataset.
    auto *dbName = dynamic_cast<TDBEdit *>(orders->FindComponent(QStringLiteral("EditName")));
    ASSERT_NE(dbName, nullptr);
    // Moving the dataset is enough to change the edit's text; no handler is called for it.
    orders2->First();
    EXPECT_EQ(dbName->Text(), QStringLiteral("Бумага"));
    // The status buttons follow the order's STATUS and write the chosen one back; new orders start at the first.
    auto *status = dynamic_cast<TIntDBRadioGroup *>(orders->FindComponent(QStringLiteral("StatusGroup")));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->ItemIndex(), 2);
    EXPECT_EQ(status->Items()->Strings(1), QStringLiteral("оплачен"));
    ASSERT_TRUE(status->CanModify()); // what a click on a button asks first
    // Stands in for a click on the first button: the index is set, Click passes it to the field,
    // and Post stores it. The first order goes from status 2 to 0.
    status->SetItemIndex(0);
    status->Click();
    orders2->Post();
    EXPECT_EQ(orders2->FieldByName(QStringLiteral("STATUS"))->AsInteger(), 0);
    // The last record is an order added above. Its status has to be a stored 0, and the IsNull
    // check tells that from a field left empty.
    orders2->Last();
    EXPECT_EQ(orders2->FieldByName(QStringLiteral("STATUS"))->AsInteger(), 0);
    EXPECT_FALSE(orders2->FieldByName(QStringLiteral("STATUS"))->IsNull());
    // Moves to another of the new orders, and the buttons follow the dataset to its status 0.
    orders2->Prior();
    EXPECT_EQ(status->ItemIndex(), 0);
    orders2->First();
    QChar key = u'x';
    // The variable now points to the quantity edit. Its handler refuses a letter by setting the
    // key to the null character.
    dbName = dynamic_cast<TDBEdit *>(orders->FindComponent(QStringLiteral("EditQty")));
    ASSERT_NE(dbName, nullptr);
    dbName->OnKeyPress(dbName, key);
    EXPECT_EQ(key, QChar());
    item("TotalItem")->OnClick(item("TotalItem"));
    // One box in the whole test, so none of the earlier steps showed an error. Its text ends with
    // the sum spelled out in words, 3751 roubles 50 kopecks.
    ASSERT_EQ(FBoxes.size(), 1u);
    EXPECT_TRUE(FBoxes[0].endsWith(QStringLiteral("3 шт.: три тысячи семьсот пятьдесят один рубль 50 копеек")))
        << FBoxes[0].toStdString();
    // Allowing the close also takes the orders form away: the main form's close query is the last
    // thing called before the lookup finds nothing.
    EXPECT_TRUE(main->CloseQuery());
    EXPECT_EQ(Form(QStringLiteral("OrdersForm")), nullptr);
}

// "Добавить" checks the quantity before it appends: a refused entry leaves no record, in the list or the table.
TEST_F(EngineTest, ExampleRefusesAnOrderWithoutAQuantity) {
    const QString project = FDir.filePath(QStringLiteral("demo.xmd"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QORVEX_TEST_DATA "/../../examples/demo.xmd"), project));
    CreateExampleDatabase(FDir.filePath(QStringLiteral("demo.fdb")));
    TScriptApp &app = Run(project);
    ASSERT_FALSE(app.CompileFailed());
    TCustomForm *main = Application->MainForm();
    ASSERT_NE(main, nullptr);
    auto *button = dynamic_cast<TButton *>(main->FindComponent(QStringLiteral("ButtonAdd")));
    auto *qty = dynamic_cast<TEdit *>(main->FindComponent(QStringLiteral("EditQty")));
    auto *list = dynamic_cast<TListBox *>(main->FindComponent(QStringLiteral("ListOrders")));
    auto *orders = dynamic_cast<TDataSet *>(FindGlobalComponent(QStringLiteral("Data"))->FindComponent(QStringLiteral("Orders")));
    ASSERT_TRUE(button && qty && list && orders);
    // An empty text, a word and zero are three ways to have no usable quantity, and all must lead
    // to the same message.
    for (const char *text : {"", "два", "0"}) {
        // Cleared on each pass, so the check for exactly one box counts this click alone.
        FBoxes.clear();
        qty->SetText(QString::fromUtf8(text));
        button->OnClick(button);
        // The dataset must be back in browse state: a record begun and not posted would show here
        // even if the record count were unchanged.
        EXPECT_EQ(orders->State(), dsBrowse) << text;
        EXPECT_EQ(orders->RecordCount(), 3) << text;
        EXPECT_EQ(list->Items()->Count(), 0) << text;
        ASSERT_EQ(FBoxes.size(), 1u) << text;
        EXPECT_TRUE(FBoxes[0].contains(QStringLiteral("Укажите количество"))) << FBoxes[0].toStdString();
    }
    // A valid quantity after three refusals makes 3 + 1 = 4 records, so the refusals left nothing
    // behind that blocks the next order.
    qty->SetText(QStringLiteral("5"));
    button->OnClick(button);
    EXPECT_EQ(orders->RecordCount(), 4);
}

// The menu item of the example shows its orders report: grouped by goods with their sums, the page numbers.
TEST_F(EngineTest, ExampleShowsTheOrdersReport) {
    const QString project = FDir.filePath(QStringLiteral("demo.xmd"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QORVEX_TEST_DATA "/../../examples/demo.xmd"), project));
    CreateExampleDatabase(FDir.filePath(QStringLiteral("demo.fdb")));
    TScriptApp &app = Run(project);
    ASSERT_FALSE(app.CompileFailed());
    TCustomForm *main = Application->MainForm();
    ASSERT_NE(main, nullptr);
    auto *item = dynamic_cast<TMenuItem *>(main->FindComponent(QStringLiteral("ReportItem")));
    ASSERT_NE(item, nullptr);
    QStringList texts;
    Integer pages = 0;
    // The menu handler shows the preview modally and does not return while it is open, so the test
    // looks at it from a timer that fires inside the modal loop. The function captures itself by
    // reference in order to start the next timer, which is why it is a std::function and has to
    // outlive the modal call.
    std::function<void()> look = [&] {
        for (Integer i = 0; i < Screen->FormCount(); ++i)
            if (auto *f = dynamic_cast<TfrPreviewForm *>(Screen->Forms(i)); f && f->Modal()) {
                // Everything needed is copied out first, because the form is of no use to the test
                // after Close.
                pages = f->PageCount();
                for (const TfrPreparedItem &it : f->Document()->Page(0).Items)
                    texts << it.Text;
                // Ends the modal loop and with it the OnClick call below. The return leaves
                // without a new timer.
                f->Close();
                return;
            }
        // The preview is not up yet, so it looks again in 5 ms.
        QTimer::singleShot(5, look);
    };
    // The timer has to be set before OnClick, which blocks until the preview is closed.
    QTimer::singleShot(5, look);
    item->OnClick(item);
    EXPECT_TRUE(FBoxes.empty()) << (FBoxes.empty() ? std::string() : FBoxes[0].toStdString());
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(texts.contains(QStringLiteral("Товар: Бумага"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Итого: 40"))) << "the group of Ручки: " << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("1 из 1")));
    // Groups in the order of the goods' names; the total of every row.
    EXPECT_LT(texts.indexOf(QStringLiteral("Товар: Бумага")), texts.indexOf(QStringLiteral("Товар: Папки")));
    // The thousands separator is the locale's (a space of some kind here).
    const QString total = texts.filter(QStringLiteral("Всего по всем товарам:")).value(0);
    // Spaces of several kinds, commas and points are removed, so "5 720,00" and "5,720.00" both
    // become 572000. The words of the label lose their spaces in the same way, hence the expected
    // text without them.
    EXPECT_EQ(QString(total).remove(QRegularExpression(QStringLiteral("[\\s\\x{00A0}\\x{202F},.]"))),
              QStringLiteral("Всегоповсемтоварам:572000"))
        << total.toStdString();
}

// Some events are bound to a stub that calls no script. Wheel and Short do not even exist in the
// script, and the project still compiles, loads and keeps their lines in the event map.
TEST_F(EngineTest, StubsCallNoScriptAndKeyAndMouseEventsReachTheirProcedures) {
    const QString text = QStringLiteral("object Form1: TForm\r\n"
                                        "  OnMouseWheelUp = Wheel\r\n"  // a stub: never reaches the script
                                        "  OnShortCut = Short\r\n"      // a stub too
                                        "  OnKeyDown = KeyDown\r\n"
                                        "  OnMouseDown = MouseDown\r\n"
                                        "end\r\n");
    const QString script = QStringLiteral("var Form1: TForm;\r\n"
                                          "procedure KeyDown(Sender: TObject; var Key: Word; Shift: TShiftState);\r\n"
                                          "begin\r\n  Key := Key + 1;\r\nend;\r\n"
                                          "procedure MouseDown(Sender: TObject; Button: TMouseButton; Shift: TShiftState; X, Y: Integer);\r\n"
                                          "begin\r\n  TForm(Sender).Tag := X * 1000 + Y;\r\nend;\r\n"
                                          "begin\r\nend.");
    TScriptApp &app = Run(Write({{QStringLiteral("Main"), QString(), MainOf(QStringLiteral("  Form1 := CreateForm(Application, 'Form1');\r\n"))},
                                 {QStringLiteral("Form1Unit"), text, script}}));
    ASSERT_FALSE(app.CompileFailed());
    TCustomForm *form = Form(QStringLiteral("Form1"));
    ASSERT_NE(form, nullptr);
    // All four events are in the map, the two stubs among them.
    EXPECT_EQ(app.FindModule(QStringLiteral("Form1"))->EventMap.size(), 4);
    // Stubs are bound and call no script.
    EXPECT_NE(GetMethodProp(form, QStringLiteral("OnMouseWheelUp")).Code, nullptr);
    bool handled = false;
    form->OnMouseWheelUp(form, TShiftState{}, TPoint{0, 0}, handled);
    EXPECT_FALSE(handled);
    // Key goes in as 65 and returns as 66, so the value is passed both ways.
    Word key = 65;
    form->OnKeyDown(form, key, TShiftState{ssShift});
    EXPECT_EQ(key, 66);
    // X and Y are packed into one number: 12 * 1000 + 34 = 12034. Swapped coordinates would give
    // 34012.
    form->OnMouseDown(form, mbLeft, TShiftState{}, 12, 34);
    EXPECT_EQ(form->Tag(), 12034);
}

// ---------------------------------------------------------------------------------------------------------------
// The relay groups: each bound procedure gets the event's arguments and hands its var arguments back.

namespace {

// Runs a project whose main script creates Form1 (or, with DataModule, the data module DM) from Text and Script.
class RelayTest : public EngineTest {
protected:
    // Puts Body between the declaration of Form1 and an empty main block, so a test supplies just
    // its procedures. Returns the created root, or nullptr when nothing with that name exists;
    // callers check it.
    TComponent *Load(const QString &Text, const QString &Body, bool DataModule = false) {
        const QString script = QStringLiteral("var Form1: TForm;\r\n") + Body + QStringLiteral("begin\r\nend.");
        const QString create = DataModule ? QStringLiteral("  CreateDataModule(Application, 'DM');\r\n")
                                          : QStringLiteral("  Form1 := CreateForm(Application, 'Form1');\r\n");
        // Form1Unit is the module's name for a data module too, because the default uses clause of
        // MainOf asks for it.
        TScriptApp &app = Run(Write({{QStringLiteral("Main"), QString(), MainOf(create)},
                                     {QStringLiteral("Form1Unit"), Text, script}}));
        // EXPECT and not ASSERT, as an ASSERT can't be used in a function that returns a value.
        // The message shows the last box, which usually holds the compiler's text.
        EXPECT_FALSE(app.CompileFailed()) << (FBoxes.empty() ? std::string() : FBoxes.back().toStdString());
        return FindGlobalComponent(DataModule ? QStringLiteral("DM") : QStringLiteral("Form1"));
    }
    // Accepts a null Root and then gives nullptr, so a failed Load ends in the caller's own check.
    // Nested components are found as well, since the root owns them.
    template <class T> T *Child(TComponent *Root, const char *Name) {
        return dynamic_cast<T *>(Root ? Root->FindComponent(QLatin1String(Name)) : nullptr);
    }
};

} // namespace

TEST_F(RelayTest, NotifyAndFieldGroupsPassTheSender) {
    const QString text = QStringLiteral("object DM: TDataModule\r\n"
                                        "  object Table1: TDbf\r\n"
                                        "    AfterOpen = TableOpened\r\n"
                                        "    object Table1NAME: TStringField\r\n"
                                        "      FieldName = 'NAME'\r\n"
                                        "      OnValidate = NameValidate\r\n"
                                        "      OnChange = NameChange\r\n"
                                        "    end\r\n"
                                        "  end\r\n"
                                        "end\r\n");
    const QString body = QStringLiteral(
        "procedure TableOpened(DataSet: TDataSet);\r\nbegin\r\n  DataSet.Tag := DataSet.Tag + 1;\r\nend;\r\n"
        "procedure NameValidate(Sender: TField);\r\nbegin\r\n  Sender.Tag := 10;\r\nend;\r\n"
        "procedure NameChange(Sender: TField);\r\nbegin\r\n  Sender.Tag := Sender.Tag + 5;\r\nend;\r\n");
    TComponent *dm = Load(text, body, true);
    ASSERT_NE(dm, nullptr);
    auto *table = Child<TDataSet>(dm, "Table1");
    // The field stands inside the table in the text but is found from the data module.
    auto *field = Child<TField>(dm, "Table1NAME");
    ASSERT_TRUE(table && field);
    table->AfterOpen(table);
    EXPECT_EQ(table->Tag(), 1);
    // The order matters: OnValidate sets 10 and OnChange adds 5, which gives 15; the other way
    // round the tag would end at 10.
    field->OnValidate(field);
    field->OnChange(field);
    EXPECT_EQ(field->Tag(), 15);
}

TEST_F(RelayTest, TreeViewGroupWritesBackAllowAndText) {
    const QString text = QStringLiteral("object Form1: TForm\r\n"
                                        "  object Tree: TTreeView\r\n"
                                        "    OnChange = TreeChange\r\n"
                                        "    OnChanging = TreeChanging\r\n"
                                        "    OnEdited = TreeEdited\r\n"
                                        "    OnCompare = TreeCompare\r\n"
                                        "  end\r\n"
                                        "end\r\n");
    const QString body = QStringLiteral(
        "procedure TreeChange(Sender: TObject; Node: TObject);\r\n"
        "begin\r\n  if Node <> nil then TComponent(Sender).Tag := TComponent(Sender).Tag + 1;\r\nend;\r\n"
        "procedure TreeChanging(Sender: TObject; Node: TObject; var AllowChange: Boolean);\r\n"
        "begin\r\n  AllowChange := TComponent(Sender).Tag = 0;\r\nend;\r\n"
        "procedure TreeEdited(Sender: TObject; Node: TObject; var S: string);\r\n"
        "begin\r\n  S := AnsiUpperCase(S);\r\nend;\r\n"
        "procedure TreeCompare(Sender: TObject; Node1, Node2: TObject; Data: Integer; var Compare: Integer);\r\n"
        "begin\r\n  Compare := Data * 2;\r\nend;\r\n");
    TComponent *form = Load(text, body);
    auto *tree = Child<TTreeView>(form, "Tree");
    ASSERT_NE(tree, nullptr);
    TTreeNode *node = tree->Items()->Add(nullptr, QStringLiteral("a"));
    // The starting value is the opposite of the expected one, so an argument that is not written
    // back fails the check. The handler allows the change while the tree's tag is 0.
    bool allow = false;
    tree->OnChanging(tree, node, allow);
    EXPECT_TRUE(allow);
    // The handler raises the tag only for a node other than nil, so 1 shows that the node arrived.
    // It also makes the next OnChanging refuse.
    tree->OnChange(tree, node);
    EXPECT_EQ(tree->Tag(), 1);
    allow = true;
    tree->OnChanging(tree, node, allow);
    EXPECT_FALSE(allow);
    QString s = QStringLiteral("имя");
    tree->OnEdited(tree, node, s);
    EXPECT_EQ(s, QStringLiteral("ИМЯ"));
    Integer compare = 0;
    // The result is 21 * 2 = 42, so Data went in and Compare came back.
    tree->OnCompare(tree, node, node, 21, compare);
    EXPECT_EQ(compare, 42);
}

// What scripts use the palette's controls for: the whole tree opened and closed, the page by its number, the
// up-down's button in its OnClick handler, a chart series' values.
TEST_F(RelayTest, ScriptsReachTreesPagesUpDownsAndSeries) {
    const QString text = QStringLiteral("object Form1: TForm\r\n"
                                        "  object Tree: TTreeView\r\n  end\r\n"
                                        "  object Pages: TPageControl\r\n"
                                        "    object Sheet1: TTabSheet\r\n      Caption = 'A'\r\n    end\r\n"
                                        "    object Sheet2: TTabSheet\r\n      Caption = 'B'\r\n    end\r\n"
                                        "  end\r\n"
                                        "  object UpDown1: TUpDown\r\n    OnClick = UpClick\r\n  end\r\n"
                                        "  object Chart1: TChart\r\n"
                                        "    object Series1: TLineSeries\r\n    end\r\n"
                                        "  end\r\n"
                                        "end\r\n");
    // Node 'b' exists so that 'a' has a child and can be expanded at all. The three ways of adding
    // a point, with a value, with label and colour, and with X and Y, each have to be accepted by
    // the script.
    const QString body = QStringLiteral(
        "procedure UpClick(Sender: TObject; Button: TUDBtnType);\r\n"
        "begin\r\n  if Button = btNext then Form1.Tag := Form1.Tag + 1 else Form1.Tag := Form1.Tag - 10;\r\nend;\r\n"
        "procedure Go;\r\nvar N: TTreeNode;\r\n"
        "begin\r\n"
        "  N := Form1.Tree.Items.Add(nil, 'root');\r\n"
        "  Form1.Tree.Items.AddChild(Form1.Tree.Items.AddChild(N, 'a'), 'b');\r\n"
        "  Form1.Tree.FullExpand;\r\n"
        "  if N.Item[0].Expanded then Form1.Caption := 'open';\r\n"
        "  Form1.Tree.FullCollapse;\r\n"
        "  if not N.Expanded then Form1.Caption := Form1.Caption + ' shut';\r\n"
        "  Form1.Pages.ActivePageIndex := 1;\r\n"
        "  Form1.Caption := Form1.Caption + ' ' + Form1.Pages.ActivePage.Caption + IntToStr(Form1.Pages.ActivePageIndex);\r\n"
        "  Form1.Series1.Add(5);\r\n"
        "  Form1.Series1.Add(6, 'six', 255);\r\n"
        "  Form1.Series1.AddXY(2, 7, 'seven');\r\n"
        "  Form1.Caption := Form1.Caption + ' ' + IntToStr(Form1.Series1.Count);\r\n"
        "  Form1.Series1.Clear;\r\n"
        "  Form1.Caption := Form1.Caption + ' ' + IntToStr(Form1.Series1.Count);\r\n"
        "end;\r\n");
    TComponent *form = Load(text, body);
    ASSERT_NE(form, nullptr);
    // Go is no event handler, so it is called by name through the script.
    FApp->Script()->CallFunction(QStringLiteral("Go"), {});
    // Each part of the caption is one step: "open" after FullExpand, "shut" after FullCollapse,
    // "B1" for the second page with index 1, then 3 points in the series, and 0 after Clear.
    EXPECT_EQ(static_cast<TCustomForm *>(form)->Caption(), QStringLiteral("open shut B1 3 0"));
    auto *up = Child<TUpDown>(form, "UpDown1");
    ASSERT_NE(up, nullptr);
    up->OnClick(up, btNext);
    up->OnClick(up, btPrev);
    // btNext adds 1 and btPrev subtracts 10, so -9 means that both buttons were told apart.
    EXPECT_EQ(form->Tag(), -9);
}

TEST_F(RelayTest, ListViewGroupPassesItemsAndWritesBackImages) {
    const QString text = QStringLiteral("object Form1: TForm\r\n"
                                        "  object List: TListView\r\n"
                                        "    OnGetImageIndex = ListImage\r\n"
                                        "    OnGetSubItemImage = ListSubImage\r\n"
                                        "    OnSelectItem = ListSelect\r\n"
                                        "    OnChanging = ListChanging\r\n"
                                        "    OnColumnClick = ListColumn\r\n"
                                        "  end\r\n"
                                        "end\r\n");
    // The script declares Change as Integer and compares it with 2, so the enumeration has to
    // arrive as its ordinal number.
    const QString body = QStringLiteral(
        "procedure ListImage(Sender: TObject; Item: TObject);\r\n"
        "begin\r\n  if Item <> nil then TComponent(Sender).Tag := 7;\r\nend;\r\n"
        "procedure ListSubImage(Sender: TObject; Item: TObject; SubItem: Integer; var ImageIndex: Integer);\r\n"
        "begin\r\n  ImageIndex := SubItem + 100;\r\nend;\r\n"
        "procedure ListSelect(Sender: TObject; Item: TObject; Selected: Boolean);\r\n"
        "begin\r\n  if Selected then TComponent(Sender).Tag := -1;\r\nend;\r\n"
        "procedure ListChanging(Sender: TObject; Item: TObject; Change: Integer; var AllowChange: Boolean);\r\n"
        "begin\r\n  AllowChange := Change = 2;\r\nend;\r\n"
        "procedure ListColumn(Sender: TObject; Column: TObject);\r\nbegin\r\nend;\r\n");
    TComponent *form = Load(text, body);
    auto *list = Child<TListView>(form, "List");
    ASSERT_NE(list, nullptr);
    TListItem *item = list->Items()->Add();
    // This event gives nothing back; the tag 7 proves that the item was not nil.
    list->OnGetImageIndex(list, item);
    EXPECT_EQ(list->Tag(), 7);
    Integer image = 0;
    list->OnGetSubItemImage(list, item, 3, image);
    // The column number 3 plus 100 is 103, so SubItem went in and the image index came out.
    EXPECT_EQ(image, 103);
    list->OnSelectItem(list, item, true);
    EXPECT_EQ(list->Tag(), -1);
    bool allow = false;
    // ctState has the ordinal 2 and is allowed, ctText has not and is refused. The second call
    // starts with allow still true, so both directions are written back.
    list->OnChanging(list, item, ctState, allow);
    EXPECT_TRUE(allow);
    list->OnChanging(list, item, ctText, allow);
    EXPECT_FALSE(allow);
    // No relay has the column click's name: unbound, its map line kept.
    EXPECT_EQ(GetMethodProp(list, QStringLiteral("OnColumnClick")).Code, nullptr);
    EXPECT_EQ(ScriptApp()->FindEventHandler(list, QStringLiteral("OnColumnClick")), QStringLiteral("ListColumn"));
}

TEST_F(RelayTest, EngineRelaysAreBoundOnlyForTheirOwnType) {
    // OnCanResize appears twice, on the form with width and height and on the splitter with a
    // single size. A relay has one fixed signature, so it may be bound to an event of its own type
    // and not by the name alone.
    const QString text = QStringLiteral("object Form1: TForm\r\n"
                                        "  OnCanResize = FormCanResize\r\n"
                                        "  OnContextPopup = FormPopup\r\n"
                                        "  object Tabs: TTabControl\r\n"
                                        "    OnChanging = TabsChanging\r\n"
                                        "  end\r\n"
                                        "  object Box: TListBox\r\n"
                                        "    Style = lbOwnerDrawVariable\r\n"
                                        "    OnMeasureItem = BoxMeasure\r\n"
                                        "  end\r\n"
                                        "  object Split: TSplitter\r\n"
                                        "    OnCanResize = SplitCanResize\r\n"
                                        "  end\r\n"
                                        "end\r\n");
    const QString body = QStringLiteral(
        "procedure FormCanResize(Sender: TObject; var NewWidth, NewHeight: Integer; var Resize: Boolean);\r\n"
        "begin\r\n  NewWidth := NewWidth + 1;\r\n  NewHeight := NewHeight * 2;\r\n  Resize := False;\r\nend;\r\n"
        "procedure FormPopup(Sender: TObject; MousePos: Variant; var Handled: Boolean);\r\n"
        "begin\r\n  Handled := True;\r\nend;\r\n"
        "procedure TabsChanging(Sender: TObject; var AllowChange: Boolean);\r\n"
        "begin\r\n  AllowChange := False;\r\nend;\r\n"
        "procedure BoxMeasure(Control: TWinControl; Index: Integer; var Height: Integer);\r\n"
        "begin\r\n  Height := Index * 10;\r\nend;\r\n"
        "procedure SplitCanResize(Sender: TObject; var NewSize: Integer; var Accept: Boolean);\r\nbegin\r\nend;\r\n");
    auto *form = dynamic_cast<TCustomForm *>(Load(text, body));
    ASSERT_NE(form, nullptr);
    Integer w = 10, h = 20;
    bool resize = true;
    // Three var arguments in one call: 10 + 1 = 11, 20 * 2 = 40, and the flag turned off.
    form->OnCanResize(form, w, h, resize);
    EXPECT_EQ(w, 11);
    EXPECT_EQ(h, 40);
    EXPECT_FALSE(resize);
    // A stub is bound but calls no script.
    bool handled = false;
    EXPECT_NE(GetMethodProp(form, QStringLiteral("OnContextPopup")).Code, nullptr);
    // The script has a FormPopup that would set Handled to True, so False shows that it was not
    // called.
    form->OnContextPopup(form, TPoint{1, 2}, handled);
    EXPECT_FALSE(handled);
    // The tab control's OnChanging reaches its relay of its own name and looks up "OnChanging".
    auto *tabs = Child<TTabControl>(form, "Tabs");
    ASSERT_NE(tabs, nullptr);
    bool allow = true;
    tabs->OnChanging(tabs, allow);
    EXPECT_FALSE(allow);
    auto *box = Child<TListBox>(form, "Box");
    ASSERT_NE(box, nullptr);
    Integer height = 0;
    // Index 4 times 10 gives the height 40.
    box->OnMeasureItem(box, 4, height);
    EXPECT_EQ(height, 40);
    // The splitter's resize event has another type of the same name: unbound.
    EXPECT_EQ(GetMethodProp(Child<TComponent>(form, "Split"), QStringLiteral("OnCanResize")).Code, nullptr);
}

TEST_F(EngineTest, SplashShowsThePictureAndCountsTheUnits) {
    // The picture's size decides that of the splash window, so the values are chosen to be
    // recognisable: 120 by 80.
    TBitmap picture;
    picture.SetSize(120, 80);
    const QString unit = QStringLiteral("begin\r\nend.");
    TScriptApp &app = Run(Write({{QStringLiteral("Main"), QString(), MainOf(QString(), QStringLiteral("uses 'A', 'B';\r\n"))},
                                 {QStringLiteral("A"), QString(), unit},
                                 {QStringLiteral("B"), QString(), unit},
                                 {QStringLiteral("C"), QString(), unit}},
                                QString(), QStringLiteral("4"), &picture));
    TCustomForm *splash = app.SplashForm();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->Visible());
    EXPECT_EQ(splash->ClientWidth(), 120);
    // The picture's height of 80 plus 20 more; the progress bar itself is 15 high.
    EXPECT_EQ(splash->ClientHeight(), 100);
    auto *bar = dynamic_cast<TProgressBar *>(splash->FindComponent(QStringLiteral("PBar")));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Height(), 15);
    EXPECT_EQ(bar->Max(), 3);      // every module but the main program
    EXPECT_EQ(bar->Position(), 2); // one step per unit the compiler asked for
    ASSERT_NE(app.SplashTimer(), nullptr);
    EXPECT_EQ(app.SplashTimer()->Interval(), 3000u);
    EXPECT_TRUE(app.SplashTimer()->Enabled());
    // Closes the window by hand, as the timer would after its 3 seconds; the timer object stays
    // and is just disabled.
    app.CloseSplash();
    EXPECT_EQ(app.SplashForm(), nullptr);
    EXPECT_FALSE(app.SplashTimer()->Enabled());
    app.CloseSplash(); // a second call only stops the timer
    // This engine must be gone before the next one is built, here and again below.
    FApp.reset();

    // Without a picture the window exists, unseen, until its timer closes it.
    TScriptApp &plain = Run(Write({{QStringLiteral("Main"), QString(), QStringLiteral("begin\r\nend.")}}));
    ASSERT_NE(plain.SplashForm(), nullptr);
    EXPECT_FALSE(plain.SplashForm()->Visible());
    EXPECT_TRUE(plain.SplashTimer()->Enabled());
    FApp.reset();
    // No project: no splash and no timer.
    TScriptApp &none = Run(FDir.filePath(QStringLiteral("none.xmd")));
    EXPECT_EQ(none.SplashForm(), nullptr);
    EXPECT_EQ(none.SplashTimer(), nullptr);
}

TEST_F(RelayTest, DockAndConstraintRelaysWriteBack) {
    const QString text = QStringLiteral("object Form1: TForm\r\n"
                                        "  OnConstrainedResize = FormConstrain\r\n"
                                        "  OnDockOver = FormDockOver\r\n"
                                        "  OnUnDock = FormUnDock\r\n"
                                        "end\r\n");
    const QString body = QStringLiteral(
        "procedure FormConstrain(Sender: TObject; var MinWidth, MinHeight, MaxWidth, MaxHeight: Integer);\r\n"
        "begin\r\n  MinWidth := 1;\r\n  MinHeight := 2;\r\n  MaxWidth := 3;\r\n  MaxHeight := 4;\r\nend;\r\n"
        "procedure FormDockOver(Sender: TObject; Source: TObject; X, Y: Integer; State: TDragState;\r\n"
        "  var Accept: Boolean);\r\n"
        "begin\r\n  Accept := (X = 5) and (Y = 6) and (State = dsDragMove);\r\nend;\r\n"
        "procedure FormUnDock(Sender: TObject; Client: TObject; NewTarget: TObject; var Allow: Boolean);\r\n"
        "begin\r\n  Allow := NewTarget = nil;\r\nend;\r\n");
    auto *form = dynamic_cast<TCustomForm *>(Load(text, body));
    ASSERT_NE(form, nullptr);
    // The script sets four different numbers, so two arguments in the wrong order would show in
    // the comparison.
    Integer a = 0, b = 0, c = 0, d = 0;
    form->OnConstrainedResize(form, a, b, c, d);
    EXPECT_EQ((std::vector<Integer>{a, b, c, d}), (std::vector<Integer>{1, 2, 3, 4}));
    bool accept = false;
    // Two calls that differ in Y alone: 6 is accepted and 7 is refused, with accept still true
    // from the first call. The drag state has to match the script's own dsDragMove as well.
    form->OnDockOver(form, nullptr, 5, 6, dsDragMove, accept);
    EXPECT_TRUE(accept);
    form->OnDockOver(form, nullptr, 5, 7, dsDragMove, accept);
    EXPECT_FALSE(accept);
    bool allow = false;
    // Null pointers reach the script as nil, so the handler finds no new target and allows the
    // undocking.
    form->OnUnDock(form, nullptr, nullptr, allow);
    EXPECT_TRUE(allow);
}
