// The project manager: new, open, save and close of projects, the tree's rules and the module dialog.
#include "project_fixture.h"

#include "designer/Inspector.h"
#include "ide/ScriptMemoStyler.h"
#include "shared/CompExport.h"
#include "platform/vcl/WinApi.h"

#include <gtest/gtest.h>

namespace {

// The text of "Main" as the new project makes it in memory: no line break after "end.". A script
// read from a file does have one at its end, so this constant fits only projects that have not
// been through a file.
const QString MainScript = QStringLiteral(
    "uses 'Главная_форма';\r\n\r\nbegin\r\n  MainForm := CreateForm(Application, 'MainForm');\r\nend.");

// The fixture starts nothing itself. A test has to call Start() before it touches Project, or, as
// CloseQuestions does, make fixtures of its own and leave this one unstarted.
struct ProjectManager : ::testing::Test, TProjectFixture {
    // A project written by hand: five categories, in the file's order.
    QString WriteFixture(const QString &Name, const QStringList &Lines) {
        const QString path = Path(Name);
        // The lines are joined by the program's own helper, so a fixture file gets its line breaks
        // from the same code as the project format.
        WriteFile(path, ProjectFile::JoinLines(Lines));
        return path;
    }
};

TEST_F(ProjectManager, StartWithoutArgumentMakesTheNewProject) {
    Start();
    EXPECT_EQ(Main.Title(), QStringLiteral("Qorvex - NewProject"));
    // The number in brackets is the count of modules in that category; the new project puts both
    // of its modules in the first one.
    EXPECT_EQ(Captions(), (QStringList{QStringLiteral("Основные(2)"), QStringLiteral("Справочники(0)"),
                                       QStringLiteral("Документы(0)"), QStringLiteral("Вспомогательные(0)"),
                                       QStringLiteral("Отчеты(0)")}));
    // The digit after the colon tells the two kinds of module apart in these lists: 4 for one with
    // a script only, 3 for one that has form text too.
    EXPECT_EQ(Modules(mcBasic), (QStringList{QStringLiteral("Main:4"), QStringLiteral("Главная_форма:3")}));
    EXPECT_TRUE(Project->FProjectOpen);
    // Starting must leave the project unmodified. Many tests close it right after Start() without
    // queuing an answer, which works only while no save question comes.
    EXPECT_FALSE(Project->FModified);
    // A project that was never saved has no folder yet, so the home folder stands in; the save
    // dialog later starts from it.
    EXPECT_EQ(Project->FProjectDir, QDir::homePath());
    // The inspector sits below the tree and hears the designer.
    ASSERT_NE(Project->Inspector, nullptr);
    EXPECT_EQ(Project->Inspector->Parent(), Project->TabControl1);
    // The designer holds the inspector through its interface, so the cast gives both sides the
    // same pointer type and the comparison sees the address of the interface part.
    EXPECT_EQ(Project->FormsDesigner->Inspector(), static_cast<IDesignerInspector *>(Project->Inspector));
    ASSERT_NE(ScriptIDEEditor, nullptr);
    // Only the main form gets a page. "Main" is in the tree but stays closed until somebody opens
    // it.
    ASSERT_EQ(ScriptIDEEditor->PageCount(), 1);
    TScriptModule *page = ScriptIDEEditor->Page(0);
    EXPECT_EQ(page->Caption(), QStringLiteral("Главная_форма"));
    EXPECT_EQ(ScriptIDEEditor->Caption(), QStringLiteral("Главная_форма"));
    EXPECT_TRUE(Project->FCategoryNodes[mcBasic]->Expanded());
    EXPECT_EQ(page->Memo->Text(),
              QStringLiteral("var MainForm: TForm;\r\n\r\n{@$-$@}\r\n\r\nbegin\r\n\r\nend."));
    // Filling the memo with the module's script must not count as an edit, or a new project would
    // ask to be saved when it is closed.
    EXPECT_FALSE(page->Memo->Modified());
    ASSERT_NE(page->DesignedObject, nullptr);
    EXPECT_EQ(page->DesignedObject->Name(), QStringLiteral("MainForm"));
    EXPECT_TRUE(page->HostForm->Visible());
    EXPECT_TRUE(Main.WindowItems.contains(QStringLiteral("MainForm")));
    // The search is made with "MAIN" and still finds "Main": module names are looked up without
    // regard to letter case.
    const TNodeObject *main = TDesProjectForm::NodeRecord(Project->FindModuleNode(QStringLiteral("MAIN")));
    EXPECT_EQ(main->Script, MainScript);
    EXPECT_TRUE(main->FormText.isEmpty());
    const TNodeObject *form = TDesProjectForm::NodeRecord(Project->FindModuleNode(QStringLiteral("Главная_форма")));
    EXPECT_TRUE(form->FormText.startsWith(QStringLiteral("object MainForm: TForm\r\n")));
}

TEST_F(ProjectManager, NewProjectSavedAtOnceGivesTheExampleFile) {
    Start();
    const QString path = Path(QStringLiteral("NewProject.xmd"));
    Files.push_back(path);
    Project->SaveProject();
    ASSERT_EQ(FileDialogs.size(), 1u);
    // The record joins what the dialog was given: the filter, itself two parts around a bar, then
    // the default extension, the suggested name and the starting folder.
    EXPECT_EQ(FileDialogs[0], QStringLiteral("*.xmd|*.xmd|xmd|NewProject|") + QDir::homePath());
    const QStringList lines = FileLines(path);
    ASSERT_GE(lines.size(), 30);
    // The head of a file: the format version, the project options as form text, an empty line, and
    // the marker that ends the options.
    EXPECT_EQ(lines.mid(0, 5), (QStringList{QStringLiteral("4"), QStringLiteral("object TProjOptions"),
                                            QStringLiteral("end"), QString(), QStringLiteral("@@===@@")}));
    // A module is its name, a marker, its form text, a marker, its script and a marker. "Main" has
    // no form text, which still takes one empty line, so the record fills ten lines, 5 to 14.
    EXPECT_EQ(lines.mid(5, 10),
              (QStringList{QStringLiteral("Main"), QStringLiteral("@_$-$_@"), QString(), QStringLiteral("@_$-$_@"),
                           QStringLiteral("uses 'Главная_форма';"), QString(), QStringLiteral("begin"),
                           QStringLiteral("  MainForm := CreateForm(Application, 'MainForm');"),
                           QStringLiteral("end."), QStringLiteral("@_$-$_@")}));
    // The second record starts at 15, which is 5 lines of head plus the 10 lines of "Main".
    EXPECT_EQ(lines.mid(15, 3), (QStringList{QStringLiteral("Главная_форма"), QStringLiteral("@_$-$_@"),
                                             QStringLiteral("object MainForm: TForm")}));
    // The length of the form text depends on the properties written, so its end is searched for.
    // Starting at 17, the first line of the form text, skips the marker at 16 that follows the
    // name.
    const int formEnd = int(lines.indexOf(QStringLiteral("@_$-$_@"), 17));
    ASSERT_GT(formEnd, 17);
    // The form text ends directly at its marker, without the empty line that follows the options'
    // "end".
    EXPECT_EQ(lines[formEnd - 1], QStringLiteral("end"));
    // After the last script come five category markers in a row: one closes the basic modules, and
    // each of the four empty categories consists of its marker alone.
    EXPECT_EQ(lines.mid(formEnd + 1),
              (QStringList{QStringLiteral("var MainForm: TForm;"), QString(), QStringLiteral("{@$-$@}"), QString(),
                           QStringLiteral("begin"), QString(), QStringLiteral("end."), QStringLiteral("@_$-$_@"),
                           QStringLiteral("@@***@@@"), QStringLiteral("@@***@@@"), QStringLiteral("@@***@@@"),
                           QStringLiteral("@@***@@@"), QStringLiteral("@@***@@@")}));
    // Checked on the bytes, because the list of lines does not show plainly that the last marker
    // has its own line break.
    EXPECT_TRUE(FileBytes(path).endsWith("@@***@@@\r\n"));
    EXPECT_FALSE(Project->FModified);
    EXPECT_EQ(Main.File, path);
    EXPECT_EQ(Project->FProjectName, QStringLiteral("NewProject"));
    // Saving moves the project's folder from the home folder to the one that holds the file.
    EXPECT_EQ(Project->FProjectDir, Dir.path());
}

} // namespace

