/*
 * Offers the records of a list dataset as entries of a list box or a drop-down combo box and
 * stores the key of the chosen entry in a field of the data source. ReadLookupList fills the
 * entries and the matching keys, ShowKey selects the entry whose key equals FKeyValue, and
 * ChooseIndex carries a user's choice to the field link. Both controls get these method bodies
 * from the same macros. FSetting is raised while code changes the entries or the selection, so
 * that Click and Select don't take such a change for a choice.
 */
#include "platform/db/DBLookup.h"

#include "platform/classes/Classes.h"
#include "platform/db/DataSet.h"
#include "platform/db/Fields.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdPublish.h"
#include "platform/vcl/WinApi.h"

QV_UNIT(DBCtrls)

namespace {

// Raises a flag for the length of a scope and lowers it on each way out, an exception included.
// The former value isn't kept: when two of these nest on one flag, the end of the inner one lowers
// it for the outer one as well.
struct TFlag {
    // A reference, so the flag must outlive this object; here it is a member of the control whose
    // method is running.
    bool &F;
    explicit TFlag(bool &f) : F(f) { F = true; }
    ~TFlag() { F = false; }
};

// Reads the list dataset's records into the entries and their keys, keeping its position.
template <class C> void ReadLookupList(C *Control, TLookupListLink &Link, const QString &KeyField,
                                       const QString &ListField, QVariantList &Keys) {
    // Keys and texts grow in step, so entry i of the control belongs to Keys[i]. ShowKey and
    // ChooseIndex rely on this, and it needs the control to keep its items in the order they were
    // added. With an inactive link, no key field or an empty dataset both lists stay empty and the
    // control ends up without entries.
    Keys.clear();
    QStringList texts;
    TDataSet *ds = Link.Active() ? Link.DataSet() : nullptr;
    if (ds && !KeyField.isEmpty() && !ds->IsEmpty()) {
        TField *key = ds->FieldByName(KeyField);
        // ListField may name several fields parted by semicolons, of which the first is shown:
        // "CODE;NAME" shows CODE. Without a ListField the key itself is the text.
        TField *list = ds->FieldByName(ListField.isEmpty() ? KeyField : ListField.section(QLatin1Char(';'), 0, 0));
        // The loop below moves the dataset's own cursor, which other controls may follow. The
        // bookmark brings it back, and disabling the controls keeps them from showing each record
        // on the way.
        const TBookmark mark = ds->GetBookmark();
        ds->DisableControls();
        try {
            // The two field objects read whatever record is current, so looking them up once
            // before the loop is enough.
            for (ds->First(); !ds->Eof(); ds->Next()) {
                Keys << key->Value();
                // The text is the field's formatted display form, while the key above keeps its
                // raw value for comparing and storing.
                texts << list->DisplayText();
            }
            // Go back before the controls are enabled again, so that they resume on the record
            // they showed before.
            ds->GotoBookmark(mark);
        } catch (...) {
            // Each DisableControls needs its EnableControls, or the controls on this dataset would
            // stay frozen after a failed read.
            ds->EnableControls();
            throw;
        }
        ds->EnableControls();
    }
    // The entries are replaced only after the whole dataset was read, so a failure above leaves
    // the old ones in place. The update bracket spares a refresh for each added line.
    Control->Items()->BeginUpdate();
    Control->Items()->Clear();
    for (const QString &t : texts)
        Control->Items()->Add(t);
    Control->Items()->EndUpdate();
}

} // namespace

