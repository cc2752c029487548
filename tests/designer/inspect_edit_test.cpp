// The inspector's value edit and its drop-down list on a shown form: numbers-only typing, the drop-down keys and
// mouse, the list's size, place and window, the dialog button, Enter, the look of button and frame.
#include "designer/InspectEdit.h"

#include "platform/classes/Colors.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/SysMetrics.h"
#include "platform/vcl/WinApi.h"
#include "platform/vcl/WinDraw.h"

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Inspect;

namespace {

// Drops the alpha byte, so pixels compare as plain 0xRRGGBB with the results of Rgb.
QRgb Px(const QImage &Img, int X, int Y) { return Img.pixel(X, Y) & 0xFFFFFF; }
// Resolves system colours such as clBtnFace first, then swaps the outer bytes, because TColor
// keeps red in the lowest byte and QRgb in the third. clYellow, 0x00FFFF, becomes 0xFFFF00.
QRgb Rgb(TColor C) {
    C = ColorToRGB(C);
    return QRgb(((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF));
}

// Gives every test its own shown form with a focused edit of 150 by 18 pixels, and helpers that
// send real Qt events to the edit's window, so the tests go through the same message path as a
// user's input.
struct ValueEdit : ::testing::Test {
    TForm *Form = nullptr;
    TInplaceEdit *Edit = nullptr;
    // Copied when the fixture is constructed, before SetUp changes the separator, and put back in
    // TearDown, so the global setting does not leak into other tests.
    TFormatSettings Saved = FormatSettings;

    void SetUp() override {
        // A comma, whatever the machine uses, so that turning a typed "." into the separator can
        // be seen.
        FormatSettings.DecimalSeparator = u',';
        Form = new TForm(nullptr, 0);
        Form->SetBounds(20, 20, 300, 200);
        Edit = new TInplaceEdit(Form);
        Edit->SetCtl3D(false);
        Edit->SetParent(Form);
        Edit->SetBounds(10, 10, 150, 18);
        Form->Show();
        // Lets the window finish showing before the edit is given the focus.
        QApplication::processEvents();
        Form->SetActiveControl(Edit);
        QApplication::processEvents();
    }
    void TearDown() override {
        QApplication::processEvents();
        // The edit has the form as its owner and goes with it.
        delete Form;
        FormatSettings = Saved;
    }
    // Sends press and release directly, then runs the queue, so posted character messages have
    // arrived on return. The character comes from Text, not from the key code, which is why Enter
    // is sent with a "\r" and plain arrows with nothing.
    void Key(int QtKey, Qt::KeyboardModifiers Mods = Qt::NoModifier, const QString &Text = {}) {
        QKeyEvent press(QEvent::KeyPress, QtKey, Mods, Text);
        QApplication::sendEvent(Edit->Handle(), &press);
        QKeyEvent release(QEvent::KeyRelease, QtKey, Mods, Text);
        QApplication::sendEvent(Edit->Handle(), &release);
        QApplication::processEvents();
    }
    void Char(QChar C) {
        // Letters all share Key_A; the character typed is the one passed as text.
        const int k = C.isDigit() ? Qt::Key_0 + (C.unicode() - '0')
                      : C == u'-' ? Qt::Key_Minus
                      : C == u',' ? Qt::Key_Comma
                      : C == u'.' ? Qt::Key_Period
                      : C.unicode() == 8 ? Qt::Key_Backspace
                                        : Qt::Key_A;
        Key(k, Qt::NoModifier, QString(C));
    }
    // A mouse event at a client point of the edit (the window has a one-pixel border).
    void Mouse(QEvent::Type T, TPoint Client, Qt::MouseButtons Buttons = Qt::LeftButton) {
        QWidget *w = Edit->Handle();
        const QPoint at(Client.X + 1, Client.Y + 1);
        // On a release Qt reports the buttons still held afterwards, so that state is empty even
        // though the left button caused the event.
        QMouseEvent e(T, at, at, w->mapToGlobal(at), Qt::LeftButton,
                      T == QEvent::MouseButtonRelease ? Qt::NoButton : Buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
        QApplication::processEvents();
    }
    void Items(std::initializer_list<const char *> L) {
        Edit->Items()->Clear();
        for (const char *s : L)
            Edit->Items()->Add(QString::fromUtf8(s));
    }
    void Values(Integer N) {
        Edit->Items()->Clear();
        for (Integer i = 0; i < N; ++i)
            Edit->Items()->Add(QStringLiteral("value %1").arg(i));
    }
    // With a scroll bar width of 17 the button spans x 133 to 150 and y 0 to 18, giving (140, 8).
    // Mouse adds the border pixel back and hits (141, 9) in the window.
    TPoint ButtonCentre() {
        const TRect b = Edit->ButtonRect();
        // Window coordinates to client coordinates: the border is one pixel.
        return TPoint{(b.Left + b.Right) / 2 - 1, (b.Top + b.Bottom) / 2 - 1};
    }
};

// Each case sets a text and a caret, types one character and checks both afterwards, since a
// change to the text that loses the caret would spoil further typing.
TEST_F(ValueEdit, NumbersOnlyTyping) {
    Edit->SetNumericOnly(true);
    struct Case {
        const char *Text;
        Integer Caret;
        QChar Typed;
        const char *After;
        Integer CaretAfter;
    } cases[] = {
        {"12", 2, u'a', "12", 2},    // a letter does nothing
        {"12", 2, u'.', "12,", 3},   // "." types the decimal separator
        {"12", 2, u',', "12,", 3},   // so does ","
        {"12,5", 4, u',', "12,5", 4}, // a second separator is dropped
        {"12,5", 4, u'.', "12,5", 4},
        {"12", 2, u'-', "-12", 3},   // "-" puts a sign in front, the caret follows
        {"-12", 3, u'-', "12", 2},   // and takes it away again
        {"-12", 0, u'-', "12", 0},
        {"", 0, u'-', "", 0},        // not in an empty text
        {"12", 2, u'7', "127", 3},   // digits pass
        {"12", 2, QChar(8), "1", 1}, // so does Backspace
    };
    for (const Case &c : cases) {
        Edit->SetText(QString::fromUtf8(c.Text));
        // Set after the text, because the position refers to that text.
        Edit->SetSelectionStart(c.Caret);
        Char(c.Typed);
        EXPECT_EQ(Edit->Text(), QString::fromUtf8(c.After)) << c.Text << " + " << int(c.Typed.unicode());
        // The caret keeps its place among the digits when the sign comes or goes: 2 becomes 3 and
        // 3 becomes 2. At 0 it stays 0, since there is nothing to the left to lose.
        EXPECT_EQ(Edit->SelectionStart(), c.CaretAfter) << c.Text << " + " << int(c.Typed.unicode());
    }
    Edit->SetNumericOnly(false);
    // The same letter that was refused above is accepted once the flag is off.
    Edit->SetText(QStringLiteral("x"));
    Edit->SetSelectionStart(1);
    Char(u'a');
    EXPECT_EQ(Edit->Text(), QStringLiteral("xa")) << "a plain edit types anything";
}

// Walks through the keyboard life of the list: opened and closed by Alt with an arrow, moved by
// plain arrows, accepted by Enter, dropped by Esc. The text changes only on Enter while the list
// is open.
TEST_F(ValueEdit, DropDownKeysOpenTakeAndCancel) {
    Edit->SetButtonKind(ibkDropDown);
    Items({"clBlack", "clMaroon", "clGreen", "clOlive"});
    Edit->SetText(QStringLiteral("clGreen"));
    Key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(Edit->IsDroppedDown());
    TInplaceListbox *list = Edit->DropDownList();
    EXPECT_EQ(list->ItemIndex(), 2) << "the current value is highlighted";
    const TPoint under = Edit->ClientToScreen(TPoint{0, 0});
    // The client origin is one pixel inside the border, so 1 is taken off to get the edit's outer
    // top; the list then starts one pixel below its bottom. With a client origin at 101 and height
    // 18, that is 100 + 18 + 1 = 119.
    EXPECT_EQ(list->Top(), under.Y - 1 + Edit->Height() + 1) << "opens under the edit";
    EXPECT_EQ(list->Left() + list->Width(), under.X - 1 + Edit->Width()) << "right edges line up";
    // While the list is open the edit holds the mouse capture, so clicks on the list or elsewhere
    // arrive at the edit, which decides what they mean.
    EXPECT_EQ(GetCaptureControl(), Edit);

    Key(Qt::Key_Down, Qt::AltModifier);
    EXPECT_FALSE(Edit->IsDroppedDown()) << "Alt+Down again closes";
    EXPECT_EQ(Edit->Text(), QStringLiteral("clGreen"));
    EXPECT_EQ(GetCaptureControl(), nullptr);

    // Reopening starts from the text again, clGreen at index 2, so one Down leads to 3.
    Key(Qt::Key_Down, Qt::AltModifier);
    Key(Qt::Key_Down);
    EXPECT_EQ(Edit->DropDownList()->ItemIndex(), 3) << "arrows move the highlight";
    EXPECT_EQ(Edit->Text(), QStringLiteral("clGreen")) << "and not the text";
    Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_FALSE(Edit->IsDroppedDown());
    EXPECT_EQ(Edit->Text(), QStringLiteral("clOlive")) << "Enter takes the highlighted value";
    EXPECT_TRUE(Edit->Modified());

    Key(Qt::Key_Up, Qt::AltModifier);
    ASSERT_TRUE(Edit->IsDroppedDown()) << "Alt+Up opens as well";
    // Moves the highlight off the current value first; otherwise Esc and Enter would give the same
    // text and the check would prove nothing.
    Key(Qt::Key_Up);
    Key(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    EXPECT_FALSE(Edit->IsDroppedDown());
    EXPECT_EQ(Edit->Text(), QStringLiteral("clOlive")) << "Esc changes nothing";

    // Closed: Up and Down step through the values, stopping at the ends.
    Edit->SetModified(false);
    Key(Qt::Key_Up);
    EXPECT_EQ(Edit->Text(), QStringLiteral("clGreen"));
    EXPECT_TRUE(Edit->Modified());
    Edit->SetText(QStringLiteral("CLBLACK"));
    EXPECT_EQ(Edit->ItemIndex(), 0) << "letter case ignored";
    Edit->SetModified(false);
    // At index 0 there is no step to take, so even the letter case of the typed text is left
    // alone.
    Key(Qt::Key_Up);
    EXPECT_EQ(Edit->Text(), QStringLiteral("CLBLACK"));
    EXPECT_FALSE(Edit->Modified()) << "nothing above the first value";
    Edit->SetText(QStringLiteral("not listed"));
    EXPECT_EQ(Edit->ItemIndex(), -1);
    Key(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(Edit->DropDownList()->ItemIndex(), 0) << "a text not in the list highlights the first";
    // False closes without taking the highlighted value.
    Edit->CloseUp(false);
}

// The highlight goes to the first value that starts with what was typed, ignoring case. Here "al"
// stays on alBottom, "alc" moves to alClient and "alcu" to alCustom.
TEST_F(ValueEdit, TypingInTheOpenListHighlightsTheFirstMatch) {
    Edit->SetButtonKind(ibkDropDown);
    Items({"alBottom", "alClient", "alCustom", "alLeft"});
    Edit->SetText(QString());
    Key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(Edit->IsDroppedDown());
    for (QChar c : QStringLiteral("alcu"))
        Key(Qt::Key_A, Qt::NoModifier, QString(c));
    EXPECT_EQ(Edit->Text(), QStringLiteral("alcu")) << "the edit takes the characters";
    EXPECT_EQ(Edit->DropDownList()->TypedText(), QStringLiteral("alcu"));
    EXPECT_EQ(Edit->DropDownList()->ItemIndex(), 2);
    Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    // Enter replaces the partly typed text with the full value in its listed spelling.
    EXPECT_EQ(Edit->Text(), QStringLiteral("alCustom"));
}

// The rows shown are the smaller of the number of values and DropDownCount, and a scroll bar
// appears only when some values do not fit: 8 values need none, 9 do.
TEST_F(ValueEdit, ListSizeFollowsTheValues) {
    Edit->SetButtonKind(ibkDropDown);
    struct Case {
        Integer Count, Rows;
        bool Bar;
        // Used by the cases that give no value of their own. The last case passes 0, which lifts
        // the limit, so 20 values get 20 rows and no bar.
        Integer DropDownCount = 8;
    } cases[] = {{20, 8, true}, {3, 3, false}, {8, 8, false}, {9, 8, true}, {20, 20, false, 0}};
    for (const Case &c : cases) {
        Values(c.Count);
        Edit->SetDropDownCount(c.DropDownCount);
        Edit->DropDown();
        TInplaceListbox *list = Edit->DropDownList();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->Height(), list->ItemHeight() * c.Rows + 2) << c.Count;
        EXPECT_EQ(list->VisibleItemCount(), c.Rows);
        EXPECT_EQ(list->ScrollBarVisible(SB_VERT), c.Bar) << c.Count;
        EXPECT_EQ(list->ClientHeight(), list->ItemHeight() * c.Rows) << "the border takes the 2 pixels";
        // One pixel into the last visible row: with 8 rows this is y = 7 * height + 1, which must
        // give index 7.
        EXPECT_EQ(list->ItemAt(TPoint{3, list->ItemHeight() * (c.Rows - 1) + 1}), c.Rows - 1) << "the last row shown";
        Edit->CloseUp(false);
    }
    Edit->SetDropDownCount(8);
    // No values: a list still opens, 16 pixels high.
    Edit->Items()->Clear();
    Edit->DropDown();
    EXPECT_EQ(Edit->DropDownList()->Height(), 16);
    Edit->CloseUp(false);
    // The width: the widest value, never past DropDownWidth.
    Items({"a rather long value that does not fit into the edit at all"});
    Edit->SetDropDownWidth(1000);
    Edit->DropDown();
    TInplaceListbox *list = Edit->DropDownList();
    const Integer widest = list->Canvas()->TextWidth(Edit->Items()->Strings(0));
    // The text gets 5 pixels of room, the edit's width is the minimum, and 3 are added at the end.
    // A text 300 wide gives 305 and then 308; a short one under this edit gives 153.
    EXPECT_EQ(list->Width(), std::max(Edit->Width(), widest + 5) + 3);
    Edit->CloseUp(false);
    // The limit cuts the width even though the text needs more.
    Edit->SetDropDownWidth(200);
    Edit->DropDown();
    EXPECT_EQ(Edit->DropDownList()->Width(), 200);
    Edit->CloseUp(false);
}

TEST_F(ValueEdit, ListOpensAboveNearTheScreenBottom) {
    Edit->SetButtonKind(ibkDropDown);
    Values(5);
    // Leaves 60 pixels between the form's top and the screen's bottom edge, too little for five
    // rows under the edit.
    Form->SetTop(GetSystemMetrics(SM_CYSCREEN) - 60);
    QApplication::processEvents();
    Edit->DropDown();
    TInplaceListbox *list = Edit->DropDownList();
    const TPoint top = Edit->ClientToScreen(TPoint{0, 0});
    // One pixel is taken off for the edit's border and one for the gap: with a client origin at
    // 101 the list ends at 99.
    EXPECT_EQ(list->Top() + list->Height(), top.Y - 1 - 1) << "its bottom one pixel above the edit";
    Edit->CloseUp(false);
}

// If the list became the active window, the edit would lose the focus, and losing the focus closes
// the list. The window flags checked here prevent that.
TEST_F(ValueEdit, ListIsAFloatingWindowThatNeverTakesTheFocus) {
    Edit->SetButtonKind(ibkDropDown);
    Values(20);
    Edit->DropDown();
    TInplaceListbox *list = Edit->DropDownList();
    ASSERT_TRUE(list->HandleAllocated());
    QWidget *w = list->Handle();
    EXPECT_TRUE(w->isWindow());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowType(), Qt::ToolTip) << "a window the window system never activates";
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(w->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(w->geometry(), QRect(list->Left(), list->Top(), list->Width(), list->Height())) << "screen coordinates";
    EXPECT_TRUE(list->IsPopupWindow());
    // Client coordinates start inside the list's one-pixel border.
    EXPECT_EQ(list->ClientToScreen(TPoint{0, 0}), (TPoint{list->Left() + 1, list->Top() + 1}));
    EXPECT_TRUE(Edit->Focused()) << "the edit keeps the focus";
    EXPECT_EQ(Form->ControlAtPos(TPoint{list->Left() + 2, list->Top() + 2}, true, true), nullptr)
        << "a floating window is no child under the parent's points";
    Edit->CloseUp(false);
    // Closing hides the window; the widget still exists and can be asked.
    EXPECT_FALSE(w->isVisible());
}

// With 20 values and 8 rows the last possible top index is 12. A page down from 8 therefore ends
// at 12 rather than 16, and a page up from 12 gives 4.
TEST_F(ValueEdit, ListScrollsByLinePageAndThumb) {
    Edit->SetButtonKind(ibkDropDown);
    Values(20);
    Edit->DropDown();
    TInplaceListbox *list = Edit->DropDownList();
    struct Case {
        Word Code;
        Integer From, To;
    } cases[] = {{SB_LINEDOWN, 0, 1}, {SB_LINEUP, 1, 0}, {SB_LINEUP, 0, 0}, {SB_PAGEDOWN, 0, 8},
                 {SB_PAGEDOWN, 8, 12}, {SB_PAGEDOWN, 12, 12}, {SB_LINEDOWN, 12, 12}, {SB_PAGEUP, 12, 4},
                 {SB_PAGEUP, 4, 0}};
    for (const Case &c : cases) {
        list->SetTopIndex(c.From);
        ASSERT_EQ(list->TopIndex(), c.From);
        list->Perform(WM_VSCROLL, c.Code, 0);
        EXPECT_EQ(list->TopIndex(), c.To) << int(c.Code) << " from " << c.From;
        // The scroll bar has to be moved along with the list, or its thumb would show another
        // place than the rows.
        EXPECT_EQ(GetScrollPos(list->Handle(), SB_VERT), c.To);
    }
    // The highlight keeps in view.
    list->SetTopIndex(0);
    // Scrolls just far enough: to make 15 the last of 8 rows the top becomes 15 - 8 + 1 = 8. Going
    // back to 3, above the view, makes 3 the top row.
    list->SetItemIndex(15);
    EXPECT_EQ(list->TopIndex(), 8);
    list->SetItemIndex(3);
    EXPECT_EQ(list->TopIndex(), 3);
    list->SetTopIndex(30);
    EXPECT_EQ(list->TopIndex(), 3) << "beyond the items: nothing";
    // 19 is a valid item, so the call counts, but the top is held at 12 so no empty rows appear;
    // 30 is no item and was ignored.
    list->SetTopIndex(19);
    EXPECT_EQ(list->TopIndex(), 12) << "never past the last full page";
    // One past the last index; the highlight keeps its old place.
    list->SetItemIndex(20);
    EXPECT_EQ(list->ItemIndex(), 3);
    Edit->CloseUp(false);
}

// All mouse events go to the edit, as they would under its mouse capture, with points that lie
// over the list turned into the edit's coordinates.
TEST_F(ValueEdit, MouseOverTheListHighlightsAndAReleaseTakes) {
    Edit->SetButtonKind(ibkDropDown);
    Items({"one", "two", "three"});
    Edit->SetText(QStringLiteral("one"));
    Mouse(QEvent::MouseButtonPress, ButtonCentre());
    ASSERT_TRUE(Edit->IsDroppedDown()) << "a press on the button opens";
    // The button that opened the list is released over the edit, not over an item, so this must
    // neither take a value nor close the list.
    Mouse(QEvent::MouseButtonRelease, ButtonCentre());
    ASSERT_TRUE(Edit->IsDroppedDown()) << "its release keeps the list";
    TInplaceListbox *list = Edit->DropDownList();
    // Goes from the list through the screen to the edit. Two rows down plus 3 pixels lies in the
    // row with index 2, which is "three".
    const TPoint second = Edit->ScreenToClient(list->ClientToScreen(TPoint{5, list->ItemHeight() * 2 + 3}));
    Mouse(QEvent::MouseMove, second, Qt::NoButton);
    EXPECT_EQ(list->ItemIndex(), 2) << "the highlight follows the mouse";
    Mouse(QEvent::MouseButtonPress, second);
    EXPECT_TRUE(Edit->IsDroppedDown());
    Mouse(QEvent::MouseButtonRelease, second);
    EXPECT_FALSE(Edit->IsDroppedDown());
    EXPECT_EQ(Edit->Text(), QStringLiteral("three"));

    // Opened by the keyboard, the list takes a click just the same.
    Key(Qt::Key_Down, Qt::AltModifier);
    list = Edit->DropDownList();
    const TPoint first = Edit->ScreenToClient(list->ClientToScreen(TPoint{5, 2}));
    Mouse(QEvent::MouseMove, first, Qt::NoButton);
    Mouse(QEvent::MouseButtonPress, first);
    Mouse(QEvent::MouseButtonRelease, first);
    EXPECT_EQ(Edit->Text(), QStringLiteral("one"));

    // A press elsewhere closes without taking; a second press on the button closes too.
    Edit->DropDown();
    // A point left of and well below the edit, outside the list too.
    Mouse(QEvent::MouseButtonPress, TPoint{-5, 120});
    EXPECT_FALSE(Edit->IsDroppedDown());
    EXPECT_EQ(Edit->Text(), QStringLiteral("one"));
    Mouse(QEvent::MouseButtonRelease, TPoint{-5, 120});
    Edit->DropDown();
    Mouse(QEvent::MouseButtonPress, ButtonCentre());
    EXPECT_FALSE(Edit->IsDroppedDown());
    Mouse(QEvent::MouseButtonRelease, ButtonCentre());
    // Losing the focus and a foreign cancel-mode notice close it as well.
    Edit->DropDown();
    // The last parameter names the control that caused the notice. The form is someone else, so
    // the list closes; the edit itself, tried next, leaves it open.
    Edit->Perform(CM_CANCELMODE, 0, LPARAM(Form));
    EXPECT_FALSE(Edit->IsDroppedDown());
    Edit->DropDown();
    Edit->Perform(CM_CANCELMODE, 0, LPARAM(Edit));
    EXPECT_TRUE(Edit->IsDroppedDown()) << "the edit's own notice keeps it";
    Edit->Perform(WM_KILLFOCUS, 0, 0);
    EXPECT_FALSE(Edit->IsDroppedDown());
}

// A click counts only if the press, the whole time in between and the release are on the button.
TEST_F(ValueEdit, DialogButtonFiresOnlyWhenReleasedOverIt) {
    Edit->SetButtonKind(ibkEllipsis);
    int clicks = 0;
    Edit->OnButtonClick = [&](TObject *) { ++clicks; };
    const TPoint on = ButtonCentre();
    Mouse(QEvent::MouseButtonPress, on);
    EXPECT_TRUE(Edit->ButtonPressed());
    Mouse(QEvent::MouseButtonRelease, on);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(Edit->ButtonPressed());

    Mouse(QEvent::MouseButtonPress, on);
    Mouse(QEvent::MouseMove, TPoint{5, 5});
    EXPECT_FALSE(Edit->ButtonPressed()) << "leaving the button releases it";
    // Coming back over the button does not press it again, so the release that follows fires
    // nothing.
    Mouse(QEvent::MouseMove, on);
    Mouse(QEvent::MouseButtonRelease, on);
    EXPECT_EQ(clicks, 1) << "pressed, left and released: nothing";

    Mouse(QEvent::MouseButtonPress, TPoint{5, 5});
    EXPECT_FALSE(Edit->ButtonPressed()) << "a press on the text is not the button's";
    Mouse(QEvent::MouseButtonRelease, on);
    EXPECT_EQ(clicks, 1);

    Key(Qt::Key_Return, Qt::ControlModifier, QStringLiteral("\n"));
    EXPECT_EQ(clicks, 2) << "Ctrl+Enter clicks the dialog button";
    Edit->SetButtonKind(ibkNone);
    // The same point hit the button before; with no button kind there is nothing there to hit.
    EXPECT_FALSE(Edit->PointOnButton(on));
}

TEST_F(ValueEdit, ArrowOverTheButtonIBeamOverTheText) {
    Edit->SetButtonKind(ibkDropDown);
    struct Case {
        TPoint At;
        Qt::CursorShape Shape;
    } cases[] = {{ButtonCentre(), Qt::ArrowCursor}, {TPoint{10, 5}, Qt::IBeamCursor}};
    for (const Case &c : cases) {
        // The cursor choice depends on where the pointer really is, so the pointer itself is moved
        // and not just an event sent.
        QCursor::setPos(Edit->Handle()->mapToGlobal(QPoint(c.At.X + 1, c.At.Y + 1)));
        // The leading colons reach the global Mouse function, which the fixture's own Mouse helper
        // hides. Where the pointer cannot be moved the test is skipped, not failed.
        if (::Mouse()->CursorPos() != Edit->ClientToScreen(c.At))
            GTEST_SKIP() << "the platform does not move the pointer";
        // The last parameter packs the hit-test result and the mouse message that led to the
        // request.
        Edit->Perform(WM_SETCURSOR, WPARAM(Edit->Handle()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        EXPECT_EQ(Edit->Handle()->cursor().shape(), c.Shape) << c.At.X;
    }
}

// Enter arrives as a key and would also produce a character. The edit must remove that character,
// so neither OnKeyPress nor the text sees it.
TEST_F(ValueEdit, EnterLeavesNoCharacter) {
    std::vector<int> chars;
    Edit->OnKeyPress = [&](TObject *, QChar &Key) { chars.push_back(Key.unicode()); };
    Edit->SetText(QStringLiteral("abc"));
    Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_TRUE(chars.empty()) << "the character Enter would make never arrives";
    EXPECT_EQ(Edit->Text(), QStringLiteral("abc"));
    TMsg m;
    // Looks without removing: no character may be waiting in the queue to arrive later.
    EXPECT_FALSE(PeekMessage(m, Edit->Handle(), WM_CHAR, WM_CHAR, PM_NOREMOVE));
    // Shows that the recorder works, so the empty list above means something.
    Key(Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    EXPECT_EQ(chars, std::vector<int>{'b'}) << "other keys type as usual";
}

TEST_F(ValueEdit, DiscardPendingCharTakesOneCharacterMessage) {
    // Two characters are queued so that emptying the whole queue would be noticed: the first must
    // go and y must stay.
    PostMessage(Edit->Handle(), WM_CHAR, 'x', 0);
    PostMessage(Edit->Handle(), WM_CHAR, 'y', 0);
    DiscardPendingChar(Edit->Handle());
    TMsg m;
    ASSERT_TRUE(PeekMessage(m, Edit->Handle(), WM_CHAR, WM_CHAR, PM_REMOVE));
    EXPECT_EQ(m.wParam, WPARAM('y'));
    EXPECT_FALSE(PeekMessage(m, Edit->Handle(), WM_CHAR, WM_CHAR, PM_REMOVE));
    DiscardPendingChar(Edit->Handle()); // nothing queued: nothing happens
    // A null window is accepted and does nothing.
    DiscardPendingChar(nullptr);
}

// The first click of a double click lands on the grid, which then puts the edit there, so the
// second arrives at the edit as a single press. The edit compares its time with the grid click to
// recognise the pair.
TEST_F(ValueEdit, PressSoonAfterAGridClickIsADoubleClick) {
    int doubles = 0;
    Edit->OnDblClick = [&](TObject *) { ++doubles; };
    // 0 stands for "no grid click", as the checks below show, so a message time of 0 is replaced
    // by 1.
    Edit->SetLastGridClick(GetMessageTime() == 0 ? 1 : GetMessageTime());
    QWidget *w = Edit->Handle();
    const QPoint at(20, 5);
    // The press carries a time just after the grid's click.
    QMouseEvent press(QEvent::MouseButtonPress, at, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The Mouse helper sets no time of its own, so these events are built by hand; 100 ms after
    // the click is within the double-click time.
    press.setTimestamp(Edit->LastGridClick() + 100);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    release.setTimestamp(Edit->LastGridClick() + 150);
    QApplication::sendEvent(w, &release);
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(Edit->LastGridClick(), 0u) << "consumed";
    // Too late after the grid's click: a plain press.
    Edit->SetLastGridClick(1000);
    QMouseEvent late(QEvent::MouseButtonPress, at, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    // Half a second past the double-click time. The stored click is cleared by this press too, so
    // it cannot pair with a later one.
    late.setTimestamp(1000 + GetDoubleClickTime() + 500);
    QApplication::sendEvent(w, &late);
    QApplication::sendEvent(w, &release);
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(Edit->LastGridClick(), 0u);
}

// The three hooks take over the row height, the list width and the painting of items; the list
// still adds its own border and the extra 3 pixels.
TEST_F(ValueEdit, OwnerDrawnListUsesTheHooks) {
    Edit->SetButtonKind(ibkDropDown);
    Items({"crDefault", "crArrow", "crCross"});
    std::vector<std::pair<Integer, bool>> painted;
    Edit->ListItemHeightHook = [](TCanvas *) { return 30; };
    Edit->ListWidthHook = [](TCanvas *, Integer Width, const QStringList &Items) {
        return Width + Integer(Items.size()) * 10;
    };
    Edit->PaintListItemHook = [&](Integer Index, const QString &, const TRect &R, TCanvas *C, bool Selected) {
        painted.push_back({Index, Selected});
        C->Brush()->SetColor(clLime);
        C->FillRect(R);
    };
    Edit->SetText(QStringLiteral("crArrow"));
    Edit->DropDown();
    TInplaceListbox *list = Edit->DropDownList();
    // Three rows of 30 plus the border give 92, and the width hook's 3 * 10 gives 150 + 30 + 3 =
    // 183.
    EXPECT_EQ(list->Height(), 3 * 30 + 2);
    EXPECT_EQ(list->Width(), Edit->Width() + 30 + 3);
    EXPECT_EQ(list->ItemRect(1), TRect(0, 30, list->ClientWidth(), 60));
    EXPECT_EQ(list->ItemAt(TPoint{4, 65}), 2);
    // The rows end at 90, so y = 95 is below the last one and gives -1; y = 65 falls in row 2.
    EXPECT_EQ(list->ItemAt(TPoint{4, 95}), -1);
    // Grabbing the window makes it paint, which is what fills painted.
    QImage img = list->Handle()->grab().toImage();
    ASSERT_EQ(painted.size(), 3u);
    EXPECT_EQ(painted[1], (std::pair<Integer, bool>{1, true}));
    EXPECT_FALSE(painted[0].second);
    // In the image the border adds one pixel, so this is client y 40, inside row 1, which runs
    // from 30 to 60.
    EXPECT_EQ(Px(img, 5, 1 + 40), Rgb(clLime));
    EXPECT_EQ(Px(img, 1, 1 + 40), Rgb(Edit->Color())) << "items start one pixel in";
    Edit->CloseUp(false);
}

TEST_F(ValueEdit, PlainListPaintsTheHighlight) {
    Edit->SetButtonKind(ibkDropDown);
    Items({"first", "second"});
    Edit->SetText(QStringLiteral("second"));
    Edit->DropDown();
    TInplaceListbox *list = Edit->DropDownList();
    QImage img = list->Handle()->grab().toImage();
    const Integer h = list->ItemHeight();
    EXPECT_EQ(Px(img, 0, 5), Rgb(clWindowFrame)) << "the border";
    // Samples near the right end of the row, away from the short text, so the pixel shows the
    // background.
    EXPECT_EQ(Px(img, 1 + list->ClientWidth() - 3, 1 + h + h / 2), Rgb(clHighlight));
    EXPECT_EQ(Px(img, 1 + list->ClientWidth() - 3, 1 + h / 2), Rgb(Edit->Color()));
    Edit->CloseUp(false);
}

// The list takes the edit's colour when it opens (the inspector gives its edit the selected-row colour), not the
// window colour; the highlighted item stays in the highlight colour.
TEST_F(ValueEdit, ListItemsPaintOnTheEditsColour) {
    Edit->SetButtonKind(ibkDropDown);
    Items({"first", "second", "third"});
    Edit->SetText(QStringLiteral("first"));
    // Reopens the list for every colour, which shows that the colour is taken over at each opening
    // and not just when the list is created.
    for (TColor colour : {clWindow, clBtnFace, clYellow}) {
        Edit->SetColor(colour);
        Edit->DropDown();
        TInplaceListbox *list = Edit->DropDownList();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->Color(), colour);
        QImage img = list->Handle()->grab().toImage();
        const Integer h = list->ItemHeight(), x = 1 + list->ClientWidth() - 3;
        EXPECT_EQ(Px(img, x, 1 + h / 2), Rgb(clHighlight)) << ColorToString(colour).toStdString();
        // Starts at 1 because item 0 is the current value and is painted in the highlight colour.
        for (Integer i = 1; i < 3; ++i)
            EXPECT_EQ(Px(img, x, 1 + i * h + h / 2), Rgb(colour)) << ColorToString(colour).toStdString() << " item " << i;
        Edit->CloseUp(false);
    }
}

// Checks the flat look pixel by pixel: the frame, the drop-down button with its triangle, then the
// pressed ellipsis button and the text margin that goes with a button.
TEST_F(ValueEdit, ButtonAndFrameLook) {
    const TColor frame = TColor(0x808080);
    Edit->SetFrameColor(frame);
    Edit->SetColor(clBtnFace);
    const Integer v = GetSystemMetrics(SM_CXVSCROLL);
    const Integer w = Edit->Width(), h = Edit->Height();
    // The button area is a strip as wide as a scroll bar at the right end, and is worked out even
    // while no button is set.
    EXPECT_EQ(Edit->ButtonRect(), TRect(w - v, 0, w, h));

    Edit->SetButtonKind(ibkDropDown);
    QApplication::processEvents();
    QImage img = Edit->Handle()->grab().toImage();
    ASSERT_EQ(img.width(), w);
    // Frame open on the left: top, right and bottom in the frame colour, the left in the edit's colour.
    EXPECT_EQ(Px(img, 10, 0), Rgb(frame));
    EXPECT_EQ(Px(img, 10, h - 1), Rgb(frame));
    EXPECT_EQ(Px(img, w - 1, h / 2), Rgb(frame));
    EXPECT_EQ(Px(img, 0, h / 2), Rgb(clBtnFace));
    EXPECT_EQ(Px(img, 0, 0), Rgb(frame)) << "the corners stay framed";
    // The button: a separating line, a white frame, the face, the black triangle.
    EXPECT_EQ(Px(img, w - v - 1, h / 2), Rgb(frame));
    EXPECT_EQ(Px(img, w - v + 1, h / 2), Rgb(clWhite));
    EXPECT_EQ(Px(img, w - v + 2, 2), Rgb(clBtnFace));
    // Centres a triangle 7 pixels wide. With a scroll bar width of 17, a width of 150 and a height
    // of 18, it starts at x = 133 + 5 = 138 and y = 6.
    const Integer tx = w - v + (v - 7) / 2, ty = (h - 5) / 2;
    for (Integer i = 0; i < 4; ++i) {
        // Each row loses one pixel on either side: row 0 covers 138 to 144 and row 3 just 141, in
        // the example above.
        EXPECT_EQ(Px(img, tx + i, ty + i), 0u) << "row " << i << " starts";
        EXPECT_EQ(Px(img, tx + 6 - i, ty + i), 0u) << "row " << i << " ends";
        EXPECT_EQ(Px(img, tx + 7 - i, ty + i), Rgb(clBtnFace)) << "row " << i << " is 7 - 2i wide";
    }
    EXPECT_EQ(Px(img, tx + 3, ty + 4), Rgb(clBtnFace)) << "four rows";

    // The ellipsis, pressed: a silver frame and the dots one pixel lower and to the right.
    Edit->SetButtonKind(ibkEllipsis);
    Mouse(QEvent::MouseButtonPress, ButtonCentre());
    ASSERT_TRUE(Edit->ButtonPressed());
    QApplication::processEvents();
    img = Edit->Handle()->grab().toImage();
    EXPECT_EQ(Px(img, w - v + 1, h / 2), Rgb(clSilver));
    // The dots are squares of v / 8 pixels with gaps of the same size. For v = 17 that is 2, so in
    // a 150 wide edit the middle dot starts at x = 141 and its neighbours at 137 and 145.
    const Integer d = v / 8;
    const Integer x = w - v + v / 2 + 1 - 1, y = h / 2 + 1 - 1;
    for (Integer cx : {x - 2 * d, x, x + 2 * d}) {
        EXPECT_EQ(Px(img, cx, y), 0u) << cx;
        EXPECT_EQ(Px(img, cx + d - 1, y + d - 1), 0u) << cx;
    }
    EXPECT_EQ(Px(img, x + d, y), Rgb(clBtnFace)) << "gap between the dots";
    Mouse(QEvent::MouseButtonRelease, ButtonCentre());

    // The text keeps clear of the button.
    EXPECT_EQ(Edit->Perform(EM_GETMARGINS) >> 16, v);
    // The high word of EM_GETMARGINS is the right margin. It equals the button's width while there
    // is one and falls back to 2 without.
    Edit->SetButtonKind(ibkNone);
    EXPECT_EQ(Edit->Perform(EM_GETMARGINS) >> 16, 2);
}

// With the 3-D look the client area is 2 pixels smaller on every side, and the button is one pixel
// wider than in the flat look: for v = 17 it runs from x = 128 to 146.
TEST_F(ValueEdit, ButtonWithTheThreeDLook) {
    Edit->SetCtl3D(true);
    Edit->SetButtonKind(ibkEllipsis);
    QApplication::processEvents();
    const Integer v = GetSystemMetrics(SM_CXVSCROLL);
    const Integer w = Edit->Width(), h = Edit->Height();
    const TRect b = Edit->ButtonRect();
    EXPECT_EQ(b, TRect(w - v - 5, 0, w - 4, h - 4)) << "inside the sunken edge";
    QImage img = Edit->Handle()->grab().toImage();
    // Added to client coordinates to get image coordinates, since the grabbed image includes the
    // edge.
    const int o = 2; // the sunken edge
    EXPECT_EQ(Px(img, o + b.Left + 3, o + 3), Rgb(clBtnFace)) << "the middle filled";
    EXPECT_EQ(Px(img, o + b.Right - 1, o + b.Bottom - 1), Rgb(cl3DDkShadow)) << "a raised edge";
    EXPECT_NE(Px(img, o + b.Left, o + 5), Rgb(cl3DDkShadow));
    EXPECT_TRUE(Edit->PointOnButton(TPoint{b.Left + 2, 3}));
    EXPECT_FALSE(Edit->PointOnButton(TPoint{b.Left - 2, 3}));
}

TEST_F(ValueEdit, HeightFollowsTheFontAndItemsStep) {
    const TTextMetric tm = FontTextMetrics(Edit->Font());
    Edit->AdjustHeight();
    EXPECT_EQ(Edit->Height(), tm.tmHeight + 6) << "no 3-D look";
    // The height follows this change by itself, without another call of AdjustHeight.
    Edit->SetCtl3D(true);
    EXPECT_EQ(Edit->Height(), tm.tmHeight + 8);
    Items({"a", "b"});
    Edit->SetItemIndex(1);
    EXPECT_EQ(Edit->Text(), QStringLiteral("b"));
    EXPECT_EQ(Edit->SelectionLength(), 1) << "selected whole";
    // Both indexes lie outside the two items, so the text set by index 1 must remain.
    Edit->SetItemIndex(5);
    Edit->SetItemIndex(-1);
    EXPECT_EQ(Edit->Text(), QStringLiteral("b")) << "outside the list: nothing";
    Edit->SetText(QStringLiteral("hello world"));
    Edit->SetSelectionStart(6);
    Edit->SetSelectionLength(5);
    EXPECT_EQ(Edit->SelectedText(), QStringLiteral("world"));
    QChar buf[4];
    // The buffer size includes the closing null, so of "world" three characters fit into four
    // places and the count returned leaves the null out.
    EXPECT_EQ(Edit->CopySelectedText(buf, 4), 3);
    EXPECT_EQ(QString(buf, 3), QStringLiteral("wor"));
    EXPECT_EQ(buf[3], QChar(0));
    Edit->ClearText();
    EXPECT_TRUE(Edit->Text().isEmpty());
}

} // namespace
