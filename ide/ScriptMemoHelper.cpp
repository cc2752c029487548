// The completion list of the code editor control and the editor's side of it.
#include "ide/ScriptMemo.h"

#include "platform/vcl/Forms.h"

// Shows a popup list of completions at the caret and puts the chosen name into the text.
// ShowCompletion creates or reuses the list, has OnGetHelpList fill its full list and sets the
// word before the caret as the filter. While the list is open the editor keeps the focus and
// passes keys to HandleKey, and typed characters extend the filter. The visible items are a
// filtered view of the full list and share its objects. Choosing an item or cancelling ends in
// Close, which detaches the list from the editor at once and deletes it later.
QV_UNIT(ScriptMemo)

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>

QV_CLASS_IMPL(THelper)

THelper::THelper(TComponent *AOwner) : TListBox(AOwner), FFullList(std::make_unique<TStringList>(true)) {
    // Null when the owner is no script editor, so the other methods test Memo before using it.
    Memo = dynamic_cast<TScriptMemo *>(AOwner);
    SetPopupMode(true);
    SetStyle(lbOwnerDrawFixed);
    OnDrawItem = [this](TWinControl *c, Integer i, TRect r, TOwnerDrawState s) { DrawHelpItem(c, i, r, s); };
    SetTabStop(true);
    SetBounds(0, 0, 350, 105);
    SetDoubleBuffered(true);
}

THelper::~THelper() {
    // Memo is still set only when the list is destroyed without Close. The editor then has to
    // forget its pointer, and gets the focus unless it is being destroyed itself.
    if (Memo) {
        Memo->HelperGone(this);
        if (Memo->CanFocus() && !Memo->ComponentState().Contains(csDestroying))
            Memo->SetFocus();
    }
    // The visible items go first, as they point to the objects held by the full list.
    Items()->Clear();
    FFullList->Clear();
}

void THelper::CreateParams(TCreateParams &Params) {
    TListBox::CreateParams(Params);
    Params.Style |= WS_BORDER | WS_TABSTOP | WS_THICKFRAME;
    Params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
    // Assigned, not added, so CS_DBLCLKS must be named here: without it Windows sends no
    // double-click messages and DblClick would not run.
    Params.WindowClassStyle = CS_SAVEBITS | CS_DBLCLKS;
    // Without a parent window the list is not clipped to the editor's area.
    Params.WndParent = nullptr;
}

void THelper::CreateWnd() { TListBox::CreateWnd(); }

void THelper::ClearFullList() { FFullList->Clear(); }

void THelper::Close() {
    // Hiding the list or moving the focus may lead back here; a second pass would queue a second
    // delete.
    if (FClosing)
        return;
    FClosing = true;
    TScriptMemo *m = Memo;
    Memo = nullptr;
    if (m) {
        m->HelperGone(this);
        // Ends the editor's ownership, so that it does not delete the list as well when it is
        // destroyed before the queued delete runs.
        m->RemoveComponent(this);
    }
    if (Parent())
        SetParent(nullptr);
    SetVisible(false);
    // Freed after the message being handled: the list may be inside its own key or mouse handler now.
    THelper *self = this;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [self] { delete self; }, Qt::QueuedConnection);
    if (m && m->CanFocus())
        m->SetFocus();
}

void THelper::RefillItems() {
    TStrings *items = Items();
    items->BeginUpdate();
    items->Clear();
    for (Integer i = 0; i < FFullList->Count(); ++i) {
        const QString name = FFullList->Get(i);
        // The filter is compared with the start of the name in any letter case: "ca" keeps
        // "Caption" but not "Scale".
        if (FFilter.isEmpty() || name.left(FFilter.size()).compare(FFilter, Qt::CaseInsensitive) == 0)
            items->AddObject(name, FFullList->GetObject(i));
    }
    items->EndUpdate();
    if (items->Count() > 0)
        SetItemIndex(0);
}

