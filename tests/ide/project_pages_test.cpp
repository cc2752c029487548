// Module pages and module files of the project manager, and what a save refuses to write.
#include "project_fixture.h"

#include "platform/vcl/WinApi.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

struct ProjectPages : ::testing::Test, TProjectFixture {
    void SetUp() override { Start(); }
    TScriptModule *Page(const QString &Caption) const {
        return ScriptIDEEditor ? ScriptIDEEditor->FindPageByCaption(Caption) : nullptr;
    }
    const TNodeObject *Record(const QString &Name) const {
        return TDesProjectForm::NodeRecord(Project->FindModuleNode(Name));
    }
    void Activate(TScriptModule *P) {
        ScriptIDEEditor->OpenUnitPage(P->Caption());
        Project->FActiveWindow = ScriptIDEEditor;
    }
};

TEST_F(ProjectPages, NewUnitTwiceGivesOnePageUntilItIsStored) {
    Project->AddNewUnit();
    Project->AddNewUnit();
    ASSERT_EQ(ScriptIDEEditor->PageCount(), 2);
    TScriptModule *unit = Page(QStringLiteral("Unit1"));
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->DesignedObject, nullptr);
    EXPECT_EQ(unit->Memo->Text(), QStringLiteral("{@$-$@}\r\n\r\nbegin\r\n\r\nend.\r\n"));
    // Storing asks for name and category once; the page takes the name and the category is sorted.
    WhenModuleDialog([](TModuleDialog *d) {
        EXPECT_EQ(d->Button1->Caption(), QStringLiteral("Сохранить"));
        EXPECT_EQ(d->Edit1->Text(), QStringLiteral("Unit1"));
        Choose(mcAuxiliary, QStringLiteral("Tools"))(d);
    });
    ASSERT_TRUE(Project->StorePage(unit));
    EXPECT_EQ(ModuleDialogsShown, 1);
    EXPECT_EQ(unit->Caption(), QStringLiteral("Tools"));
    EXPECT_EQ(Modules(mcAuxiliary), QStringList{QStringLiteral("Tools:4")});
    EXPECT_EQ(Captions()[3], QStringLiteral("Вспомогательные(1)"));
    EXPECT_EQ(Record(QStringLiteral("Tools"))->Script, unit->Memo->Text());
    EXPECT_TRUE(Project->FModified);
    EXPECT_FALSE(unit->Memo->Modified());
    // Stored again: found by its new caption, no dialog.
    unit->Memo->SetText(QStringLiteral("begin end."));
    ASSERT_TRUE(Project->StorePage(unit));
    EXPECT_EQ(ModuleDialogsShown, 1);
    EXPECT_EQ(Record(QStringLiteral("Tools"))->Script, QStringLiteral("begin end."));
    // Now "Unit1" is free again.
    Project->AddNewUnit();
    EXPECT_EQ(ScriptIDEEditor->PageCount(), 3);
}

