/*
 * Makes forms, controls, actions, the application and the screen usable from scripts. Registration
 * adds the classes, then attaches methods to a few base classes and properties to the application,
 * and finally adds the event parameter types and two global functions. Calls from a script arrive
 * at one handler per class family, which checks the instance and chooses the operation by its
 * upper-case name. Simple properties use small lambdas instead of a shared handler.
 */
#include "platform/script/ScriptForms.h"

#include "platform/script/ScriptClasses.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

namespace {

// Handlers may use the result unchecked, since a nil or wrongly typed object throws here. The
// unnamed namespace keeps this template apart from others of the same name. Instances must have
// been stored as TObject pointers, because the static_cast cannot verify that.
template <class T> T *as(void *inst) {
    if (!inst)
        throw EAccessViolation(QStringLiteral("Access violation: the object is nil"));
    T *t = dynamic_cast<T *>(static_cast<TObject *>(inst));
    if (!t)
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    return t;
}

// Shared by TControl and TWinControl. The instance is first cast to TControl, which suits all the
// common methods; the SetFocus branch casts it again to TWinControl, so a control that is not
// windowed raises an invalid cast there.
TfsValue callControl(void *inst, TfsClassId, const QString &name, TfsParams &p) {
    TControl *c = as<TControl>(inst);
    if (name == QLatin1String("SHOW"))
        c->Show();
    else if (name == QLatin1String("HIDE"))
        c->Hide();
    else if (name == QLatin1String("REFRESH"))
        c->Refresh();
    else if (name == QLatin1String("REPAINT"))
        c->Repaint();
    else if (name == QLatin1String("INVALIDATE"))
        c->Invalidate();
    else if (name == QLatin1String("BRINGTOFRONT"))
        c->BringToFront();
    else if (name == QLatin1String("SENDTOBACK"))
        c->SendToBack();
    else if (name == QLatin1String("SETBOUNDS"))
        c->SetBounds(p[0].AsInteger(), p[1].AsInteger(), p[2].AsInteger(), p[3].AsInteger());
    else if (name == QLatin1String("CANFOCUS"))
        return TfsValue(c->CanFocus());
    else if (name == QLatin1String("FOCUSED"))
        return TfsValue(c->Focused());
    else if (name == QLatin1String("SETFOCUS"))
        as<TWinControl>(inst)->SetFocus();
    // Filler for procedures, which have no result. An unknown name also falls through to it, so a
    // missing branch shows up as a call that does nothing.
    return TfsValue(0);
}

// Needs only a TCustomForm, so it also serves TForm and other descendants. ShowModal passes its
// result on as an integer, matching its declared result type, and CloseQuery returns a Boolean.
TfsValue callForm(void *inst, TfsClassId, const QString &name, TfsParams &) {
    TCustomForm *f = as<TCustomForm>(inst);
    if (name == QLatin1String("CLOSE"))
        f->Close();
    else if (name == QLatin1String("SHOWMODAL"))
        return TfsValue(static_cast<Int64>(f->ShowModal()));
    else if (name == QLatin1String("RELEASE"))
        f->Release();
    else if (name == QLatin1String("CLOSEQUERY"))
        return TfsValue(f->CloseQuery());
    return TfsValue(0);
}

// Both methods are procedures, so every path ends in the filler value.
TfsValue callApplication(void *inst, TfsClassId, const QString &name, TfsParams &) {
    TApplication *a = as<TApplication>(inst);
    if (name == QLatin1String("TERMINATE"))
        a->Terminate();
    else if (name == QLatin1String("PROCESSMESSAGES"))
        a->ProcessMessages();
    return TfsValue(0);
}

} // namespace

