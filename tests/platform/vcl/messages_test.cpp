// Messages a control receives for Qt events: order and packing.
#include "platform/vcl/Forms.h"
#include "platform/vcl/KeyMap.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/WinApi.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <new>
#include <vector>

namespace {

// A control that records every message reaching its WindowProc (before the designer and the handlers).
class TRecorder : public TCustomControl {
public:
    // Wraps the WindowProc already in place. Each message is copied into the log before it is
    // handled, so the log shows it as it arrived, without its Result or later changes, and a
    // message sent while another is handled comes after it.
    explicit TRecorder(TComponent *AOwner) : TCustomControl(AOwner) {
        auto inner = WindowProc;
        WindowProc = [this, inner](TMessage &M) {
            Log.push_back(M);
            inner(M);
        };
        // Makes the recorder a stop for the Tab key, which the focus tests rely on.
        SetTabStop(true);
    }
    std::vector<TMessage> Log;
    // Filters the log down to the given kinds, keeping order and repeats, so that a test can
    // compare a sequence without naming unrelated messages. List each kind once: a kind given
    // twice would be added twice for every match.
    std::vector<Cardinal> Only(std::initializer_list<Cardinal> kinds) const {
        std::vector<Cardinal> r;
        for (const TMessage &m : Log)
            for (Cardinal k : kinds)
                if (m.Msg == k)
                    r.push_back(m.Msg);
        return r;
    }
    // Returns the first match, or nullptr. The pointer leads into Log, so it is good only until
    // the next message is recorded or the log is cleared; read it before sending more events.
    const TMessage *Find(Cardinal Msg) const {
        for (const TMessage &m : Log)
            if (m.Msg == Msg)
                return &m;
        return nullptr;
    }
    // The answer to WM_GETDLGCODE; 0 asks for no special keys, leaving Tab to the form.
    LRESULT DlgCode = 0;
    Word KillCharAfter = 0; // a KeyDown of this key removes the WM_CHAR that follows
    Word ZeroKey = 0;       // a KeyDown of this key sets Key to 0

protected:
    // Both hooks act before the inherited handler, while the key message is still being handled.
    // The extra test of Key keeps the default setting of 0 from matching a key that is already 0.
    void KeyDown(Word &Key, TShiftState Shift) override {
        if (Key == KillCharAfter && Key)
            KillMessage(Handle(), WM_CHAR);
        if (Key == ZeroKey && Key)
            Key = 0;
        TCustomControl::KeyDown(Key, Shift);
    }

public:
    void Dispatch(TMessage &M) override {
        // Answered without the inherited handling, so the form sees exactly the flags the test
        // chose.
        if (M.Msg == WM_GETDLGCODE) {
            M.Result = DlgCode;
            return;
        }
        TCustomControl::Dispatch(M);
    }
};

// A shown form with one focused recorder. The form owns the controls, so deleting it ends them
// too.
struct Fixture : ::testing::Test {
    TForm *Form = nullptr;
    TRecorder *Rec = nullptr;
    void SetUp() override {
        Form = new TForm(nullptr, 0);
        Form->SetBounds(10, 10, 300, 200);
        Rec = new TRecorder(Form);
        Rec->SetParent(Form);
        Rec->SetBounds(10, 10, 100, 50);
        Form->Show();
        Rec->SetFocus();
        QApplication::processEvents();
        // Creating, showing and focusing have filled the log by now; each test starts from an
        // empty one.
        Rec->Log.clear();
    }
    void TearDown() override { delete Form; }
    QWidget *W() { return Rec->Handle(); }
    // Sends the event synchronously, so the messages it causes directly are in the log on return.
    // The scan code is the only native value passed on; the native virtual key and modifiers stay
    // 0.
    void Key(QEvent::Type t, int key, Qt::KeyboardModifiers mods, const QString &text, quint32 scan = 0) {
        QKeyEvent e(t, key, mods, scan, 0, 0, text);
        QApplication::sendEvent(W(), &e);
    }
    void Press(int key, Qt::KeyboardModifiers mods, const QString &text, quint32 scan = 0) {
        Key(QEvent::KeyPress, key, mods, text, scan);
        Key(QEvent::KeyRelease, key, mods, text, scan);
    }
    // The point is in the recorder's client coordinates and the global position is derived from
    // it. The last button set is the state after the event: it contains the button on a press and
    // is empty on a release.
    void Mouse(QEvent::Type t, QPoint p, Qt::MouseButton b, Qt::MouseButtons bs, Qt::KeyboardModifiers m = {}) {
        QMouseEvent e(t, QPointF(p), QPointF(W()->mapToGlobal(p)), b, bs, m);
        QApplication::sendEvent(W(), &e);
    }
};

// One row of the key table: the Qt event to send, then the messages and the packing expected from
// it. DownMsg also decides which key-up message is expected.
struct KeyCase {
    const char *Name;
    int QtKey;
    Qt::KeyboardModifiers Mods;
    const char *Text;
    quint32 Scan;
    Cardinal DownMsg;
    Word VK;
    int Char; // -1: no WM_CHAR
    bool AltBit;
};

class KeyTable : public Fixture, public ::testing::WithParamInterface<KeyCase> {
    void SetUp() override {
        Fixture::SetUp();
        // Claims arrows, Tab and all other keys, so that the form does not take any of them as
        // navigation before the recorder gets its WM_ message. It must follow the base SetUp,
        // which creates Rec.
        Rec->DlgCode = DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS;
    }
};

TEST_P(KeyTable, KeyMessagesInOrderWithPacking) {
    const KeyCase &c = GetParam();
    Press(c.QtKey, c.Mods, QString::fromUtf8(c.Text), c.Scan);
    // Each WM_ message is preceded by its CN_ counterpart. The letter row gives CN_KEYDOWN,
    // WM_KEYDOWN, CN_CHAR, WM_CHAR, CN_KEYUP, WM_KEYUP; F10 gives CN_SYSKEYDOWN, WM_SYSKEYDOWN,
    // CN_KEYUP, WM_SYSKEYUP.
    std::vector<Cardinal> expected;
    expected.push_back(c.DownMsg == WM_KEYDOWN ? CN_KEYDOWN : CN_SYSKEYDOWN);
    expected.push_back(c.DownMsg);
    if (c.Char >= 0) {
        expected.push_back(CN_CHAR);
        expected.push_back(WM_CHAR);
    }
    // The notification for a released key is the same for ordinary and system keys; only the WM_
    // message after it differs.
    expected.push_back(CN_KEYUP);
    expected.push_back(c.DownMsg == WM_KEYDOWN ? WM_KEYUP : WM_SYSKEYUP);
    EXPECT_EQ(Rec->Only({CN_KEYDOWN, CN_SYSKEYDOWN, WM_KEYDOWN, WM_SYSKEYDOWN, CN_CHAR, WM_CHAR, CN_KEYUP, WM_KEYUP,
                         WM_SYSKEYUP}),
              expected)
        << c.Name;
    const TMessage *down = Rec->Find(c.DownMsg);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down->CharCode(), c.VK) << c.Name;
    // The Alt bit is separate from the message kind: F10 is a system key without it, and an AltGr
    // character is an ordinary key without it although Qt reports Ctrl and Alt.
    EXPECT_EQ((down->KeyData() & AltMask) != 0, c.AltBit) << c.Name;
    EXPECT_EQ(down->KeyData() & 0xFFFF, 1) << "repeat count " << c.Name;
    if (c.Char >= 0) {
        const TMessage *ch = Rec->Find(WM_CHAR);
        ASSERT_NE(ch, nullptr);
        EXPECT_EQ(int(ch->WParam), c.Char) << c.Name;
    }
    const TMessage *up = Rec->Find(c.DownMsg == WM_KEYDOWN ? WM_KEYUP : WM_SYSKEYUP);
    ASSERT_NE(up, nullptr);
    EXPECT_NE(Cardinal(up->KeyData()) & 0x80000000u, 0u) << "transition bit " << c.Name;
}