namespace {

// A five-category project: the first four categories out of order in the file, "Отчеты" too.
QStringList FiveCategoryLines() {
    // Modules follow each other inside a category, and a category marker closes it. The third
    // category is empty, hence two markers in a row after "Клиенты". The script of "Util" is a
    // single empty line, the edge case that the round trip checks.
    return {QStringLiteral("4"),
            QStringLiteral("object TProjOptions"),
            QStringLiteral("  Title = 'Склад'"),
            QStringLiteral("end"),
            QString(),
            QStringLiteral("@@===@@"),
            QStringLiteral("Main"), QStringLiteral("@_$-$_@"), QString(), QStringLiteral("@_$-$_@"),
            QStringLiteral("begin"), QStringLiteral("end."), QStringLiteral("@_$-$_@"),
            QStringLiteral("Zeta"), QStringLiteral("@_$-$_@"), QString(), QStringLiteral("@_$-$_@"),
            QStringLiteral("begin end."), QStringLiteral("@_$-$_@"),
            QStringLiteral("Alpha"), QStringLiteral("@_$-$_@"), QString(), QStringLiteral("@_$-$_@"),
            QStringLiteral("{a}"), QStringLiteral("@_$-$_@"),
            QStringLiteral("@@***@@@"),
            QStringLiteral("Клиенты"), QStringLiteral("@_$-$_@"), QString(), QStringLiteral("@_$-$_@"),
            QStringLiteral("{c}"), QStringLiteral("@_$-$_@"),
            QStringLiteral("@@***@@@"),
            QStringLiteral("@@***@@@"),
            QStringLiteral("Util"), QStringLiteral("@_$-$_@"), QString(), QStringLiteral("@_$-$_@"),
            QString(), QStringLiteral("@_$-$_@"),
            QStringLiteral("@@***@@@"),
            QStringLiteral("R2"), QStringLiteral("@_$-$_@"), QString(), QStringLiteral("@_$-$_@"),
            QStringLiteral("{r2}"), QStringLiteral("@_$-$_@"),
            QStringLiteral("R1"), QStringLiteral("@_$-$_@"), QString(), QStringLiteral("@_$-$_@"),
            QStringLiteral("{r1}"), QStringLiteral("@_$-$_@"),
            QStringLiteral("@@***@@@")};
}

TEST_F(ProjectManager, FiveCategoriesRoundTrip) {
    Start();
    const QString path = WriteFixture(QStringLiteral("Store.xmd"), FiveCategoryLines());
    // The project made by Start() is unmodified, so it closes without a question and the fixture
    // file is read into an empty tree.
    Project->CloseProject();
    Project->OpenProjectFile(path);
    EXPECT_EQ(Main.Title(), QStringLiteral("Qorvex - Store"));
    EXPECT_EQ(Project->FOptions->Title(), QStringLiteral("Склад"));
    // The file has the order Main, Zeta, Alpha, but the tree shows the names sorted.
    EXPECT_EQ(Modules(mcBasic), (QStringList{QStringLiteral("Alpha:4"), QStringLiteral("Main:4"),
                                             QStringLiteral("Zeta:4")}));
    EXPECT_EQ(Modules(mcCatalogs), QStringList{QStringLiteral("Клиенты:4")});
    EXPECT_EQ(Modules(mcDocuments), QStringList());
    EXPECT_EQ(Modules(mcAuxiliary), QStringList{QStringLiteral("Util:4")});
    // The reports are the exception: reading keeps the order of the file, R2 before R1, and no
    // sorting takes place.
    EXPECT_EQ(Modules(mcReports), (QStringList{QStringLiteral("R2:4"), QStringLiteral("R1:4")}));
    EXPECT_EQ(Captions()[0], QStringLiteral("Основные(3)"));
    EXPECT_EQ(Captions()[4], QStringLiteral("Отчеты(2)"));
    EXPECT_FALSE(Project->FModified);
    // Neither "Главная_форма" nor "MainForm": no page opens.
    EXPECT_EQ(ScriptIDEEditor, nullptr);

    const QString copy = Path(QStringLiteral("Copy.xmd"));
    Files.push_back(copy);
    ASSERT_TRUE(Project->WriteProjectFile());
    // Writing under a new name binds the project to the copy, and the file it was bound to goes
    // into the history.
    EXPECT_EQ(Main.History, QStringList{path});
    EXPECT_EQ(Main.File, copy);
    Project->CloseProject();
    // Closing puts the file just left at the front of the history; opening it again below takes it
    // out, so the open file is not listed among the recent ones.
    EXPECT_EQ(Main.History, (QStringList{copy, path}));
    Project->OpenProjectFile(copy);
    EXPECT_EQ(Main.History, QStringList{path});
    EXPECT_EQ(Modules(mcReports), (QStringList{QStringLiteral("R2:4"), QStringLiteral("R1:4")}));
    const TNodeObject *r = TDesProjectForm::NodeRecord(Project->FindModuleNode(QStringLiteral("Zeta")));
    // The fixture's "begin end." gains a line break when read. After one write and a second read
    // there is still just one, so saving again and again does not lengthen such a script.
    EXPECT_EQ(r->Script, QStringLiteral("begin end.\r\n"));
    EXPECT_TRUE(r->FormText.isEmpty());
    // A script read as one line break is written as two empty lines and stays so.
    EXPECT_EQ(TDesProjectForm::NodeRecord(Project->FindModuleNode(QStringLiteral("Util")))->Script,
              QStringLiteral("\r\n\r\n"));
    EXPECT_EQ(Project->FOptions->Title(), QStringLiteral("Склад"));
}

TEST_F(ProjectManager, TheNewProjectRoundTripsWithItsForm) {
    Start();
    const QString path = Path(QStringLiteral("P.xmd"));
    Files.push_back(path);
    Project->SaveProject();
    const QByteArray first = FileBytes(path);
    Project->CloseProject();
    EXPECT_FALSE(Project->FProjectOpen);
    EXPECT_EQ(ScriptIDEEditor, nullptr);
    // Closing must also empty the designer's list; an entry left there would outlive the page and
    // form it belongs to.
    EXPECT_TRUE(Project->FormsDesigner->Modules().empty());
    Project->OpenProjectFile(path);
    ASSERT_NE(ScriptIDEEditor, nullptr);
    ASSERT_EQ(ScriptIDEEditor->PageCount(), 1);
    TScriptModule *page = ScriptIDEEditor->Page(0);
    EXPECT_EQ(page->Caption(), QStringLiteral("Главная_форма"));
    ASSERT_NE(page->DesignedObject, nullptr);
    EXPECT_EQ(page->DesignedObject->Name(), QStringLiteral("MainForm"));
    EXPECT_TRUE(page->HostForm->Visible());
    // Opening rebuilds the form and shows it in the designer, and none of that may mark the
    // project as changed.
    EXPECT_FALSE(Project->FModified);
    const QString again = Path(QStringLiteral("P2.xmd"));
    Files.push_back(again);
    Project->SaveProject();
    // Comparing whole files proves that the form, written out again after being read and rebuilt,
    // gives the same properties in the same order.
    EXPECT_EQ(FileBytes(again), first);
}

TEST_F(ProjectManager, ReadErrorsCloseTheProject) {
    struct Case {
        const char *Name;
        QByteArray Bytes; // empty: no file at all
        // Decides whether a file is put on disk. "missing" and "empty" both have no bytes, but
        // only "empty" creates its file, so one tests a failed open and the other a file without
        // content.
        bool Create;
        // When this is empty, the test asks only that an exception comes, whatever its text.
        QString Message;
    };
    // The cases fail at successive stages: no file, no content, a wrong version, unreadable
    // options. " 4" with a leading blank is refused like "5", so the version line is not trimmed.
    // The last case passes the version check and fails later, when opening has already begun.
    const std::vector<Case> cases = {
        {"missing", {}, false, QString()},
        {"empty", {}, true, QStringLiteral("Файл пуст")},
        {"version", "5\r\nobject TProjOptions\r\nend\r\n@@===@@\r\n", true,
         QStringLiteral("Невозможно открыть конфигурацию, несоответствует версия")},
        {"blank version", " 4\r\nobject TProjOptions\r\nend\r\n@@===@@\r\n", true,
         QStringLiteral("Невозможно открыть конфигурацию, несоответствует версия")},
        {"options", "4\r\nthis is no form text\r\n@@===@@\r\nA\r\n@_$-$_@\r\n\r\n@_$-$_@\r\n\r\n@_$-$_@\r\n", true,
         QString()},
    };
    // Called once for all cases: the first one also has to get rid of the start project, the later
    // ones begin with nothing open.
    Start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = Path(QString::fromLatin1(c.Name) + QStringLiteral(".xmd"));
        if (c.Create)
            WriteFile(path, c.Bytes);
        // OpenProjectFile cleans up and then lets the exception through to its caller; the flag
        // proves that it was not swallowed.
        bool raised = false;
        try {
            Project->OpenProjectFile(path);
        } catch (Exception &e) {
            raised = true;
            if (!c.Message.isEmpty()) {
                EXPECT_EQ(e.Message(), c.Message);
            }
        }
        EXPECT_TRUE(raised);
        EXPECT_FALSE(Project->FProjectOpen);
        EXPECT_TRUE(Project->FProjectName.isEmpty());
        EXPECT_TRUE(Main.File.isEmpty());
        EXPECT_TRUE(Project->ModuleNames().isEmpty());
        EXPECT_EQ(Captions()[0], QStringLiteral("Основные(0)"));
        EXPECT_TRUE(Project->FormsDesigner->Modules().empty());
        EXPECT_EQ(ScriptIDEEditor, nullptr);
        // Nothing is bound to the broken file: saving now has no project to write.
        EXPECT_TRUE(Main.History.isEmpty() || !Main.History.contains(path));
        if (c.Create) {
            // A failed open must not write to the file: its bytes stay as they were.
            EXPECT_EQ(FileBytes(path), c.Bytes);
        }
    }
}

