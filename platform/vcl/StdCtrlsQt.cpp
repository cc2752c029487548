// The standard controls' windows: the widgets they are made of, how their parameters reach the widgets, what
// the widgets hold natively, and the delegates and filters the widgets need. The class library's side of each
// control is in StdCtrls*.cpp.
#include "platform/vcl/StdCtrls.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/QtBridge.h"
#include "platform/vcl/StdCtrlsShared.h"
#include "platform/vcl/StdPublish.h"
#include "platform/vcl/WinApi.h"
#include "platform/vcl/WinDraw.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QWidget>

// ---------------------------------------------------------------------------------------------------------------
// What the controls' windows share.

void StdCtrlsShared::ApplyClassicFrame(QFrame *F, const TCreateParams &Params) {
    // The frame is drawn from the widget's own palette, so the platform's edge shades go in there:
    // the first four shade the sunken panel, and WindowText is the colour of the plain box.
    QPalette pal = F->palette();
    pal.setColor(QPalette::Dark, ColorToQColor(clBtnShadow));
    pal.setColor(QPalette::Light, ColorToQColor(clBtnHighlight));
    pal.setColor(QPalette::Shadow, ColorToQColor(cl3DDkShadow));
    pal.setColor(QPalette::Midlight, ColorToQColor(cl3DLight));
    pal.setColor(QPalette::WindowText, ColorToQColor(clWindowFrame));
    F->setPalette(pal);
    // The client edge wins when both bits are set, so the two frames never add up; with neither
    // bit the widget has no frame at all.
    if (Params.ExStyle & WS_EX_CLIENTEDGE)
        F->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    else if (Params.Style & WS_BORDER) {
        F->setFrameStyle(QFrame::Box | QFrame::Plain);
        F->setLineWidth(1);
    } else
        F->setFrameStyle(QFrame::NoFrame);
}

using StdCtrlsShared::ApplyClassicFrame;
using StdCtrlsShared::ApplyPasswordChar;
using StdCtrlsShared::ApplyTextLimit;

// ---------------------------------------------------------------------------------------------------------------
// The scroll bar and the group box.

QWidget *TScrollBar::CreateWidget(const TCreateParams &) {
    auto *b = new QtBridge::TWindow<QScrollBar>(this);
    b->setOrientation(FKind == sbHorizontal ? Qt::Horizontal : Qt::Vertical);
    // Qt emits this signal when the slider position has already moved but the value has not, so
    // the handler sees the proposed position. Actions with no scroll code are dropped without a
    // message.
    QObject::connect(b, &QAbstractSlider::actionTriggered, b, [this](int action) {
        Word code;
        if (!QtBridge::ScrollCodeOf(action, code))
            return;
        auto *sb = static_cast<QScrollBar *>(FHandle);
        Word pos = Word(sb->sliderPosition());
        QtBridge::Guard([&] {
            Perform(FKind == sbHorizontal ? CN_HSCROLL : CN_VSCROLL, MAKEWPARAM(code, pos), LPARAM(FHandle));
        });
        // FPosition, which the message's handlers may have changed, decides where the thumb ends
        // up: Qt takes the slider position as the new value once this handler returns. Signals are
        // blocked so that putting the thumb in place is not itself reported as a move.
        const QSignalBlocker block(sb);
        sb->setSliderPosition(FPosition);
    });
    QObject::connect(b, &QAbstractSlider::sliderReleased, b, [this] {
        auto *sb = static_cast<QScrollBar *>(FHandle);
        // The position is read once, before either message, so both carry the same value even if
        // the first handler moves the bar. SB_ENDSCROLL comes last, and is not sent if the first
        // message throws.
        Word pos = Word(sb->sliderPosition());
        QtBridge::Guard([&] {
            Perform(FKind == sbHorizontal ? CN_HSCROLL : CN_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, pos), LPARAM(FHandle));
            Perform(FKind == sbHorizontal ? CN_HSCROLL : CN_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, pos), LPARAM(FHandle));
        });
    });
    return b;
}

QWidget *TCustomGroupBox::CreateWidget(const TCreateParams &) {
    auto *g = new QtBridge::TWindow<QGroupBox>(this);
    g->setTitle(FText);
    return g;
}

