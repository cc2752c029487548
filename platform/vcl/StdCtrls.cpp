#include "platform/vcl/StdCtrls.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/QtBridge.h"
#include "platform/vcl/StdPublish.h"
#include "platform/vcl/WinApi.h"
#include "platform/vcl/WinDraw.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QStylePainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QWidget>

QV_UNIT(StdCtrls)

// ---------------------------------------------------------------------------------------------------------------
// THintWindow.

QV_CLASS_IMPL(THintWindow)

THintWindow::THintWindow(TComponent *AOwner) : TCustomControl(AOwner) {
    FColor = clInfoBk;
    FVisible = false;
    FParentFont = false;
    FFont->Assign(Screen->HintFont());
    FFont->SetColor(clInfoText);
}

void THintWindow::CreateParams(TCreateParams &Params) {
    TCustomControl::CreateParams(Params);
    Params.Style = WS_POPUP | WS_BORDER;
    Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
    Params.WindowClassStyle |= CS_SAVEBITS;
    Params.WndParent = nullptr;
}

QWidget *THintWindow::CreateWidget(const TCreateParams &) {
    auto *w = new QtBridge::TWindow<QWidget>(this, nullptr,
                                              Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    w->setFocusPolicy(Qt::NoFocus);
    return w;
}

QPoint THintWindow::ClientOriginQ() const {
    QMargins m = NonClientMargins();
    return QPoint(FLeft + m.left(), FTop + m.top());
}

void THintWindow::ApplyBoundsToWindow() {
    if (!FHandle)
        return;
    const TWindowPos *wp = PendingWindowPos();
    if (wp)
        FHandle->setGeometry(wp->x, wp->y, wp->cx, wp->cy);
    else
        FHandle->setGeometry(FLeft, FTop, FWidth, FHeight);
}

void THintWindow::UpdateShowing() {
    bool showing = FVisible;
    if (showing && !FHandle)
        HandleNeeded();
    if (showing != FShowing) {
        FShowing = showing;
        Perform(CM_SHOWINGCHANGED);
    }
}

TRect THintWindow::CalcHintRect(Integer MaxWidth, const QString &AHint, void *) {
    TRect r = Rect(0, 0, MaxWidth, 0);
    TBitmap bmp;
    bmp.SetSize(1, 1);
    bmp.Canvas()->SetFont(FFont.get());
    DrawText(bmp.Canvas()->Handle(), AHint, -1, r, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    r.Right += 6;
    r.Bottom += 2;
    return r;
}

void THintWindow::ActivateHint(const TRect &R, const QString &AHint) {
    FText = AHint;
    TRect r = R;
    // Kept on the screen.
    TRect area = Screen->WorkAreaRect();
    if (r.Right > area.Right) {
        int w = r.Width();
        r.Right = area.Right;
        r.Left = r.Right - w;
    }
    if (r.Left < area.Left) {
        int w = r.Width();
        r.Left = area.Left;
        r.Right = r.Left + w;
    }
    if (r.Bottom > area.Bottom) {
        int h = r.Height();
        r.Bottom = area.Bottom;
        r.Top = r.Bottom - h;
    }
    if (r.Top < area.Top) {
        int h = r.Height();
        r.Top = area.Top;
        r.Bottom = r.Top + h;
    }
    UpdateBoundsRect(RectToQRect(r));
    HandleNeeded();
    ApplyBoundsToWindow();
    FVisible = true;
    UpdateShowing();
    FHandle->show();
    FHandle->raise();
    Invalidate();
}

void THintWindow::ActivateHintData(const TRect &Rect, const QString &AHint, void *) { ActivateHint(Rect, AHint); }

void THintWindow::ReleaseHandle() {
    FVisible = false;
    UpdateShowing();
    if (FHandle)
        FHandle->hide();
}

void THintWindow::Paint() {
    TRect r = ClientRect();
    r.Left += 2;
    r.Top += 2;
    Canvas()->Font()->SetColor(clInfoText);
    Canvas()->Brush()->SetStyle(bsClear);
    DrawText(Canvas()->Handle(), FText, -1, r, DT_LEFT | DT_NOPREFIX | DT_WORDBREAK);
}

PTypeInfo TypeInfo_TLeftRight() {
    static const PTypeInfo info = MakeEnumTypeInfo("TLeftRight", "taLeftJustify, taRightJustify");
    return info;
}

// ---------------------------------------------------------------------------------------------------------------
// TCustomLabel / TLabel.

QV_CLASS_IMPL(TCustomLabel)
QV_PUBLISHED(TLabel) {
    PublishCommon(P, "Align Anchors BiDiMode Caption Color Constraints Enabled Font ParentBiDiMode ParentColor "
                     "ParentFont ParentShowHint PopupMenu ShowHint Visible OnClick OnContextPopup OnDblClick "
                     "OnMouseEnter OnMouseLeave " QV_COMMON_DRAG " " QV_COMMON_MOUSE,
                  clBtnFace,
                  TOwnProps{
        {"Alignment", [&] { P.Enum("Alignment", &TCustomLabel::Alignment, &TCustomLabel::SetAlignment, taLeftJustify); }},
        {"AutoSize", [&] { P.Bool("AutoSize", &TCustomLabel::AutoSize, &TCustomLabel::SetAutoSize, true); }},
        {"FocusControl", [&] { P.Object("FocusControl", &TCustomLabel::FocusControl, &TCustomLabel::SetFocusControl); }},
        {"Layout", [&] { P.Enum("Layout", &TCustomLabel::Layout, &TCustomLabel::SetLayout, tlTop); }},
        {"ShowAccelChar", [&] { P.Bool("ShowAccelChar", &TCustomLabel::ShowAccelChar, &TCustomLabel::SetShowAccelChar, true); }},
        {"Transparent", [&] { P.Bool("Transparent", &TCustomLabel::Transparent, &TCustomLabel::SetTransparent, false); }},
        {"WordWrap", [&] { P.Bool("WordWrap", &TCustomLabel::WordWrap, &TCustomLabel::SetWordWrap, false); }},
                  });
}

TCustomLabel::TCustomLabel(TComponent *AOwner) : TGraphicControl(AOwner) {
    FControlStyle.Include(csOpaque);
    FControlStyle.Include(csReplicatable);
    FColor = clBtnFace;
    FParentColor = true;
    FWidth = 65;
    FHeight = 17;
}

void TCustomLabel::SetAlignment(TAlignment v) {
    if (v != FAlignment) {
        FAlignment = v;
        Invalidate();
    }
}
void TCustomLabel::SetAutoSize(bool v) {
    if (v != FAutoSize) {
        FAutoSize = v;
        AdjustBounds();
    }
}
void TCustomLabel::SetLayout(TTextLayout v) {
    if (v != FLayout) {
        FLayout = v;
        Invalidate();
    }
}
void TCustomLabel::SetWordWrap(bool v) {
    if (v != FWordWrap) {
        FWordWrap = v;
        AdjustBounds();
        Invalidate();
    }
}
void TCustomLabel::SetTransparent(bool v) {
    if (v != FTransparent) {
        FTransparent = v;
        if (v)
            FControlStyle.Exclude(csOpaque);
        else
            FControlStyle.Include(csOpaque);
        Invalidate();
    }
}
void TCustomLabel::SetShowAccelChar(bool v) {
    if (v != FShowAccelChar) {
        FShowAccelChar = v;
        Invalidate();
    }
}
void TCustomLabel::SetFocusControl(TWinControl *v) {
    FFocusControl = v;
    if (v)
        v->FreeNotification(this);
}
void TCustomLabel::Notification(TComponent *AComponent, TOperation Operation) {
    TGraphicControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FFocusControl)
        FFocusControl = nullptr;
}
void TCustomLabel::Loaded() {
    TGraphicControl::Loaded();
    AdjustBounds();
}

// AutoSize: the text's rectangle (word-wrapped at the current width), anchored at the side of the alignment.
void TCustomLabel::AdjustBounds() {
    if (ComponentState().Contains(csReading) || ComponentState().Contains(csLoading) || !FAutoSize)
        return;
    TRect r = Rect(0, 0, FWidth, 0);
    TBitmap bmp;
    bmp.SetSize(1, 1);
    bmp.Canvas()->SetFont(FFont.get());
    QString text = FText;
    if (text.isEmpty() || (FShowAccelChar && text.startsWith(QLatin1Char('&')) && text.size() == 1))
        text = QStringLiteral(" ");
    Cardinal flags = DT_CALCRECT | DT_EXPANDTABS | (FWordWrap ? DT_WORDBREAK : 0) | (FShowAccelChar ? 0 : DT_NOPREFIX);
    DrawText(bmp.Canvas()->Handle(), text, -1, r, flags);
    Integer x = FLeft;
    if (FAlignment == taRightJustify)
        x += FWidth - r.Right;
    else if (FAlignment == taCenter)
        x += (FWidth - r.Right) / 2;
    SetBounds(x, FTop, r.Right, r.Bottom);
}

void TCustomLabel::Paint() {
    TCanvas *c = Canvas();
    TRect r = ClientRect();
    if (!FTransparent) {
        c->Brush()->SetColor(FColor);
        c->Brush()->SetStyle(bsSolid);
        c->FillRect(r);
    }
    c->Brush()->SetStyle(bsClear);
    c->SetFont(FFont.get());
    Cardinal flags = DT_EXPANDTABS | (FWordWrap ? DT_WORDBREAK : 0) | (FShowAccelChar ? 0 : DT_NOPREFIX);
    flags |= FAlignment == taRightJustify ? DT_RIGHT : FAlignment == taCenter ? DT_CENTER : DT_LEFT;
    if (FLayout != tlTop) {
        TRect calc = r;
        DrawText(c->Handle(), FText, -1, calc, flags | DT_CALCRECT);
        Integer h = calc.Height();
        if (FLayout == tlBottom)
            r.Top = r.Bottom - h;
        else
            r.Top = (r.Bottom - h) / 2;
    }
    if (!FEnabled)
        c->Font()->SetColor(clGrayText);
    DrawText(c->Handle(), FText, -1, r, flags);
}

void TCustomLabel::Dispatch(TMessage &M) {
    switch (M.Msg) {
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
        AdjustBounds();
        Invalidate();
        break;
    case CM_DIALOGCHAR:
        if (FFocusControl && FEnabled && FShowAccelChar && IsAccel(M.WParamLo(), FText) && FFocusControl->CanFocus()) {
            FFocusControl->SetFocus();
            M.Result = 1;
            return;
        }
        break;
    default: break;
    }
    TGraphicControl::Dispatch(M);
}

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
    FControlStyle = TControlStyle{csClickEvents, csSetCaption, csDoubleClicks, csFixedHeight};
    FWidth = 121;
    FHeight = 21;
    FTabStop = true;
    FColor = clWindow;
    FParentColor = false;
}

