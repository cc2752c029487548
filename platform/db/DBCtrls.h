#pragma once
// The data-aware standard controls: each shows one field of its data source's current record through a
// TFieldDataLink and writes the user's change back when the record is updated.
#include "platform/db/DataLinks.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Mask.h"
#include "platform/vcl/StdCtrls.h"

#include <memory>

class TField;

// The members every single-field control has; the link is created by the control's constructor.
#define QV_DB_FIELD_CONTROL                                                                                            \
public:                                                                                                                \
    TDataSource *DataSource() const {                                                                                  \
        return FDataLink->DataSource();                                                                                \
    }                                                                                                                  \
    void SetDataSource(TDataSource *Value);                                                                            \
    QString DataField() const {                                                                                        \
        return FDataLink->FieldName();                                                                                 \
    }                                                                                                                  \
    void SetDataField(const QString &Value) {                                                                          \
        FDataLink->SetFieldName(Value);                                                                                \
    }                                                                                                                  \
    TField *Field() const {                                                                                            \
        return FDataLink->Field();                                                                                     \
    }                                                                                                                  \
    TFieldDataLink *DataLink() const {                                                                                 \
        return FDataLink.get();                                                                                        \
    }                                                                                                                  \
    void Notification(TComponent *AComponent, TOperation Operation) override;                                          \
    /* Free takes the children and the window first: the link goes before them, while its callbacks are safe. */     \
    void BeforeDestruction() override;                                                                                 \
                                                                                                                       \
protected:                                                                                                             \
    std::unique_ptr<TFieldDataLink> FDataLink;

// A masked edit over the field: the field's EditMask is the edit's mask.
class TDBEdit : public TCustomMaskEdit {
    QV_OBJECT(TDBEdit, TCustomMaskEdit)
    QV_DB_FIELD_CONTROL
public:
    explicit TDBEdit(TComponent *AOwner);
    ~TDBEdit() override;
    bool ReadOnly() const { return FDataLink->ReadOnly(); }
    void SetReadOnly(bool Value);
    void Change() override;
    void Dispatch(TMessage &M) override;
    // Esc: the field's value again, selected.
    void Reset() override;
    // Typing first asks the link to edit.
    bool EditCanModify() override;

protected:
    void KeyDown(Word &Key, TShiftState Shift) override;
    void KeyPress(QChar &Key) override;
    void DoExit() override;

private:
    void DataChange();
    void EditingChange();
    void UpdateData();
    bool FFocused = false;
};

// Shows the field's display text as a label.
class TDBText : public TCustomLabel {
    QV_OBJECT(TDBText, TCustomLabel)
    QV_DB_FIELD_CONTROL
public:
    explicit TDBText(TComponent *AOwner);
    ~TDBText() override;

private:
    void DataChange();
};

class TDBCheckBox : public TCustomCheckBox {
    QV_OBJECT(TDBCheckBox, TCustomCheckBox)
    QV_DB_FIELD_CONTROL
public:
    explicit TDBCheckBox(TComponent *AOwner);
    ~TDBCheckBox() override;
    bool ReadOnly() const { return FDataLink->ReadOnly(); }
    void SetReadOnly(bool Value) { FDataLink->SetReadOnly(Value); }
    // Texts that mean checked and unchecked; several may be given separated by ';' (the first is written).
    const QString &ValueChecked() const { return FValueChecked; }
    void SetValueChecked(const QString &Value);
    const QString &ValueUnchecked() const { return FValueUnchecked; }
    void SetValueUnchecked(const QString &Value);
    bool IsValueCheckedStored() const { return FValueChecked != QStringLiteral("True"); }
    bool IsValueUncheckedStored() const { return FValueUnchecked != QStringLiteral("False"); }
    void Dispatch(TMessage &M) override;

protected:
    void Toggle() override;
    void KeyPress(QChar &Key) override;
    void DoExit() override;

private:
    void DataChange();
    void UpdateData();
    TCheckBoxState FieldState() const;
    QString FValueChecked, FValueUnchecked;
};

