/*
 * Ties standard controls to a dataset field through a TFieldDataLink, and a row of buttons to a
 * whole dataset. Field values come in when the link raises OnDataChange, which runs the control's
 * DataChange; edits go back when leaving the control calls UpdateRecord and the link asks
 * UpdateData for the value. Input handlers ask the link to Edit and report changes with Modified.
 * Flags such as FSetting and FInSetValue mark changes made by the code itself, so loading a record
 * is not taken for user input. Controls detach the link from its source before they are destroyed.
 */
#include "platform/db/DBCtrls.h"
#include "platform/db/DBImage.h"
#include "platform/db/DBRichEdit.h"

#include "platform/classes/Classes.h"
#include "platform/db/DataSet.h"
#include "platform/db/Fields.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdPublish.h"
#include "platform/vcl/WinApi.h"

#include <QPainter>
#include <QPlainTextEdit>

QV_UNIT(DBCtrls)

namespace {

// Hooks a control's handlers to its field link.
template <class C> void BindLink(TFieldDataLink &L, C *Control) {
    L.SetControl(Control);
    L.SetVisualControl(true);
}

// Writes the control's pending change to the field; on failure the control keeps the focus and the error goes on.
template <class C> void UpdateRecordOrRefocus(TFieldDataLink &L, C *Control) {
    try {
        L.UpdateRecord();
    } catch (...) {
        // SetFocus is tried only when the control can take the focus; otherwise a second error
        // could replace the one being reported.
        if (Control->CanFocus())
            Control->SetFocus();
        throw;
    }
}

// Printable characters start at 32; 8 is Backspace, which changes text as well. Other control
// characters, such as Escape at 27, are left for the callers to handle.
bool IsTypingKey(QChar Key) { return Key.unicode() >= 32 || Key.unicode() == 8; }

// One of the ';'-separated texts of List, compared without case.
bool MatchesOneOf(const QString &Text, const QString &List) {
    const QStringList parts = List.split(QLatin1Char(';'));
    for (const QString &p : parts)
        if (p.trimmed().compare(Text, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The first entry is the one written to the field, so for "Y;Yes" it is "Y", while MatchesOneOf
// accepts both when reading.
QString FirstOf(const QString &List) { return List.section(QLatin1Char(';'), 0, 0).trimmed(); }

} // namespace

// Stands in for contents that are not loaded: the field's label in brackets, or its name when the
// label is empty. Without a field the control's own name appears, and only at design time.
QString DBMemoField::Placeholder(TField *Field, const TControl *Control) {
    if (Field)
        return QStringLiteral("(%1)").arg(Field->DisplayLabel().isEmpty() ? Field->FieldName() : Field->DisplayLabel());
    return Control->IsDesigning() ? Control->Name() : QString();
}

// Takes virtual key codes, not characters. Delete and Shift+Insert count whatever else is held
// down. The others must come without Ctrl or Alt, so Ctrl+C can copy without putting the record
// into edit state.
bool DBMemoField::KeyStartsEdit(Word Key, TShiftState Shift) {
    if (Key == VK_DELETE || (Key == VK_INSERT && Shift.Contains(ssShift)))
        return true;
    return !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt) &&
           (Key == VK_SPACE || Key == VK_RETURN || Key == VK_BACK || (Key >= '0' && Key <= 'Z') ||
            (Key >= VK_NUMPAD0 && Key <= VK_DIVIDE) || Key >= VK_OEM_1);
}

// A true result means Enter was pressed on contents that are not loaded yet, which the caller can
// take as the request to load them. Until then each key is swallowed, so nothing can be typed into
// the placeholder.
bool DBMemoField::KeyPress(TFieldDataLink &Link, bool Loaded, QChar &Key) {
    if (!Loaded) {
        const bool enter = Key.unicode() == 13;
        Key = QChar();
        return enter;
    }
    // Besides typed characters this covers Enter, line feed, Tab, paste (22) and cut (24), which
    // all alter the text. If the link refuses to edit, the key is dropped.
    if (IsTypingKey(Key) || Key.unicode() == 13 || Key.unicode() == 10 || Key.unicode() == 9 || Key.unicode() == 22 ||
        Key.unicode() == 24) {
        if (!Link.Edit())
            Key = QChar();
    } else if (Key.unicode() == 27) {
        Link.Reset();
        Key = QChar();
    }
    return false;
}

void DBMemoField::UpdateOnExit(TFieldDataLink &Link, TWinControl *Control) { UpdateRecordOrRefocus(Link, Control); }

// Generates the data source handling shared by the field controls. A link whose source is fixed
// refuses a new one except while loading. FreeNotification makes the source announce its removal,
// upon which Notification drops it, so no dangling pointer is left. BeforeDestruction detaches the
// link ahead of the inherited work, since its callbacks would otherwise reach a control being torn
// down.
#define QV_DB_FIELD_CONTROL_IMPL(C)                                                                                    \
    void C::SetDataSource(TDataSource *Value) {                                                                        \
        if (FDataLink->DataSourceFixed() && !ComponentState().Contains(csLoading))                       \
            throw EComponentError(QStringLiteral("Operation not allowed in a DBCtrlGrid"));                            \
        FDataLink->SetDataSource(Value);                                                                               \
        if (Value)                                                                                                     \
            Value->FreeNotification(this);                                                                             \
    }                                                                                                                  \
    void C::Notification(TComponent *AComponent, TOperation Operation) {                                               \
        inherited::Notification(AComponent, Operation);                                                                \
        if (Operation == opRemove && FDataLink && AComponent == FDataLink->DataSource())                               \
            FDataLink->SetDataSource(nullptr);                                                                         \
    }                                                                                                                  \
    void C::BeforeDestruction() {                                                                                      \
        FDataLink->SetDataSource(nullptr);                                                                             \
        inherited::BeforeDestruction();                                                                                \
    }

// Expands to entries of a TOwnProps list and expects a publisher named P in scope. It already ends
// with a comma, so none may follow its use.
#define QV_DB_PUBLISH_LINK(C)                                                                                          \
    {"DataField", [&] { P.Str("DataField", &C::DataField, &C::SetDataField, TypeInfo_WideString()); }},                \
        {"DataSource", [&] { P.Object("DataSource", &C::DataSource, &C::SetDataSource); }},                            \
        {"ReadOnly", [&] { P.Bool("ReadOnly", &C::ReadOnly, &C::SetReadOnly, false); }},

// ---------------------------------------------------------------------------------------------------------------
// TDBEdit.

QV_PUBLISHED(TDBEdit) {
    // The lambdas capture P by reference and add nothing by themselves; a property enters the
    // table when its lambda is called. They must not be kept beyond this function.
    PublishCommon(P, "Color ParentColor OnChange OnClick OnDblClick " QV_COMMON_WIN, clWindow,
                  TOwnProps{
        QV_DB_PUBLISH_LINK(TDBEdit)
        {"AutoSelect", [&] { P.Bool("AutoSelect", &TCustomEdit::AutoSelect, &TCustomEdit::SetAutoSelect, true); }},
        {"AutoSize", [&] { P.Bool("AutoSize", &TCustomEdit::AutoSize, &TCustomEdit::SetAutoSize, true); }},
        {"BorderStyle", [&] { P.Prop("BorderStyle", TypeInfo_TBorderStyle(), &TCustomEdit::BorderStyle, &TCustomEdit::SetBorderStyle).Default(bsSingle); }},
        {"CharCase", [&] { P.Enum("CharCase", &TCustomEdit::CharCase, &TCustomEdit::SetCharCase, ecNormal); }},
        {"HideSelection", [&] { P.Bool("HideSelection", &TCustomEdit::HideSelection, &TCustomEdit::SetHideSelection, true); }},
        {"MaxLength", [&] { P.Int("MaxLength", &TCustomMaskEdit::MaxLength, &TCustomMaskEdit::SetMaxLength, 0); }},
        {"OEMConvert", [&] { P.Bool("OEMConvert", &TCustomEdit::OEMConvert, &TCustomEdit::SetOEMConvert, false); }},
        {"PasswordChar", [&] { P.Prop("PasswordChar", TypeInfo_Char(), &TCustomEdit::PasswordChar, &TCustomEdit::SetPasswordChar).Default(0); }},
        {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true); }},
        {"OnChange", [&] { P.Event("OnChange", &TCustomEdit::OnChange); }},
                  }, false);
}
QV_DB_FIELD_CONTROL_IMPL(TDBEdit)