QLineEdit *TCustomEdit::LineEdit() const { return qobject_cast<QLineEdit *>(FHandle); }

namespace {
// The glyph a password edit shows for each character.
class TPasswordStyle : public QProxyStyle {
public:
    explicit TPasswordStyle(QChar Glyph) : FGlyph(Glyph) {}
    int styleHint(StyleHint Hint, const QStyleOption *Option, const QWidget *Widget,
                  QStyleHintReturn *Return) const override {
        if (Hint == SH_LineEdit_PasswordCharacter)
            return FGlyph.unicode();
        return QProxyStyle::styleHint(Hint, Option, Widget, Return);
    }
    QChar FGlyph;
};

void ApplyPasswordChar(QLineEdit *E, QChar Glyph) {
    auto *style = E->findChild<TPasswordStyle *>(QString(), Qt::FindDirectChildrenOnly);
    if (Glyph.isNull()) {
        E->setEchoMode(QLineEdit::Normal);
        return;
    }
    if (!style || style->FGlyph != Glyph) {
        auto *ns = new TPasswordStyle(Glyph);
        ns->setParent(E);
        E->setStyle(ns);
        delete style;
    }
    E->setEchoMode(QLineEdit::Password);
    E->update();
}

// The widget's limit never cuts a text the program set; a new limit keeps the text, caret, selection and
// modified flag (QLineEdit sets its text again when the limit changes).
void ApplyTextLimit(QLineEdit *E, Integer Limit) {
    int want = std::max(Limit > 0 ? int(Limit) : 32767, int(E->text().size()));
    if (E->maxLength() == want)
        return;
    const QSignalBlocker block(E);
    const bool modified = E->isModified();
    const int cursor = E->cursorPosition();
    const int selStart = E->selectionStart();
    const int selLength = int(E->selectedText().size());
    E->setMaxLength(want);
    E->setModified(modified);
    if (selLength > 0)
        E->setSelection(selStart, selLength);
    else
        E->setCursorPosition(cursor);
}

// The classic frame of a border style: the 2-pixel sunken edge with Ctl3D, else a 1-pixel line.
void ApplyClassicFrame(QFrame *F, const TCreateParams &Params) {
    QPalette pal = F->palette();
    pal.setColor(QPalette::Dark, ColorToQColor(clBtnShadow));
    pal.setColor(QPalette::Light, ColorToQColor(clBtnHighlight));
    pal.setColor(QPalette::Shadow, ColorToQColor(cl3DDkShadow));
    pal.setColor(QPalette::Midlight, ColorToQColor(cl3DLight));
    pal.setColor(QPalette::WindowText, ColorToQColor(clWindowFrame));
    F->setPalette(pal);
    if (Params.ExStyle & WS_EX_CLIENTEDGE)
        F->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    else if (Params.Style & WS_BORDER) {
        F->setFrameStyle(QFrame::Box | QFrame::Plain);
        F->setLineWidth(1);
    } else
        F->setFrameStyle(QFrame::NoFrame);
}
} // namespace

