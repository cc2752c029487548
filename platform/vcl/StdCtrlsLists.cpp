/*
 * Implements the list box and the combo box on top of Qt's QListWidget and QComboBox. The strings
 * live in each control's FItems, not in the widget: a change to FItems raises OnChange, and
 * ItemsChanged then refills the widget, if there is one. FItemIndex holds the selection while no
 * window exists and is refreshed from the widget whenever ItemIndex is read. Setters store their
 * field first, then either adjust the live widget or recreate the window, which picks the new
 * value up. Windows-style messages enter through Dispatch, which turns notifications into Click,
 * Change and similar calls and answers queries with the same public methods.
 */
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/StdCtrlsShared.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/QtBridge.h"
#include "platform/vcl/StdPublish.h"
#include "platform/vcl/WinApi.h"
#include "platform/vcl/WinDraw.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>

QV_UNIT(StdCtrls)

using StdCtrlsShared::ApplyClassicFrame;

// ---------------------------------------------------------------------------------------------------------------
// TCustomListBox / TListBox.

QV_CLASS_IMPL(TCustomListBox)
QV_PUBLISHED(TListBox) {
    // The defaults given here go with the constructor: clWindow and TabStop true are the values it
    // assigns, so a change in one place needs the same change in the other.
    PublishCommon(P, "Align Color ParentColor OnClick OnDblClick " QV_COMMON_WIN, clWindow,
                  TOwnProps{
        {"BorderStyle", [&] { P.Prop("BorderStyle", TypeInfo_TBorderStyle(), &TCustomListBox::BorderStyle, &TCustomListBox::SetBorderStyle) .Default(bsSingle); }},
        {"Columns", [&] { P.Int("Columns", &TCustomListBox::Columns, &TCustomListBox::SetColumns, 0); }},
        {"ExtendedSelect", [&] { P.Bool("ExtendedSelect", &TCustomListBox::ExtendedSelect, &TCustomListBox::SetExtendedSelect, true); }},
        {"IntegralHeight", [&] { P.Bool("IntegralHeight", &TCustomListBox::IntegralHeight, &TCustomListBox::SetIntegralHeight, false); }},
        {"ItemHeight", [&] { P.Int("ItemHeight", &TCustomListBox::StoredItemHeight, &TCustomListBox::SetItemHeight, 16); }},
        {"Items", [&] { P.Object("Items", &TCustomListBox::Items, &TCustomListBox::SetItems); }},
        {"MultiSelect", [&] { P.Bool("MultiSelect", &TCustomListBox::MultiSelect, &TCustomListBox::SetMultiSelect, false); }},
        {"Sorted", [&] { P.Bool("Sorted", &TCustomListBox::Sorted, &TCustomListBox::SetSorted, false); }},
        {"Style", [&] { P.Enum("Style", &TCustomListBox::Style, &TCustomListBox::SetStyle, lbStandard); }},
        {"TabWidth", [&] { P.Int("TabWidth", &TCustomListBox::TabWidth, &TCustomListBox::SetTabWidth, 0); }},
        {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true); }},
        {"OnDrawItem", [&] { P.Event("OnDrawItem", &TCustomListBox::OnDrawItem); }},
        {"OnMeasureItem", [&] { P.Event("OnMeasureItem", &TCustomListBox::OnMeasureItem); }},
                  }, false);
}

TCustomListBox::TCustomListBox(TComponent *AOwner) : TWinControl(AOwner), FItems(std::make_unique<TStringList>()) {
    FControlStyle = TControlStyle{csSetCaption, csDoubleClicks, csClickEvents};
    FWidth = 121;
    FHeight = 97;
    FTabStop = true;
    FColor = clWindow;
    // This handler is the one link from the strings to the widget. SetItems, Clear and
    // LB_ADDSTRING only touch FItems and rely on it to refresh the display.
    FItems->OnChange = [this](TObject *) { ItemsChanged(); };
}
// The handler captures this, so it is taken off before the members are destroyed; a late change
// notice would otherwise run ItemsChanged on a half-destroyed control.
TCustomListBox::~TCustomListBox() { FItems->OnChange = nullptr; }

