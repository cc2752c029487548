#pragma once
// What the designer tests share: an inspector stand-in that records the designer's calls, a designed form with a
// few controls, and message helpers that go through the windows' own message path (so the hook sees them first).
#include "designer/FormDesignr.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/WinApi.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <vector>

class TRecordingInspector : public TComponent, public IDesignerInspector {
public:
    explicit TRecordingInspector(TComponent *AOwner = nullptr) : TComponent(AOwner) {}
    TComponent *InspectorComponent() override { return this; }
    void SetSelection(const TSelectionList &S) override {
        QStringList names;
        if (!S)
            names << QStringLiteral("nil");
        else
            for (Integer i = 0; i < S->Count(); ++i) {
                // As the inspector does: a proxy stands for its component.
                TPersistent *item = S->Items(i);
                if (auto *p = dynamic_cast<TNonVisual *>(item); p && p->Component())
                    item = p->Component();
                if (auto *c = dynamic_cast<TComponent *>(item))
                    names << c->Name();
            }
        Selections.push_back(names);
    }
    void RefreshProperty(const QString &Name) override { Refreshed << Name; }
    void SetDesigner(TFormDesigner *D) override {
        Designer = D;
        DesignerCalls.push_back(D);
    }
    QStringList Last() const { return Selections.empty() ? QStringList() : Selections.back(); }

    std::vector<QStringList> Selections;
    QStringList Refreshed;
    TFormDesigner *Designer = nullptr;
    std::vector<TFormDesigner *> DesignerCalls;
};

inline void Pump(int Ms = 0) {
    QElapsedTimer t;
    t.start();
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (t.elapsed() < Ms);
}

// A designed form Form1 with a panel (holding Button2), Button1, Label1 and a timer.
struct TDesignFixture {
    TFormDesigner *Designer = nullptr;
    TRecordingInspector *Inspector = nullptr;
    TDesForm *Form = nullptr;
    TDesignerHook *Hook = nullptr;

    explicit TDesignFixture(bool Populate = true) {
        Designer = new TFormDesigner(nullptr);
        Inspector = new TRecordingInspector(nullptr);
        Designer->SetInspector(Inspector);
        Form = Designer->NewForm(Application);
        Form->SetBounds(40, 40, 420, 320);
        Hook = TFormDesigner::HookOf(Form);
        if (Populate) {
            Add<TButton>(QStringLiteral("Button1"), Form, 16, 16, 75, 25);
            auto *panel = Add<TPanel>(QStringLiteral("Panel1"), Form, 120, 16, 185, 105);
            Add<TButton>(QStringLiteral("Button2"), panel, 8, 8, 75, 25);
            Add<TLabel>(QStringLiteral("Label1"), Form, 16, 150, 40, 13);
        }
        Form->Show();
        Pump();
    }
    ~TDesignFixture() {
        if (Form)
            Form->Free();
        Pump();
        Designer->Free();
        Inspector->Free();
    }
    template <class T> T *Add(const QString &Name, TWinControl *Parent, Integer L, Integer T_, Integer W, Integer H) {
        T *c = Construct<T>(Form);
        c->SetName(Name);
        c->SetBounds(L, T_, W, H);
        c->SetParent(Parent);
        return c;
    }
    template <class T> T *Find(const QString &Name) const { return dynamic_cast<T *>(Form->FindComponent(Name)); }
    TControl *C(const QString &Name) const { return Find<TControl>(Name); }

    // The mouse at a point of Sender's client area: the hit test first, as every mouse message has it.
    void Mouse(TControl *Sender, Cardinal Msg, Integer X, Integer Y, WPARAM Keys = 0) {
        const TPoint s = Sender->ClientToScreen(TPoint{X, Y});
        Sender->Perform(WM_NCHITTEST, 0, PointToLParam(s.X, s.Y));
        Sender->Perform(Msg, Keys, PointToLParam(X, Y));
    }
    void Key(TControl *Sender, Word VK, bool Ctrl = false, bool Shift = false) {
        SetKeyDown(VK_CONTROL, Ctrl);
        SetKeyDown(VK_SHIFT, Shift);
        Sender->Perform(WM_KEYDOWN, VK, 0);
        SetKeyDown(VK_CONTROL, false);
        SetKeyDown(VK_SHIFT, false);
    }
    void Select(TComponent *C) { Designer->FocusComponent(C); }
};
