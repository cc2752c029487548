// The project manager's module pages: new forms, units and data modules with their code-editor pages, storing a
// page into its module, saving it under another name or category, module files, and the form/page switch.
#include "ide/DesignProject.h"
#include "ide/MDialog.h"
#include "ide/ScriptEditor.h"
#include "platform/classes/Streams.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/DialogsCommon.h"
#include "platform/vcl/WinApi.h"
#include "shared/ProjectFile.h"

#include <QRegularExpression>

namespace {

// The height and top of the main window, under which new windows are placed.
struct TStrip {
    Integer Top = 0, Height = 0;
};

// Without a main window or its form, both values are 0, so a caller's Top + Height + 2 gives 2 and
// the new window opens near the top of the screen.
TStrip StripOf(IDesMainWindow *Main) {
    TCustomForm *f = Main ? Main->MainForm() : nullptr;
    return f ? TStrip{f->Top(), f->Height()} : TStrip{};
}

// A text's lines, each ended by CR LF, in CP1251: what a module file holds.
QByteArray FileBytes(const QString &Text) {
    QStringList lines;
    for (QStringView v : ProjectFile::SplitLineViews(Text))
        lines << v.toString();
    return ProjectFile::JoinLines(lines);
}

// Case does not matter for the Latin name: "MAIN" is protected just as "Main" is. SaveActivePageAs
// asks this before it deletes, renames or moves a module.
bool IsProtectedModule(const QString &Name) {
    return CompareText(Name, QStringLiteral("Main")) == 0 || CompareText(Name, QStringLiteral("Главная_форма")) == 0;
}

} // namespace

// Changes the page only; the module's tree node keeps its text. StorePage finds a module by the
// page's caption, so a caller that renames one has to keep the other in step.
void TDesProjectForm::RenamePage(TScriptModule *Page, const QString &Caption) {
    Page->SetCaption(Caption);
    // The editor's title names its active page.
    if (ScriptIDEEditor && ScriptIDEEditor->ActiveModule() == Page)
        ScriptIDEEditor->SetCaption(Caption);
}

// Nothing here assigns ScriptIDEEditor, yet callers use it right after this call, so they rely on
// the constructor to set it.
void TDesProjectForm::EnsureCodeEditor() {
    if (ScriptIDEEditor)
        return;
    auto *editor = new TScriptIDEEditor(Application, EditorHost());
    // The division comes first: a screen 1920 wide gives 1920 / 3 * 2 + 20 = 1300, and one 1080
    // high gives 740.
    editor->SetBounds(Width() + 2, StripOf(FMainWindow).Height + 2, Screen->Width() / 3 * 2 + 20,
                      Screen->Height() / 3 * 2 + 20);
}

// The name must be final before the page opens, because the page's caption and the script template
// are both built from it.
TDesForm *TDesProjectForm::AddNewForm(bool MainFormFlag) {
    TDesForm *form = FormsDesigner->NewForm(Application);
    const TStrip strip = StripOf(FMainWindow);
    form->SetBounds(Left() + Width() + 2, strip.Top + strip.Height + 2, Screen->Width() / 3 * 2,
                    Screen->Height() / 3 * 2);
    EnsureCodeEditor();
    if (MainFormFlag) {
        // Compared before SetName, while the old name is still there. A form named and captioned
        // "Form1" becomes "MainForm" in both; a caption that differs from the name is kept.
        const bool captionIsName = form->Caption() == form->Name();
        form->SetName(QStringLiteral("MainForm"));
        if (captionIsName)
            form->SetCaption(form->Name());
    }
    // A form is both the designed object and the window that hosts it, so it is passed twice; for
    // a data module the two differ.
    TScriptModule *page = ScriptIDEEditor->OpenModulePage(form, form, form->Name(), FormScriptTemplate(form->Name()));
    if (MainFormFlag) {
        // Renamed before it is stored, since StorePage looks for a module with this caption and
        // fills it without asking if there is one.
        RenamePage(page, QStringLiteral("Главная_форма"));
        StorePage(page);
    }
    if (FMainWindow)
        FMainWindow->AddWindowItem(form->Name());
    ScriptIDEEditor->Show();
    FormsDesigner->ShowDesForm(form);
    return form;
}