// Gives null both when there is no window yet and when the handle is not a QListWidget, so callers
// must test the result before using it.
QListWidget *TCustomListBox::List() const { return qobject_cast<QListWidget *>(FHandle); }
TStrings *TCustomListBox::Items() const { return FItems.get(); }
void TCustomListBox::SetItems(TStrings *v) { FItems->Assign(v); }
Integer TCustomListBox::Count() const { return FItems->Count(); }

TCanvas *TCustomListBox::Canvas() {
    // The canvas is made on first use and kept. FCanvas owns it, so callers must not delete the
    // pointer they get.
    if (!FCanvas)
        FCanvas = QtBridge::MakeControlCanvas(this);
    return FCanvas.get();
}

// The base class fills Params first and the list box adds its own bits. The single border becomes
// a sunken client edge with FCtl3D on and a plain WS_BORDER with it off.
void TCustomListBox::CreateParams(TCreateParams &Params) {
    TWinControl::CreateParams(Params);
    Params.Style |= WS_VSCROLL;
    if (FBorderStyle == bsSingle) {
        if (FCtl3D)
            Params.ExStyle |= WS_EX_CLIENTEDGE;
        else
            Params.Style |= WS_BORDER;
    }
    if (FColumns > 0)
        Params.Style |= LBS_MULTICOLUMN | WS_HSCROLL;
    if (FTabWidth > 0)
        Params.Style |= LBS_USETABSTOPS;
    // This must stay last: popup mode assigns the styles outright instead of adding bits, so the
    // border, column and tab stop bits set above are dropped. The null parent makes the window
    // top-level.
    if (FPopupMode) {
        Params.Style = WS_POPUP | WS_BORDER | WS_VSCROLL;
        Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
        Params.WndParent = nullptr;
    }
}

// Refills the whole widget from FItems, so that row i of the widget is item i of the list;
// Selected and SetSelected depend on that match.
void TCustomListBox::ItemsChanged() {
    if (FSorted && !FItems->Sorted()) {
        // Sorting changes the items again; the list's own change notice comes once, when it is sorted.
        FItems->BeginUpdate();
        FItems->SetSorted(true);
        FItems->EndUpdate();
        return;
    }
    QListWidget *l = List();
    if (!l)
        return;
    FSyncing = true;
    // Clearing and refilling moves Qt's current row. With the signals blocked, that is not
    // reported as a selection made by the user.
    const QSignalBlocker block(l);
    l->clear();
    for (Integer i = 0; i < FItems->Count(); ++i)
        l->addItem(FItems->Get(i));
    // The index is kept by position, not by text. With FItemIndex 4 and only three items left, it
    // becomes -1 and no row is current.
    if (FItemIndex >= FItems->Count())
        FItemIndex = -1;
    l->setCurrentRow(FItemIndex);
    FSyncing = false;
}

// Although const, this copies the widget's current row into FItemIndex, so the last row read is
// still known when there is no widget to ask.
Integer TCustomListBox::ItemIndex() const {
    if (QListWidget *l = List())
        FItemIndex = l->currentRow();
    return FItemIndex;
}

void TCustomListBox::SetItemIndex(Integer v) {
    if (ComponentState().Contains(csLoading) || ComponentState().Contains(csReading)) {
        // While the form is loading, the index is stored unchecked, because the items it refers to
        // may not be there yet. Loaded calls this method again to check and apply it.
        FItemIndex = v;
        return;
    }
    // An index out of range means no selection rather than an error: with five items, both 5 and
    // -7 become -1.
    if (v < -1 || v >= FItems->Count())
        v = -1;
    FItemIndex = v;
    if (QListWidget *l = List()) {
        FSyncing = true;
        const QSignalBlocker block(l);
        if (v < 0) {
            l->setCurrentRow(-1);
            // Qt keeps the current row and the selected rows apart, so resetting the current row
            // alone could leave rows highlighted in a multi-select list.
            l->clearSelection();
        } else {
            l->setCurrentRow(v);
        }
        FSyncing = false;
    }
}

