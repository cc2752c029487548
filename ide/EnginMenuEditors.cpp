/*
 * Edits a menu's items in a floating window that shows them as a tree and works together with the
 * inspector. PerformEdit hands the menu, its root item and the inspector to one shared window.
 * Tree nodes carry their menu item in Data, and adding, deleting and moving change item and node
 * together. ShowSelection sends the selected item to the inspector; Loading mutes the tree's
 * change event while code alters the tree, and FClosing stops the sending once the window is going
 * away. Menu and inspector are not owned, so free notifications tell the window when either is
 * destroyed.
 */
#include "ide/EnginMenuEditors.h"

#include "designer/Inspector.h"
#include "ide/DesignProject.h"
#include "platform/classes/PublishedMembers.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/WinApi.h"

QV_UNIT(EnginMenuEditors)
QV_CLASS_IMPL(TMenuEditors)

TMenuEditors *MenuEditors = nullptr;

namespace {
// The static initialiser runs once, however many windows are created. The published names must
// match those in FormText, which refers to fields and handlers by name.
void PrepareMenuEditors() {
    static const bool done = [] {
        PublishField<&TMenuEditors::Panel1>("Panel1");
        PublishField<&TMenuEditors::SpeedButton1>("SpeedButton1");
        PublishField<&TMenuEditors::SpeedButton2>("SpeedButton2");
        PublishField<&TMenuEditors::SpeedButton3>("SpeedButton3");
        PublishField<&TMenuEditors::SpeedButton4>("SpeedButton4");
        PublishField<&TMenuEditors::SpeedButton5>("SpeedButton5");
        PublishField<&TMenuEditors::TreeMenu>("TreeMenu");
        PublishMethod<&TMenuEditors::FormClose>("FormClose");
        PublishMethod<&TMenuEditors::FormActivate>("FormActivate");
        PublishMethod<&TMenuEditors::TreeMenuChange>("TreeMenuChange");
        PublishMethod<&TMenuEditors::TreeMenuKeyDown>("TreeMenuKeyDown");
        PublishMethod<&TMenuEditors::SpeedButton1Click>("SpeedButton1Click");
        PublishMethod<&TMenuEditors::SpeedButton2Click>("SpeedButton2Click");
        PublishMethod<&TMenuEditors::SpeedButton3Click>("SpeedButton3Click");
        PublishMethod<&TMenuEditors::SpeedButton4Click>("SpeedButton4Click");
        PublishMethod<&TMenuEditors::SpeedButton5Click>("SpeedButton5Click");
        // The control classes named in the form text are registered so that they can be created
        // from their names.
        for (TClass c : {TPanel::ClassInfo(), TSpeedButton::ClassInfo(), TTreeView::ClassInfo()})
            RegisterClass(c);
        TCustomForm::RegisterFormResource(TMenuEditors::ClassInfo(), TMenuEditors::FormText());
        return true;
    }();
    (void)done;
}
} // namespace

// Renaming a control or handler here means renaming it in PrepareMenuEditors too, or the text no
// longer finds its member.
const QString &TMenuEditors::FormText() {
    static const QString text = QStringLiteral(R"(object MenuEditors: TMenuEditors
  Left = 0
  Top = 0
  BorderStyle = bsToolWindow
  Caption = 'Редактор меню'
  ClientHeight = 449
  ClientWidth = 361
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  FormStyle = fsStayOnTop
  OldCreateOrder = False
  Position = poDesktopCenter
  OnActivate = FormActivate
  OnClose = FormClose
  PixelsPerInch = 96
  TextHeight = 13
  object Panel1: TPanel
    Left = 0
    Top = 0
    Width = 361
    Height = 25
    Align = alTop
    BevelOuter = bvNone
    TabOrder = 0
    object SpeedButton1: TSpeedButton
      Left = 2
      Top = 1
      Width = 50
      Height = 22
      Caption = 'Add'
      Flat = True
      OnClick = SpeedButton1Click
    end
    object SpeedButton2: TSpeedButton
      Left = 54
      Top = 1
      Width = 64
      Height = 22
      Caption = 'Add Child'
      Flat = True
      OnClick = SpeedButton2Click
    end
    object SpeedButton3: TSpeedButton
      Left = 120
      Top = 1
      Width = 50
      Height = 22
      Caption = 'Del'
      Flat = True
      OnClick = SpeedButton3Click
    end
    object SpeedButton4: TSpeedButton
      Left = 172
      Top = 1
      Width = 50
      Height = 22
      Caption = 'Up'
      Flat = True
      OnClick = SpeedButton4Click
    end
    object SpeedButton5: TSpeedButton
      Left = 224
      Top = 1
      Width = 50
      Height = 22
      Caption = 'Down'
      Flat = True
      OnClick = SpeedButton5Click
    end
  end
  object TreeMenu: TTreeView
    Left = 0
    Top = 25
    Width = 361
    Height = 424
    Align = alClient
    HideSelection = False
    Indent = 19
    ReadOnly = True
    TabOrder = 1
    OnChange = TreeMenuChange
    OnKeyDown = TreeMenuKeyDown
  end
end
)");
    return text;
}