TDBEdit::TDBEdit(TComponent *AOwner) : TCustomMaskEdit(AOwner), FDataLink(std::make_unique<TFieldDataLink>()) {
    // Read-only until the link is editing: typing first asks the link to edit.
    TCustomEdit::SetReadOnly(true);
    BindLink(*FDataLink, this);
    // The handlers capture this, which is valid because the control owns the link and detaches it
    // in the destructor.
    FDataLink->OnDataChange = [this](TObject *) { DataChange(); };
    FDataLink->OnEditingChange = [this](TObject *) { EditingChange(); };
    FDataLink->OnUpdateData = [this](TObject *) { UpdateData(); };
}

TDBEdit::~TDBEdit() { FDataLink->SetDataSource(nullptr); }

// Only the link stores the setting. The window's own read-only state follows from whether the link
// is editing, so passing false does not make the box writable at once.
void TDBEdit::SetReadOnly(bool Value) {
    FDataLink->SetReadOnly(Value);
    EditingChange();
}

// Reloads the box from the field. Mask and length limit are applied before the text, so the new
// value is shown under the rules of the field it belongs to and not those of the previous one.
void TDBEdit::DataChange() {
    TField *f = Field();
    if (f) {
        if (f->EditMask() != EditMask())
            SetEditMask(f->EditMask());
        const bool isString = f->DataType() == ftString || f->DataType() == ftWideString ||
                              f->DataType() == ftFixedChar;
        // Size is a number of characters only for the string types. For other fields 0 lifts the
        // limit, so a number is not cut to its storage size.
        SetMaxLength(isString ? f->Size() : 0);
        // The focused editor shows the editing text, otherwise the display text.
        // Setting the same text again would lose the user's selection.
        if (FFocused && FDataLink->CanModify()) {
            const QString text = f->Text();
            if (text != Text())
                SetText(text);
        } else {
            const QString text = f->DisplayText();
            if (text != EditText())
                SetEditText(text);
        }
    } else {
        // Without a field the traces of the last one are removed: its mask, its length limit and
        // its text.
        if (!EditMask().isEmpty())
            SetEditMask(QString());
        SetMaxLength(0);
        SetEditText(IsDesigning() ? Name() : QString());
    }
    // Text loaded from the field is not a user's change, so the flag is cleared after the text is
    // set.
    SetModified(false);
}

// Keeps the window read-only exactly while the link is not editing.
void TDBEdit::EditingChange() { TCustomEdit::SetReadOnly(!FDataLink->Editing()); }

void TDBEdit::UpdateData() {
    TField *f = Field();
    if (!f)
        return;
    // An incomplete masked text raises here, and the edit keeps the focus.
    ValidateEdit();
    f->SetText(Text());
}

// The link is told first, so a handler run by the inherited Change already finds it marked as
// modified.
void TDBEdit::Change() {
    FDataLink->Modified();
    TCustomMaskEdit::Change();
}

// The answer is the link's own: it enters edit state if it can, and false means the text must stay
// as it is.
bool TDBEdit::EditCanModify() { return FDataLink->Edit(); }

void TDBEdit::Reset() {
    FDataLink->Reset();
    SelectAll();
}

// The inherited call comes first because a handler may replace Key, and the test must see the
// final key. A refused Edit needs no handling: the link is then not editing, and the box stays
// read-only.
void TDBEdit::KeyDown(Word &Key, TShiftState Shift) {
    TCustomMaskEdit::KeyDown(Key, Shift);
    // Deleting and pasting change the text too.
    if (Key == VK_DELETE || (Key == VK_INSERT && Shift.Contains(ssShift)))
        FDataLink->Edit();
}

void TDBEdit::KeyPress(QChar &Key) {
    TField *f = Field();
    // A masked edit puts the character in at once, so the field refuses it before the mask sees it.
    if (IsMasked() && Key.unicode() >= 32 && f && !f->IsValidChar(Key)) {
        MessageBeep(0);
        Key = QChar();
        return;
    }
    // The key is tested again afterwards because the inherited call can change it. A key that was
    // already used up comes back null and ends the work below, so it does not ask for edit state a
    // second time.
    TCustomMaskEdit::KeyPress(Key);
    if (Key.unicode() >= 32 && f && !f->IsValidChar(Key)) {
        MessageBeep(0);
        Key = QChar();
    }
    if (Key.isNull())
        return;
    // Paste (22) and cut (24) change the text without being typing keys. If the link refuses to
    // edit, the key is cleared and the text stays.
    if (IsTypingKey(Key) || Key.unicode() == 22 || Key.unicode() == 24) {
        if (!FDataLink->Edit())
            Key = QChar();
    } else if (Key.unicode() == 27) {
        Reset();
        Key = QChar();
    }
}

// The order matters. If the record update raises, FFocused stays true and the typed text remains
// for correction. After success FFocused is cleared before DataChange, which then replaces the
// editing text with the display text, say "1234.5" with "1,234.50".
void TDBEdit::DoExit() {
    UpdateRecordOrRefocus(*FDataLink, this);
    FFocused = false;
    DataChange();
    TCustomMaskEdit::DoExit();
}

void TDBEdit::Dispatch(TMessage &M) {
    if (M.Msg == CM_ENTER) {
        FFocused = true;
        // The edit shows the field's editing text while it has the focus.
        if (!FDataLink->Editing() || !FDataLink->IsModified())
            DataChange();
    }
    // Leaving validates through the record update (DoExit), not through the mask on its own.
    if (M.Msg == CM_EXIT && IsMasked()) {
        // Calls the grandparent's Dispatch on purpose, which skips the handling of this message in
        // TCustomMaskEdit. CheckCursor is called here and the return keeps the message from being
        // processed twice.
        TCustomEdit::Dispatch(M);
        CheckCursor();
        return;
    }
    TCustomMaskEdit::Dispatch(M);
}

