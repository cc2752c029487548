// The grid's in-place editors: the plain borderless edit, the edit with an ellipsis or drop-down button, the
// drop-down pick list with incremental search, and the grid's side of showing, loading and committing them.
#include "controls/ExGrids.h"

#include "platform/classes/Lists.h"
#include "platform/rtl/FileUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/SysMetrics.h"
#include "platform/vcl/WinApi.h"
#include "platform/vcl/WinDraw.h"

#include <QPainter>

#include <algorithm>

// Runs cell editing through one editor window that is moved from cell to cell. The grid keeps the
// loaded cell in FInplaceCol and FInplaceRow, -1 meaning none: UpdateEdit reloads when the current
// cell differs, and HideEdit writes the text back before hiding. Text loaded under FLoading is not
// reported, while typing reaches the grid as EN_CHANGE. Navigation keys pass on to the grid, or to
// the pick list while it is open, and the form goes on counting the grid as its focused control.
// An unfinished input method composition is rolled back before text is committed or reloaded.
QV_UNIT(ExGrids)

namespace ExGrids {

namespace {
// Marks the editor's text as the program's while it changes.
struct TLoading {
    bool &Flag;
    // The earlier value is put back rather than false, so guards can nest: when LoadText returns
    // inside UpdateContents, the flag stays set for the steps that follow.
    const bool Was;
    explicit TLoading(bool &F) : Flag(F), Was(F) { Flag = true; }
    ~TLoading() { Flag = Was; }
};
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Grid side.

void TExCustomGrid::ShowEditor() {
    // The mode is recorded even if UpdateEdit then shows nothing because CanEditShow refuses.
    FEditorMode = true;
    UpdateEdit();
}

// The mode goes off first, so it is off even when committing the text in HideEdit throws.
void TExCustomGrid::HideEditor() {
    FEditorMode = false;
    HideEdit();
}

// The character is posted, not performed, so it arrives through the message queue after the editor
// has been loaded and shown. A fresh load selects the whole text, so the character then replaces
// it. ShowEditor may leave no editor or no window, hence the checks.
void TExCustomGrid::ShowEditorChar(QChar Ch) {
    ShowEditor();
    if (FInplaceEdit && FInplaceEdit->HandleAllocated())
        PostMessage(FInplaceEdit->Handle(), WM_CHAR, WPARAM(Ch.unicode()), 0);
}

void TExCustomGrid::UpdateEdit() {
    if (!CanEditShow())
        return;
    // Loads the current cell and notes which one it is, so that a later UpdateText writes back to
    // this cell even if FCurrent has moved on.
    auto load = [this] {
        FInplaceCol = FCurrent.X;
        FInplaceRow = FCurrent.Y;
        FInplaceEdit->UpdateContents();
        // Must follow UpdateContents, which sets MaxLength from the grid's GetEditLimit; a limit
        // of -1 switches modifying off for this cell.
        FCanEditModifyFlag = FInplaceEdit->MaxLength() != -1;
        FInplaceEdit->SelectAll();
    };
    if (!FInplaceEdit) {
        FInplaceEdit = CreateEditor();
        // Needed before load(): without a grid UpdateContents leaves the text empty and returns.
        FInplaceEdit->Grid = this;
        FInplaceEdit->SetParent(this);
        load();
    } else if (FCurrent.X != FInplaceCol || FCurrent.Y != FInplaceRow) {
        // Commits the text to the old cell while FInplaceCol and FInplaceRow still name it; load()
        // then overwrites both the text and the cell.
        HideEdit();
        load();
    }
    // Asked again, because the commit and the load above have called into the grid since the first
    // check.
    if (CanEditShow())
        FInplaceEdit->Move(CellRect(FCurrent.X, FCurrent.Y));
}

void TExCustomGrid::UpdateText() {
    if (FInplaceCol != -1 && FInplaceRow != -1 && FInplaceEdit) {
        // An unfinished composition is not the cell's text (nor is what it covers up).
        FInplaceEdit->CancelComposition();
        SetEditText(FInplaceCol, FInplaceRow, FInplaceEdit->Text());
    }
}

// Commits, forgets the cell, then hides the window, in that order: once the cell is -1, UpdateText
// has nowhere to write.
void TExCustomGrid::HideEdit() {
    if (!FInplaceEdit)
        return;
    try {
        UpdateText();
    } catch (...) {
        // If the grid refuses the text by throwing, the editor is still detached and hidden before
        // the error goes on, so the next HideEdit does not commit the same text again.
        FInplaceCol = FInplaceRow = -1;
        FInplaceEdit->HideEdit();
        throw;
    }
    FInplaceCol = FInplaceRow = -1;
    FInplaceEdit->HideEdit();
}

// Forgets the cell without committing, so the text in the editor is dropped. UpdateEdit then finds
// that the current cell differs from -1 and reads the contents from the grid anew.
void TExCustomGrid::InvalidateEditor() {
    FInplaceCol = FInplaceRow = -1;
    UpdateEdit();
}

// ---------------------------------------------------------------------------------------------------------------
// TInplaceEdit.

QV_CLASS_IMPL(TInplaceEdit)

TInplaceEdit::TInplaceEdit(TComponent *AOwner) : TCustomMaskEdit(AOwner) {
    SetParentCtl3D(false);
    SetCtl3D(false);
    SetTabStop(false);
    FBorderStyle = bsNone;
    FAutoSize = false;
    FAutoSelect = false;
    FDoubleBuffered = false;
    // Stays hidden until InternalMove has a cell rectangle to place it in.
    FVisible = false;
}

void TInplaceEdit::CreateParams(TCreateParams &Params) {
    TCustomMaskEdit::CreateParams(Params);
    // EM_SETRECTNP, which ApplyFormatRect relies on for the text margins, is processed only by
    // multiline edit controls. KeyPress therefore has to keep line breaks and tabs out.
    Params.Style |= ES_MULTILINE;
}

// Displaying a composition changes the text, and FLoading keeps Change from reporting that to the
// grid as an edit. Parts of 0 takes the composition off the display.
void TInplaceEdit::ShowCompositionQuietly(LPARAM Parts) {
    TLoading loading(FLoading);
    ImmShowComposition(Handle(), Parts);
}

// Performs one message for each UTF-16 unit, in order and at once, so the text is already in place
// when this returns. ImeComposition relies on that when it takes a new snapshot straight
// afterwards.
void TInplaceEdit::TypeCommitted() {
    const QString text = ImmGetCompositionString(Handle(), GCS_RESULTSTR);
    for (QChar ch : text)
        Perform(WM_IME_CHAR, ch.unicode(), 1);
}

// Puts back the snapshot taken when the composition began. The selection follows the text because
// its positions refer to that text, and the modified flag comes last so that the steps before it
// cannot leave it changed.
void TInplaceEdit::RestoreBeforeComposition() {
    TLoading loading(FLoading);
    TCustomMaskEdit::SetEditText(FBeforeComposition);
    SetSelStart(FComposeSelStart);
    SetSelLength(FComposeSelLength);
    SetModified(FComposeModified);
}

void TInplaceEdit::CancelComposition() {
    if (!FComposing)
        return;
    // Cleared before the calls below, so that a nested call returns at once instead of restoring
    // twice.
    FComposing = false;
    if (HandleAllocated())
        ShowCompositionQuietly(0);
    RestoreBeforeComposition();
    ImmCancelComposition();
}

// Keeps the composition out of the cell until it is committed. With "ab" in the edit, the first
// preedit message takes "ab" as the snapshot and further ones only change the display. A result
// message brings "ab" back and types the committed characters into it, so they pass through the
// same checks as keys.
void TInplaceEdit::ImeComposition(TMessage &M) {
    const bool preedit = (M.LParam & GCS_COMPSTR) != 0;
    const bool committed = (M.LParam & GCS_RESULTSTR) != 0;
    if (!FComposing && !preedit) {
        TypeCommitted(); // a text committed at once comes as characters
        return;
    }
    // Has to run before any of the composition is displayed, or the snapshot would contain it and
    // a cancel could not remove it.
    auto begin = [this] {
        FComposing = true;
        FBeforeComposition = EditText();
        FComposeSelStart = SelStart();
        FComposeSelLength = SelLength();
        FComposeModified = Modified();
    };
    if (!FComposing)
        begin();
    if (preedit && !committed) {
        ShowCompositionQuietly(GCS_COMPSTR | GCS_RESULTSTR); // the composition as it stands, shown in place
        return;
    }
    // The composition ends (or a part of it is committed): nothing of it stays in the text but what is committed,
    // typed in as characters; what is still being composed starts anew.
    FComposing = false;
    // The display is taken off before the snapshot is restored, and both happen before
    // TypeCommitted, so that the characters land at the original selection.
    ShowCompositionQuietly(0);
    RestoreBeforeComposition();
    if (committed)
        TypeCommitted();
    if (preedit) {
        // The new snapshot includes what was just committed; cancelling from here on removes only
        // the part still being composed.
        begin();
        ShowCompositionQuietly(GCS_COMPSTR);
    }
}

bool TInplaceEdit::EditVisible() const {
    return HandleAllocated() && Visible();
}

void TInplaceEdit::LoadText(const QString &S) {
    TLoading loading(FLoading);
    SetText(S);
}

// Places the editor over a cell, showing it if needed; an empty rectangle, as for a cell out of
// view, hides it instead.
void TInplaceEdit::InternalMove(const TRect &Loc, bool Redraw) {
    if (IsRectEmpty(Loc)) {
        HideEdit();
        return;
    }
    HandleNeeded();
    Redraw = Redraw || !Visible();
    InvalidateEdit();
    // Leaves one pixel free at the left and right: a cell from 10 to 110 gives a left of 11 and a
    // width of 98.
    SetBounds(Loc.Left + 1, Loc.Top, Loc.Right - Loc.Left - 2, Loc.Bottom - Loc.Top);
    if (!Visible())
        SetVisible(true);
    BringToFront();
    // Comes after SetBounds because the text rectangle is worked out from the new width and
    // height.
    BoundsChanged();
    if (Redraw)
        InvalidateEdit();
    // The window's own focus: the form keeps the grid as its focused control (see WndProc).
    if (Grid && Grid->Focused())
        ::SetFocus(Handle());
}

void TInplaceEdit::BoundsChanged() {
    // Coordinates are the editor's own: a width of 98 and a height of 17 give a text area from (2,
    // 1) to (96, 17).
    FFormatRect = TRect(2, 1, Width() - 2, Height());
    ApplyFormatRect();
}

void TInplaceEdit::ApplyFormatRect() {
    if (HandleAllocated())
        Perform(EM_SETRECTNP, 0, LPARAM(&FFormatRect));
}

void TInplaceEdit::InvalidateEdit() {
    if (HandleAllocated())
        Invalidate();
}

void TInplaceEdit::HideEdit() {
    if (!HandleAllocated() || !Visible())
        return;
    InvalidateEdit();
    // The window's own keyboard focus counts: the form's focused control stays the grid while the editor types,
    // and a hidden editor must not keep the keys.
    const bool hadFocus = Focused() || ::GetFocus() == Handle();
    // The focus had to be read before this, since a hidden window no longer holds it.
    SetVisible(false);
    if (hadFocus && Grid && Grid->CanFocus()) {
        Grid->SetFocus();
        // The form may count the grid as focused already: the window takes the keyboard back itself.
        if (Grid->HandleAllocated() && ::GetFocus() != Grid->Handle())
            ::SetFocus(Grid->Handle());
    }
}

void TInplaceEdit::UpdateContents() {
    // Goes first, or a later cancel would put the previous cell's snapshot over the newly loaded
    // text.
    CancelComposition();
    TLoading loading(FLoading);
    // Emptied before the mask changes, so the old cell's text never meets the new cell's mask.
    LoadText(QString());
    if (!Grid)
        return;
    SetEditMask(Grid->GetEditMask(Grid->Col(), Grid->Row()));
    LoadText(Grid->GetEditText(Grid->Col(), Grid->Row()));
    SetMaxLength(Grid->GetEditLimit());
}

void TInplaceEdit::Deselect() {
    const Integer n = Integer(EditText().size());
    SetSelStart(n);
    SetSelLength(0);
}

// Asking may itself make the grid start an edit, so the key handlers ask only for keys that would
// change the text. Without a grid nothing can be modified.
bool TInplaceEdit::EditCanModify() {
    return Grid && Grid->CanEditModify();
}

void TInplaceEdit::KeyDown(Word &Key, TShiftState Shift) {
    // Hands the key to the grid and then zeroes it, so the edit does not act on it as well.
    auto toGrid = [&] {
        if (Grid)
            Grid->KeyDown(Key, Shift);
        Key = 0;
    };
    const Integer len = Integer(EditText().size());
    const Integer ss = SelStart(), sl = SelLength();
    const bool always = Grid && Grid->Options().Contains(goAlwaysShowEditor);
    const bool ctrl = Shift.Contains(ssCtrl);
    // True with the caret at the start, or with the whole text selected; in an empty text both
    // sides are true.
    auto leftSide = [&] { return ss == 0 && (sl == 0 || sl == len); };
    // For a text of 5 characters, a caret at 5 or a selection of 0 to 5 counts as the right side.
    // A selection of 2 to 5 does not, so the key first acts within the text.
    auto rightSide = [&] { return (ss + sl == len && (ss == 0 || sl == 0)) || (ss == len && sl == 0); };
    switch (Key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_ESCAPE:
        toGrid();
        return;
    case VK_TAB:
        if (!Shift.Contains(ssAlt)) {
            toGrid();
            return;
        }
        break;
    case VK_INSERT:
        if (Shift.Empty()) {
            toGrid();
            return;
        }
        // Shift+Insert pastes, so it needs the same permission as typing.
        if (Shift == TShiftState{ssShift} && !EditCanModify()) {
            Key = 0;
            return;
        }
        break;
    case VK_DELETE:
        if (ctrl) {
            toGrid();
            return;
        }
        if (!EditCanModify()) {
            Key = 0;
            return;
        }
        break;
    case VK_LEFT:
    case VK_HOME:
        // With goAlwaysShowEditor the arrows have to serve both the text and the grid: they move
        // the caret until it reaches the edge, then leave the cell. Ctrl leaves at once. Without
        // the option they stay in the text.
        if (always && (ctrl || leftSide())) {
            toGrid();
            return;
        }
        break;
    case VK_RIGHT:
    case VK_END:
        if (always && (ctrl || rightSide())) {
            toGrid();
            return;
        }
        break;
    case VK_F2:
        if (Grid)
            Grid->OnKeyDown(Grid, Key, Shift);
        // The grid's handler has seen F2 first; if it left the key alone, the selection is dropped
        // and the caret goes to the end for editing.
        if (Key == VK_F2) {
            Deselect();
            Key = 0;
            return;
        }
        break;
    default:
        break;
    }
    // Keys the editor keeps are still offered to the grid's handler, which can swallow one by
    // zeroing it. Those sent through toGrid have returned before this.
    if (Key != 0 && Grid)
        Grid->OnKeyDown(Grid, Key, Shift);
    if (Key != 0)
        TCustomMaskEdit::KeyDown(Key, Shift);
}

void TInplaceEdit::KeyPress(QChar &Key) {
    // The grid goes first and may change or zero the character; the checks below work on what it
    // leaves.
    if (Grid)
        Grid->KeyPress(Key);
    const ushort k = Key.unicode();
    // Control characters are not put to CanEditAcceptKey, so Backspace works whatever characters
    // the cell accepts.
    if (k > 31 && Grid && !Grid->CanEditAcceptKey(Key)) {
        Key = QChar(0);
        MessageBeep(0);
    }
    // Read again, because a refused character is now 0 and must not go on to ask for modification.
    // 8, 22 and 24 are Backspace, Ctrl+V and Ctrl+X; Ctrl+C changes nothing and passes freely.
    const ushort k2 = Key.unicode();
    if ((k2 == 8 || k2 == 22 || k2 == 24 || k2 >= 32) && !EditCanModify())
        Key = QChar(0);
    // Enter switches between the whole text selected and the caret at its end, and is then
    // swallowed so that the multiline edit adds no line break.
    if (Key.unicode() == 13) {
        const Integer len = Integer(EditText().size());
        if (SelStart() == 0 && SelLength() == len)
            Deselect();
        else
            SelectAll();
        Key = QChar(0);
    }
    if (Key.unicode() == 9 || Key.unicode() == 10 || Key.unicode() == 27)
        Key = QChar(0);
    if (Key.unicode() != 0)
        TCustomMaskEdit::KeyPress(Key);
}

void TInplaceEdit::KeyUp(Word &Key, TShiftState Shift) {
    if (Grid)
        Grid->KeyUp(Key, Shift);
}

void TInplaceEdit::DblClick() {
    if (Grid)
        Grid->DblClick();
}

bool TInplaceEdit::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
    return Grid ? Grid->DoMouseWheel(Shift, WheelDelta, MousePos) : false;
}

// Only the user's typing reaches the cell: text the grid loads is set with FLoading and the edit reports
// changes of the program's own text as no edit at all.
void TInplaceEdit::Change() {
    TCustomMaskEdit::Change();
    // Has the form of the notification a Win32 edit sends its parent, except that LPARAM carries
    // this object and not a window handle.
    if (!FLoading && Grid)
        Grid->Perform(WM_COMMAND, MAKEWPARAM(0, EN_CHANGE), LPARAM(this));
}

void TInplaceEdit::WndProc(TMessage &Message) {
    switch (Message.Msg) {
    case WM_SETFOCUS: {
        // The form keeps the grid as its focused control while the editor has the keyboard.
        TCustomForm *f = GetParentForm(this);
        // If the form refuses the change of focused control, the edit does not get the focus
        // message.
        if (!f || !Grid || f->SetFocusedControl(Grid))
            Dispatch(Message);
        return;
    }
    case WM_LBUTTONDOWN:
        // A press soon enough after ClickTime is turned into a double click. 0 means no earlier
        // click, and the time is used up by one press. The unsigned difference stays right when
        // the tick counter wraps around.
        if (ClickTime != 0 && Cardinal(GetMessageTime()) - Cardinal(ClickTime) < GetDoubleClickTime())
            Message.Msg = WM_LBUTTONDBLCLK;
        ClickTime = 0;
        break;
    default:
        break;
    }
    TCustomMaskEdit::WndProc(Message);
}

void TInplaceEdit::Dispatch(TMessage &M) {
    switch (M.Msg) {
    case WM_GETDLGCODE:
        // The base class sets the result first, and the Tab flag is then added to it. With goTabs
        // the editor receives Tab and KeyDown passes it to the grid.
        TCustomMaskEdit::Dispatch(M);
        if (Grid && Grid->Options().Contains(goTabs))
            M.Result |= DLGC_WANTTAB;
        return;
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
        // These messages can arrive without a key press, so KeyDown and KeyPress alone would not
        // stop them.
        if (EditCanModify())
            TCustomMaskEdit::Dispatch(M);
        return;
    case WM_IME_COMPOSITION:
        ImeComposition(M);
        return;
    case WM_IME_REQUEST:
        if (M.WParam == IMR_ENABLED) {
            // Only a question: a grid whose modifying starts an edit must not start one because the input method
            // asks.
            bool &enabled = *reinterpret_cast<bool *>(M.LParam);
            // Can turn the input method off but not on: an earlier refusal stands.
            enabled = enabled && Grid && Grid->CanEditModifyQuiet();
            M.Result = 1;
            return;
        }
        break;
    default:
        break;
    }
    TCustomMaskEdit::Dispatch(M);
}

// ---------------------------------------------------------------------------------------------------------------
// TInplaceEditList.

QV_CLASS_IMPL(TInplaceEditList)

TInplaceEditList::TInplaceEditList(TComponent *AOwner) : TInplaceEdit(AOwner) {
    ButtonWidth = GetSystemMetrics(SM_CXVSCROLL);
    EditStyle = gesSimple;
}

TPopupListbox *TInplaceEditList::PickList() {
    if (!FPickList) {
        // Owned by this editor, which is how the list's MouseUp finds its way back to CloseUp.
        FPickList = new TPopupListbox(this);
        FPickList->SetVisible(false);
        // No parent control: the popup window floats on its own (a parent would take it among its children).
        FPickList->SetIntegralHeight(true);
        FPickList->SetItemHeight(11);
    }
    return FPickList;
}

// In the editor's own coordinates: a width of 98 and a button of 17 give 81 to 98, or 0 to 17 when
// reading right to left.
TRect TInplaceEditList::ButtonRect() const {
    if (IsRightToLeft())
        return TRect(0, 0, ButtonWidth, Height());
    return TRect(Width() - ButtonWidth, 0, Width(), Height());
}

// Keeps the text clear of the button. With a width of 98 and a button of 17 the text ends at 79,
// two pixels before the button; right to left it starts at 17.
void TInplaceEditList::BoundsChanged() {
    FFormatRect = TRect(2, 1, Width() - 2, Height());
    if (EditStyle != gesSimple) {
        if (IsRightToLeft())
            FFormatRect.Left += ButtonWidth - 2;
        else
            FFormatRect.Right -= ButtonWidth;
    }
    ApplyFormatRect();
}

// Settles the style before the editor is moved, since BoundsChanged and the painting depend on it.
// Clearing PickListLoaded makes the next cell fetch its own items, and a null ActiveList turns
// DropDown into a no-op for the other styles.
void TInplaceEditList::UpdateContents() {
    ActiveList = nullptr;
    PickListLoaded = false;
    EditStyle = Grid ? Grid->GetEditStyle(Grid->Col(), Grid->Row()) : gesSimple;
    if (EditStyle == gesPickList)
        ActiveList = PickList();
    TInplaceEdit::UpdateContents();
}

// Zeroes the key when it was used, which WndProc takes as the sign to stop. Alt+Up or Alt+Down
// opens the list or closes it with its choice accepted; Enter accepts and Escape does not. With
// the list closed, Enter and Escape are left for normal handling.
void TInplaceEditList::DoDropDownKeys(Word &Key, TShiftState Shift) {
    switch (Key) {
    case VK_UP:
    case VK_DOWN:
        if (Shift.Contains(ssAlt)) {
            if (ListVisible)
                CloseUp(true);
            else
                DropDown();
            Key = 0;
        }
        break;
    case VK_RETURN:
    case VK_ESCAPE:
        if (ListVisible && !Shift.Contains(ssAlt)) {
            CloseUp(Key == VK_RETURN);
            Key = 0;
        }
        break;
    default:
        break;
    }
}

void TInplaceEditList::DoEditButtonClick() {
    if (OnEditButtonClick.Assigned())
        OnEditButtonClick(Grid);
}

void TInplaceEditList::DoGetPickListItems() {
    if (PickListLoaded)
        return;
    PickList()->Items()->Clear();
    if (OnGetPickListItems.Assigned() && Grid)
        OnGetPickListItems(Grid->Col(), Grid->Row(), PickList()->Items());
    // An empty answer does not count as loaded, so the handler is asked again next time.
    PickListLoaded = PickList()->Items()->Count() > 0;
}

void TInplaceEditList::DropDown() {
    if (ListVisible || !ActiveList)
        return;
    ActiveList->SetWidth(Width());
    if (ActiveList == FPickList) {
        DoGetPickListItems();
        FPickList->SetColor(Color());
        FPickList->SetFont(Font());
        const Integer count = FPickList->Items()->Count();
        FPickList->HandleNeeded(); // rows are measured on the window, in the list's font
        const Integer ih = FPickList->ItemHeight();
        // Shows at most DropDownRows rows: with 8 rows of 16 pixels, 20 items give 132 and 3 items
        // give 52.
        if (DropDownRows > 0 && count >= DropDownRows)
            FPickList->SetHeight(DropDownRows * ih + 4);
        else
            FPickList->SetHeight(count * ih + 4);
        // Selects the item that equals the text regardless of case; -1 leaves none selected.
        Integer found = -1;
        const QString t = Text();
        if (!t.isEmpty())
            for (Integer i = 0; i < count; ++i)
                if (FPickList->Items()->Strings(i).compare(t, Qt::CaseInsensitive) == 0) {
                    found = i;
                    break;
                }
        FPickList->SetItemIndex(found);
        Integer widest = 0;
        for (Integer i = 0; i < count; ++i)
            widest = std::max(widest, FPickList->Canvas()->TextWidth(FPickList->Items()->Strings(i)));
        // Only widens: the list starts as wide as the editor and grows if an item needs more.
        if (widest + 4 > FPickList->ClientWidth())
            FPickList->SetClientWidth(widest + 4);
    }
    const TPoint p = Parent() ? Parent()->ClientToScreen(TPoint{Left(), Top()}) : TPoint{Left(), Top()};
    Integer y = p.Y + Height();
    // Flips the list above the cell when it would run off the bottom. On a screen 1080 high, a
    // cell at 1000 that is 20 high and a list of 132 would reach 1152, so the list goes to 868.
    if (y + ActiveList->Height() > GetSystemMetrics(SM_CYSCREEN))
        y = p.Y - ActiveList->Height();
    ActiveList->SetBounds(p.X, y, ActiveList->Width(), ActiveList->Height());
    ActiveList->SetVisible(true);
    ListVisible = true;
    InvalidateEdit();
    // The keyboard stays with the editor while the list is open; WndProc passes the keys on.
    if (HandleAllocated())
        ::SetFocus(Handle());
}

// Does nothing when the list is not open, so the focus and cancel messages can call it at any
// time. Without Accept the text stays as it was.
void TInplaceEditList::CloseUp(bool Accept) {
    if (!ListVisible || ActiveList != FPickList || !FPickList)
        return;
    if (GetCaptureControl())
        SetCaptureControl(nullptr);
    QString value;
    bool have = false;
    if (FPickList->ItemIndex() >= 0) {
        value = FPickList->Items()->Strings(FPickList->ItemIndex());
        have = true;
    }
    FPickList->SetVisible(false);
    ListVisible = false;
    InvalidateEdit();
    // An unchanged value is not written. LoadText suppresses the change notification, so the grid
    // has to be given the value directly.
    if (Accept && have && value != Text()) {
        LoadText(value);
        SetModified(true);
        if (Grid)
            Grid->SetEditText(Grid->Col(), Grid->Row(), value);
    }
}

void TInplaceEditList::KeyDown(Word &Key, TShiftState Shift) {
    if (EditStyle == gesEllipsis && Key == VK_RETURN && Shift == TShiftState{ssCtrl}) {
        DoEditButtonClick();
        // Removes the character message that the same key press has queued, so it does not reach
        // the edit after the button's handler has run.
        if (HandleAllocated())
            KillMessage(Handle(), WM_CHAR);
        Key = 0;
        return;
    }
    // Enter goes to the grid and skips the editor's own key handling.
    if (Key == VK_RETURN) {
        if (Grid)
            Grid->KeyDown(Key, Shift);
        return;
    }
    TInplaceEdit::KeyDown(Key, Shift);
}

// A double click handler on the grid takes precedence over the editor's own action, which is to
// step to the next item or press the ellipsis button.
void TInplaceEditList::DblClick() {
    if (EditStyle == gesSimple || (Grid && Grid->OnDblClick.Assigned())) {
        if (Grid)
            Grid->DblClick();
        return;
    }
    if (EditStyle == gesPickList && ActiveList == PickList()) {
        DoGetPickListItems();
        const Integer count = FPickList->Items()->Count();
        if (count == 0)
            return;
        // Steps round the list: with 3 items, index 2 goes to 0, and no selection (-1) also starts
        // at 0.
        Integer i = FPickList->ItemIndex() + 1;
        if (i >= count)
            i = 0;
        // The position in the list follows the text when it was typed in.
        if (FPickList->ItemIndex() < 0)
            for (Integer k = 0; k < count; ++k)
                if (FPickList->Items()->Strings(k).compare(Text(), Qt::CaseInsensitive) == 0) {
                    // With items A, B and C and "b" typed in, k is 1 and C comes next; a match on
                    // the last item wraps to the first.
                    i = (k + 1) % count;
                    break;
                }
        FPickList->SetItemIndex(i);
        const QString v = FPickList->Items()->Strings(i);
        LoadText(v);
        SetModified(true);
        if (Grid)
            Grid->SetEditText(Grid->Col(), Grid->Row(), v);
        SelectAll();
    } else if (EditStyle == gesEllipsis)
        DoEditButtonClick();
}

void TInplaceEditList::StopTracking() {
    if (Tracking) {
        // A point outside the button, so it is released and repainted before tracking ends.
        TrackButton(-1, -1);
        Tracking = false;
        SetMouseCapture(false);
    }
}

void TInplaceEditList::TrackButton(Integer X, Integer Y) {
    const bool inside = PtInRect(ButtonRect(), TPoint{X, Y});
    if (inside != Pressed) {
        Pressed = inside;
        InvalidateEdit();
    }
}

void TInplaceEditList::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    if (Button == mbLeft && EditStyle != gesSimple && PtInRect(ButtonRect(), TPoint{X, Y})) {
        if (ListVisible)
            CloseUp(false);
        else {
            // With the mouse captured, moves and the release still arrive when the pointer leaves
            // the editor.
            SetMouseCapture(true);
            Tracking = true;
            TrackButton(X, Y);
            if (ActiveList)
                DropDown();
        }
    }
    TInplaceEdit::MouseDown(Button, Shift, X, Y);
}

