/*
 * Turns accelerator keys, dialog keys and BN_CLICKED notifications into clicks and state changes
 * of the push button, check box and radio button. Messages enter at the Dispatch of the concrete
 * class, which takes what is special to it and passes the rest to TButtonControl. For a push
 * button a notification leads straight to Click; for the other two it changes the state, and the
 * state setter calls Click. Those setters update the widget with its signals blocked, so a change
 * made by the program does not come back as a second user action.
 */
#include "platform/vcl/StdCtrls.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/QtBridge.h"
#include "platform/vcl/StdPublish.h"
#include "platform/vcl/WinApi.h"
#include "platform/vcl/WinDraw.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

QV_UNIT(StdCtrls)

// ---------------------------------------------------------------------------------------------------------------
// Buttons.

QV_CLASS_IMPL(TButtonControl)

TButtonControl::TButtonControl(TComponent *AOwner) : TWinControl(AOwner) { FTabStop = true; }

void TButtonControl::Dispatch(TMessage &M) {
    switch (M.Msg) {
    case CM_DIALOGCHAR:
        // CanFocus keeps a disabled or hidden button from being clicked by its letter. The focus
        // moves before Click, so the control being left can finish its input before the handler
        // runs; result 1 tells the sender that the key is used up.
        if (IsAccel(M.WParamLo(), FText) && CanFocus()) {
            SetFocus();
            Click();
            M.Result = 1;
            return;
        }
        break;
    case CN_COMMAND:
        // With clicks disabled the notification is not swallowed but goes on to TWinControl.
        if (M.WParamHi() == BN_CLICKED && !FClicksDisabled) {
            Click();
            return;
        }
        break;
    default: break;
    }
    TWinControl::Dispatch(M);
}

QV_PUBLISHED(TButton) {
    PublishCommon(P, "Action Caption OnClick " QV_COMMON_WIN, clWindow,
                  TOwnProps{
        {"Cancel", [&] { P.Bool("Cancel", &TButton::Cancel, &TButton::SetCancel, false); }},
        {"Default", [&] { P.Bool("Default", &TButton::Default, &TButton::SetDefault, false); }},
        {"ModalResult", [&] { P.Ord("ModalResult", TypeInfo_TModalResult(), &TButton::ModalResult, &TButton::SetModalResult, 0); }},
        {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true); }},
        {"WordWrap", [&] { P.Bool("WordWrap", &TButtonControl::WordWrap, &TButtonControl::SetWordWrap, false); }},
                  }, false);
}

TButton::TButton(TComponent *AOwner) : TButtonControl(AOwner) {
    // csClickEvents is absent: the click comes from BN_CLICKED, and a second one derived from the
    // mouse messages would run OnClick twice.
    FControlStyle = TControlStyle{csSetCaption, csDoubleClicks};
    FWidth = 75;
    FHeight = 25;
    FColor = clBtnFace;
}

void TButton::SetDefault(bool v) {
    FDefault = v;
    if (auto *b = qobject_cast<QPushButton *>(FHandle))
        b->setDefault(v);
}

// The form gets the modal result before the inherited Click runs, so an OnClick handler can still
// reset it to keep the form open. In the designer a click must not end a modal form.
void TButton::Click() {
    if (FModalResult != mrNone && !IsDesigning())
        if (TCustomForm *f = GetParentForm(this))
            f->SetModalResult(FModalResult);
    TButtonControl::Click();
}

void TButton::Dispatch(TMessage &M) {
    switch (M.Msg) {
    case WM_GETDLGCODE: {
        // The focused button or the default one answers Enter.
        M.Result = DLGC_BUTTON | (FDefault ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
        return;
    }
    case CM_DIALOGKEY: {
        TCustomForm *f = GetParentForm(this);
        TWinControl *focused = f ? f->ActiveControl() : nullptr;
        // The default button answers Enter unless another push button has the focus. With the
        // focus in an edit, Enter clicks the default OK button; with the focus on a Cancel button,
        // Enter clicks Cancel and OK stays out of it.
        bool active = Focused() || (FDefault && !dynamic_cast<TButton *>(focused));
        // Enter and Escape count only without Shift, Ctrl or Alt, so combinations such as
        // Ctrl+Enter remain free for other uses.
        if (((M.WParamLo() == VK_RETURN && active) || (M.WParamLo() == VK_ESCAPE && FCancel)) &&
            KeyDataToShiftState(LongInt(M.LParam)).Empty() && CanFocus()) {
            Click();
            M.Result = 1;
            return;
        }
        break;
    }
    default: break;
    }
    TButtonControl::Dispatch(M);
}

QV_CLASS_IMPL(TCustomCheckBox)
QV_PUBLISHED(TCheckBox) {
    PublishCommon(P, "Action Caption Color ParentColor OnClick " QV_COMMON_WIN, clBtnFace,
                  TOwnProps{
        {"Alignment", [&] { P.Prop("Alignment", TypeInfo_TLeftRight(), &TCustomCheckBox::Alignment, &TCustomCheckBox::SetAlignment) .Default(taRightJustify); }},
        {"AllowGrayed", [&] { P.Bool("AllowGrayed", &TCustomCheckBox::AllowGrayed, &TCustomCheckBox::SetAllowGrayed, false); }},
        {"Checked", [&] { P.Bool("Checked", &TCustomCheckBox::Checked, &TCustomCheckBox::SetChecked, false); }},
        {"State", [&] { P.Enum("State", &TCustomCheckBox::State, &TCustomCheckBox::SetState, cbUnchecked); }},
        {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true); }},
        {"WordWrap", [&] { P.Bool("WordWrap", &TButtonControl::WordWrap, &TButtonControl::SetWordWrap, false); }},
                  });
}