// The method bodies both lookup controls share. ReadList returns at once while FSetting is up, so
// a notification set off by its own walk through the list can't start another. It lowers the flag
// before ShowKey, which raises it again for itself. ShowKey takes the first equal key: with keys
// 10, 20 and 30, a key value of 20 selects index 1, while 25 or a null value gives -1 and selects
// nothing. SetKeyValue moves the selection without writing to the field.
#define QV_DB_LOOKUP_IMPL(C)                                                                                           \
    void C::SetListSource(TDataSource *Value) {                                                                        \
        FListLink->SetDataSource(Value);                                                                               \
        if (Value)                                                                                                     \
            Value->FreeNotification(this);                                                                             \
        ReadList();                                                                                                    \
    }                                                                                                                  \
    void C::SetKeyField(const QString &Value) {                                                                        \
        FKeyField = Value;                                                                                             \
        ReadList();                                                                                                    \
    }                                                                                                                  \
    void C::SetListField(const QString &Value) {                                                                       \
        FListField = Value;                                                                                            \
        ReadList();                                                                                                    \
    }                                                                                                                  \
    void C::SetKeyValue(const QVariant &Value) {                                                                       \
        FKeyValue = Value;                                                                                             \
        ShowKey();                                                                                                     \
    }                                                                                                                  \
    QString C::SelectedText() const {                                                                                  \
        const Integer i = ItemIndex();                                                                                 \
        return i >= 0 ? Items()->Strings(i) : QString();                                                               \
    }                                                                                                                  \
    void C::ReadList() {                                                                                               \
        if (FSetting)                                                                                                  \
            return;                                                                                                    \
        TFlag f(FSetting);                                                                                             \
        ReadLookupList(this, *FListLink, FKeyField, FListField, FKeys);                                                \
        FSetting = false;                                                                                              \
        ShowKey();                                                                                                     \
    }                                                                                                                  \
    void C::ShowKey() {                                                                                                \
        TFlag f(FSetting);                                                                                             \
        Integer index = -1;                                                                                            \
        if (!FKeyValue.isNull())                                                                                       \
            for (Integer i = 0; i < Integer(FKeys.size()); ++i)                                                        \
                if (FKeys[i] == FKeyValue) {                                                                           \
                    index = i;                                                                                         \
                    break;                                                                                             \
                }                                                                                                      \
        SetItemIndex(index);                                                                                           \
    }                                                                                                                  \
    void C::ChooseIndex(Integer Index) {                                                                               \
        if (Index < 0 || Index >= Integer(FKeys.size()))                                                               \
            return;                                                                                                    \
        if (Field()) {                                                                                                 \
            /* The record shows again on entering edit state; the choice is made after it. */                          \
            if (!FDataLink->Edit()) {                                                                                  \
                ShowKey();                                                                                             \
                return;                                                                                                \
            }                                                                                                          \
            FKeyValue = FKeys[Index];                                                                                  \
            ShowKey();                                                                                                 \
            FDataLink->Modified();                                                                                     \
        } else {                                                                                                       \
            FKeyValue = FKeys[Index];                                                                                  \
            ShowKey();                                                                                                 \
        }                                                                                                              \
    }                                                                                                                  \
    void C::Notification(TComponent *AComponent, TOperation Operation) {                                               \
        inherited::Notification(AComponent, Operation);                                                                \
        if (Operation != opRemove)                                                                                     \
            return;                                                                                                    \
        if (FDataLink && AComponent == FDataLink->DataSource())                                                        \
            FDataLink->SetDataSource(nullptr);                                                                         \
        if (FListLink && AComponent == FListLink->DataSource()) {                                                      \
            FListLink->SetDataSource(nullptr);                                                                         \
            ReadList();                                                                                                \
        }                                                                                                              \
    }                                                                                                                  \
    void C::SetDataSource(TDataSource *Value) {                                                                        \
        FDataLink->SetDataSource(Value);                                                                               \
        if (Value)                                                                                                     \
            Value->FreeNotification(this);                                                                             \
    }                                                                                                                  \
    void C::KeyPress(QChar &Key) {                                                                                     \
        inherited::KeyPress(Key);                                                                                      \
        if (Key.unicode() == 27) {                                                                                     \
            FDataLink->Reset();                                                                                        \
            Key = QChar();                                                                                             \
        }                                                                                                              \
    }                                                                                                                  \
    void C::DoExit() {                                                                                                 \
        try {                                                                                                          \
            FDataLink->UpdateRecord();                                                                                 \
        } catch (...) {                                                                                                \
            if (CanFocus())                                                                                            \
                SetFocus();                                                                                            \
            throw;                                                                                                     \
        }                                                                                                              \
        inherited::DoExit();                                                                                           \
    }

