#pragma once
// NodeEditors: the tree-nodes dialog of the inspector (add nodes and sub-nodes, delete, set a node's text and image
// indexes) and the editor of TTreeNodes properties that opens it.
#include "designer/InspectEditors.h"
#include "platform/vcl/Forms.h"

class TTreeView;
class TTreeNode;
class TButton;
class TGroupBox;
class TLabel;
class TEdit;

class TNode_EditForm : public TForm {
    QV_OBJECT(TNode_EditForm, TForm)
public:
    explicit TNode_EditForm(TComponent *AOwner);

    TTreeView *TreeView1 = nullptr;
    TButton *Button1 = nullptr;
    TButton *Button2 = nullptr;
    TButton *Button3 = nullptr;
    TGroupBox *GroupBox2 = nullptr;
    TLabel *Label1 = nullptr;
    TLabel *Label2 = nullptr;
    TLabel *Label3 = nullptr;
    TLabel *Label4 = nullptr;
    TEdit *Edit1 = nullptr;
    TEdit *Edit2 = nullptr;
    TEdit *Edit3 = nullptr;
    TEdit *Edit4 = nullptr;
    TGroupBox *GroupBox1 = nullptr;
    TButton *Button4 = nullptr;
    TButton *Button5 = nullptr;

    // Published handlers.
    void Button1Click(TObject *Sender);
    void Button2Click(TObject *Sender);
    void Button3Click(TObject *Sender);
    void TreeView1Change(TObject *Sender, TTreeNode *Node);
    void TreeView1Edited(TObject *Sender, TTreeNode *Node, QString &S);
    void Edit1Change(TObject *Sender);
    void Edit1KeyDown(TObject *Sender, Word &Key, TShiftState Shift);
    void Edit1KeyPress(TObject *Sender, QChar &Key);
    void Edit2KeyDown(TObject *Sender, Word &Key, TShiftState Shift);
    void Edit2KeyPress(TObject *Sender, QChar &Key);
    void FormClose(TObject *Sender, TCloseAction &Action);

    // Enter in the edits that act on it (apply, then the next edit) is theirs, not the OK button's.
    void Dispatch(TMessage &Message) override;
    static const QString &FormText();
};

class TTreeNodesProperty : public TClassProperty {
public:
    using TClassProperty::TClassProperty;
    TEditorFlags EditorFlags() override { return EditorFlagBit(efEllipsis); }
    void PerformEdit() override;
};

// The index edits' shared rules: Enter and Backspace always pass, digits while a node is selected, nothing else.
bool IndexEditAccepts(QChar Key, bool NodeSelected);

// The number an index edit holds, -1 when empty. A number too large for an integer is shown as the error and
// refused (false), so the node keeps its value.
bool ReadIndexEdit(TObject *Sender, const QString &Text, Integer &Value);