TMenuEditors::TMenuEditors(TComponent *AOwner) : TForm(AOwner) { PrepareMenuEditors(); }

TMenuEditors::~TMenuEditors() {
    // Set first, so that a notification arriving during destruction does not call Release on a
    // window already being destroyed.
    FClosing = true;
    if (Component)
        Component->RemoveFreeNotification(this);
    Component = nullptr;
    SetInspector(nullptr);
    // Clearing the shared pointer makes the next PerformEdit create a new window.
    if (MenuEditors == this)
        MenuEditors = nullptr;
}

void TMenuEditors::Notification(TComponent *AComponent, TOperation Operation) {
    TForm::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // The inspector is already being destroyed, so the pointer is only dropped and nothing is
    // called on it.
    if (Inspector && AComponent == static_cast<TComponent *>(Inspector))
        Inspector = nullptr;
    if (AComponent && AComponent == Component) {
        // The menu goes: nothing of it is touched again, the window goes too.
        Component = nullptr;
        // The tree nodes still point to the menu's items; FClosing, set below, keeps ShowSelection
        // from reading them.
        Root = nullptr;
        if (!FClosing) {
            FClosing = true;
            if (Inspector)
                Inspector->SetSelection(TSelectionList());
            // Release puts off the destruction, so the window is not deleted in the middle of the
            // menu's own notification.
            Release();
        }
    }
}

// The old menu's notification is removed before the new one is requested, and the early return
// keeps the two calls paired.
void TMenuEditors::SetComponent(TComponent *Value) {
    if (Value == Component)
        return;
    if (Component)
        Component->RemoveFreeNotification(this);
    Component = Value;
    if (Component)
        Component->FreeNotification(this);
}

void TMenuEditors::SetInspector(TCustomInspector *Value) {
    if (Value == Inspector)
        return;
    if (Inspector)
        Inspector->RemoveFreeNotification(this);
    Inspector = Value;
    if (Inspector)
        Inspector->FreeNotification(this);
}

// Nodes are added in item order, so a node's place among its siblings matches its item's
// MenuIndex; MoveItem depends on this. The root item gets no node of its own: its children are the
// top level.
void TMenuEditors::AddNodes(TTreeNode *Parent, TMenuItem *Item) {
    for (Integer i = 0; i < Item->Count(); ++i) {
        TMenuItem *child = Item->Items(i);
        TTreeNode *node = TreeMenu->Items()->AddChild(Parent, child->Name());
        node->SetData(child);
        if (child->Count() > 0)
            AddNodes(node, child);
    }
}

void TMenuEditors::SetMenu(TMenuItem *ARoot) {
    if (ARoot == Root)
        return;
    Root = ARoot;
    // The former value is put back rather than false, because PerformEdit calls this with Loading
    // already set and needs it to stay so.
    const bool was = Loading;
    Loading = true;
    TreeMenu->Items()->BeginUpdate();
    TreeMenu->Items()->Clear();
    if (Root)
        AddNodes(nullptr, Root);
    TreeMenu->Items()->EndUpdate();
    Loading = was;
}

TMenuItem *TMenuEditors::SelectedItem() const {
    TTreeNode *node = TreeMenu->Selected();
    return node ? static_cast<TMenuItem *>(node->Data()) : nullptr;
}

// An empty selection is sent when no node is selected, so the inspector does not keep showing an
// earlier item.
void TMenuEditors::ShowSelection() {
    if (!Inspector || FClosing)
        return;
    if (TMenuItem *item = SelectedItem())
        Inspector->SetSelection(SelectionOf(item));
    else
        Inspector->SetSelection(TSelectionList());
}

void TMenuEditors::MarkModified() {
    if (Inspector)
        Inspector->MarkModified();
}

void TMenuEditors::AddItem(bool AsChild) {
    if (!Root || !Component)
        return;
    TTreeNode *selected = TreeMenu->Selected();
    // A child goes under the selected node, a sibling under that node's parent. With nothing
    // selected, or for a sibling of a top-level node, parentNode is null and the item goes
    // straight into Root.
    TTreeNode *parentNode = AsChild ? selected : (selected ? selected->Parent() : nullptr);
    TMenuItem *parentItem = parentNode ? static_cast<TMenuItem *>(parentNode->Data()) : Root;
    if (!parentItem)
        return;
    // The owner is the menu's owner, not the menu; the item's place in the menu comes from Add
    // below.
    auto *item = new TMenuItem(Component->Owner());
    try {
        if (TDesignerHook *hook = ActiveDesignerHook())
            item->SetName(hook->MakeUniqueName(QStringLiteral("MenuItem")));
        item->SetCaption(item->Name());
        parentItem->Add(item);
    } catch (...) {
        // The tree does not know the item yet, so deleting it is enough to undo a failed step.
        delete item;
        throw;
    }
    TTreeNode *node = TreeMenu->Items()->AddChild(parentNode, item->Name());
    // Data must be set before the node is selected, because the change event reads the item from
    // it.
    node->SetData(item);
    TreeMenu->SetSelected(node);
    // The change event sends it while the window is idle; sent here as well so the inspector never lags behind.
    ShowSelection();
    MarkModified();
}