const Qt::KeyboardModifiers None = Qt::NoModifier;
// The rows cover where the virtual key and the character come from. With a Cyrillic key the
// expected virtual key is still 'C', found from the control character in one row and from the scan
// code 54 in another, while the plain letter keeps its Cyrillic character 0x0441. Delete carries a
// text in Qt but must give no WM_CHAR.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTable,
    ::testing::Values(
        KeyCase{"letter", Qt::Key_A, None, "a", 0, WM_KEYDOWN, 'A', 'a', false},
        KeyCase{"shifted letter", Qt::Key_A, Qt::ShiftModifier, "A", 0, WM_KEYDOWN, 'A', 'A', false},
        KeyCase{"enter", Qt::Key_Return, None, "\r", 0, WM_KEYDOWN, VK_RETURN, 13, false},
        KeyCase{"ctrl+enter", Qt::Key_Return, Qt::ControlModifier, "", 0, WM_KEYDOWN, VK_RETURN, 10, false},
        KeyCase{"backspace", Qt::Key_Backspace, None, "\b", 0, WM_KEYDOWN, VK_BACK, 8, false},
        KeyCase{"escape", Qt::Key_Escape, None, "\x1b", 0, WM_KEYDOWN, VK_ESCAPE, 27, false},
        KeyCase{"ctrl+c", Qt::Key_C, Qt::ControlModifier, "\x03", 0, WM_KEYDOWN, 'C', 3, false},
        KeyCase{"ctrl+space", Qt::Key_Space, Qt::ControlModifier, " ", 0, WM_KEYDOWN, VK_SPACE, ' ', false},
        KeyCase{"ctrl+c russian layout (key)", 0x0421, Qt::ControlModifier, "\x03", 0, WM_KEYDOWN, 'C', 3, false},
        KeyCase{"ctrl+c russian layout (scan code)", 0x0421, Qt::ControlModifier, "", 54, WM_KEYDOWN, 'C', 3, false},
        KeyCase{"russian letter", 0x0421, None, "с", 54, WM_KEYDOWN, 'C', 0x0441, false},
        KeyCase{"alt+letter", Qt::Key_F, Qt::AltModifier, "f", 0, WM_SYSKEYDOWN, 'F', -1, true},
        KeyCase{"altgr character", Qt::Key_At, Qt::ControlModifier | Qt::AltModifier, "@", 24, WM_KEYDOWN, 'Q', '@',
                false},
        KeyCase{"arrow", Qt::Key_Left, None, "", 0, WM_KEYDOWN, VK_LEFT, -1, false},
        KeyCase{"f10 is a system key", Qt::Key_F10, None, "", 0, WM_SYSKEYDOWN, VK_F10, -1, false},
        KeyCase{"delete", Qt::Key_Delete, None, "\x7f", 0, WM_KEYDOWN, VK_DELETE, -1, false}),
    [](const auto &info) {
        // Test names may hold only letters, digits and underscores and must differ within the
        // suite, so "ctrl+c" becomes "ctrl_c". Two row names that differ only in punctuation would
        // collide. The cast keeps isalnum defined for bytes above 127.
        std::string s = info.param.Name;
        for (char &ch : s)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return s;
    });

