// The designer's mouse: snapping, moves and resizes, Shift-click, the band, palette insertion, right button, double
// click, wheel and cursors.
#include "designer_fixture.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The mouse at a point of the form's client area, whatever control lies there.
void FormMouse(TDesignFixture &F, TControl *Sender, Cardinal Msg, Integer FormX, Integer FormY, WPARAM Keys = 0) {
    // The point goes through screen coordinates, so one form point serves a sender at any depth of
    // nesting. The conversion is made anew on each call, from where the sender stands at that
    // moment.
    const TPoint p = Sender->ScreenToClient(F.Form->ClientToScreen(TPoint{FormX, FormY}));
    F.Mouse(Sender, Msg, p.X, p.Y, Keys);
}

// The coordinate is divided by the step, rounded to the nearest whole number with exact halves
// going to the even one, and multiplied back. With a step of 4, 6 is 1.5 steps and goes up to 8,
// while 10 is 2.5 steps and goes down to 8. Negative points follow the same rule: -2 is -0.5 steps
// and gives 0, -6 is -1.5 steps and gives -8.
TEST(DesignerMouse, SnappingRoundsHalvesToEven) {
    TDesignFixture f(false);
    struct Case {
        Integer Step, X, Snapped;
    };
    for (Case c : {Case{4, 6, 8}, Case{4, 10, 8}, Case{4, 14, 16}, Case{4, 5, 4}, Case{8, 12, 16}, Case{8, 20, 16},
                   Case{4, -2, 0}, Case{4, -6, -8}}) {
        f.Designer->SetGridStep(c.Step);
        // SnapPoint takes its input from the hook's stored mouse point, so no message has to be
        // sent. Both coordinates get the same value, but only X is compared.
        f.Hook->FMousePoint = TPoint{c.X, c.X};
        EXPECT_EQ(f.Hook->SnapPoint(f.Form).X, c.Snapped) << c.Step << " " << c.X;
    }
    // Inside a panel the form's grid point is expressed in the panel's coordinates.
    TDesignFixture g;
    // With a step of 4, 130 is 32.5 steps, a half that goes to the even 32, so the form's grid
    // point is 128. Taking off the panel's left edge at 120 leaves 8.
    g.Hook->FMousePoint = TPoint{130, 30};
    EXPECT_EQ(g.Hook->SnapPoint(g.C(QStringLiteral("Panel1"))).X, 128 - 120);
}

// The drag is measured between snapped points, not raw ones. Pressing at 16 and moving to 21 snaps
// to 24 with a step of 8, so the rectangle goes from 10 to 18 and keeps the button's own offset
// from the grid.
TEST(DesignerMouse, MoveFollowsTheSnappedPointAndAltGoesPerPixel) {
    TDesignFixture f(false);
    f.Designer->SetGridStep(8);
    auto *b = f.Add<TButton>(QStringLiteral("B"), f.Form, 10, 10, 75, 25);
    FormMouse(f, b, WM_LBUTTONDOWN, 16, 16, MK_LBUTTON);
    ASSERT_TRUE(f.Hook->FMoveDrag);
    EXPECT_EQ(f.Hook->FLastSnap.X, 16);
    FormMouse(f, b, WM_MOUSEMOVE, 21, 16, MK_LBUTTON);
    EXPECT_EQ(f.Hook->FDragRect.Left, 18);
    // Here 22 still snaps to 24 and 17 to 16, so the drag rectangle must stay as it is.
    FormMouse(f, b, WM_MOUSEMOVE, 22, 17, MK_LBUTTON);
    EXPECT_EQ(f.Hook->FDragRect.Left, 18) << "the snapped point did not change";
    // The mouse message's key flags have no bit for Alt, so the key state itself is set, and only
    // around this one move.
    SetKeyDown(VK_MENU, true);
    FormMouse(f, b, WM_MOUSEMOVE, 23, 17, MK_LBUTTON);
    SetKeyDown(VK_MENU, false);
    // In pixels the pointer is 23 - 16 = 7 to the right and 17 - 16 = 1 down from the press, which
    // puts the button's 10, 10 at 17, 11.
    EXPECT_EQ(f.Hook->FDragRect.Left, 17);
    EXPECT_EQ(f.Hook->FDragRect.Top, 11);
    // Alt is up again by now. The release must keep the last dragged rectangle and not snap it
    // once more, or the button would not end at 17, 11.
    FormMouse(f, b, WM_LBUTTONUP, 23, 17);
    EXPECT_EQ(b->Left(), 17);
    EXPECT_EQ(b->Top(), 11);
    EXPECT_TRUE(f.Designer->IsModified(f.Form));
    EXPECT_FALSE(f.Hook->FMoveDrag);
    EXPECT_FALSE(f.Hook->FHandlesHidden);
}