TCustomCheckBox::TCustomCheckBox(TComponent *AOwner) : TButtonControl(AOwner) {
    FControlStyle = TControlStyle{csSetCaption, csDoubleClicks};
    FWidth = 97;
    FHeight = 17;
    FColor = clBtnFace;
    FParentColor = true;
}

void TCustomCheckBox::SetAllowGrayed(bool v) {
    FAllowGrayed = v;
    if (auto *b = qobject_cast<QCheckBox *>(FHandle))
        b->setTristate(v);
}

void TCustomCheckBox::SetState(TCheckBoxState v) {
    // The widget is set even when the state turns out to be unchanged, because a mouse click may
    // already have moved the mark on its own. The blocker keeps this correction from being
    // reported as another click.
    if (auto *b = qobject_cast<QCheckBox *>(FHandle)) {
        const QSignalBlocker block(b);
        b->setCheckState(v == cbChecked ? Qt::Checked : v == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
    }
    if (v == FState)
        return;
    // Stored before Click, so a handler reads the new state; the early return above also ends the
    // recursion if the handler sets the same state again.
    FState = v;
    // A change of state, by the user or the program, is a click (the class library's behaviour).
    if (!FClicksDisabled && !ComponentState().Contains(csLoading) && !ComponentState().Contains(csReading))
        Click();
}

// With AllowGrayed the cycle is unchecked, grayed, checked, unchecked; without it the grayed step
// is skipped. A grayed state set by the program still leads to checked.
void TCustomCheckBox::Toggle() {
    switch (FState) {
    case cbUnchecked: SetState(FAllowGrayed ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
    }
}

void TCustomCheckBox::Dispatch(TMessage &M) {
    // Must not reach TButtonControl, which would call Click again after the one made by SetState.
    if (M.Msg == CN_COMMAND && M.WParamHi() == BN_CLICKED) {
        Toggle();
        return;
    }
    if (M.Msg == WM_GETDLGCODE) {
        M.Result = DLGC_BUTTON;
        return;
    }
    TButtonControl::Dispatch(M);
}

QV_PUBLISHED(TRadioButton) {
    PublishCommon(P, "Action Caption Color ParentColor OnClick OnDblClick " QV_COMMON_WIN, clBtnFace,
                  TOwnProps{
        {"Alignment", [&] { P.Prop("Alignment", TypeInfo_TLeftRight(), &TRadioButton::Alignment, &TRadioButton::SetAlignment) .Default(taRightJustify); }},
        {"Checked", [&] { P.Bool("Checked", &TRadioButton::Checked, &TRadioButton::SetChecked, false); }},
        {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, false); }},
        {"WordWrap", [&] { P.Bool("WordWrap", &TButtonControl::WordWrap, &TButtonControl::SetWordWrap, false); }},
                  });
}

TRadioButton::TRadioButton(TComponent *AOwner) : TButtonControl(AOwner) {
    FControlStyle = TControlStyle{csSetCaption, csDoubleClicks};
    FWidth = 113;
    FHeight = 17;
    // An unchecked radio button is no tab stop; SetChecked makes TabStop follow the check, so Tab
    // enters a group at its chosen button.
    FTabStop = false;
    FColor = clBtnFace;
    FParentColor = true;
}

// Checking one radio button unchecks the others of its parent; a check is a click.
void TRadioButton::SetChecked(bool v) {
    if (auto *b = qobject_cast<QRadioButton *>(FHandle)) {
        const QSignalBlocker block(b);
        b->setChecked(v);
    }
    if (v == FChecked)
        return;
    FChecked = v;
    FTabStop = v;
    // The others are unchecked before Click, so a handler finds the group already consistent. The
    // nested calls pass false and therefore neither touch further buttons nor click.
    if (v) {
        if (FParent)
            for (Integer i = 0; i < FParent->ControlCount(); ++i)
                if (auto *r = dynamic_cast<TRadioButton *>(FParent->Controls(i)); r && r != this)
                    r->SetChecked(false);
        if (!FClicksDisabled && !ComponentState().Contains(csLoading) && !ComponentState().Contains(csReading))
            Click();
    }
}

void TRadioButton::Dispatch(TMessage &M) {
    if (M.Msg == CN_COMMAND && M.WParamHi() == BN_CLICKED) {
        // A click on the button that is already checked changes nothing and raises no Click; the
        // widget's mark is merely set again in case the click disturbed it.
        if (!FChecked)
            SetChecked(true);
        else if (auto *b = qobject_cast<QRadioButton *>(FHandle)) {
            const QSignalBlocker block(b);
            b->setChecked(true);
        }
        return;
    }
    if (M.Msg == WM_GETDLGCODE) {
        M.Result = DLGC_BUTTON | DLGC_RADIOBUTTON;
        return;
    }
    TButtonControl::Dispatch(M);
}