// Wires the field link to the control, so it belongs in the constructor body, once FDataLink
// exists. A data change copies the field's value into FKeyValue, or a null value when there is no
// field, and selects the matching entry. An update goes the other way and writes FKeyValue, not
// the shown text. The last statement carries its own semicolon, which is why the macro is used
// without one.
#define QV_DB_LOOKUP_SETUP()                                                                                           \
    FDataLink->SetControl(this);                                                                                       \
    FDataLink->SetVisualControl(true);                                                                                 \
    FDataLink->OnDataChange = [this](TObject *) {                                                                      \
        FKeyValue = Field() ? Field()->Value() : QVariant();                                                           \
        ShowKey();                                                                                                     \
    };                                                                                                                 \
    FDataLink->OnUpdateData = [this](TObject *) {                                                                      \
        if (TField *f = Field())                                                                                       \
            f->SetValue(FKeyValue);                                                                                    \
    };

// Entries for a TOwnProps list. They expect the publisher under the name P and end with a comma,
// so the control's own entries follow directly without one.
#define QV_DB_PUBLISH_LOOKUP(C)                                                                                        \
    {"DataField", [&] { P.Str("DataField", &C::DataField, &C::SetDataField, TypeInfo_WideString()); }},                \
        {"DataSource", [&] { P.Object("DataSource", &C::DataSource, &C::SetDataSource); }},                            \
        {"KeyField", [&] { P.Str("KeyField", &C::KeyField, &C::SetKeyField); }},                                       \
        {"ListField", [&] { P.Str("ListField", &C::ListField, &C::SetListField); }},                                   \
        {"ListSource", [&] { P.Object("ListSource", &C::ListSource, &C::SetListSource); }},                            \
        {"ReadOnly", [&] { P.Bool("ReadOnly", &C::ReadOnly, &C::SetReadOnly, false); }},                               \
        {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true); }},

// ---------------------------------------------------------------------------------------------------------------

QV_PUBLISHED(TDBLookupListBox) {
    // RowCount isn't kept as a value but worked out from the height, so IsRowCountStored decides
    // whether it is written.
    PublishCommon(P, "Align Color ParentColor OnClick OnDblClick " QV_COMMON_WIN, clWindow,
                  TOwnProps{
        QV_DB_PUBLISH_LOOKUP(TDBLookupListBox)
        {"RowCount", [&] { P.Int("RowCount", &TDBLookupListBox::RowCount, &TDBLookupListBox::SetRowCount, 7).Stored(&TDBLookupListBox::IsRowCountStored); }},
                  }, false);
}
// In this expansion ChooseIndex calls Edit before it sets the key, because entering edit state can
// fire OnDataChange, which puts the field's old value back into FKeyValue. Say the field holds 10
// and the user picks the entry with key 30: Edit may reset FKeyValue to 10, then 30 is set,
// ShowKey selects it and Modified marks the link, so that UpdateRecord can store it. If Edit
// refuses, ShowKey turns the selection back to the old key. Without a field the choice just stays
// in FKeyValue.
QV_DB_LOOKUP_IMPL(TDBLookupListBox)

TDBLookupListBox::TDBLookupListBox(TComponent *AOwner)
    : TCustomListBox(AOwner), FDataLink(std::make_unique<TFieldDataLink>()),
      FListLink(std::make_unique<TLookupListLink>([this] { ReadList(); })) {
    // Both links were made in the initializer list, which this needs.
    QV_DB_LOOKUP_SETUP()
}

TDBLookupListBox::~TDBLookupListBox() {
    // The callbacks of both links use this control, so the links are cut while its members are
    // still alive.
    FDataLink->SetDataSource(nullptr);
    FListLink->SetDataSource(nullptr);
}

void TDBLookupListBox::BeforeDestruction() {
    // Cut the links before the inherited part runs, so that no dataset event reaches a control
    // that is being taken down.
    FDataLink->SetDataSource(nullptr);
    FListLink->SetDataSource(nullptr);
    TCustomListBox::BeforeDestruction();
}