TEST_F(Fixture, CharFollowsEvenWhenKeyDownZeroedTheKey) {
    // Clearing Key in the handler does not hold back the character, which is a message of its own.
    Rec->ZeroKey = 'A';
    Press(Qt::Key_A, None, QStringLiteral("a"));
    EXPECT_NE(Rec->Find(WM_CHAR), nullptr);
}

TEST_F(Fixture, KillMessageRemovesTheCharOfEnter) {
    // The recorder removes the pending WM_CHAR from inside KeyDown, so WM_KEYDOWN is logged but
    // the character never arrives.
    Rec->KillCharAfter = VK_RETURN;
    Press(Qt::Key_Return, None, QStringLiteral("\r"));
    EXPECT_EQ(Rec->Find(WM_CHAR), nullptr);
    EXPECT_NE(Rec->Find(WM_KEYDOWN), nullptr);
}

TEST_F(Fixture, TabGoesToTheFormUnlessTheControlWantsIt) {
    // Gives Tab somewhere to go: a second tab stop on the same form.
    auto *other = new TRecorder(Form);
    other->SetParent(Form);
    other->SetBounds(10, 100, 50, 20);
    QApplication::processEvents();
    Rec->Log.clear();
    Press(Qt::Key_Tab, None, QStringLiteral("\t"));
    // The form moved the focus: the control saw only CN_KEYDOWN.
    EXPECT_EQ(Rec->Only({WM_KEYDOWN, WM_CHAR}), std::vector<Cardinal>{});
    EXPECT_EQ(Form->ActiveControl(), other);
    Rec->SetFocus();
    QApplication::processEvents();
    EXPECT_EQ(Form->ActiveControl(), Rec);
    EXPECT_TRUE(Rec->Focused());
    Rec->Log.clear();
    // With this flag the same key press stays with the control, giving the key and character
    // messages and leaving the focus alone.
    Rec->DlgCode = DLGC_WANTTAB;
    Press(Qt::Key_Tab, None, QStringLiteral("\t"));
    EXPECT_EQ(Rec->Only({WM_KEYDOWN, WM_CHAR}), (std::vector<Cardinal>{WM_KEYDOWN, WM_CHAR}));
    EXPECT_EQ(Form->ActiveControl(), Rec);
}