// The field behaviour the data-aware memo and rich edit share: their text is loaded from the field at once or, with
// AutoDisplay off, only on a double click or Enter.
namespace DBMemoField {
// Shown instead of the text while it is not loaded: "(label)"; without a field, the control's name at design time.
QString Placeholder(TField *Field, const TControl *Control);
// Whether a key pressed in the loaded text starts editing the record (the multi-line windows take a typed
// character on the key press itself).
bool KeyStartsEdit(Word Key, TShiftState Shift);
// A typed character. Loaded: typing starts editing (a refused edit drops the key), Esc resets the record. Not
// loaded: every key is dropped, and the result says whether it was Enter, which loads the text.
bool KeyPress(TFieldDataLink &Link, bool Loaded, QChar &Key);
// Leaving the control writes the record; when that fails the focus comes back and the error goes on.
void UpdateOnExit(TFieldDataLink &Link, TWinControl *Control);
} // namespace DBMemoField

// The data-aware memo and rich edit over their text control: AutoDisplay, and the keys, the double click and the
// leaving that load the text, start editing and write the record.
template <class TText> class TDBMemoBase : public TText {
public:
    using TText::TText;
    bool ReadOnly() const { return MemoLink().ReadOnly(); }
    void SetReadOnly(bool Value) {
        MemoLink().SetReadOnly(Value);
        EditingChange();
    }
    // Off: the text loads from the field only on a double click or Enter (LoadMemo).
    bool AutoDisplay() const { return FAutoDisplay; }
    void SetAutoDisplay(bool Value) {
        if (FAutoDisplay == Value)
            return;
        FAutoDisplay = Value;
        if (Value)
            LoadMemo();
    }
    virtual void LoadMemo() = 0;

protected:
    virtual TFieldDataLink &MemoLink() const = 0;
    // The text is read-only unless the record is being edited with the text loaded.
    virtual void EditingChange() = 0;
    void KeyDown(Word &Key, TShiftState Shift) override {
        TText::KeyDown(Key, Shift);
        if (FMemoLoaded && DBMemoField::KeyStartsEdit(Key, Shift))
            MemoLink().Edit();
    }
    void KeyPress(QChar &Key) override {
        TText::KeyPress(Key);
        if (!Key.isNull() && DBMemoField::KeyPress(MemoLink(), FMemoLoaded, Key))
            LoadMemo();
    }
    void DblClick() override {
        if (!FMemoLoaded)
            LoadMemo();
        TText::DblClick();
    }
    void DoExit() override {
        DBMemoField::UpdateOnExit(MemoLink(), this);
        TText::DoExit();
    }
    bool FAutoDisplay = true, FMemoLoaded = false;
};

class TDBMemo : public TDBMemoBase<TCustomMemo> {
    QV_OBJECT(TDBMemo, TCustomMemo)
    QV_DB_FIELD_CONTROL
public:
    explicit TDBMemo(TComponent *AOwner);
    ~TDBMemo() override;
    void LoadMemo() override;
    void Change() override;

protected:
    TFieldDataLink &MemoLink() const override { return *FDataLink; }
    void EditingChange() override;

private:
    void DataChange();
    void UpdateData();
};

class TDBComboBox : public TCustomComboBox {
    QV_OBJECT(TDBComboBox, TCustomComboBox)
    QV_DB_FIELD_CONTROL
public:
    explicit TDBComboBox(TComponent *AOwner);
    ~TDBComboBox() override;
    bool ReadOnly() const { return FDataLink->ReadOnly(); }
    void SetReadOnly(bool Value) { FDataLink->SetReadOnly(Value); }
    void Change() override;
    void Select() override;

protected:
    void KeyDown(Word &Key, TShiftState Shift) override;
    void KeyPress(QChar &Key) override;
    void DoExit() override;

private:
    void DataChange();
    void UpdateData();
    void SetComboText(const QString &Value);
    bool FSetting = false;
};