// The corner opposite the grabbed handle is the fixed point of a resize. When the pointer crosses
// it on both axes, the handle changes to the opposite one and the rectangle keeps its edges in
// order, so no negative size can reach the control.
TEST(DesignerMouse, ResizePastTheOppositeCornerTurnsTheHandleOver) {
    TDesignFixture f(false);
    auto *b = f.Add<TButton>(QStringLiteral("B"), f.Form, 100, 100, 40, 20);
    f.Designer->SetActiveRoot(f.Form);
    f.Select(b);
    // The bottom-right handle of the grown rectangle (98, 98, 142, 122) lies at (137, 117).
    FormMouse(f, f.Form, WM_LBUTTONDOWN, 139, 119, MK_LBUTTON);
    ASSERT_EQ(f.Hook->FSizeHandle, ghBottomRight);
    // The point 60, 60 lies above and to the left of the button's fixed corner at 100, 100, so
    // both axes turn over.
    FormMouse(f, f.Form, WM_MOUSEMOVE, 60, 60, MK_LBUTTON);
    EXPECT_EQ(f.Hook->FSizeHandle, ghTopLeft);
    EXPECT_LE(f.Hook->FDragRect.Left, f.Hook->FDragRect.Right);
    EXPECT_LE(f.Hook->FDragRect.Top, f.Hook->FDragRect.Bottom);
    FormMouse(f, f.Form, WM_LBUTTONUP, 60, 60);
    EXPECT_GE(b->Width(), 0);
    EXPECT_GE(b->Height(), 0);
    // The former left and top edges are now the right and bottom ones, so left plus width and top
    // plus height must both still give 100.
    EXPECT_EQ(b->Left() + b->Width(), 100);
    EXPECT_EQ(b->Top() + b->Height(), 100);
}

