/*
 * Edits an action list in place through a tool window that is made once and kept in a global
 * pointer. Each line of ListBox1 shows an action's name and carries the action's pointer as its
 * object, and selecting, renaming and deleting all go through that pointer. The window owns
 * neither the list, its actions nor the inspector, so it asks each for a free notification and
 * drops its pointers in Notification. Clicking a line passes the action to the inspector, while
 * new actions, plain or standard, enter through Append.
 */
#include "ide/Act__Editor.h"

#include "designer/Inspector.h"
#include "ide/DesignProject.h"
#include "platform/classes/PublishedMembers.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/WinActions.h"

QV_UNIT(Act__Editor)
QV_CLASS_IMPL(TAct__Form__Editor)

TAct__Form__Editor *Act__Form__Editor = nullptr;

namespace {
// Publishes the members under the names FormText uses, such as OnClick = SpeedButton1Click, so a
// renamed control or handler must change in both places. The static initializer makes repeated
// constructor calls register only once.
void PrepareActionEditor() {
    static const bool done = [] {
        PublishField<&TAct__Form__Editor::Panel1>("Panel1");
        PublishField<&TAct__Form__Editor::SpeedButton1>("SpeedButton1");
        PublishField<&TAct__Form__Editor::SpeedButton2>("SpeedButton2");
        PublishField<&TAct__Form__Editor::Panel2>("Panel2");
        PublishField<&TAct__Form__Editor::ListBox2>("ListBox2");
        PublishField<&TAct__Form__Editor::ListBox1>("ListBox1");
        PublishMethod<&TAct__Form__Editor::FormClose>("FormClose");
        PublishMethod<&TAct__Form__Editor::SpeedButton1Click>("SpeedButton1Click");
        PublishMethod<&TAct__Form__Editor::SpeedButton2Click>("SpeedButton2Click");
        PublishMethod<&TAct__Form__Editor::ListBox1Click>("ListBox1Click");
        PublishMethod<&TAct__Form__Editor::ListBox1DragOver>("ListBox1DragOver");
        PublishMethod<&TAct__Form__Editor::ListBox1DragDrop>("ListBox1DragDrop");
        PublishMethod<&TAct__Form__Editor::ListBox2DblClick>("ListBox2DblClick");
        PublishMethod<&TAct__Form__Editor::ListBox2MouseDown>("ListBox2MouseDown");
        // These are the control classes that the form text names; a new kind of control there
        // needs its class added here.
        for (TClass c : {TPanel::ClassInfo(), TSpeedButton::ClassInfo(), TListBox::ClassInfo()})
            RegisterClass(c);
        TCustomForm::RegisterFormResource(TAct__Form__Editor::ClassInfo(), TAct__Form__Editor::FormText());
        return true;
    }();
    (void)done;
}
} // namespace

// The lines of ListBox2 are picked by position, not by their text, so their order must stay in
// step with the switch in AddStandardAction.
const QString &TAct__Form__Editor::FormText() {
    static const QString text = QStringLiteral(R"(object Act__Form__Editor: TAct__Form__Editor
  Left = 0
  Top = 0
  BorderStyle = bsToolWindow
  Caption = 'Actions'
  ClientHeight = 304
  ClientWidth = 252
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
  object Panel1: TPanel
    Left = 0
    Top = 0
    Width = 252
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
      Width = 50
      Height = 22
      Caption = 'Delete'
      Flat = True
      OnClick = SpeedButton2Click
    end
  end
  object Panel2: TPanel
    Left = 0
    Top = 25
    Width = 252
    Height = 17
    Align = alTop
    BevelOuter = bvNone
    Caption = 'Стандартные'
    Color = clGray
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clWhite
    Font.Height = -11
    Font.Name = 'MS Sans Serif'
    Font.Style = [fsBold]
    ParentFont = False
    TabOrder = 1
  end
  object ListBox2: TListBox
    Left = 0
    Top = 42
    Width = 252
    Height = 48
    Align = alTop
    ItemHeight = 13
    Items.Strings = (
      'TWindowTileHorizontal'
      'TWindowTileWertical'
      'TWindowCascade')
    TabOrder = 2
    OnDblClick = ListBox2DblClick
    OnMouseDown = ListBox2MouseDown
  end
  object ListBox1: TListBox
    Left = 0
    Top = 90
    Width = 252
    Height = 214
    Align = alClient
    ItemHeight = 13
    TabOrder = 3
    OnClick = ListBox1Click
    OnDragDrop = ListBox1DragDrop
    OnDragOver = ListBox1DragOver
  end
end
)");
    return text;
}

