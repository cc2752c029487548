/*
 * Edits a TTreeNodes collection in a modal dialog that works on a copy.
 * TTreeNodesProperty::PerformEdit assigns the nodes to the dialog's own tree, shows it, and
 * assigns them back only after mrOk, so cancelling leaves the original alone. Inside the dialog
 * the selected node is the shared state: a change of selection fills the four edits, text is
 * stored as it is typed, and the three indexes are stored on Enter. IndexEditAccepts and
 * ReadIndexEdit hold the rules for index input and also serve the list-items dialog.
 */
#include "designer/NodeEditors.h"

#include "platform/classes/PublishedMembers.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Messages.h"
#include "platform/vcl/StdCtrls.h"

#include <memory>

QV_UNIT(NodeEditors)
QV_CLASS_IMPL(TNode_EditForm)

namespace {
// Runs once, at the first construction, through the static local's initializer. Each string has to
// match the name used in FormText(), for components and handlers alike, since the form text is
// bound by these names.
void PrepareNodeEditForm() {
    static const bool done = [] {
        PublishField<&TNode_EditForm::TreeView1>("TreeView1");
        PublishField<&TNode_EditForm::Button1>("Button1");
        PublishField<&TNode_EditForm::Button2>("Button2");
        PublishField<&TNode_EditForm::Button3>("Button3");
        PublishField<&TNode_EditForm::GroupBox2>("GroupBox2");
        PublishField<&TNode_EditForm::Label1>("Label1");
        PublishField<&TNode_EditForm::Label2>("Label2");
        PublishField<&TNode_EditForm::Label3>("Label3");
        PublishField<&TNode_EditForm::Label4>("Label4");
        PublishField<&TNode_EditForm::Edit1>("Edit1");
        PublishField<&TNode_EditForm::Edit2>("Edit2");
        PublishField<&TNode_EditForm::Edit3>("Edit3");
        PublishField<&TNode_EditForm::Edit4>("Edit4");
        PublishField<&TNode_EditForm::GroupBox1>("GroupBox1");
        PublishField<&TNode_EditForm::Button4>("Button4");
        PublishField<&TNode_EditForm::Button5>("Button5");
        PublishMethod<&TNode_EditForm::Button1Click>("Button1Click");
        PublishMethod<&TNode_EditForm::Button2Click>("Button2Click");
        PublishMethod<&TNode_EditForm::Button3Click>("Button3Click");
        PublishMethod<&TNode_EditForm::TreeView1Change>("TreeView1Change");
        PublishMethod<&TNode_EditForm::TreeView1Edited>("TreeView1Edited");
        PublishMethod<&TNode_EditForm::Edit1Change>("Edit1Change");
        PublishMethod<&TNode_EditForm::Edit1KeyDown>("Edit1KeyDown");
        PublishMethod<&TNode_EditForm::Edit1KeyPress>("Edit1KeyPress");
        PublishMethod<&TNode_EditForm::Edit2KeyDown>("Edit2KeyDown");
        PublishMethod<&TNode_EditForm::Edit2KeyPress>("Edit2KeyPress");
        PublishMethod<&TNode_EditForm::FormClose>("FormClose");
        // These are the classes of the children in the form text, registered so that they can be
        // found by name.
        for (TClass c : {TTreeView::ClassInfo(), TButton::ClassInfo(), TGroupBox::ClassInfo(), TLabel::ClassInfo(),
                         TEdit::ClassInfo()})
            RegisterClass(c);
        TCustomForm::RegisterFormResource(TNode_EditForm::ClassInfo(), TNode_EditForm::FormText());
        return true;
    }();
    (void)done;
}
} // namespace

// Enter and Backspace pass even when no node is selected; digits need a node to apply to. With a
// node selected '7' is accepted and '-' is refused, so -1 is entered by leaving the edit empty.
bool IndexEditAccepts(QChar Key, bool NodeSelected) {
    if (Key == QChar(u'\r') || Key == QChar(u'\b'))
        return true;
    return NodeSelected && Key >= QChar(u'0') && Key <= QChar(u'9');
}

