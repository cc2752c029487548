/*
 * Ties the checked button of a radio group to an integer field through a TFieldDataLink. From the
 * data side the link calls DataChange, which hands the field's number to SetValue to check the
 * button and raise OnChange. From the user's side Click hands the button index to SetValue and
 * marks an editing link modified, and UpdateData writes FValue to the field when the link asks for
 * it. FSettingValue is up while the code itself moves the selection, so that Click does not take
 * that for a user's choice.
 */
#include "controls/IntDBRadioGroup.h"

#include "platform/db/DataSet.h"
#include "platform/db/Fields.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdPublish.h"

QV_PUBLISHED(TIntDBRadioGroup) {
    PublishCommon(P,
                  "Align Anchors BiDiMode Caption Color Constraints Ctl3D DragCursor DragKind DragMode Enabled Font "
                  "ParentBiDiMode ParentColor ParentCtl3D ParentFont ParentShowHint PopupMenu ShowHint TabOrder "
                  "Visible OnClick OnContextPopup OnDragDrop OnDragOver OnEndDock OnEndDrag OnEnter OnExit "
                  "OnMouseEnter OnMouseLeave OnStartDock OnStartDrag",
                  clBtnFace,
                  TOwnProps{
                      {"DataField", [&] { P.Str("DataField", &TIntDBRadioGroup::DataField, &TIntDBRadioGroup::SetDataField, TypeInfo_WideString()); }},
                      {"DataSource", [&] { P.Object("DataSource", &TIntDBRadioGroup::DataSource, &TIntDBRadioGroup::SetDataSource); }},
                      {"ReadOnly", [&] { P.Bool("ReadOnly", &TIntDBRadioGroup::ReadOnly, &TIntDBRadioGroup::SetReadOnly, false); }},
                      {"Columns", [&] { P.Int("Columns", &TCustomRadioGroup::Columns, &TCustomRadioGroup::SetColumns, 1); }},
                      {"Items", [&] { P.Object("Items", &TCustomRadioGroup::Items, &TIntDBRadioGroup::SetItems); }},
                      {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, false); }},
                      {"OnChange", [&] { P.Event("OnChange", &TIntDBRadioGroup::OnChange); }},
                  });
}

// The free notification asked for here lets Notification drop a source that is destroyed before
// the group.
void TIntDBRadioGroup::SetDataSource(TDataSource *Value) {
    FDataLink->SetDataSource(Value);
    if (Value)
        Value->FreeNotification(this);
}

void TIntDBRadioGroup::Notification(TComponent *AComponent, TOperation Operation) {
    TRadioGroup::Notification(AComponent, Operation);
    if (Operation == opRemove && FDataLink && AComponent == FDataLink->DataSource())
        FDataLink->SetDataSource(nullptr);
}

void TIntDBRadioGroup::BeforeDestruction() {
    FDataLink->SetDataSource(nullptr);
    TRadioGroup::BeforeDestruction();
}

TIntDBRadioGroup::TIntDBRadioGroup(TComponent *AOwner)
    : TRadioGroup(AOwner), FDataLink(std::make_unique<TFieldDataLink>()) {
    FDataLink->SetControl(this);
    FDataLink->SetVisualControl(true);
    FDataLink->OnDataChange = [this](TObject *) { DataChange(); };
    FDataLink->OnUpdateData = [this](TObject *) { UpdateData(); };
}

TIntDBRadioGroup::~TIntDBRadioGroup() { FDataLink->SetDataSource(nullptr); }

void TIntDBRadioGroup::SetItems(TStrings *Value) {
    TCustomRadioGroup::SetItems(Value);
    DataChange();
    // A value read while there were no buttons yet is shown now that they exist.
    if (FValue >= 0 && FValue < Items()->Count() && ItemIndex() != FValue) {
        // With FValue 2 read while Items was empty, DataChange ends at SetValue's equality test,
        // so the third button has to be checked directly.
        FSettingValue = true;
        SetItemIndex(FValue);
        FSettingValue = false;
    }
}

void TIntDBRadioGroup::SetValue(Integer V) {
    if (V == FValue)
        return;
    FSettingValue = true;
    // Lowers the flag on every way out, also when SetItemIndex, SetFocus or an OnChange handler
    // throws; a flag left up would make Click ignore the user for good.
    struct Reset {
        bool &F;
        ~Reset() { F = false; }
    } reset{FSettingValue};
    const Integer old = ItemIndex();
    // Focus follows the selection only if the old button had it, so a record change never pulls
    // the focus from another control.
    const bool focused = old >= 0 && old < ButtonCount() && Buttons(old)->Focused();
    if (V >= 0 && V < Items()->Count()) {
        SetItemIndex(V);
        if (focused && ItemIndex() >= 0 && ItemIndex() < ButtonCount() && Buttons(ItemIndex())->CanFocus())
            Buttons(ItemIndex())->SetFocus();
    }
    // FValue takes V even when no item has that number, which is how SetItems can show it later.
    FValue = V;
    Change();
}

void TIntDBRadioGroup::Change() { OnChange(this); }

void TIntDBRadioGroup::DataChange() { SetValue(Field() ? Field()->AsInteger() : -1); }

void TIntDBRadioGroup::UpdateData() {
    if (TField *f = Field())
        f->SetAsInteger(FValue);
}

bool TIntDBRadioGroup::CanModify() { return FDataLink->Edit(); }

void TIntDBRadioGroup::Click() {
    if (FSettingValue)
        return;
    TRadioGroup::Click();
    if (ItemIndex() >= 0)
        SetValue(ItemIndex());
    if (FDataLink->Editing())
        FDataLink->Modified();
}

void TIntDBRadioGroup::KeyPress(QChar &Key) {
    TRadioGroup::KeyPress(Key);
    if (Key == QLatin1Char(' ') || Key.unicode() == 8)
        FDataLink->Edit();
    else if (Key.unicode() == 27)
        FDataLink->Reset();
}

void TIntDBRadioGroup::Dispatch(TMessage &M) {
    if (M.Msg == CM_GETDATALINK) {
        M.Result = LRESULT(FDataLink.get());
        return;
    }
    if (M.Msg == CM_EXIT) {
        try {
            // The pending value is written before the inherited exit handling runs.
            FDataLink->UpdateRecord();
        } catch (...) {
            // A refused value brings the focus back to the checked button, or to the first one if
            // that cannot take it; the rethrow also skips the inherited CM_EXIT handling.
            const Integer i = ItemIndex();
            if (i >= 0 && i < ButtonCount() && Buttons(i)->CanFocus())
                Buttons(i)->SetFocus();
            else if (ButtonCount() > 0 && Buttons(0)->CanFocus())
                Buttons(0)->SetFocus();
            throw;
        }
    }
    TRadioGroup::Dispatch(M);
}

void RegisterIntDBRadioGroupClasses() {
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterClasses({TIntDBRadioGroup::ClassInfo()});
}
