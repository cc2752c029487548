/*
 * Binds a rich edit to a dataset field through a TFieldDataLink. When the record or field changes,
 * the link calls DataChange, which loads the field's content or shows a placeholder. Typing
 * reaches Change, which marks the link as modified, and the link later calls UpdateData to write
 * the text back. FMemoLoaded ties these steps together: while it is false the control shows no
 * real content, stays read-only and reports no edits.
 */
#include "platform/db/DBRichEdit.h"

#include "platform/classes/Streams.h"
#include "platform/db/Fields.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdPublish.h"
#include "platform/vcl/WinApi.h"

QV_UNIT(DBCtrls)

QV_PUBLISHED(TDBRichEdit) {
    PublishCommon(P, "Align Color ParentColor OnChange OnClick OnDblClick " QV_COMMON_WIN, clWindow,
                  TOwnProps{
        {"Alignment", [&] { P.Enum("Alignment", &TCustomMemo::Alignment, &TCustomMemo::SetAlignment, taLeftJustify); }},
        {"AutoDisplay", [&] { P.Bool("AutoDisplay", &TDBRichEdit::AutoDisplay, &TDBRichEdit::SetAutoDisplay, true); }},
        {"BorderStyle", [&] { P.Prop("BorderStyle", TypeInfo_TBorderStyle(), &TCustomEdit::BorderStyle, &TCustomEdit::SetBorderStyle).Default(bsSingle); }},
        {"DataField", [&] { P.Str("DataField", &TDBRichEdit::DataField, &TDBRichEdit::SetDataField, TypeInfo_WideString()); }},
        {"DataSource", [&] { P.Object("DataSource", &TDBRichEdit::DataSource, &TDBRichEdit::SetDataSource); }},
        {"HideScrollBars", [&] { P.Bool("HideScrollBars", &TCustomRichEdit::HideScrollBars, &TCustomRichEdit::SetHideScrollBars, true); }},
        {"HideSelection", [&] { P.Bool("HideSelection", &TCustomEdit::HideSelection, &TCustomRichEdit::SetHideSelection, true); }},
        {"MaxLength", [&] { P.Int("MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength, 0); }},
        {"PlainText", [&] { P.Bool("PlainText", &TCustomRichEdit::PlainText, &TCustomRichEdit::SetPlainText, false); }},
        {"ReadOnly", [&] { P.Bool("ReadOnly", &TDBRichEdit::ReadOnly, &TDBRichEdit::SetReadOnly, false); }},
        {"ScrollBars", [&] { P.Enum("ScrollBars", &TCustomMemo::ScrollBars, &TCustomMemo::SetScrollBars, ssNone); }},
        {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true); }},
        {"WantReturns", [&] { P.Bool("WantReturns", &TCustomMemo::WantReturns, &TCustomMemo::SetWantReturns, true); }},
        {"WantTabs", [&] { P.Bool("WantTabs", &TCustomMemo::WantTabs, &TCustomMemo::SetWantTabs, false); }},
        {"WordWrap", [&] { P.Bool("WordWrap", &TCustomMemo::WordWrap, &TCustomMemo::SetWordWrap, true); }},
        {"OnChange", [&] { P.Event("OnChange", &TCustomEdit::OnChange); }},
        {"OnSelectionChange", [&] { P.Event("OnSelectionChange", &TCustomRichEdit::OnSelectionChange); }},
                  }, false);
}

// Asks the new source to announce its destruction, which Notification answers by clearing the
// link.
void TDBRichEdit::SetDataSource(TDataSource *Value) {
    FDataLink->SetDataSource(Value);
    if (Value)
        Value->FreeNotification(this);
}

void TDBRichEdit::Notification(TComponent *AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && FDataLink && AComponent == FDataLink->DataSource())
        FDataLink->SetDataSource(nullptr);
}

TDBRichEdit::TDBRichEdit(TComponent *AOwner)
    : TDBMemoBase(AOwner), FDataLink(std::make_unique<TFieldDataLink>()) {
    // The qualified call sets the edit control's own read-only state, not the ReadOnly property of
    // this class. The control starts locked, and EditingChange unlocks it once the link is editing
    // and the content is loaded.
    TCustomRichEdit::SetReadOnly(true);
    FDataLink->SetControl(this);
    FDataLink->SetVisualControl(true);
    // The handlers capture this, so the link must be detached before the control is torn down.
    FDataLink->OnDataChange = [this](TObject *) { DataChange(); };
    FDataLink->OnEditingChange = [this](TObject *) { EditingChange(); };
    FDataLink->OnUpdateData = [this](TObject *) { UpdateData(); };
}

TDBRichEdit::~TDBRichEdit() { FDataLink->SetDataSource(nullptr); }

// Detaching can fire DataChange and EditingChange, which touch the edit control, so it happens
// before the inherited teardown. The same call in the destructor then finds no source and returns
// at once.
void TDBRichEdit::BeforeDestruction() {
    FDataLink->SetDataSource(nullptr);
    TCustomRichEdit::BeforeDestruction();
}

// Returns early when the content is already loaded, so a repeated call does not overwrite text the
// user has changed since.
void TDBRichEdit::LoadMemo() {
    TField *f = Field();
    if (FMemoLoaded || !f)
        return;
    Programmatic([&] {
        if (PlainText()) {
            Lines()->SetText(f->AsString());
        } else {
            // The field's bytes as they are: RTF loads formatted, anything else as plain text.
            auto *blob = dynamic_cast<TBlobField *>(f);
            TMemoryStream stream(blob ? blob->AsBytes() : f->AsString().toUtf8());
            Lines()->LoadFromStream(&stream);
        }
    });
    // The order matters: FMemoLoaded is still false during the load, so Change does not take the
    // new text for an edit. It must be true before EditingChange, which reads it to decide whether
    // to unlock.
    SetModified(false);
    FMemoLoaded = true;
    EditingChange();
}

void TDBRichEdit::DataChange() {
    TField *f = Field();
    // Cleared first, because LoadMemo does nothing while it is true and would leave the previous
    // record's text on show.
    FMemoLoaded = false;
    if (f && FAutoDisplay) {
        LoadMemo();
    } else {
        // FMemoLoaded stays false on this path, so the placeholder can be neither edited nor
        // written to the field as content.
        const QString text = DBMemoField::Placeholder(f, this);
        Programmatic([&] { Lines()->SetText(text); });
        SetModified(false);
        EditingChange();
    }
}

void TDBRichEdit::EditingChange() { TCustomRichEdit::SetReadOnly(!(FDataLink->Editing() && FMemoLoaded)); }

void TDBRichEdit::UpdateData() {
    TField *f = Field();
    if (!f)
        return;
    // Matches the choice in LoadMemo: plain text travels as a string, formatted text as the bytes
    // of the saved stream.
    if (PlainText()) {
        f->SetAsString(Lines()->Text());
        return;
    }
    TMemoryStream stream;
    Lines()->SaveToStream(&stream);
    if (auto *blob = dynamic_cast<TBlobField *>(f))
        blob->SetAsBytes(stream.Bytes());
    else
        f->SetAsString(QString::fromLatin1(stream.Bytes()));
}

void TDBRichEdit::Change() {
    // Text set by the control itself must not mark the record as changed. The inherited Change
    // runs in either case.
    if (FMemoLoaded && !Syncing())
        FDataLink->Modified();
    TCustomRichEdit::Change();
}