TEST_F(ProjectPages, StoringIntoAnotherExistingModuleAsksFirst) {
    Project->AddNewUnit();
    TScriptModule *unit = Page(QStringLiteral("Unit1"));
    unit->Memo->SetText(QStringLiteral("{unit}"));
    unit->Memo->SetModified(true);
    const QString mainBefore = Record(QStringLiteral("Main"))->Script;
    // No: nothing stored, False.
    WhenModuleDialog(Choose(mcCatalogs, QStringLiteral("main")));
    Answers.push_back(IDNO);
    Project->FModified = false;
    EXPECT_FALSE(Project->StorePage(unit));
    ASSERT_FALSE(Boxes.empty());
    EXPECT_EQ(Boxes.back().Text, QStringLiteral("Модуль Main существует. Заменить?"));
    EXPECT_EQ(Boxes.back().Caption, QStringLiteral("Замена"));
    EXPECT_EQ(Boxes.back().Flags, Cardinal(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(Record(QStringLiteral("Main"))->Script, mainBefore);
    EXPECT_FALSE(Project->FModified);
    EXPECT_TRUE(unit->Memo->Modified());
    // Yes: the module in its own category takes the texts.
    WhenModuleDialog(Choose(mcCatalogs, QStringLiteral("main")));
    Answers.push_back(IDYES);
    EXPECT_TRUE(Project->StorePage(unit));
    EXPECT_EQ(Record(QStringLiteral("Main"))->Script, QStringLiteral("{unit}"));
    EXPECT_EQ(Modules(mcBasic).size(), 2);
    EXPECT_TRUE(Project->FModified);
    // A cancelled dialog stores nothing and stops storing all pages.
    WhenModuleDialog(Cancel());
    unit->Memo->SetText(QStringLiteral("{again}"));
    EXPECT_FALSE(Project->StoreEditorPages());
}

TEST_F(ProjectPages, SaveAsReplacesOrKeeps) {
    // A second module in "Справочники", and a unit page stored as "Old" there.
    Project->AddModuleNode(mcCatalogs, QStringLiteral("Target"), QString(), QStringLiteral("{target}"));
    Project->AddNewUnit();
    TScriptModule *unit = Page(QStringLiteral("Unit1"));
    WhenModuleDialog(Choose(mcCatalogs, QStringLiteral("Old")));
    ASSERT_TRUE(Project->StorePage(unit));
    unit->Memo->SetText(QStringLiteral("{mine}"));
    Activate(unit);
    // No: nothing changes.
    WhenModuleDialog(Choose(mcCatalogs, QStringLiteral("Target")));
    Answers.push_back(IDNO);
    Project->SaveActivePageAs();
    EXPECT_EQ(Boxes.back().Text, QStringLiteral("Модуль Target существует. Заменить?"));
    EXPECT_EQ(Modules(mcCatalogs), (QStringList{QStringLiteral("Old:4"), QStringLiteral("Target:4")}));
    EXPECT_EQ(Record(QStringLiteral("Target"))->Script, QStringLiteral("{target}"));
    EXPECT_EQ(unit->Caption(), QStringLiteral("Old"));
    // Yes: the page takes the name, its old module goes.
    WhenModuleDialog(Choose(mcCatalogs, QStringLiteral("Target")));
    Answers.push_back(IDYES);
    Project->SaveActivePageAs();
    EXPECT_EQ(Modules(mcCatalogs), QStringList{QStringLiteral("Target:4")});
    EXPECT_EQ(Record(QStringLiteral("Target"))->Script, QStringLiteral("{mine}"));
    EXPECT_EQ(unit->Caption(), QStringLiteral("Target"));
    // Under its own name and category: updated, nothing removed, no question.
    const size_t boxes = Boxes.size();
    unit->Memo->SetText(QStringLiteral("{third}"));
    WhenModuleDialog(Choose(mcCatalogs, QStringLiteral("Target")));
    Project->SaveActivePageAs();
    EXPECT_EQ(Boxes.size(), boxes);
    EXPECT_EQ(Modules(mcCatalogs), QStringList{QStringLiteral("Target:4")});
    EXPECT_EQ(Record(QStringLiteral("Target"))->Script, QStringLiteral("{third}"));
    // A new name in another category renames and moves the page's module.
    WhenModuleDialog(Choose(mcDocuments, QStringLiteral("Moved")));
    Project->SaveActivePageAs();
    EXPECT_EQ(Modules(mcCatalogs), QStringList());
    EXPECT_EQ(Modules(mcDocuments), QStringList{QStringLiteral("Moved:4")});
    EXPECT_EQ(unit->Caption(), QStringLiteral("Moved"));
}

TEST_F(ProjectPages, SaveAsNeverTakesAwayTheMainModules) {
    TScriptModule *form = Page(QStringLiteral("Главная_форма"));
    ASSERT_NE(form, nullptr);
    const QString formText = Record(QStringLiteral("Главная_форма"))->FormText;
    Activate(form);
    // A new name: a new module holds the page; "Главная_форма" stays with its texts.
    WhenModuleDialog(Choose(mcDocuments, QStringLiteral("Invoice")));
    Project->SaveActivePageAs();
    EXPECT_EQ(Modules(mcBasic), (QStringList{QStringLiteral("Main:4"), QStringLiteral("Главная_форма:3")}));
    EXPECT_EQ(Modules(mcDocuments), QStringList{QStringLiteral("Invoice:3")});
    EXPECT_TRUE(Record(QStringLiteral("Invoice"))->FormText.startsWith(QStringLiteral("object MainForm: TForm\r\n")));
    EXPECT_EQ(Record(QStringLiteral("Главная_форма"))->FormText, formText);
    EXPECT_EQ(form->Caption(), QStringLiteral("Invoice"));
    // Replacing another module from a page of "Main": "Main" stays.
    Project->OpenModule(QStringLiteral("Main"));
    TScriptModule *main = Page(QStringLiteral("Main"));
    Activate(main);
    WhenModuleDialog(Choose(mcDocuments, QStringLiteral("Invoice")));
    Answers.push_back(IDYES);
    Project->SaveActivePageAs();
    EXPECT_TRUE(Project->FindModuleNode(QStringLiteral("Main")));
    EXPECT_EQ(Record(QStringLiteral("Invoice"))->Script, Record(QStringLiteral("Main"))->Script);
    EXPECT_TRUE(Record(QStringLiteral("Invoice"))->FormText.isEmpty());
    // Naming "Main" from another category does not move it.
    Activate(form);
    WhenModuleDialog(Choose(mcReports, QStringLiteral("Main")));
    Project->SaveActivePageAs();
    EXPECT_EQ(Modules(mcBasic), (QStringList{QStringLiteral("Main:3"), QStringLiteral("Главная_форма:3")}));
}

TEST_F(ProjectPages, ModuleFiles) {
    // A unit writes only the script file.
    Project->AddNewUnit();
    TScriptModule *unit = Page(QStringLiteral("Unit1"));
    Activate(unit);
    const QString unitPath = Path(QStringLiteral("Unit1.pas"));
    Files.push_back(unitPath);
    unit->Memo->SetModified(true);
    Project->SaveActivePageToFiles();
    EXPECT_EQ(FileDialogs.back(), QStringLiteral("Pascal unit(*.pas)|*.PAS|pas|Unit1.pas|"));
    EXPECT_EQ(FileBytes(unitPath), QByteArray("{@$-$@}\r\n\r\nbegin\r\n\r\nend.\r\n\r\n"));
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("Unit1.dfm"))));
    EXPECT_FALSE(unit->Memo->Modified());
    // A form writes the form text beside it.
    TScriptModule *form = Page(QStringLiteral("Главная_форма"));
    Activate(form);
    const QString formPath = Path(QStringLiteral("Front.pas"));
    Files.push_back(formPath);
    Project->FModified = false;
    Project->SaveActivePageToFiles();
    EXPECT_FALSE(Project->FModified);
    const QByteArray dfm = FileBytes(Path(QStringLiteral("Front.dfm")));
    EXPECT_TRUE(dfm.startsWith("object MainForm: TForm\r\n"));
    EXPECT_TRUE(dfm.endsWith("end\r\n"));
    EXPECT_FALSE(dfm.endsWith("end\r\n\r\n"));
    // A chosen path ending in "dfm" keeps its script: the form text goes beside it.
    const QString odd = Path(QStringLiteral("odd.dfm"));
    Files.push_back(odd);
    Project->SaveActivePageToFiles();
    EXPECT_TRUE(FileBytes(odd).startsWith("var MainForm: TForm;\r\n"));
    EXPECT_TRUE(FileBytes(odd + QStringLiteral(".dfm")).startsWith("object MainForm: TForm"));
    // Cancelled: nothing.
    Files.push_back(QString());
    EXPECT_FALSE(Project->SavePageToFiles(form));
}