// ---------------------------------------------------------------------------------------------------------------
// TDBText.

QV_PUBLISHED(TDBText) {
    // DataField and DataSource are listed by hand because the label only displays, so the shared
    // link macro with its ReadOnly entry does not fit.
    PublishCommon(P, "Align Anchors BiDiMode Color Constraints DragCursor DragKind DragMode Enabled Font "
                     "ParentBiDiMode ParentColor ParentFont ParentShowHint PopupMenu ShowHint Visible OnClick "
                     "OnContextPopup OnDblClick OnDragDrop OnDragOver OnEndDock OnEndDrag " QV_COMMON_MOUSE
                     " OnStartDock OnStartDrag",
                  clBtnFace,
                  TOwnProps{
        {"Alignment", [&] { P.Enum("Alignment", &TCustomLabel::Alignment, &TCustomLabel::SetAlignment, taLeftJustify); }},
        {"AutoSize", [&] { P.Bool("AutoSize", &TCustomLabel::AutoSize, &TCustomLabel::SetAutoSize, false); }},
        {"DataField", [&] { P.Str("DataField", &TDBText::DataField, &TDBText::SetDataField, TypeInfo_WideString()); }},
        {"DataSource", [&] { P.Object("DataSource", &TDBText::DataSource, &TDBText::SetDataSource); }},
        {"Layout", [&] { P.Enum("Layout", &TCustomLabel::Layout, &TCustomLabel::SetLayout, tlTop); }},
        {"Transparent", [&] { P.Bool("Transparent", &TCustomLabel::Transparent, &TCustomLabel::SetTransparent, false); }},
        {"WordWrap", [&] { P.Bool("WordWrap", &TCustomLabel::WordWrap, &TCustomLabel::SetWordWrap, false); }},
                  });
}
QV_DB_FIELD_CONTROL_IMPL(TDBText)

TDBText::TDBText(TComponent *AOwner) : TCustomLabel(AOwner), FDataLink(std::make_unique<TFieldDataLink>()) {
    // Field text may contain an ampersand. With accelerators on, "A&B" would be drawn as "AB" with
    // an underlined B.
    SetShowAccelChar(false);
    SetAutoSize(false);
    BindLink(*FDataLink, this);
    // Only the incoming direction is connected: with no update handler the label never writes to
    // the field.
    FDataLink->OnDataChange = [this](TObject *) { DataChange(); };
}

TDBText::~TDBText() { FDataLink->SetDataSource(nullptr); }

void TDBText::DataChange() {
    if (TField *f = Field())
        SetCaption(f->DisplayText());
    else
        SetCaption(IsDesigning() ? Name() : QString());
}

// ---------------------------------------------------------------------------------------------------------------
// TDBCheckBox.

QV_PUBLISHED(TDBCheckBox) {
    PublishCommon(P, "Caption Color ParentColor OnClick " QV_COMMON_WIN, clBtnFace,
                  TOwnProps{
        QV_DB_PUBLISH_LINK(TDBCheckBox)
        {"Alignment", [&] { P.Prop("Alignment", TypeInfo_TLeftRight(), &TCustomCheckBox::Alignment, &TCustomCheckBox::SetAlignment).Default(taRightJustify); }},
        {"AllowGrayed", [&] { P.Bool("AllowGrayed", &TCustomCheckBox::AllowGrayed, &TCustomCheckBox::SetAllowGrayed, false); }},
        {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true); }},
        {"ValueChecked", [&] { P.Str("ValueChecked", &TDBCheckBox::ValueChecked, &TDBCheckBox::SetValueChecked).Stored(&TDBCheckBox::IsValueCheckedStored); }},
        {"ValueUnchecked", [&] { P.Str("ValueUnchecked", &TDBCheckBox::ValueUnchecked, &TDBCheckBox::SetValueUnchecked).Stored(&TDBCheckBox::IsValueUncheckedStored); }},
        {"WordWrap", [&] { P.Bool("WordWrap", &TButtonControl::WordWrap, &TButtonControl::SetWordWrap, false); }},
                  });
}
QV_DB_FIELD_CONTROL_IMPL(TDBCheckBox)

TDBCheckBox::TDBCheckBox(TComponent *AOwner)
    : TCustomCheckBox(AOwner), FDataLink(std::make_unique<TFieldDataLink>()),
      FValueChecked(QStringLiteral("True")), FValueUnchecked(QStringLiteral("False")) {
    // Starts unchecked, although FieldState answers grayed when there is no field; the first
    // DataChange brings the two in line.
    FState = cbUnchecked;
    BindLink(*FDataLink, this);
    FDataLink->OnDataChange = [this](TObject *) { DataChange(); };
    FDataLink->OnUpdateData = [this](TObject *) { UpdateData(); };
}

TDBCheckBox::~TDBCheckBox() { FDataLink->SetDataSource(nullptr); }

// The list is part of how the field's text is interpreted, so the state is worked out again: the
// same "Y" may now mean checked.
void TDBCheckBox::SetValueChecked(const QString &Value) {
    FValueChecked = Value;
    DataChange();
}

void TDBCheckBox::SetValueUnchecked(const QString &Value) {
    FValueUnchecked = Value;
    DataChange();
}

// Maps the field to one of three states. No field, a null value and a text found in neither list
// all give grayed. The checked list is searched first, so a text present in both counts as
// checked.
TCheckBoxState TDBCheckBox::FieldState() const {
    TField *f = Field();
    if (!f || f->IsNull())
        return cbGrayed;
    // A boolean field bypasses the lists, so ValueChecked and ValueUnchecked have no effect on it.
    if (f->DataType() == ftBoolean)
        return f->AsBoolean() ? cbChecked : cbUnchecked;
    const QString text = f->Text();
    if (MatchesOneOf(text, FValueChecked))
        return cbChecked;
    if (MatchesOneOf(text, FValueUnchecked))
        return cbUnchecked;
    return cbGrayed;
}

void TDBCheckBox::DataChange() { SetState(FieldState()); }

void TDBCheckBox::UpdateData() {
    TField *f = Field();
    if (!f)
        return;
    // Grayed is stored as null, the reverse of FieldState. For text fields the first entry of the
    // matching list is written, so a field that held "Yes" under "Y;Yes" becomes "Y" once the box
    // is changed and stored.
    if (State() == cbGrayed)
        f->Clear();
    else if (f->DataType() == ftBoolean)
        f->SetAsBoolean(Checked());
    else
        f->SetText(FirstOf(Checked() ? FValueChecked : FValueUnchecked));
}

