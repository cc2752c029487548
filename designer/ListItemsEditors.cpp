/*
 * Edits a TListItems collection as a two-level tree, where top-level nodes are the items and their
 * children are the sub-items. TListItemsProperty::PerformEdit creates the form, gives it the live
 * collection in EditedItems and shows it modally. FormShow copies the collection into TreeView1,
 * the handlers then change only the tree, and FormClose writes the tree back when the dialog ends
 * with mrOk. The selected node is the state the handlers share: the edits display it and store
 * into it. EditedItems therefore has to be set before ShowModal, and cancelling leaves the
 * collection untouched.
 */
#include "designer/ListItemsEditors.h"

#include "designer/NodeEditors.h"
#include "platform/classes/PublishedMembers.h"
#include "platform/classes/StringList.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Messages.h"
#include "platform/vcl/StdCtrls.h"

QV_UNIT(ListItemsEditors)
QV_CLASS_IMPL(TListItems_EditForm)

namespace {
// The initializer of a static local does the work, so it runs once, at the first construction of
// the form. The strings are the names the form text uses: a component or handler renamed in
// FormText() must be renamed here too, or it can no longer be bound.
void PrepareListItemsEditForm() {
    static const bool done = [] {
        PublishField<&TListItems_EditForm::TreeView1>("TreeView1");
        PublishField<&TListItems_EditForm::Button1>("Button1");
        PublishField<&TListItems_EditForm::Button2>("Button2");
        PublishField<&TListItems_EditForm::Button3>("Button3");
        PublishField<&TListItems_EditForm::GroupBox2>("GroupBox2");
        PublishField<&TListItems_EditForm::Label1>("Label1");
        PublishField<&TListItems_EditForm::Label2>("Label2");
        PublishField<&TListItems_EditForm::Label3>("Label3");
        PublishField<&TListItems_EditForm::Edit1>("Edit1");
        PublishField<&TListItems_EditForm::Edit2>("Edit2");
        PublishField<&TListItems_EditForm::Edit3>("Edit3");
        PublishField<&TListItems_EditForm::GroupBox1>("GroupBox1");
        PublishField<&TListItems_EditForm::Button4>("Button4");
        PublishField<&TListItems_EditForm::Button5>("Button5");
        PublishMethod<&TListItems_EditForm::Button1Click>("Button1Click");
        PublishMethod<&TListItems_EditForm::Button2Click>("Button2Click");
        PublishMethod<&TListItems_EditForm::Button3Click>("Button3Click");
        PublishMethod<&TListItems_EditForm::TreeView1Change>("TreeView1Change");
        PublishMethod<&TListItems_EditForm::TreeView1Edited>("TreeView1Edited");
        PublishMethod<&TListItems_EditForm::Edit1Change>("Edit1Change");
        PublishMethod<&TListItems_EditForm::Edit2KeyDown>("Edit2KeyDown");
        PublishMethod<&TListItems_EditForm::Edit2KeyPress>("Edit2KeyPress");
        PublishMethod<&TListItems_EditForm::FormShow>("FormShow");
        PublishMethod<&TListItems_EditForm::FormClose>("FormClose");
        // The form text gives the classes of its children by name, so those classes are registered
        // for lookup by name.
        for (TClass c : {TTreeView::ClassInfo(), TButton::ClassInfo(), TGroupBox::ClassInfo(), TLabel::ClassInfo(),
                         TEdit::ClassInfo()})
            RegisterClass(c);
        TCustomForm::RegisterFormResource(TListItems_EditForm::ClassInfo(), TListItems_EditForm::FormText());
        return true;
    }();
    (void)done;
}
} // namespace

