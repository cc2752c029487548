#pragma once
// The project window as the designer program makes it, with a main window stand-in, its program folder in a
// temporary folder, and hooks that answer every box, file dialog and module dialog.
#include "ide/DesignProject.h"
#include "ide/MDialog.h"
#include "ide/ScriptEditor.h"
#include "platform/rtl/Exceptions.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/DialogsCommon.h"
#include "shared/ProjectFile.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <deque>
#include <functional>

struct TFakeMainWindow : IDesMainWindow {
    QString Folder;
    QString File;
    QStringList History; // newest first
    QStringList WindowItems;
    int CaptionUpdates = 0;
    int ToolWindowsFreed = 0;
    TCustomForm *Form = nullptr;
    TDesProjectForm *Project = nullptr;

    TCustomForm *MainForm() override { return Form; }
    QString ExeDir() override { return Folder + QLatin1Char('/'); }
    QString ProjectFile() override { return File; }
    void SetProjectFile(const QString &Path) override { File = Path; }
    void AddHistoryItem(const QString &Path) override { History.prepend(Path); }
    void RemoveHistoryItem(const QString &Path) override {
        for (int i = 0; i < History.size(); ++i)
            if (History[i].compare(Path, Qt::CaseInsensitive) == 0) {
                History.removeAt(i);
                return;
            }
    }
    void UpdateCaption() override { ++CaptionUpdates; }
    QString Title() const {
        return Project && !Project->FProjectName.isEmpty() ? QStringLiteral("Qorvex - ") + Project->FProjectName
                                                           : QStringLiteral("Qorvex");
    }
    void FreeToolWindows() override { ++ToolWindowsFreed; }
    void AddWindowItem(const QString &Caption) override { WindowItems << Caption; }
    void RemoveWindowItem(const QString &Caption) override { WindowItems.removeOne(Caption); }
    void RenameWindowItem(const QString &O, const QString &N) override {
        const int i = WindowItems.indexOf(O);
        if (i >= 0)
            WindowItems[i] = N;
    }
    void GetPaletteGlyph(TComponent *, TBitmap *) override {}
    void ResetPaletteArrow() override {}
    TCustomImageList *MenuImages() override { return nullptr; }
    TBasicAction *BreakPointAction() override { return nullptr; }
};

inline void PumpEvents() {
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// What the module dialog is told to do once it is up: fill it, then press a button or a key.
using TModuleDialogAction = std::function<void(TModuleDialog *)>;

struct TProjectFixture {
    QTemporaryDir Dir;
    TFakeMainWindow Main;
    TDesProjectForm *Project = nullptr;
    std::vector<TDialogRequest> Boxes;
    std::deque<Integer> Answers; // box answers in order; IDYES / mr* when empty: the default button
    std::deque<QString> Files;   // file dialog answers: a path, or "" for Cancel
    std::vector<QString> FileDialogs; // each dialog's filter, default extension and file name
    std::deque<TModuleDialogAction> ModuleDialogActions;
    int ModuleDialogsShown = 0;
    TDialogAnswerHook OldBoxHook;
    TCommonDialogAnswerHook OldFileHook;

    TProjectFixture() {
        Main.Folder = Dir.path();
        OldBoxHook = SetDialogAnswerHook([this](TDialogRequest &r) {
            Boxes.push_back(r);
            if (Answers.empty())
                return r.DefaultResult;
            const Integer a = Answers.front();
            Answers.pop_front();
            return a;
        });
        OldFileHook = SetCommonDialogAnswerHook([this](TCommonDialog *d) {
            auto *o = dynamic_cast<TOpenDialog *>(d);
            if (!o)
                return false;
            FileDialogs.push_back(o->Filter() + QLatin1Char('|') + o->DefaultExt() + QLatin1Char('|') +
                                  o->FileName() + QLatin1Char('|') + o->InitialDir());
            if (Files.empty())
                return false;
            const QString f = Files.front();
            Files.pop_front();
            if (f.isEmpty())
                return false;
            o->SetFileName(f);
            return true;
        });
    }
    ~TProjectFixture() {
        if (Project) {
            // Leave without questions.
            Project->FModified = false;
            if (ScriptIDEEditor)
                for (Integer i = 0; i < ScriptIDEEditor->PageCount(); ++i)
                    ScriptIDEEditor->Page(i)->Memo->SetModified(false);
            delete Project;
        }
        PumpEvents();
        SetDialogAnswerHook(OldBoxHook);
        SetCommonDialogAnswerHook(OldFileHook);
    }

    // The window created and shown as the program does: a new project when there is no argument.
    void Start() {
        Project = new TDesProjectForm(Application, &Main);
        Main.Project = Project;
        Project->Show();
        PumpEvents();
    }

    // The next module dialog shown gets this action (polled from the modal loop).
    void WhenModuleDialog(TModuleDialogAction Action) {
        ModuleDialogActions.push_back(std::move(Action));
        QTimer::singleShot(0, [this] { Poll(); });
    }
    void Poll() {
        for (Integer i = 0; i < Screen->FormCount(); ++i)
            if (auto *d = dynamic_cast<TModuleDialog *>(Screen->Forms(i)); d && d->Visible() && d->Modal()) {
                if (ModuleDialogActions.empty())
                    return;
                TModuleDialogAction a = std::move(ModuleDialogActions.front());
                ModuleDialogActions.pop_front();
                ++ModuleDialogsShown;
                a(d);
                if (!ModuleDialogActions.empty())
                    QTimer::singleShot(5, [this] { Poll(); });
                return;
            }
        QTimer::singleShot(5, [this] { Poll(); });
    }
    // Opens category Index, types the name and presses OK.
    static TModuleDialogAction Choose(Integer Category, const QString &Name) {
        return [Category, Name](TModuleDialog *d) {
            d->FillList(Category);
            d->Edit1->SetText(Name);
            d->Button1->Click();
            // A refused OK leaves the dialog up: cancel it so the test goes on.
            if (d->ModalResult() == mrNone)
                d->Button2->Click();
        };
    }
    static TModuleDialogAction Cancel() {
        return [](TModuleDialog *d) { d->Button2->Click(); };
    }

    QString Path(const QString &Name) const { return Dir.filePath(Name); }
    QStringList BoxTexts() const {
        QStringList l;
        for (const TDialogRequest &r : Boxes)
            l << r.Text;
        return l;
    }
    // "name:image" of every module of a category.
    QStringList Modules(Integer Category) const {
        QStringList l;
        TTreeNode *c = Project->FCategoryNodes[size_t(Category)];
        for (Integer i = 0; i < c->Count(); ++i)
            l << c->Item(i)->Text() + QLatin1Char(':') + QString::number(c->Item(i)->ImageIndex());
        return l;
    }
    QStringList Captions() const {
        QStringList l;
        for (TTreeNode *c : Project->FCategoryNodes)
            l << c->Text();
        return l;
    }
};

inline QStringList FileLines(const QString &Path) { return ProjectFile::LoadLines(Path); }

inline QByteArray FileBytes(const QString &Path) {
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteFile(const QString &Path, const QByteArray &Bytes) {
    QFile f(Path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(Bytes);
}