// Negative counts become 0, which means an ordinary single-column list. Going from 0 to 3 columns
// recreates the window, while going from 3 to 2 only lays the items out again.
void TCustomListBox::SetColumns(Integer v) {
    v = std::max<Integer>(0, v);
    if (v == FColumns)
        return;
    // Going between one and several columns changes the window's style.
    const bool recreate = (v == 0) != (FColumns == 0);
    // Stored before the window is recreated, because CreateParams reads FColumns to choose the
    // multi-column style.
    FColumns = v;
    if (recreate)
        RecreateWnd();
    else if (QListWidget *l = List())
        l->doItemsLayout();
}
void TCustomListBox::SetTabWidth(Integer v) {
    v = std::max<Integer>(0, v);
    if (v == FTabWidth)
        return;
    FTabWidth = v;
    if (QListWidget *l = List())
        l->viewport()->update();
}
// The column width the class library gives a multi-column list: its width shared by the columns.
Integer TCustomListBox::ColumnWidth() const { return FColumns > 0 ? std::max<Integer>(1, (FWidth + FColumns - 3) / FColumns) : 0; }

// In the standard style the real height of the first row wins, as Qt works it out from the font.
// Other styles, an empty list or a missing widget give the stored FItemHeight.
Integer TCustomListBox::ItemHeight() const {
    if (FStyle == lbStandard)
        if (QListWidget *l = List(); l && l->count() > 0)
            if (const int h = l->sizeHintForRow(0); h > 0)
                return h;
    return FItemHeight;
}

// Zero and negative heights are ignored. In the standard style with rows present, ItemHeight goes
// on reporting the measured height whatever is stored here.
void TCustomListBox::SetItemHeight(Integer v) {
    if (v <= 0)
        return;
    FItemHeight = v;
    if (QListWidget *l = List())
        l->doItemsLayout();
}
void TCustomListBox::SetStyle(TListBoxStyle v) {
    if (v == FStyle)
        return;
    FStyle = v;
    RecreateWnd();
}
void TCustomListBox::SetSorted(bool v) {
    if (v == FSorted)
        return;
    FSorted = v;
    FItems->SetSorted(v);
}
void TCustomListBox::SetMultiSelect(bool v) {
    if (v == FMultiSelect)
        return;
    FMultiSelect = v;
    RecreateWnd();
}
void TCustomListBox::SetExtendedSelect(bool v) {
    if (v == FExtendedSelect)
        return;
    FExtendedSelect = v;
    RecreateWnd();
}
void TCustomListBox::SetBorderStyle(TBorderStyle v) {
    if (v == FBorderStyle)
        return;
    FBorderStyle = v;
    // CreateParams turns the border style into window style bits, so the new border needs a new
    // window.
    RecreateWnd();
}

