/*
 * Implements the single-line edit over QLineEdit and the memo over QPlainTextEdit, both driven by
 * Windows edit messages. Dispatch handles notifications, focus and letter case, and DefaultHandler
 * then performs the editing itself; commands from methods, keys and the context menu all arrive
 * there as the same messages. The edit remembers its selection across a loss of focus, and its
 * selection getters take that memory into account. The memo keeps a string list beside the
 * widget's text: changes to the list are pushed to the widget at once, while typed text is pulled
 * into the list when Lines is called.
 */
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/StdCtrlsShared.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/QtBridge.h"
#include "platform/vcl/StdPublish.h"
#include "platform/vcl/WinApi.h"
#include "platform/vcl/WinDraw.h"

#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>

QV_UNIT(StdCtrls)

// ---------------------------------------------------------------------------------------------------------------
// TCustomEdit / TEdit.

QV_CLASS_IMPL(TCustomEdit)
QV_PUBLISHED(TEdit) {
    PublishCommon(P, "Color ParentColor Text OnChange OnClick OnDblClick " QV_COMMON_WIN, clWindow,
                  TOwnProps{
        {"AutoSelect", [&] { P.Bool("AutoSelect", &TCustomEdit::AutoSelect, &TCustomEdit::SetAutoSelect, true); }},
        {"AutoSize", [&] { P.Bool("AutoSize", &TCustomEdit::AutoSize, &TCustomEdit::SetAutoSize, true); }},
        {"BorderStyle", [&] { P.Prop("BorderStyle", TypeInfo_TBorderStyle(), &TCustomEdit::BorderStyle, &TCustomEdit::SetBorderStyle).Default(bsSingle); }},
        {"CharCase", [&] { P.Enum("CharCase", &TCustomEdit::CharCase, &TCustomEdit::SetCharCase, ecNormal); }},
        {"HideSelection", [&] { P.Bool("HideSelection", &TCustomEdit::HideSelection, &TCustomEdit::SetHideSelection, true); }},
        {"MaxLength", [&] { P.Int("MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength, 0); }},
        {"OEMConvert", [&] { P.Bool("OEMConvert", &TCustomEdit::OEMConvert, &TCustomEdit::SetOEMConvert, false); }},
        {"PasswordChar", [&] { P.Prop("PasswordChar", TypeInfo_Char(), &TCustomEdit::PasswordChar, &TCustomEdit::SetPasswordChar).Default(0); }},
        {"ReadOnly", [&] { P.Bool("ReadOnly", &TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly, false); }},
        {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true); }},
        {"OnChange", [&] { P.Event("OnChange", &TCustomEdit::OnChange); }},
                  }, false);
}

TCustomEdit::TCustomEdit(TComponent *AOwner) : TWinControl(AOwner) {
    // csFixedHeight says that the height follows from the font; the memo takes this flag out
    // again.
    FControlStyle = TControlStyle{csClickEvents, csSetCaption, csDoubleClicks, csFixedHeight};
    FWidth = 121;
    FHeight = 21;
    FTabStop = true;
    FColor = clWindow;
    FParentColor = false;
}

QLineEdit *TCustomEdit::LineEdit() const { return qobject_cast<QLineEdit *>(FHandle); }

using StdCtrlsShared::ApplyPasswordChar;
using StdCtrlsShared::ApplyTextLimit;

// Describes the window from the current fields, so a field has to be set before RecreateWnd for
// the new window to show it. It has no side effects on the edit, and EM_SETRECT uses it just to
// look at the style.
void TCustomEdit::CreateParams(TCreateParams &Params) {
    TWinControl::CreateParams(Params);
    Params.Style |= ES_AUTOHSCROLL | ES_AUTOVSCROLL;
    // The border is either the sunken extended style or the flat line, never both.
    if (FBorderStyle == bsSingle) {
        if (FCtl3D)
            Params.ExStyle |= WS_EX_CLIENTEDGE;
        else
            Params.Style |= WS_BORDER;
    }
    if (FReadOnly)
        Params.Style |= ES_READONLY;
    if (!FHideSelection)
        Params.Style |= ES_NOHIDESEL;
    if (FOEMConvert)
        Params.Style |= ES_OEMCONVERT;
    if (FCharCase == ecUpperCase)
        Params.Style |= ES_UPPERCASE;
    if (FCharCase == ecLowerCase)
        Params.Style |= ES_LOWERCASE;
}

void TCustomEdit::SetAutoSize(bool v) {
    if (v == FAutoSize)
        return;
    FAutoSize = v;
    AdjustHeight();
}

// The class library's height rule: the font's cell height plus 8 pixels (6 without 3D) with a border.
void TCustomEdit::AdjustHeight() {
    // While a form text is being read, the height stored there has to stand, and without a border
    // no rule applies.
    if (!FAutoSize || FBorderStyle != bsSingle || ComponentState().Contains(csLoading) ||
        ComponentState().Contains(csReading))
        return;
    TTextMetric tm = FontTextMetrics(FFont.get());
    // A font with a cell height of 13 gives 13 + 8 = 21, the height set in the constructor;
    // without 3D it gives 19.
    SetHeight(tm.tmHeight + (FCtl3D ? 8 : 6));
}

void TCustomEdit::Loaded() {
    TWinControl::Loaded();
    // Text filled in while the form was loading does not count as an edit by the user.
    FModified = false;
}

void TCustomEdit::SetBorderStyle(TBorderStyle v) {
    if (v == FBorderStyle)
        return;
    // The order matters: the new window takes its border from this field, and the height is worked
    // out for the new border afterwards.
    FBorderStyle = v;
    RecreateWnd();
    AdjustHeight();
}
void TCustomEdit::SetCharCase(TEditCharCase v) {
    if (v == FCharCase)
        return;
    // Stored first, then the text already present is converted through SetText. Going back to
    // ecNormal leaves the text as it is, since the original letters are no longer known.
    // Characters typed later are converted in WM_CHAR.
    FCharCase = v;
    if (v == ecUpperCase)
        SetText(Text().toUpper());
    else if (v == ecLowerCase)
        SetText(Text().toLower());
}
void TCustomEdit::SetMaxLength(Integer v) {
    FMaxLength = v;
    if (QLineEdit *e = LineEdit())
        ApplyTextLimit(e, v);
}
void TCustomEdit::SetPasswordChar(QChar v) {
    FPasswordChar = v;
    if (QLineEdit *e = LineEdit())
        ApplyPasswordChar(e, v);
}
void TCustomEdit::SetReadOnly(bool v) {
    FReadOnly = v;
    // This setter serves the memo too, whose LineEdit is null, hence the second cast. With no
    // window at all the field alone is set.
    if (QLineEdit *e = LineEdit())
        e->setReadOnly(v);
    else if (auto *t = qobject_cast<QPlainTextEdit *>(FHandle))
        t->setReadOnly(v);
}
bool TCustomEdit::Modified() const {
    // An existing widget has the last word, since it notes typing that FModified never hears of.
    if (QLineEdit *e = LineEdit())
        return e->isModified();
    if (auto *t = qobject_cast<QPlainTextEdit *>(FHandle))
        return t->document()->isModified();
    return FModified;
}
void TCustomEdit::SetModified(bool v) {
    FModified = v;
    if (QLineEdit *e = LineEdit())
        e->setModified(v);
    else if (auto *t = qobject_cast<QPlainTextEdit *>(FHandle))
        t->document()->setModified(v);
}
Integer TCustomEdit::SelStart() const {
    QLineEdit *e = LineEdit();
    if (!e)
        return FSelStart;
    // While the edit is without focus its hidden selection is still reported, so a program can act
    // on it from a button click. A real selection in the widget takes precedence.
    if (FHiddenSelStart >= 0 && !e->hasSelectedText())
        return FHiddenSelStart;
    // QLineEdit reports a selection start of -1 when nothing is selected, so the cursor position
    // is used then.
    return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
}
void TCustomEdit::SetSelStart(Integer v) {
    FSelStart = v;
    FSelLength = 0;
    // Forgets the hidden selection; otherwise SelStart would go on answering with the old start
    // instead of v.
    FHiddenSelStart = -1;
    if (QLineEdit *e = LineEdit())
        e->setCursorPosition(v);
}
Integer TCustomEdit::SelLength() const {
    QLineEdit *e = LineEdit();
    if (e && FHiddenSelStart >= 0 && !e->hasSelectedText())
        return FHiddenSelLength;
    return e ? Integer(e->selectedText().size()) : FSelLength;
}
void TCustomEdit::SetSelLength(Integer v) {
    FSelLength = v;
    if (QLineEdit *e = LineEdit()) {
        // Read before the hidden start is dropped, because SelStart may be answering from it.
        const Integer start = SelStart();
        FHiddenSelStart = -1;
        e->setSelection(start, v);
    }
}
QString TCustomEdit::SelText() const {
    QLineEdit *e = LineEdit();
    if (e && FHiddenSelStart >= 0 && !e->hasSelectedText())
        return e->text().mid(FHiddenSelStart, FHiddenSelLength);
    return e ? e->selectedText() : QString();
}
void TCustomEdit::SetSelText(const QString &v) {
    // The message carries the address of a QString, not of a character buffer. Perform returns
    // after the text has been inserted, so a local copy lives long enough.
    QString copy = v;
    Perform(EM_REPLACESEL, 0, LPARAM(&copy));
}
void TCustomEdit::SelectAll() {
    if (QLineEdit *e = LineEdit()) {
        FHiddenSelStart = -1;
        e->selectAll();
    } else if (auto *t = qobject_cast<QPlainTextEdit *>(FHandle))
        t->selectAll();
}
void TCustomEdit::Clear() { SetText(QString()); }
bool TCustomEdit::CanUndo() const {
    QLineEdit *e = LineEdit();
    return e && e->isUndoAvailable();
}
void TCustomEdit::Change() {
    // Handlers of the program must not run while the form is open in the designer.
    if (!IsDesigning())
        OnChange(this);
}

void TCustomEdit::ShowEditMenu(TPoint P) {
    QLineEdit *e = LineEdit();
    if (!e)
        return;
    QMenu menu;
    // A menu item sends the message instead of calling the widget, so a descendant that intercepts
    // WM_PASTE or WM_CUT catches the menu as well. The action runs inside QtBridge::Guard because
    // it is called from a Qt signal.
    auto add = [&](const QString &text, Cardinal msg, bool enabled) {
        QAction *a = menu.addAction(text);
        a->setEnabled(enabled);
        QObject::connect(a, &QAction::triggered, &menu, [this, msg] { QtBridge::Guard([&] { Perform(msg); }); });
    };
    // The items are enabled for the state at this moment. Copying needs a selection only, so it
    // stays available in a read-only edit.
    const bool sel = e->hasSelectedText();
    add(QStringLiteral("&Отменить"), WM_UNDO, e->isUndoAvailable() && !FReadOnly);
    menu.addSeparator();
    add(QStringLiteral("Вы&резать"), WM_CUT, sel && !FReadOnly);
    add(QStringLiteral("&Копировать"), WM_COPY, sel);
    add(QStringLiteral("Вст&авить"), WM_PASTE, !FReadOnly);
    add(QStringLiteral("&Удалить"), WM_CLEAR, sel && !FReadOnly);
    menu.addSeparator();
    QAction *all = menu.addAction(QStringLiteral("Выделить &все"));
    QObject::connect(all, &QAction::triggered, &menu, [this] { SelectAll(); });
    // exec waits for a choice, which would never come without a screen.
    if (QtApplicationIsHeadless())
        return; // nobody to choose
    menu.exec(QPoint(P.X, P.Y));
}

void TCustomEdit::Dispatch(TMessage &M) {
    switch (M.Msg) {
    case CN_COMMAND:
        if (M.WParamHi() == EN_CHANGE) {
            Change();
            return;
        }
        break;
    case CM_TEXTCHANGED:
        // Text set by the program is a change as well (the window reports EN_CHANGE on WM_SETTEXT); what a form
        // text sets while it is read is not.
        TWinControl::Dispatch(M);
        if (!ComponentState().Contains(csLoading) && !ComponentState().Contains(csReading))
            Change();
        return;
    case WM_GETDLGCODE:
        // The arrow keys stay in the edit, while Enter and Tab are not asked for and remain with
        // the form.
        M.Result = DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
        return;
    case CM_ENTER:
        // A negative key state means that the button is down: the edit is being entered by a
        // click, which is to place the caret, so the text is not selected then.
        if (FAutoSelect && !(GetKeyState(VK_LBUTTON) < 0))
            SelectAll();
        break;
    case CM_CTL3DCHANGED:
        TWinControl::Dispatch(M);
        // The 3D edge is fixed when a window is created, so a visible border needs a new window;
        // the height follows, since the allowance is 8 or 6 pixels.
        if (FBorderStyle == bsSingle && HandleAllocated())
            RecreateWnd();
        AdjustHeight();
        return;
    case CM_FONTCHANGED:
        TWinControl::Dispatch(M);
        // Measured after the inherited handling, and skipped inside AdjustHeight when AutoSize is
        // off.
        AdjustHeight();
        return;
    case WM_KILLFOCUS: {
        // The selection outlives the focus (Qt would drop it); it stays on view unless HideSelection.
        QLineEdit *e = LineEdit();
        // Start and length have to be read before the inherited handler runs, because afterwards
        // the widget may have dropped the selection.
        const Integer start = e && e->hasSelectedText() ? e->selectionStart() : -1;
        const Integer length = e ? Integer(e->selectedText().size()) : 0;
        TWinControl::Dispatch(M);
        // Code run by the loss of focus can recreate the window, so the old pointer is used again
        // only if it is still the current widget.
        if (e && e == LineEdit() && start >= 0 && !e->hasSelectedText()) {
            if (FHideSelection) {
                FHiddenSelStart = start;
                FHiddenSelLength = length;
            } else {
                e->setSelection(int(start), int(length));
            }
        }
        return;
    }
    case WM_SETFOCUS: {
        // Taken over into locals and cleared first, so that code running during the inherited call
        // sees the widget's real selection.
        const Integer start = FHiddenSelStart, length = FHiddenSelLength;
        FHiddenSelStart = -1;
        TWinControl::Dispatch(M);
        QLineEdit *e = LineEdit();
        // A selection made in the meantime is left alone, and one that no longer fits is dropped:
        // start 5 and length 4 need 9 characters and are not restored in a text of 8.
        if (e && start >= 0 && !e->hasSelectedText() && start + length <= e->text().size())
            e->setSelection(int(start), int(length));
        return;
    }
    case WM_CHAR:
        // The character is changed in the message itself, before it is passed on, so later
        // handlers see the converted letter.
        if (FCharCase == ecUpperCase)
            M.WParam = QChar(char16_t(M.WParam)).toUpper().unicode();
        else if (FCharCase == ecLowerCase)
            M.WParam = QChar(char16_t(M.WParam)).toLower().unicode();
        break;
    default: break;
    }
    TWinControl::Dispatch(M);
}

// The edit's own processing: editing keys turn into WM_PASTE/WM_CUT/WM_COPY/WM_UNDO, which do the work.
void TCustomEdit::DefaultHandler(TMessage &M) {
    QLineEdit *e = LineEdit();
    switch (M.Msg) {
    case WM_CHAR:
        // Ctrl with a letter arrives as the letter's place in the alphabet: C is 3, V is 22, X is
        // 24 and Z is 26.
        switch (M.CharCode()) {
        case 3: Perform(WM_COPY); return;
        case 22: Perform(WM_PASTE); return;
        case 24: Perform(WM_CUT); return;
        case 26: Perform(WM_UNDO); return;
        default: break;
        }
        // Other control characters, such as 13 for Enter or 27 for Escape, are dropped so that
        // they do not land in the text; 8 is Backspace and has to pass.
        if (M.CharCode() < 32 && M.CharCode() != 8)
            return;
        break;
    case WM_KEYDOWN: {
        TShiftState s = KeyDataToShiftState(M.KeyData());
        // Ctrl is excluded here so that Ctrl+Shift+Insert counts as copy, not paste.
        if (M.CharCode() == VK_INSERT && s.Contains(ssShift) && !s.Contains(ssCtrl)) {
            Perform(WM_PASTE);
            return;
        }
        if (M.CharCode() == VK_INSERT && s.Contains(ssCtrl)) {
            Perform(WM_COPY);
            return;
        }
        if (M.CharCode() == VK_DELETE && s.Contains(ssShift)) {
            Perform(WM_CUT);
            return;
        }
        break;
    }
    case WM_PASTE:
        // The read-only test sits with the message, so keys, menu and method calls are all held to
        // it.
        if (e && !FReadOnly)
            e->paste();
        return;
    case WM_CUT:
        if (e && !FReadOnly)
            e->cut();
        return;
    case WM_COPY:
        if (e)
            e->copy();
        return;
    case WM_CLEAR:
        // The selection test is needed because del without a selection would delete the character
        // to the right of the cursor.
        if (e && !FReadOnly && e->hasSelectedText())
            e->del();
        return;
    case WM_UNDO:
    case EM_UNDO:
        if (e && !FReadOnly)
            e->undo();
        // Answers 1 even when there was nothing to undo or the edit is read-only.
        M.Result = 1;
        return;
    case WM_CONTEXTMENU:
        if (!IsDesigning()) {
            // Taking the focus first lets WM_SETFOCUS bring a hidden selection back, so the menu
            // can offer Cut and Copy for it.
            SetFocus();
            TPoint p = Point(GET_X_LPARAM(M.LParam), GET_Y_LPARAM(M.LParam));
            // Both coordinates at -1 mean that the menu was asked for by the keyboard; it then
            // opens at the upper left corner of the edit.
            if (p.X == -1 && p.Y == -1)
                p = ClientToScreen(Point(0, 0));
            ShowEditMenu(p);
        }
        return;
    case EM_GETSEL: {
        // The end is exclusive: start 2 and length 3 give 2 and 5. Either pointer may be null. The
        // packed result holds 16 bits for each position, so larger ones are complete only through
        // the pointers.
        Integer a = SelStart(), b = a + SelLength();
        if (M.WParam)
            *reinterpret_cast<Integer *>(M.WParam) = a;
        if (M.LParam)
            *reinterpret_cast<Integer *>(M.LParam) = b;
        M.Result = MAKELONG(Word(a), Word(b));
        return;
    }
    case EM_SETSEL:
        if (e) {
            Integer a = Integer(M.WParam), b = Integer(M.LParam);
            // A negative start removes the selection; a negative or too large end means the end of
            // the text. So 0 and -1 select everything, and 2 and 50 in a text of 10 select the 8
            // characters from position 2.
            if (a < 0) {
                e->deselect();
                return;
            }
            if (b < 0 || b > e->text().size())
                b = Integer(e->text().size());
            e->setSelection(a, b - a);
        }
        return;
    case EM_REPLACESEL:
        // insert replaces the selected text, or inserts at the cursor when there is none.
        // FReadOnly is not tested, so the program can still change a read-only edit this way.
        if (e && M.LParam)
            e->insert(*reinterpret_cast<const QString *>(M.LParam));
        return;
    case EM_GETMODIFY: M.Result = Modified() ? 1 : 0; return;
    case EM_SETMODIFY: SetModified(M.WParam != 0); return;
    case EM_LIMITTEXT: SetMaxLength(Integer(M.WParam)); return;
    case EM_SETPASSWORDCHAR: SetPasswordChar(QChar(char16_t(M.WParam))); return;
    case EM_SETREADONLY:
        SetReadOnly(M.WParam != 0);
        M.Result = 1;
        return;
    case EM_CANUNDO: M.Result = CanUndo() ? 1 : 0; return;
    case EM_SCROLLCARET: return;
    case EM_SETMARGINS:
        // The flags say which sides the message sets; the other side keeps its stored value and is
        // passed along unchanged.
        if (M.WParam & EC_LEFTMARGIN)
            FLeftMargin = M.LParamLo();
        if (M.WParam & EC_RIGHTMARGIN)
            FRightMargin = M.LParamHi();
        if (e)
            e->setTextMargins(FLeftMargin, 0, FRightMargin, 0);
        return;
    case EM_GETMARGINS: M.Result = MAKELONG(Word(FLeftMargin), Word(FRightMargin)); return;
    case EM_SETRECTNP:
    case EM_SETRECT: {
        // Only a multi-line edit has a formatting rectangle (the grid's in-place editor is one, over a line edit):
        // the rectangle becomes the text margins.
        TCreateParams params;
        // Filled in just to learn whether a descendant has added ES_MULTILINE; no window is made
        // from it.
        CreateParams(params);
        if (e && M.LParam && (params.Style & ES_MULTILINE)) {
            const TRect r = *reinterpret_cast<const TRect *>(M.LParam);
            // The rectangle gives edges, the margins give distances: with a client width of 100
            // and Right at 97, the right margin is 3. A rectangle reaching beyond the client area
            // gives 0, not a negative margin.
            e->setTextMargins(r.Left, r.Top, std::max(0, ClientWidth() - r.Right), std::max(0, ClientHeight() - r.Bottom));
        }
        return;
    }
    default: break;
    }
    TWinControl::DefaultHandler(M);
}

// ---------------------------------------------------------------------------------------------------------------
// TCustomMemo / TMemo.

QV_CLASS_IMPL(TCustomMemo)
QV_PUBLISHED(TMemo) {
    PublishCommon(P, "Align Color ParentColor OnChange OnClick OnDblClick " QV_COMMON_WIN, clWindow,
                  TOwnProps{
        {"Alignment", [&] { P.Enum("Alignment", &TCustomMemo::Alignment, &TCustomMemo::SetAlignment, taLeftJustify); }},
        {"BorderStyle", [&] { P.Prop("BorderStyle", TypeInfo_TBorderStyle(), &TCustomEdit::BorderStyle, &TCustomEdit::SetBorderStyle).Default(bsSingle); }},
        {"HideSelection", [&] { P.Bool("HideSelection", &TCustomEdit::HideSelection, &TCustomEdit::SetHideSelection, true); }},
        {"Lines", [&] { P.Object("Lines", &TCustomMemo::Lines, &TCustomMemo::SetLines); }},
        {"MaxLength", [&] { P.Int("MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength, 0); }},
        {"OEMConvert", [&] { P.Bool("OEMConvert", &TCustomEdit::OEMConvert, &TCustomEdit::SetOEMConvert, false); }},
        {"ReadOnly", [&] { P.Bool("ReadOnly", &TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly, false); }},
        {"ScrollBars", [&] { P.Enum("ScrollBars", &TCustomMemo::ScrollBars, &TCustomMemo::SetScrollBars, ssNone); }},
        {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true); }},
        {"WantReturns", [&] { P.Bool("WantReturns", &TCustomMemo::WantReturns, &TCustomMemo::SetWantReturns, true); }},
        {"WantTabs", [&] { P.Bool("WantTabs", &TCustomMemo::WantTabs, &TCustomMemo::SetWantTabs, false); }},
        {"WordWrap", [&] { P.Bool("WordWrap", &TCustomMemo::WordWrap, &TCustomMemo::SetWordWrap, true); }},
        {"OnChange", [&] { P.Event("OnChange", &TCustomEdit::OnChange); }},
                  }, false);
}

TCustomMemo::TCustomMemo(TComponent *AOwner) : TCustomEdit(AOwner), FLines(std::make_unique<TStringList>()) {
    FWidth = 185;
    FHeight = 89;
    // The opposite of the single-line edit: the height is free, so both the automatic height and
    // the fixed-height flag of the inherited constructor are undone.
    FAutoSize = false;
    FControlStyle.Exclude(csFixedHeight);
    FLines->OnChange = [this](TObject *) { LinesChanged(); };
}
// The handler would call into a memo already being destroyed if the list reported a change while
// it is freed.
TCustomMemo::~TCustomMemo() { FLines->OnChange = nullptr; }

QPlainTextEdit *TCustomMemo::TextEdit() const { return qobject_cast<QPlainTextEdit *>(FHandle); }

TStrings *TCustomMemo::Lines() const {
    if (QPlainTextEdit *t = TextEdit(); t && !FSyncing) {
        // The widget holds the text the user typed: bring the lines up to date.
        auto *self = const_cast<TCustomMemo *>(this);
        // Each call reads and compares the whole text, so a loop should fetch the list once. A
        // pointer kept from earlier does not follow later typing until Lines is called again.
        QString text = t->toPlainText();
        // Empty text means no lines at all; splitting an empty string would yield one empty line.
        QStringList parts = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
        bool same = parts.size() == FLines->Count();
        for (int i = 0; same && i < parts.size(); ++i)
            same = FLines->Get(i) == parts[i];
        if (!same) {
            // Without the flag, refilling the list would run LinesChanged, which would set the
            // widget's text again, lose the caret and report a change nobody made.
            self->FSyncing = true;
            FLines->BeginUpdate();
            FLines->Clear();
            for (const QString &s : parts)
                FLines->Add(s);
            FLines->EndUpdate();
            self->FSyncing = false;
        }
    }
    return FLines.get();
}

// Assigning raises the list's OnChange, and LinesChanged then carries the new text to the widget.
void TCustomMemo::SetLines(TStrings *v) { FLines->Assign(v); }

void TCustomMemo::LinesChanged() {
    if (FSyncing)
        return;
    QString text;
    for (Integer i = 0; i < FLines->Count(); ++i) {
        // The break goes between lines and not after the last: "a" and "b" give "a\nb". This is
        // the form toPlainText returns, so Lines finds both sides equal afterwards.
        if (i)
            text += QLatin1Char('\n');
        text += FLines->Get(i);
    }
    FText = text;
    if (QPlainTextEdit *t = TextEdit()) {
        FSyncing = true;
        // The widget's own change signal is held back, so the change is not reported a second time
        // besides the call to Change below.
        const QSignalBlocker block(t);
        t->setPlainText(text);
        FSyncing = false;
    }
    // Lines added or changed by the program change the memo's text.
    if (!ComponentState().Contains(csLoading) && !ComponentState().Contains(csReading))
        Change();
}

void TCustomMemo::SetScrollBars(TScrollStyle v) {
    if (v == FScrollBars)
        return;
    FScrollBars = v;
    // The new window is built from the field just set; the call is skipped for an equal value,
    // since recreating a window is costly.
    RecreateWnd();
}
void TCustomMemo::SetWordWrap(bool v) {
    if (v == FWordWrap)
        return;
    FWordWrap = v;
    RecreateWnd();
}

TPoint TCustomMemo::CaretPos() const {
    QPlainTextEdit *t = TextEdit();
    if (!t)
        return Point(0, 0);
    QTextCursor c = t->textCursor();
    // X is the column and Y the line, both from 0. Lines are those ended by a break, so a long
    // line wrapped over three rows still counts as one.
    return Point(c.positionInBlock(), c.blockNumber());
}
Integer TCustomMemo::SelStart() const {
    QPlainTextEdit *t = TextEdit();
    // No hidden selection is consulted here, as that memory exists for the line edit alone.
    return t ? t->textCursor().selectionStart() : FSelStart;
}
void TCustomMemo::SetSelStart(Integer v) {
    FSelStart = v;
    if (QPlainTextEdit *t = TextEdit()) {
        QTextCursor c = t->textCursor();
        c.setPosition(v);
        t->setTextCursor(c);
    }
}
Integer TCustomMemo::SelLength() const {
    QPlainTextEdit *t = TextEdit();
    return t ? t->textCursor().selectionEnd() - t->textCursor().selectionStart() : FSelLength;
}
void TCustomMemo::SetSelLength(Integer v) {
    FSelLength = v;
    if (QPlainTextEdit *t = TextEdit()) {
        QTextCursor c = t->textCursor();
        // Collapsing to the start first puts the anchor there; the second move keeps it and
        // stretches the selection. From start 4, a length of 3 covers positions 4 to 6.
        c.setPosition(c.selectionStart());
        c.setPosition(c.position() + v, QTextCursor::KeepAnchor);
        t->setTextCursor(c);
    }
}
QString TCustomMemo::SelText() const {
    QPlainTextEdit *t = TextEdit();
    // Qt separates paragraphs in a selected text by U+2029; they are turned into the '\n' used
    // everywhere else in the memo.
    return t ? t->textCursor().selectedText().replace(QChar(0x2029), QLatin1Char('\n')) : QString();
}

void TCustomMemo::Dispatch(TMessage &M) {
    if (M.Msg == WM_GETDLGCODE) {
        M.Result = DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
        // Asking for all keys keeps Enter in the memo instead of letting it click the form's
        // default button; Tab is claimed separately.
        if (FWantReturns)
            M.Result |= DLGC_WANTALLKEYS;
        if (FWantTabs)
            M.Result |= DLGC_WANTTAB;
        return;
    }
    TCustomEdit::Dispatch(M);
}

void TCustomMemo::DefaultHandler(TMessage &M) {
    QPlainTextEdit *t = TextEdit();
    // Comes first because the clipboard code of TCustomEdit works on a QLineEdit, which a memo
    // does not have.
    if (StdCtrlsShared::TextClipboardMessage(t, FReadOnly, M))
        return;
    switch (M.Msg) {
    case WM_CHAR:
        // Goes past TCustomEdit on purpose: its character filter drops codes below 32, among them
        // the 13 of Enter, which a memo needs for a new line.
        if (!StdCtrlsShared::TextCharConsumed(this, M))
            TWinControl::DefaultHandler(M);
        return;
    case WM_CLEAR:
        // The cursor is a copy, but it edits the shared document, so the text does change. Nothing
        // happens without a selection.
        if (t && !FReadOnly)
            t->textCursor().removeSelectedText();
        return;
    case EM_GETMODIFY: M.Result = t && t->document()->isModified() ? 1 : 0; return;
    case EM_SETMODIFY:
        if (t)
            t->document()->setModified(M.WParam != 0);
        return;
    // An empty document still has one block, so the answer is 1 for an empty memo with a window,
    // while its Lines has no entries.
    case EM_GETLINECOUNT: M.Result = t ? t->document()->blockCount() : FLines->Count(); return;
    case EM_SETSEL:
        if (t) {
            QTextCursor c = t->textCursor();
            // characterCount includes the closing paragraph mark, which is not a position to
            // select up to: "ab\ncd" counts 6, so the last position is 5. An end of -1 selects up
            // to it.
            int len = t->document()->characterCount() - 1;
            int a = std::clamp(int(M.WParam), 0, len);
            int b = M.LParam < 0 ? len : std::clamp(int(M.LParam), 0, len);
            c.setPosition(a);
            c.setPosition(b, QTextCursor::KeepAnchor);
            t->setTextCursor(c);
        }
        return;
    case EM_REPLACESEL:
        if (t && M.LParam)
            t->insertPlainText(*reinterpret_cast<const QString *>(M.LParam));
        return;
    case EM_SCROLLCARET:
        if (t)
            t->ensureCursorVisible();
        return;
    case EM_SETRECTNP:
    // Consumed without effect, so the line edit's margin code does not run for a memo.
    case EM_SETRECT: return;
    default: break;
    }
    // What is left, such as the password, limit and margin messages, is handled by the code shared
    // with the single-line edit, which tests for a missing QLineEdit.
    TCustomEdit::DefaultHandler(M);
}