void TDBCheckBox::Toggle() {
    // Edit comes first because it can reload the control from the field, which would undo a toggle
    // already made. When it is refused the box does not change.
    if (FDataLink->Edit()) {
        TCustomCheckBox::Toggle();
        FDataLink->Modified();
    }
}

void TDBCheckBox::KeyPress(QChar &Key) {
    TCustomCheckBox::KeyPress(Key);
    // Space and Backspace only open the edit state here, and the key is passed on unchanged.
    // Escape drops the pending change.
    if (Key == QLatin1Char(' ') || Key.unicode() == 8) {
        FDataLink->Edit();
    } else if (Key.unicode() == 27) {
        FDataLink->Reset();
    }
}

void TDBCheckBox::DoExit() {
    UpdateRecordOrRefocus(*FDataLink, this);
    TCustomCheckBox::DoExit();
}

void TDBCheckBox::Dispatch(TMessage &M) { TCustomCheckBox::Dispatch(M); }

// ---------------------------------------------------------------------------------------------------------------
// TDBMemo.

QV_PUBLISHED(TDBMemo) {
    PublishCommon(P, "Align Color ParentColor OnChange OnClick OnDblClick " QV_COMMON_WIN, clWindow,
                  TOwnProps{
        QV_DB_PUBLISH_LINK(TDBMemo)
        {"Alignment", [&] { P.Enum("Alignment", &TCustomMemo::Alignment, &TCustomMemo::SetAlignment, taLeftJustify); }},
        {"AutoDisplay", [&] { P.Bool("AutoDisplay", &TDBMemo::AutoDisplay, &TDBMemo::SetAutoDisplay, true); }},
        {"BorderStyle", [&] { P.Prop("BorderStyle", TypeInfo_TBorderStyle(), &TCustomEdit::BorderStyle, &TCustomEdit::SetBorderStyle).Default(bsSingle); }},
        {"HideSelection", [&] { P.Bool("HideSelection", &TCustomEdit::HideSelection, &TCustomEdit::SetHideSelection, true); }},
        {"MaxLength", [&] { P.Int("MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength, 0); }},
        {"OEMConvert", [&] { P.Bool("OEMConvert", &TCustomEdit::OEMConvert, &TCustomEdit::SetOEMConvert, false); }},
        {"ScrollBars", [&] { P.Enum("ScrollBars", &TCustomMemo::ScrollBars, &TCustomMemo::SetScrollBars, ssNone); }},
        {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true); }},
        {"WantReturns", [&] { P.Bool("WantReturns", &TCustomMemo::WantReturns, &TCustomMemo::SetWantReturns, true); }},
        {"WantTabs", [&] { P.Bool("WantTabs", &TCustomMemo::WantTabs, &TCustomMemo::SetWantTabs, false); }},
        {"WordWrap", [&] { P.Bool("WordWrap", &TCustomMemo::WordWrap, &TCustomMemo::SetWordWrap, true); }},
        {"OnChange", [&] { P.Event("OnChange", &TCustomEdit::OnChange); }},
                  }, false);
}
QV_DB_FIELD_CONTROL_IMPL(TDBMemo)

TDBMemo::TDBMemo(TComponent *AOwner) : TDBMemoBase(AOwner), FDataLink(std::make_unique<TFieldDataLink>()) {
    TCustomEdit::SetReadOnly(true);
    BindLink(*FDataLink, this);
    FDataLink->OnDataChange = [this](TObject *) { DataChange(); };
    FDataLink->OnEditingChange = [this](TObject *) { EditingChange(); };
    FDataLink->OnUpdateData = [this](TObject *) { UpdateData(); };
}

TDBMemo::~TDBMemo() { FDataLink->SetDataSource(nullptr); }

// Fetches the field's text once for each record. FMemoLoaded separates real contents from the
// placeholder and is cleared by DataChange. Calling this again, or without a field, does nothing.
void TDBMemo::LoadMemo() {
    TField *f = Field();
    if (FMemoLoaded || !f)
        return;
    const QString text = f->AsString();
    // The window's line ends are folded to \n for the comparison, so a field holding "a\nb" equals
    // a memo showing "a\r\nb" and the text, with its caret, is left in place.
    if (text != QString(Text()).replace(QLatin1String("\r\n"), QLatin1String("\n")))
        SetText(text);
    // Set after SetText: Change reports to the link only when the flag is on, so a change raised
    // by loading is not taken for an edit. EditingChange follows because it needs the new value.
    FMemoLoaded = true;
    EditingChange();
}

void TDBMemo::DataChange() {
    TField *f = Field();
    if (f) {
        // A new record makes the shown contents stale, so the flag is dropped before LoadMemo,
        // which would otherwise return at once.
        FMemoLoaded = false;
        if (FAutoDisplay)
            LoadMemo();
        else
            SetText(DBMemoField::Placeholder(f, this));
    } else {
        SetText(DBMemoField::Placeholder(nullptr, this));
        FMemoLoaded = false;
    }
    SetModified(false);
}

void TDBMemo::EditingChange() {
    // Both conditions are needed: in edit state without loaded contents the user would be typing
    // into the placeholder.
    const bool readOnly = !(FDataLink->Editing() && FMemoLoaded);
    TCustomEdit::SetReadOnly(readOnly);
    // The edit's setter reaches only a single-line window.
    if (QPlainTextEdit *t = TextEdit())
        t->setReadOnly(readOnly);
}

void TDBMemo::UpdateData() {
    if (TField *f = Field())
        f->SetAsString(Text());
}

void TDBMemo::Change() {
    // Replacing the placeholder is not an edit of the field, so the link hears only about changes
    // to loaded text.
    if (FMemoLoaded)
        FDataLink->Modified();
    TCustomMemo::Change();
}

// ---------------------------------------------------------------------------------------------------------------
// TDBComboBox.

QV_PUBLISHED(TDBComboBox) {
    PublishCommon(P, "Color ParentColor OnChange OnClick OnDblClick " QV_COMMON_WIN, clWindow,
                  TOwnProps{
        QV_DB_PUBLISH_LINK(TDBComboBox)
        {"CharCase", [&] { P.Enum("CharCase", &TCustomComboBox::CharCase, &TCustomComboBox::SetCharCase, ecNormal); }},
        {"DropDownCount", [&] { P.Int("DropDownCount", &TCustomComboBox::DropDownCount, &TCustomComboBox::SetDropDownCount, 8); }},
        {"ItemHeight", [&] { P.Int("ItemHeight", &TCustomComboBox::ItemHeight, &TCustomComboBox::SetItemHeight, 16); }},
        {"Items", [&] { P.Object("Items", &TCustomComboBox::Items, &TCustomComboBox::SetItems); }},
        {"MaxLength", [&] { P.Int("MaxLength", &TCustomComboBox::MaxLength, &TCustomComboBox::SetMaxLength, 0); }},
        {"Sorted", [&] { P.Bool("Sorted", &TCustomComboBox::Sorted, &TCustomComboBox::SetSorted, false); }},
        {"Style", [&] { P.Enum("Style", &TCustomComboBox::Style, &TCustomComboBox::SetStyle, csDropDown); }},
        {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true); }},
        {"OnChange", [&] { P.Event("OnChange", &TCustomComboBox::OnChange); }},
        {"OnDropDown", [&] { P.Event("OnDropDown", &TCustomComboBox::OnDropDown); }},
                  }, false);
}
QV_DB_FIELD_CONTROL_IMPL(TDBComboBox)

