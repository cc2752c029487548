/*
 * Declares two data-bound lookup controls, a list box and a combo box, and the link that tells
 * them about their list dataset. Each control has two links: FDataLink to the field being edited,
 * and FListLink to the dataset that supplies the entries. An event on the list dataset travels
 * through TDataLink into TLookupListLink, which turns it into one plain callback. The lookup part
 * is a macro, so two classes with different bases get the same members and the same state.
 * Read-only handling goes through the field link alone.
 */
#pragma once
// The lookup list and combo: the field holds a key of another dataset (ListSource), the control shows that
// dataset's ListField and writes the chosen record's KeyField back.
#include "platform/db/DBCtrls.h"

#include <QVariant>

class TDBLookupListBox;
class TDBLookupComboBox;

// Follows the list dataset so the entries are read again when it changes.
class TLookupListLink : public TDataLink {
    // Has no state beyond the callback. The base class still does the work of following the data
    // source and its active state.
    QV_OBJECT(TLookupListLink, TDataLink)
public:
    // The callback is taken by value and moved in. With the default empty one the link still
    // tracks its source but reports nothing.
    explicit TLookupListLink(std::function<void()> AChanged = {}) : FChanged(std::move(AChanged)) {}

protected:
    // Runs when the list dataset closes as well as when it opens, because TDataLink::SetActive
    // calls it for both changes. The callback must therefore cope with a list that has no active
    // dataset.
    void ActiveChanged() override { Changed(); }
    // TDataLink::DataEvent drops data events while the link is inactive, so from there this
    // arrives with an open list dataset.
    void DataSetChanged() override { Changed(); }
    // A layout change can replace the field objects, so it leads to the same callback as changed
    // data.
    void LayoutChanged() override { Changed(); }

private:
    void Changed() {
        // Calling an empty std::function throws std::bad_function_call, hence the test.
        if (FChanged)
            FChanged();
    }
    // Whatever this captures, such as a pointer to the owning control, has to stay valid for as
    // long as the link can receive events.
    std::function<void()> FChanged;
};

// Expands inside a class body and leaves the access level at protected, so a class that uses it
// must write its own public: afterwards, as both controls below do. ListSource() dereferences
// FListLink without a test, so the link must exist before any caller asks for the source. The key,
// the two field names and the key list are held per control.
#define QV_DB_LOOKUP_CONTROL                                                                                           \
public:                                                                                                                \
    TDataSource *ListSource() const {                                                                                  \
        return FListLink->DataSource();                                                                                \
    }                                                                                                                  \
    void SetListSource(TDataSource *Value);                                                                            \
    const QString &KeyField() const {                                                                                  \
        return FKeyField;                                                                                              \
    }                                                                                                                  \
    void SetKeyField(const QString &Value);                                                                            \
    const QString &ListField() const {                                                                                 \
        return FListField;                                                                                             \
    }                                                                                                                  \
    void SetListField(const QString &Value);                                                                           \
    QVariant KeyValue() const {                                                                                        \
        return FKeyValue;                                                                                              \
    }                                                                                                                  \
    void SetKeyValue(const QVariant &Value);                                                                           \
    /* The text shown for the current key. */                                                                          \
    QString SelectedText() const;                                                                                      \
                                                                                                                       \
protected:                                                                                                             \
    void ReadList();                                                                                                   \
    void ShowKey();                                                                                                    \
    void ChooseIndex(Integer Index);                                                                                   \
    std::unique_ptr<TLookupListLink> FListLink;                                                                        \
    QString FKeyField, FListField;                                                                                     \
    QVariant FKeyValue;                                                                                                \
    QVariantList FKeys;                                                                                                \
    bool FSetting = false;

class TDBLookupListBox : public TCustomListBox {
    // Both macros add members here: the field macro the link to the edited field, the lookup macro
    // the link to the list.
    QV_OBJECT(TDBLookupListBox, TCustomListBox)
    QV_DB_FIELD_CONTROL
    QV_DB_LOOKUP_CONTROL
public:
    explicit TDBLookupListBox(TComponent *AOwner);
    ~TDBLookupListBox() override;
    bool ReadOnly() const { return FDataLink->ReadOnly(); }
    // Goes to the field link, whose SetReadOnly recomputes the editing state at once. Setting true
    // during an edit ends the link's editing state, though the dataset stays in its own state.
    void SetReadOnly(bool Value) { FDataLink->SetReadOnly(Value); }
    // Rows shown: the height follows it.
    Integer RowCount() const;
    void SetRowCount(Integer Value);
    // The height is what form text keeps.
    bool IsRowCountStored() const { return false; }
    void Click() override;

protected:
    void KeyPress(QChar &Key) override;
    void DoExit() override;
};

class TDBLookupComboBox : public TCustomComboBox {
    // Carries the same lookup members as the list box, but on a combo box base, so a change to the
    // lookup macro affects both.
    QV_OBJECT(TDBLookupComboBox, TCustomComboBox)
    QV_DB_FIELD_CONTROL
    QV_DB_LOOKUP_CONTROL
public:
    explicit TDBLookupComboBox(TComponent *AOwner);
    ~TDBLookupComboBox() override;
    bool ReadOnly() const { return FDataLink->ReadOnly(); }
    void SetReadOnly(bool Value) { FDataLink->SetReadOnly(Value); }
    // Rows of the drop-down list.
    Integer DropDownRows() const { return DropDownCount(); }
    // Another name for the combo's DropDownCount. No second value is kept, so the two cannot drift
    // apart.
    void SetDropDownRows(Integer Value) { SetDropDownCount(Value); }
    void Select() override;

protected:
    void KeyPress(QChar &Key) override;
    void DoExit() override;
};

void RegisterDBLookupClasses();
