/*
 * Shows the items of a TCollection as rows of a list window and keeps the rows, the collection and
 * the inspector's selection in step. ShowCollectionEditor reuses or builds a window, whose
 * commands change the collection, bring the rows up to date and mark the inspector modified. A
 * selection made by the user travels through a queued CM_COLLECTIONUPDATE message to
 * PushSelection; outside changes arrive by the same message at ResyncAfterChange. Rows hold item
 * IDs instead of pointers, FQuietCount holds back reactions to the code's own row changes, and
 * FClosing stops the selection traffic once the window lets go of its objects.
 */
#include "designer/ColtnEdit.h"

#include "designer/Inspector.h"
#include "platform/classes/PublishedMembers.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/WinApi.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

QV_UNIT(ColtnEdit)
QV_CLASS_IMPL(TCollectionEditor)

namespace {
// The form text refers to components and handlers by name, so each string here must match its
// spelling there. The static initializer runs the registration once, however many windows are
// constructed.
void PrepareCollectionEditor() {
    static const bool done = [] {
        PublishField<&TCollectionEditor::ToolBar1>("ToolBar1");
        PublishField<&TCollectionEditor::ToolButton1>("ToolButton1");
        PublishField<&TCollectionEditor::ToolButton2>("ToolButton2");
        PublishField<&TCollectionEditor::ToolButton3>("ToolButton3");
        PublishField<&TCollectionEditor::ToolButton4>("ToolButton4");
        PublishField<&TCollectionEditor::ToolButton5>("ToolButton5");
        PublishField<&TCollectionEditor::Panel3>("Panel3");
        PublishField<&TCollectionEditor::ListView1>("ListView1");
        PublishField<&TCollectionEditor::ImageList1>("ImageList1");
        PublishField<&TCollectionEditor::ActionList1>("ActionList1");
        PublishField<&TCollectionEditor::AddCmd>("AddCmd");
        PublishField<&TCollectionEditor::DeleteCmd>("DeleteCmd");
        PublishField<&TCollectionEditor::MoveUpCmd>("MoveUpCmd");
        PublishField<&TCollectionEditor::MoveDownCmd>("MoveDownCmd");
        PublishField<&TCollectionEditor::SelectAllCmd>("SelectAllCmd");
        PublishMethod<&TCollectionEditor::FormCreate>("FormCreate");
        PublishMethod<&TCollectionEditor::FormShow>("FormShow");
        PublishMethod<&TCollectionEditor::FormClose>("FormClose");
        PublishMethod<&TCollectionEditor::FormDestroy>("FormDestroy");
        PublishMethod<&TCollectionEditor::ListView1Change>("ListView1Change");
        PublishMethod<&TCollectionEditor::ListView1DragDrop>("ListView1DragDrop");
        PublishMethod<&TCollectionEditor::ListView1DragOver>("ListView1DragOver");
        PublishMethod<&TCollectionEditor::AddClick>("AddClick");
        PublishMethod<&TCollectionEditor::DeleteClick>("DeleteClick");
        PublishMethod<&TCollectionEditor::MoveUpClick>("MoveUpClick");
        PublishMethod<&TCollectionEditor::MoveDownClick>("MoveDownClick");
        PublishMethod<&TCollectionEditor::SelectionUpdate>("SelectionUpdate");
        PublishMethod<&TCollectionEditor::SelectAll1Click>("SelectAll1Click");
        PublishMethod<&TCollectionEditor::SelectAllCommandUpdate>("SelectAllCommandUpdate");
        RegisterImgListClasses();
        for (TClass c : {TToolBar::ClassInfo(), TToolButton::ClassInfo(), TPanel::ClassInfo(), TListView::ClassInfo(),
                         TActionList::ClassInfo(), TAction::ClassInfo()})
            RegisterClass(c);
        TCustomForm::RegisterFormResource(TCollectionEditor::ClassInfo(), TCollectionEditor::FormTextOf());
        return true;
    }();
    (void)done;
}

// The open windows; made by the first ShowCollectionEditor, kept by the windows themselves.
std::unique_ptr<std::vector<TCollectionEditor *>> &OpenCollectionEditors() {
    static std::unique_ptr<std::vector<TCollectionEditor *>> list;
    return list;
}

// The four tool images: add, delete, up, down.
QImage ToolImage(Integer Index) {
    // The order matches the ImageIndex values 0 to 3 of the actions in the form text. Any other
    // Index gives a fully transparent image.
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::black, 1));
    switch (Index) {
    case 0: // a page with a plus
        p.setBrush(Qt::white);
        p.drawRect(2, 1, 9, 12);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 128, 0));
        p.drawRect(10, 7, 2, 8);
        p.drawRect(7, 10, 8, 2);
        break;
    case 1: // a red cross
        p.setPen(QPen(QColor(192, 0, 0), 2));
        p.drawLine(4, 4, 12, 12);
        p.drawLine(12, 4, 4, 12);
        break;
    case 2:
    case 3: { // arrows
        QPainterPath a;
        if (Index == 2) {
            a.moveTo(8, 2);
            a.lineTo(14, 8);
            a.lineTo(10, 8);
            a.lineTo(10, 14);
            a.lineTo(6, 14);
            a.lineTo(6, 8);
            a.lineTo(2, 8);
        } else {
            a.moveTo(8, 14);
            a.lineTo(14, 8);
            a.lineTo(10, 8);
            a.lineTo(10, 2);
            a.lineTo(6, 2);
            a.lineTo(6, 8);
            a.lineTo(2, 8);
        }
        a.closeSubpath();
        p.setBrush(QColor(0, 0, 160));
        p.drawPath(a);
        break;
    }
    default:
        break;
    }
    return img;
}
} // namespace