// Lets the user press the button, drag into the open list and release on an item in one movement.
void TInplaceEditList::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    if (Tracking) {
        TrackButton(X, Y);
        if (ListVisible && ActiveList) {
            const TPoint s = ClientToScreen(TPoint{X, Y});
            const TPoint l = ActiveList->ScreenToClient(s);
            if (PtInRect(ActiveList->ClientRect(), l)) {
                // Gives up the capture before the list receives its press, which is made up here
                // in the list's own coordinates.
                StopTracking();
                ActiveList->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(Word(l.X), Word(l.Y)));
                return;
            }
        }
    }
    TInplaceEdit::MouseMove(Shift, X, Y);
}

void TInplaceEditList::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    // Saved first because StopTracking clears Pressed. Dragging off the button clears it too, so a
    // release elsewhere does not count as a click.
    const bool wasPressed = Pressed;
    StopTracking();
    Pressed = false;
    if (Button == mbLeft && EditStyle == gesEllipsis && wasPressed)
        DoEditButtonClick();
    TInplaceEdit::MouseUp(Button, Shift, X, Y);
}

void TInplaceEditList::WndProc(TMessage &Message) {
    if (EditStyle == gesPickList &&
        (Message.Msg == WM_KEYDOWN || Message.Msg == WM_CHAR || Message.Msg == WM_SYSKEYDOWN)) {
        // A copy, so the message itself is still intact when it goes on to the list or the edit.
        Word key = Message.CharCode();
        DoDropDownKeys(key, KeyDataToShiftState(Message.KeyData()));
        if (key == 0)
            return;
        // While the list is open it receives these keys in place of the edit, so typing searches
        // the list and leaves the cell's text alone.
        if (ListVisible && ActiveList) {
            ActiveList->WindowProc(Message);
            return;
        }
    }
    TInplaceEdit::WndProc(Message);
}