void TDesProjectForm::AddNewUnit() {
    EnsureCodeEditor();
    ScriptIDEEditor->OpenUnitPage(QStringLiteral("Unit1"));
    ScriptIDEEditor->Show();
}

void TDesProjectForm::AddNewDataModule() {
    // NewDataModule fills both pointers: the module is the object being designed, the form is the
    // window that shows it.
    TDesForm *form = nullptr;
    TDataModule *module = nullptr;
    const TStrip strip = StripOf(FMainWindow);
    // The left edge is the project window's width, not its right edge: the window stands at the screen's left.
    FormsDesigner->NewDataModule(Application, form, module, Width() + 2, strip.Top + strip.Height + 2,
                                 Screen->Width() / 2, Screen->Height() / 2);
    FormsDesigner->ShowDesForm(form);
    EnsureCodeEditor();
    ScriptIDEEditor->OpenModulePage(module, form, module->Name(), QString());
    if (FMainWindow)
        FMainWindow->AddWindowItem(module->Name());
    ScriptIDEEditor->Show();
    // The editor was shown in between, so the design window is shown once more, last.
    FormsDesigner->ShowDesForm(form);
}

// Finds the page behind the active window. For the editor that is its current tab; for a design
// window it is the page whose HostForm is that window. Any other window gives null, which callers
// must test for.
TScriptModule *TDesProjectForm::ActivePage() {
    if (!ScriptIDEEditor || !FActiveWindow)
        return nullptr;
    if (FActiveWindow == ScriptIDEEditor)
        return ScriptIDEEditor->ActiveModule();
    for (Integer i = 0; i < ScriptIDEEditor->PageCount(); ++i)
        if (ScriptIDEEditor->Page(i)->HostForm == FActiveWindow)
            return ScriptIDEEditor->Page(i);
    return nullptr;
}

// Replaces both texts of the module without asking; questions and renaming are the caller's part.
// A page with no designed object leaves the form text empty, so storing one over a form's module
// drops that form.
void TDesProjectForm::PutPageIntoModule(TScriptModule *Page, TTreeNode *Node) {
    TNodeObject *record = NodeRecord(Node);
    if (!record) {
        record = new TNodeObject;
        Node->SetData(record);
    }
    QString formText;
    if (Page->DesignedObject)
        FormsDesigner->SaveModuleText(Page->DesignedObject, formText);
    record->FormText = formText;
    record->Script = Page->Memo->Text();
    // The image follows the form text: 3 with a form, 4 without. The three indexes are set alike
    // so the picture stays the same when the node is selected.
    const Integer image = formText.isEmpty() ? 4 : 3;
    Node->SetImageIndex(image);
    Node->SetSelectedIndex(image);
    Node->SetStateIndex(image);
    // The page now agrees with its module, so its own marks are cleared, while the project becomes
    // modified because the change is only in memory.
    Page->Memo->SetModified(false);
    FormsDesigner->SetModified(Page->HostForm, false);
    FModified = true;
}