TDBComboBox::TDBComboBox(TComponent *AOwner)
    : TCustomComboBox(AOwner), FDataLink(std::make_unique<TFieldDataLink>()) {
    BindLink(*FDataLink, this);
    FDataLink->OnDataChange = [this](TObject *) { DataChange(); };
    FDataLink->OnUpdateData = [this](TObject *) { UpdateData(); };
}

TDBComboBox::~TDBComboBox() { FDataLink->SetDataSource(nullptr); }

// FSetting is raised for the duration so that Change and Select do not treat this as user input.
// The local struct lowers it on every way out, including an exception.
void TDBComboBox::SetComboText(const QString &Value) {
    FSetting = true;
    struct Reset {
        bool &F;
        ~Reset() { F = false; }
    } reset{FSetting};
    if (Style() == csDropDownList) {
        // A value that is not in the list gives index -1, which shows no selection; this style has
        // no free text to display it in.
        SetItemIndex(Items()->IndexOf(Value));
    } else {
        SetText(Value);
    }
}

void TDBComboBox::DataChange() {
    // While the list is open a reload would move the selection under the user's hand, so the
    // refresh is skipped.
    if (!DroppedDown())
        SetComboText(Field() ? Field()->Text() : (IsDesigning() ? Name() : QString()));
}

void TDBComboBox::UpdateData() {
    if (TField *f = Field()) {
        const Integer i = ItemIndex();
        // In the list style the value is that of the selected item, and no selection writes an
        // empty text. The other styles take whatever the edit part holds.
        f->SetText(Style() == csDropDownList ? (i >= 0 ? Items()->Strings(i) : QString()) : Text());
    }
}

void TDBComboBox::Change() {
    // Text set by SetComboText arrives here as well; without the test, showing a record would put
    // the dataset into edit state.
    if (!FSetting) {
        FDataLink->Edit();
        FDataLink->Modified();
    }
    TCustomComboBox::Change();
}

// The choice is copied before the link is asked to edit, because entering edit state can run
// DataChange and put the old value back. It is then restored under FSetting and reported as
// modified.
void TDBComboBox::Select() {
    if (!FSetting) {
        const Integer chosen = ItemIndex();
        const QString text = Text();
        // Choosing the value the field already has (a click on the shown item) changes nothing: no edit.
        const QString value = Style() == csDropDownList ? (chosen >= 0 ? Items()->Strings(chosen) : QString()) : text;
        if (!FDataLink->Editing() && Field() && value == Field()->Text()) {
            // The inherited Select still runs so that its events fire, but under FSetting, which
            // keeps a Change caused by it from starting an edit.
            FSetting = true;
            struct Reset {
                bool &F;
                ~Reset() { F = false; }
            } reset{FSetting};
            TCustomComboBox::Select();
            return;
        }
        if (FDataLink->Edit()) {
            FSetting = true;
            if (Style() == csDropDownList)
                SetItemIndex(chosen);
            else
                SetText(text);
            FSetting = false;
            FDataLink->Modified();
        } else
            DataChange();
    }
    TCustomComboBox::Select();
}

void TDBComboBox::KeyDown(Word &Key, TShiftState Shift) {
    TCustomComboBox::KeyDown(Key, Shift);
    // The codes from 32 to 'z' take in letters, digits and the navigation keys. When editing is
    // refused only the arrows, Delete and Backspace are cancelled here; characters are stopped in
    // KeyPress, which sees them next.
    if (Key == VK_BACK || Key == VK_DELETE || Key == VK_UP || Key == VK_DOWN || (Key >= 32 && Key <= 'z')) {
        if (!FDataLink->Edit() && (Key == VK_UP || Key == VK_DOWN || Key == VK_DELETE || Key == VK_BACK))
            Key = 0;
    }
}

void TDBComboBox::KeyPress(QChar &Key) {
    TCustomComboBox::KeyPress(Key);
    TField *f = Field();
    // A character the field cannot hold is cleared before the link is asked, so a rejected key
    // does not start an edit.
    if (Key.unicode() >= 32 && f && !f->IsValidChar(Key)) {
        MessageBeep(0);
        Key = QChar();
    }
    if (Key.unicode() == 27) {
        FDataLink->Reset();
        Key = QChar();
    } else if (!Key.isNull() && IsTypingKey(Key) && !FDataLink->Edit()) {
        Key = QChar();
    }
}

// Writing comes before the inherited exit, so an exit handler runs only after the field has
// accepted the value.
void TDBComboBox::DoExit() {
    UpdateRecordOrRefocus(*FDataLink, this);
    TCustomComboBox::DoExit();
}

// ---------------------------------------------------------------------------------------------------------------
// TDBListBox.

QV_PUBLISHED(TDBListBox) {
    PublishCommon(P, "Align Color ParentColor OnClick OnDblClick " QV_COMMON_WIN, clWindow,
                  TOwnProps{
        QV_DB_PUBLISH_LINK(TDBListBox)
        {"BorderStyle", [&] { P.Prop("BorderStyle", TypeInfo_TBorderStyle(), &TCustomListBox::BorderStyle, &TCustomListBox::SetBorderStyle).Default(bsSingle); }},
        {"IntegralHeight", [&] { P.Bool("IntegralHeight", &TCustomListBox::IntegralHeight, &TCustomListBox::SetIntegralHeight, false); }},
        {"ItemHeight", [&] { P.Int("ItemHeight", &TCustomListBox::ItemHeight, &TCustomListBox::SetItemHeight, 16); }},
        {"Items", [&] { P.Object("Items", &TCustomListBox::Items, &TCustomListBox::SetItems); }},
        {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true); }},
                  }, false);
}
QV_DB_FIELD_CONTROL_IMPL(TDBListBox)

TDBListBox::TDBListBox(TComponent *AOwner) : TCustomListBox(AOwner), FDataLink(std::make_unique<TFieldDataLink>()) {
    BindLink(*FDataLink, this);
    FDataLink->OnDataChange = [this](TObject *) { DataChange(); };
    FDataLink->OnUpdateData = [this](TObject *) { UpdateData(); };
}

TDBListBox::~TDBListBox() { FDataLink->SetDataSource(nullptr); }

void TDBListBox::DataChange() {
    // Selecting an item by code may raise Click. The flag makes Click skip the edit part, so
    // moving through records does not modify them.
    FSetting = true;
    struct Reset {
        bool &F;
        ~Reset() { F = false; }
    } reset{FSetting};
    // A text that is not among the items, or no field at all, leaves nothing selected.
    SetItemIndex(Field() ? Items()->IndexOf(Field()->Text()) : -1);
}

