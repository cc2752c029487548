// The main window's link to the project window, and the making of both windows as the designer program does it.
#include "designer/DesignForm.h"
#include "designer/FormDesignr.h"
#include "ide/DesignProject.h"
#include "ide/DesignerSettings.h"
#include "ide/Main.h"
#include "ide/ScriptEditor.h"

namespace {
// Adapter that lets the main window drive the project window through IDesProjectLink alone. Each
// call goes straight to the form's own method or field, so no state is kept here that could drift
// from the form's. The class is visible only in this file; MakeProjectLink hands it out as the
// interface.
class TDesProjectLink : public IDesProjectLink {
public:
    explicit TDesProjectLink(TDesProjectForm *Project)
        : F(Project) {}
    TCustomForm *Window() override { return F; }
    TFormDesigner *Designer() override { return F->FormsDesigner; }
    bool ProjectOpen() override { return F->FProjectOpen; }
    QString ProjectName() override { return F->FProjectName; }
    TCustomForm *ActiveWindow() override { return F->FActiveWindow; }
    void CreateNewProject() override { F->CreateNewProject(); }
    void AddNewForm() override { F->AddNewForm(false); }
    void AddNewDataModule() override { F->AddNewDataModule(); }
    void AddNewUnit() override { F->AddNewUnit(); }
    void OpenModuleOrProject() override { F->OpenModuleOrProject(); }
    void OpenProjectFile(const QString &Path) override { F->OpenProjectFile(Path); }
    void AddModuleFromFiles() override { F->AddModuleFromFiles(); }
    void SaveActivePageToFiles() override { F->SaveActivePageToFiles(); }
    void StoreActivePage() override { F->StoreActivePage(); }
    void SaveActivePageAs() override { F->SaveActivePageAs(); }
    void StoreEditorPages() override { F->StoreEditorPages(); }
    void SaveProject() override { F->SaveProject(); }
    void CloseActivePage() override { F->CloseActivePage(); }
    void CloseProject() override { F->CloseProject(); }
    void ToggleFormUnit() override { F->ToggleFormUnit(); }
    void ShowDatabaseFields() override { F->ShowDatabaseFields(); }
    void LoadOptions() override { F->LoadOptions(); }
    // The settings object is lent: FSettings keeps ownership, so the caller must not delete it.
    IEnvironmentSettings *EnvironmentSettings() override { return F->FSettings.get(); }
    TScriptMemoStyler *Styler() override { return F->Styler; }
    TProjOptions *Options() override { return F->FOptions; }
    // Only raises the flag; the project reaches the disk when WriteProjectFile is called.
    void MarkProjectModified() override { F->FModified = true; }
    bool ProjectModified() override { return F->FModified; }
    // The main window's run command ignores this result and asks ProjectModified again: if that is
    // still true, the run stops.
    bool WriteProjectFile() override { return F->WriteProjectFile(); }
    void EnsureCodeEditor() override { F->EnsureCodeEditor(); }
    // Gives a finished form its script page, its entry in the main window and its designer view.
    // EnsureCodeEditor has to come first, because ScriptIDEEditor is used below without a null
    // check.
    void AddWizardForm(TDesForm *Form) override {
        F->EnsureCodeEditor();
        ScriptIDEEditor->OpenModulePage(Form, Form, Form->Name(), FormScriptTemplate(Form->Name()));
        if (IDesMainWindow *main = F->MainWindowLink())
            main->AddWindowItem(Form->Name());
        ScriptIDEEditor->Show();
        F->FormsDesigner->ShowDesForm(Form);
    }

private:
    // Not owned; the project form must outlive the link.
    TDesProjectForm *F;
};
} // namespace

// The caller owns the link, but not the form behind it.
std::unique_ptr<IDesProjectLink> MakeProjectLink(TDesProjectForm *Project) {
    return std::make_unique<TDesProjectLink>(Project);
}

// The order is fixed by what each step needs: the project form takes the main form in its
// constructor, and the link takes the project form. An empty ExeDir leaves the main form's default
// folder alone.
TDesignerWindows CreateDesignerWindows(const QString &ExeDir) {
    RegisterMainClasses();
    TDesignerWindows w;
    if (ExeDir.isEmpty()) {
        Application->CreateForm(w.Main);
    } else {
        // The program folder is the test's: the palette's glyphs and the history come from there.
        TMainIDEDesForm::SetDefaultExeDir(ExeDir);
        Application->CreateForm(w.Main);
        // Cleared at once, so the folder applies to the main form made just above and not to later
        // ones.
        TMainIDEDesForm::SetDefaultExeDir(QString());
    }
    w.Project = new TDesProjectForm(Application, w.Main);
    w.Main->SetProjectLink(MakeProjectLink(w.Project));
    return w;
}