// Valid indexes run from 0 to Count - 1; others raise EListError. Without a widget at most one
// item counts as selected, the one in FItemIndex.
bool TCustomListBox::Selected(Integer Index) const {
    if (Index < 0 || Index >= FItems->Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    QListWidget *l = List();
    if (!l)
        return Index == FItemIndex;
    return l->item(Index)->isSelected();
}
void TCustomListBox::SetSelected(Integer Index, bool v) {
    if (Index < 0 || Index >= FItems->Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    if (QListWidget *l = List())
        l->item(Index)->setSelected(v);
    else if (v)
        FItemIndex = Index;
}
// A single-select list answers -1, as LB_GETSELCOUNT does on Windows, so callers must not take the
// result for a plain count.
Integer TCustomListBox::SelCount() const {
    QListWidget *l = List();
    if (!FMultiSelect)
        return -1;
    return l ? Integer(l->selectedItems().size()) : 0;
}
Integer TCustomListBox::TopIndex() const {
    QListWidget *l = List();
    if (!l)
        return 0;
    // The first visible row is found by asking which item lies just inside the viewport's top left
    // corner. If no item is there, as in an empty list, the answer is 0.
    QListWidgetItem *i = l->itemAt(2, 2);
    return i ? l->row(i) : 0;
}
// An index outside the widget's rows is ignored, and without a widget the request is not
// remembered.
void TCustomListBox::SetTopIndex(Integer v) {
    if (QListWidget *l = List(); l && v >= 0 && v < l->count())
        l->scrollToItem(l->item(v), QAbstractItemView::PositionAtTop);
}

// Existing decides the answer when no item lies at Pos. With five items and a point below the last
// one, true gives -1 and false gives 5, the position after the end.
Integer TCustomListBox::ItemAtPos(TPoint Pos, bool Existing) const {
    QListWidget *l = List();
    if (!l)
        return Existing ? -1 : FItems->Count();
    QMargins m = NonClientMargins();
    // Pos is relative to the client area. Adding the margins makes it relative to the whole
    // widget, and mapFrom then makes it relative to the viewport, which is what itemAt expects.
    // With margins of 2 and the viewport at (2, 2), (10, 20) goes to (12, 22) and back to (10,
    // 20).
    QPoint vp = l->viewport()->mapFrom(l, QPoint(Pos.X + m.left(), Pos.Y + m.top()));
    QListWidgetItem *i = l->itemAt(vp);
    if (i)
        return l->row(i);
    return Existing ? -1 : l->count();
}

TRect TCustomListBox::ItemRect(Integer Index) const {
    QListWidget *l = List();
    if (!l || Index < 0 || Index >= l->count())
        return TRect();
    QRect r = l->visualItemRect(l->item(Index));
    r.moveTopLeft(l->viewport()->mapTo(l, r.topLeft()));
    return QRectToRect(r);
}

void TCustomListBox::Clear() { FItems->Clear(); }
void TCustomListBox::SelectAll() {
    if (FMultiSelect)
        if (QListWidget *l = List())
            l->selectAll();
}

// An assigned OnDrawItem replaces the default drawing completely, background included. At design
// time the handler is not called and the default drawing is used.
void TCustomListBox::DrawItem(Integer Index, TRect Rect, TOwnerDrawState State) {
    if (OnDrawItem.Callable() && !IsDesigning()) {
        OnDrawItem(this, Index, Rect, State);
        return;
    }
    TCanvas *c = Canvas();
    c->FillRect(Rect);
    if (Index >= 0 && Index < FItems->Count())
        c->TextOut(Rect.Left + 2, Rect.Top, FItems->Get(Index));
}

// Popup mode: a top-level window shown without the focus.
void TCustomListBox::SetPopupMode(bool v) {
    if (v == FPopupMode)
        return;
    // Must be set before the window is recreated, since CreateParams reads it. Without a handle
    // nothing more is needed: the window gets the popup style when it is first made.
    FPopupMode = v;
    // A popup list starts hidden; its owner shows it.
    if (v && !FShowing)
        FVisible = false;
    if (FHandle)
        RecreateWnd();
}

bool TCustomListBox::Showing() const { return FShowing; }

// A popup list has no parent window whose visibility matters, so FVisible alone decides. An
// ordinary list leaves the decision to the base class.
void TCustomListBox::UpdateShowing() {
    if (!FPopupMode) {
        TWinControl::UpdateShowing();
        return;
    }
    bool showing = FVisible;
    // The window must exist before CM_SHOWINGCHANGED is sent, because that message is about
    // showing or hiding it.
    if (showing && !FHandle)
        HandleNeeded();
    if (showing != FShowing) {
        // FShowing changes before the message goes out, so code that handles it already gets the
        // new state from Showing. The message is sent only when the state really changes.
        FShowing = showing;
        Perform(CM_SHOWINGCHANGED);
    }
}

void TCustomListBox::ApplyBoundsToWindow() {
    if (FPopupMode && FHandle) {
        // Screen coordinates.
        const TWindowPos *wp = PendingWindowPos();
        // While a window position change is pending, its bounds are used instead of the fields,
        // which may still hold the old ones.
        FHandle->setGeometry(wp ? wp->x : FLeft, wp ? wp->y : FTop, wp ? wp->cx : FWidth, wp ? wp->cy : FHeight);
        return;
    }
    TWinControl::ApplyBoundsToWindow();
    // The column width follows from FWidth, so a new size needs a new layout. At 121 wide with 2
    // columns, ColumnWidth gives (121 + 2 - 3) / 2 = 60.
    if (FColumns > 0)
        if (QListWidget *l = List())
            l->doItemsLayout();
}

// The order matters. The base class ends the loading state, without which SetItemIndex would only
// store the value; sorting comes next, so that the stored index is applied to the final order of
// the items.
void TCustomListBox::Loaded() {
    TWinControl::Loaded();
    if (FSorted)
        FItems->SetSorted(true);
    SetItemIndex(FItemIndex);
}

// Cases that return have dealt with the message completely; those that break, and unknown
// messages, go on to the base class at the end.
void TCustomListBox::Dispatch(TMessage &M) {
    switch (M.Msg) {
    case CM_CTL3DCHANGED:
        TWinControl::Dispatch(M);
        // Only the single border looks different with and without the 3D setting, so other lists
        // keep their window. The base class has handled the message before CreateParams reads
        // FCtl3D again.
        if (FBorderStyle == bsSingle && HandleAllocated())
            RecreateWnd();
        return;
    case CN_COMMAND:
        // The high word of WParam carries the notification code. Codes other than these two are
        // left to the base class.
        if (M.WParamHi() == LBN_SELCHANGE) {
            Click();
            return;
        }
        if (M.WParamHi() == LBN_DBLCLK) {
            DblClick();
            return;
        }
        break;
    // Asks for the arrow keys and characters, which a dialog would otherwise use to move between
    // its controls.
    case WM_GETDLGCODE: M.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; return;
    case LB_GETCOUNT: M.Result = FItems->Count(); return;
    case LB_GETCURSEL: M.Result = ItemIndex(); return;
    case LB_SETCURSEL:
        SetItemIndex(Integer(M.WParam));
        // The index is read back after setting, so a sender that passed an index out of range gets
        // -1.
        M.Result = ItemIndex();
        return;
    case LB_GETTOPINDEX: M.Result = TopIndex(); return;
    case LB_SETTOPINDEX: SetTopIndex(Integer(M.WParam)); return;
    case LB_GETITEMHEIGHT: M.Result = ItemHeight(); return;
    case LB_SETITEMHEIGHT: SetItemHeight(M.LParamLo()); return;
    case LB_FINDSTRING:
    case LB_SELECTSTRING:
    case LB_FINDSTRINGEXACT: {
        // The first item from after WParam (-1: from the start) that begins with / equals the text, wrapping.
        const QString s = M.LParam ? *reinterpret_cast<const QString *>(M.LParam) : QString();
        const Integer n = FItems->Count();
        const Integer start = Integer(M.WParam);
        // Stays the answer when nothing matches or the list is empty, in which case the loop does
        // not run at all.
        M.Result = LB_ERR;
        for (Integer k = 1; k <= n; ++k) {
            // With five items and start 3, the order is 4, 0, 1, 2, 3: the starting item itself is
            // tried last. With -1 the search begins at item 0.
            Integer i = ((start < 0 ? -1 : start) + k) % n;
            const QString item = FItems->Get(i);
            bool hit = M.Msg == LB_FINDSTRINGEXACT ? item.compare(s, Qt::CaseInsensitive) == 0
                                                   : item.startsWith(s, Qt::CaseInsensitive);
            if (hit) {
                M.Result = i;
                if (M.Msg == LB_SELECTSTRING)
                    SetItemIndex(i);
                break;
            }
        }
        return;
    }
    // LParam points to a QString that receives the text, not to a character buffer. With a null
    // LParam the sender gets only the length.
    case LB_GETTEXT:
        if (M.LParam && Integer(M.WParam) < FItems->Count())
            *reinterpret_cast<QString *>(M.LParam) = FItems->Get(Integer(M.WParam));
        M.Result = Integer(M.WParam) < FItems->Count() ? FItems->Get(Integer(M.WParam)).size() : LB_ERR;
        return;
    case LB_ADDSTRING:
        // The answer is the index FItems gives the new string, which in a sorted list need not be
        // the last one.
        M.Result = M.LParam ? FItems->Add(*reinterpret_cast<const QString *>(M.LParam)) : LB_ERR;
        return;
    case LB_RESETCONTENT: FItems->Clear(); return;
    case LB_ITEMFROMPOINT: M.Result = ItemAtPos(Point(M.LParamLo(), M.LParamHi()), false); return;
    default: break;
    }
    TWinControl::Dispatch(M);
}

// ---------------------------------------------------------------------------------------------------------------
// TCustomComboBox / TComboBox.

QV_CLASS_IMPL(TCustomComboBox)
QV_PUBLISHED(TComboBox) {
    PublishCommon(P, "Color ParentColor Text OnClick OnDblClick " QV_COMMON_WIN, clWindow,
                  TOwnProps{
        {"CharCase", [&] { P.Enum("CharCase", &TCustomComboBox::CharCase, &TCustomComboBox::SetCharCase, ecNormal); }},
        {"DropDownCount", [&] { P.Int("DropDownCount", &TCustomComboBox::DropDownCount, &TCustomComboBox::SetDropDownCount, 8); }},
        {"ItemHeight", [&] { P.Int("ItemHeight", &TCustomComboBox::ItemHeight, &TCustomComboBox::SetItemHeight, 16); }},
        {"ItemIndex", [&] { P.Int("ItemIndex", &TCustomComboBox::ItemIndex, &TCustomComboBox::SetItemIndex, -1); }},
        {"Items", [&] { P.Object("Items", &TCustomComboBox::Items, &TCustomComboBox::SetItems); }},
        {"MaxLength", [&] { P.Int("MaxLength", &TCustomComboBox::MaxLength, &TCustomComboBox::SetMaxLength, 0); }},
        {"Sorted", [&] { P.Bool("Sorted", &TCustomComboBox::Sorted, &TCustomComboBox::SetSorted, false); }},
        {"Style", [&] { P.Enum("Style", &TCustomComboBox::Style, &TCustomComboBox::SetStyle, csDropDown); }},
        {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true); }},
        {"OnChange", [&] { P.Event("OnChange", &TCustomComboBox::OnChange); }},
        {"OnCloseUp", [&] { P.Event("OnCloseUp", &TCustomComboBox::OnCloseUp); }},
        {"OnDrawItem", [&] { P.Event("OnDrawItem", &TCustomComboBox::OnDrawItem); }},
        {"OnDropDown", [&] { P.Event("OnDropDown", &TCustomComboBox::OnDropDown); }},
        {"OnMeasureItem", [&] { P.Event("OnMeasureItem", &TCustomComboBox::OnMeasureItem); }},
        {"OnSelect", [&] { P.Event("OnSelect", &TCustomComboBox::OnSelect); }},
                  }, false);
}