TEST_F(ProjectManager, VersionThreeReadsLikeFour) {
    Start();
    QStringList lines = FiveCategoryLines();
    // Only the version line changes, so the rest of the file is read by the same rules for 3 and
    // 4.
    lines[0] = QStringLiteral("3");
    Project->CloseProject();
    Project->OpenProjectFile(WriteFixture(QStringLiteral("Old.xmd"), lines));
    EXPECT_EQ(Modules(mcAuxiliary), QStringList{QStringLiteral("Util:4")});
}

TEST_F(ProjectManager, CloseQuestions) {
    struct Case {
        const char *Name;
        std::vector<Integer> Answers;
        QString SavePath; // the save dialog's answer ("" cancels), when asked
        // Differs from a plain "not written": answering yes and then cancelling the save dialog
        // writes nothing and also keeps the project open, while answering no writes nothing and
        // closes.
        bool StaysOpen;
        bool Written;
    };
    const std::vector<Case> cases = {
        {"yes", {IDYES}, QStringLiteral("Y.xmd"), false, true},
        {"no", {IDNO}, QString(), false, false},
        {"cancel", {IDCANCEL}, QString(), true, false},
        {"yes, then the save dialog cancelled", {IDYES}, QString(), true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets a fixture of its own, so answers, message boxes and the folder of one
        // case cannot leak into the next. ScriptIDEEditor is global and here belongs to the
        // fixture just started.
        TProjectFixture f;
        f.Start();
        // A change that is not in a page: a module deleted.
        f.Project->TreeObj->SetSelected(f.Project->FindModuleNode(QStringLiteral("Главная_форма")));
        // A module whose page is open cannot be deleted, and the page is matched by its caption.
        // Renaming the page gets the deletion past that rule.
        ScriptIDEEditor->Page(0)->SetCaption(QStringLiteral("Other"));
        // This answer is for the question whether to delete the node; it has to be queued before
        // the key is sent.
        f.Answers.push_back(IDYES);
        Word key = VK_DELETE;
        f.Project->TreeObjKeyDown(f.Project->TreeObj, key, {});
        ASSERT_TRUE(f.Project->FModified);
        // The memo's and the designer's own change flags are cleared, so the save question can
        // come only from the project's flag that the deletion set.
        ScriptIDEEditor->Page(0)->Memo->SetModified(false);
        f.Project->FormsDesigner->SetModified(ScriptIDEEditor->Page(0)->HostForm, false);
        // Drops the deletion question, so that Boxes[0] below is the question asked on closing.
        f.Boxes.clear();
        for (Integer a : c.Answers)
            f.Answers.push_back(a);
        // Without a path nothing is queued, and the fourth case relies on the save dialog then
        // ending as cancelled.
        if (!c.SavePath.isEmpty())
            f.Files.push_back(f.Path(c.SavePath));
        f.Project->CloseProject();
        ASSERT_FALSE(f.Boxes.empty());
        EXPECT_EQ(f.Boxes[0].Text, QStringLiteral("Сохранить изменения в NewProject?"));
        EXPECT_EQ(f.Boxes[0].Caption, QStringLiteral("NewProject"));
        EXPECT_EQ(f.Boxes[0].Flags, Cardinal(MB_YESNOCANCEL | MB_ICONQUESTION));
        EXPECT_EQ(f.Project->FProjectOpen, c.StaysOpen);
        EXPECT_EQ(QFile::exists(f.Path(QStringLiteral("Y.xmd"))), c.Written);
        if (c.StaysOpen) {
            // A stopped close leaves everything in place: the change flag, the name and the tree
            // without the deleted module.
            EXPECT_TRUE(f.Project->FModified);
            EXPECT_EQ(f.Project->FProjectName, QStringLiteral("NewProject"));
            EXPECT_EQ(f.Modules(mcBasic), QStringList{QStringLiteral("Main:4")});
            // New project and open stop too.
            f.Answers.push_back(IDCANCEL);
            f.Project->CreateNewProject();
            EXPECT_EQ(f.Modules(mcBasic), QStringList{QStringLiteral("Main:4")});
            f.Answers.push_back(IDCANCEL);
            // The file does not exist, yet no exception comes: the refusal to close is handled
            // before the new file is read, and the user sees a message captioned with its path.
            f.Project->OpenProjectFile(f.Path(QStringLiteral("none.xmd")));
            EXPECT_EQ(f.Boxes.back().Text, QStringLiteral("Действие отменено пользователем"));
            EXPECT_EQ(f.Boxes.back().Caption, f.Path(QStringLiteral("none.xmd")));
            EXPECT_TRUE(f.Project->FProjectOpen);
        } else {
            EXPECT_TRUE(f.Project->ModuleNames().isEmpty());
            EXPECT_TRUE(f.Project->FProjectName.isEmpty());
        }
    }
}

TEST_F(ProjectManager, ShowingTheWindowAgainWithoutAProjectMakesANewOne) {
    Start();
    Project->CloseProject();
    EXPECT_FALSE(Project->FProjectOpen);
    Project->Hide();
    Project->Show();
    // Events are pumped before the checks, so that work left in the queue by showing the window
    // has been done.
    PumpEvents();
    EXPECT_TRUE(Project->FProjectOpen);
    EXPECT_EQ(Project->FProjectName, QStringLiteral("NewProject"));
    EXPECT_FALSE(Project->FModified);
}

TEST_F(ProjectManager, OpenAsksForAModuleWhileAProjectIsOpen) {
    Start();
    // The function runs while the modal dialog is up and has to end the dialog itself, here with
    // Enter on a module; otherwise OpenModuleOrProject would not return.
    WhenModuleDialog([](TModuleDialog *d) {
        EXPECT_EQ(d->Button1->Caption(), QStringLiteral("Открыть"));
        EXPECT_EQ(d->ListView1->Items()->Count(), 5);
        d->FillList(mcBasic);
        // Three rows for two modules: the first row, "...", leads back to the categories, so
        // module rows start at index 1.
        ASSERT_EQ(d->ListView1->Items()->Count(), 3);
        EXPECT_EQ(d->ListView1->Items()->Item(0)->Caption(), QStringLiteral("..."));
        EXPECT_EQ(d->ListView1->Items()->Item(1)->Caption(), QStringLiteral("Main"));
        d->ListView1->SetItemIndex(1);
        Word enter = VK_RETURN;
        d->ListView1KeyDown(d->ListView1, enter, {});
    });
    Project->OpenModuleOrProject();
    EXPECT_EQ(ModuleDialogsShown, 1);
    // With a project open the command offers its modules; the file dialog for projects must not
    // appear.
    EXPECT_TRUE(FileDialogs.empty());
    ASSERT_EQ(ScriptIDEEditor->PageCount(), 2);
    EXPECT_EQ(ScriptIDEEditor->ActiveModule()->Caption(), QStringLiteral("Main"));
    EXPECT_EQ(ScriptIDEEditor->ActiveModule()->Memo->Text(), MainScript);
}

TEST_F(ProjectManager, OpeningAProjectFreesPagesMadeWithoutOne) {
    Start();
    const QString path = WriteFixture(QStringLiteral("Store.xmd"), FiveCategoryLines());
    Project->CloseProject();
    Project->AddNewUnit();
    // The edit makes sure that there is something to lose: opening a project drops even a changed
    // page without a question when the page was made with no project open.
    ScriptIDEEditor->Page(0)->Memo->SetText(QStringLiteral("changed"));
    Boxes.clear();
    Project->OpenProjectFile(path);
    EXPECT_TRUE(Boxes.empty());
    EXPECT_EQ(ScriptIDEEditor, nullptr);
    EXPECT_TRUE(Project->FProjectOpen);
}

// ---- The tree ----------------------------------------------------------------------------------------------

struct ProjectTree : ProjectManager {
    // Tests of this fixture start from the five-category file: "Alpha", "Main" and "Zeta" in the
    // first category, R2 before R1 in the reports, no page open and nothing modified.
    void SetUp() override {
        Start();
        Project->CloseProject();
        Project->OpenProjectFile(WriteFixture(QStringLiteral("Store.xmd"), FiveCategoryLines()));
    }
    // Sends Del to the tree's key handler with the module selected, as a user would. Where a
    // question is expected, the answer has to be queued before the call.
    void Del(const QString &Name) {
        Project->TreeObj->SetSelected(Project->FindModuleNode(Name));
        Word key = VK_DELETE;
        Project->TreeObjKeyDown(Project->TreeObj, key, {});
    }
    // The menu items share one click handler, and the item passed as sender decides the target
    // category, so the category number serves as index into the items.
    void Move(const QString &Name, Integer Category) {
        Project->TreeObj->SetSelected(Project->FindModuleNode(Name));
        Project->NOsnPerenosClick(Project->NPerenosItems[size_t(Category)]);
    }
};

TEST_F(ProjectTree, DeleteRules) {
    // "Main" is protected silently: no message, no question and no change.
    Del(QStringLiteral("Main"));
    EXPECT_TRUE(Boxes.empty());
    EXPECT_TRUE(Project->FindModuleNode(QStringLiteral("Main")));
    EXPECT_FALSE(Project->FModified);

    // The open page is what makes the next deletion fail; the same key on "Alpha", which has no
    // page, gets as far as the question.
    Project->OpenModule(QStringLiteral("Zeta"));
    Del(QStringLiteral("Zeta"));
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, QStringLiteral("Объект используется приложением"));
    EXPECT_EQ(Boxes[0].Caption, QStringLiteral("Удаление модуля"));
    EXPECT_EQ(Boxes[0].Flags, Cardinal(MB_OK | MB_ICONWARNING));
    EXPECT_TRUE(Project->FindModuleNode(QStringLiteral("Zeta")));

    Answers.push_back(IDNO);
    Del(QStringLiteral("Alpha"));
    EXPECT_EQ(Boxes.back().Text, QStringLiteral("Удалить узел"));
    EXPECT_EQ(Boxes.back().Caption, QStringLiteral("удаление"));
    EXPECT_TRUE(Project->FindModuleNode(QStringLiteral("Alpha")));
    EXPECT_FALSE(Project->FModified);

    Answers.push_back(IDYES);
    Del(QStringLiteral("Alpha"));
    EXPECT_FALSE(Project->FindModuleNode(QStringLiteral("Alpha")));
    // The count in the caption follows the deletion, from 3 to 2.
    EXPECT_EQ(Captions()[0], QStringLiteral("Основные(2)"));
    EXPECT_TRUE(Project->FModified);

    // Only "Main" in that letter case is kept; "Главная_форма" goes like any other module.
    Project->FindModuleNode(QStringLiteral("Main"))->SetText(QStringLiteral("main"));
    Answers.push_back(IDYES);
    Del(QStringLiteral("main"));
    EXPECT_FALSE(Project->FindModuleNode(QStringLiteral("main")));
}