// Before the list exists callers get a static empty vector, so they can loop without a null test.
// Afterwards the reference is to the live list, which changes as windows open and close; do not
// hold it across either.
const std::vector<TCollectionEditor *> &OpenCollectionEditorList() {
    static const std::vector<TCollectionEditor *> none;
    return OpenCollectionEditors() ? *OpenCollectionEditors() : none;
}

const QString &TCollectionEditor::FormTextOf() {
    // AddCmd is the one action without an OnUpdate handler: ApplyOptions sets its state. The
    // others start disabled and are enabled by their update handlers. ImageList1 is empty here
    // because FormCreate draws its images.
    static const QString text = QStringLiteral(R"(object CollectionEditor: TCollectionEditor
  Left = 0
  Top = 0
  HelpContext = 26150
  BorderIcons = [biSystemMenu]
  Caption = 'CollectionEditor'
  ClientHeight = 282
  ClientWidth = 261
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  KeyPreview = True
  OldCreateOrder = True
  Position = poDesktopCenter
  OnClose = FormClose
  OnCreate = FormCreate
  OnDestroy = FormDestroy
  OnShow = FormShow
  PixelsPerInch = 96
  TextHeight = 13
  object ToolBar1: TToolBar
    Left = 0
    Top = 0
    Width = 261
    Height = 30
    AutoSize = True
    ButtonHeight = 26
    ButtonWidth = 36
    Images = ImageList1
    TabOrder = 0
    object ToolButton1: TToolButton
      Left = 0
      Top = 2
      Action = AddCmd
    end
    object ToolButton2: TToolButton
      Left = 36
      Top = 2
      Action = DeleteCmd
    end
    object ToolButton3: TToolButton
      Left = 72
      Top = 2
      Width = 8
      Style = tbsSeparator
    end
    object ToolButton4: TToolButton
      Left = 80
      Top = 2
      Action = MoveUpCmd
    end
    object ToolButton5: TToolButton
      Left = 116
      Top = 2
      Action = MoveDownCmd
    end
  end
  object Panel3: TPanel
    Left = 0
    Top = 30
    Width = 261
    Height = 252
    Align = alClient
    BevelOuter = bvNone
    TabOrder = 1
    object ListView1: TListView
      Left = 0
      Top = 0
      Width = 261
      Height = 252
      Align = alClient
      ColumnClick = False
      DragMode = dmAutomatic
      HideSelection = False
      MultiSelect = True
      ReadOnly = True
      RowSelect = True
      ShowColumnHeaders = False
      TabOrder = 0
      ViewStyle = vsReport
      OnChange = ListView1Change
      OnDragDrop = ListView1DragDrop
      OnDragOver = ListView1DragOver
    end
  end
  object ImageList1: TImageList
    Left = 16
    Top = 64
  end
  object ActionList1: TActionList
    Images = ImageList1
    Left = 48
    Top = 64
    object AddCmd: TAction
      Caption = '&Add'
      Hint = 'Add New'
      ImageIndex = 0
      ShortCut = 45
      OnExecute = AddClick
    end
    object DeleteCmd: TAction
      Caption = '&Delete'
      Enabled = False
      Hint = 'Delete Selected'
      ImageIndex = 1
      ShortCut = 46
      OnExecute = DeleteClick
      OnUpdate = SelectionUpdate
    end
    object MoveUpCmd: TAction
      Caption = 'Move &Up'
      Enabled = False
      Hint = 'Move Selected Up'
      ImageIndex = 2
      ShortCut = 16422
      OnExecute = MoveUpClick
      OnUpdate = SelectionUpdate
    end
    object MoveDownCmd: TAction
      Caption = 'Move Dow&n'
      Enabled = False
      Hint = 'Move Selected Down'
      ImageIndex = 3
      ShortCut = 16424
      OnExecute = MoveDownClick
      OnUpdate = SelectionUpdate
    end
    object SelectAllCmd: TAction
      Caption = '&Select All'
      Enabled = False
      OnExecute = SelectAll1Click
      OnUpdate = SelectAllCommandUpdate
    end
  end
end
)");
    return text;
}

TCollectionEditor::TCollectionEditor(TComponent *AOwner) : TForm(AOwner) { PrepareCollectionEditor(); }