TCustomComboBox::TCustomComboBox(TComponent *AOwner) : TWinControl(AOwner), FItems(std::make_unique<TStringList>()) {
    // Without csClickEvents, a click in this control comes from CBN_SELCHANGE, where Dispatch
    // calls Click itself.
    FControlStyle = TControlStyle{csSetCaption, csDoubleClicks, csFixedHeight};
    FWidth = 145;
    FHeight = 21;
    FTabStop = true;
    FColor = clWindow;
    FItems->OnChange = [this](TObject *) { ItemsChanged(); };
}
TCustomComboBox::~TCustomComboBox() { FItems->OnChange = nullptr; }

QComboBox *TCustomComboBox::Combo() const { return qobject_cast<QComboBox *>(FHandle); }
TStrings *TCustomComboBox::Items() const { return FItems.get(); }
void TCustomComboBox::SetItems(TStrings *v) { FItems->Assign(v); }

// Works like the list box's refill, but also has to save the text in the edit field, which is
// separate from the items.
void TCustomComboBox::ItemsChanged() {
    if (FSorted && !FItems->Sorted()) {
        // Sorting changes the items again; the list's own change notice comes once, when it is sorted.
        FItems->BeginUpdate();
        FItems->SetSorted(true);
        FItems->EndUpdate();
        return;
    }
    QComboBox *c = Combo();
    if (!c)
        return;
    const QSignalBlocker block(c);
    QString text = c->currentText();
    c->clear();
    for (Integer i = 0; i < FItems->Count(); ++i)
        c->addItem(FItems->Get(i));
    if (FItemIndex >= FItems->Count())
        FItemIndex = -1;
    c->setCurrentIndex(FItemIndex);
    // Both clear and setCurrentIndex overwrite the edit field, so the saved text goes back last.
    // Text the user was typing thus survives an added item. A combo that is not editable shows the
    // current item instead.
    if (c->isEditable())
        c->setEditText(text);
}

