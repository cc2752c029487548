#pragma once
// EnginMenuEditors: the menu editor, a tool window showing the items of a designed main or pop-up menu as a tree
// (add, add a sub-item, delete, move), and the property editor of a menu's Items row that opens it.
#include "designer/InspectEditors.h"
#include "platform/vcl/Forms.h"

class TMenuItem;
class TPanel;
class TSpeedButton;
class TTreeView;
class TTreeNode;
class TCustomInspector;

class TMenuEditors : public TForm {
    QV_OBJECT(TMenuEditors, TForm)
public:
    explicit TMenuEditors(TComponent *AOwner);
    ~TMenuEditors() override;

    TPanel *Panel1 = nullptr;
    TSpeedButton *SpeedButton1 = nullptr; // "Add"
    TSpeedButton *SpeedButton2 = nullptr; // "Add Child"
    TSpeedButton *SpeedButton3 = nullptr; // "Del"
    TSpeedButton *SpeedButton4 = nullptr; // "Up"
    TSpeedButton *SpeedButton5 = nullptr; // "Down"
    TTreeView *TreeMenu = nullptr;

    // The root item shown, the menu it belongs to, the inspector that follows the tree.
    TMenuItem *Root = nullptr;
    TComponent *Component = nullptr;
    TCustomInspector *Inspector = nullptr;
    // True while the tree is filled: its changes are not passed to the inspector.
    bool Loading = false;

    // Published handlers.
    void FormClose(TObject *Sender, TCloseAction &Action);
    void FormActivate(TObject *Sender);
    void TreeMenuChange(TObject *Sender, TTreeNode *Node);
    void TreeMenuKeyDown(TObject *Sender, Word &Key, TShiftState Shift);
    void SpeedButton1Click(TObject *Sender);
    void SpeedButton2Click(TObject *Sender);
    void SpeedButton3Click(TObject *Sender);
    void SpeedButton4Click(TObject *Sender);
    void SpeedButton5Click(TObject *Sender);

    // Rebuilds the tree when ARoot is not the root shown.
    void SetMenu(TMenuItem *ARoot);
    void SetComponent(TComponent *Value);
    void SetInspector(TCustomInspector *Value);
    void AddItem(bool AsChild);
    void DeleteItem();
    // Moves the selected item (with its sub-items) one place up (Delta -1) or down (+1) among its siblings.
    void MoveItem(Integer Delta);
    // The selected node shows its item's name again (after a rename in the inspector).
    void RefreshSelectedName();
    TMenuItem *SelectedItem() const;

    static const QString &FormText();

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    void AddNodes(TTreeNode *Parent, TMenuItem *Item);
    void ShowSelection();
    void MarkModified();
    bool FClosing = false;
};

// The open menu editor, or nil.
extern TMenuEditors *MenuEditors;

class TMenuEditor : public TClassProperty {
public:
    using TClassProperty::TClassProperty;
    TEditorFlags EditorFlags() override { return 76; }
    void PerformEdit() override;
};