void TInplaceEditList::Dispatch(TMessage &M) {
    switch (M.Msg) {
    case WM_CANCELMODE:
        StopTracking();
        break;
    case CM_CANCELMODE: {
        auto *sender = reinterpret_cast<TControl *>(M.LParam);
        // A click on the editor or on its list is part of using the list; one on another control
        // closes it without accepting.
        if (sender != this && sender != ActiveList)
            CloseUp(false);
        break;
    }
    case WM_KILLFOCUS:
        // The input method goes back to the default, and a composition left unfinished is dropped rather than
        // delivered to the window that takes the focus.
        SetImeMode(imDontCare);
        SetImeName(QString());
        ImmCancelComposition();
        CloseUp(false);
        break;
    case WM_LBUTTONDBLCLK:
        // Keeps a fast second press on the button from reaching DblClick, which would step to
        // another item or press the button again.
        if (EditStyle != gesSimple && PtInRect(ButtonRect(), TPoint{M.XPos(), M.YPos()}))
            return;
        break;
    case WM_NCHITTEST:
        TInplaceEdit::Dispatch(M);
        // WM_SETCURSOR carries no position, so the point from the hit test before it is kept,
        // converted from screen coordinates.
        FHitTest = ScreenToClient(TPoint{M.XPos(), M.YPos()});
        return;
    case WM_SETCURSOR:
        // The arrow over the button, the edit's own text cursor elsewhere.
        if (LOWORD(std::uintptr_t(M.LParam)) == HTCLIENT && HandleAllocated()) {
            const bool button = EditStyle != gesSimple && PtInRect(ButtonRect(), FHitTest);
            SetWindowCursor(Handle(), button ? crArrow : crIBeam);
            M.Result = 1;
            return;
        }
        break;
    default:
        break;
    }
    TInplaceEdit::Dispatch(M);
}