// The order matters: the inspector lets go, then the node and its sub-nodes leave the tree, and
// only then is the item freed, so no node is left pointing to it.
void TMenuEditors::DeleteItem() {
    TTreeNode *node = TreeMenu->Selected();
    if (!node)
        return;
    auto *item = static_cast<TMenuItem *>(node->Data());
    // The inspector lets go first: it never shows the freed item or one of its sub-items.
    if (Inspector)
        Inspector->SetSelection(TSelectionList());
    node->SetData(nullptr);
    const bool was = Loading;
    Loading = true;
    TreeMenu->SetSelected(nullptr);
    node->Delete();
    Loading = was;
    delete item;
    MarkModified();
}

// Delta is -1 for up and 1 for down. A move stays among siblings, and at either end there is no
// neighbour, so nothing happens.
void TMenuEditors::MoveItem(Integer Delta) {
    TTreeNode *node = TreeMenu->Selected();
    if (!node)
        return;
    TTreeNode *other = Delta < 0 ? node->getPrevSibling() : node->getNextSibling();
    if (!other)
        return;
    auto *item = static_cast<TMenuItem *>(node->Data());
    if (!item)
        return;
    // The neighbour found above guarantees that the new index exists: an item at 2 moved up goes
    // to 1.
    item->SetMenuIndex(item->MenuIndex() + Delta);
    MarkModified();
    // The node moves as a whole, its sub-nodes with it, and stays selected.
    const bool was = Loading;
    Loading = true;
    // naInsert places a node before its target, so moving down is done by moving the neighbour up.
    // In A, B, C, moving B up gives B, A, C; moving it down puts C before B and gives A, C, B.
    if (Delta < 0)
        node->MoveTo(other, naInsert);
    else
        other->MoveTo(node, naInsert);
    TreeMenu->SetSelected(node);
    Loading = was;
}

// A node's text is a copy of the item's name, so it stays old after a rename until this is called.
void TMenuEditors::RefreshSelectedName() {
    if (TTreeNode *node = TreeMenu->Selected())
        if (auto *item = static_cast<TMenuItem *>(node->Data()))
            node->SetText(item->Name());
}

void TMenuEditors::FormClose(TObject *, TCloseAction &Action) {
    // Closing frees the window instead of hiding it, and the destructor then clears the shared
    // pointer.
    Action = caFree;
    if (FClosing)
        return;
    FClosing = true;
    if (Inspector) {
        // The inspector goes back from the item to the menu itself, or to nothing when there is no
        // menu.
        if (Component)
            Inspector->SetSelection(SelectionOf(Component));
        else
            Inspector->SetSelection(TSelectionList());
    }
}

// Puts the tree's item back into the inspector when the user returns from another window.
void TMenuEditors::FormActivate(TObject *) { ShowSelection(); }

void TMenuEditors::TreeMenuChange(TObject *, TTreeNode *) {
    if (!Loading)
        ShowSelection();
}

void TMenuEditors::TreeMenuKeyDown(TObject *, Word &Key, TShiftState Shift) {
    if (Key == VK_INSERT) {
        // Insert adds a sibling and Ctrl+Insert a child. Zeroing Key marks the key as handled, so
        // the tree does not act on it too.
        AddItem(Shift.Contains(ssCtrl));
        Key = 0;
    } else if (Key == VK_DELETE) {
        DeleteItem();
        Key = 0;
    }
}

void TMenuEditors::SpeedButton1Click(TObject *) { AddItem(false); }
void TMenuEditors::SpeedButton2Click(TObject *) { AddItem(true); }
void TMenuEditors::SpeedButton3Click(TObject *) { DeleteItem(); }
void TMenuEditors::SpeedButton4Click(TObject *) { MoveItem(-1); }
void TMenuEditors::SpeedButton5Click(TObject *) { MoveItem(1); }

void TMenuEditor::PerformEdit() {
    auto *menu = dynamic_cast<TComponent *>(InstanceAt(0));
    auto *root = dynamic_cast<TMenuItem *>(GetObjectProp(InstanceAt(0), Entry(0).PropInfo));
    if (!MenuEditors)
        MenuEditors = static_cast<TMenuEditors *>(TComponent::NewComponent(TMenuEditors::ClassInfo(), Application));
    // Held while the menu and the inspector are swapped one after the other, so a tree change
    // cannot send an item of the new menu to the previous inspector.
    MenuEditors->Loading = true;
    MenuEditors->SetMenu(root);
    MenuEditors->SetComponent(menu);
    MenuEditors->SetCaption(menu ? menu->Name() : QString());
    // An inspector of another type gives null here, and the window then works without sending
    // selections.
    MenuEditors->SetInspector(dynamic_cast<TCustomInspector *>(Inspector));
    MenuEditors->Loading = false;
    MenuEditors->Show();
    MenuEditors->BringToFront();
}