// The classes must be in place before the FindClass calls below, which look them up by name to
// attach members.
void fsRegisterFormsModule(TfsScript *g) {
    // Classes, each after its ancestor (ancestors are resolved by name, so the order only keeps the list readable).
    const TClass classes[] = {
        TGraphicsObject::ClassInfo(), TFont::ClassInfo(),        TPen::ClassInfo(),
        TBrush::ClassInfo(),          TCanvas::ClassInfo(),      TGraphic::ClassInfo(),
        TBitmap::ClassInfo(),         TIcon::ClassInfo(),        TPicture::ClassInfo(),
        TControl::ClassInfo(),        TWinControl::ClassInfo(),  TCustomControl::ClassInfo(),
        TGraphicControl::ClassInfo(), TScrollingWinControl::ClassInfo(), TScrollBox::ClassInfo(),
        TCustomForm::ClassInfo(),     TForm::ClassInfo(),        TDataModule::ClassInfo(),
        TScreen::ClassInfo(),         TApplication::ClassInfo(), TMenuItem::ClassInfo(),
        TMenu::ClassInfo(),           TMainMenu::ClassInfo(),    TPopupMenu::ClassInfo(),
        TCustomLabel::ClassInfo(),    TLabel::ClassInfo(),       TCustomEdit::ClassInfo(),
        TEdit::ClassInfo(),           TCustomMemo::ClassInfo(),  TMemo::ClassInfo(),
        TButtonControl::ClassInfo(),  TButton::ClassInfo(),      TCustomCheckBox::ClassInfo(),
        TCheckBox::ClassInfo(),       TRadioButton::ClassInfo(), TCustomListBox::ClassInfo(),
        TListBox::ClassInfo(),        TCustomComboBox::ClassInfo(), TComboBox::ClassInfo(),
        TScrollBar::ClassInfo(),      TCustomGroupBox::ClassInfo(), TGroupBox::ClassInfo(),
        TBasicAction::ClassInfo(),    TContainedAction::ClassInfo(), TCustomAction::ClassInfo(),
        TAction::ClassInfo(),         TCustomActionList::ClassInfo(), TActionList::ClassInfo(),
    };
    // A class without a parent passes an empty ancestor name. The others pass the name of their
    // direct C++ parent, so a script sees the same hierarchy as the C++ code.
    for (TClass k : classes)
        fsAddClass(g, k, k->ClassParent() ? k->ClassParent()->ClassName() : QString());
    // The parameter list in each text must agree with what callControl reads: SetBounds declares
    // four integers, and the handler takes p[0] to p[3] as left, top, width and height.
    if (TfsClassVariable *k = g->FindClass(QStringLiteral("TControl")))
        for (const char *d : {"procedure Show", "procedure Hide", "procedure Refresh", "procedure Repaint",
                              "procedure Invalidate", "procedure BringToFront", "procedure SendToBack",
                              "procedure SetBounds(ALeft, ATop, AWidth, AHeight: Integer)", "function CanFocus: Boolean",
                              "function Focused: Boolean"})
            k->AddMethod(QString::fromLatin1(d), callControl);
    // Declared on TWinControl rather than with the group above, so that it is not offered for
    // plain controls such as labels, even though the handler is the same.
    if (TfsClassVariable *k = g->FindClass(QStringLiteral("TWinControl")))
        k->AddMethod(QStringLiteral("procedure SetFocus"), callControl);
    if (TfsClassVariable *k = g->FindClass(QStringLiteral("TCustomForm")))
        for (const char *d : {"procedure Close", "function ShowModal: Integer", "procedure Release",
                              "function CloseQuery: Boolean"})
            k->AddMethod(QString::fromLatin1(d), callForm);
    if (TfsClassVariable *k = g->FindClass(QStringLiteral("TApplication")))
    {
        for (const char *d : {"procedure Terminate", "procedure ProcessMessages"})
            k->AddMethod(QString::fromLatin1(d), callApplication);
        // Public (not published) properties of the application that scripts use.
        k->AddProperty(
            QStringLiteral("Title"), QStringLiteral("string"),
            [](void *I, TfsClassId, const QString &) { return TfsValue(as<TApplication>(I)->Title()); },
            [](void *I, TfsClassId, const QString &, const TfsValue &V) { as<TApplication>(I)->SetTitle(V.AsString()); });
        // Has a getter only, so scripts can read the path but not assign it, unlike Title above.
        k->AddProperty(QStringLiteral("ExeName"), QStringLiteral("string"),
                       [](void *I, TfsClassId, const QString &) { return TfsValue(as<TApplication>(I)->ExeName()); });
        // The cast settles on a TCustomForm pointer before wrapping, so fsObjectValue gets a
        // definite pointer type.
        k->AddProperty(QStringLiteral("MainForm"), QStringLiteral("TForm"), [](void *I, TfsClassId, const QString &) {
            return fsObjectValue(static_cast<TCustomForm *>(as<TApplication>(I)->MainForm()));
        });
    }
    // Types of the forms' and controls' event parameters.
    g->AddEnum(QStringLiteral("TCloseAction"), QStringLiteral("caNone, caHide, caFree, caMinimize"));
    // Registered as a set and not a plain enum because several states can hold at once, for
    // example ssShift together with ssCtrl.
    g->AddEnumSet(QStringLiteral("TShiftState"),
                  QStringLiteral("ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble"));
    g->AddEnum(QStringLiteral("TMouseButton"), QStringLiteral("mbLeft, mbRight, mbMiddle"));
    // The application and the screen are made on first use, not when the global unit is built.
    g->AddMethod(QStringLiteral("function Application: TApplication"),
                 [](void *, TfsClassId, const QString &, TfsParams &) {
                     // The conversion to a pointer sits inside the lambda, so it runs at each
                     // call. Moving it out and capturing the pointer would touch the application
                     // object during registration.
                     return fsObjectValue(static_cast<TApplication *>(Application));
                 });
    // A function without parameters, so a script can write Screen as if it were a variable. The
    // instance argument is unnamed because a global function has no object to act on.
    g->AddMethod(QStringLiteral("function Screen: TScreen"), [](void *, TfsClassId, const QString &, TfsParams &) {
        return fsObjectValue(static_cast<TScreen *>(Screen));
    });
}