TCollectionEditor::~TCollectionEditor() {
    // However the window goes, it holds on to nothing it watched.
    if (FEditedCollection)
        FEditedCollection->RemoveDestroyNotice(this);
    FEditedCollection = nullptr;
    // FormDestroy and the destructor both take the window off the list; FRegistered makes
    // whichever comes second do nothing.
    if (FRegistered && OpenCollectionEditors())
        std::erase(*OpenCollectionEditors(), this);
    FRegistered = false;
}

// ---------------------------------------------------------------------------------------------------------------
// Form events.

void TCollectionEditor::FormCreate(TObject *) {
    FSelectedIDs.clear();
    for (Integer i = 0; i < 4; ++i) {
        TIcon icon;
        icon.SetImage(ToolImage(i));
        ImageList1->AddIcon(&icon);
    }
    // A window constructed by other means than ShowCollectionEditor may be the first one, so the
    // list is made here too.
    if (!OpenCollectionEditors())
        OpenCollectionEditors() = std::make_unique<std::vector<TCollectionEditor *>>();
    OpenCollectionEditors()->push_back(this);
    FRegistered = true;
}

void TCollectionEditor::FormDestroy(TObject *) {
    FSelectedIDs.clear();
    FAddedIDs.reset();
    if (FRegistered && OpenCollectionEditors())
        std::erase(*OpenCollectionEditors(), this);
    FRegistered = false;
}

void TCollectionEditor::FormShow(TObject *) {
    // Wholly on the screen.
    const TRect work = Screen->WorkAreaRect();
    // The right and bottom limits are applied before the left and top ones, so a window larger
    // than the work area keeps its top left corner visible. With a work area from 0 to 1024, a 300
    // wide window at 900 moves to 724; a 1100 wide one gets -76 first and then 0.
    Integer left = std::min(Left(), work.Right - Width());
    Integer top = std::min(Top(), work.Bottom - Height());
    left = std::max(left, work.Left);
    top = std::max(top, work.Top);
    if (left != Left() || top != Top())
        SetBounds(left, top, Width(), Height());
}

// When DetachAndClose started the closing, FClosing is already up and the links are gone; only a
// close from elsewhere still has to detach. The form frees itself in both cases.
void TCollectionEditor::FormClose(TObject *, TCloseAction &Action) {
    if (!FClosing)
        Detach();
    Action = caFree;
}

// ---------------------------------------------------------------------------------------------------------------
// Links.

TCustomInspector *TCollectionEditor::LiveInspector() const { return dynamic_cast<TCustomInspector *>(FInspector); }

// Setting the same collection again returns at once, so a window has no more than one destroy
// notice on it. The notice on the old collection is taken back before the pointer changes.
void TCollectionEditor::SetCollection(TCollection *Value) {
    if (FEditedCollection == Value)
        return;
    if (FEditedCollection)
        FEditedCollection->RemoveDestroyNotice(this);
    FEditedCollection = Value;
    if (Value)
        // A collection freed under the window (its owner going, or replaced) closes it; nothing of it is touched.
        Value->AddDestroyNotice(this, [this](TPersistent *) {
            // The pointer is cleared before DetachAndClose, so the SetCollection(nullptr) inside
            // Detach finds nothing to do and does not call into the dying collection.
            FEditedCollection = nullptr;
            if (!FClosing)
                DetachAndClose();
        });
}

void TCollectionEditor::Notification(TComponent *AComponent, TOperation Operation) {
    TForm::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // Losing the inspector does not close the window: the pointer is dropped, and the commands go
    // on working on the collection without pushing a selection.
    if (FInspector && AComponent == dynamic_cast<TComponent *>(FInspector))
        FInspector = nullptr;
    if (AComponent == FEditedComponent) {
        // Forgotten before anything else: a dying component is never handed to the inspector.
        FEditedComponent = nullptr;
        if (!FClosing)
            DetachAndClose();
    }
}

// Lets go of the collection and the component and puts the component back into the inspector in
// place of its items. FClosing goes up first, so that changes set off by these steps, such as a
// resync caused by the new inspector selection, are ignored.
void TCollectionEditor::Detach() {
    FClosing = true;
    SetCollection(nullptr);
    if (FEditedComponent) {
        // After a failed push the inspector is not asked again.
        if (TCustomInspector *i = LiveInspector(); i && !FSelectionError)
            i->SetSelection(SelectionOf(FEditedComponent));
        FEditedComponent->RemoveFreeNotification(this);
        FEditedComponent = nullptr;
    }
}

// Detach has to come first: it raises FClosing, by which FormClose knows that the links are
// already gone.
void TCollectionEditor::DetachAndClose() {
    Detach();
    Close();
}

void TCollectionEditor::MarkModified() {
    if (FInspector)
        FInspector->MarkModified();
}

// An inherited component limits DeleteClick to the items that were added in this window, whose IDs
// AddClick records in FAddedIDs.
bool TCollectionEditor::ComponentIsAncestor() const {
    return FEditedComponent && FEditedComponent->ComponentState().Contains(csAncestor);
}