Integer TCustomComboBox::ItemIndex() const {
    if (QComboBox *c = Combo())
        FItemIndex = c->currentIndex();
    return FItemIndex;
}
void TCustomComboBox::SetItemIndex(Integer v) {
    if (ComponentState().Contains(csLoading) || ComponentState().Contains(csReading)) {
        FItemIndex = v; // the items may come later in the form text
        return;
    }
    if (v < -1 || v >= FItems->Count())
        v = -1;
    FItemIndex = v;
    if (QComboBox *c = Combo()) {
        const QSignalBlocker block(c);
        c->setCurrentIndex(v);
    }
    // A valid index takes that item's text. With -1, csDropDownList empties the text, since it can
    // only show an item, while the other styles keep what FText held.
    FText = v >= 0 ? FItems->Get(v) : (FStyle == csDropDownList ? QString() : FText);
}
TCanvas *TCustomComboBox::Canvas() {
    if (!FCanvas)
        FCanvas = QtBridge::MakeControlCanvas(this);
    return FCanvas.get();
}

// Draws one item with the painter Qt supplies. The canvas is attached to it only for this call and
// must be detached before returning, because the painter is not the control's own.
void TCustomComboBox::PaintItem(QPainter *Painter, const QRect &Rect, Integer Index, TOwnerDrawState State) {
    TCanvas *c = Canvas();
    QtBridge::AttachCanvas(c, Painter, Rect);
    QtBridge::Guard([&] {
        // The canvas is shared by all items, so the font is set afresh each time; otherwise the
        // highlight colour of a selected item would carry over to the next.
        c->Font()->Assign(FFont.get());
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(State.Contains(odSelected) ? clHighlight : FColor);
        if (State.Contains(odSelected))
            c->Font()->SetColor(clHighlightText);
        // A negative index stands for no item, so only the background is filled and no draw
        // handler runs.
        if (Index >= 0)
            DrawItem(Index, QRectToRect(Rect), State);
        else
            c->FillRect(QRectToRect(Rect));
    });
    QtBridge::DetachCanvas(c);
}

