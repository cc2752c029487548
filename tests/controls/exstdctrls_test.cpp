// The button edit and the numeric edit: button geometry and looks, the drop-down list, keys, the numeric filter,
// and the form text of a fresh control.
#include "controls/ExStdCtrls.h"

#include "platform/classes/Filer.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/SysMetrics.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

using namespace ExStdCtrls;

namespace {

// The mask drops the alpha byte, so a sampled pixel can be compared with Rgb() below or, for
// black, with plain 0.
QRgb Px(const QImage &Img, int X, int Y) { return Img.pixel(X, Y) & 0xFFFFFF; }
// TColor keeps red in its low byte and QRgb keeps it in bits 16 to 23, so the outer bytes change
// places: 0xB99D7F becomes 0x7F9DB9. ColorToRGB comes first because system colours such as
// clBtnFace are not RGB values until it resolves them.
QRgb Rgb(TColor C) {
    C = ColorToRGB(C);
    return QRgb(((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF)); }

// Gives a test a shown form holding one active button edit, 150 by 25 pixels at (10, 10). The
// helpers send Qt events straight to a control's widget; sendEvent returns after the event is
// handled, so a test can check the result on its next line.
struct EditOnForm : ::testing::Test {
    TForm *Form = nullptr;
    TButtonEdit *Edit = nullptr;
    // Copied while the fixture is constructed, before SetUp changes the global settings, so
    // TearDown can put back what other tests expect.
    TFormatSettings Saved = FormatSettings;

    void SetUp() override {
        RegisterExStdCtrlsClasses();
        // The numeric filter works with this separator; fixing it keeps the expected texts
        // independent of the machine's locale.
        FormatSettings.DecimalSeparator = u'.';
        Form = new TForm(nullptr, 0);
        Form->SetBounds(0, 0, 300, 200);
        Edit = new TButtonEdit(Form);
        Edit->SetParent(Form);
        Edit->SetBounds(10, 10, 150, 25);
        Form->Show();
        QApplication::processEvents();
        Form->SetActiveControl(Edit);
        QApplication::processEvents();
    }
    void TearDown() override {
        // Events still queued are handled while the form and its controls exist. The edit has the
        // form as its owner and goes with it, so it is not deleted here.
        QApplication::processEvents();
        delete Form;
        FormatSettings = Saved;
    }
    // Text is the character the key produces. Left empty it stands for a pure key such as an
    // arrow; a test that expects a character to arrive must pass it.
    void Key(TWinControl *C, int QtKey, Qt::KeyboardModifiers Mods = Qt::NoModifier, const QString &Text = {}) {
        QKeyEvent press(QEvent::KeyPress, QtKey, Mods, Text);
        QApplication::sendEvent(C->Handle(), &press);
        QKeyEvent release(QEvent::KeyRelease, QtKey, Mods, Text);
        QApplication::sendEvent(C->Handle(), &release);
    }
    // Digits get their own key code ('7' is Qt::Key_0 + 7) and minus has its own; other characters
    // go out as Key_A. The real character travels in the event's text, so this helper suits tests
    // of characters, not of key codes.
    void Type(TWinControl *C, const QString &S) {
        for (QChar ch : S)
            Key(C, ch.unicode() == '-' ? Qt::Key_Minus : ch.isDigit() ? Qt::Key_0 + (ch.unicode() - '0') : Qt::Key_A,
                Qt::NoModifier, QString(ch));
    }
    // At is in widget coordinates, edge included, and may lie outside the widget, which is how the
    // tests imitate a captured mouse. On a release the left button no longer counts as held; on a
    // press or a move it does.
    void Mouse(TWinControl *C, QEvent::Type T, QPoint At) {
        QWidget *w = C->Handle();
        QMouseEvent e(T, At, At, w->mapToGlobal(At), Qt::LeftButton,
                      T == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    void Items(std::initializer_list<const char *> L) {
        Edit->Items()->Clear();
        for (const char *s : L)
            Edit->Items()->Add(QString::fromUtf8(s));
    }
};

// Writes an untouched edit to form text and reads that text into an empty form. Both components
// are named, since the edit is found again by its name.
TEST_F(EditOnForm, FreshControlWritesItsOwnPropertiesAlways) {
    auto *root = new TForm(nullptr, 0);
    root->SetName(QStringLiteral("F"));
    auto *e = new TButtonEdit(root);
    e->SetName(QStringLiteral("BE"));
    e->SetParent(root);
    const QString text = WriteComponentToText(root);
    for (const char *line : {"OnlyNum = False", "ItemIndex = -1", "EditStyle = esButton", "DropDownRows = 8",
                             "ButtonColor = clBtnFace"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line << "\n" << text.toStdString();
    // An empty list leaves no entry in the text, unlike the values above, which are written
    // although nobody set them.
    EXPECT_FALSE(text.contains(QLatin1String("Items.Strings")));
    // The text loads back into an equal control.
    delete root;
    // This form starts without children: the reader has to create the edit from the class name in
    // the text, which relies on the registration in SetUp.
    auto *again = new TForm(nullptr, 0);
    ReadComponentFromText(text, again);
    auto *be = dynamic_cast<TButtonEdit *>(again->FindComponent(QStringLiteral("BE")));
    ASSERT_NE(be, nullptr);
    EXPECT_EQ(be->EditStyle(), esButton);
    EXPECT_EQ(be->DropDownRows(), 8);
    delete again;
}

TEST_F(EditOnForm, ButtonRectangleAndTextMargin) {
    const Integer cx = GetSystemMetrics(SM_CXVSCROLL);
    // With Ctl3D the edge takes two pixels on each side, so the client area is 146 by 21. For a
    // scroll bar width of 17 the button runs from 128 to 146, one pixel wider than the scroll bar,
    // hence the cx + 1 margin below. Without Ctl3D it is 17 wide and the margin is 17.
    EXPECT_EQ(Edit->GetButtonRect(), TRect(150 - cx - 5, 0, 150 - 4, Edit->Height() - 4));
    // EM_GETMARGINS packs the left margin in the low word and the right one in the high word; the
    // shift picks the right one.
    EXPECT_EQ(Edit->Perform(EM_GETMARGINS) >> 16, cx + 1) << "text never runs under the button";
    Edit->SetCtl3D(false);
    EXPECT_EQ(Edit->GetButtonRect(), TRect(150 - cx, 0, 150, Edit->Height()));
    // A font change keeps the margin for the button.
    Edit->Font()->SetSize(14);
    EXPECT_EQ(Edit->Perform(EM_GETMARGINS) >> 16, cx);
}

TEST_F(EditOnForm, PaintsChevronEllipsisAndFrames) {
    Edit->SetEditStyle(esCombo);
    QApplication::processEvents();
    // The grabbed image includes the control's border, while GetButtonRect counts from the client
    // area, so the samples add the border's width.
    QImage img = Edit->Handle()->grab().toImage();
    const TRect r = Edit->GetButtonRect();
    const int ox = 2, oy = 2; // the sunken edge
    EXPECT_EQ(Px(img, ox + r.Left, oy + r.Top + 3), Rgb(TColor(0xB99D7F))) << "frame with Ctl3D";
    EXPECT_EQ(Px(img, ox + r.Left + 3, oy + r.Top + 3), Rgb(clBtnFace)) << "face";
    // Centres a glyph 8 wide and 5 high in the button: for a button from 128 to 146 and 21 high
    // this gives x0 = 133 and y0 = 8.
    const Integer x0 = r.Left + (r.Right - r.Left - 8) / 2, y0 = r.Top + (r.Bottom - r.Top - 5) / 2;
    EXPECT_EQ(Px(img, ox + x0, oy + y0), Rgb(clNavy));
    // The glyph has two colours. Four columns in, row 3 is aqua while row 2 just above it is navy,
    // which pins down its shape as well as its place.
    EXPECT_EQ(Px(img, ox + x0 + 4, oy + y0 + 3), Rgb(clAqua));
    EXPECT_EQ(Px(img, ox + x0 + 4, oy + y0 + 2), Rgb(clNavy));

    Edit->SetEditStyle(esButton);
    Edit->SetCtl3D(false);
    QApplication::processEvents();
    img = Edit->Handle()->grab().toImage();
    const TRect b = Edit->GetButtonRect();
    // The dots' spacing grows with the button, and the lower limit of 1 keeps them apart on a very
    // narrow one. A flat button 17 wide from 133 gives d = 2 and a centre of 140, so the dots are
    // at 136, 140 and 144 and the gap is sampled at 142.
    const Integer d = std::max<Integer>(1, (b.Right - b.Left) >> 3);
    const Integer cx = b.Left + ((b.Right - b.Left) >> 1) - 1, cy = b.Top + ((b.Bottom - b.Top) >> 1) - 1;
    const int o = 1; // the one-pixel border
    for (Integer x : {cx - 2 * d, cx, cx + 2 * d})
        EXPECT_EQ(Px(img, o + x, o + cy), 0u) << x;
    EXPECT_EQ(Px(img, o + cx + d, o + cy), Rgb(clBtnFace)) << "gap between the dots";
    EXPECT_EQ(Px(img, o, o + 5), Rgb(TColor(0x464646))) << "flat frame inside the border";
    EXPECT_EQ(Px(img, o + b.Left, o + 5), 0u) << "black button frame without Ctl3D";
}

TEST_F(EditOnForm, ListHeightFollowsDropDownRows) {
    struct Case {
        Integer Rows, Count, Shown;
    };
    // Fewer items than rows shrink the list to 3, more items stop at 8 rows, and a row count of 0
    // sets no limit, so all 20 show.
    for (const Case &c : {Case{8, 3, 3}, Case{8, 20, 8}, Case{0, 20, 20}}) {
        Edit->Items()->Clear();
        for (Integer i = 0; i < c.Count; ++i)
            Edit->Items()->Add(QStringLiteral("entry %1").arg(i));
        Edit->SetDropDownRows(c.Rows);
        Edit->DropDown();
        ASSERT_NE(Edit->DropList(), nullptr);
        ASSERT_TRUE(Edit->DropList()->HandleAllocated());
        EXPECT_TRUE(Edit->DropList()->Handle()->isVisible()) << "the list's window is on the screen";
        // Two pixels come on top of the rows' own height.
        EXPECT_EQ(Edit->DropList()->Height(), Edit->DropList()->ItemHeight() * c.Shown + 2) << c.Rows << c.Count;
        EXPECT_GE(Edit->DropList()->Width(), Edit->Width());
        Edit->CloseUp(false);
        // DropList is null while the list is closed, so the next round has to fetch it again after
        // DropDown.
        EXPECT_EQ(Edit->DropList(), nullptr);
    }
}

TEST_F(EditOnForm, ListGoesAboveNearTheScreenBottom) {
    Items({"a", "b", "c"});
    const Integer screenH = GetSystemMetrics(SM_CYSCREEN);
    // The form's top is 80 pixels above the screen's bottom and the edit ends at least 35 below
    // that top, which leaves 45 pixels at most for a list underneath.
    Form->SetTop(screenH - 80);
    QApplication::processEvents();
    Edit->DropDown();
    // Left and Top of the edit count from its parent, so the form does the conversion. The list's
    // lower end must meet this point.
    const TPoint p = Form->ClientToScreen(TPoint{Edit->Left(), Edit->Top()});
    EXPECT_EQ(Edit->DropList()->Top(), p.Y - Edit->DropList()->Height());
    EXPECT_EQ(Edit->DropList()->Left(), p.X);
    Edit->CloseUp(false);
}

TEST_F(EditOnForm, ComboKeysStepOpenAcceptAndCancel) {
    Edit->SetEditStyle(esCombo);
    Items({"Alpha", "Beta", "Gamma"});
    Edit->SetText(QStringLiteral("none"));
    // The position comes from the text. "none" matches no item, so Up has nowhere to go, while
    // Down starts at the first item.
    Key(Edit, Qt::Key_Up);
    EXPECT_EQ(Edit->Text(), QStringLiteral("none")) << "Up on a text not in Items";
    Key(Edit, Qt::Key_Down);
    EXPECT_EQ(Edit->Text(), QStringLiteral("Alpha"));
    EXPECT_TRUE(Edit->Modified());
    Edit->SetText(QStringLiteral("gamma"));
    EXPECT_EQ(Edit->ItemIndex(), 2) << "case ignored";
    // At the last item the text is left alone altogether: it even keeps its lower-case spelling.
    Key(Edit, Qt::Key_Down);
    EXPECT_EQ(Edit->Text(), QStringLiteral("gamma")) << "no wrap at the end";

    // Counts the closings, accepted or not: the ones by Alt+Down, Enter and Escape below make
    // three.
    int closed = 0;
    Edit->OnCloseUp = [&](TObject *) { ++closed; };
    Edit->SetText(QStringLiteral("beta"));
    Key(Edit, Qt::Key_Down, Qt::AltModifier);
    ASSERT_NE(Edit->DropList(), nullptr);
    EXPECT_EQ(Edit->DropList()->ItemIndex(), 1) << "preselects the text";
    Key(Edit, Qt::Key_Down);
    EXPECT_EQ(Edit->DropList()->ItemIndex(), 2) << "arrows move the list";
    EXPECT_EQ(Edit->Text(), QStringLiteral("beta"));
    Key(Edit, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(Edit->DropList(), nullptr);
    EXPECT_EQ(Edit->Text(), QStringLiteral("beta")) << "Alt+Down closes without accepting";
    Key(Edit, Qt::Key_Down, Qt::AltModifier);
    // The list reopens on "beta" at index 1, Down moves to 2, and Enter takes over the item with
    // its own spelling.
    Key(Edit, Qt::Key_Down);
    Key(Edit, Qt::Key_Return);
    EXPECT_EQ(Edit->Text(), QStringLiteral("Gamma"));
    Key(Edit, Qt::Key_Down, Qt::AltModifier);
    Key(Edit, Qt::Key_Up);
    Key(Edit, Qt::Key_Escape);
    EXPECT_EQ(Edit->Text(), QStringLiteral("Gamma"));
    EXPECT_EQ(closed, 3);
    // A cancel-mode notice with nothing open fires nothing.
    Edit->Perform(CM_CANCELMODE, 0, 0);
    EXPECT_EQ(closed, 3);
    // Closing must also give up the mouse capture the open list relied on, or later clicks would
    // still go to the edit.
    EXPECT_EQ(GetCaptureControl(), nullptr);
}

TEST_F(EditOnForm, ComboMouseOpensAndAReleaseOverTheListAccepts) {
    Edit->SetEditStyle(esCombo);
    Items({"one", "two", "three"});
    int clicks = 0;
    Edit->OnEditButtonClick = [&](TObject *) { ++clicks; };
    const TRect b = Edit->GetButtonRect();
    // Four pixels into the button, plus two for the sunken edge, because the event counts from the
    // widget's corner.
    const QPoint in(b.Left + 4 + 2, 6);
    Mouse(Edit, QEvent::MouseButtonPress, in);
    ASSERT_NE(Edit->DropList(), nullptr);
    Mouse(Edit, QEvent::MouseButtonRelease, in);
    EXPECT_EQ(clicks, 0) << "the combo button fires no OnEditButtonClick";
    // A release that is still over the button leaves the list open, so a plain click is enough to
    // open it.
    ASSERT_NE(Edit->DropList(), nullptr);
    // The edit holds the capture: movement over the list selects, a release there accepts.
    TPopupListbox *list = Edit->DropList();
    // One row height plus 2 lies in the second row, "two". The point goes through screen
    // coordinates because the events are sent to the edit, not to the list; the + 2 at the events
    // below is the edit's edge again.
    const TPoint screen = list->ClientToScreen(TPoint{5, list->ItemHeight() * 1 + 2});
    const TPoint at = Edit->ScreenToClient(screen);
    Mouse(Edit, QEvent::MouseMove, QPoint(at.X + 2, at.Y + 2));
    EXPECT_EQ(list->ItemIndex(), 1);
    Mouse(Edit, QEvent::MouseButtonRelease, QPoint(at.X + 2, at.Y + 2));
    EXPECT_EQ(Edit->DropList(), nullptr);
    EXPECT_EQ(Edit->Text(), QStringLiteral("two"));
    // A press outside edit and list closes without accepting.
    Edit->DropDown();
    // The list lines up with the edit's left side, so an x of -5 misses both.
    Mouse(Edit, QEvent::MouseButtonPress, QPoint(-5, 120));
    EXPECT_EQ(Edit->DropList(), nullptr);
    EXPECT_EQ(Edit->Text(), QStringLiteral("two"));
}

TEST_F(EditOnForm, ButtonStyleClicksAndCtrlKeys) {
    int clicks = 0;
    Edit->OnEditButtonClick = [&](TObject *) { ++clicks; };
    Edit->SetText(QStringLiteral("abc"));
    const TRect b = Edit->GetButtonRect();
    // A fresh edit has the esButton style, so no style is set here. The press shows the button as
    // down, and after the release over it one click has been counted.
    Mouse(Edit, QEvent::MouseButtonPress, QPoint(b.Left + 6, 6));
    EXPECT_TRUE(Edit->ButtonDown());
    Mouse(Edit, QEvent::MouseButtonRelease, QPoint(b.Left + 6, 6));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(Edit->ButtonDown());
    Key(Edit, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(clicks, 2);
    Key(Edit, Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(clicks, 2) << "Ctrl+Shift+Enter";
    Key(Edit, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(Edit->Text(), QStringLiteral("abc")) << "no Enter character";
    // Ctrl+Delete clears the whole text, wherever the caret is.
    Key(Edit, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Edit->Text(), QString());
}

TEST_F(EditOnForm, NumericFilter) {
    Edit->SetOnlyNum(true);
    Edit->SetText(QString());
    // Minus is a switch for the sign, not a character to insert, and an empty text has no number
    // to switch.
    Type(Edit, QStringLiteral("-"));
    EXPECT_EQ(Edit->Text(), QString()) << "minus on an empty text";
    Type(Edit, QStringLiteral("12a"));
    EXPECT_EQ(Edit->Text(), QStringLiteral("12"));
    Edit->SetSelStart(0);
    // Adding the sign moves the caret along with the digits, from 0 to 1. Removing it again below
    // would take a caret at 0 to -1, so it is held at 0.
    Type(Edit, QStringLiteral("-"));
    EXPECT_EQ(Edit->Text(), QStringLiteral("-12"));
    EXPECT_EQ(Edit->SelStart(), 1);
    Edit->SetSelStart(0);
    Type(Edit, QStringLiteral("-"));
    EXPECT_EQ(Edit->Text(), QStringLiteral("12"));
    EXPECT_EQ(Edit->SelStart(), 0) << "the caret never goes before the start";
    Edit->SetSelStart(2);
    Key(Edit, Qt::Key_Comma, Qt::NoModifier, QStringLiteral(","));
    EXPECT_EQ(Edit->Text(), QStringLiteral("12.")) << "',' becomes the separator";
    Key(Edit, Qt::Key_Period, Qt::NoModifier, QStringLiteral("."));
    EXPECT_EQ(Edit->Text(), QStringLiteral("12.")) << "a second separator";
    // Pasting: only what the filter could type.
    Edit->SetText(QStringLiteral("5"));
    Edit->SetSelStart(1);
    Clipboard()->SetAsText(QStringLiteral("x7"));
    // A clip with one unsuitable character is refused whole: dropping just the "x" would have
    // given "57". The caret stays at 1, so "25" then goes in behind the 5.
    Edit->PasteFromClipboard();
    EXPECT_EQ(Edit->Text(), QStringLiteral("5"));
    Clipboard()->SetAsText(QStringLiteral("25"));
    Edit->PasteFromClipboard();
    EXPECT_EQ(Edit->Text(), QStringLiteral("525"));
}

TEST_F(EditOnForm, ExEditSwallowsEnterAfterOnKeyPressAndSwitchesPassword) {
    auto *e = new TExEdit(Form);
    e->SetParent(Form);
    e->SetBounds(10, 60, 120, 21);
    e->SetOnlyNum(true);
    QString seen;
    // The handler runs before the filter and before Enter is swallowed, so it records three keys
    // although just the digit reaches the text.
    e->OnKeyPress = [&](TObject *, QChar &k) { seen += k; };
    Form->SetActiveControl(e);
    Key(e, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    Key(e, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
    Key(e, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(seen, QStringLiteral("a1\r")) << "OnKeyPress sees the unfiltered keys";
    EXPECT_EQ(e->Text(), QStringLiteral("1"));
    e->SetPassword(true);
    EXPECT_EQ(e->PasswordChar(), QChar(u'*'));
    e->SetPassword(false);
    // A password character of 0 means the text is shown as it is.
    EXPECT_EQ(e->PasswordChar(), QChar(0));
    e->SetCtl3D(false);
    QApplication::processEvents();
    const QImage img = e->Handle()->grab().toImage();
    // Without a button the flat frame is found on both sides, one pixel in from the border:
    // columns 1 and 118 of 120.
    EXPECT_EQ(Px(img, 1, 5), Rgb(TColor(0x464646)));
    EXPECT_EQ(Px(img, e->Width() - 2, 5), Rgb(TColor(0x464646)));
}

} // namespace