void TDBListBox::UpdateData() {
    if (TField *f = Field()) {
        const Integer i = ItemIndex();
        // With no selection the field receives an empty text.
        f->SetText(i >= 0 ? Items()->Strings(i) : QString());
    }
}

void TDBListBox::Click() {
    if (!FSetting) {
        // A choice the link cannot take goes back to the field's value; entering edit state shows the record
        // again, so the choice is put back after it.
        const Integer chosen = ItemIndex();
        if (FDataLink->Edit()) {
            FSetting = true;
            SetItemIndex(chosen);
            FSetting = false;
            FDataLink->Modified();
        } else {
            DataChange();
            // The inherited Click is skipped, so no click is reported for a choice that was not
            // accepted.
            return;
        }
    }
    TCustomListBox::Click();
}

void TDBListBox::KeyDown(Word &Key, TShiftState Shift) {
    TCustomListBox::KeyDown(Key, Shift);
    // These keys move the selection, which here means changing the field. They are cancelled when
    // the link cannot edit, so the list keeps showing the stored value.
    if ((Key == VK_PRIOR || Key == VK_NEXT || Key == VK_END || Key == VK_HOME || Key == VK_LEFT || Key == VK_UP ||
         Key == VK_RIGHT || Key == VK_DOWN) &&
        !FDataLink->Edit())
        Key = 0;
}

void TDBListBox::KeyPress(QChar &Key) {
    TCustomListBox::KeyPress(Key);
    if (Key.unicode() == 27) {
        FDataLink->Reset();
        // Printable keys can select an item by its first letters, so they need edit state too;
        // Escape resets and is consumed.
        Key = QChar();
    } else if (!Key.isNull() && Key.unicode() >= 32 && !FDataLink->Edit()) {
        Key = QChar();
    }
}

void TDBListBox::DoExit() {
    UpdateRecordOrRefocus(*FDataLink, this);
    TCustomListBox::DoExit();
}

// ---------------------------------------------------------------------------------------------------------------
// TDBRadioGroup.

QV_PUBLISHED(TDBRadioGroup) {
    PublishCommon(P, "Align Caption Color ParentColor OnClick " QV_COMMON_WIN, clBtnFace,
                  TOwnProps{
        QV_DB_PUBLISH_LINK(TDBRadioGroup)
        {"Columns", [&] { P.Int("Columns", &TCustomRadioGroup::Columns, &TCustomRadioGroup::SetColumns, 1); }},
        {"Items", [&] { P.Object("Items", &TCustomRadioGroup::Items, &TDBRadioGroup::SetItems); }},
        {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, false); }},
        {"Values", [&] { P.Object("Values", &TDBRadioGroup::Values, &TDBRadioGroup::SetValues); }},
        {"OnChange", [&] { P.Event("OnChange", &TDBRadioGroup::OnChange); }},
                  });
}
QV_DB_FIELD_CONTROL_IMPL(TDBRadioGroup)

TDBRadioGroup::TDBRadioGroup(TComponent *AOwner)
    : TCustomRadioGroup(AOwner), FDataLink(std::make_unique<TFieldDataLink>()),
      FValues(std::make_unique<TStringList>()) {
    BindLink(*FDataLink, this);
    FDataLink->OnDataChange = [this](TObject *) { DataChange(); };
    FDataLink->OnUpdateData = [this](TObject *) { UpdateData(); };
}

TDBRadioGroup::~TDBRadioGroup() { FDataLink->SetDataSource(nullptr); }

TStrings *TDBRadioGroup::Values() const { return FValues.get(); }

void TDBRadioGroup::SetValues(TStrings *Value) {
    FValues->Assign(Value);
    DataChange();
}

void TDBRadioGroup::SetItems(TStrings *Value) {
    TCustomRadioGroup::SetItems(Value);
    DataChange();
}

// Values overrides the captions item by item, and an empty or missing entry falls back to the
// caption. With items "Yes" and "No" and the single value "Y", button 0 stands for "Y" and button
// 1 for "No". Index must not be negative.
QString TDBRadioGroup::ButtonValue(Integer Index) const {
    if (Index < FValues->Count() && !FValues->Strings(Index).isEmpty())
        return FValues->Strings(Index);
    return Index < Items()->Count() ? Items()->Strings(Index) : QString();
}

// Selects the button for Value and remembers Value itself. An equal value returns early, so Change
// is not raised again for it. The flag stays up until the function ends, which makes Click ignore
// the selection made here.
void TDBRadioGroup::SetValue(const QString &Value) {
    if (FValue == Value)
        return;
    FInSetValue = true;
    struct Reset {
        bool &F;
        ~Reset() { F = false; }
    } reset{FInSetValue};
    Integer index = -1;
    // The first match wins when two buttons share a value.
    for (Integer i = 0; i < Items()->Count(); ++i)
        if (ButtonValue(i) == Value) {
            index = i;
            break;
        }
    SetItemIndex(index);
    // Kept even when no button matches: a field holding "X" shows no selection, but UpdateData
    // still writes "X" back instead of clearing it.
    FValue = Value;
    Change();
}

// Raised from SetValue, so handlers run when another record brings a different value as well as
// after a click.
void TDBRadioGroup::Change() { OnChange(this); }

void TDBRadioGroup::DataChange() { SetValue(Field() ? Field()->Text() : QString()); }

void TDBRadioGroup::UpdateData() {
    if (TField *f = Field())
        f->SetText(FValue);
}

bool TDBRadioGroup::CanModify() { return FDataLink->Edit(); }

void TDBRadioGroup::Click() {
    if (FInSetValue)
        return;
    // Runs before SetValue, so code called from the inherited Click still sees the previous value
    // in FValue.
    TCustomRadioGroup::Click();
    if (ItemIndex() >= 0)
        SetValue(ButtonValue(ItemIndex()));
    // Outside edit state there is nothing to mark, so a selection made then does not flag the
    // record.
    if (FDataLink->Editing())
        FDataLink->Modified();
}

void TDBRadioGroup::KeyPress(QChar &Key) {
    TCustomRadioGroup::KeyPress(Key);
    if (Key == QLatin1Char(' ') || Key.unicode() == 8)
        FDataLink->Edit();
    else if (Key.unicode() == 27)
        FDataLink->Reset();
}

void TDBRadioGroup::Dispatch(TMessage &M) {
    // The group's focus sits on one of its buttons, so the shared refocus helper does not fit.
    // After a failed write the selected button gets the focus, or the first one if that is not
    // possible, and the rethrow keeps the exit from being processed.
    if (M.Msg == CM_EXIT) {
        try {
            FDataLink->UpdateRecord();
        } catch (...) {
            const Integer i = ItemIndex();
            if (i >= 0 && Buttons(i)->CanFocus())
                Buttons(i)->SetFocus();
            else if (ButtonCount() > 0 && Buttons(0)->CanFocus())
                Buttons(0)->SetFocus();
            throw;
        }
    }
    TCustomRadioGroup::Dispatch(M);
}