Integer TDBLookupListBox::RowCount() const {
    // An item height of zero falls back to 16, which also keeps the division below from dividing
    // by zero.
    const Integer h = ItemHeight() > 0 ? ItemHeight() : 16;
    // Counts whole rows, at least one: a client height of 120 with items of 16 gives 7. While
    // there is no client height, the outer height less 4 for the frame stands in for it.
    return std::max<Integer>(1, (ClientHeight() > 0 ? ClientHeight() : Height() - 4) / h);
}

void TDBLookupListBox::SetRowCount(Integer Value) {
    const Integer h = ItemHeight() > 0 ? ItemHeight() : 16;
    // The rows' height plus the frame, which is the outer height less the client height. With
    // items of 16, a height of 124 and a client height of 120, seven rows give 7 * 16 + 4 = 116,
    // and RowCount then reads 112 / 16 = 7. Values below 1 count as 1.
    SetHeight(std::max<Integer>(1, Value) * h + (Height() - (ClientHeight() > 0 ? ClientHeight() : Height() - 4)));
}

void TDBLookupListBox::Click() {
    // A click raised while ShowKey or ReadList sets the selection is no choice. A real one is
    // taken before the inherited call, so that an OnClick handler already sees the new key.
    // ChooseIndex ignores an index of -1.
    if (!FSetting)
        ChooseIndex(ItemIndex());
    TCustomListBox::Click();
}

QV_PUBLISHED(TDBLookupComboBox) {
    // The default of 7 for DropDownRows goes with the count set in the constructor; change the two
    // together.
    PublishCommon(P, "Color ParentColor OnClick OnDblClick " QV_COMMON_WIN, clWindow,
                  TOwnProps{
        QV_DB_PUBLISH_LOOKUP(TDBLookupComboBox)
        {"DropDownRows", [&] { P.Int("DropDownRows", &TDBLookupComboBox::DropDownRows, &TDBLookupComboBox::SetDropDownRows, 7); }},
                  }, false);
}
// The same bodies on the combo box, with inherited standing for this class's own base. On leaving
// the control, DoExit has the link update the record; if that raises, the focus comes back and the
// exception goes on without the inherited exit handling. Escape resets the link and blanks the
// key. When the list source is destroyed, Notification drops it and reads the list again, which
// empties the entries.
QV_DB_LOOKUP_IMPL(TDBLookupComboBox)

TDBLookupComboBox::TDBLookupComboBox(TComponent *AOwner)
    : TCustomComboBox(AOwner), FDataLink(std::make_unique<TFieldDataLink>()),
      FListLink(std::make_unique<TLookupListLink>([this] { ReadList(); })) {
    // In this style the user picks an entry and can't type free text, so a choice has an index
    // that leads to a key.
    SetStyle(csDropDownList);
    SetDropDownCount(7);
    QV_DB_LOOKUP_SETUP()
}

TDBLookupComboBox::~TDBLookupComboBox() {
    // As in the list box, the link callbacks hold this control and must be cut before its members
    // go.
    FDataLink->SetDataSource(nullptr);
    FListLink->SetDataSource(nullptr);
}

void TDBLookupComboBox::BeforeDestruction() {
    // Done ahead of the inherited call, while the control is still complete.
    FDataLink->SetDataSource(nullptr);
    FListLink->SetDataSource(nullptr);
    TCustomComboBox::BeforeDestruction();
}

void TDBLookupComboBox::Select() {
    // Select is the combo box's counterpart of the list box's Click: the same guard against
    // selections made by code, and the key is set before the inherited call runs the handlers.
    if (!FSetting)
        ChooseIndex(ItemIndex());
    TCustomComboBox::Select();
}

QV_CLASS_IMPL(TLookupListLink)

void RegisterDBLookupClasses() {
    // Makes repeated calls harmless. The flag is set before registering, so a second call returns
    // at once. Registration lets a form being loaded find the two controls by class name.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterClasses({TDBLookupListBox::ClassInfo(), TDBLookupComboBox::ClassInfo()});
}