TEST_F(ProjectPages, AddModuleFromFiles) {
    // A script without a form-text file: a unit page named after the file; the tree is not changed.
    WriteFile(Path(QStringLiteral("Lib.pas")), "begin\r\nend.\r\n");
    Files.push_back(Path(QStringLiteral("Lib.pas")));
    Project->AddModuleFromFiles();
    TScriptModule *lib = Page(QStringLiteral("Lib"));
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(lib->DesignedObject, nullptr);
    EXPECT_TRUE(lib->Memo->Text().startsWith(QStringLiteral("begin\r\nend.")));
    EXPECT_FALSE(Project->FindModuleNode(QStringLiteral("Lib")));
    EXPECT_EQ(FileDialogs.back(), QStringLiteral("Pascal (*.pas)|*.PAS|pas||"));
    // A form whose name a module's form declares: refused.
    WriteFile(Path(QStringLiteral("Copy.pas")), "begin end.\r\n");
    WriteFile(Path(QStringLiteral("Copy.dfm")), "object MainForm: TForm\r\n  Caption = 'x'\r\nend\r\n");
    Files.push_back(Path(QStringLiteral("Copy.pas")));
    Project->AddModuleFromFiles();
    ASSERT_FALSE(Boxes.empty());
    EXPECT_EQ(Boxes.back().Text, QStringLiteral("Объект с таким именем существует"));
    EXPECT_EQ(Boxes.back().Caption, QStringLiteral("Создание объекта"));
    EXPECT_EQ(Page(QStringLiteral("Copy")), nullptr);
    // Another name: a form page, the form shown.
    WriteFile(Path(QStringLiteral("Extra.pas")), "var Extra: TForm;\r\n");
    WriteFile(Path(QStringLiteral("Extra.dfm")),
              "object Extra: TForm\r\n  Left = 0\r\n  Top = 0\r\n  Caption = 'Extra'\r\nend\r\n");
    Files.push_back(Path(QStringLiteral("Extra.pas")));
    Project->AddModuleFromFiles();
    TScriptModule *extra = Page(QStringLiteral("Extra"));
    ASSERT_NE(extra, nullptr);
    ASSERT_NE(extra->DesignedObject, nullptr);
    EXPECT_EQ(extra->DesignedObject->Name(), QStringLiteral("Extra"));
    EXPECT_TRUE(extra->HostForm->Visible());
    // The same again: a page already designs that object.
    const size_t boxes = Boxes.size();
    Files.push_back(Path(QStringLiteral("Extra.pas")));
    Project->AddModuleFromFiles();
    EXPECT_EQ(Boxes.size(), boxes + 1);
}

