#pragma once
// ListItemsEditors: the list-items dialog of the inspector (items with their sub-items as a tree: captions, image
// and state indexes) and the editor of TListItems properties that opens it.
#include "designer/InspectEditors.h"
#include "platform/vcl/Forms.h"

class TTreeView;
class TTreeNode;
class TButton;
class TGroupBox;
class TLabel;
class TEdit;
class TListItems;

class TListItems_EditForm : public TForm {
    QV_OBJECT(TListItems_EditForm, TForm)
public:
    explicit TListItems_EditForm(TComponent *AOwner);

    TTreeView *TreeView1 = nullptr;
    TButton *Button1 = nullptr;
    TButton *Button2 = nullptr;
    TButton *Button3 = nullptr;
    TGroupBox *GroupBox2 = nullptr;
    TLabel *Label1 = nullptr;
    TLabel *Label2 = nullptr;
    TLabel *Label3 = nullptr;
    TEdit *Edit1 = nullptr;
    TEdit *Edit2 = nullptr;
    TEdit *Edit3 = nullptr;
    TGroupBox *GroupBox1 = nullptr;
    TButton *Button4 = nullptr;
    TButton *Button5 = nullptr;
    TComponent *EditedComponent = nullptr;
    TListItems *EditedItems = nullptr;

    // Published handlers.
    void Button1Click(TObject *Sender);
    void Button2Click(TObject *Sender);
    void Button3Click(TObject *Sender);
    void TreeView1Change(TObject *Sender, TTreeNode *Node);
    void TreeView1Edited(TObject *Sender, TTreeNode *Node, QString &S);
    void Edit1Change(TObject *Sender);
    void Edit2KeyDown(TObject *Sender, Word &Key, TShiftState Shift);
    void Edit2KeyPress(TObject *Sender, QChar &Key);
    void FormShow(TObject *Sender);
    void FormClose(TObject *Sender, TCloseAction &Action);

    // Enter in the edits that act on it (apply, then the next edit) is theirs, not the OK button's.
    void Dispatch(TMessage &Message) override;
    static const QString &FormText();
};

class TListItemsProperty : public TClassProperty {
public:
    using TClassProperty::TClassProperty;
    TEditorFlags EditorFlags() override { return EditorFlagBit(efEllipsis); }
    void PerformEdit() override;
};