// ---------------------------------------------------------------------------------------------------------------
// TDBNavigator.

QV_CLASS_IMPL(TNavDataLink)

void TNavDataLink::EditingChanged() {
    if (FNavigator)
        FNavigator->UpdateButtons();
}
void TNavDataLink::DataSetChanged() {
    if (FNavigator)
        FNavigator->UpdateButtons();
}
void TNavDataLink::ActiveChanged() {
    if (FNavigator)
        FNavigator->UpdateButtons();
}

namespace {
// Indexed by the button's ordinal, so the order has to follow TNavigateBtn; the constructor casts
// its loop counter to that type.
const char *const KButtonHints[10] = {"First record", "Prior record", "Next record", "Last record",
                                      "Insert record", "Delete record", "Edit record", "Post edit",
                                      "Cancel edit", "Refresh data"};
// Serves as both the initial value and the published default of VisibleButtons; the two have to
// stay equal, or an untouched navigator would be seen as changed.
const TButtonSet KAllButtons{nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh};
} // namespace

QV_PUBLISHED(TDBNavigator) {
    PublishCommon(P, "Align Anchors Color Constraints Ctl3D DragCursor DragKind DragMode Enabled ParentColor "
                     "ParentCtl3D ParentShowHint PopupMenu ShowHint TabOrder TabStop Visible OnContextPopup "
                     "OnDblClick OnDragDrop OnDragOver OnEndDock OnEndDrag OnEnter OnExit " QV_COMMON_MOUSE
                     " OnStartDock OnStartDrag",
                  clBtnFace,
                  TOwnProps{
        {"ConfirmDelete", [&] { P.Bool("ConfirmDelete", &TDBNavigator::ConfirmDelete, &TDBNavigator::SetConfirmDelete, true); }},
        {"DataSource", [&] { P.Object("DataSource", &TDBNavigator::DataSource, &TDBNavigator::SetDataSource); }},
        {"Flat", [&] { P.Bool("Flat", &TDBNavigator::Flat, &TDBNavigator::SetFlat, false); }},
        {"Hints", [&] { P.Object("Hints", &TDBNavigator::Hints, &TDBNavigator::SetHints); }},
        {"VisibleButtons", [&] { P.Set("VisibleButtons", &TDBNavigator::VisibleButtons, &TDBNavigator::SetVisibleButtons, KAllButtons); }},
        {"BeforeAction", [&] { P.Event("BeforeAction", &TDBNavigator::BeforeAction); }},
        {"OnClick", [&] { P.Event("OnClick", &TDBNavigator::OnClick); }},
                  });
}