TAct__Form__Editor::TAct__Form__Editor(TComponent *AOwner) : TForm(AOwner) { PrepareActionEditor(); }

// FClosing is set first, so a notification arriving during teardown can't ask for a second
// release. The global is cleared only if it still points at this window, which lets
// OpenActionListEditor make a new one later.
TAct__Form__Editor::~TAct__Form__Editor() {
    FClosing = true;
    if (FActionList)
        FActionList->RemoveFreeNotification(this);
    FActionList = nullptr;
    SetInspector(nullptr);
    if (Act__Form__Editor == this)
        Act__Form__Editor = nullptr;
}

// AComponent is being destroyed here, so it is only compared by address and never called.
void TAct__Form__Editor::Notification(TComponent *AComponent, TOperation Operation) {
    TForm::Notification(AComponent, Operation);
    if (Operation != opRemove || !AComponent)
        return;
    if (AComponent == static_cast<TComponent *>(FInspector))
        FInspector = nullptr;
    // The list box may go before the last notifications arrive; the null pointer makes the later
    // steps skip it.
    if (AComponent == ListBox1)
        ListBox1 = nullptr;
    // Without its list the window has nothing to edit: the lines go first, since they hold action
    // pointers, and then the window closes itself.
    if (AComponent == FActionList) {
        FActionList = nullptr;
        if (ListBox1)
            ListBox1->Items()->Clear();
        if (!FClosing) {
            FClosing = true;
            // Release puts off the destruction until later, because the window is still inside its
            // own notification call. FClosing keeps this to one request.
            Release();
        }
        return;
    }
    // An action of the list freed elsewhere loses its line.
    if (ListBox1 && !ComponentState().Contains(csDestroying))
        for (Integer i = ListBox1->Items()->Count() - 1; i >= 0; --i)
            if (ListBox1->Items()->Objects(i) == AComponent)
                ListBox1->Items()->Delete(i);
}

// Moves the free notification from the old inspector to the new one. Null is allowed and just
// detaches, as the destructor does.
void TAct__Form__Editor::SetInspector(TCustomInspector *Value) {
    if (Value == FInspector)
        return;
    if (FInspector)
        FInspector->RemoveFreeNotification(this);
    FInspector = Value;
    if (FInspector)
        FInspector->FreeNotification(this);
}

// Switches the window to another list, or to none when List is null. The same list returns at
// once, without rereading its actions.
void TAct__Form__Editor::SetActionList(TCustomActionList *List) {
    if (List == FActionList)
        return;
    // The lines go before the list changes, so no line is left pointing at an action of the old
    // list.
    ListBox1->Items()->Clear();
    if (FActionList) {
        FActionList->RemoveFreeNotification(this);
        // The actions were watched one by one, so each is let go one by one; otherwise the old
        // list's actions would still report here.
        for (Integer i = 0; i < FActionList->ActionCount(); ++i)
            FActionList->Actions(i)->RemoveFreeNotification(this);
    }
    FActionList = List;
    if (!List)
        return;
    SetCaption(List->Name());
    List->FreeNotification(this);
    // Lines are added in the list's own order, each with its action as the object, and each action
    // is watched so that its line can go when it is freed elsewhere.
    for (Integer i = 0; i < List->ActionCount(); ++i) {
        TContainedAction *a = List->Actions(i);
        a->FreeNotification(this);
        ListBox1->Items()->AddObject(a->Name(), a);
    }
}

// Gives null when no line is selected, where the index is -1. The cast holds because SetActionList
// and Append store only contained actions as line objects.
TContainedAction *TAct__Form__Editor::SelectedAction() const {
    const Integer i = ListBox1->ItemIndex();
    return i >= 0 && i < ListBox1->Items()->Count() ? static_cast<TContainedAction *>(ListBox1->Items()->Objects(i))
                                                    : nullptr;
}

// Takes charge of a newly made action: on failure it is deleted here, on success it stays with the
// owner given to its constructor. The line is added last, so ListBox1 never shows an action the
// list did not take.
void TAct__Form__Editor::Append(TContainedAction *Action, const QString &Base) {
    try {
        // The name is set first because the caption and the line are copied from it. Without an
        // active designer hook the action keeps the name it has.
        if (TDesignerHook *hook = ActiveDesignerHook())
            Action->SetName(hook->MakeUniqueName(Base));
        // Only actions derived from TCustomAction get a caption; others pass through unchanged.
        if (auto *a = dynamic_cast<TCustomAction *>(Action))
            a->SetCaption(Action->Name());
        Action->SetActionList(FActionList);
    } catch (...) {
        // The action already has an owner, so without this delete a half-set-up component would
        // stay behind in it.
        delete Action;
        throw;
    }
    Action->FreeNotification(this);
    ListBox1->Items()->AddObject(Action->Name(), Action);
}