void TCustomEdit::CreateParams(TCreateParams &Params) {
    TWinControl::CreateParams(Params);
    Params.Style |= ES_AUTOHSCROLL | ES_AUTOVSCROLL;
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

QWidget *TCustomEdit::CreateWidget(const TCreateParams &) {
    auto *e = new QtBridge::TWindow<QLineEdit>(this);
    // Only what the user types is an edit (EN_CHANGE); text set by the program is not.
    QObject::connect(e, &QLineEdit::textEdited, e, [this](const QString &) {
        QtBridge::Guard([this] { Perform(CN_COMMAND, MAKEWPARAM(0, EN_CHANGE), LPARAM(FHandle)); });
    });
    return e;
}

void TCustomEdit::ApplyParamsToWidget(QWidget *W, const TCreateParams &Params) {
    TWinControl::ApplyParamsToWidget(W, Params);
    auto *e = static_cast<QLineEdit *>(W);
    // The edge (sunken with Ctl3D, a line without) is the window's non-client part, drawn by the layer.
    e->setFrame(false);
    e->setContentsMargins(NonClientMargins());
    e->setProperty(QtBridge::PaintsEdgeProperty, true);
    e->setReadOnly(FReadOnly);
    ApplyTextLimit(e, FMaxLength);
    ApplyPasswordChar(e, FPasswordChar);
    e->setTextMargins(FLeftMargin, 0, FRightMargin, 0);
    QPalette pal = e->palette();
    pal.setColor(QPalette::Base, ColorToQColor(FColor));
    pal.setColor(QPalette::Text, ColorToQColor(FFont->Color()));
    e->setPalette(pal);
}

void TCustomEdit::SetNativeText(const QString &v) {
    if (QLineEdit *e = LineEdit()) {
        FHiddenSelStart = -1;
        // The length limit is for typing: the program's text is never cut.
        if (v.size() > e->maxLength())
            e->setMaxLength(int(v.size()));
        e->setText(v);
        FModified = false;
    }
}
QString TCustomEdit::NativeText() const {
    QLineEdit *e = LineEdit();
    return e ? e->text() : FText;
}

void TCustomEdit::SetAutoSize(bool v) {
    if (v == FAutoSize)
        return;
    FAutoSize = v;
    AdjustHeight();
}

// The class library's height rule: the font's cell height plus 8 pixels (6 without 3D) with a border.
void TCustomEdit::AdjustHeight() {
    if (!FAutoSize || FBorderStyle != bsSingle || ComponentState().Contains(csLoading) ||
        ComponentState().Contains(csReading))
        return;
    TTextMetric tm = FontTextMetrics(FFont.get());
    SetHeight(tm.tmHeight + (FCtl3D ? 8 : 6));
}

void TCustomEdit::Loaded() {
    TWinControl::Loaded();
    FModified = false;
}

void TCustomEdit::SetBorderStyle(TBorderStyle v) {
    if (v == FBorderStyle)
        return;
    FBorderStyle = v;
    RecreateWnd();
    AdjustHeight();
}
void TCustomEdit::SetCharCase(TEditCharCase v) {
    if (v == FCharCase)
        return;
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
    if (QLineEdit *e = LineEdit())
        e->setReadOnly(v);
    else if (auto *t = qobject_cast<QPlainTextEdit *>(FHandle))
        t->setReadOnly(v);
}
bool TCustomEdit::Modified() const {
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
    if (FHiddenSelStart >= 0 && !e->hasSelectedText())
        return FHiddenSelStart;
    return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
}
void TCustomEdit::SetSelStart(Integer v) {
    FSelStart = v;
    FSelLength = 0;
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
    if (!IsDesigning())
        OnChange(this);
}

void TCustomEdit::ShowEditMenu(TPoint P) {
    QLineEdit *e = LineEdit();
    if (!e)
        return;
    QMenu menu;
    auto add = [&](const QString &text, Cardinal msg, bool enabled) {
        QAction *a = menu.addAction(text);
        a->setEnabled(enabled);
        QObject::connect(a, &QAction::triggered, &menu, [this, msg] { QtBridge::Guard([&] { Perform(msg); }); });
    };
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
    case WM_GETDLGCODE:
        M.Result = DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
        return;
    case CM_ENTER:
        if (FAutoSelect && !(GetKeyState(VK_LBUTTON) < 0))
            SelectAll();
        break;
    case CM_CTL3DCHANGED:
        TWinControl::Dispatch(M);
        if (FBorderStyle == bsSingle && HandleAllocated())
            RecreateWnd();
        AdjustHeight();
        return;
    case CM_FONTCHANGED:
        TWinControl::Dispatch(M);
        AdjustHeight();
        return;
    case WM_KILLFOCUS: {
        // The selection outlives the focus (Qt would drop it); it stays on view unless HideSelection.
        QLineEdit *e = LineEdit();
        const Integer start = e && e->hasSelectedText() ? e->selectionStart() : -1;
        const Integer length = e ? Integer(e->selectedText().size()) : 0;
        TWinControl::Dispatch(M);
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
        const Integer start = FHiddenSelStart, length = FHiddenSelLength;
        FHiddenSelStart = -1;
        TWinControl::Dispatch(M);
        QLineEdit *e = LineEdit();
        if (e && start >= 0 && !e->hasSelectedText() && start + length <= e->text().size())
            e->setSelection(int(start), int(length));
        return;
    }
    case WM_CHAR:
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
        switch (M.CharCode()) {
        case 3: Perform(WM_COPY); return;
        case 22: Perform(WM_PASTE); return;
        case 24: Perform(WM_CUT); return;
        case 26: Perform(WM_UNDO); return;
        default: break;
        }
        if (M.CharCode() < 32 && M.CharCode() != 8)
            return;
        break;
    case WM_KEYDOWN: {
        TShiftState s = KeyDataToShiftState(M.KeyData());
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
        if (e && !FReadOnly && e->hasSelectedText())
            e->del();
        return;
    case WM_UNDO:
    case EM_UNDO:
        if (e && !FReadOnly)
            e->undo();
        M.Result = 1;
        return;
    case WM_CONTEXTMENU:
        if (!IsDesigning()) {
            SetFocus();
            TPoint p = Point(GET_X_LPARAM(M.LParam), GET_Y_LPARAM(M.LParam));
            if (p.X == -1 && p.Y == -1)
                p = ClientToScreen(Point(0, 0));
            ShowEditMenu(p);
        }
        return;
    case EM_GETSEL: {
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
        if (M.WParam & EC_LEFTMARGIN)
            FLeftMargin = M.LParamLo();
        if (M.WParam & EC_RIGHTMARGIN)
            FRightMargin = M.LParamHi();
        if (e)
            e->setTextMargins(FLeftMargin, 0, FRightMargin, 0);
        return;
    case EM_GETMARGINS: M.Result = MAKELONG(Word(FLeftMargin), Word(FRightMargin)); return;
    case EM_SETRECTNP:
    case EM_SETRECT: return; // no effect on a single-line edit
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
    FAutoSize = false;
    FControlStyle.Exclude(csFixedHeight);
    FLines->OnChange = [this](TObject *) { LinesChanged(); };
}
TCustomMemo::~TCustomMemo() { FLines->OnChange = nullptr; }

QPlainTextEdit *TCustomMemo::TextEdit() const { return qobject_cast<QPlainTextEdit *>(FHandle); }

TStrings *TCustomMemo::Lines() const {
    if (QPlainTextEdit *t = TextEdit(); t && !FSyncing) {
        // The widget holds the text the user typed: bring the lines up to date.
        auto *self = const_cast<TCustomMemo *>(this);
        QString text = t->toPlainText();
        QStringList parts = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
        bool same = parts.size() == FLines->Count();
        for (int i = 0; same && i < parts.size(); ++i)
            same = FLines->Get(i) == parts[i];
        if (!same) {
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

void TCustomMemo::SetLines(TStrings *v) { FLines->Assign(v); }

void TCustomMemo::LinesChanged() {
    if (FSyncing)
        return;
    QString text;
    for (Integer i = 0; i < FLines->Count(); ++i) {
        if (i)
            text += QLatin1Char('\n');
        text += FLines->Get(i);
    }
    FText = text;
    if (QPlainTextEdit *t = TextEdit()) {
        FSyncing = true;
        const QSignalBlocker block(t);
        t->setPlainText(text);
        FSyncing = false;
    }
}

QWidget *TCustomMemo::CreateWidget(const TCreateParams &) {
    auto *t = new QtBridge::TWindow<QPlainTextEdit>(this);
    t->setPlainText(FText);
    QObject::connect(t->document(), &QTextDocument::contentsChange, t, [this](int, int removed, int added) {
        if (FSyncing || (removed == 0 && added == 0))
            return;
        QtBridge::Guard([this] { Perform(CN_COMMAND, MAKEWPARAM(0, EN_CHANGE), LPARAM(FHandle)); });
    });
    return t;
}

void TCustomMemo::ApplyParamsToWidget(QWidget *W, const TCreateParams &Params) {
    TWinControl::ApplyParamsToWidget(W, Params);
    auto *t = static_cast<QPlainTextEdit *>(W);
    ApplyClassicFrame(t, Params);
    t->setReadOnly(FReadOnly);
    t->setLineWrapMode(FWordWrap && (FScrollBars == ssNone || FScrollBars == ssVertical) ? QPlainTextEdit::WidgetWidth
                                                                                         : QPlainTextEdit::NoWrap);
    t->setVerticalScrollBarPolicy(FScrollBars == ssVertical || FScrollBars == ssBoth ? Qt::ScrollBarAlwaysOn
                                                                                     : Qt::ScrollBarAlwaysOff);
    t->setHorizontalScrollBarPolicy(FScrollBars == ssHorizontal || FScrollBars == ssBoth ? Qt::ScrollBarAlwaysOn
                                                                                         : Qt::ScrollBarAlwaysOff);
    t->setTabChangesFocus(!FWantTabs);
    QPalette pal = t->palette();
    pal.setColor(QPalette::Base, ColorToQColor(FColor));
    pal.setColor(QPalette::Text, ColorToQColor(FFont->Color()));
    t->setPalette(pal);
}

void TCustomMemo::SetNativeText(const QString &v) {
    FText = v;
    if (!FSyncing) {
        FSyncing = true;
        FLines->SetText(v);
        FSyncing = false;
    }
    if (QPlainTextEdit *t = TextEdit()) {
        FSyncing = true;
        const QSignalBlocker block(t);
        t->setPlainText(v);
        t->document()->setModified(false);
        FSyncing = false;
    }
}

QString TCustomMemo::NativeText() const {
    QPlainTextEdit *t = TextEdit();
    if (!t) {
        QString s = FLines->Text();
        return s;
    }
    // Lines end with CR LF as the platform's text does.
    QString s = t->toPlainText();
    s.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return s;
}

void TCustomMemo::SetScrollBars(TScrollStyle v) {
    if (v == FScrollBars)
        return;
    FScrollBars = v;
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
    return Point(c.positionInBlock(), c.blockNumber());
}
Integer TCustomMemo::SelStart() const {
    QPlainTextEdit *t = TextEdit();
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
        c.setPosition(c.selectionStart());
        c.setPosition(c.position() + v, QTextCursor::KeepAnchor);
        t->setTextCursor(c);
    }
}
QString TCustomMemo::SelText() const {
    QPlainTextEdit *t = TextEdit();
    return t ? t->textCursor().selectedText().replace(QChar(0x2029), QLatin1Char('\n')) : QString();
}

void TCustomMemo::Dispatch(TMessage &M) {
    if (M.Msg == WM_GETDLGCODE) {
        M.Result = DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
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
    switch (M.Msg) {
    case WM_CHAR:
        switch (M.CharCode()) {
        case 3: Perform(WM_COPY); return;
        case 22: Perform(WM_PASTE); return;
        case 24: Perform(WM_CUT); return;
        case 26: Perform(WM_UNDO); return;
        case 13:
        case 9: TWinControl::DefaultHandler(M); return;
        default: break;
        }
        if (M.CharCode() < 32 && M.CharCode() != 8)
            return;
        TWinControl::DefaultHandler(M);
        return;
    case WM_PASTE:
        if (t && !FReadOnly)
            t->paste();
        return;
    case WM_CUT:
        if (t && !FReadOnly)
            t->cut();
        return;
    case WM_COPY:
        if (t)
            t->copy();
        return;
    case WM_CLEAR:
        if (t && !FReadOnly)
            t->textCursor().removeSelectedText();
        return;
    case WM_UNDO:
    case EM_UNDO:
        if (t && !FReadOnly)
            t->undo();
        return;
    case EM_GETMODIFY: M.Result = t && t->document()->isModified() ? 1 : 0; return;
    case EM_SETMODIFY:
        if (t)
            t->document()->setModified(M.WParam != 0);
        return;
    case EM_GETLINECOUNT: M.Result = t ? t->document()->blockCount() : FLines->Count(); return;
    case EM_SETSEL:
        if (t) {
            QTextCursor c = t->textCursor();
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
    case EM_SETRECT: return;
    default: break;
    }
    TCustomEdit::DefaultHandler(M);
}

// ---------------------------------------------------------------------------------------------------------------
// Buttons.

QV_CLASS_IMPL(TButtonControl)

TButtonControl::TButtonControl(TComponent *AOwner) : TWinControl(AOwner) { FTabStop = true; }

void TButtonControl::SetNativeText(const QString &v) {
    if (auto *b = qobject_cast<QAbstractButton *>(FHandle))
        b->setText(v);
}

void TButtonControl::Dispatch(TMessage &M) {
    switch (M.Msg) {
    case CM_DIALOGCHAR:
        if (IsAccel(M.WParamLo(), FText) && CanFocus()) {
            SetFocus();
            Click();
            M.Result = 1;
            return;
        }
        break;
    case CN_COMMAND:
        if (M.WParamHi() == BN_CLICKED && !FClicksDisabled) {
            Click();
            return;
        }
        break;
    default: break;
    }
    TWinControl::Dispatch(M);
}

QV_PUBLISHED(TButton) {
    PublishCommon(P, "Action Caption OnClick " QV_COMMON_WIN, clWindow,
                  TOwnProps{
        {"Cancel", [&] { P.Bool("Cancel", &TButton::Cancel, &TButton::SetCancel, false); }},
        {"Default", [&] { P.Bool("Default", &TButton::Default, &TButton::SetDefault, false); }},
        {"ModalResult", [&] { P.Ord("ModalResult", TypeInfo_TModalResult(), &TButton::ModalResult, &TButton::SetModalResult, 0); }},
        {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true); }},
        {"WordWrap", [&] { P.Bool("WordWrap", &TButtonControl::WordWrap, &TButtonControl::SetWordWrap, false); }},
                  }, false);
}

TButton::TButton(TComponent *AOwner) : TButtonControl(AOwner) {
    FControlStyle = TControlStyle{csSetCaption, csDoubleClicks};
    FWidth = 75;
    FHeight = 25;
    FColor = clBtnFace;
}

QWidget *TButton::CreateWidget(const TCreateParams &) {
    auto *b = new QtBridge::TWindow<QPushButton>(this);
    b->setAutoDefault(false);
    b->setDefault(FDefault);
    QObject::connect(b, &QPushButton::clicked, b, [this] {
        QtBridge::Guard([this] { Perform(CN_COMMAND, MAKEWPARAM(0, BN_CLICKED), LPARAM(FHandle)); });
    });
    return b;
}

void TButton::SetDefault(bool v) {
    FDefault = v;
    if (auto *b = qobject_cast<QPushButton *>(FHandle))
        b->setDefault(v);
}

void TButton::Click() {
    if (FModalResult != mrNone && !IsDesigning())
        if (TCustomForm *f = GetParentForm(this))
            f->SetModalResult(FModalResult);
    TButtonControl::Click();
}

void TButton::Dispatch(TMessage &M) {
    switch (M.Msg) {
    case WM_GETDLGCODE: {
        // The focused button or the default one answers Enter.
        M.Result = DLGC_BUTTON | (FDefault ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
        return;
    }
    case CM_DIALOGKEY: {
        TCustomForm *f = GetParentForm(this);
        TWinControl *focused = f ? f->ActiveControl() : nullptr;
        bool active = Focused() || (FDefault && !dynamic_cast<TButton *>(focused));
        if (((M.WParamLo() == VK_RETURN && active) || (M.WParamLo() == VK_ESCAPE && FCancel)) &&
            KeyDataToShiftState(LongInt(M.LParam)).Empty() && CanFocus()) {
            Click();
            M.Result = 1;
            return;
        }
        break;
    }
    default: break;
    }
    TButtonControl::Dispatch(M);
}

QV_CLASS_IMPL(TCustomCheckBox)
QV_PUBLISHED(TCheckBox) {
    PublishCommon(P, "Action Caption Color ParentColor OnClick " QV_COMMON_WIN, clBtnFace,
                  TOwnProps{
        {"Alignment", [&] { P.Prop("Alignment", TypeInfo_TLeftRight(), &TCustomCheckBox::Alignment, &TCustomCheckBox::SetAlignment) .Default(taRightJustify); }},
        {"AllowGrayed", [&] { P.Bool("AllowGrayed", &TCustomCheckBox::AllowGrayed, &TCustomCheckBox::SetAllowGrayed, false); }},
        {"Checked", [&] { P.Bool("Checked", &TCustomCheckBox::Checked, &TCustomCheckBox::SetChecked, false); }},
        {"State", [&] { P.Enum("State", &TCustomCheckBox::State, &TCustomCheckBox::SetState, cbUnchecked); }},
        {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true); }},
        {"WordWrap", [&] { P.Bool("WordWrap", &TButtonControl::WordWrap, &TButtonControl::SetWordWrap, false); }},
                  });
}

TCustomCheckBox::TCustomCheckBox(TComponent *AOwner) : TButtonControl(AOwner) {
    FControlStyle = TControlStyle{csSetCaption, csDoubleClicks};
    FWidth = 97;
    FHeight = 17;
    FColor = clBtnFace;
    FParentColor = true;
}

QWidget *TCustomCheckBox::CreateWidget(const TCreateParams &) {
    auto *b = new QtBridge::TWindow<QCheckBox>(this);
    b->setTristate(FAllowGrayed);
    b->setCheckState(FState == cbChecked ? Qt::Checked : FState == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
    // The control decides the next state itself (Toggle), the widget only reports the press.
    QObject::connect(b, &QCheckBox::clicked, b, [this] {
        QtBridge::Guard([this] { Perform(CN_COMMAND, MAKEWPARAM(0, BN_CLICKED), LPARAM(FHandle)); });
    });
    return b;
}

void TCustomCheckBox::SetAllowGrayed(bool v) {
    FAllowGrayed = v;
    if (auto *b = qobject_cast<QCheckBox *>(FHandle))
        b->setTristate(v);
}

void TCustomCheckBox::SetState(TCheckBoxState v) {
    if (auto *b = qobject_cast<QCheckBox *>(FHandle)) {
        const QSignalBlocker block(b);
        b->setCheckState(v == cbChecked ? Qt::Checked : v == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
    }
    if (v == FState)
        return;
    FState = v;
    // A change of state, by the user or the program, is a click (the class library's behaviour).
    if (!FClicksDisabled && !ComponentState().Contains(csLoading) && !ComponentState().Contains(csReading))
        Click();
}

void TCustomCheckBox::Toggle() {
    switch (FState) {
    case cbUnchecked: SetState(FAllowGrayed ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
    }
}

void TCustomCheckBox::Dispatch(TMessage &M) {
    if (M.Msg == CN_COMMAND && M.WParamHi() == BN_CLICKED) {
        Toggle();
        return;
    }
    if (M.Msg == WM_GETDLGCODE) {
        M.Result = DLGC_BUTTON;
        return;
    }
    TButtonControl::Dispatch(M);
}

QV_PUBLISHED(TRadioButton) {
    PublishCommon(P, "Action Caption Color ParentColor OnClick OnDblClick " QV_COMMON_WIN, clBtnFace,
                  TOwnProps{
        {"Alignment", [&] { P.Prop("Alignment", TypeInfo_TLeftRight(), &TRadioButton::Alignment, &TRadioButton::SetAlignment) .Default(taRightJustify); }},
        {"Checked", [&] { P.Bool("Checked", &TRadioButton::Checked, &TRadioButton::SetChecked, false); }},
        {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, false); }},
        {"WordWrap", [&] { P.Bool("WordWrap", &TButtonControl::WordWrap, &TButtonControl::SetWordWrap, false); }},
                  });
}

TRadioButton::TRadioButton(TComponent *AOwner) : TButtonControl(AOwner) {
    FControlStyle = TControlStyle{csSetCaption, csDoubleClicks};
    FWidth = 113;
    FHeight = 17;
    FTabStop = false;
    FColor = clBtnFace;
    FParentColor = true;
}

QWidget *TRadioButton::CreateWidget(const TCreateParams &) {
    auto *b = new QtBridge::TWindow<QRadioButton>(this);
    b->setAutoExclusive(false);
    b->setChecked(FChecked);
    QObject::connect(b, &QRadioButton::clicked, b, [this] {
        QtBridge::Guard([this] { Perform(CN_COMMAND, MAKEWPARAM(0, BN_CLICKED), LPARAM(FHandle)); });
    });
    return b;
}

// Checking one radio button unchecks the others of its parent; a check is a click.
void TRadioButton::SetChecked(bool v) {
    if (auto *b = qobject_cast<QRadioButton *>(FHandle)) {
        const QSignalBlocker block(b);
        b->setChecked(v);
    }
    if (v == FChecked)
        return;
    FChecked = v;
    FTabStop = v;
    if (v) {
        if (FParent)
            for (Integer i = 0; i < FParent->ControlCount(); ++i)
                if (auto *r = dynamic_cast<TRadioButton *>(FParent->Controls(i)); r && r != this)
                    r->SetChecked(false);
        if (!FClicksDisabled && !ComponentState().Contains(csLoading) && !ComponentState().Contains(csReading))
            Click();
    }
}

void TRadioButton::Dispatch(TMessage &M) {
    if (M.Msg == CN_COMMAND && M.WParamHi() == BN_CLICKED) {
        if (!FChecked)
            SetChecked(true);
        else if (auto *b = qobject_cast<QRadioButton *>(FHandle)) {
            const QSignalBlocker block(b);
            b->setChecked(true);
        }
        return;
    }
    if (M.Msg == WM_GETDLGCODE) {
        M.Result = DLGC_BUTTON | DLGC_RADIOBUTTON;
        return;
    }
    TButtonControl::Dispatch(M);
}

// ---------------------------------------------------------------------------------------------------------------
// TCustomListBox / TListBox.

// Owner-drawn items are painted by the list box's DrawItem on its Canvas.
class TListBoxDelegate : public QStyledItemDelegate {
public:
    TListBoxDelegate(TCustomListBox *L, QObject *Parent) : QStyledItemDelegate(Parent), FList(L) {}
    void paint(QPainter *P, const QStyleOptionViewItem &O, const QModelIndex &I) const override {
        if (FList->Style() == lbStandard || FList->Style() == lbVirtual) {
            const QString text = I.data(Qt::DisplayRole).toString();
            if (FList->TabWidth() > 0 && text.contains(QLatin1Char('\t')))
                PaintWithTabStops(P, O, I, text);
            else
                QStyledItemDelegate::paint(P, O, I);
            return;
        }
        TOwnerDrawState st;
        if (O.state & QStyle::State_Selected)
            st.Include(odSelected);
        if (O.state & QStyle::State_HasFocus)
            st.Include(odFocused);
        if (!(O.state & QStyle::State_Enabled))
            st.Include(odDisabled);
        TCanvas *c = FList->Canvas();
        QtBridge::AttachCanvas(c, P, O.rect);
        QtBridge::Guard([&] {
            c->Font()->Assign(FList->Font());
            c->Brush()->SetColor((O.state & QStyle::State_Selected) ? clHighlight : FList->Color());
            if (O.state & QStyle::State_Selected)
                c->Font()->SetColor(clHighlightText);
            FList->DrawItem(I.row(), QRectToRect(O.rect), st);
        });
        QtBridge::DetachCanvas(c);
    }
    QSize sizeHint(const QStyleOptionViewItem &O, const QModelIndex &I) const override {
        QSize s = QStyledItemDelegate::sizeHint(O, I);
        Integer h = FList->ItemHeight();
        if (FList->Style() == lbOwnerDrawVariable) {
            QtBridge::Guard([&] { FList->OnMeasureItem(FList, I.row(), h); });
        }
        if (FList->Style() != lbStandard)
            s.setHeight(h);
        if (FList->Columns() > 0)
            s.setWidth(FList->ColumnWidth());
        return s;
    }

private:
    // Tab characters advance to the next stop, TabWidth dialog units (a quarter of the average character) apart.
    void PaintWithTabStops(QPainter *P, const QStyleOptionViewItem &O, const QModelIndex &I, const QString &Text) const {
        QStyleOptionViewItem opt = O;
        initStyleOption(&opt, I);
        opt.text.clear();
        const QWidget *w = opt.widget;
        QStyle *style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, P, w);
        const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, w);
        const int stop = std::max(1, int(FList->TabWidth() * FontTextMetrics(FList->Font()).tmAveCharWidth / 4));
        P->save();
        P->setFont(opt.font);
        P->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        const QFontMetrics fm(opt.font);
        int x = 0;
        const QStringList parts = Text.split(QLatin1Char('\t'));
        for (int i = 0; i < parts.size(); ++i) {
            if (i > 0)
                x = (x / stop + 1) * stop;
            P->drawText(QRect(textRect.left() + x, textRect.top(), textRect.width() - x, textRect.height()),
                        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, parts[i]);
            x += fm.horizontalAdvance(parts[i]);
        }
        P->restore();
    }

    TCustomListBox *FList;
};

QV_CLASS_IMPL(TCustomListBox)
QV_PUBLISHED(TListBox) {
    PublishCommon(P, "Align Color ParentColor OnClick OnDblClick " QV_COMMON_WIN, clWindow,
                  TOwnProps{
        {"BorderStyle", [&] { P.Prop("BorderStyle", TypeInfo_TBorderStyle(), &TCustomListBox::BorderStyle, &TCustomListBox::SetBorderStyle) .Default(bsSingle); }},
        {"Columns", [&] { P.Int("Columns", &TCustomListBox::Columns, &TCustomListBox::SetColumns, 0); }},
        {"ExtendedSelect", [&] { P.Bool("ExtendedSelect", &TCustomListBox::ExtendedSelect, &TCustomListBox::SetExtendedSelect, true); }},
        {"IntegralHeight", [&] { P.Bool("IntegralHeight", &TCustomListBox::IntegralHeight, &TCustomListBox::SetIntegralHeight, false); }},
        {"ItemHeight", [&] { P.Int("ItemHeight", &TCustomListBox::ItemHeight, &TCustomListBox::SetItemHeight, 16); }},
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
    FItems->OnChange = [this](TObject *) { ItemsChanged(); };
}
TCustomListBox::~TCustomListBox() { FItems->OnChange = nullptr; }

QListWidget *TCustomListBox::List() const { return qobject_cast<QListWidget *>(FHandle); }
TStrings *TCustomListBox::Items() const { return FItems.get(); }
void TCustomListBox::SetItems(TStrings *v) { FItems->Assign(v); }
Integer TCustomListBox::Count() const { return FItems->Count(); }

TCanvas *TCustomListBox::Canvas() {
    if (!FCanvas)
        FCanvas = QtBridge::MakeControlCanvas(this);
    return FCanvas.get();
}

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
    if (FPopupMode) {
        Params.Style = WS_POPUP | WS_BORDER | WS_VSCROLL;
        Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
        Params.WndParent = nullptr;
    }
}

QWidget *TCustomListBox::CreateWidget(const TCreateParams &Params) {
    QtBridge::TWindow<QListWidget> *l;
    if (FPopupMode) {
        l = new QtBridge::TWindow<QListWidget>(this, nullptr);
        l->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
        l->setAttribute(Qt::WA_ShowWithoutActivating);
        l->setFocusPolicy(Qt::NoFocus);
        // Drawn as focused although it never has the focus.
        QPalette pal = l->palette();
        pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
        pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     pal.color(QPalette::Active, QPalette::HighlightedText));
        l->setPalette(pal);
    } else {
        l = new QtBridge::TWindow<QListWidget>(this);
    }
    l->setItemDelegate(new TListBoxDelegate(this, l));
    l->setSelectionMode(FMultiSelect ? (FExtendedSelect ? QAbstractItemView::ExtendedSelection
                                                         : QAbstractItemView::MultiSelection)
                                     : QAbstractItemView::SingleSelection);
    ApplyClassicFrame(l, Params);
    l->setUniformItemSizes(FStyle != lbOwnerDrawVariable);
    if (FColumns > 0) {
        // Items run down each column, then on in the next; the list scrolls sideways.
        l->setFlow(QListView::TopToBottom);
        l->setWrapping(true);
        l->setResizeMode(QListView::Adjust);
    }
    for (Integer i = 0; i < FItems->Count(); ++i)
        l->addItem(FItems->Get(i));
    if (FItemIndex >= 0 && FItemIndex < l->count())
        l->setCurrentRow(FItemIndex);
    QObject::connect(l, &QListWidget::currentRowChanged, l, [this](int row) {
        if (FSyncing)
            return;
        FItemIndex = row;
        QtBridge::Guard([this] { Perform(CN_COMMAND, MAKEWPARAM(0, LBN_SELCHANGE), LPARAM(FHandle)); });
    });
    QObject::connect(l, &QListWidget::itemDoubleClicked, l, [this](QListWidgetItem *) {
        QtBridge::Guard([this] { Perform(CN_COMMAND, MAKEWPARAM(0, LBN_DBLCLK), LPARAM(FHandle)); });
    });
    return l;
}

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
    const QSignalBlocker block(l);
    l->clear();
    for (Integer i = 0; i < FItems->Count(); ++i)
        l->addItem(FItems->Get(i));
    if (FItemIndex >= FItems->Count())
        FItemIndex = -1;
    l->setCurrentRow(FItemIndex);
    FSyncing = false;
}

Integer TCustomListBox::ItemIndex() const {
    if (QListWidget *l = List())
        FItemIndex = l->currentRow();
    return FItemIndex;
}

void TCustomListBox::SetItemIndex(Integer v) {
    if (ComponentState().Contains(csLoading) || ComponentState().Contains(csReading)) {
        FItemIndex = v;
        return;
    }
    if (v < -1 || v >= FItems->Count())
        v = -1;
    FItemIndex = v;
    if (QListWidget *l = List()) {
        FSyncing = true;
        const QSignalBlocker block(l);
        if (v < 0) {
            l->setCurrentRow(-1);
            l->clearSelection();
        } else {
            l->setCurrentRow(v);
        }
        FSyncing = false;
    }
}

void TCustomListBox::SetColumns(Integer v) {
    v = std::max<Integer>(0, v);
    if (v == FColumns)
        return;
    // Going between one and several columns changes the window's style.
    const bool recreate = (v == 0) != (FColumns == 0);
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
    RecreateWnd();
}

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
    QListWidgetItem *i = l->itemAt(2, 2);
    return i ? l->row(i) : 0;
}
void TCustomListBox::SetTopIndex(Integer v) {
    if (QListWidget *l = List(); l && v >= 0 && v < l->count())
        l->scrollToItem(l->item(v), QAbstractItemView::PositionAtTop);
}

Integer TCustomListBox::ItemAtPos(TPoint Pos, bool Existing) const {
    QListWidget *l = List();
    if (!l)
        return Existing ? -1 : FItems->Count();
    QMargins m = NonClientMargins();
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
    FPopupMode = v;
    // A popup list starts hidden; its owner shows it.
    if (v && !FShowing)
        FVisible = false;
    if (FHandle)
        RecreateWnd();
}

bool TCustomListBox::Showing() const { return FShowing; }

void TCustomListBox::UpdateShowing() {
    if (!FPopupMode) {
        TWinControl::UpdateShowing();
        return;
    }
    bool showing = FVisible;
    if (showing && !FHandle)
        HandleNeeded();
    if (showing != FShowing) {
        FShowing = showing;
        Perform(CM_SHOWINGCHANGED);
    }
}

void TCustomListBox::ApplyBoundsToWindow() {
    if (FPopupMode && FHandle) {
        // Screen coordinates.
        const TWindowPos *wp = PendingWindowPos();
        FHandle->setGeometry(wp ? wp->x : FLeft, wp ? wp->y : FTop, wp ? wp->cx : FWidth, wp ? wp->cy : FHeight);
        return;
    }
    TWinControl::ApplyBoundsToWindow();
    if (FColumns > 0)
        if (QListWidget *l = List())
            l->doItemsLayout();
}

void TCustomListBox::Loaded() {
    TWinControl::Loaded();
    if (FSorted)
        FItems->SetSorted(true);
    SetItemIndex(FItemIndex);
}

void TCustomListBox::Dispatch(TMessage &M) {
    switch (M.Msg) {
    case CM_CTL3DCHANGED:
        TWinControl::Dispatch(M);
        if (FBorderStyle == bsSingle && HandleAllocated())
            RecreateWnd();
        return;
    case CN_COMMAND:
        if (M.WParamHi() == LBN_SELCHANGE) {
            Click();
            return;
        }
        if (M.WParamHi() == LBN_DBLCLK) {
            DblClick();
            return;
        }
        break;
    case WM_GETDLGCODE: M.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; return;
    case LB_GETCOUNT: M.Result = FItems->Count(); return;
    case LB_GETCURSEL: M.Result = ItemIndex(); return;
    case LB_SETCURSEL:
        SetItemIndex(Integer(M.WParam));
        M.Result = ItemIndex();
        return;
    case LB_GETTOPINDEX: M.Result = TopIndex(); return;
    case LB_SETTOPINDEX: SetTopIndex(Integer(M.WParam)); return;
    case LB_GETITEMHEIGHT: M.Result = FItemHeight; return;
    case LB_SETITEMHEIGHT: SetItemHeight(M.LParamLo()); return;
    case LB_FINDSTRING:
    case LB_SELECTSTRING:
    case LB_FINDSTRINGEXACT: {
        // The first item from after WParam (-1: from the start) that begins with / equals the text, wrapping.
        const QString s = M.LParam ? *reinterpret_cast<const QString *>(M.LParam) : QString();
        const Integer n = FItems->Count();
        const Integer start = Integer(M.WParam);
        M.Result = LB_ERR;
        for (Integer k = 1; k <= n; ++k) {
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
    case LB_GETTEXT:
        if (M.LParam && Integer(M.WParam) < FItems->Count())
            *reinterpret_cast<QString *>(M.LParam) = FItems->Get(Integer(M.WParam));
        M.Result = Integer(M.WParam) < FItems->Count() ? FItems->Get(Integer(M.WParam)).size() : LB_ERR;
        return;
    case LB_ADDSTRING:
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

namespace {
// Owner-drawn combo items (the drop-down list's rows) are painted by the combo box's DrawItem on its Canvas.
class TComboItemDelegate : public QStyledItemDelegate {
public:
    TComboItemDelegate(TCustomComboBox *C, QObject *Parent) : QStyledItemDelegate(Parent), FBox(C) {}
    void paint(QPainter *P, const QStyleOptionViewItem &O, const QModelIndex &I) const override {
        TOwnerDrawState st;
        const bool selected = O.state & (QStyle::State_Selected | QStyle::State_MouseOver);
        if (selected)
            st.Include(odSelected);
        if (O.state & QStyle::State_HasFocus)
            st.Include(odFocused);
        if (!(O.state & QStyle::State_Enabled))
            st.Include(odDisabled);
        FBox->PaintItem(P, O.rect, I.row(), st);
    }
    QSize sizeHint(const QStyleOptionViewItem &O, const QModelIndex &I) const override {
        QSize s = QStyledItemDelegate::sizeHint(O, I);
        s.setHeight(FBox->ItemHeightOf(I.row()));
        return s;
    }

private:
    TCustomComboBox *FBox;
};

class TComboWidget : public QtBridge::TWindow<QComboBox> {
public:
    TComboWidget(TCustomComboBox *C) : TWindow(C), FBox(C) {}
    // An owner-drawn combo draws its frame and button here and its edit part through DrawItem.
    void paintEvent(QPaintEvent *e) override {
        if (FBox->Style() != csOwnerDrawFixed && FBox->Style() != csOwnerDrawVariable) {
            QComboBox::paintEvent(e);
            return;
        }
        QStyleOptionComboBox opt;
        initStyleOption(&opt);
        opt.currentText.clear();
        opt.currentIcon = QIcon();
        QRect field;
        {
            QStylePainter sp(this);
            sp.drawComplexControl(QStyle::CC_ComboBox, opt);
            field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
        }
        QPainter p(this);
        TOwnerDrawState st{odComboBoxEdit};
        if (hasFocus()) {
            st.Include(odSelected);
            st.Include(odFocused);
        }
        if (!isEnabled())
            st.Include(odDisabled);
        FBox->PaintItem(&p, field, currentIndex(), st);
    }
    void showPopup() override {
        QtBridge::Guard([this] { FBox->Perform(CN_COMMAND, MAKEWPARAM(0, CBN_DROPDOWN), LPARAM(this)); });
        QComboBox::showPopup();
    }
    void hidePopup() override {
        QComboBox::hidePopup();
        QtBridge::Guard([this] { FBox->Perform(CN_COMMAND, MAKEWPARAM(0, CBN_CLOSEUP), LPARAM(this)); });
    }
    TCustomComboBox *FBox;
};
} // namespace

TCustomComboBox::TCustomComboBox(TComponent *AOwner) : TWinControl(AOwner), FItems(std::make_unique<TStringList>()) {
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

QWidget *TCustomComboBox::CreateWidget(const TCreateParams &) {
    auto *c = new TComboWidget(this);
    c->setEditable(FStyle == csDropDown || FStyle == csSimple);
    if (FStyle == csOwnerDrawFixed || FStyle == csOwnerDrawVariable)
        c->setItemDelegate(new TComboItemDelegate(this, c));
    c->setMaxVisibleItems(FDropDownCount);
    c->setInsertPolicy(QComboBox::NoInsert);
    for (Integer i = 0; i < FItems->Count(); ++i)
        c->addItem(FItems->Get(i));
    c->setCurrentIndex(FItemIndex);
    if (c->isEditable()) {
        c->setEditText(FText);
        if (FMaxLength > 0)
            c->lineEdit()->setMaxLength(FMaxLength);
        QObject::connect(c->lineEdit(), &QLineEdit::textEdited, c, [this](const QString &) {
            QtBridge::Guard([this] { Perform(CN_COMMAND, MAKEWPARAM(0, CBN_EDITCHANGE), LPARAM(FHandle)); });
        });
    }
    QObject::connect(c, qOverload<int>(&QComboBox::activated), c, [this](int index) {
        FItemIndex = index;
        QtBridge::Guard([this] { Perform(CN_COMMAND, MAKEWPARAM(0, CBN_SELCHANGE), LPARAM(FHandle)); });
    });
    return c;
}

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
    FText = v >= 0 ? FItems->Get(v) : (FStyle == csDropDownList ? QString() : FText);
}
TCanvas *TCustomComboBox::Canvas() {
    if (!FCanvas)
        FCanvas = QtBridge::MakeControlCanvas(this);
    return FCanvas.get();
}

void TCustomComboBox::PaintItem(QPainter *Painter, const QRect &Rect, Integer Index, TOwnerDrawState State) {
    TCanvas *c = Canvas();
    QtBridge::AttachCanvas(c, Painter, Rect);
    QtBridge::Guard([&] {
        c->Font()->Assign(FFont.get());
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(State.Contains(odSelected) ? clHighlight : FColor);
        if (State.Contains(odSelected))
            c->Font()->SetColor(clHighlightText);
        if (Index >= 0)
            DrawItem(Index, QRectToRect(Rect), State);
        else
            c->FillRect(QRectToRect(Rect));
    });
    QtBridge::DetachCanvas(c);
}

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
    SetText(QString());
}
void TCustomComboBox::SetNativeText(const QString &v) {
    QComboBox *c = Combo();
    if (!c)
        return;
    const QSignalBlocker block(c);
    if (c->isEditable())
        c->setEditText(v);
    else
        c->setCurrentIndex(c->findText(v));
}
QString TCustomComboBox::NativeText() const {
    QComboBox *c = Combo();
    return c ? c->currentText() : FText;
}
void TCustomComboBox::Change() {
    if (!IsDesigning())
        OnChange(this);
}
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
    SetItemIndex(FItemIndex);
}

void TCustomComboBox::Dispatch(TMessage &M) {
    switch (M.Msg) {
    case CN_COMMAND:
        switch (M.WParamHi()) {
        case CBN_SELCHANGE:
            FText = ItemIndex() >= 0 ? FItems->Get(ItemIndex()) : QString();
            Click();
            Select();
            return;
        case CBN_EDITCHANGE:
            FText = NativeText();
            Change();
            return;
        case CBN_DROPDOWN: DropDown(); return;
        case CBN_CLOSEUP: CloseUp(); return;
        default: break;
        }
        break;
    case WM_GETDLGCODE: M.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; return;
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

// ---------------------------------------------------------------------------------------------------------------
// TScrollBar.

QV_PUBLISHED(TScrollBar) {
    PublishCommon(P, "Align " QV_COMMON_WIN, clWindow,
                  TOwnProps{
        {"Kind", [&] { P.Enum("Kind", &TScrollBar::Kind, &TScrollBar::SetKind, sbHorizontal); }},
        {"LargeChange", [&] { P.Ord("LargeChange", TypeInfo_SmallInt(), &TScrollBar::LargeChange, &TScrollBar::SetLargeChange, 1); }},
        {"Max", [&] { P.Int("Max", &TScrollBar::Max, &TScrollBar::SetMax, 100); }},
        {"Min", [&] { P.Int("Min", &TScrollBar::Min, &TScrollBar::SetMin, 0); }},
        {"PageSize", [&] { P.Int("PageSize", &TScrollBar::PageSize, &TScrollBar::SetPageSize); }},
        {"Position", [&] { P.Int("Position", &TScrollBar::Position, &TScrollBar::SetPosition, 0); }},
        {"SmallChange", [&] { P.Ord("SmallChange", TypeInfo_SmallInt(), &TScrollBar::SmallChange, &TScrollBar::SetSmallChange, 1); }},
        {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true); }},
        {"OnChange", [&] { P.Event("OnChange", &TScrollBar::OnChange); }},
        {"OnScroll", [&] { P.Event("OnScroll", &TScrollBar::OnScroll); }},
                  }, false);
}

TScrollBar::TScrollBar(TComponent *AOwner) : TWinControl(AOwner) {
    FControlStyle = TControlStyle{csFramed, csDoubleClicks, csOpaque};
    FWidth = 121;
    FHeight = 17;
    FTabStop = true;
}

QWidget *TScrollBar::CreateWidget(const TCreateParams &) {
    auto *b = new QtBridge::TWindow<QScrollBar>(this);
    b->setOrientation(FKind == sbHorizontal ? Qt::Horizontal : Qt::Vertical);
    QObject::connect(b, &QAbstractSlider::actionTriggered, b, [this](int action) {
        Word code;
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
        case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
        case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
        case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
        case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
        case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
        case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
        default: return;
        }
        auto *sb = static_cast<QScrollBar *>(FHandle);
        Word pos = Word(sb->sliderPosition());
        QtBridge::Guard([&] {
            Perform(FKind == sbHorizontal ? CN_HSCROLL : CN_VSCROLL, MAKEWPARAM(code, pos), LPARAM(FHandle));
        });
        const QSignalBlocker block(sb);
        sb->setSliderPosition(FPosition);
    });
    QObject::connect(b, &QAbstractSlider::sliderReleased, b, [this] {
        auto *sb = static_cast<QScrollBar *>(FHandle);
        Word pos = Word(sb->sliderPosition());
        QtBridge::Guard([&] {
            Perform(FKind == sbHorizontal ? CN_HSCROLL : CN_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, pos), LPARAM(FHandle));
            Perform(FKind == sbHorizontal ? CN_HSCROLL : CN_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, pos), LPARAM(FHandle));
        });
    });
    return b;
}