void TInplaceEditList::PaintButton(TCanvas *C) {
    if (EditStyle == gesSimple)
        return;
    TRect r = ButtonRect();
    if (EditStyle == gesPickList) {
        Cardinal flags = DFCS_SCROLLCOMBOBOX;
        if (!ActiveList)
            flags |= DFCS_INACTIVE;
        if (Pressed)
            flags |= DFCS_FLAT | DFCS_PUSHED;
        if (Grid && !Grid->Ctl3D())
            flags |= DFCS_MONO;
        DrawFrameControl(C, r, DFC_SCROLL, flags);
        return;
    }
    // One pixel larger at the top, right and bottom, so that with the button at the right those
    // outer lines fall outside the editor.
    TRect r2(r.Left, r.Top - 1, r.Right + 1, r.Bottom + 1);
    if (Ctl3D() || Pressed) {
        Cardinal flags = BF_RECT | BF_MIDDLE;
        if (Pressed)
            flags |= BF_FLAT;
        else if (!Ctl3D())
            flags |= BF_MONO;
        DrawEdge(C, r2, EDGE_RAISED, flags);
    } else {
        C->Brush()->SetColor(cl3DDkShadow);
        C->FrameRect(r2);
        C->Brush()->SetColor(clBtnFace);
        C->FillRect(TRect(r2.Left + 2, r2.Top + 2, r2.Right - 2, r2.Bottom - 2));
    }
    // Three square dots, sized by the button: a width of 17 gives w = 2 and dots 4 pixels apart.
    // They shift by one pixel down and right while the button is pressed.
    const Integer w = std::max(1, ButtonWidth / 8);
    Integer x = r.Left + (r.Right - r.Left) / 2 - 1;
    Integer y = r.Top + (r.Bottom - r.Top) / 2 - 1;
    if (Pressed) {
        ++x;
        ++y;
    }
    C->Brush()->SetColor(clBlack);
    for (Integer dx : {-2 * w, 0, 2 * w})
        C->FillRect(TRect(x + dx, y, x + dx + w, y + w));
}