void THelper::NarrowItems() {
    TStrings *items = Items();
    items->BeginUpdate();
    // Backwards, so a deletion does not shift the items still to be tested.
    for (Integer i = items->Count() - 1; i >= 0; --i)
        if (items->Get(i).left(FFilter.size()).compare(FFilter, Qt::CaseInsensitive) != 0)
            items->Delete(i);
    items->EndUpdate();
    if (items->Count() > 0)
        SetItemIndex(0);
}

void THelper::SetFilter(const QString &S) {
    // A longer text is taken to extend the old filter, so the matches can only get fewer and
    // narrowing will do: "Ca" to "Cap". Going back to "Ca" needs names that were removed, hence
    // the refill from the full list.
    const bool longer = S.size() > FFilter.size();
    FFilter = S;
    if (longer)
        NarrowItems();
    else
        RefillItems();
}

void THelper::HandleKey(Word Key) {
    switch (Key) {
    case VK_RETURN:
        if (Memo)
            Memo->SetSkipKeyPress(true);
        InsertSelected();
        break;
    case VK_ESCAPE:
    case VK_LEFT:
    case VK_RIGHT:
        Close();
        break;
    case VK_UP:
        SetItemIndex(std::max(0, ItemIndex() - 1));
        break;
    case VK_DOWN:
        if (ItemIndex() + 1 < Items()->Count())
            SetItemIndex(ItemIndex() + 1);
        break;
    case VK_OEM_PERIOD:
        // The dot starts a new name; KeyPress then inserts it and asks for a new list.
        FFilter.clear();
        RefillItems();
        break;
    default:
        break;
    }
}

void THelper::InsertSelected() {
    TScriptMemo *m = Memo;
    const Integer idx = ItemIndex();
    if (m && idx >= 0 && idx < Items()->Count()) {
        const QString name = Items()->Get(idx);
        const QString line = m->LineAt(m->FCaretY);
        m->AddHistory(9, m->FCaretX, m->FCaretY, 0, 0, line);
        // The typed part of the name lies just before the caret. In "x := But" with the caret at 8
        // and the filter "But", start is 5. The loop below also takes the rest of a word when the
        // caret is inside it.
        Integer start = std::max(0, m->FCaretX - Integer(FFilter.size()));
        start = std::min(start, Integer(line.size()));
        Integer end = start;
        while (end < line.size() && !IsMemoDelimiter(line.at(end)))
            ++end;
        // Not trimmed here: "x := " would shrink to "x :=", and InsertAtCaret would pull the caret
        // back from 5 to 4 and lose the blank.
        m->PutLine(m->FCaretY, line.left(start) + line.mid(end));
        m->FCaretX = start;
        m->InsertAtCaret(name);
        // One undo restores the whole line: the insertion's own record goes again.
        m->PopHistory();
        m->SetModified(true);
    }
    Close();
}

void THelper::KeyDown(Word &Key, TShiftState Shift) {
    // The editor keeps the keyboard: a key that reached the list goes back to it.
    if (TScriptMemo *m = Memo) {
        if (m->CanFocus())
            m->SetFocus();
        m->KeyDown(Key, Shift);
        Key = 0;
        return;
    }
    TListBox::KeyDown(Key, Shift);
}

void THelper::DblClick() {
    TListBox::DblClick();
    InsertSelected();
}