void TScrollBar::UpdateWidget() {
    if (auto *b = qobject_cast<QScrollBar *>(FHandle)) {
        const QSignalBlocker block(b);
        b->setOrientation(FKind == sbHorizontal ? Qt::Horizontal : Qt::Vertical);
        b->setRange(FMin, std::max(FMin, FMax - std::max(0, FPageSize - 1)));
        b->setPageStep(std::max(1, FPageSize));
        b->setSingleStep(FSmallChange);
        b->setSliderPosition(FPosition);
    }
}

void TScrollBar::SetKind(TScrollBarKind v) {
    if (v == FKind)
        return;
    FKind = v;
    if (!ComponentState().Contains(csLoading))
        SetBounds(FLeft, FTop, FHeight, FWidth);
    UpdateWidget();
}

void TScrollBar::SetPageSize(Integer v) {
    FPageSize = std::max(0, v);
    UpdateWidget();
}

void TScrollBar::SetParams(Integer APosition, Integer AMin, Integer AMax) {
    if (AMax < AMin || AMax < FPageSize)
        throw EInvalidOperation(QStringLiteral("Scroll bar property out of range"));
    APosition = std::clamp(APosition, AMin, AMax);
    bool changed = APosition != FPosition;
    FMin = AMin;
    FMax = AMax;
    FPosition = APosition;
    UpdateWidget();
    if (changed)
        Change();
}