TEST_F(ProjectTree, TheNewProjectsMainFormCanBeDeleted) {
    Project->CloseProject();
    Project->CreateNewProject();
    // Takes the page's caption away from the module, which would otherwise count as in use and
    // refuse to go.
    ScriptIDEEditor->Page(0)->SetCaption(QStringLiteral("Elsewhere"));
    Answers.push_back(IDYES);
    Del(QStringLiteral("Главная_форма"));
    EXPECT_EQ(Modules(mcBasic), QStringList{QStringLiteral("Main:4")});
}

TEST_F(ProjectTree, MoveMenuKeepsCountsAndSorts) {
    Move(QStringLiteral("Zeta"), mcCatalogs);
    // The moved module is sorted in, not appended: the Latin "Zeta" comes before the Cyrillic
    // "Клиенты".
    EXPECT_EQ(Modules(mcCatalogs), (QStringList{QStringLiteral("Zeta:4"), QStringLiteral("Клиенты:4")}));
    EXPECT_EQ(Captions()[0], QStringLiteral("Основные(2)"));
    EXPECT_EQ(Captions()[1], QStringLiteral("Справочники(2)"));
    EXPECT_TRUE(Project->FModified);
    // Reset, so that the check below sees only what the next two moves do.
    Project->FModified = false;
    // Into its own category, and "Main": nothing.
    Move(QStringLiteral("Zeta"), mcCatalogs);
    Move(QStringLiteral("Main"), mcReports);
    EXPECT_FALSE(Project->FModified);
    EXPECT_EQ(Captions()[4], QStringLiteral("Отчеты(2)"));
    // The reports are sorted once something is moved there.
    Move(QStringLiteral("Alpha"), mcReports);
    // The file's order R2, R1 is lost here: adding "Alpha" sorts the whole category, not just the
    // new entry.
    EXPECT_EQ(Modules(mcReports),
              (QStringList{QStringLiteral("Alpha:4"), QStringLiteral("R1:4"), QStringLiteral("R2:4")}));
    EXPECT_EQ(Captions()[4], QStringLiteral("Отчеты(3)"));
}