void THelper::DrawHelpItem(TWinControl *, Integer Index, TRect Rect, TOwnerDrawState State) {
    TCanvas *c = Canvas();
    c->FillRect(Rect);
    if (Index < 0 || Index >= Items()->Count())
        return;
    const bool selected = State.Contains(odSelected);
    const Integer cw = std::max(1, c->TextWidth(QStringLiteral("W")));
    const QString name = Items()->Get(Index);
    auto *item = dynamic_cast<THelpItem *>(Items()->GetObject(Index));
    const Integer th = c->TextHeight(name);
    const Integer y = Rect.Top + (Rect.Bottom - Rect.Top - th) / 2;
    // Keeps the text output from painting its own background over the row; it is set back to solid
    // before each return from here on, for the next row's FillRect.
    c->Brush()->SetStyle(bsClear);
    const TFontStyles normal = c->Font()->Style();
    if (!item) {
        c->Font()->SetColor(selected ? clWhite : clBlack);
        c->TextOut(Rect.Left + 2, y, name);
        c->Brush()->SetStyle(bsSolid);
        return;
    }
    QString label;
    TColor labelColor = clBlue;
    switch (item->Kind) {
    case 0:
    case 1:
        label = QStringLiteral("prop");
        labelColor = clBlue;
        break;
    case 2:
        label = QStringLiteral("obj");
        labelColor = clGreen;
        break;
    case 3:
        label = QStringLiteral("var");
        labelColor = clBlue;
        break;
    case 4:
        label = QStringLiteral("proc");
        labelColor = clPurple;
        break;
    default:
        label = QStringLiteral("func");
        labelColor = clPurple;
        break;
    }
    c->Font()->SetStyle(normal);
    c->Font()->SetColor(selected ? clWhite : labelColor);
    // The label is clipped to five widths of "W" and the name starts at six, so names line up
    // whatever the label's length.
    c->TextRect(TRect{Rect.Left, Rect.Top, Rect.Left + 5 * cw, Rect.Bottom}, Rect.Left + 2, y, label);
    QString extra;
    if (!item->Parameters.isEmpty())
        extra = item->Kind == 1 ? QLatin1Char('[') + item->Parameters + QLatin1Char(']')
                                : QLatin1Char('(') + item->Parameters + QLatin1Char(')');
    if (!item->TypeName.isEmpty())
        extra += QStringLiteral(": ") + item->TypeName;
    TFontStyles bold = normal;
    bold.Include(fsBold);
    c->Font()->SetStyle(bold);
    c->Font()->SetColor(selected ? clWhite : clBlack);
    const Integer x = Rect.Left + 6 * cw;
    c->TextOut(x, y, name);
    // Measured while the font is still bold, as the name was drawn; the normal font would give a
    // smaller width and the rest could overlap the name.
    const Integer nameWidth = c->TextWidth(name);
    c->Font()->SetStyle(normal);
    c->Font()->SetColor(selected ? clWhite : clNavy);
    c->TextOut(x + nameWidth, y, extra);
    c->Brush()->SetStyle(bsSolid);
}

// ---------------------------------------------------------------------------------------------------------------

void TScriptMemo::ShowCompletion() {
    if (!FStyler)
        return;
    if (FSelStartX != -1)
        DeleteSelection(true);
    if (!FHelper) {
        FHelper = new THelper(this);
        FHelper->SetSorted(true);
    }
    // Under the caret, kept on the screen; above the caret line when there is no room below.
    TPoint pt{(FCaretX - FLeftCol + 1) * FCharWidth + FGutterWidth, (FCaretY - FTopLine + 1) * FLineHeight};
    pt = ClientToScreen(pt);
    const Integer sw = Screen->Width(), sh = Screen->Height();
    if (pt.X + FHelper->Width() > sw)
        pt.X = sw - FHelper->Width();
    if (pt.Y + FHelper->Height() > sh)
        pt.Y = pt.Y - FHelper->Height() - FLineHeight;
    FHelper->SetBounds(pt.X, pt.Y, FHelper->Width(), FHelper->Height());
    const QString line = LineAt(FCaretY);
    const Integer endCol = std::min(FCaretX, Integer(line.size()));
    Integer a = endCol;
    // Dots are kept, so for "Form1.But" the path is the whole text, while the filter set further
    // down is only "But".
    while (a > 0 && (!IsMemoDelimiter(line.at(a - 1)) || line.at(a - 1) == QLatin1Char('.')))
        --a;
    const QString path = line.mid(a, endCol - a);
    TStrings *full = FHelper->FullList();
    OnGetHelpList(full, path);
    THelper *h = FHelper;
    h->ResetFilter();
    h->SetItemIndex(0);
    if (FCaretX > 0 && FCaretX <= line.size()) {
        Integer b = FCaretX;
        while (b > 0 && !IsMemoDelimiter(line.at(b - 1)))
            --b;
        h->SetFilter(line.mid(b, FCaretX - b));
    }
    if (!h->Visible())
        h->SetVisible(true);
}