// Turns the text of an index edit into a number: "12" gives 12, and empty text gives -1. Text that
// cannot be converted, such as pasted letters, is reported through Application and gives false,
// with Value left at -1. Callers must not store Value after false.
bool ReadIndexEdit(TObject *Sender, const QString &Text, Integer &Value) {
    Value = -1;
    try {
        if (!Text.isEmpty())
            Value = StrToInt(Text);
    } catch (Exception &E) {
        Application->HandleException(Sender, &E);
        return false;
    }
    return true;
}

// There is no OnShow here, because the caller fills the tree before showing the form. The buttons
// close the dialog through ModalResult alone, 1 being mrOk and 2 mrCancel. Edit2, Edit3 and Edit4
// share their key handlers, while Edit1 has its own.
const QString &TNode_EditForm::FormText() {
    static const QString text = QStringLiteral(R"(object Node_EditForm: TNode_EditForm
  Left = 0
  Top = 0
  BorderStyle = bsDialog
  Caption = 'Node_EditForm'
  ClientHeight = 429
  ClientWidth = 439
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  Position = poDesktopCenter
  OnClose = FormClose
  PixelsPerInch = 96
  TextHeight = 13
  object TreeView1: TTreeView
    Left = 0
    Top = 0
    Width = 297
    Height = 389
    Align = alLeft
    HideSelection = False
    Indent = 19
    TabOrder = 0
    OnChange = TreeView1Change
    OnEdited = TreeView1Edited
  end
  object Button1: TButton
    Left = 304
    Top = 8
    Width = 129
    Height = 25
    Caption = 'Добавить узел'
    TabOrder = 1
    OnClick = Button1Click
  end
  object Button2: TButton
    Left = 304
    Top = 36
    Width = 129
    Height = 25
    Caption = 'Добавить подузел'
    TabOrder = 2
    OnClick = Button2Click
  end
  object Button3: TButton
    Left = 304
    Top = 64
    Width = 129
    Height = 25
    Caption = 'Удалить'
    TabOrder = 3
    OnClick = Button3Click
  end
  object GroupBox2: TGroupBox
    Left = 304
    Top = 92
    Width = 129
    Height = 189
    TabOrder = 4
    object Label1: TLabel
      Left = 8
      Top = 12
      Width = 21
      Height = 13
      Caption = 'Text'
    end
    object Label2: TLabel
      Left = 8
      Top = 54
      Width = 59
      Height = 13
      Caption = 'Image Index'
    end
    object Label3: TLabel
      Left = 8
      Top = 96
      Width = 70
      Height = 13
      Caption = 'Selected Index'
    end
    object Label4: TLabel
      Left = 8
      Top = 138
      Width = 55
      Height = 13
      Caption = 'State Index'
    end
    object Edit1: TEdit
      Left = 8
      Top = 28
      Width = 113
      Height = 21
      TabOrder = 0
      OnChange = Edit1Change
      OnKeyDown = Edit1KeyDown
      OnKeyPress = Edit1KeyPress
    end
    object Edit2: TEdit
      Left = 8
      Top = 70
      Width = 113
      Height = 21
      TabOrder = 1
      OnKeyDown = Edit2KeyDown
      OnKeyPress = Edit2KeyPress
    end
    object Edit3: TEdit
      Left = 8
      Top = 112
      Width = 113
      Height = 21
      TabOrder = 2
      OnKeyDown = Edit2KeyDown
      OnKeyPress = Edit2KeyPress
    end
    object Edit4: TEdit
      Left = 8
      Top = 154
      Width = 113
      Height = 21
      TabOrder = 3
      OnKeyDown = Edit2KeyDown
      OnKeyPress = Edit2KeyPress
    end
  end
  object GroupBox1: TGroupBox
    Left = 0
    Top = 389
    Width = 439
    Height = 40
    Align = alBottom
    TabOrder = 5
    object Button4: TButton
      Left = 196
      Top = 10
      Width = 115
      Height = 25
      Caption = 'ОК'
      Default = True
      ModalResult = 1
      TabOrder = 0
    end
    object Button5: TButton
      Left = 316
      Top = 10
      Width = 115
      Height = 25
      Cancel = True
      Caption = 'Отмена'
      ModalResult = 2
      TabOrder = 1
    end
  end
end
)");
    return text;
}

