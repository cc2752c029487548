#pragma once
// ColtnEdit: the collection editor, a non-modal window per collection property listing the collection's items,
// adding, deleting and moving them, and keeping the inspector's selection in step with its own.
#include "designer/InspectEditors.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Messages.h"

#include <QString>

#include <memory>
#include <vector>

class TAction;
class TActionList;
class TImageList;
class TPanel;
class TToolBar;
class TToolButton;
class TCollection;
class TCollectionItem;
class TCustomInspector;

// The window's deferred update: WParam 0 sends the selection to the inspector, anything else refreshes the rows and
// takes the selection back from the inspector.
constexpr Cardinal CM_COLLECTIONUPDATE = WM_USER + 100;

class TCollectionEditor : public TForm {
    QV_OBJECT(TCollectionEditor, TForm)
public:
    explicit TCollectionEditor(TComponent *AOwner);
    ~TCollectionEditor() override;

    TToolBar *ToolBar1 = nullptr;
    TToolButton *ToolButton1 = nullptr;
    TToolButton *ToolButton2 = nullptr;
    TToolButton *ToolButton3 = nullptr;
    TToolButton *ToolButton4 = nullptr;
    TToolButton *ToolButton5 = nullptr;
    TPanel *Panel3 = nullptr;
    TListView *ListView1 = nullptr;
    TImageList *ImageList1 = nullptr;
    TActionList *ActionList1 = nullptr;
    TAction *AddCmd = nullptr;
    TAction *DeleteCmd = nullptr;
    TAction *MoveUpCmd = nullptr;
    TAction *MoveDownCmd = nullptr;
    TAction *SelectAllCmd = nullptr;

    // Published handlers.
    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void FormClose(TObject *Sender, TCloseAction &Action);
    void FormDestroy(TObject *Sender);
    void ListView1Change(TObject *Sender, TListItem *Item, TItemChange Change);
    void ListView1DragDrop(TObject *Sender, TObject *Source, Integer X, Integer Y);
    void ListView1DragOver(TObject *Sender, TObject *Source, Integer X, Integer Y, TDragState State, bool &Accept);
    void AddClick(TObject *Sender);
    void DeleteClick(TObject *Sender);
    void MoveUpClick(TObject *Sender);
    void MoveDownClick(TObject *Sender);
    void SelectionUpdate(TObject *Sender);
    void SelectAll1Click(TObject *Sender);
    void SelectAllCommandUpdate(TObject *Sender);

    // Whether item Index gets a row.
    virtual bool IncludeItem(Integer Index);

    void ApplyOptions(Byte Options);
    void SetEditedPropertyName(const QString &Name);
    // The text of attribute Index of item ItemIndex (with no display attributes: "ItemIndex - display name").
    QString ItemCaption(Integer Index, Integer ItemIndex);
    void RefreshItemList();
    void BuildColumns();
    void PushSelection();
    void PullSelection();
    void ResyncAfterChange();
    void DetachAndClose();
    void BeginQuiet() { ++FQuietCount; }
    void EndQuiet() { --FQuietCount; }
    // The row's caption and sub-item texts read again from its item (rows keep their item's ID).
    void RenewRow(Integer Row);
    // Every row given the item now at its place, after items moved.
    void RenewRows();

    TCollection *EditedCollection() const { return FEditedCollection; }
    TComponent *EditedComponent() const { return FEditedComponent; }
    const QString &EditedPropertyName() const { return FEditedPropertyName; }
    TInspectorBase *Inspector() const { return FInspector; }
    const std::vector<Integer> &SelectedIDs() const { return FSelectedIDs; }
    bool Closing() const { return FClosing; }

    void Dispatch(TMessage &Message) override;
    static const QString &FormTextOf();

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    friend TCollectionEditor *ShowCollectionEditor(TInspectorBase *, TClass, TComponent *, Byte, const QString &,
                                                   TCollection *);
    bool ComponentIsAncestor() const;
    // The collection item a row stands for.
    TCollectionItem *RowItem(Integer Row) const;
    std::vector<TCollectionItem *> SelectedItems() const;
    TCustomInspector *LiveInspector() const;
    void SetCollection(TCollection *Value);
    void Detach();
    void MarkModified();

    Integer FQuietCount = 0;
    std::vector<Integer> FSelectedIDs;
    std::unique_ptr<std::vector<Integer>> FAddedIDs;
    QString FEditedPropertyName;
    bool FSelectionError = false;
    Byte FOptions = 0;
    TCollection *FEditedCollection = nullptr;
    TComponent *FEditedComponent = nullptr;
    TInspectorBase *FInspector = nullptr;
    bool FClosing = false;
    bool FRegistered = false;
};

// Opens (or brings to the front) the window for one collection property. Inspector may be any editor host; the
// selection travels only to a real inspector.
TCollectionEditor *ShowCollectionEditor(TInspectorBase *Inspector, TClass EditorClass, TComponent *Component,
                                        Byte Options, const QString &PropertyName, TCollection *Collection);
// Every open editor of Collection shows Item's row again.
void RefreshCollectionItem(TCollection *Collection, TCollectionItem *Item);
// Every open editor re-reads its rows and takes the selection back from the inspector once the current call returns
// (a value written through the inspector may change an item's caption).
void ResyncCollectionEditors();
// The open collection editors, in the order they were made.
const std::vector<TCollectionEditor *> &OpenCollectionEditorList();

class TCollectionProperty : public TClassProperty {
public:
    using TClassProperty::TClassProperty;
    TEditorFlags EditorFlags() override { return 1092; }
    void PerformEdit() override;
    // The window class to open, and its command mask (1 add, 2 delete, 4 move).
    virtual TClass DialogClass();
    virtual Byte DialogOptions() { return 7; }
};