TEST_F(ProjectTree, DragToAnotherCategory) {
    TTreeView *t = Project->TreeObj;
    // The test needs the rows of modules on screen, so all categories are opened and pending
    // events handled before any rectangle is asked for.
    t->FullExpand();
    PumpEvents();
    // Gives a point on the node's text, 2 pixels in from its left edge and halfway down the row: a
    // row from 40 to 56 gives 48.
    auto pointOf = [t](TTreeNode *n) {
        const TRect r = n->DisplayRect(true);
        return TPoint{r.Left + 2, (r.Top + r.Bottom) / 2};
    };
    TTreeNode *zeta = Project->FindModuleNode(QStringLiteral("Zeta"));
    t->SetSelected(zeta);
    // Starts as true, so the first refusal below can only have been set by the handler.
    bool accept = true;
    // Over its own category (or a module of it): refused.
    TPoint own = pointOf(Project->FindModuleNode(QStringLiteral("Alpha")));
    Project->TreeObjDragOver(t, t, own.X, own.Y, dsDragMove, accept);
    EXPECT_FALSE(accept);
    // The drop is sent although the drag was refused: the drop handler has to check the target
    // itself and leave the count at 3.
    Project->TreeObjDragDrop(t, t, own.X, own.Y);
    EXPECT_EQ(Captions()[0], QStringLiteral("Основные(3)"));
    // Over a module of another category, which stands for its category.
    TPoint other = pointOf(Project->FindModuleNode(QStringLiteral("Util")));
    Project->TreeObjDragOver(t, t, other.X, other.Y, dsDragMove, accept);
    EXPECT_TRUE(accept);
    // From elsewhere: refused.
    Project->TreeObjDragOver(t, Project->TabControl1, other.X, other.Y, dsDragMove, accept);
    EXPECT_FALSE(accept);
    // What moves is the selected node, "Zeta"; the point only names the category that takes it.
    Project->TreeObjDragDrop(t, t, other.X, other.Y);
    EXPECT_EQ(Modules(mcAuxiliary), (QStringList{QStringLiteral("Util:4"), QStringLiteral("Zeta:4")}));
    EXPECT_EQ(Captions()[0], QStringLiteral("Основные(2)"));
    EXPECT_EQ(Captions()[3], QStringLiteral("Вспомогательные(2)"));
    EXPECT_TRUE(Project->FModified);
    // "Main" is not dragged.
    t->SetSelected(Project->FindModuleNode(QStringLiteral("Main")));
    Project->TreeObjDragOver(t, t, other.X, other.Y, dsDragMove, accept);
    // The same point was accepted for "Zeta", so it is the selected module, not the target, that
    // causes the refusal.
    EXPECT_FALSE(accept);
}