TEST_F(Fixture, MouseClickIsHitTestCursorDownUp) {
    Mouse(QEvent::MouseButtonPress, QPoint(5, 6), Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, QPoint(5, 6), Qt::LeftButton, Qt::NoButton);
    // Both the press and the release are preceded by a hit test, but the cursor is set only before
    // the press.
    EXPECT_EQ(Rec->Only({WM_NCHITTEST, WM_SETCURSOR, WM_LBUTTONDOWN, WM_LBUTTONUP}),
              (std::vector<Cardinal>{WM_NCHITTEST, WM_SETCURSOR, WM_LBUTTONDOWN, WM_NCHITTEST, WM_LBUTTONUP}));
    const TMessage *down = Rec->Find(WM_LBUTTONDOWN);
    EXPECT_EQ(down->XPos(), 5);
    EXPECT_EQ(down->YPos(), 6);
    EXPECT_EQ(down->WParam & MK_LBUTTON, MK_LBUTTON);
    const TMessage *hit = Rec->Find(WM_NCHITTEST);
    QPoint g = W()->mapToGlobal(QPoint(5, 6));
    // The hit test carries screen coordinates, unlike the button message, which carries client
    // ones.
    EXPECT_EQ(hit->XPos(), g.x());
    EXPECT_EQ(hit->YPos(), g.y());
}

