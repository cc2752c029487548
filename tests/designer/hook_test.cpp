// The designer hook: the routing table, keys, closing, activation, the hover hint, designer commands and what it
// forgets when things it points at go away.
#include "designer_fixture.h"

#include "platform/db/DataLinks.h"

#include <gtest/gtest.h>

namespace {

// Sends one message per row straight to RouteMessage. True means the hook has dealt with it and
// the control must not see it; false lets it go on to its usual handling.
TEST(DesignerHook, RoutingTableConsumesWhatItHandles) {
    TDesignFixture f;
    auto *timer = Construct<TTimer>(f.Form);
    timer->SetName(QStringLiteral("Timer1"));
    // Runs after the timer exists, since the proxy that stands for it on the form is made here.
    f.Hook->CreateProxies();
    TNonVisual *proxy = FindProxyOf(f.Form, timer);
    ASSERT_TRUE(proxy);
    TControl *button = f.C(QStringLiteral("Button1"));
    // Ctrl is the key state simulated during the call, and Consumed is the expected result of
    // RouteMessage.
    struct Row {
        Cardinal Msg;
        TControl *Sender;
        bool Ctrl;
        LPARAM LParam;
        bool Consumed;
    };
    const Row rows[] = {
        {WM_MOVE, proxy, false, 0, false},
        {WM_SETFOCUS, button, false, 0, true},
        {WM_KEYUP, button, false, 0, true},
        {WM_SYSKEYDOWN, f.Form, false, AltMask, false}, // Alt alone: the system's (Alt+F4, menus)
        {WM_SYSKEYDOWN, f.Form, true, AltMask, true},   // Ctrl+Alt: swallowed
        {WM_RBUTTONDBLCLK, button, false, 0, true},
        {WM_SIZING, f.Form, false, 0, false},
        {WM_CLOSE, button, false, 0, false},
        {CM_ACTIVATE, f.Form, false, 0, true},
        {CM_DEACTIVATE, f.Form, false, 0, true},
        {CM_MOUSEWHEEL, button, false, 0, true},
        {CM_MOUSELEAVE, button, false, 0, true},
        {CM_MOUSEENTER, button, false, 0, true},
        {WM_NCHITTEST, button, false, 0, false},
        {WM_KEYDOWN, button, false, 0, true},
        {WM_MOUSEWHEEL, button, false, 0, true},
        {DSM_GETMODIFIED, f.Form, false, 0, false},
        {DSM_REDRAWHANDLES, f.Form, false, 0, false},
        {WM_USER + 5, button, false, 0, false},
    };
    for (const Row &r : rows) {
        // The key state lives outside the message, so it is set just before the call and put back
        // right after; a Ctrl left down would alter the later rows.
        SetKeyDown(VK_CONTROL, r.Ctrl);
        TMessage m = MakeMessage(r.Msg, 0, r.LParam);
        EXPECT_EQ(f.Hook->RouteMessage(r.Sender, m), r.Consumed) << std::hex << r.Msg;
        SetKeyDown(VK_CONTROL, false);
    }
    // WM_SIZING of the form marks it modified.
    EXPECT_TRUE(f.Hook->FModified);
    // A proxy refuses outside moves and keeps its component's position.
    TMessage pos = MakeMessage(WM_WINDOWPOSCHANGING);
    TWindowPos wp;
    wp.x = 99;
    wp.y = 99;
    // The message carries a pointer to wp, so the hook can answer by setting SWP_NOMOVE in the
    // structure itself.
    pos.LParam = LPARAM(&wp);
    EXPECT_TRUE(f.Hook->RouteMessage(proxy, pos));
    EXPECT_TRUE(wp.flags & SWP_NOMOVE);
    // The same message to the form passes through, so the form can still be moved.
    EXPECT_FALSE(f.Hook->RouteMessage(f.Form, pos));
}

// Arrow keys with a modifier act on the hook's current control: none leaves the button where it
// is, the form moves itself, and a button is changed in place.
TEST(DesignerHook, CtrlArrowMovesTheCurrentControlOrTheFormAndNothingWithoutOne) {
    TDesignFixture f;
    f.Hook->FCurrentControl = nullptr;
    const TRect before = f.C(QStringLiteral("Button1"))->BoundsRect();
    f.Key(f.Form, VK_LEFT, true);
    EXPECT_EQ(f.C(QStringLiteral("Button1"))->BoundsRect(), before);
    f.Select(f.Form);
    // Read just before the key, so the check holds wherever the window system has put the form.
    const Integer left = f.Form->Left();
    f.Key(f.Form, VK_LEFT, true);
    EXPECT_EQ(f.Form->Left(), left - 1);
    f.Select(f.C(QStringLiteral("Button1")));
    // With the last flag set instead of the Ctrl one, the arrow resizes rather than moves: the
    // width goes from 75 to 76.
    f.Key(f.Form, VK_RIGHT, false, true);
    EXPECT_EQ(f.C(QStringLiteral("Button1"))->Width(), 76);
    EXPECT_TRUE(f.Designer->IsModified(f.Form));
}

// The current control is the timer's proxy, but the designer's key handler must be given the timer
// itself.
TEST(DesignerHook, OtherKeysGoToTheDesignerWithTheCurrentComponent) {
    TDesignFixture f;
    auto *timer = Construct<TTimer>(f.Form);
    timer->SetName(QStringLiteral("Timer1"));
    f.Hook->CreateProxies();
    f.Designer->SetActiveRoot(f.Form);
    f.Select(timer);
    ASSERT_EQ(f.Hook->FCurrentControl, FindProxyOf(f.Form, timer));
    TObject *seen = nullptr;
    Word seenKey = 0;
    f.Designer->OnDesFormKeyDown = [&](TObject *Sender, Word &Key, TShiftState) {
        seen = Sender;
        seenKey = Key;
    };
    f.Key(f.Form, VK_F11);
    EXPECT_EQ(seen, timer);
    EXPECT_EQ(seenKey, VK_F11);
    // Plain arrows select the next control and stop there.
    seen = nullptr;
    f.Key(f.Form, VK_DOWN);
    EXPECT_EQ(seen, nullptr);
}

// Closes the host form twice with different answers from OnCloseDesForm: caHide keeps form and
// hook, caFree removes the form but leaves the data module alive.
TEST(DesignerHook, ClosingHidesOrFreesAfterTheCloseMessage) {
    auto *designer = new TFormDesigner(nullptr);
    TDesForm *host = nullptr;
    TDataModule *module = nullptr;
    designer->NewDataModule(Application, host, module, 10, 20, 300, 200);
    host->Show();
    Pump();
    // The close handler reads this by reference, so changing it later changes the answer without
    // setting a new handler.
    TCloseAction answer = caHide;
    int destroyed = 0;
    designer->OnCloseDesForm = [&](TObject *, TCloseAction &A) { A = answer; };
    designer->OnDestroyDesForm = [&](TObject *) { ++destroyed; };
    host->Perform(WM_CLOSE);
    EXPECT_FALSE(host->Visible());
    EXPECT_TRUE(TFormDesigner::HookOf(host));

    host->Show();
    // Bounds unlike those given to NewDataModule, so the values checked on the module must come
    // from this last place.
    host->SetBounds(30, 40, 320, 240);
    Pump();
    designer->SetActiveRoot(host);
    answer = caFree;
    // The host goes after its close message returns; the data module stays with the host's last place.
    struct TWatch : TComponent {
        bool Gone = false;
        TWatch() : TComponent(nullptr) {}
        // Tells when the host is destroyed without touching the host pointer, which may not be
        // read after that.
        void Notification(TComponent *, TOperation Op) override {
            if (Op == opRemove)
                Gone = true;
        }
    } watch;
    host->FreeNotification(&watch);
    host->Perform(WM_CLOSE);
    // The close message is still being handled by the form when the answer is caFree, so the form
    // must outlive the call. OnDestroyDesForm has already run once by then; the form itself goes
    // when the queue is pumped.
    EXPECT_FALSE(watch.Gone);
    EXPECT_EQ(destroyed, 1);
    Pump(20);
    EXPECT_TRUE(watch.Gone);
    EXPECT_EQ(designer->ActiveRoot(), nullptr);
    EXPECT_EQ(module->DesignInfo(), TComponent::MakeDesignInfo(30, 40));
    EXPECT_EQ(module->DesignSize().X, 320);
    EXPECT_EQ(module->DesignSize().Y, 240);
    // The module has outlived its host, so it is freed separately.
    module->Free();
    designer->Free();
}

// One timer serves both phases: at 500 ms it shows the hint, then it is set to 2800 ms and its
// next tick removes it. The test calls the timer's handler directly instead of waiting.
TEST(DesignerHook, HoverHintShowsThreeLinesAfterHalfASecondAndGoesAway) {
    TDesignFixture f;
    TControl *button = f.C(QStringLiteral("Button1"));
    // Gives the hook a mouse position first; the hint is placed 20 pixels right of and below it.
    f.Mouse(button, WM_MOUSEMOVE, 5, 5);
    button->Perform(CM_MOUSEENTER);
    ASSERT_EQ(f.Hook->FPendingHintControl, button);
    EXPECT_TRUE(f.Hook->FHintTimer->Enabled());
    EXPECT_EQ(f.Hook->FHintTimer->Interval(), 500u);
    f.Hook->FHintTimer->OnTimer()(f.Hook->FHintTimer);
    ASSERT_TRUE(f.Hook->FHoverHint);
    const QString text = f.Hook->FHoverHint->Caption();
    // The lines are separated by LF CR, in that order, so a comparison with the usual CR LF would
    // fail.
    EXPECT_EQ(text, QStringLiteral("Button1: TButton\n\rX=16; Y=16; W=75; H=25\n\rTabStop: True; Order: 0"));
    const TPoint at = f.Form->ClientToScreen(TPoint{f.Hook->FMousePoint.X + 20, f.Hook->FMousePoint.Y + 20});
    EXPECT_EQ(f.Hook->FHoverHint->Left(), at.X);
    EXPECT_EQ(f.Hook->FHoverHint->Top(), at.Y);
    // Three lines tall, as the same text with CR LF breaks.
    const TRect r = f.Hook->FHoverHint->CalcHintRect(200, text, nullptr);
    QString crlf = text;
    crlf.replace(QStringLiteral("\n\r"), QStringLiteral("\r\n"));
    EXPECT_EQ(r.Bottom - r.Top, f.Hook->FHoverHint->CalcHintRect(200, crlf, nullptr).Bottom -
                                    f.Hook->FHoverHint->CalcHintRect(200, crlf, nullptr).Top);
    EXPECT_EQ(f.Hook->FHintTimer->Interval(), 2800u);
    // The second call of the same handler takes the hide branch, because a hint is showing.
    f.Hook->FHintTimer->OnTimer()(f.Hook->FHintTimer);
    EXPECT_EQ(f.Hook->FHoverHint, nullptr);

    // None for the form or a name label; only name and class over a proxy.
    f.Form->Perform(CM_MOUSEENTER);
    EXPECT_EQ(f.Hook->FPendingHintControl, nullptr);
    auto *timer = Construct<TTimer>(f.Form);
    timer->SetName(QStringLiteral("Timer1"));
    f.Hook->CreateProxies();
    TNonVisual *proxy = FindProxyOf(f.Form, timer);
    proxy->Label()->Perform(CM_MOUSEENTER);
    EXPECT_EQ(f.Hook->FPendingHintControl, nullptr);
    proxy->Perform(CM_MOUSEENTER);
    // No timer wait is needed here either; the handler turns the pending control into a shown hint
    // at once.
    f.Hook->FHintTimer->OnTimer()(f.Hook->FHintTimer);
    ASSERT_TRUE(f.Hook->FHoverHint);
    EXPECT_EQ(f.Hook->FHoverHint->Caption(), QStringLiteral("Timer1: TTimer"));
    // Leaving drops it at once.
    proxy->Perform(CM_MOUSELEAVE);
    EXPECT_EQ(f.Hook->FHoverHint, nullptr);
}

// Activating a designed form makes it the active root and hands its current selection to the
// inspector again.
TEST(DesignerHook, ActivationPushesTheSelectionAndTellsTheDesigner) {
    TDesignFixture f;
    TObject *activated = nullptr, *root = nullptr;
    f.Designer->OnActiveatDesForm = [&](TObject *S) { activated = S; };
    f.Designer->OnSetRootForm = [&](TObject *S) { root = S; };
    // Clears the root first, so the activation has a change to report and OnSetRootForm can be
    // seen to fire.
    f.Designer->SetActiveRoot(nullptr);
    // Writes the field directly, so the name the inspector ends up with comes from the activation.
    f.Hook->FCurrentControl = f.C(QStringLiteral("Button1"));
    f.Form->Perform(WM_ACTIVATE, WA_ACTIVE);
    EXPECT_EQ(activated, f.Form);
    EXPECT_EQ(root, f.Form);
    EXPECT_EQ(f.Designer->ActiveRoot(), f.Form);
    EXPECT_EQ(f.Inspector->Last(), QStringList{QStringLiteral("Button1")});
}

// A non-visual component has two faces: the hook keeps the proxy as current control, while
// CurrentComponent and the inspector deal with the component behind it.
TEST(DesignerHook, CommandsTakeANonVisualSenderAsAComponent) {
    TDesignFixture f;
    auto *source = Construct<TDataSource>(f.Form);
    source->SetName(QStringLiteral("DataSource1"));
    f.Hook->CreateProxies();
    f.Designer->SetActiveRoot(f.Form);
    f.Designer->FocusComponent(source);
    TNonVisual *proxy = FindProxyOf(f.Form, source);
    EXPECT_EQ(f.Hook->FCurrentControl, proxy);
    EXPECT_EQ(f.Hook->CurrentComponent(), source);
    EXPECT_EQ(f.Inspector->Last(), QStringList{QStringLiteral("DataSource1")});
    EXPECT_TRUE(f.Designer->ComponentSelected());
    // A rename through the inspector reaches the label.
    source->SetName(QStringLiteral("Orders"));
    TMessage m = MakeMessage(DSM_COMPONENTRENAMED);
    // Changing the name does not go through the inspector here, so the test sends the notice
    // itself; the proxy's label is updated in response.
    f.Hook->DesignerCommand(source, m);
    EXPECT_EQ(proxy->Label()->Caption(), QStringLiteral("Orders"));
    TMessage root = MakeMessage(DSM_GETROOT);
    f.Hook->DesignerCommand(nullptr, root);
    // The pointer travels as a number, which loses its type. It is cast to TComponent first
    // because a base pointer can differ in value from a pointer to the derived class.
    EXPECT_EQ(root.WParam, WPARAM(static_cast<TComponent *>(f.Form)));
}

// Frees things while the hook still points at them: the control awaiting a hint, a control in the
// middle of a group move, and a component with a proxy. Any pointer left behind would be used by a
// later message or timer tick.
TEST(DesignerHook, ForgetsWhatIsFreed) {
    TDesignFixture f;
    TControl *b1 = f.C(QStringLiteral("Button1"));
    auto *b3 = f.Add<TButton>(QStringLiteral("Button3"), f.Form, 16, 60, 75, 25);
    auto *b4 = f.Add<TButton>(QStringLiteral("Button4"), f.Form, 16, 100, 75, 25);
    // Pending hint control.
    f.Mouse(b1, WM_MOUSEMOVE, 3, 3);
    b3->Perform(CM_MOUSEENTER);
    b3->Free();
    EXPECT_EQ(f.Hook->FPendingHintControl, nullptr);
    // Fires the timer that was started for the freed button; with nothing pending it must show no
    // hint.
    f.Hook->FHintTimer->OnTimer()(f.Hook->FHintTimer);
    EXPECT_EQ(f.Hook->FHoverHint, nullptr);
    // A selection entry and the current control in the middle of a group move.
    f.Hook->FSelection = NewSelectionList();
    f.Hook->FSelection->Add(b1);
    f.Hook->FSelection->Add(b4);
    f.Hook->SetCurrentControl(b4);
    f.Hook->FHandlesHidden = false;
    f.Mouse(b4, WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
    ASSERT_TRUE(f.Hook->FMoveDrag);
    ASSERT_EQ(f.Hook->FDragRects.size(), 2u);
    // Freed with the mouse button still down. The whole move ends and the selection is dropped,
    // even though b1 is still there.
    b4->Free();
    EXPECT_FALSE(f.Hook->FMoveDrag);
    EXPECT_TRUE(f.Hook->FDragRects.empty());
    EXPECT_EQ(f.Hook->FSelection, nullptr);
    EXPECT_NE(f.Hook->FCurrentControl, static_cast<TControl *>(b4));
    // Plays the rest of the gesture, a move and a release, on the remaining button, after the drag
    // data has gone.
    f.Mouse(b1, WM_MOUSEMOVE, 30, 30, MK_LBUTTON);
    f.Mouse(b1, WM_LBUTTONUP, 30, 30);
    // A proxy whose component goes takes its label with it; the hook forgets it as current.
    auto *timer = Construct<TTimer>(f.Form);
    timer->SetName(QStringLiteral("Timer1"));
    f.Hook->CreateProxies();
    f.Designer->SetActiveRoot(f.Form);
    f.Select(f.Form);
    f.Designer->FocusComponent(timer);
    TNonVisual *proxy = FindProxyOf(f.Form, timer);
    ASSERT_EQ(f.Hook->FCurrentControl, proxy);
    // Counted after the proxy exists: freeing the timer must take two controls off the form, the
    // proxy and its label.
    const Integer controls = f.Form->ControlCount();
    timer->Free();
    EXPECT_EQ(f.Hook->FCurrentControl, nullptr);
    EXPECT_EQ(f.Form->ControlCount(), controls - 2);
    // An empty selection is still reported to the inspector, as "nil", so it does not go on
    // showing the freed timer.
    EXPECT_EQ(f.Inspector->Last(), QStringList{QStringLiteral("nil")});
}

// Frees the active root directly, without a close message, and then calls designer commands that
// work on the active root's selection.
TEST(DesignerHook, TheDesignerForgetsAFreedHostFormAsActiveRoot) {
    auto *designer = new TFormDesigner(nullptr);
    TDesForm *host = nullptr;
    TDataModule *module = nullptr;
    designer->NewDataModule(Application, host, module, 0, 0, 200, 100);
    designer->SetActiveRoot(host);
    host->Free();
    EXPECT_EQ(designer->ActiveRoot(), nullptr);
    // These have no active root to work on and must simply return; the test passes if they do.
    designer->CopySelection();
    designer->AlignSelection(0);
    module->Free();
    designer->Free();
}

} // namespace