// Bit 1 allows adding, bit 2 deleting and bit 4 moving. Options 5 (1 + 4) enables AddCmd here,
// lets SelectionUpdate enable both move commands, and keeps DeleteCmd disabled. Only AddCmd is set
// at once; the others also depend on the selection and read FOptions at each update.
void TCollectionEditor::ApplyOptions(Byte Options) {
    FOptions = Options;
    AddCmd->SetEnabled((Options & 1) != 0);
}

// The caption takes the component's name at the time of the call, so FEditedComponent must be set
// before. Component Grid1 with property Columns gives "Editing Grid1.Columns".
void TCollectionEditor::SetEditedPropertyName(const QString &Name) {
    if (Name == FEditedPropertyName)
        return;
    FEditedPropertyName = Name;
    SetCaption(QStringLiteral("Editing %1%2%3")
                   .arg(FEditedComponent ? FEditedComponent->Name() : QString(), QStringLiteral("."), Name));
}

// RefreshItemList and RenewRows both ask this for each item index, so they agree on which items
// have a row and in which order.
bool TCollectionEditor::IncludeItem(Integer) { return true; }

// ---------------------------------------------------------------------------------------------------------------
// Rows.

QString TCollectionEditor::ItemCaption(Integer Index, Integer ItemIndex) {
    // Index is the attribute column and ItemIndex the item's place in the collection. Without
    // attributes the text carries the place itself, as in "0 - Name", so moving or deleting one
    // item changes the captions of others too.
    if (!FEditedCollection)
        return QString();
    if (FEditedCollection->GetAttrCount() > 0)
        return FEditedCollection->GetItemAttr(Index, ItemIndex);
    return QStringLiteral("%1 - %2").arg(ItemIndex).arg(FEditedCollection->Items(ItemIndex)->DisplayName());
}

// The row's Data is the item's ID packed into a pointer, not an address. Looking it up again in
// the collection means that a row whose item has been deleted gives null instead of a dangling
// pointer; callers must test for it.
TCollectionItem *TCollectionEditor::RowItem(Integer Row) const {
    if (!FEditedCollection || Row < 0 || Row >= ListView1->Items()->Count())
        return nullptr;
    return FEditedCollection->FindItemID(Integer(reinterpret_cast<intptr_t>(ListView1->Items()->Item(Row)->Data())));
}

// The items come in row order from top to bottom, which the move commands rely on when they take
// the first or last one as the edge of the block. Selected rows without a live item are left out.
std::vector<TCollectionItem *> TCollectionEditor::SelectedItems() const {
    std::vector<TCollectionItem *> items;
    for (Integer r = 0; r < ListView1->Items()->Count(); ++r)
        if (ListView1->Items()->Item(r)->Selected())
            if (TCollectionItem *i = RowItem(r))
                items.push_back(i);
    return items;
}

void TCollectionEditor::BuildColumns() {
    if (!FEditedCollection)
        return;
    const Integer attrs = FEditedCollection->GetAttrCount();
    TListColumns *cols = ListView1->Columns();
    // Existing columns are kept unless the collection has attributes and their number differs. One
    // column against three attributes is rebuilt; three against three stay, with whatever widths
    // they have now.
    if (cols->Count() != 0 && !(attrs > 0 && attrs != cols->Count()))
        return;
    cols->Clear();
    if (attrs > 0) {
        for (Integer i = 0; i < attrs; ++i) {
            TListColumn *c = cols->Add();
            c->SetCaption(FEditedCollection->GetAttr(i));
            c->SetWidth(ColumnHeaderWidth);
        }
        ListView1->SetShowColumnHeaders(true);
    } else {
        cols->Add()->SetWidth(ListView1->ClientWidth());
    }
}

void TCollectionEditor::RefreshItemList() {
    if (!FEditedCollection)
        return;
    // Collects the wanted rows first and rebuilds the list only if they differ from what it shows.
    // An unchanged list keeps its selection and scroll position; a rebuilt one has no selected
    // rows, so callers that need a selection set it afterwards.
    BeginQuiet();
    struct Entry {
        Integer ID;
        QString Caption;
        QStringList Subs;
    };
    std::vector<Entry> rows;
    const Integer attrs = FEditedCollection->GetAttrCount();
    for (Integer i = 0; i < FEditedCollection->Count(); ++i) {
        if (!IncludeItem(i))
            continue;
        Entry e{FEditedCollection->Items(i)->ID(), ItemCaption(0, i), {}};
        for (Integer a = 1; a < attrs; ++a)
            e.Subs << ItemCaption(a, i);
        rows.push_back(std::move(e));
    }
    TListItems *items = ListView1->Items();
    // An empty collection never counts as unchanged, because BuildColumns runs only on the
    // rebuilding path and the columns are needed even without rows.
    bool same = !rows.empty() && Integer(rows.size()) == items->Count();
    for (Integer r = 0; same && r < items->Count(); ++r) {
        TListItem *li = items->Item(r);
        // The ID is compared along with the texts: two items with equal captions that changed
        // places would otherwise leave rows pointing at the wrong items.
        same = li->Caption() == rows[size_t(r)].Caption &&
               Integer(reinterpret_cast<intptr_t>(li->Data())) == rows[size_t(r)].ID &&
               li->SubItems()->Count() == rows[size_t(r)].Subs.size();
        for (Integer s = 0; same && s < li->SubItems()->Count(); ++s)
            same = li->SubItems()->Strings(s) == rows[size_t(r)].Subs[s];
    }
    if (!same) {
        items->BeginUpdate();
        BuildColumns();
        items->Clear();
        for (const Entry &e : rows) {
            TListItem *li = items->Add();
            li->SetCaption(e.Caption);
            // The ID goes through intptr_t into the pointer-sized Data; RowItem undoes the same
            // casts.
            li->SetData(reinterpret_cast<void *>(intptr_t(e.ID)));
            for (const QString &s : e.Subs)
                li->SubItems()->Add(s);
        }
        items->EndUpdate();
    }
    EndQuiet();
}