// Starts from the common item height and lets MeasureItem change it through the reference. Without
// a handler, or in a style other than csOwnerDrawVariable, the common height stands.
Integer TCustomComboBox::ItemHeightOf(Integer Index) {
    Integer h = FItemHeight;
    if (FStyle == csOwnerDrawVariable)
        QtBridge::Guard([&] { MeasureItem(Index, h); });
    return h;
}

void TCustomComboBox::DrawItem(Integer Index, TRect Rect, TOwnerDrawState State) {
    if (OnDrawItem.Callable() && !IsDesigning()) {
        OnDrawItem(this, Index, Rect, State);
        return;
    }
    TCanvas *c = Canvas();
    c->FillRect(Rect);
    if (Index >= 0 && Index < FItems->Count())
        c->TextOut(Rect.Left + 2, Rect.Top, FItems->Get(Index));
}

void TCustomComboBox::MeasureItem(Integer Index, Integer &Height) {
    if (OnMeasureItem.Callable() && !IsDesigning())
        OnMeasureItem(this, Index, Height);
}

void TCustomComboBox::SetStyle(TComboBoxStyle v) {
    if (v == FStyle)
        return;
    FStyle = v;
    RecreateWnd();
}
void TCustomComboBox::SetDropDownCount(Integer v) {
    FDropDownCount = v;
    if (QComboBox *c = Combo())
        c->setMaxVisibleItems(v);
}
bool TCustomComboBox::DroppedDown() const {
    QComboBox *c = Combo();
    return c && c->view() && c->view()->isVisible();
}
void TCustomComboBox::SetDroppedDown(bool v) {
    if (QComboBox *c = Combo()) {
        if (v)
            c->showPopup();
        else
            c->hidePopup();
    }
}
void TCustomComboBox::SetSorted(bool v) {
    FSorted = v;
    FItems->SetSorted(v);
}
// A limit of 0 or less means no limit of its own, for which Qt's usual maximum of 32767 is set. A
// combo without an edit field only stores the value.
void TCustomComboBox::SetMaxLength(Integer v) {
    FMaxLength = v;
    if (QComboBox *c = Combo(); c && c->lineEdit())
        c->lineEdit()->setMaxLength(v > 0 ? v : 32767);
}
Integer TCustomComboBox::SelStart() const {
    QComboBox *c = Combo();
    return c && c->lineEdit() ? c->lineEdit()->cursorPosition() : 0;
}
void TCustomComboBox::SetSelStart(Integer v) {
    if (QComboBox *c = Combo(); c && c->lineEdit())
        c->lineEdit()->setCursorPosition(v);
}
Integer TCustomComboBox::SelLength() const {
    QComboBox *c = Combo();
    return c && c->lineEdit() ? Integer(c->lineEdit()->selectedText().size()) : 0;
}
void TCustomComboBox::SetSelLength(Integer v) {
    if (QComboBox *c = Combo(); c && c->lineEdit())
        c->lineEdit()->setSelection(SelStart(), v);
}
void TCustomComboBox::Clear() {
    FItems->Clear();
    // Clearing the items is not enough: ItemsChanged puts the text of an editable combo back after
    // the refill, so the text has to be emptied afterwards.
    SetText(QString());
}
void TCustomComboBox::Change() {
    if (!IsDesigning())
        OnChange(this);
}
// OnSelect takes the place of OnChange: picking an item raises OnChange only when no OnSelect
// handler is assigned. Typing in the edit field goes straight to Change.
void TCustomComboBox::Select() {
    if (IsDesigning())
        return;
    if (OnSelect.Callable())
        OnSelect(this);
    else
        Change();
}
void TCustomComboBox::DropDown() {
    if (!IsDesigning())
        OnDropDown(this);
}
void TCustomComboBox::CloseUp() {
    if (!IsDesigning())
        OnCloseUp(this);
}
void TCustomComboBox::Loaded() {
    TWinControl::Loaded();
    if (FSorted)
        FItems->SetSorted(true);
    // Applies the index stored during loading, now that the items are present and sorted. This
    // also sets FText to the chosen item's text.
    SetItemIndex(FItemIndex);
}