// Returns false when nothing was stored: no page, a cancelled dialog, a refused replacement or no
// category for a new module. With no project open the page goes to files instead.
bool TDesProjectForm::StorePage(TScriptModule *Page) {
    if (!Page)
        return false;
    if (!FProjectOpen)
        return SavePageToFiles(Page);
    // The caption is the key to the module: when a node matches, the page is stored there with no
    // dialog.
    TTreeNode *node = FindModuleNode(Page->Caption());
    if (!node) {
        TModuleDialog dialog(this);
        dialog.SetMode(1);
        dialog.SetModuleName(Page->DesignedObject ? Page->DesignedObject->Name() : Page->Caption());
        if (!dialog.Execute())
            return false;
        const QString name = dialog.GetModuleName();
        const Integer category = dialog.ShownCategoryIndex();
        node = FindModuleNode(name);
        if (node) {
            // Another module's texts would be replaced: the user says so first.
            if (Application->MessageBox(QStringLiteral("Модуль ") + node->Text() +
                                            QStringLiteral(" существует. Заменить?"),
                                        QStringLiteral("Замена"), MB_YESNO | MB_ICONQUESTION) != IDYES)
                return false;
        } else {
            // Only a new module needs a category. A replaced one stays where it is, which is why
            // this is tested after the lookup.
            if (category < 0)
                return false;
            node = AddModuleNode(category, name, QString(), QString());
            if (Page->DesignedObject) {
                node->SetImageIndex(3);
                node->SetSelectedIndex(3);
                node->SetStateIndex(3);
            }
            // With the caption equal to the node's name, the next StorePage finds this module
            // without asking again.
            RenamePage(Page, name);
            SortCategory(category);
        }
    }
    PutPageIntoModule(Page, node);
    return true;
}

void TDesProjectForm::StoreActivePage() {
    if (TScriptModule *p = ActivePage())
        StorePage(p);
}

// Stops at the first page that is not stored, and the pages before it stay stored. No editor means
// nothing to store, which counts as success.
bool TDesProjectForm::StoreEditorPages() {
    if (!ScriptIDEEditor)
        return true;
    // StorePage can open a dialog, so the editor pointer and the page count are read again on each
    // round.
    for (Integer i = 0; ScriptIDEEditor && i < ScriptIDEEditor->PageCount(); ++i)
        if (!StorePage(ScriptIDEEditor->Page(i)))
            return false;
    return true;
}

// With a project open, the name and category decide among four cases: replace a module already in
// that category, move the named module there, rename the page's own module, or add a new one. They
// all end in PutPageIntoModule, with the chosen node as target.
void TDesProjectForm::SaveActivePageAs() {
    TScriptModule *page = ActivePage();
    if (!page)
        return;
    if (!FProjectOpen) {
        TSaveDialog dialog(this);
        dialog.SetDefaultExt(QStringLiteral("pas"));
        dialog.SetFilter(QStringLiteral("Pascal unit(*.pas)|*.PAS"));
        dialog.SetFileName(page->Caption() + QStringLiteral(".pas"));
        if (dialog.Execute())
            WritePageFiles(page, dialog.FileName());
        return;
    }
    TModuleDialog dialog(this);
    dialog.SetMode(1);
    dialog.SetModuleName(page->Caption());
    if (!dialog.Execute())
        return;
    const QString name = dialog.GetModuleName();
    const Integer category = dialog.ShownCategoryIndex();
    if (category < 0)
        return;
    TTreeNode *chosen = FindModuleNode(name);
    // Looked up before any RenamePage, because the old caption is what still leads to the page's
    // own module.
    TTreeNode *own = FindModuleNode(page->Caption());
    if (chosen && CategoryOf(chosen) == category) {
        // Choosing the page's own name and category again skips the question and simply stores the
        // page.
        if (chosen != own) {
            if (Application->MessageBox(QStringLiteral("Модуль ") + name + QStringLiteral(" существует. Заменить?"),
                                        QStringLiteral("Замена"), MB_YESNO | MB_ICONQUESTION) != IDYES)
                return;
            RenamePage(page, chosen->Text());
            // The module the page came from goes, unless it is one the project cannot do without.
            if (own && !IsProtectedModule(own->Text())) {
                // The record is freed by hand, and the node's pointer to it is cleared before
                // Delete so that nothing run during the deletion can reach freed memory.
                delete NodeRecord(own);
                own->SetData(nullptr);
                own->Delete();
            }
        }
    } else if (chosen) {
        // The named module joins the chosen category; the two the project needs stay where they are.
        if (!IsProtectedModule(chosen->Text()))
            MoveModuleNode(chosen, category);
    } else if (own && !IsProtectedModule(own->Text())) {
        // The module is renamed in place and keeps its record, which PutPageIntoModule refills
        // below.
        own->SetText(name);
        RenamePage(page, name);
        if (CategoryOf(own) != category)
            MoveModuleNode(own, category);
        chosen = own;
    } else {
        // A new module; "Main" and "Главная_форма" keep their names and texts.
        chosen = AddModuleNode(category, name, QString(), QString());
        RenamePage(page, name);
    }
    PutPageIntoModule(page, chosen);
}