// Rewrites the texts of one row in place, so its selection and focus survive, unlike in a rebuild.
// A row without a live item is left alone.
void TCollectionEditor::RenewRow(Integer Row) {
    TCollectionItem *item = RowItem(Row);
    if (!item)
        return;
    TListItem *li = ListView1->Items()->Item(Row);
    const Integer index = item->Index();
    BeginQuiet();
    li->SetCaption(ItemCaption(0, index));
    const Integer attrs = FEditedCollection->GetAttrCount();
    for (Integer a = 1; a < attrs; ++a) {
        // Attribute 0 is the row's caption, so attribute a sits in sub-item a - 1: with three
        // attributes, sub-items 0 and 1 take attributes 1 and 2. Missing sub-items are appended.
        if (a - 1 < li->SubItems()->Count())
            li->SubItems()->Put(a - 1, ItemCaption(a, index));
        else
            li->SubItems()->Add(ItemCaption(a, index));
    }
    EndQuiet();
}

void TCollectionEditor::RenewRows() {
    if (!FEditedCollection)
        return;
    // Row r shows the r-th item the window includes (the items moved; the rows stay where they are).
    std::vector<Integer> included;
    for (Integer i = 0; i < FEditedCollection->Count(); ++i)
        if (IncludeItem(i))
            included.push_back(i);
    TListItems *items = ListView1->Items();
    // Rows can be matched to items by position only while the counts agree; otherwise the whole
    // list is refreshed.
    if (Integer(included.size()) != items->Count()) {
        RefreshItemList();
        return;
    }
    for (Integer r = 0; r < items->Count(); ++r) {
        // The new ID must be stored before RenewRow runs, since RenewRow finds its item through
        // the row's Data.
        items->Item(r)->SetData(reinterpret_cast<void *>(intptr_t(FEditedCollection->Items(included[size_t(r)])->ID())));
        RenewRow(r);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The selection, both ways.

void TCollectionEditor::PushSelection() {
    // Hands the items of the selected rows to the inspector and remembers their IDs in
    // FSelectedIDs, from which PullSelection later restores the rows. An empty selection changes
    // neither the inspector nor the remembered IDs.
    if (!FEditedCollection || FClosing)
        return;
    if (ComponentIsAncestor())
        RefreshItemList();
    if (FSelectionError)
        return;
    try {
        const std::vector<TCollectionItem *> items = SelectedItems();
        if (items.empty())
            return;
        TSelectionList list = NewSelectionList();
        FSelectedIDs.clear();
        for (TCollectionItem *i : items) {
            list->Add(i);
            FSelectedIDs.push_back(i->ID());
        }
        if (TCustomInspector *i = LiveInspector())
            i->SetSelection(list);
    } catch (Exception &E) {
        // The flag must be up before DetachAndClose, because Detach reads it to decide whether the
        // inspector may still be called.
        FSelectionError = true;
        Application->HandleException(this, &E);
        DetachAndClose();
    }
}

void TCollectionEditor::PullSelection() {
    // Selects again the rows that were last pushed, provided the inspector still shows something
    // of this collection. The inspector's selection only decides whether to restore; which rows
    // are restored comes from FSelectedIDs. If it shows nothing or something unrelated, the list
    // is left without a selection.
    if (!FEditedCollection)
        return;
    BeginQuiet();
    ListView1->ClearSelection();
    EndQuiet();
    TCustomInspector *insp = LiveInspector();
    const TSelectionList sel = insp ? insp->Selection() : nullptr;
    // More selected objects than the collection has items cannot be a selection of its items
    // alone.
    if (!sel || sel->Count() == 0 || sel->Count() > FEditedCollection->Count())
        return;
    TPersistent *first = sel->Items(0);
    auto *item = dynamic_cast<TCollectionItem *>(first);
    // Only the first selected object is examined: it must be the edited component, the collection
    // itself or one of its items.
    if (first != FEditedComponent && first != FEditedCollection && !(item && item->Collection() == FEditedCollection))
        return;
    if (ListView1->Items()->Count() < sel->Count())
        RefreshItemList();
    BeginQuiet();
    // Counting down lets the IDs of deleted items be erased on the way without shifting the
    // entries still to be visited.
    for (Integer k = Integer(FSelectedIDs.size()) - 1; k >= 0; --k) {
        TCollectionItem *i = FEditedCollection->FindItemID(FSelectedIDs[size_t(k)]);
        if (!i) {
            FSelectedIDs.erase(FSelectedIDs.begin() + k);
            continue;
        }
        for (Integer r = 0; r < ListView1->Items()->Count(); ++r)
            if (RowItem(r) == i)
                ListView1->Items()->Item(r)->SetSelected(true);
    }
    EndQuiet();
}

void TCollectionEditor::ResyncAfterChange() {
    if (FClosing || !FEditedCollection)
        return;
    // The rows must be current first, since PullSelection looks for each remembered item among
    // them.
    RefreshItemList();
    PullSelection();
}

void TCollectionEditor::ListView1Change(TObject *, TListItem *, TItemChange Change) {
    // The handle is tested before use because asking for Handle() would create the window.
    if (Change != ctState || FQuietCount > 0 || FClosing || !HandleAllocated())
        return;
    TMsg queued;
    // Selecting a range reports a state change for row after row. The peek leaves the queue as it
    // is and posts only when no update is waiting, so the whole burst ends in one update that
    // reads the final selection.
    if (!PeekMessage(queued, Handle(), CM_COLLECTIONUPDATE, CM_COLLECTIONUPDATE, PM_NOREMOVE))
        PostMessage(Handle(), CM_COLLECTIONUPDATE, 0, 0);
}

void TCollectionEditor::Dispatch(TMessage &Message) {
    if (Message.Msg != CM_COLLECTIONUPDATE) {
        TForm::Dispatch(Message);
        return;
    }
    if (FClosing)
        return;
    // An update that arrives while rows are being changed is put back in the queue with its
    // parameters, to be handled once the quiet section is over.
    if (FQuietCount > 0) {
        PostMessage(Handle(), Message.Msg, Message.WParam, Message.LParam);
        return;
    }
    // WParam 0 sends the list's selection to the inspector; any other value, such as the 1 posted
    // by ResyncCollectionEditors, brings the list up to date with the collection and the
    // inspector.
    if (Message.WParam == 0)
        PushSelection();
    else
        ResyncAfterChange();
}

// ---------------------------------------------------------------------------------------------------------------
// Commands.

void TCollectionEditor::SelectionUpdate(TObject *Sender) {
    auto *action = dynamic_cast<TAction *>(Sender);
    if (!action)
        return;
    const Byte bit = action == DeleteCmd ? 2 : 4;
    // Delete needs bit 2 and both moves need bit 4, each together with at least one selected row.
    action->SetEnabled(ListView1->SelCount() > 0 && (FOptions & bit) != 0);
}

void TCollectionEditor::SelectAllCommandUpdate(TObject *) {
    SelectAllCmd->SetEnabled(ListView1->Items()->Count() > 0);
}

void TCollectionEditor::SelectAll1Click(TObject *) {
    // The rows change quietly and the result is pushed once, directly, instead of through the
    // queued message.
    BeginQuiet();
    ListView1->SelectAll();
    EndQuiet();
    PushSelection();
}

void TCollectionEditor::AddClick(TObject *) {
    if (!FEditedCollection)
        return;
    // The old selection goes first, so that the new item ends up as the only one selected and
    // pushed.
    BeginQuiet();
    ListView1->ClearSelection();
    EndQuiet();
    TCollectionItem *item = nullptr;
    FEditedCollection->BeginUpdate();
    try {
        item = FEditedCollection->Add();
        RefreshItemList();
    } catch (...) {
        // BeginUpdate has to be matched on the failing path too, or the collection would stay in
        // its updating state.
        FEditedCollection->EndUpdate();
        throw;
    }
    FEditedCollection->EndUpdate();
    if (ComponentIsAncestor()) {
        // Remembers the ID, so that DeleteClick will let this item go although the component is
        // inherited.
        if (!FAddedIDs)
            FAddedIDs = std::make_unique<std::vector<Integer>>();
        FAddedIDs->push_back(item->ID());
    }
    // The new item is selected and goes to the inspector.
    const Integer last = ListView1->Items()->Count() - 1;
    if (last >= 0) {
        TListItem *li = ListView1->Items()->Item(last);
        BeginQuiet();
        li->SetSelected(true);
        ListView1->SetItemFocused(li);
        EndQuiet();
        li->MakeVisible(false);
    }
    PushSelection();
    MarkModified();
}

void TCollectionEditor::DeleteClick(TObject *) {
    if (!FEditedCollection)
        return;
    // The current row is noted before anything is deleted, because the refresh in the closing step
    // may rebuild the list.
    const Integer current = ListView1->ItemIndex();
    const Integer rows = ListView1->Items()->Count();
    const bool ancestor = ComponentIsAncestor();
    auto after = [&] {
        RefreshItemList();
        const Integer count = ListView1->Items()->Count();
        if (count > 0 && current >= 0) {
            // The selection stays at the same place or moves to the new last row: with row 4 of
            // five deleted, four rows remain and min(4, 3) picks row 3.
            TListItem *li = ListView1->Items()->Item(std::min(current, count - 1));
            BeginQuiet();
            li->SetSelected(true);
            ListView1->SetItemFocused(li);
            EndQuiet();
        }
        PushSelection();
        MarkModified();
    };
    FEditedCollection->BeginUpdate();
    try {
        // The inspector lets go of the items first.
        if (TCustomInspector *i = LiveInspector())
            i->SetSelection(nullptr);
        // Clearing the collection in one go is only for a full selection of a component that is
        // not inherited; an inherited one must have each item checked against FAddedIDs.
        if (ListView1->SelCount() < rows || ancestor) {
            std::vector<TCollectionItem *> items = SelectedItems();
            // Items are checked and freed one by one from the bottom up, so a refusal stops half
            // way. With rows 1 to 3 selected and only the item of row 3 added here, that one is
            // freed, row 2 throws, and rows 1 and 2 stay.
            for (auto it = items.rbegin(); it != items.rend(); ++it) {
                TCollectionItem *item = *it;
                if (ancestor) {
                    auto &added = FAddedIDs ? *FAddedIDs : *(FAddedIDs = std::make_unique<std::vector<Integer>>());
                    auto pos = std::find(added.begin(), added.end(), item->ID());
                    if (pos == added.end())
                        throw EComponentError(QStringLiteral("Selection contains a component introduced in an "
                                                            "ancestor form which cannot be deleted"));
                    added.erase(pos);
                }
                item->Free();
            }
        } else {
            FEditedCollection->Clear();
        }
    } catch (...) {
        // What was deleted stays deleted; the rows show what is left.
        FEditedCollection->EndUpdate();
        after();
        throw;
    }
    FEditedCollection->EndUpdate();
    after();
}

void TCollectionEditor::MoveUpClick(TObject *) {
    const Integer rows = ListView1->Items()->Count();
    const Integer selected = ListView1->SelCount();
    if (!FEditedCollection || selected == 0 || selected == rows)
        return;
    const std::vector<TCollectionItem *> items = SelectedItems();
    if (items.empty())
        return;
    // The block starts one place above its first item, at 0 at the least, and the selected items
    // are gathered behind each other. With A B C D E and C and E selected, pos starts at 1: C goes
    // to 1 and E to 2, which gives A C E B D.
    Integer pos = std::max(items.front()->Index() - 1, 0);
    FEditedCollection->BeginUpdate();
    for (TCollectionItem *item : items)
        item->SetIndex(pos++);
    FEditedCollection->EndUpdate();
    // Every row between shows its new item (moving a block past unselected rows shifts them too).
    RenewRows();
    // The rows stayed where they were while the items moved, so the selection has to be set again
    // on the rows that now show the moved items.
    PullSelection();
    MarkModified();
}

void TCollectionEditor::MoveDownClick(TObject *) {
    const Integer rows = ListView1->Items()->Count();
    const Integer selected = ListView1->SelCount();
    if (!FEditedCollection || selected == 0 || selected == rows)
        return;
    const std::vector<TCollectionItem *> items = SelectedItems();
    if (items.empty())
        return;
    const Integer last = items.back()->Index();
    // The mirror of moving up: the last item goes one place down, or stays if it is at the end,
    // and the others are placed above it from the bottom up. With A B C D E and B and D selected,
    // D goes to 4 and B to 3, which gives A C E B D.
    Integer pos = last == FEditedCollection->Count() - 1 ? last : last + 1;
    FEditedCollection->BeginUpdate();
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        (*it)->SetIndex(pos--);
    FEditedCollection->EndUpdate();
    RenewRows();
    PullSelection();
    MarkModified();
}

// Only rows of this same list can be dropped, and only onto a row that is not part of the
// selection being dragged.
void TCollectionEditor::ListView1DragOver(TObject *, TObject *Source, Integer X, Integer Y, TDragState,
                                          bool &Accept) {
    TListItem *target = ListView1->GetItemAt(X, Y);
    Accept = Source == ListView1 && target && !target->Selected();
}

void TCollectionEditor::ListView1DragDrop(TObject *, TObject *Source, Integer X, Integer Y) {
    TListItem *target = ListView1->GetItemAt(X, Y);
    if (Source != ListView1 || !target || !FEditedCollection)
        return;
    TCollectionItem *targetItem = RowItem(target->Index());
    if (!targetItem)
        return;
    Integer pos = targetItem->Index();
    const std::vector<TCollectionItem *> items = SelectedItems();
    FEditedCollection->BeginUpdate();
    for (TCollectionItem *item : items) {
        // An item from below pushes the target down, so the next one goes a place further: D and E
        // dropped on B in A B C D E go to 1 and 2, giving A D E B C. An item from above closes its
        // gap behind it, so the place stays: A and B dropped on D both go to 3, giving C D A B E.
        // Either way the dragged items keep their order.
        const bool fromBelow = item->Index() > pos;
        item->SetIndex(pos);
        if (fromBelow && pos < FEditedCollection->Count() - 1)
            ++pos;
    }
    FEditedCollection->EndUpdate();
    RenewRows();
    PullSelection();
    MarkModified();
}

// ---------------------------------------------------------------------------------------------------------------
TCollectionEditor *ShowCollectionEditor(TInspectorBase *Inspector, TClass EditorClass, TComponent *Component,
                                        Byte Options, const QString &PropertyName, TCollection *Collection) {
    // An open window for the same component, collection and property name, in any letter case, is
    // brought to the front instead of opening a second one. A window that is closing is passed
    // over, as it has already let go of its objects.
    if (!OpenCollectionEditors())
        OpenCollectionEditors() = std::make_unique<std::vector<TCollectionEditor *>>();
    for (TCollectionEditor *e : *OpenCollectionEditors())
        if (!e->FClosing && e->FEditedComponent == Component && e->FEditedCollection == Collection &&
            e->FEditedPropertyName.compare(PropertyName, Qt::CaseInsensitive) == 0) {
            e->Show();
            e->BringToFront();
            return e;
        }
    auto *e = dynamic_cast<TCollectionEditor *>(
        TComponent::NewComponent(EditorClass ? EditorClass : TCollectionEditor::ClassInfo(), Application));
    if (!e)
        throw EInvalidOperation(QStringLiteral("Not a collection editor class"));
    try {
        e->ApplyOptions(Options);
        e->FInspector = Inspector;
        // An inspector that is a component reports its destruction to the window, whose
        // Notification then drops the pointer.
        if (auto *c = dynamic_cast<TComponent *>(Inspector))
            c->FreeNotification(e);
        e->SetCollection(Collection);
        // The component must be in place before SetEditedPropertyName, which puts its name into
        // the caption, and the collection before RefreshItemList, which does nothing without one.
        e->FEditedComponent = Component;
        if (Component)
            Component->FreeNotification(e);
        e->SetEditedPropertyName(PropertyName);
        e->RefreshItemList();
        e->Show();
    } catch (...) {
        // A window that could not be set up is freed before the error goes on, so no half-linked
        // one stays open.
        e->Free();
        throw;
    }
    return e;
}

void ResyncCollectionEditors() {
    if (!OpenCollectionEditors())
        return;
    for (TCollectionEditor *e : *OpenCollectionEditors()) {
        // The loop only posts messages and refreshes nothing itself, so no window can close and
        // leave the list while it is being walked.
        if (e->Closing() || !e->HandleAllocated())
            continue;
        TMsg queued;
        // A waiting push does not replace a resync, so one is posted behind it; a resync already
        // at the head of the queue is enough.
        if (!PeekMessage(queued, e->Handle(), CM_COLLECTIONUPDATE, CM_COLLECTIONUPDATE, PM_NOREMOVE) ||
            queued.wParam == 0)
            PostMessage(e->Handle(), CM_COLLECTIONUPDATE, 1, 0);
    }
}

void RefreshCollectionItem(TCollection *Collection, TCollectionItem *Item) {
    if (!OpenCollectionEditors() || !Collection || !Item)
        return;
    // Renews the texts of the item's row in each window on this collection. The rows are matched
    // by ID, and neither their order nor the selection changes.
    for (TCollectionEditor *e : *OpenCollectionEditors())
        if (e->EditedCollection() == Collection)
            for (Integer r = 0; r < e->ListView1->Items()->Count(); ++r)
                if (Integer(reinterpret_cast<intptr_t>(e->ListView1->Items()->Item(r)->Data())) == Item->ID())
                    e->RenewRow(r);
}

// ---------------------------------------------------------------------------------------------------------------
TClass TCollectionProperty::DialogClass() { return TCollectionEditor::ClassInfo(); }

void TCollectionProperty::PerformEdit() {
    // Opened from a collection item or another owned object: the component is the first one up the owners.
    TPersistent *p = InstanceAt(0);
    TComponent *component = dynamic_cast<TComponent *>(p);
    // From an item of a nested collection the walk goes through the owning collection and its
    // owner until a component turns up. If the owners run out first, component stays null and the
    // window opens without one.
    while (!component && p) {
        p = p->GetOwner();
        component = dynamic_cast<TComponent *>(p);
    }
    // Only the first selected object's property is opened. If it holds no collection the cast
    // gives null, and the window comes up with an empty list.
    auto *collection = dynamic_cast<TCollection *>(GetObjectProp(EntryObject(0), Entry(0).PropInfo));
    ShowCollectionEditor(Inspector, DialogClass(), component, DialogOptions(), PropName(), collection);
}