void TCustomComboBox::Dispatch(TMessage &M) {
    switch (M.Msg) {
    case CN_COMMAND:
        switch (M.WParamHi()) {
        case CBN_SELCHANGE:
            // The text is updated before Click and Select, so that their handlers already see the
            // new item's text.
            FText = ItemIndex() >= 0 ? FItems->Get(ItemIndex()) : QString();
            Click();
            Select();
            return;
        case CBN_EDITCHANGE:
            // Typed text need not match an item, so it is taken from the window rather than from
            // FItems.
            FText = NativeText();
            Change();
            return;
        case CBN_DROPDOWN: DropDown(); return;
        case CBN_CLOSEUP: CloseUp(); return;
        default: break;
        }
        break;
    case WM_GETDLGCODE: M.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; return;
    case CM_WANTSPECIALKEY:
        // An open list takes Enter and Escape for itself: they close it, not the dialog it is on.
        if ((M.WParam == VK_RETURN || M.WParam == VK_ESCAPE) && DroppedDown()) {
            // A result of 1 claims the key for the combo. With the list closed, the base class
            // answers, so Enter and Escape can still reach the dialog's buttons.
            M.Result = 1;
            return;
        }
        break;
    case CB_GETCURSEL: M.Result = ItemIndex(); return;
    case CB_SETCURSEL:
        SetItemIndex(Integer(M.WParam));
        M.Result = ItemIndex();
        return;
    case CB_GETCOUNT: M.Result = FItems->Count(); return;
    case CB_SHOWDROPDOWN: SetDroppedDown(M.WParam != 0); return;
    case CB_GETDROPPEDSTATE: M.Result = DroppedDown() ? 1 : 0; return;
    default: break;
    }
    TWinControl::Dispatch(M);
}