void TInplaceEditList::PaintWindow(QPainter *Painter, const QRect &Clip) {
    // The edit paints first, so the button lies on top of it.
    TInplaceEdit::PaintWindow(Painter, Clip);
    if (EditStyle == gesSimple)
        return;
    TCanvas c;
    c.BeginPaint(Painter, Clip);
    PaintButton(&c);
    c.EndPaint();
}

// ---------------------------------------------------------------------------------------------------------------
// TPopupListbox.

QV_CLASS_IMPL(TPopupListbox)

TPopupListbox::TPopupListbox(TComponent *AOwner) : TCustomListBox(AOwner) {
    // KeyPress takes the time from this callable, so the clock behind the search timeout can be
    // replaced.
    TickSource = [] { return GetTickCount(); };
    SetPopupMode(true);
}

void TPopupListbox::CreateParams(TCreateParams &Params) {
    TCustomListBox::CreateParams(Params);
    // A popup window is placed in screen coordinates and is not clipped by the grid; topmost keeps
    // it above the form, and a tool window gets no taskbar button.
    Params.Style |= WS_BORDER | WS_POPUP;
    Params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
}

// Incremental search: typed characters collect in SearchText and select the first item that starts
// with it, ignoring case. "b" then "e" looks for "be"; if nothing matches, the selection stays.
// Backspace and Escape clear the search and still go on to the list box.
void TPopupListbox::KeyPress(QChar &Key) {
    const ushort k = Key.unicode();
    if (k == 8 || k == 27)
        SearchText.clear();
    else if (k >= 32) {
        const Cardinal now = TickSource();
        // A pause of more than two seconds starts a new search. The unsigned difference stays
        // right when the tick counter wraps around.
        if (now - SearchTickCount > 2000)
            SearchText.clear();
        SearchTickCount = now;
        // Past 32 characters the search text stops growing, and further keys repeat the same
        // search.
        if (SearchText.size() < 32)
            SearchText += Key;
        for (Integer i = 0; i < Items()->Count(); ++i)
            if (Items()->Strings(i).startsWith(SearchText, Qt::CaseInsensitive)) {
                SetItemIndex(i);
                break;
            }
        Key = QChar(0);
        return;
    }
    TCustomListBox::KeyPress(Key);
}

void TPopupListbox::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TCustomListBox::MouseUp(Button, Shift, X, Y);
    // Releasing inside the list accepts the selected item, releasing outside closes it unchanged.
    // The list box handles the release first, while the list is still visible.
    if (Button == mbLeft)
        if (auto *owner = dynamic_cast<TInplaceEditList *>(Owner()))
            owner->CloseUp(PtInRect(ClientRect(), TPoint{X, Y}));
}

} // namespace ExGrids