TEST_F(Fixture, DoubleClickOrderAndWithoutDoubleClickStyle) {
    // The order in which Qt reports a double click: the second press comes as MouseButtonDblClick
    // instead of MouseButtonPress.
    auto dbl = [&] {
        Mouse(QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton, Qt::NoButton);
        Mouse(QEvent::MouseButtonDblClick, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton, Qt::NoButton);
    };
    dbl();
    EXPECT_EQ(Rec->Only({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK}),
              (std::vector<Cardinal>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
    TControlStyle st = Rec->ControlStyle();
    st.Exclude(csDoubleClicks);
    Rec->SetControlStyle(st);
    // The window is created again so that the changed style takes effect. That logs messages of
    // its own, hence the clear before the second run.
    Rec->RecreateWnd();
    QApplication::processEvents();
    Rec->Log.clear();
    dbl();
    // Without the style the second press is reported as an ordinary WM_LBUTTONDOWN.
    EXPECT_EQ(Rec->Only({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK}),
              (std::vector<Cardinal>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

TEST_F(Fixture, WheelIsAccumulatedTo120PerNotch) {
    // Qt gives the angle in eighths of a degree, 120 for a usual notch, and finer devices send
    // less. The first 60 is only kept; the second brings the sum to 120 and gives one message.
    auto wheel = [&](int dy) {
        QPoint p(5, 5);
        QWheelEvent e(QPointF(p), QPointF(W()->mapToGlobal(p)), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(W(), &e);
    };
    wheel(60);
    EXPECT_EQ(Rec->Find(WM_MOUSEWHEEL), nullptr);
    wheel(60);
    const TMessage *m = Rec->Find(WM_MOUSEWHEEL);
    ASSERT_NE(m, nullptr);
    // The high word holds a signed amount. Read as unsigned, the -240 below would be 65296.
    EXPECT_EQ(SmallInt(m->WParamHi()), 120);
    Rec->Log.clear();
    wheel(-240);
    m = Rec->Find(WM_MOUSEWHEEL);
    ASSERT_NE(m, nullptr);
    // Two notches in one event arrive as one message with the whole amount, not as two of -120.
    EXPECT_EQ(SmallInt(m->WParamHi()), -240);
    // The wheel reaches the focused control as CM_MOUSEWHEEL through the form.
    EXPECT_NE(Rec->Find(CM_MOUSEWHEEL), nullptr);
}

TEST_F(Fixture, CaptureRedirectsMouseMessages) {
    auto *other = new TRecorder(Form);
    other->SetParent(Form);
    other->SetBounds(150, 10, 50, 50);
    QApplication::processEvents();
    other->SetMouseCapture(true);
    // Sent to the recorder's own widget, yet it has to turn up at the control that holds the
    // capture.
    Mouse(QEvent::MouseMove, QPoint(5, 5), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(Rec->Find(WM_MOUSEMOVE), nullptr);
    const TMessage *m = other->Find(WM_MOUSEMOVE);
    ASSERT_NE(m, nullptr);
    // In the capture holder's client coordinates.
    EXPECT_EQ(m->XPos(), 10 + 5 - 150);
    other->SetMouseCapture(false);
    EXPECT_EQ(GetCaptureControl(), nullptr);
}

TEST_F(Fixture, FocusMessagesCarryTheOtherWindow) {
    auto *other = new TRecorder(Form);
    other->SetParent(Form);
    other->SetBounds(150, 10, 50, 50);
    QApplication::processEvents();
    // Removes what creating the second control logged, so that Find returns the focus message of
    // the change under test.
    other->Log.clear();
    other->SetFocus();
    QApplication::processEvents();
    const TMessage *kill = Rec->Find(WM_KILLFOCUS);
    const TMessage *set = other->Find(WM_SETFOCUS);
    ASSERT_NE(kill, nullptr);
    ASSERT_NE(set, nullptr);
    // Each side is told about the other: the control losing the focus gets the window that gains
    // it, and the gaining one gets the window that lost it.
    EXPECT_EQ(HWND(kill->WParam), other->Handle());
    EXPECT_EQ(HWND(set->WParam), Rec->Handle());
    EXPECT_NE(Rec->Find(CM_EXIT), nullptr);
    EXPECT_NE(other->Find(CM_ENTER), nullptr);
    EXPECT_EQ(Form->ActiveControl(), other);
}

TEST_F(Fixture, OnExitCanRefuseTheFocusChange) {
    auto *other = new TRecorder(Form);
    other->SetParent(Form);
    other->SetBounds(150, 10, 50, 50);
    QApplication::processEvents();
    // Taking the focus back while leaving cancels the change: the form keeps its active control
    // and the other one is never entered.
    Rec->OnExit = [this](TObject *) { Rec->SetFocus(); };
    other->SetFocus();
    QApplication::processEvents();
    EXPECT_EQ(Form->ActiveControl(), Rec);
    EXPECT_EQ(other->Find(CM_ENTER), nullptr);
}

TEST_F(Fixture, GeometryMessagesInOrder) {
    // Position and size both change here, so both WM_MOVE and WM_SIZE are due. The messages are
    // sent during the call, which is why no event round is needed before the check.
    Rec->SetBounds(20, 30, 120, 60);
    EXPECT_EQ(Rec->Only({WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}),
              (std::vector<Cardinal>{WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}));
    EXPECT_EQ(Rec->BoundsRect(), Bounds(20, 30, 120, 60));
    const TMessage *sz = Rec->Find(WM_SIZE);
    // Width is in the low word and height in the high word.
    EXPECT_EQ(sz->LParamLo(), 120);
    EXPECT_EQ(sz->LParamHi(), 60);
}

// A handler of WM_WINDOWPOSCHANGING that refuses the move keeps the control in place; the size still changes.
class TNoMove : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    // Left() as read on WM_WINDOWPOSCHANGED before the inherited handling, which shows whether the
    // new position is already settled then; -1 means the message was never seen.
    Integer LeftSeenAtChanged = -1;
    bool Refuse = false;
    void Dispatch(TMessage &M) override {
        // LParam points to the caller's structure, so setting the flag changes what is applied
        // afterwards.
        if (M.Msg == WM_WINDOWPOSCHANGING && Refuse)
            reinterpret_cast<TWindowPos *>(M.LParam)->flags |= SWP_NOMOVE;
        if (M.Msg == WM_WINDOWPOSCHANGED)
            LeftSeenAtChanged = Left();
        TCustomControl::Dispatch(M);
    }
};

TEST_F(Fixture, WindowPosChangingIsMutable) {
    auto *c = new TNoMove(Form);
    // Placed while Refuse is still false, so that 5, 5 is accepted as the position to be kept.
    c->SetBounds(5, 5, 10, 10);
    c->SetParent(Form);
    c->Refuse = true;
    c->SetBounds(50, 50, 30, 30);
    EXPECT_EQ(c->Left(), 5);
    EXPECT_EQ(c->Width(), 30);
    EXPECT_EQ(c->LeftSeenAtChanged, 5);
}

TEST_F(Fixture, DestroyOnlyAtTheRealEnd) {
    // Recreating the window is not the end of the control, so no WM_DESTROY may be logged, and a
    // window exists again afterwards.
    Rec->RecreateWnd();
    EXPECT_EQ(Rec->Find(WM_DESTROY), nullptr);
    EXPECT_TRUE(Rec->HandleAllocated());
    bool destroyed = false;
    auto inner = Rec->WindowProc;
    // The log dies with the control, so the message is noted in a local flag that outlives it. The
    // former WindowProc is captured by value because the member it came from is being replaced.
    Rec->WindowProc = [&, inner](TMessage &M) {
        if (M.Msg == WM_DESTROY)
            destroyed = true;
        inner(M);
    };
    Rec->Free();
    // Clears the pointer to the freed control; TearDown needs only the form.
    Rec = nullptr;
    EXPECT_TRUE(destroyed);
}

TEST_F(Fixture, TextChangeSendsSetTextThenTextChanged) {
    Rec->SetText(QStringLiteral("abc"));
    EXPECT_EQ(Rec->Only({WM_SETTEXT, CM_TEXTCHANGED}), (std::vector<Cardinal>{WM_SETTEXT, CM_TEXTCHANGED}));
    EXPECT_EQ(Rec->Text(), QStringLiteral("abc"));
}

TEST_F(Fixture, PostedMessagesArriveInOrderAndCanBePeeked) {
    PostMessage(Rec->Handle(), WM_USER + 100, 1, 0);
    PostMessage(Rec->Handle(), WM_USER + 101, 2, 0);
    TMsg m;
    // The range with equal ends picks out the first message alone. PM_NOREMOVE copies it and
    // leaves it queued, so the control has not received it yet and still gets it in the event
    // round below.
    EXPECT_TRUE(PeekMessage(m, Rec->Handle(), WM_USER + 100, WM_USER + 100, PM_NOREMOVE));
    EXPECT_EQ(m.wParam, 1u);
    EXPECT_EQ(Rec->Find(WM_USER + 100), nullptr);
    QApplication::processEvents();
    EXPECT_EQ(Rec->Only({WM_USER + 100, WM_USER + 101}), (std::vector<Cardinal>{WM_USER + 100, WM_USER + 101}));
    // Once delivered, a posted message is no longer in the queue.
    EXPECT_FALSE(PeekMessage(m, Rec->Handle(), WM_USER + 100, WM_USER + 100, PM_NOREMOVE));
}

TEST_F(Fixture, TimerMessages) {
    SetTimer(Rec->Handle(), 7, 1);
    QElapsedTimer clock;
    clock.start();
    // Waits in the event loop instead of spinning. The limit of 2000 ms is checked only between
    // waits, so it ends the loop after an event has come in, not in the middle of a wait.
    while (!Rec->Find(WM_TIMER) && clock.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Stopped before the assertion, which leaves the test on failure and would otherwise skip this
    // call.
    KillTimer(Rec->Handle(), 7);
    const TMessage *t = Rec->Find(WM_TIMER);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->WParam, 7u);
}

// An event a combo box's edit leaves unhandled goes on to the combo's window; a later event that Qt builds at the
// same address is a new one and reaches its control (a speed button on the form, here).
TEST_F(Fixture, AnEventAtTheAddressOfAnEarlierSubWidgetEventIsStillTranslated) {
    auto *combo = new TComboBox(Form);
    combo->SetParent(Form);
    combo->SetBounds(10, 80, 120, 21);
    auto *button = new TSpeedButton(Form);
    button->SetParent(Form);
    button->SetBounds(150, 80, 40, 25);
    int clicks = 0;
    button->OnClick = [&](TObject *) { ++clicks; };
    QApplication::processEvents();
    QWidget *edit = combo->Handle()->findChild<QWidget *>();
    ASSERT_NE(edit, nullptr) << "a drop-down combo box has an edit";

    // Each event is built in this one buffer, so that all of them share an address, which separate
    // local objects would not guarantee.
    alignas(QMouseEvent) unsigned char buffer[sizeof(QMouseEvent)];
    auto send = [&](QWidget *to, QEvent::Type t, QPoint p, Qt::MouseButtons bs) {
        auto *e = new (buffer) QMouseEvent(t, QPointF(p), QPointF(to->mapToGlobal(p)), Qt::LeftButton, bs, {});
        QApplication::sendEvent(to, e);
        // An object made by placement new has to be destroyed by hand before the next one is built
        // over it; the buffer itself needs no freeing.
        e->~QMouseEvent();
    };
    send(edit, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
    send(edit, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::NoButton);
    // The clicks go to the form's window at 160, 90, inside the button's area of 150 to 190 by 80
    // to 105. Two rounds check the first event after the edit's as well as later ones, for two
    // clicks in all.
    for (int i = 0; i < 2; ++i) {
        send(Form->Handle(), QEvent::MouseButtonPress, QPoint(160, 90), Qt::LeftButton);
        send(Form->Handle(), QEvent::MouseButtonRelease, QPoint(160, 90), Qt::NoButton);
    }
    EXPECT_EQ(clicks, 2);
}

// A control that answers the input method's questions and notes what each composition message carried.
class TImeRecorder : public TRecorder {
public:
    using TRecorder::TRecorder;
    std::vector<std::pair<LPARAM, QString>> Compositions; // parts, and the text of the part given
    bool Enabled = true;
    void Dispatch(TMessage &M) override {
        // The text is read while the message is handled, since it cannot be read once the
        // composition has ended. A message that carries a result notes the result, any other the
        // text being composed.
        if (M.Msg == WM_IME_COMPOSITION)
            Compositions.emplace_back(M.LParam, ImmGetCompositionString(Handle(), M.LParam & GCS_RESULTSTR
                                                                                         ? GCS_RESULTSTR
                                                                                         : GCS_COMPSTR));
        // The answer is written through the pointer in LParam and Result 1 marks the question as
        // answered. Other requests go on to the inherited handling.
        if (M.Msg == WM_IME_REQUEST) {
            switch (M.WParam) {
            case IMR_ENABLED: *reinterpret_cast<bool *>(M.LParam) = Enabled; M.Result = 1; return;
            case IMR_COMPOSITIONWINDOW: *reinterpret_cast<TRect *>(M.LParam) = TRect(5, 6, 25, 26); M.Result = 1; return;
            case IMR_COMPOSITIONFONT: *reinterpret_cast<TFont **>(M.LParam) = Font(); M.Result = 1; return;
            default: break;
            }
        }
        TRecorder::Dispatch(M);
    }
};

// Builds its own form because it needs a TImeRecorder in place of the fixture's recorder.
TEST(ImeMessages, CompositionsBecomeImeMessagesAndQuestionsGoToTheControl) {
    auto *form = new TForm(nullptr, 0);
    form->SetBounds(10, 10, 300, 200);
    auto *rec = new TImeRecorder(form);
    rec->SetParent(form);
    rec->SetBounds(10, 10, 100, 50);
    rec->Font()->SetName(QStringLiteral("Arial"));
    form->Show();
    QApplication::processEvents();
    // Turns on input method handling for the window before any composition is sent.
    ImmEnableWindow(rec->Handle(), true);
    const std::initializer_list<Cardinal> ime{WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION, WM_IME_ENDCOMPOSITION,
                                              WM_CHAR};

    // A text committed at once is typed: WM_CHAR per character, no composition.
    rec->Log.clear();
    QInputMethodEvent atOnce;
    atOnce.setCommitString(QStringLiteral("ab"));
    QApplication::sendEvent(rec->Handle(), &atOnce);
    EXPECT_EQ(rec->Only(ime), (std::vector<Cardinal>{WM_CHAR, WM_CHAR}));

    // A composition starts, goes on and ends; what it commits is typed by the default processing, before the end.
    rec->Log.clear();
    QInputMethodEvent compose(QStringLiteral("ко"), {});
    QApplication::sendEvent(rec->Handle(), &compose);
    QInputMethodEvent more(QStringLiteral("кот"), {});
    QApplication::sendEvent(rec->Handle(), &more);
    // Only a commit string and no text being composed: this is what ends the composition.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("кот"));
    QApplication::sendEvent(rec->Handle(), &commit);
    // Three events give three composition messages. The last also yields one WM_CHAR for each of
    // the three committed letters, all of them before WM_IME_ENDCOMPOSITION.
    EXPECT_EQ(rec->Only(ime), (std::vector<Cardinal>{WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION, WM_IME_COMPOSITION,
                                                     WM_IME_COMPOSITION, WM_CHAR, WM_CHAR, WM_CHAR,
                                                     WM_IME_ENDCOMPOSITION}));
    ASSERT_EQ(rec->Compositions.size(), 3u);
    EXPECT_TRUE(rec->Compositions[0].first & GCS_COMPSTR);
    EXPECT_FALSE(rec->Compositions[0].first & GCS_RESULTSTR);
    EXPECT_EQ(rec->Compositions[0].second, QStringLiteral("ко"));
    EXPECT_EQ(rec->Compositions[1].second, QStringLiteral("кот"));
    // The last message has the result flag and nothing else, so equality is tested here and not
    // just the bit.
    EXPECT_EQ(rec->Compositions[2].first, GCS_RESULTSTR);
    EXPECT_EQ(rec->Compositions[2].second, QStringLiteral("кот"));
    EXPECT_EQ(rec->Find(WM_CHAR)->WParam, WPARAM(u'к'));
    // Outside a composition nothing is there to read.
    EXPECT_TRUE(ImmGetCompositionString(rec->Handle(), GCS_COMPSTR).isEmpty());

    // A cancelled composition ends without a text; after the input method was reset the next one starts anew.
    rec->Log.clear();
    QInputMethodEvent again(QStringLiteral("ф"), {});
    QApplication::sendEvent(rec->Handle(), &again);
    QInputMethodEvent cancel;
    // An event with neither text nor commit string cancels: one more composition message, then the
    // end, and no WM_CHAR.
    QApplication::sendEvent(rec->Handle(), &cancel);
    QApplication::sendEvent(rec->Handle(), &again);
    // The reset sends no end message to the control; it only forgets the state, so the same event
    // sent again begins with WM_IME_STARTCOMPOSITION.
    ImmCancelComposition();
    QApplication::sendEvent(rec->Handle(), &again);
    EXPECT_EQ(rec->Only(ime), (std::vector<Cardinal>{WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION,
                                                     WM_IME_COMPOSITION, WM_IME_ENDCOMPOSITION,
                                                     WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION,
                                                     WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION}));

    // The questions: the control's answers win, in window coordinates for the composition's place.
    QInputMethodQueryEvent ask(Qt::ImEnabled | Qt::ImCursorRectangle | Qt::ImFont);
    QApplication::sendEvent(rec->Handle(), &ask);
    EXPECT_TRUE(ask.value(Qt::ImEnabled).toBool());
    const QMargins m = rec->NonClientMargins();
    // The control answered 5, 6 to 25, 26 in client coordinates, which is 20 by 20. The widget
    // also includes the non-client margins, so the place is shifted by them and the size stays.
    EXPECT_EQ(ask.value(Qt::ImCursorRectangle).toRect(), QRect(5 + m.left(), 6 + m.top(), 20, 20));
    EXPECT_EQ(ask.value(Qt::ImFont).value<QFont>().family(), rec->Font()->QtFont().family());
    // The control is asked anew for each query, so the changed answer shows at once.
    rec->Enabled = false;
    QInputMethodQueryEvent askAgain(Qt::ImEnabled);
    QApplication::sendEvent(rec->Handle(), &askAgain);
    EXPECT_FALSE(askAgain.value(Qt::ImEnabled).toBool());
    delete form;
}

} // namespace