class TDBListBox : public TCustomListBox {
    QV_OBJECT(TDBListBox, TCustomListBox)
    QV_DB_FIELD_CONTROL
public:
    explicit TDBListBox(TComponent *AOwner);
    ~TDBListBox() override;
    bool ReadOnly() const { return FDataLink->ReadOnly(); }
    void SetReadOnly(bool Value) { FDataLink->SetReadOnly(Value); }
    void Click() override;

protected:
    void KeyDown(Word &Key, TShiftState Shift) override;
    void KeyPress(QChar &Key) override;
    void DoExit() override;

private:
    void DataChange();
    void UpdateData();
    bool FSetting = false;
};

// A radio group whose field holds the chosen button's entry of Values (or its caption when Values is short).
class TDBRadioGroup : public TCustomRadioGroup {
    QV_OBJECT(TDBRadioGroup, TCustomRadioGroup)
    QV_DB_FIELD_CONTROL
public:
    explicit TDBRadioGroup(TComponent *AOwner);
    ~TDBRadioGroup() override;
    bool ReadOnly() const { return FDataLink->ReadOnly(); }
    void SetReadOnly(bool Value) { FDataLink->SetReadOnly(Value); }
    TStrings *Values() const;
    void SetValues(TStrings *Value);
    void SetItems(TStrings *Value);
    const QString &Value() const { return FValue; }
    void SetValue(const QString &Value);
    bool CanModify() override;
    void Click() override;
    void Dispatch(TMessage &M) override;
    TNotifyEvent OnChange;

protected:
    void KeyPress(QChar &Key) override;
    virtual void Change();

private:
    void DataChange();
    void UpdateData();
    QString ButtonValue(Integer Index) const;
    std::unique_ptr<TStringList> FValues;
    QString FValue;
    bool FInSetValue = false;
};

// ---------------------------------------------------------------------------------------------------------------
// The navigator.

QV_ENUM(TNavigateBtn, nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh)
QV_SET(TButtonSet, TNavigateBtn)
QV_EVENT(ENavClick, void(TObject *, TNavigateBtn), "procedure(Sender: TObject; Button: TNavigateBtn)")

class TDBNavigator;

// The navigator's own link: it follows state and position only.
class TNavDataLink : public TDataLink {
    QV_OBJECT(TNavDataLink, TDataLink)
public:
    explicit TNavDataLink(TDBNavigator *ANav = nullptr) : FNavigator(ANav) {}

protected:
    void EditingChanged() override;
    void DataSetChanged() override;
    void ActiveChanged() override;

private:
    TDBNavigator *FNavigator;
};

class TDBNavigator : public TCustomPanel {
    QV_OBJECT(TDBNavigator, TCustomPanel)
public:
    explicit TDBNavigator(TComponent *AOwner);
    ~TDBNavigator() override;
    void BeforeDestruction() override;

    TDataSource *DataSource() const { return FDataLink->DataSource(); }
    void SetDataSource(TDataSource *Value);
    TButtonSet VisibleButtons() const { return FVisibleButtons; }
    void SetVisibleButtons(TButtonSet Value);
    bool ConfirmDelete() const { return FConfirmDelete; }
    void SetConfirmDelete(bool Value) { FConfirmDelete = Value; }
    bool Flat() const { return FFlat; }
    void SetFlat(bool Value);
    // One hint per button in button order; an empty or missing line keeps the button's own hint.
    TStrings *Hints() const;
    void SetHints(TStrings *Value);
    TSpeedButton *Buttons(TNavigateBtn Index) const { return FButtons[size_t(Index)]; }
    // What a click on the button does.
    virtual void BtnClick(TNavigateBtn Index);
    void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;
    void Notification(TComponent *AComponent, TOperation Operation) override;
    void GetChildren(const TGetChildProc &Proc, TComponent *Root) override;
    void Loaded() override;

    ENavClick BeforeAction, OnClick;

    // For the link.
    void UpdateButtons();

private:
    void ApplyHints();
    void ArrangeButtons();
    std::unique_ptr<TNavDataLink> FDataLink;
    TSpeedButton *FButtons[10] = {};
    TButtonSet FVisibleButtons;
    std::unique_ptr<TStringList> FHints;
    bool FConfirmDelete = true, FFlat = false;
};

// Registers the data-aware controls for reading form text.
void RegisterDBCtrlsClasses();