void TCustomGroupBox::SetNativeText(const QString &v) {
    // With no window yet the cast gives null and nothing happens; CreateWidget takes the title
    // from FText later.
    if (auto *g = qobject_cast<QGroupBox *>(FHandle))
        g->setTitle(v);
}

// ---------------------------------------------------------------------------------------------------------------
// Edits and memos.

namespace {
// The glyph a password edit shows for each character.
class TPasswordStyle : public QProxyStyle {
public:
    explicit TPasswordStyle(QChar Glyph) : FGlyph(Glyph) {}
    int styleHint(StyleHint Hint, const QStyleOption *Option, const QWidget *Widget,
                  QStyleHintReturn *Return) const override {
        // Only the password glyph is answered here, as its UTF-16 code; every other hint goes on
        // to the base style, so the edit otherwise looks as before.
        if (Hint == SH_LineEdit_PasswordCharacter)
            return FGlyph.unicode();
        return QProxyStyle::styleHint(Hint, Option, Widget, Return);
    }
    // Compared by ApplyPasswordChar to tell whether the style already on an edit still fits.
    QChar FGlyph;
};

} // namespace

void StdCtrlsShared::ApplyPasswordChar(QLineEdit *E, QChar Glyph) {
    // The style in use is looked up among the edit's direct children before a new one is made, so
    // this can only be the old one.
    auto *style = E->findChild<TPasswordStyle *>(QString(), Qt::FindDirectChildrenOnly);
    // A null glyph means plain text. An installed style stays on the edit, and is used again if
    // the same glyph comes back.
    if (Glyph.isNull()) {
        E->setEchoMode(QLineEdit::Normal);
        return;
    }
    if (!style || style->FGlyph != Glyph) {
        auto *ns = new TPasswordStyle(Glyph);
        // QWidget::setStyle does not take ownership, so the style is made a child of the edit:
        // that frees it with the edit and lets the next call find it.
        ns->setParent(E);
        E->setStyle(ns);
        // The old style goes only after the new one is set, or the edit would for a moment point
        // to a deleted style. On the first call this is null and the delete does nothing.
        delete style;
    }
    E->setEchoMode(QLineEdit::Password);
    E->update();
}