namespace {
// The buttons' pictures, drawn in black on the transparent colour (the button embosses them when disabled).
const TColor KGlyphGround = clOlive;
QImage NavigatorGlyph(TNavigateBtn Button) {
    QImage img(15, 15, QImage::Format_RGB32);
    img.fill(ColorToQColor(KGlyphGround));
    QPainter p(&img);
    // Without a pen drawRect fills exactly the given size, so a width of 1 gives a bar one pixel
    // wide. The outline shapes below switch to a 2-pixel pen instead.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // The tip lies at height 7, the middle of the 15-pixel picture. For x = 6 and direction -1 the
    // corners are (10,3), (10,11) and the tip (6,7), just right of the bar drawn at x = 4.
    auto triangle = [&](int x, int dir) { // a 4-wide arrow head pointing left (-1) or right (+1)
        QPolygon t;
        if (dir < 0)
            t << QPoint(x + 4, 3) << QPoint(x + 4, 11) << QPoint(x, 7);
        else
            t << QPoint(x, 3) << QPoint(x, 11) << QPoint(x + 4, 7);
        p.drawPolygon(t);
    };
    switch (Button) {
    case nbFirst:
        p.drawRect(4, 3, 1, 9);
        triangle(6, -1);
        break;
    case nbPrior: triangle(5, -1); break;
    case nbNext: triangle(5, 1); break;
    case nbLast:
        triangle(4, 1);
        p.drawRect(9, 3, 1, 9);
        break;
    case nbInsert:
        p.drawRect(6, 3, 2, 8);
        p.drawRect(3, 6, 8, 2);
        break;
    case nbDelete: p.drawRect(3, 6, 8, 2); break;
    case nbEdit: p.drawPolygon(QPolygon({QPoint(3, 10), QPoint(11, 10), QPoint(7, 4)})); break;
    case nbPost: {
        p.setPen(QPen(Qt::black, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygon({QPoint(3, 7), QPoint(6, 10), QPoint(11, 4)}));
        break;
    }
    case nbCancel:
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(4, 4, 10, 10);
        p.drawLine(10, 4, 4, 10);
        break;
    case nbRefresh: {
        p.setPen(QPen(Qt::black, 2));
        p.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree, counter-clockwise from three o'clock. Starting at
        // 90 and sweeping 270 leaves the upper right quarter open, where the arrow head is drawn.
        p.drawArc(QRect(3, 3, 8, 8), 90 * 16, 270 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawPolygon(QPolygon({QPoint(7, 1), QPoint(11, 4), QPoint(7, 6)}));
        break;
    }
    }
    return img;
}
} // namespace

TDBNavigator::TDBNavigator(TComponent *AOwner)
    : TCustomPanel(AOwner), FDataLink(std::make_unique<TNavDataLink>(this)), FVisibleButtons(KAllButtons),
      FHints(std::make_unique<TStringList>()) {
    // The panel is only a frame for its own buttons: it takes no other controls and does not copy
    // its name into the caption.
    FControlStyle.Exclude(csAcceptsControls);
    FControlStyle.Exclude(csSetCaption);
    FControlStyle.Include(csOpaque);
    SetBevelOuter(bvNone);
    SetCaption(QString());
    // The loop counter doubles as the button's kind, linking FButtons, the hints, the glyphs and
    // TNavigateBtn. Buttons start disabled because there is no dataset yet.
    for (int i = 0; i < 10; ++i) {
        auto *b = new TSpeedButton(this);
        b->SetName(QString());
        b->SetHint(QString::fromLatin1(KButtonHints[i]));
        b->Glyph()->SetImage(NavigatorGlyph(TNavigateBtn(i)));
        b->Glyph()->SetTransparentColor(KGlyphGround);
        b->Glyph()->SetTransparent(true);
        b->SetEnabled(false);
        // Copied for the lambda, which captures it by value; a reference to the loop counter would
        // be dead by the time of a click.
        const auto index = TNavigateBtn(i);
        b->OnClick = [this, index](TObject *) { BtnClick(index); };
        b->SetParent(this);
        // Slot 9 is filled last. ArrangeButtons and UpdateButtons test it to tell whether all the
        // buttons exist, since they can be reached before the loop is done.
        FButtons[i] = b;
    }
    SetBounds(Left(), Top(), 241, 25);
    // Lets the hint list be edited in place: a change to a single line refreshes the buttons
    // without SetHints.
    FHints->OnChange = [this](TObject *) { ApplyHints(); };
}

TDBNavigator::~TDBNavigator() { FDataLink->SetDataSource(nullptr); }

// Free takes the buttons first; the link's state callbacks update them, so it goes before.
void TDBNavigator::BeforeDestruction() {
    FDataLink->SetDataSource(nullptr);
    TCustomPanel::BeforeDestruction();
}

void TDBNavigator::SetDataSource(TDataSource *Value) {
    FDataLink->SetDataSource(Value);
    if (Value)
        Value->FreeNotification(this);
    // Needed here too, so the buttons go dark when the source is set to null.
    UpdateButtons();
}

void TDBNavigator::Notification(TComponent *AComponent, TOperation Operation) {
    TCustomPanel::Notification(AComponent, Operation);
    // The source may be destroyed before the navigator. Dropping it at this point keeps the link
    // from using a freed object, and the buttons are then disabled.
    if (Operation == opRemove && FDataLink && AComponent == FDataLink->DataSource()) {
        FDataLink->SetDataSource(nullptr);
        UpdateButtons();
    }
}

// The buttons belong to the navigator and are not written to form text.
void TDBNavigator::GetChildren(const TGetChildProc &, TComponent *) {}

// Size and visible buttons are read one after another from the form, so layout and state are
// settled once more when all of them are known.
void TDBNavigator::Loaded() {
    TCustomPanel::Loaded();
    ArrangeButtons();
    UpdateButtons();
}

void TDBNavigator::SetVisibleButtons(TButtonSet Value) {
    FVisibleButtons = Value;
    // Visibility is set for all ten before the layout, which divides the width among those that
    // remain.
    for (int i = 0; i < 10; ++i)
        FButtons[i]->SetVisible(Value.Contains(TNavigateBtn(i)));
    ArrangeButtons();
}

void TDBNavigator::SetFlat(bool Value) {
    FFlat = Value;
    for (TSpeedButton *b : FButtons)
        b->SetFlat(Value);
}

TStrings *TDBNavigator::Hints() const { return FHints.get(); }

void TDBNavigator::SetHints(TStrings *Value) { FHints->Assign(Value); }

// Own hints replace the built-in ones by position. A missing or empty line restores the standard
// text, so a list with only its third line filled changes just the Next button.
void TDBNavigator::ApplyHints() {
    for (int i = 0; i < 10; ++i) {
        const QString own = i < FHints->Count() ? FHints->Strings(i) : QString();
        FButtons[i]->SetHint(own.isEmpty() ? QString::fromLatin1(KButtonHints[i]) : own);
    }
}

// The buttons have no alignment of their own, so each change of size has to lay them out again.
void TDBNavigator::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
    TCustomPanel::SetBounds(ALeft, ATop, AWidth, AHeight);
    ArrangeButtons();
}

// The visible buttons share the width equally, the remainder going to the first ones.
void TDBNavigator::ArrangeButtons() {
    if (!FButtons[9])
        return;
    int count = 0;
    for (int i = 0; i < 10; ++i)
        if (FVisibleButtons.Contains(TNavigateBtn(i)))
            ++count;
    // With no visible button the division below would be by zero.
    if (count == 0)
        return;
    // At a width of 241 with ten buttons this gives 24 and a remainder of 1: the first button is
    // 25 wide and the other nine 24, which adds up to 241 with no gap at the right.
    const Integer w = Width() / count, extra = Width() % count;
    Integer x = 0, n = 0;
    for (int i = 0; i < 10; ++i) {
        if (!FVisibleButtons.Contains(TNavigateBtn(i)))
            continue;
        const Integer bw = w + (n < extra ? 1 : 0);
        FButtons[i]->SetBounds(x, 0, bw, Height());
        x += bw;
        ++n;
    }
}

// Derives each button's state from the link and the dataset. All conditions start from active,
// which includes the navigator's own Enabled and a non-null dataset, so ds is not dereferenced
// when it is null.
void TDBNavigator::UpdateButtons() {
    if (!FButtons[9])
        return;
    TDataSet *ds = FDataLink->DataSet();
    const bool active = FDataLink->Active() && ds && Enabled();
    const bool editing = active && FDataLink->Editing();
    const bool canModify = active && ds->CanModify();
    const bool upEnable = active && !FDataLink->Bof();
    const bool dnEnable = active && !FDataLink->Eof();
    FButtons[nbFirst]->SetEnabled(upEnable);
    FButtons[nbPrior]->SetEnabled(upEnable);
    FButtons[nbNext]->SetEnabled(dnEnable);
    FButtons[nbLast]->SetEnabled(dnEnable);
    FButtons[nbInsert]->SetEnabled(canModify);
    // A dataset at its beginning and its end at once is empty, so there is no record to delete.
    // Insert stays available in that case.
    FButtons[nbDelete]->SetEnabled(canModify && !(ds->Bof() && ds->Eof()));
    FButtons[nbEdit]->SetEnabled(canModify && !editing);
    // Post and Cancel make sense only during an edit, the exact opposite of the Edit button above.
    FButtons[nbPost]->SetEnabled(canModify && editing);
    FButtons[nbCancel]->SetEnabled(canModify && editing);
    FButtons[nbRefresh]->SetEnabled(active);
}

// BeforeAction runs ahead of the operation, so an exception raised in it leaves the dataset
// untouched. OnClick follows the operation, and is raised even when there is no open dataset to
// act on.
void TDBNavigator::BtnClick(TNavigateBtn Index) {
    TDataSet *ds = FDataLink->DataSet();
    if (ds && ds->State() != dsInactive) {
        BeforeAction(this, Index);
        switch (Index) {
        case nbFirst: ds->First(); break;
        case nbPrior: ds->Prior(); break;
        case nbNext: ds->Next(); break;
        case nbLast: ds->Last(); break;
        case nbInsert: ds->Insert(); break;
        case nbEdit: ds->Edit(); break;
        case nbCancel: ds->Cancel(); break;
        case nbPost: ds->Post(); break;
        case nbRefresh: ds->Refresh(); break;
        case nbDelete:
            // The dialog is skipped when confirmation is off. Otherwise only the Cancel answer
            // prevents the deletion.
            if (!FConfirmDelete ||
                MessageDlg(QStringLiteral("Удалить запись?"), mtConfirmation, mbOKCancel, 0) != mrCancel)
                ds->Delete();
            break;
        }
    }
    OnClick(this, Index);
}

void RegisterDBCtrlsClasses() {
    // Makes repeated calls harmless: the classes are registered the first time and later calls
    // return at once.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterClasses({TDBEdit::ClassInfo(), TDBText::ClassInfo(), TDBCheckBox::ClassInfo(), TDBMemo::ClassInfo(),
                     TDBImage::ClassInfo(), TDBRichEdit::ClassInfo(),
                     TDBComboBox::ClassInfo(), TDBListBox::ClassInfo(), TDBRadioGroup::ClassInfo(),
                     TDBNavigator::ClassInfo()});
}