void TScrollBar::Change() {
    if (!IsDesigning())
        OnChange(this);
}

void TScrollBar::Scroll(TScrollCode ScrollCode, Integer &ScrollPos) {
    if (!IsDesigning())
        OnScroll(this, ScrollCode, ScrollPos);
}

void TScrollBar::Dispatch(TMessage &M) {
    if (M.Msg == CN_HSCROLL || M.Msg == CN_VSCROLL) {
        Integer pos = FPosition;
        TScrollCode code = TScrollCode(std::min<Word>(M.WParamLo(), 8));
        switch (M.WParamLo()) {
        case SB_LINEUP: pos -= FSmallChange; break;
        case SB_LINEDOWN: pos += FSmallChange; break;
        case SB_PAGEUP: pos -= FLargeChange; break;
        case SB_PAGEDOWN: pos += FLargeChange; break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: pos = SmallInt(M.WParamHi()); break;
        case SB_TOP: pos = FMin; break;
        case SB_BOTTOM: pos = FMax; break;
        default: break;
        }
        pos = std::clamp(pos, FMin, FMax);
        Scroll(code, pos);
        SetPosition(pos);
        return;
    }
    TWinControl::Dispatch(M);
}

// ---------------------------------------------------------------------------------------------------------------
// TCustomGroupBox / TGroupBox.