void TAct__Form__Editor::AddAction() {
    if (!FActionList)
        return;
    // The new action gets the same owner as the list itself, not this window, so it outlives the
    // editor.
    Append(new TAction(FActionList->Owner()), QStringLiteral("Action"));
}

void TAct__Form__Editor::AddStandardAction() {
    if (!FActionList)
        return;
    TContainedAction *a = nullptr;
    // The cases follow the lines of ListBox2: 0, 1 and 2 each make their class, and -1, nothing
    // selected, adds nothing.
    switch (ListBox2->ItemIndex()) {
    case 0:
        a = new TWindowTileHorizontal(FActionList->Owner());
        break;
    case 1:
        a = new TWindowTileVertical(FActionList->Owner());
        break;
    case 2:
        a = new TWindowCascade(FActionList->Owner());
        break;
    default:
        return;
    }
    // "TWindowCascade" gives "WindowCascade".
    Append(a, a->ClassName().mid(1));
}

void TAct__Form__Editor::DeleteAction() {
    const Integer i = ListBox1->ItemIndex();
    TContainedAction *a = SelectedAction();
    if (!a)
        return;
    // The inspector lets go first: it never shows the freed action.
    if (FInspector)
        FInspector->SetSelection(TSelectionList());
    // The line and the notification go before the delete, so no line holds the freed pointer and
    // Notification need not search for it. The index was read at the top, before anything could
    // move the selection.
    ListBox1->Items()->Delete(i);
    a->RemoveFreeNotification(this);
    delete a;
}

// Writes only when the name really differs, so it can be called after any change in the inspector.
void TAct__Form__Editor::RefreshSelectedName() {
    const Integer i = ListBox1->ItemIndex();
    if (TContainedAction *a = SelectedAction())
        if (ListBox1->Items()->Strings(i) != a->Name()) {
            ListBox1->Items()->SetStrings(i, a->Name());
            // The index is set again after the text is replaced, so the same line stays selected.
            ListBox1->SetItemIndex(i);
        }
}

// Closing destroys the window instead of hiding it; the destructor then clears the global pointer.
void TAct__Form__Editor::FormClose(TObject *, TCloseAction &Action) { Action = caFree; }

void TAct__Form__Editor::SpeedButton1Click(TObject *) { AddAction(); }
void TAct__Form__Editor::SpeedButton2Click(TObject *) { DeleteAction(); }

// With no action selected the inspector gets an empty selection, so it doesn't go on showing the
// previous one.
void TAct__Form__Editor::ListBox1Click(TObject *) {
    if (!FInspector)
        return;
    if (TContainedAction *a = SelectedAction())
        FInspector->SetSelection(SelectionOf(a));
    else
        FInspector->SetSelection(TSelectionList());
}

// Only drags that start in ListBox2 are accepted. The drop ignores the mouse position: the action
// made is the one selected in ListBox2, and its line goes to the end.
void TAct__Form__Editor::ListBox1DragOver(TObject *, TObject *Source, Integer, Integer, TDragState, bool &Accept) {
    Accept = Source == ListBox2;
}

void TAct__Form__Editor::ListBox1DragDrop(TObject *, TObject *Source, Integer, Integer) {
    if (Source == ListBox2)
        AddStandardAction();
}

void TAct__Form__Editor::ListBox2DblClick(TObject *) { AddStandardAction(); }

void TAct__Form__Editor::ListBox2MouseDown(TObject *, TMouseButton Button, TShiftState, Integer, Integer) {
    // The drag isn't immediate: it starts after the mouse has moved 10 pixels, so plain clicks and
    // double clicks still reach ListBox2.
    if (Button == mbLeft)
        ListBox2->BeginDrag(false, 10);
}

// A window that is already open is reused and only gets the new list; it keeps the inspector it
// was made with. Without an Owner the application owns it.
TAct__Form__Editor *OpenActionListEditor(TComponent *Owner, TCustomInspector *Inspector, TCustomActionList *List) {
    if (!Act__Form__Editor) {
        Act__Form__Editor = static_cast<TAct__Form__Editor *>(
            TComponent::NewComponent(TAct__Form__Editor::ClassInfo(), Owner ? Owner : Application));
        Act__Form__Editor->SetInspector(Inspector);
    }
    Act__Form__Editor->SetActionList(List);
    Act__Form__Editor->Show();
    Act__Form__Editor->BringToFront();
    return Act__Form__Editor;
}