// ---- The module dialog -------------------------------------------------------------------------------------

TEST_F(ProjectTree, ModuleDialogNameRules) {
    struct Case {
        const char *Name;
        Integer Category; // -1: the category list stays shown
        QString Typed;
        bool Accepted;
        // Kept apart from Accepted because some refusals are silent: a missing category or an
        // empty name only keeps the dialog open, while forbidden characters also bring a message.
        bool Warned;
    };
    // Outer blanks are allowed and inner ones are not, so the name is trimmed before it is
    // checked: "  Padded  " passes and "Two words" fails. Letters outside Latin, digits and the
    // underscore pass; semicolon and both quotes do not.
    const std::vector<Case> cases = {
        {"category list shown", -1, QStringLiteral("Name"), false, false},
        {"empty name", mcBasic, QString(), false, false},
        {"blank inside", mcBasic, QStringLiteral("Two words"), false, true},
        {"outer blanks only", mcBasic, QStringLiteral("  Padded  "), true, false},
        {"semicolon", mcBasic, QStringLiteral("a;b"), false, true},
        {"quote", mcBasic, QStringLiteral("a\"b"), false, true},
        {"apostrophe", mcBasic, QStringLiteral("a'b"), false, true},
        {"cyrillic", mcBasic, QStringLiteral("Справка_2"), true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Boxes.clear();
        // The dialog is never shown. The close query is called directly with the modal result set
        // by hand, so each rule can be tried without a modal loop.
        TModuleDialog d(Project);
        d.FillList(c.Category);
        d.Edit1->SetText(c.Typed);
        // The name is checked only when the dialog closes with OK, so the result has to be set
        // before the query.
        d.SetModalResult(mrOk);
        bool canClose = true;
        d.FormCloseQuery(&d, canClose);
        EXPECT_EQ(canClose, c.Accepted);
        EXPECT_EQ(!Boxes.empty(), c.Warned);
        if (c.Warned) {
            EXPECT_EQ(Boxes[0].Text, QStringLiteral("Недопустимые символы или пробелы в имени объекта"));
            EXPECT_EQ(Boxes[0].Caption, QStringLiteral("Наименование объекта"));
        }
        // Cancel always closes, whatever the name holds.
        d.SetModalResult(mrCancel);
        canClose = true;
        d.FormCloseQuery(&d, canClose);
        EXPECT_TRUE(canClose);
    }
}

TEST_F(ProjectTree, ModuleDialogListAndReturnedName) {
    // Queued here, but run inside d.Execute() below, so these checks see the dialog as it is when
    // shown.
    WhenModuleDialog([](TModuleDialog *d) {
        EXPECT_EQ(d->ClientWidth(), 565);
        EXPECT_EQ(d->ClientHeight(), 310);
        EXPECT_EQ(d->Caption(), QStringLiteral("Модули"));
        // Tag tells which list is up: 0 for the categories, 1 for the modules of one category.
        EXPECT_EQ(d->ListView1->Tag(), 0);
        EXPECT_EQ(d->ListView1->Items()->Item(4)->Caption(), QStringLiteral("Отчеты(2)"));
        EXPECT_EQ(d->ListView1->ItemIndex(), 0);
        // Enter on a category opens it, Enter on "..." goes back.
        d->ListView1->SetItemIndex(4);
        Word key = VK_RETURN;
        d->ListView1KeyDown(d->ListView1, key, {});
        // After Enter on row 4 the list holds the reports, in the tree's unsorted order, below the
        // "..." row.
        EXPECT_EQ(d->ListView1->Tag(), 1);
        EXPECT_EQ(d->ShownCategoryIndex(), mcReports);
        EXPECT_EQ(d->ListView1->Items()->Item(1)->Caption(), QStringLiteral("R2"));
        d->ListView1->SetItemIndex(0);
        d->ListView1KeyDown(d->ListView1, key, {});
        EXPECT_EQ(d->ListView1->Tag(), 0);
        EXPECT_EQ(d->ShownCategoryIndex(), -1);
        // A click on a module takes its name; a double-click takes it and closes with OK.
        d->FillList(mcAuxiliary);
        d->ListView1->SetItemIndex(1);
        d->ListView1Click(d->ListView1);
        EXPECT_EQ(d->Edit1->Text(), QStringLiteral("Util"));
        // Outer blanks are typed on purpose: the dialog accepts them, and GetModuleName afterwards
        // returns "Util" without them.
        d->Edit1->SetText(QStringLiteral("  Util  "));
        key = VK_RETURN;
        d->Edit1KeyDown(d->Edit1, key, {});
    });
    TModuleDialog d(Project);
    ASSERT_TRUE(d.Execute());
    EXPECT_EQ(d.GetModuleName(), QStringLiteral("Util"));
    // The chosen category can still be read after the dialog has closed; callers need it together
    // with the name.
    EXPECT_EQ(d.ShownCategoryIndex(), mcAuxiliary);
    WhenModuleDialog(Cancel());
    // The same dialog object can be run again, and cancelling makes Execute return false.
    EXPECT_FALSE(d.Execute());
}

} // namespace