// Neither dialog button has an OnClick: ModalResult 1 is mrOk and 2 is mrCancel, and that value
// closes the dialog and decides what FormClose does. Edit2 and Edit3 share one pair of key
// handlers, so the handler has to tell them apart by Sender.
const QString &TListItems_EditForm::FormText() {
    static const QString text = QStringLiteral(R"(object ListItems_EditForm: TListItems_EditForm
  Left = 0
  Top = 0
  BorderStyle = bsDialog
  Caption = 'ListItems_EditForm'
  ClientHeight = 380
  ClientWidth = 475
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  Position = poDesktopCenter
  OnClose = FormClose
  OnShow = FormShow
  PixelsPerInch = 96
  TextHeight = 13
  object TreeView1: TTreeView
    Left = 0
    Top = 0
    Width = 329
    Height = 339
    Align = alLeft
    HideSelection = False
    Indent = 19
    TabOrder = 0
    OnChange = TreeView1Change
    OnEdited = TreeView1Edited
  end
  object Button1: TButton
    Left = 332
    Top = 4
    Width = 137
    Height = 25
    Caption = 'New Item'
    TabOrder = 1
    OnClick = Button1Click
  end
  object Button2: TButton
    Left = 332
    Top = 32
    Width = 137
    Height = 25
    Caption = 'New SubItem'
    TabOrder = 2
    OnClick = Button2Click
  end
  object Button3: TButton
    Left = 332
    Top = 60
    Width = 137
    Height = 25
    Caption = 'Delete'
    TabOrder = 3
    OnClick = Button3Click
  end
  object GroupBox2: TGroupBox
    Left = 334
    Top = 89
    Width = 135
    Height = 149
    TabOrder = 4
    object Label1: TLabel
      Left = 8
      Top = 12
      Width = 36
      Height = 13
      Caption = 'Caption'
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
      Width = 55
      Height = 13
      Caption = 'State Index'
    end
    object Edit1: TEdit
      Left = 8
      Top = 28
      Width = 119
      Height = 21
      TabOrder = 0
      OnChange = Edit1Change
    end
    object Edit2: TEdit
      Left = 8
      Top = 70
      Width = 119
      Height = 21
      TabOrder = 1
      OnKeyDown = Edit2KeyDown
      OnKeyPress = Edit2KeyPress
    end
    object Edit3: TEdit
      Left = 8
      Top = 112
      Width = 119
      Height = 21
      TabOrder = 2
      OnKeyDown = Edit2KeyDown
      OnKeyPress = Edit2KeyPress
    end
  end
  object GroupBox1: TGroupBox
    Left = 0
    Top = 339
    Width = 475
    Height = 41
    Align = alBottom
    TabOrder = 5
    object Button4: TButton
      Left = 246
      Top = 10
      Width = 109
      Height = 25
      Caption = 'OK'
      Default = True
      ModalResult = 1
      TabOrder = 0
    end
    object Button5: TButton
      Left = 360
      Top = 10
      Width = 109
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

TListItems_EditForm::TListItems_EditForm(TComponent *AOwner) : TForm(AOwner) { PrepareListItemsEditForm(); }

void TListItems_EditForm::Dispatch(TMessage &Message) {
    // Result 0 reports the dialog key as not taken, so Enter travels on to the edit and arrives in
    // Edit2KeyDown. Handed to TForm, it would press the default button and close the dialog before
    // the typed index was stored. Edit1 is not in the test because its text is stored as it is
    // typed, so Enter there still means OK.
    if (Message.Msg == CM_DIALOGKEY && Message.WParamLo() == VK_RETURN) {
        TWinControl *a = ActiveControl();
        if (a && (a == Edit2 || a == Edit3)) {
            Message.Result = 0;
            return;
        }
    }
    TForm::Dispatch(Message);
}

void TListItems_EditForm::FormShow(TObject *) {
    TTreeNodes *nodes = TreeView1->Items();
    nodes->BeginUpdate();
    nodes->Clear();
    // The null test is part of the loop condition, so without a collection the tree just ends up
    // empty. Adding with a null sibling makes a top-level node, and the nodes keep the order of
    // the items.
    for (Integer i = 0; EditedItems && i < EditedItems->Count(); ++i) {
        TListItem *item = EditedItems->Item(i);
        TTreeNode *root = nodes->Add(nullptr, item->Caption());
        root->SetImageIndex(item->ImageIndex());
        root->SetStateIndex(item->StateIndex());
        for (Integer s = 0; s < item->SubItems()->Count(); ++s) {
            // An item "A" with sub-items "x" and "y" becomes node A with children x and y.
            // Sub-items carry a text and an image index but no state index, so nothing else is
            // copied for them.
            TTreeNode *child = nodes->AddChild(root, item->SubItems()->Strings(s));
            child->SetImageIndex(item->SubItemImages(s));
        }
    }
    nodes->EndUpdate();
}

// Adds at the top level wherever the selection is, then selects the new node so that the edits
// refer to it.
void TListItems_EditForm::Button1Click(TObject *) {
    TTreeNode *n = TreeView1->Items()->Add(nullptr, QString());
    TreeView1->SetSelected(n);
}

void TListItems_EditForm::Button2Click(TObject *) {
    TTreeNode *sel = TreeView1->Selected();
    if (!sel)
        return;
    // Keeps the tree two levels deep. With sub-item x of item A selected, the new node goes under
    // A beside x, not under x; with A itself selected, it also goes under A.
    TTreeNode *root = sel->Parent() ? sel->Parent() : sel;
    TTreeNode *n = TreeView1->Items()->AddChild(root, QString());
    TreeView1->SetSelected(n);
}

void TListItems_EditForm::Button3Click(TObject *) {
    if (TTreeNode *sel = TreeView1->Selected())
        sel->Delete();
    // Once the last node is gone the edits are emptied here directly, whether or not the tree
    // reports a change of selection.
    if (TreeView1->Items()->Count() == 0)
        for (TEdit *e : {Edit1, Edit2, Edit3})
            e->SetText(QString());
}

// Works from Selected() and not from the node passed in, so a lost selection is handled too: the
// edits are emptied and the state index becomes visible again.
void TListItems_EditForm::TreeView1Change(TObject *, TTreeNode *) {
    TTreeNode *n = TreeView1->Selected();
    if (!n) {
        for (TEdit *e : {Edit1, Edit2, Edit3})
            e->SetText(QString());
        Edit3->SetVisible(true);
        Label3->SetVisible(true);
        return;
    }
    // Changing the text raises Edit1Change, which stores the same text in the node it was just
    // read from, so the round trip alters nothing.
    Edit1->SetText(n->Text());
    Edit2->SetText(QString::number(n->ImageIndex()));
    // Only items have a state index, so for a sub-item the third edit is emptied and hidden
    // together with its label.
    const bool root = n->Parent() == nullptr;
    Edit3->SetText(root ? QString::number(n->StateIndex()) : QString());
    Edit3->SetVisible(root);
    Label3->SetVisible(root);
}

// S is the label just typed in the tree. Copying it to Edit1 keeps the two in step, and
// Edit1Change passes it on to the selected node.
void TListItems_EditForm::TreeView1Edited(TObject *, TTreeNode *, QString &S) { Edit1->SetText(S); }

void TListItems_EditForm::Edit1Change(TObject *) {
    if (TTreeNode *n = TreeView1->Selected())
        n->SetText(Edit1->Text());
}

// Serves both index edits. A null character in Key discards the keystroke.
void TListItems_EditForm::Edit2KeyPress(TObject *, QChar &Key) {
    if (!IndexEditAccepts(Key, TreeView1->Selected() != nullptr))
        Key = QChar();
}

// Enter stores the index and moves to the next edit; the other keys pass through untouched.
// Zeroing Key marks Enter as consumed.
void TListItems_EditForm::Edit2KeyDown(TObject *Sender, Word &Key, TShiftState) {
    if (Key != VK_RETURN)
        return;
    Key = 0;
    auto *edit = dynamic_cast<TEdit *>(Sender);
    TTreeNode *n = TreeView1->Selected();
    if (edit && n) {
        Integer value;
        // On text that is not a number the error has already been reported, and returning here
        // keeps the focus in the edit with the node unchanged.
        if (!ReadIndexEdit(this, edit->Text(), value))
            return;
        if (edit == Edit2)
            n->SetImageIndex(value);
        else if (edit == Edit3)
            n->SetStateIndex(value);
    }
    if (edit)
        SelectNext(edit, true, true);
}

void TListItems_EditForm::FormClose(TObject *, TCloseAction &Action) {
    // The modal result is already set when the form closes, so it tells OK from every other way of
    // closing.
    if (ModalResult() == mrOk && EditedItems) {
        EditedItems->BeginUpdate();
        // The collection is rebuilt from nothing, so pointers to its earlier TListItem objects
        // must not be kept across the dialog.
        EditedItems->Clear();
        TTreeNodes *nodes = TreeView1->Items();
        for (Integer r = 0; r < nodes->RootCount(); ++r) {
            TTreeNode *root = nodes->Root(r);
            TListItem *item = EditedItems->Add();
            item->SetCaption(root->Text());
            item->SetImageIndex(root->ImageIndex());
            item->SetStateIndex(root->StateIndex());
            for (Integer c = 0; c < root->Count(); ++c) {
                // The text goes in first because the image index is set by position: sub-item c
                // has to exist before its image can be assigned.
                item->SubItems()->Add(root->Item(c)->Text());
                item->SetSubItemImages(c, root->Item(c)->ImageIndex());
            }
        }
        EditedItems->EndUpdate();
    }
    // Applies after OK and Cancel alike. The form is released on closing, so the caller may use
    // the result of ShowModal but not the dialog itself.
    Action = caFree;
}

// ---------------------------------------------------------------------------------------------------------------
void TListItemsProperty::PerformEdit() {
    // Takes the property value of the first inspected object only; with several objects selected,
    // the others are not edited. A null or differently typed value ends the edit quietly.
    auto *items = dynamic_cast<TListItems *>(GetObjectProp(EntryObject(0), Entry(0).PropInfo));
    if (!items)
        return;
    // Inspector is cast across to its component side to own the dialog. When that gives null,
    // Application is the owner instead.
    auto *owner = dynamic_cast<TComponent *>(Inspector);
    auto *dialog = Construct<TListItems_EditForm>(owner ? owner : static_cast<TComponent *>(Application));
    dialog->EditedComponent = dynamic_cast<TComponent *>(InstanceAt(0));
    if (dialog->EditedComponent)
        dialog->SetCaption(dialog->EditedComponent->Name());
    dialog->EditedItems = items;
    // The dialog frees itself when it closes.
    if (dialog->ShowModal() == mrOk && Inspector)
        Inspector->MarkModified();
}