// False means the dialog was cancelled. StorePage passes that on, and it ends the loop in
// StoreEditorPages.
bool TDesProjectForm::SavePageToFiles(TScriptModule *Page) {
    if (!Page)
        return false;
    TSaveDialog dialog(this);
    dialog.SetFileName(Page->Caption() + QStringLiteral(".pas"));
    dialog.SetDefaultExt(QStringLiteral("pas"));
    dialog.SetFilter(QStringLiteral("Pascal unit(*.pas)|*.PAS"));
    if (!dialog.Execute())
        return false;
    WritePageFiles(Page, dialog.FileName());
    return true;
}

// Writes the script to Path and, for a page with a designed object, the form text to a second file
// beside it. The page's marks are cleared, but the project's modules and its modified flag are
// untouched.
void TDesProjectForm::WritePageFiles(TScriptModule *Page, const QString &Path) {
    // Every line of the page followed by CR LF, as the editor holds them.
    QStringList lines;
    for (Integer i = 0; i < Page->Memo->Lines()->Count(); ++i)
        lines << Page->Memo->Lines()->Get(i);
    SaveBytesToFile(Path, ProjectFile::JoinLines(lines));
    if (Page->DesignedObject) {
        QString formText;
        FormsDesigner->SaveModuleText(Page->DesignedObject, formText);
        // A script path that already ends in "dfm" must not be overwritten by the form text.
        const QString formPath = Path.endsWith(QStringLiteral("dfm"), Qt::CaseInsensitive)
                                     ? Path + QStringLiteral(".dfm")
                                     : Path.left(Path.size() - 3) + QStringLiteral("dfm");
        // The last three characters are swapped, which fits a three-letter extension: "Unit1.pas"
        // gives "Unit1.dfm", while "Unit1.dfm" gives "Unit1.dfm.dfm".
        SaveBytesToFile(formPath, FileBytes(formText));
    }
    Page->Memo->SetModified(false);
    FormsDesigner->SetModified(Page->HostForm, false);
}

void TDesProjectForm::SaveActivePageToFiles() {
    if (TScriptModule *p = ActivePage())
        SavePageToFiles(p);
}