QV_CLASS_IMPL(TCustomGroupBox)
QV_PUBLISHED(TGroupBox) {
    PublishCommon(P, "Align Caption Color ParentColor OnClick OnDblClick " QV_COMMON_WIN, clBtnFace,
                  TOwnProps{
        {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, false); }},
                  });
}

TCustomGroupBox::TCustomGroupBox(TComponent *AOwner) : TWinControl(AOwner) {
    FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks,
                                  csReplicatable};
    FWidth = 185;
    FHeight = 105;
    FColor = clBtnFace;
    FParentColor = true;
}

QWidget *TCustomGroupBox::CreateWidget(const TCreateParams &) {
    auto *g = new QtBridge::TWindow<QGroupBox>(this);
    g->setTitle(FText);
    return g;
}

void TCustomGroupBox::SetNativeText(const QString &v) {
    if (auto *g = qobject_cast<QGroupBox *>(FHandle))
        g->setTitle(v);
}

// Aligned children stay inside the frame, below the caption.
void TCustomGroupBox::AlignControls(TControl *AControl, TRect &Rect) {
    TTextMetric tm = FontTextMetrics(FFont.get());
    Rect.Left += 2;
    Rect.Right -= 2;
    Rect.Bottom -= 2;
    Rect.Top += tm.tmHeight;
    TWinControl::AlignControls(AControl, Rect);
}