void StdCtrlsShared::ApplyTextLimit(QLineEdit *E, Integer Limit) {
    // A limit of zero or less means 32767. The result is never below the present length, because
    // QLineEdit cuts text that is too long: a limit of 10 on a text of 25 characters gives 25, and
    // 10 takes effect once the text is shorter and the limit is applied again.
    int want = std::max(Limit > 0 ? int(Limit) : 32767, int(E->text().size()));
    if (E->maxLength() == want)
        return;
    // Setting the maximum length makes QLineEdit set its text anew, which clears the modified flag
    // and the selection and moves the cursor. All three are saved first and put back afterwards,
    // and the signals this would cause are held back.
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

QWidget *TCustomEdit::CreateWidget(const TCreateParams &) {
    auto *e = new QtBridge::TWindow<QLineEdit>(this);
    // Only what the user types is an edit (EN_CHANGE); text set by the program is not.
    QObject::connect(e, &QLineEdit::textEdited, e, [this](const QString &) {
        QtBridge::Guard([this] { Perform(CN_COMMAND, MAKEWPARAM(0, EN_CHANGE), LPARAM(FHandle)); });
    });
    return e;
}

// Relies on W being the QLineEdit made by CreateWidget, as the cast is not checked. Limit,
// password glyph, margins and colours are set here and not at creation, so the fields can be
// applied again to an existing widget.
void TCustomEdit::ApplyParamsToWidget(QWidget *W, const TCreateParams &Params) {
    TWinControl::ApplyParamsToWidget(W, Params);
    auto *e = static_cast<QLineEdit *>(W);
    // The edge (sunken with Ctl3D, a line without) is the window's non-client part, drawn by the layer.
    e->setFrame(false);
    // The margins keep the text area clear of the strip in which the edge is drawn, and the
    // property marks the widget as one whose edge is painted for it.
    e->setContentsMargins(NonClientMargins());
    e->setProperty(QtBridge::PaintsEdgeProperty, true);
    e->setReadOnly(FReadOnly);
    ApplyTextLimit(e, FMaxLength);
    ApplyPasswordChar(e, FPasswordChar);
    e->setTextMargins(FLeftMargin, 0, FRightMargin, 0);
    QPalette pal = e->palette();
    pal.setColor(QPalette::Base, ColorToQColor(FColor));
    // A QFont has no colour, so the control's font colour reaches the widget through the palette's
    // Text role.
    pal.setColor(QPalette::Text, ColorToQColor(FFont->Color()));
    e->setPalette(pal);
}

QString TCustomEdit::NativeText() const {
    QLineEdit *e = LineEdit();
    return e ? e->text() : FText;
}

QWidget *TCustomMemo::CreateWidget(const TCreateParams &) {
    auto *t = new QtBridge::TWindow<QPlainTextEdit>(this);
    // The text is filled in before the signal is connected, so the first fill does not count as a
    // change.
    t->setPlainText(FText);
    QObject::connect(t->document(), &QTextDocument::contentsChange, t, [this](int, int removed, int added) {
        // FSyncing is set while SetNativeText replaces the text, so that the program's own changes
        // send no EN_CHANGE; a report in which nothing was removed or added is ignored too.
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
    // Lines wrap only when there is no horizontal scroll bar: FWordWrap with ssVertical wraps at
    // the widget's width, while FWordWrap with ssBoth does not wrap.
    t->setLineWrapMode(FWordWrap && (FScrollBars == ssNone || FScrollBars == ssVertical) ? QPlainTextEdit::WidgetWidth
                                                                                         : QPlainTextEdit::NoWrap);
    // The bars are either always shown or always hidden, never shown on demand, so the text area
    // does not change its size as lines are added.
    t->setVerticalScrollBarPolicy(FScrollBars == ssVertical || FScrollBars == ssBoth ? Qt::ScrollBarAlwaysOn
                                                                                     : Qt::ScrollBarAlwaysOff);
    t->setHorizontalScrollBarPolicy(FScrollBars == ssHorizontal || FScrollBars == ssBoth ? Qt::ScrollBarAlwaysOn
                                                                                         : Qt::ScrollBarAlwaysOff);
    // The two flags are opposites: when the memo does not want tabs, the Tab key moves the focus
    // on.
    t->setTabChangesFocus(!FWantTabs);
    QPalette pal = t->palette();
    pal.setColor(QPalette::Base, ColorToQColor(FColor));
    pal.setColor(QPalette::Text, ColorToQColor(FFont->Color()));
    t->setPalette(pal);
}

QString TCustomMemo::NativeText() const {
    QPlainTextEdit *t = TextEdit();
    // Before the widget exists, the text comes from FLines.
    if (!t) {
        QString s = FLines->Text();
        return s;
    }
    // Lines end with CR LF as the platform's text does.
    QString s = t->toPlainText();
    // The widget separates lines with a single LF, so the result is longer than the widget's text
    // by one character per line break: "a", LF, "b" is 3 characters there and 4 here. Positions in
    // one do not fit the other.
    s.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return s;
}

void TCustomEdit::SetNativeText(const QString &v) {
    if (QLineEdit *e = LineEdit()) {
        FHiddenSelStart = -1;
        // The length limit is for typing: the program's text is never cut.
        if (v.size() > e->maxLength())
            e->setMaxLength(int(v.size()));
        // The maximum length has to be raised before this call, or the text would be cut. setText
        // does not emit textEdited, so the handler connected in CreateWidget sends no EN_CHANGE.
        e->setText(v);
        FModified = false;
    }
}

void TCustomMemo::SetNativeText(const QString &v) {
    FText = v;
    // FLines is brought into line first. A call that arrives while FSyncing is set leaves FLines
    // alone and only updates FText and the widget, so the two sides do not keep setting each
    // other.
    if (!FSyncing) {
        FSyncing = true;
        FLines->SetText(v);
        FSyncing = false;
    }
    if (QPlainTextEdit *t = TextEdit()) {
        // Blocking the widget's signals is not enough: contentsChange comes from the document, a
        // different object, and it is FSyncing that keeps its handler quiet.
        FSyncing = true;
        const QSignalBlocker block(t);
        t->setPlainText(v);
        t->document()->setModified(false);
        FSyncing = false;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Buttons, check boxes and radio buttons.

QWidget *TButton::CreateWidget(const TCreateParams &) {
    auto *b = new QtBridge::TWindow<QPushButton>(this);
    // Inside a dialog Qt makes push buttons auto-default, so that Enter presses whichever has the
    // focus. That is switched off, and only FDefault decides.
    b->setAutoDefault(false);
    b->setDefault(FDefault);
    QObject::connect(b, &QPushButton::clicked, b, [this] {
        QtBridge::Guard([this] { Perform(CN_COMMAND, MAKEWPARAM(0, BN_CLICKED), LPARAM(FHandle)); });
    });
    return b;
}

QWidget *TCustomCheckBox::CreateWidget(const TCreateParams &) {
    auto *b = new QtBridge::TWindow<QCheckBox>(this);
    b->setTristate(FAllowGrayed);
    // States other than cbChecked and cbGrayed show as unchecked.
    b->setCheckState(FState == cbChecked ? Qt::Checked : FState == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
    // The control decides the next state itself (Toggle), the widget only reports the press.
    QObject::connect(b, &QCheckBox::clicked, b, [this] {
        QtBridge::Guard([this] { Perform(CN_COMMAND, MAKEWPARAM(0, BN_CLICKED), LPARAM(FHandle)); });
    });
    return b;
}

QWidget *TRadioButton::CreateWidget(const TCreateParams &) {
    auto *b = new QtBridge::TWindow<QRadioButton>(this);
    // Qt would otherwise uncheck the other radio buttons of the same parent by itself; here the
    // widget leaves its neighbours alone.
    b->setAutoExclusive(false);
    b->setChecked(FChecked);
    QObject::connect(b, &QRadioButton::clicked, b, [this] {
        QtBridge::Guard([this] { Perform(CN_COMMAND, MAKEWPARAM(0, BN_CLICKED), LPARAM(FHandle)); });
    });
    return b;
}

void TButtonControl::SetNativeText(const QString &v) {
    // Push buttons, check boxes and radio buttons all derive from QAbstractButton, so this one
    // method serves the three; without a window it does nothing.
    if (auto *b = qobject_cast<QAbstractButton *>(FHandle))
        b->setText(v);
}

// ---------------------------------------------------------------------------------------------------------------
// List and combo boxes.

// Owner-drawn items are painted by the list box's DrawItem on its Canvas.
class TListBoxDelegate : public QStyledItemDelegate {
public:
    TListBoxDelegate(TCustomListBox *L, QObject *Parent) : QStyledItemDelegate(Parent), FList(L) {}
    void paint(QPainter *P, const QStyleOptionViewItem &O, const QModelIndex &I) const override {
        // These two styles are drawn by Qt, apart from lines with tab characters when TabWidth is
        // set. All other styles go to DrawItem below.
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
        // The canvas draws with the view's painter only between attach and detach; the painter
        // belongs to the view and is good for this paint call only.
        QtBridge::AttachCanvas(c, P, O.rect);
        QtBridge::Guard([&] {
            // Font and brush colour are set afresh for each row, so what DrawItem did to them for
            // one row does not show in the next. The highlight's text colour must follow Assign,
            // which would overwrite it.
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
        Integer h = FList->StoredItemHeight(); // the rows' own measure: ItemHeight asks the rows
        // Only the variable style asks for each row's height. The handler starts from the stored
        // height, so one that leaves h alone keeps it.
        if (FList->Style() == lbOwnerDrawVariable) {
            QtBridge::Guard([&] { FList->OnMeasureItem(FList, I.row(), h); });
        }
        if (FList->Style() != lbStandard)
            s.setHeight(h);
        // In a list with columns each item is as wide as a column, whatever its text, so that the
        // columns line up.
        if (FList->Columns() > 0)
            s.setWidth(FList->ColumnWidth());
        return s;
    }

protected:
    void initStyleOption(QStyleOptionViewItem *O, const QModelIndex &I) const override {
        QStyledItemDelegate::initStyleOption(O, I);
        // A check box on a selected line keeps its white box, so its mark must keep the text colour: in the
        // highlight's text colour it would not show and the line would look unchecked.
        if (O->features & QStyleOptionViewItem::HasCheckIndicator)
            O->showDecorationSelected = false;
    }

private:
    // Tab characters advance to the next stop, TabWidth dialog units (a quarter of the average character) apart.
    void PaintWithTabStops(QPainter *P, const QStyleOptionViewItem &O, const QModelIndex &I, const QString &Text) const {
        // The style draws the item with its text removed, which gives the background, selection
        // and check box; the pieces of text are then painted on top, each at its own stop.
        QStyleOptionViewItem opt = O;
        initStyleOption(&opt, I);
        opt.text.clear();
        const QWidget *w = opt.widget;
        QStyle *style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, P, w);
        const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, w);
        // With a TabWidth of 32 and an average character 6 pixels wide, the stops are 32 * 6 / 4 =
        // 48 pixels apart. The lower bound of 1 keeps the division in the loop from dividing by
        // zero.
        const int stop = std::max(1, int(FList->TabWidth() * FontTextMetrics(FList->Font()).tmAveCharWidth / 4));
        P->save();
        P->setFont(opt.font);
        P->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        const QFontMetrics fm(opt.font);
        // Counted from the left of the text, not of the row. A tab moves to the next stop even
        // from exactly on one: with stops 48 apart, 50 goes to 96 and so does 48. Two tabs in a
        // row give an empty piece between them and so advance twice.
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

namespace {
// A popup list with a sizeable frame (WS_THICKFRAME): its edges and corners are dragged with the left button.
class TPopupFrameSizer : public QObject {
public:
    // The frame owns the sizer, but the constructor does not install it; the creator calls
    // installEventFilter.
    explicit TPopupFrameSizer(QFrame *Frame) : QObject(Frame), FFrame(Frame) {}

protected:
    bool eventFilter(QObject *Watched, QEvent *E) override {
        if (Watched != FFrame)
            return false;
        switch (E->type()) {
        case QEvent::MouseButtonPress: {
            auto *m = static_cast<QMouseEvent *>(E);
            FEdges = EdgesAt(m->position().toPoint());
            if (m->button() != Qt::LeftButton || !FEdges)
                return false;
            // The drag is measured in screen coordinates from the press, since the frame moves
            // under the pointer when its left or top edge is dragged. Returning true keeps the
            // press from the list.
            FStart = m->globalPosition().toPoint();
            FGeometry = FFrame->geometry();
            return true;
        }
        case QEvent::MouseMove: {
            auto *m = static_cast<QMouseEvent *>(E);
            // No drag is going on, so only the cursor changes to show what could be dragged. These
            // moves arrive without a button down only because CreateWidget turns mouse tracking
            // on.
            if (!(m->buttons() & Qt::LeftButton) || !FEdges) {
                const int edges = EdgesAt(m->position().toPoint());
                if (edges)
                    FFrame->setCursor(CursorFor(edges));
                else
                    FFrame->unsetCursor();
                return edges != 0;
            }
            const QPoint d = m->globalPosition().toPoint() - FStart;
            // Each move starts from the geometry at the press, so rounding and limits do not build
            // up. The opposite edge stays put and stops the dragged one: with left 100 and right
            // 299, moving the left edge by 250 gives min(350, 279) = 279.
            QRect g = FGeometry;
            if (FEdges & Left)
                g.setLeft(std::min(g.left() + d.x(), g.right() - kMin));
            if (FEdges & Right)
                g.setRight(std::max(g.right() + d.x(), g.left() + kMin));
            if (FEdges & Top)
                g.setTop(std::min(g.top() + d.y(), g.bottom() - kMin));
            if (FEdges & Bottom)
                g.setBottom(std::max(g.bottom() + d.y(), g.top() + kMin));
            FFrame->setGeometry(g);
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (!FEdges)
                return false;
            FEdges = 0;
            return true;
        default:
            return false;
        }
    }

private:
    // Bits, so that a corner is the sum of its two edges: left and top together are 5.
    enum { Left = 1, Right = 2, Top = 4, Bottom = 8 };
    static constexpr int kMin = 20;
    // A point counts as on an edge when it lies outside the contents, in the strip the frame takes
    // up. Zero means inside.
    int EdgesAt(QPoint P) const {
        const QRect inner = FFrame->contentsRect();
        int e = 0;
        if (P.x() < inner.left())
            e |= Left;
        if (P.x() > inner.right())
            e |= Right;
        if (P.y() < inner.top())
            e |= Top;
        if (P.y() > inner.bottom())
            e |= Bottom;
        return e;
    }
    // Opposite corners share a diagonal cursor. Expects at least one edge, as zero would give the
    // vertical cursor.
    static Qt::CursorShape CursorFor(int E) {
        if (E == (Left | Top) || E == (Right | Bottom))
            return Qt::SizeFDiagCursor;
        if (E == (Right | Top) || E == (Left | Bottom))
            return Qt::SizeBDiagCursor;
        return (E & (Left | Right)) ? Qt::SizeHorCursor : Qt::SizeVerCursor;
    }
    QFrame *FFrame;
    // Edges grabbed at the last press; zero when none are held.
    int FEdges = 0;
    QPoint FStart;
    QRect FGeometry;
};
// Keeps note whether a mouse button is down in the list, so a row chosen with it is told apart from one moved to
// by a key. Keys and the focus coming back end it too: a release can be lost to a modal window opened meanwhile.
// Also keeps the view from making its first row current when it takes the focus with none: a list with no item
// chosen keeps none until the user chooses one. The note lives in the watch, a child of the view, so it goes with
// the view and never outlives or is outlived by the control's fields.
class TMouseInputWatch : public QObject {
public:
    explicit TMouseInputWatch(QAbstractItemView *View) : QObject(View), FView(View) {}
    bool ByMouse() const { return FByMouse; }
    bool eventFilter(QObject *, QEvent *E) override {
        // The filter runs before the view's own focus handling, so the empty index is already set
        // explicitly when the view would look for a row to start with.
        if (E->type() == QEvent::FocusIn && !FView->currentIndex().isValid())
            FView->setCurrentIndex(QModelIndex());
        switch (E->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: FByMouse = true; break;
        case QEvent::MouseButtonRelease:
            // On a release, buttons() holds those still down, so letting go of one of two pressed
            // buttons keeps the note set.
            FByMouse = static_cast<QMouseEvent *>(E)->buttons() != Qt::NoButton;
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::InputMethod:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::Wheel: FByMouse = false; break;
        default: break;
        }
        // The watch only looks on; each event goes on to the view.
        return false;
    }

private:
    // Set by the press before the view handles it, so it already holds when the view reports the
    // new row.
    bool FByMouse = false;
    QAbstractItemView *FView;
};
} // namespace

QWidget *TCustomListBox::CreateWidget(const TCreateParams &Params) {
    QtBridge::TWindow<QListWidget> *l;
    if (FPopupMode) {
        l = new QtBridge::TWindow<QListWidget>(this, nullptr);
        // A frameless tool window that refuses the focus, so opening the list leaves the keyboard
        // where it was.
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
    // The view does not take ownership of a delegate, so the list is given as its parent.
    l->setItemDelegate(new TListBoxDelegate(this, l));
    // FExtendedSelect matters only together with FMultiSelect.
    l->setSelectionMode(FMultiSelect ? (FExtendedSelect ? QAbstractItemView::ExtendedSelection
                                                         : QAbstractItemView::MultiSelection)
                                     : QAbstractItemView::SingleSelection);
    ApplyClassicFrame(l, Params);
    if (FPopupMode && (Params.Style & WS_THICKFRAME)) {
        // A sizeable frame, as a thick-framed popup window has.
        l->setFrameStyle(QFrame::Panel | QFrame::Raised);
        // The width of the frame is also the strip that TPopupFrameSizer lets the user grab. It
        // has to be set after ApplyClassicFrame, which picks a frame of its own.
        l->setLineWidth(3);
        l->setMouseTracking(true);
        l->installEventFilter(new TPopupFrameSizer(l));
    }
    // With uniform sizes the view measures one row and uses it for all, which would be wrong where
    // each row has its own height.
    l->setUniformItemSizes(FStyle != lbOwnerDrawVariable);
    if (FColumns > 0) {
        // Items run down each column, then on in the next; the list scrolls sideways.
        l->setFlow(QListView::TopToBottom);
        l->setWrapping(true);
        l->setResizeMode(QListView::Adjust);
    }
    for (Integer i = 0; i < FItems->Count(); ++i)
        l->addItem(FItems->Get(i));
    // Done before currentRowChanged is connected, so filling the list and choosing the first row
    // neither notify nor change FItemIndex. An index out of range chooses nothing.
    if (FItemIndex >= 0 && FItemIndex < l->count())
        l->setCurrentRow(FItemIndex);
    auto *watch = new TMouseInputWatch(l);
    l->installEventFilter(watch);
    // Both are watched because mouse events go to the viewport, while keys and focus go to the
    // list itself.
    l->viewport()->installEventFilter(watch);
    QObject::connect(l, &QListWidget::currentRowChanged, l, [this, watch](int row) {
        if (FSyncing)
            return;
        // Stored before any message goes out, and for mouse choices too, so handlers find the new
        // index.
        FItemIndex = row;
        // A row chosen with the mouse is clicked once, when the button comes up (the mouse path clicks every
        // item, the chosen one too); only rows moved to otherwise (keys) notify here. Double clicks come from
        // the mouse path alone, once each.
        if (watch->ByMouse())
            return;
        QtBridge::Guard([this] { Perform(CN_COMMAND, MAKEWPARAM(0, LBN_SELCHANGE), LPARAM(FHandle)); });
    });
    return l;
}

namespace {
// Owner-drawn combo items (the drop-down list's rows) are painted by the combo box's DrawItem on its Canvas.
class TComboItemDelegate : public QStyledItemDelegate {
public:
    TComboItemDelegate(TCustomComboBox *C, QObject *Parent) : QStyledItemDelegate(Parent), FBox(C) {}
    void paint(QPainter *P, const QStyleOptionViewItem &O, const QModelIndex &I) const override {
        TOwnerDrawState st;
        // The row under the mouse is drawn as selected as well, since the drop-down list marks it
        // that way.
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
        // Only the height is the combo box's own; the width stays as Qt measures it.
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
        // Text and icon are taken out so that the style draws only the frame and the button,
        // leaving the field for PaintItem.
        opt.currentText.clear();
        opt.currentIcon = QIcon();
        QRect field;
        {
            // The inner block ends this painter before the next one starts, as a widget can have
            // only one active painter at a time.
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
        // The index is -1 when nothing is chosen, and is passed on as it is.
        FBox->PaintItem(&p, field, currentIndex(), st);
    }
    void showPopup() override {
        // Sent before the list opens, so items changed by the handler are already there when it
        // shows; the close-up message in hidePopup comes after the list is gone.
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

QWidget *TCustomComboBox::CreateWidget(const TCreateParams &) {
    auto *c = new TComboWidget(this);
    // Has to come before lineEdit() is used below, because only an editable combo box has one.
    c->setEditable(FStyle == csDropDown || FStyle == csSimple);
    if (FStyle == csOwnerDrawFixed || FStyle == csOwnerDrawVariable)
        c->setItemDelegate(new TComboItemDelegate(this, c));
    c->setMaxVisibleItems(FDropDownCount);
    // Otherwise Enter in the edit would add the typed text to the widget's rows, which would then
    // no longer match FItems by index.
    c->setInsertPolicy(QComboBox::NoInsert);
    for (Integer i = 0; i < FItems->Count(); ++i)
        c->addItem(FItems->Get(i));
    c->setCurrentIndex(FItemIndex);
    if (c->isEditable()) {
        // Follows setCurrentIndex, which puts the chosen item's text in the edit and would
        // overwrite FText.
        c->setEditText(FText);
        if (FMaxLength > 0)
            c->lineEdit()->setMaxLength(FMaxLength);
        QObject::connect(c->lineEdit(), &QLineEdit::textEdited, c, [this](const QString &) {
            QtBridge::Guard([this] { Perform(CN_COMMAND, MAKEWPARAM(0, CBN_EDITCHANGE), LPARAM(FHandle)); });
        });
    }
    // activated comes only from the user's choice, also when the same item is chosen again, and
    // not from setCurrentIndex, so the program's own changes send no CBN_SELCHANGE.
    QObject::connect(c, qOverload<int>(&QComboBox::activated), c, [this](int index) {
        FItemIndex = index;
        QtBridge::Guard([this] { Perform(CN_COMMAND, MAKEWPARAM(0, CBN_SELCHANGE), LPARAM(FHandle)); });
    });
    return c;
}

QString TCustomComboBox::NativeText() const {
    QComboBox *c = Combo();
    return c ? c->currentText() : FText;
}

void TCustomComboBox::SetNativeText(const QString &v) {
    QComboBox *c = Combo();
    if (!c)
        return;
    // Without this, listeners on the combo box would take the program's text for a change. A box
    // without an edit can only show one of its items: the first that matches exactly, case
    // included, is chosen, and if there is none findText gives -1 and the box shows nothing.
    const QSignalBlocker block(c);
    if (c->isEditable())
        c->setEditText(v);
    else
        c->setCurrentIndex(c->findText(v));
}
