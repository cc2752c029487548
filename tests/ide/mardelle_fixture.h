#pragma once
// Both designer windows made as the program makes them, with the program folder in a temporary folder and hooks
// that answer every box and file dialog.
#include "designer/FormDesignr.h"
#include "ide/DesignProject.h"
#include "ide/Main.h"
#include "ide/ScriptEditor.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/DialogsCommon.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <deque>

inline void Pump() {
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

struct TMardelleFixture {
    QTemporaryDir Dir;
    TMainIDEDesForm *Main = nullptr;
    TDesProjectForm *Project = nullptr;
    std::vector<TDialogRequest> Boxes;
    std::deque<Integer> Answers; // box answers in order; the default button when empty
    std::deque<QString> Files;   // file dialog answers: a path, or "" for Cancel
    TDialogAnswerHook OldBoxHook;
    TCommonDialogAnswerHook OldFileHook;

    TMardelleFixture() {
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
            if (!o || Files.empty())
                return false;
            const QString f = Files.front();
            Files.pop_front();
            if (f.isEmpty())
                return false;
            o->SetFileName(f);
            return true;
        });
    }
    ~TMardelleFixture() {
        Stop();
        SetDialogAnswerHook(OldBoxHook);
        SetCommonDialogAnswerHook(OldFileHook);
    }

    // Creates both windows; Show also shows them as the program's start does (a new project).
    void Create() {
        const TDesignerWindows w = CreateDesignerWindows(Dir.path());
        Main = w.Main;
        Project = w.Project;
    }
    void Start() {
        Create();
        Main->Show();
        Pump();
    }
    // Leaves without questions: nothing is modified, then both windows go.
    void Stop() {
        if (Project) {
            Project->FModified = false;
            if (ScriptIDEEditor)
                for (Integer i = 0; i < ScriptIDEEditor->PageCount(); ++i)
                    ScriptIDEEditor->Page(i)->Memo->SetModified(false);
            for (TComponent *m : Project->FormsDesigner->Modules())
                if (auto *f = dynamic_cast<TCustomForm *>(m))
                    Project->FormsDesigner->SetModified(f, false);
            delete Project;
            Project = nullptr;
        }
        delete Main;
        Main = nullptr;
        Pump();
    }
    QString Path(const QString &Name) const { return Dir.filePath(Name); }
    QStringList BoxTexts() const {
        QStringList l;
        for (const TDialogRequest &r : Boxes)
            l << r.Text;
        return l;
    }
    TDesForm *DesignedForm(const QString &Name) const {
        for (TComponent *m : Project->FormsDesigner->Modules())
            if (m->Name() == Name)
                return dynamic_cast<TDesForm *>(m);
        return nullptr;
    }
    // A message to a control as the window system sends it: the hit test first, then the mouse message.
    static void Mouse(TControl *Sender, Cardinal Msg, Integer X, Integer Y, WPARAM Keys = 0) {
        const TPoint s = Sender->ClientToScreen(TPoint{X, Y});
        Sender->Perform(WM_NCHITTEST, 0, PointToLParam(s.X, s.Y));
        Sender->Perform(Msg, Keys, PointToLParam(X, Y));
    }
    static void Click(TControl *Sender, Integer X, Integer Y) {
        Mouse(Sender, WM_LBUTTONDOWN, X, Y, MK_LBUTTON);
        Mouse(Sender, WM_LBUTTONUP, X, Y);
    }
};

inline QByteArray ReadBytes(const QString &Path) {
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteBytes(const QString &Path, const QByteArray &Bytes) {
    QFile f(Path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(Bytes);
}