TEST_F(ProjectPages, NewFormsDataModulesAndToggle) {
    TDesForm *form = Project->AddNewForm(false);
    EXPECT_EQ(form->Name(), QStringLiteral("Form1"));
    EXPECT_EQ(form->Left(), Project->Left() + Project->Width() + 2);
    EXPECT_EQ(form->Width(), Screen->Width() / 3 * 2);
    TScriptModule *page = Page(QStringLiteral("Form1"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Memo->Text(), QStringLiteral("var Form1: TForm;\r\n\r\n{@$-$@}\r\n\r\nbegin\r\n\r\nend."));
    EXPECT_TRUE(Main.WindowItems.contains(QStringLiteral("Form1")));
    EXPECT_EQ(ScriptIDEEditor->Left(), Project->Width() + 2);

    Project->AddNewDataModule();
    TScriptModule *dm = Page(QStringLiteral("DataModule1"));
    ASSERT_NE(dm, nullptr);
    ASSERT_NE(dm->HostForm, nullptr);
    // At the project window's width from the screen's left, not at its right edge.
    EXPECT_EQ(dm->HostForm->Left(), Project->Width() + 2);
    EXPECT_EQ(dm->HostForm->Width(), Screen->Width() / 2);
    EXPECT_TRUE(Main.WindowItems.contains(QStringLiteral("DataModule1")));

    // A designed form active: F12 shows its page; the editor active: its page's form.
    Project->FActiveWindow = form;
    Project->ToggleFormUnit();
    EXPECT_EQ(ScriptIDEEditor->ActiveModule(), page);
    Project->FActiveWindow = ScriptIDEEditor;
    form->Hide();
    Project->ToggleFormUnit();
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(Project->ActivePage(), page);
    Project->FActiveWindow = form;
    EXPECT_EQ(Project->ActivePage(), page);
}

// ---- What a save writes or refuses ---------------------------------------------------------------------------

TEST_F(ProjectPages, MarkerLinesAreRefused) {
    const QString path = Path(QStringLiteral("Marked.xmd"));
    for (const QString &marker : {QStringLiteral("@@***@@@"), QStringLiteral("@_$-$_@")}) {
        SCOPED_TRACE(marker.toStdString());
        TTreeNode *n = Project->AddModuleNode(mcDocuments, QStringLiteral("Bad"), QString(),
                                              QStringLiteral("begin\r\n") + marker + QStringLiteral("\r\nend."));
        Project->FModified = true;
        Files.push_back(path);
        Boxes.clear();
        EXPECT_FALSE(Project->WriteProjectFile());
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Text, QStringLiteral("Модуль Bad: строка ") + marker +
                                     QStringLiteral(" не может храниться в файле проекта"));
        EXPECT_EQ(Boxes[0].Flags & MB_ICONERROR, Cardinal(MB_ICONERROR));
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_TRUE(Project->FModified);
        delete TDesProjectForm::NodeRecord(n);
        n->SetData(nullptr);
        n->Delete();
    }
    // The options marker inside a module is kept: only the first such line ends the options.
    Project->AddModuleNode(mcDocuments, QStringLiteral("Fine"), QString(),
                           QStringLiteral("begin\r\n@@===@@\r\nend."));
    Files.push_back(path);
    ASSERT_TRUE(Project->WriteProjectFile());
    Project->CloseProject();
    Project->OpenProjectFile(path);
    EXPECT_EQ(Record(QStringLiteral("Fine"))->Script, QStringLiteral("begin\r\n@@===@@\r\nend.\r\n"));
}

TEST_F(ProjectPages, AFailedWriteKeepsTheOldFileAndTheChange) {
    const QString path = Path(QStringLiteral("Keep.xmd"));
    Files.push_back(path);
    ASSERT_TRUE(Project->WriteProjectFile());
    const QByteArray before = FileBytes(path);
    Project->AddModuleNode(mcDocuments, QStringLiteral("More"), QString(), QStringLiteral("{more}"));
    Project->FModified = true;
    // A folder that does not exist: the write fails.
    Files.push_back(Path(QStringLiteral("missing/Keep.xmd")));
    Boxes.clear();
    EXPECT_FALSE(Project->WriteProjectFile());
    EXPECT_TRUE(Project->FModified);
    EXPECT_EQ(Main.File, path);
    EXPECT_EQ(Project->FProjectName, QStringLiteral("Keep"));
    EXPECT_EQ(FileBytes(path), before);
    // Closing then asks again, and a failed save keeps the project open.
    Files.push_back(Path(QStringLiteral("missing/Keep.xmd")));
    Answers.push_back(IDYES);
    Project->CloseProject();
    EXPECT_TRUE(Project->FProjectOpen);
    EXPECT_TRUE(Project->FindModuleNode(QStringLiteral("More")));
}

} // namespace