namespace {

TEST(ProjectWindow, WordListsOfTheProgramFolderReplaceTheDefaults) {
    {
        // The inner block ends the first fixture before the second one starts, since fixtures
        // share global state such as ScriptIDEEditor.
        TProjectFixture f;
        // The file has to be there before Start(), because the word lists are set up during the
        // start.
        WriteFile(f.Path(QStringLiteral("Pascal.txt")), "begin\r\nend\r\n");
        f.Start();
        EXPECT_EQ(f.Project->Styler->KeyWordList()->Count(), 2);
        // Each list has its own file: replacing the key words leaves this list at its default
        // length.
        EXPECT_EQ(f.Project->Styler->HelpStringList()->Count(), 10);
    }
    TProjectFixture g;
    g.Start();
    EXPECT_EQ(g.Project->Styler->KeyWordList()->Count(), 18);
    EXPECT_EQ(g.Project->Styler->CommentBlockOpen(), QStringLiteral("{"));
}

} // namespace

namespace {

TEST_F(ProjectTree, PressesAndKeysReachTheTree) {
    // Through the tree's own message path, as a user's double-click and Del key come.
    TTreeView *t = Project->TreeObj;
    t->FullExpand();
    PumpEvents();
    TTreeNode *zeta = Project->FindModuleNode(QStringLiteral("Zeta"));
    const TRect r = zeta->DisplayRect(true);
    // Mouse messages carry the position in one value, x in the low word and y in the high word,
    // relative to the tree's window.
    const LPARAM at = MAKELONG(Word(r.Left + 3), Word((r.Top + r.Bottom) / 2));
    // The order is the one Windows uses for a double-click: down, up, double-click, up. The first
    // press selects the node, and the double-click then opens it.
    t->Perform(WM_LBUTTONDOWN, MK_LBUTTON, at);
    t->Perform(WM_LBUTTONUP, 0, at);
    EXPECT_EQ(t->Selected(), zeta);
    t->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    t->Perform(WM_LBUTTONUP, 0, at);
    ASSERT_NE(ScriptIDEEditor, nullptr);
    EXPECT_EQ(ScriptIDEEditor->ActiveModule()->Caption(), QStringLiteral("Zeta"));
    EXPECT_TRUE(ScriptIDEEditor->ActiveModule()->Memo->Text().startsWith(QStringLiteral("begin end.")));
    // Del on a module whose page is open: refused.
    t->Perform(WM_KEYDOWN, VK_DELETE, 0);
    ASSERT_FALSE(Boxes.empty());
    EXPECT_EQ(Boxes.back().Text, QStringLiteral("Объект используется приложением"));
}

// The example's data modules open with each component at a place of its own on the design surface, none hidden
// under another; the main form's menu icon hides no control.
TEST_F(ProjectManager, ExampleModulesShowEveryComponentApart) {
    // The classes the main window registers from its palette.
    RegisterNonPaletteClasses();
    // Each function is asked for class 1, 2, 3 and so on until it returns null. The classes have
    // to be registered before the project is opened, because reading form text creates components
    // by class name.
    for (TPaletteClassFunc list : {GetAtherClass, GetStandardClass, GetAdditionalClass, GetWin32Class,
                                   GetDataControlClass, GetFIBPlusClass, GetFastReportClass, GetExControlClass,
                                   GetDialogsClass})
        for (int i = 1; list(i); ++i)
            RegisterClass(list(i));
    Start();
    const QString path = Path(QStringLiteral("demo.xmd"));
    // The example is copied into the test's folder, so nothing the test does can change the
    // original.
    ASSERT_TRUE(QFile::copy(QStringLiteral(QORVEX_TEST_DATA "/../../examples/demo.xmd"), path));
    Project->CloseProject();
    Project->OpenProjectFile(path);
    for (const char *name : {"Data", "Reports"}) {
        // Nothing here opens the data modules explicitly: finding them by name under Application
        // shows that opening the project created them.
        auto *module = dynamic_cast<TDataModule *>(Application->FindComponent(QLatin1String(name)));
        ASSERT_NE(module, nullptr) << name;
        // With a single component the comparison below could not fail, so at least two are
        // required.
        ASSERT_GT(module->ComponentCount(), 1) << name;
        // The design position, left and top, is packed into one integer, so equal values mean the
        // same spot. The map remembers who lies there, for the message.
        QMap<Integer, QString> places;
        for (Integer i = 0; i < module->ComponentCount(); ++i) {
            TComponent *c = module->Components(i);
            const Integer info = c->DesignInfo();
            EXPECT_FALSE(places.contains(info)) << name << ": " << c->Name().toStdString() << " lies on "
                                                << places.value(info).toStdString();
            places.insert(info, c->Name());
        }
    }
    // On the main form opened with the project, the menu's icon lies beside the controls, not over one.
    ASSERT_NE(ScriptIDEEditor, nullptr);
    TScriptModule *page = ScriptIDEEditor->FindPageByCaption(QStringLiteral("Главная_форма"));
    ASSERT_TRUE(page && page->DesignedObject);
    TComponent *form = page->DesignedObject;
    for (Integer i = 0; i < form->ComponentCount(); ++i) {
        TComponent *c = form->Components(i);
        if (dynamic_cast<TControl *>(c) || dynamic_cast<TMenuItem *>(c))
            continue;
        // The icon is taken as a square of 28 pixels from the design position: a component at 10,
        // 10 covers 10 to 38 both ways.
        const TRect icon(TComponent::DesignLeft(c->DesignInfo()), TComponent::DesignTop(c->DesignInfo()),
                         TComponent::DesignLeft(c->DesignInfo()) + 28, TComponent::DesignTop(c->DesignInfo()) + 28);
        for (Integer j = 0; j < form->ComponentCount(); ++j)
            if (auto *control = dynamic_cast<TControl *>(form->Components(j))) {
                const TRect r = control->BoundsRect();
                // Two rectangles overlap only if they do so in both directions. The comparisons
                // are strict, so touching is allowed: an icon ending at 38 beside a control
                // starting at 38 passes, while a control starting at 37 on the same height fails.
                EXPECT_FALSE(icon.Left < r.Right && r.Left < icon.Right && icon.Top < r.Bottom && r.Top < icon.Bottom)
                    << c->Name().toStdString() << " lies on " << control->Name().toStdString();
            }
    }
}

} // namespace