// Opens a script and the form file beside it as an editor page. No module node is made, so the
// project does not hold the texts until the page is stored. The name clash is checked before any
// object is created.
void TDesProjectForm::AddModuleFromFiles() {
    TOpenDialog dialog(Application);
    dialog.SetDefaultExt(QStringLiteral("pas"));
    dialog.SetFilter(QStringLiteral("Pascal (*.pas)|*.PAS"));
    if (!dialog.Execute())
        return;
    const QString path = dialog.FileName();
    const QString fileName = ExtractFileName(path);
    // Drops the four characters of ".pas": "Unit1.pas" gives "Unit1". The lower bound matters
    // because QString::left returns the whole string for a negative count.
    const QString moduleName = fileName.left(std::max<qsizetype>(0, fileName.size() - 4));
    const QString formPath = path.left(std::max<qsizetype>(0, path.size() - 4)) + QStringLiteral(".dfm");
    const QString script = ProjectFile::LoadText(path);
    QString formText;
    QString objectName;
    if (FileExists(formPath)) {
        formText = ProjectFile::LoadText(formPath);
        const qsizetype eol = formText.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
        // Skips the seven characters of "object " and then cuts at the colon: "object Form1:
        // TForm1" becomes "Form1: TForm1" and then "Form1".
        objectName = (eol < 0 ? formText : formText.left(eol)).mid(7);
        if (const qsizetype colon = objectName.indexOf(QLatin1Char(':')); colon >= 0)
            objectName = objectName.left(colon);
    }
    bool exists = false;
    // Open pages are checked first, since their objects may not be stored in a module yet. The
    // second check covers modules whose pages are not open.
    if (ScriptIDEEditor)
        for (Integer i = 0; i < ScriptIDEEditor->PageCount() && !exists; ++i)
            if (TComponent *o = ScriptIDEEditor->Page(i)->DesignedObject)
                exists = o->Name() == objectName;
    if (!exists && !objectName.isEmpty())
        exists = FormsDesignerIsObjNameExist(objectName);
    if (exists) {
        Application->MessageBox(QStringLiteral("Объект с таким именем существует"), QStringLiteral("Создание объекта"),
                                MB_OK | MB_ICONWARNING);
        return;
    }
    TDesForm *form = nullptr;
    TDataModule *module = nullptr;
    FormsDesigner->LoadModule(Application, form, formText, module);
    EnsureCodeEditor();
    // When a data module was loaded it is the designed object, and the form is only its window.
    TComponent *object = module ? static_cast<TComponent *>(module) : static_cast<TComponent *>(form);
    ScriptIDEEditor->OpenModulePage(object, form, moduleName, script);
    ScriptIDEEditor->Show();
    if (form)
        FormsDesigner->ShowDesForm(form);
}

// From the editor it goes to the current page's design window, and from any other window to the
// page the editor finds for it. A page without a host form has nothing to switch to.
void TDesProjectForm::ToggleFormUnit() {
    if (!FActiveWindow || !ScriptIDEEditor)
        return;
    if (FActiveWindow == ScriptIDEEditor) {
        if (TScriptModule *p = ScriptIDEEditor->ActiveModule(); p && p->HostForm)
            FormsDesigner->ShowDesForm(p->HostForm);
        return;
    }
    ScriptIDEEditor->ShowDesignedFormPage(FActiveWindow);
}

void TDesProjectForm::ClosePage(Integer Index) {
    if (ScriptIDEEditor)
        ScriptIDEEditor->ClosePage(Index);
}

void TDesProjectForm::CloseActivePage() {
    if (ScriptIDEEditor)
        ScriptIDEEditor->CloseActivePage();
}

// Looks at the root object of each stored form text, not at the components inside it, and ignores
// case. Open pages are not searched, so AddModuleFromFiles checks those itself.
bool TDesProjectForm::FormsDesignerIsObjNameExist(QString Name) {
    auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
    for (TTreeNode *category : FCategoryNodes)
        for (Integer i = 0; i < category->Count(); ++i) {
            const TNodeObject *r = NodeRecord(category->Item(i));
            if (!r || r->FormText.isEmpty())
                continue;
            // "object", blanks, the name: the first line's first three tokens.
            const QString &t = r->FormText;
            // For "object Form1: TForm1" the first word ends at 6, the name starts at b = 7 and p
            // stops on the colon at 12, so mid(7, 5) is "Form1". The first word may be any word,
            // not just "object".
            qsizetype p = 0;
            while (p < t.size() && isWordChar(t[p]))
                ++p;
            if (p == 0 || p >= t.size() || t[p] != u' ')
                continue;
            while (p < t.size() && t[p] == u' ')
                ++p;
            const qsizetype b = p;
            while (p < t.size() && isWordChar(t[p]))
                ++p;
            if (p > b && CompareText(t.mid(b, p - b), Name) == 0)
                return true;
        }
    return false;
}