TNode_EditForm::TNode_EditForm(TComponent *AOwner) : TForm(AOwner) { PrepareNodeEditForm(); }

void TNode_EditForm::Dispatch(TMessage &Message) {
    // Enter in any of the four edits is reported as not taken, so it reaches that edit's key
    // handler instead of pressing the default button. Elsewhere in the form it still goes to TForm
    // and can close the dialog.
    if (Message.Msg == CM_DIALOGKEY && Message.WParamLo() == VK_RETURN) {
        TWinControl *a = ActiveControl();
        if (a && (a == Edit1 || a == Edit2 || a == Edit3 || a == Edit4)) {
            Message.Result = 0;
            return;
        }
    }
    TForm::Dispatch(Message);
}

void TNode_EditForm::Button1Click(TObject *) {
    // The new node becomes a sibling of the selected one, at the same depth; with nothing selected
    // it goes to the top level.
    TTreeNode *n = TreeView1->Items()->Add(TreeView1->Selected(), QString());
    TreeView1->SetSelected(n);
    // The focus moves to the text edit so that the new, still unnamed node can be typed in at
    // once. SetFocus raises an exception on a control that cannot take the focus, hence the test.
    if (Edit1->CanFocus())
        Edit1->SetFocus();
}

void TNode_EditForm::Button2Click(TObject *) {
    TTreeNode *sel = TreeView1->Selected();
    // Nests under the selected node at any depth. Without a selection it falls back to a top-level
    // node, so the button still adds something to an empty tree.
    TTreeNode *n = sel ? TreeView1->Items()->AddChild(sel, QString()) : TreeView1->Items()->Add(nullptr, QString());
    TreeView1->SetSelected(n);
    if (Edit1->CanFocus())
        Edit1->SetFocus();
}

void TNode_EditForm::Button3Click(TObject *) {
    if (TTreeNode *sel = TreeView1->Selected())
        sel->Delete();
    // Deleting a node removes its whole branch, so one click can empty the tree. The edits are
    // then cleared here without depending on a change event.
    if (TreeView1->Items()->Count() == 0)
        for (TEdit *e : {Edit1, Edit2, Edit3, Edit4})
            e->SetText(QString());
}

// Looks at the current selection and ignores the node passed in. With nothing selected the four
// edits are emptied, so they never go on showing values of a node that is no longer selected.
void TNode_EditForm::TreeView1Change(TObject *, TTreeNode *) {
    TTreeNode *n = TreeView1->Selected();
    if (!n) {
        for (TEdit *e : {Edit1, Edit2, Edit3, Edit4})
            e->SetText(QString());
        return;
    }
    // This raises Edit1Change, which puts the same text back into the same node, so filling the
    // edit changes nothing in the tree.
    Edit1->SetText(n->Text());
    Edit2->SetText(QString::number(n->ImageIndex()));
    Edit3->SetText(QString::number(n->SelectedIndex()));
    Edit4->SetText(QString::number(n->StateIndex()));
}

// Carries a label edited in the tree over to Edit1, whose change handler then stores it in the
// selected node.
void TNode_EditForm::TreeView1Edited(TObject *, TTreeNode *, QString &S) { Edit1->SetText(S); }

// Stores every keystroke straight away, so the text needs no Enter to be kept. Without a selection
// the change has nowhere to go and is ignored.
void TNode_EditForm::Edit1Change(TObject *) {
    if (TTreeNode *n = TreeView1->Selected())
        n->SetText(Edit1->Text());
}