TEST(DesignerMouse, GroupMoveAndAPressOutsideTheGroup) {
    TDesignFixture f(false);
    auto *a = f.Add<TButton>(QStringLiteral("A"), f.Form, 20, 20, 40, 20);
    auto *b = f.Add<TButton>(QStringLiteral("B"), f.Form, 20, 60, 40, 20);
    auto *c = f.Add<TButton>(QStringLiteral("C"), f.Form, 200, 60, 40, 20);
    // The selection list is filled by hand, with the current control being one of its members.
    f.Hook->FSelection = NewSelectionList();
    f.Hook->FSelection->Add(a);
    f.Hook->FSelection->Add(b);
    f.Hook->FCurrentControl = a;
    // A press on a member keeps the group: each of the two controls gets its own drag rectangle,
    // and the pressed one becomes current.
    f.Mouse(b, WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
    EXPECT_EQ(f.Hook->FDragRects.size(), 2u);
    EXPECT_EQ(f.Hook->FCurrentControl, b);
    // B's local 5, 5 is 25, 65 on the form. With a step of 4, 25 snaps to 24 and 41 to 40, so both
    // controls move by 16, from 20 to 36. Y stays at 65 and adds nothing.
    FormMouse(f, b, WM_MOUSEMOVE, 25 + 16, 65, MK_LBUTTON);
    FormMouse(f, b, WM_LBUTTONUP, 25 + 16, 65);
    EXPECT_EQ(a->Left(), 36);
    EXPECT_EQ(b->Left(), 36);
    EXPECT_TRUE(f.Hook->FSelection);
    // Only the last four refreshed names are compared, so earlier refreshes do not matter, but the
    // order of these four does.
    EXPECT_EQ(f.Inspector->Refreshed.mid(f.Inspector->Refreshed.size() - 4),
              (QStringList{QStringLiteral("Left"), QStringLiteral("Top"), QStringLiteral("Width"), QStringLiteral("Height")}));
    // Outside the group: the selection goes and only C moves.
    f.Mouse(c, WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
    // A single selection has no list: FSelection is null and FCurrentControl alone names the
    // control. The drag rectangles of the group must go as well, or A and B would be dragged
    // along.
    EXPECT_EQ(f.Hook->FSelection, nullptr);
    EXPECT_TRUE(f.Hook->FDragRects.empty());
    EXPECT_EQ(f.Hook->FCurrentControl, c);
    // The press at 205 snaps to 204 and 213 snaps to 212, so C moves by 8, from 200 to 208.
    FormMouse(f, c, WM_MOUSEMOVE, 205 + 8, 65, MK_LBUTTON);
    FormMouse(f, c, WM_LBUTTONUP, 205 + 8, 65);
    EXPECT_EQ(c->Left(), 208);
    EXPECT_EQ(a->Left(), 36);
}

TEST(DesignerMouse, ShiftClickRules) {
    TDesignFixture f;
    TControl *b1 = f.C(QStringLiteral("Button1")), *l1 = f.C(QStringLiteral("Label1")),
             *b2 = f.C(QStringLiteral("Button2"));
    f.Select(b1);
    // Shift is given both as key state and as the MK_SHIFT flag of each press, so the two agree as
    // they do with a real mouse.
    SetKeyDown(VK_SHIFT, true);
    f.Mouse(b1, WM_LBUTTONDOWN, 3, 3, MK_LBUTTON | MK_SHIFT);
    EXPECT_EQ(f.Hook->FSelection, nullptr) << "the only selected control";
    // In another parent it is not added: it is clicked as without Shift.
    f.Mouse(b2, WM_LBUTTONDOWN, 3, 3, MK_LBUTTON | MK_SHIFT);
    EXPECT_EQ(f.Hook->FSelection, nullptr);
    EXPECT_EQ(f.Hook->FCurrentControl, b2);
    // The release ends the press on Button2 before the next case selects Button1 again.
    f.Mouse(b2, WM_LBUTTONUP, 3, 3);
    f.Select(b1);
    f.Mouse(l1, WM_LBUTTONDOWN, 3, 3, MK_LBUTTON | MK_SHIFT);
    ASSERT_TRUE(f.Hook->FSelection);
    EXPECT_EQ(f.Hook->FSelection->Count(), 2);
    // The inspector is given the names in the order of selection, with the control selected first
    // in front.
    EXPECT_EQ(f.Inspector->Last(), (QStringList{QStringLiteral("Button1"), QStringLiteral("Label1")}));
    // A second Shift-click takes the label out again. One control is left, so the list is dropped
    // and Button1 becomes the current control.
    f.Mouse(l1, WM_LBUTTONDOWN, 3, 3, MK_LBUTTON | MK_SHIFT);
    EXPECT_EQ(f.Hook->FSelection, nullptr);
    EXPECT_EQ(f.Hook->FCurrentControl, b1);
    // SetKeyDown is not tied to the fixture, so the key has to be released by hand before the test
    // ends.
    SetKeyDown(VK_SHIFT, false);
}

TEST(DesignerMouse, BandSelectsCornersInsideProxiesIncludedLabelsNever) {
    TDesignFixture f;
    auto *timer = Construct<TTimer>(f.Form);
    timer->SetName(QStringLiteral("Timer1"));
    timer->SetDesignInfo(TComponent::MakeDesignInfo(20, 200));
    // The timer was constructed directly and not through the designer, so its proxy has to be
    // asked for here.
    f.Hook->CreateProxies();
    TNonVisual *proxy = FindProxyOf(f.Form, timer);
    // A band under 2 pixels selects nothing.
    f.Mouse(f.Form, WM_LBUTTONDOWN, 5, 140, MK_LBUTTON);
    ASSERT_TRUE(f.Hook->FBanding);
    // The band is 160 pixels high but only 1 wide, and one side that is too small is enough to
    // reject it. The form is then left as the current control.
    f.Mouse(f.Form, WM_MOUSEMOVE, 6, 300, MK_LBUTTON);
    f.Mouse(f.Form, WM_LBUTTONUP, 6, 300);
    EXPECT_EQ(f.Hook->FSelection, nullptr);
    EXPECT_EQ(f.Hook->FCurrentControl, f.Form);
    // Over Label1, the timer's proxy and its name label.
    f.Mouse(f.Form, WM_LBUTTONDOWN, 5, 140, MK_LBUTTON);
    f.Mouse(f.Form, WM_MOUSEMOVE, 100, 300, MK_LBUTTON);
    f.Mouse(f.Form, WM_LBUTTONUP, 100, 300);
    ASSERT_TRUE(f.Hook->FSelection);
    // The proxy's name label lies within the band as well, yet the count stays at 2: the label is
    // no component of its own and must never be selected.
    EXPECT_EQ(f.Hook->FSelection->Count(), 2);
    EXPECT_TRUE(f.Hook->IsSelected(proxy));
    EXPECT_TRUE(f.Hook->IsSelected(f.C(QStringLiteral("Label1"))));
    EXPECT_FALSE(f.Hook->IsSelected(proxy->Label()));
    EXPECT_FALSE(f.Hook->FBanding);
    // Ctrl bands inside a container.
    SetKeyDown(VK_CONTROL, true);
    TControl *panel = f.C(QStringLiteral("Panel1"));
    f.Mouse(panel, WM_LBUTTONDOWN, 2, 2, MK_LBUTTON | MK_CONTROL);
    // Ctrl matters at the press only. It is released before the move, and the band in the panel
    // carries on.
    SetKeyDown(VK_CONTROL, false);
    EXPECT_EQ(f.Hook->FBandContainer, panel);
    f.Mouse(panel, WM_MOUSEMOVE, 30, 30, MK_LBUTTON);
    f.Mouse(panel, WM_LBUTTONUP, 30, 30);
    // The band caught just one control, so that control becomes the current one.
    EXPECT_EQ(f.Hook->FCurrentControl, f.C(QStringLiteral("Button2")));
}

// Arming is good for one press: the press creates the component and clears InsertClass, so a
// further click selects again instead of inserting.
TEST(DesignerMouse, ArmedClassIsCreatedAtTheSnappedPointOnce) {
    TDesignFixture f;
    TObject *added = nullptr;
    f.Designer->AfterAddComponent = [&](TObject *S) { added = S; };
    f.Designer->InsertClass = TTimer::ClassInfo();
    // With a step of 4, 13 is 3.25 steps and snaps to 12, and 22 is 5.5 steps and snaps to 24.
    f.Mouse(f.Form, WM_LBUTTONDOWN, 13, 22, MK_LBUTTON);
    f.Mouse(f.Form, WM_LBUTTONUP, 13, 22);
    EXPECT_EQ(f.Designer->InsertClass, nullptr);
    auto *timer = f.Find<TTimer>(QStringLiteral("Timer1"));
    ASSERT_TRUE(timer);
    // The design position is packed into one integer, top in the high word and left in the low
    // word.
    EXPECT_EQ(timer->DesignInfo(), 24 * 65536 + 12);
    TNonVisual *proxy = FindProxyOf(f.Form, timer);
    ASSERT_TRUE(proxy);
    // For a component without a window of its own, the callback receives the proxy on the form,
    // not the timer.
    EXPECT_EQ(added, proxy);
    EXPECT_EQ(proxy->Left(), 12);
    EXPECT_EQ(proxy->Top(), 24);
    EXPECT_EQ(proxy->Owner(), timer);
    EXPECT_EQ(f.Hook->FCurrentControl, proxy);
    EXPECT_TRUE(f.Designer->IsModified(f.Form));
    // A control class into a panel, at the form's grid point in the panel's coordinates.
    f.Designer->InsertClass = TButton::ClassInfo();
    TControl *panel = f.C(QStringLiteral("Panel1"));
    // The panel's local 21 is 141 on the form, which snaps to 140 and is 20 within the panel. No
    // release is sent, since the press alone creates the button.
    f.Mouse(panel, WM_LBUTTONDOWN, 21, 30, MK_LBUTTON);
    auto *b = f.Find<TButton>(QStringLiteral("Button3"));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Parent(), panel);
    EXPECT_EQ(b->Left(), 20);
    EXPECT_EQ(b->Top(), 32);
}

TEST(DesignerMouse, ANewComponentThatCannotBeNamedIsFreed) {
    TDesignFixture f(false);
    // The handler refuses every name, so creation fails after the component has been constructed
    // but before it is fully set up.
    f.Designer->OnValidateRename = [](TComponent *, const QString &, const QString &) {
        throw Exception(QStringLiteral("no"));
    };
    const Integer before = f.Form->ComponentCount();
    f.Designer->InsertClass = TButton::ClassInfo();
    EXPECT_ANY_THROW(f.Mouse(f.Form, WM_LBUTTONDOWN, 20, 20, MK_LBUTTON));
    EXPECT_EQ(f.Form->ComponentCount(), before);
    // The class is disarmed on failure too, so the next click does not run into the same error.
    EXPECT_EQ(f.Designer->InsertClass, nullptr);
}

TEST(DesignerMouse, AHostFormTakesNoControlsAndItsWheelIsInert) {
    auto *designer = new TFormDesigner(nullptr);
    TDesForm *host = nullptr;
    TDataModule *module = nullptr;
    designer->NewDataModule(Application, host, module, 10, 10, 300, 200);
    host->Show();
    Pump();
    TDesignerHook *hook = TFormDesigner::HookOf(host);
    designer->InsertClass = TButton::ClassInfo();
    // These messages go straight to the host without the fixture's helper. The hit test comes
    // first, as it does before a real click, and carries screen coordinates, while the button
    // message carries client ones.
    host->Perform(WM_NCHITTEST, 0, PointToLParam(host->ClientToScreen(TPoint{30, 30}).X, host->ClientToScreen(TPoint{30, 30}).Y));
    host->Perform(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(30, 30));
    // The button class is refused, but the press still uses up the arming. Neither the module nor
    // the host may gain anything from it.
    EXPECT_EQ(designer->InsertClass, nullptr);
    EXPECT_EQ(module->ComponentCount(), 0);
    EXPECT_EQ(host->ControlCount(), 0);
    designer->InsertClass = TTimer::ClassInfo();
    host->Perform(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(30, 30));
    ASSERT_EQ(module->ComponentCount(), 1);
    TNonVisual *proxy = FindProxyOf(host, module->Components(0));
    ASSERT_TRUE(proxy);
    // The new timer belongs to the module, while its proxy belongs to the host. On an ordinary
    // form the proxy is owned by its component instead.
    EXPECT_EQ(proxy->Owner(), host);
    hook->SetCurrentControl(host);
    host->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(hook->FCurrentControl, host);
    // No fixture owns these three objects, so the test frees them itself, the designer last.
    host->Free();
    module->Free();
    designer->Free();
}

TEST(DesignerMouse, RightButtonDoubleClickWheelAndCursors) {
    TDesignFixture f;
    TControl *b1 = f.C(QStringLiteral("Button1")), *l1 = f.C(QStringLiteral("Label1"));
    TObject *upSender = nullptr;
    Integer upX = -1;
    f.Designer->OnRButtonUp = [&](TObject *S, TMouseButton, TShiftState, Integer X, Integer) {
        upSender = S;
        upX = X;
    };
    f.Hook->FSelection = NewSelectionList();
    f.Hook->FSelection->Add(b1);
    f.Hook->FSelection->Add(l1);
    f.Hook->FCurrentControl = b1;
    // A right press on a member keeps the list and only makes that member current, so a menu can
    // act on the whole group. A press outside the list drops it.
    f.Mouse(l1, WM_RBUTTONDOWN, 2, 2);
    EXPECT_TRUE(f.Hook->FSelection) << "inside the selection it stays";
    EXPECT_EQ(f.Hook->FCurrentControl, l1);
    f.Mouse(f.C(QStringLiteral("Panel1")), WM_RBUTTONDOWN, 2, 2);
    EXPECT_EQ(f.Hook->FSelection, nullptr);
    // The handler gets the control under the mouse and coordinates local to it, hence 7 and not a
    // form position.
    f.Mouse(f.C(QStringLiteral("Panel1")), WM_RBUTTONUP, 7, 2);
    EXPECT_EQ(upSender, f.C(QStringLiteral("Panel1")));
    EXPECT_EQ(upX, 7);

    auto *timer = Construct<TTimer>(f.Form);
    timer->SetName(QStringLiteral("Timer1"));
    f.Hook->CreateProxies();
    TComponent *owner = nullptr, *target = nullptr;
    f.Designer->OnLButtonDblClk = [&](TComponent *O, TComponent *T) {
        owner = O;
        target = T;
    };
    // The double click lands on the proxy, but the handler is told the form as owner and the timer
    // itself as target.
    f.Mouse(FindProxyOf(f.Form, timer), WM_LBUTTONDBLCLK, 3, 3);
    EXPECT_EQ(owner, f.Form);
    EXPECT_EQ(target, timer);

    // The wheel and the arrows run through the controls in component order, proxies in their component's place.
    f.Select(b1);
    // The wheel delta is a signed 16-bit value in the high word. The cast to Word keeps -120
    // within those 16 bits. A negative delta steps forwards, a positive one backwards.
    f.Form->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, Word(-120)), 0);
    EXPECT_EQ(f.Hook->FCurrentControl, f.C(QStringLiteral("Panel1")));
    f.Form->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(f.Hook->FCurrentControl, b1);
    f.Form->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(f.Hook->FCurrentControl, FindProxyOf(f.Form, timer)) << "backwards from the first wraps to the last";

    // Cursors: a size cursor over a handle, the control's own elsewhere.
    f.Select(b1);
    // WM_SETCURSOR carries no position, so the stored mouse point decides which handle is hit. Its
    // lParam holds the hit-test code in the low word and the mouse message in the high word.
    f.Hook->FMousePoint = TPoint{14, 14};
    TMessage m = MakeMessage(WM_SETCURSOR, 0, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_TRUE(f.Hook->RouteMessage(f.Form, m));
    EXPECT_EQ(f.Form->Handle()->cursor().shape(), Qt::SizeFDiagCursor);
    f.Hook->FMousePoint = TPoint{200, 250};
    // False means the message was not consumed, which leaves the control to set its own cursor.
    EXPECT_FALSE(f.Hook->RouteMessage(f.Form, m));
}

} // namespace