// With no node selected, everything but Enter is discarded, Backspace included, since the text
// would belong to nothing.
void TNode_EditForm::Edit1KeyPress(TObject *, QChar &Key) {
    if (!TreeView1->Selected() && Key != QChar(u'\r'))
        Key = QChar();
}

// Enter has nothing to store here, the text being in the node already; it just leads on to the
// image index.
void TNode_EditForm::Edit1KeyDown(TObject *, Word &Key, TShiftState) {
    if (Key != VK_RETURN)
        return;
    Key = 0;
    if (Edit2->CanFocus())
        Edit2->SetFocus();
}

void TNode_EditForm::Edit2KeyPress(TObject *, QChar &Key) {
    if (!IndexEditAccepts(Key, TreeView1->Selected() != nullptr))
        Key = QChar();
}

// One handler for three edits, with Sender choosing the index that is set. After a valid entry
// Enter walks the tab order, from Edit2 to Edit3 to Edit4, so a node's indexes can be entered in
// one run.
void TNode_EditForm::Edit2KeyDown(TObject *Sender, Word &Key, TShiftState) {
    if (Key != VK_RETURN)
        return;
    Key = 0;
    auto *edit = dynamic_cast<TEdit *>(Sender);
    TTreeNode *n = TreeView1->Selected();
    if (edit && n) {
        Integer value;
        // A failed conversion leaves both the node and the focus where they are, so the entry can
        // be corrected in place.
        if (!ReadIndexEdit(this, edit->Text(), value))
            return;
        if (edit == Edit2)
            n->SetImageIndex(value);
        else if (edit == Edit3) {
            n->SetSelectedIndex(value);
            // The selected node is drawn with its selected image, and the node being edited is the
            // selected one, so the tree is repainted to show the new index.
            TreeView1->Invalidate();
        } else if (edit == Edit4)
            n->SetStateIndex(value);
    }
    if (edit)
        SelectNext(edit, true, true);
}

// Hiding instead of freeing keeps the form and its tree alive after ShowModal, because PerformEdit
// still has to read the nodes from it. With caFree the form would also be released a second time
// by PerformEdit's own deleter.
void TNode_EditForm::FormClose(TObject *, TCloseAction &Action) { Action = caHide; }

// ---------------------------------------------------------------------------------------------------------------
void TTreeNodesProperty::PerformEdit() {
    // Only the first inspected object's nodes are edited. Without a TTreeNodes value there is
    // nothing to show, and the method returns before creating a dialog.
    auto *nodes = dynamic_cast<TTreeNodes *>(GetObjectProp(EntryObject(0), Entry(0).PropInfo));
    if (!nodes)
        return;
    auto *owner = dynamic_cast<TComponent *>(Inspector);
    // The deleter calls Free, so the dialog goes at the end of the method on every path, including
    // an exception in one of the assignments.
    auto dialog = std::unique_ptr<TNode_EditForm, void (*)(TNode_EditForm *)>(
        Construct<TNode_EditForm>(owner ? owner : static_cast<TComponent *>(Application)),
        [](TNode_EditForm *F) { F->Free(); });
    if (auto *c = dynamic_cast<TComponent *>(InstanceAt(0)))
        dialog->SetCaption(c->Name());
    // Borrowing the image list of the edited tree view lets the dialog show the pictures that the
    // indexes stand for. Nodes without an owning tree are edited without pictures.
    if (TCustomTreeView *tree = nodes->Owner())
        dialog->TreeView1->SetImages(tree->Images());
    dialog->TreeView1->Items()->Assign(nodes);
    if (dialog->ShowModal() == mrOk) {
        // The nodes go straight into the tree view; the design is modified all the same.
        nodes->Assign(dialog->TreeView1->Items());
        if (Inspector)
            Inspector->MarkModified();
    }
}
