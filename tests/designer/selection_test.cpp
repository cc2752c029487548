// Selections, grab handles and what they look like, alignment, nudging, deletion and names.
#include "designer_fixture.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Exercises the designer's selection, grab handles, alignment, nudging, deletion and naming
// through a real form, and checks the outcome as pixels, bounds, names and inspector refreshes.
// Pixel tests take an image with Shot, which pumps pending events first so that queued paints are
// included, and then read single points through At. Several tests write the hook's FSelection and
// FCurrentControl directly instead of clicking, so the two must be set to agree before a designer
// command or key is sent. TThree adds three buttons of known bounds for the alignment and nudging
// tests.
QImage Shot(TDesForm *Form) {
    Pump();
    return Form->Handle()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// X and Y are client coordinates, while the grabbed image includes the frame, hence the margins.
// The mask drops the alpha byte: a pixel stored as 0xFFC0C0C0 compares equal to 0xC0C0C0.
QRgb At(const QImage &I, TDesForm *Form, Integer X, Integer Y) {
    const QMargins m = Form->NonClientMargins();
    return I.pixel(X + m.left(), Y + m.top()) & 0xFFFFFF;
}

// Adding an item that is already listed takes it out. With {a, b}, adding a leaves {b} and returns
// 0; adding b to {b} does not empty the list but appends a second b at index 1.
TEST(DesignerSelections, AddTogglesExceptTheOnlyItem) {
    TComponent a(nullptr), b(nullptr), c(nullptr);
    TSelectionList l = NewSelectionList();
    l->Add(&a);
    l->Add(&b);
    EXPECT_EQ(l->Add(&a), 0);
    ASSERT_EQ(l->Count(), 1);
    EXPECT_EQ(l->Items(0), &b);
    EXPECT_EQ(l->Add(&b), 1); // the only item is appended again
    EXPECT_EQ(l->Count(), 2);
    TSelectionList m = NewSelectionList();
    m->Add(&a);
    m->Add(&b);
    EXPECT_EQ(m->Add(&c), 2);
    // From {a, b, c} this removes b, and the result is -1 because two items remain rather than
    // one. The copy then holds {a, c}, so adding b to it appends and must not touch m.
    EXPECT_EQ(m->Add(&b), -1);
    TSelectionList copy = CopySelectionList(m);
    EXPECT_TRUE(copy->SameAs(m.get()));
    copy->Add(&b);
    EXPECT_FALSE(copy->SameAs(m.get()));
}

// Handles are squares of 5 pixels on the control's bounds grown by 2 on each side. A middle handle
// needs a grown width of 16: Wide (12 + 4) has one, Narrow (11 + 4 = 15) has none, although its
// probed x of 143 lies between the corner squares.
TEST(GrabHandles, HitTestCornersAndMiddles) {
    TDesignFixture f(false);
    auto *wide = f.Add<TButton>(QStringLiteral("Wide"), f.Form, 40, 40, 12, 40);
    auto *narrow = f.Add<TButton>(QStringLiteral("Narrow"), f.Form, 140, 40, 11, 40);
    // HandleAtPoint takes no arguments, so every field it depends on here is set first. FSelection
    // is reset because a selection list suppresses the handles.
    auto hit = [&](TControl *C, Integer X, Integer Y) {
        f.Hook->FSelection.reset();
        f.Hook->FCurrentControl = C;
        f.Hook->FMousePoint = TPoint{X, Y};
        return f.Hook->HandleAtPoint();
    };
    // Grown rectangle of Wide: (38, 38, 54, 82), W = 16.
    EXPECT_EQ(hit(wide, 38 + 8 - 2, 38), ghTop);
    EXPECT_EQ(hit(wide, 38 + 8 - 2, 82 - 5), ghBottom);
    EXPECT_EQ(hit(narrow, 138 + 7 - 2, 38), ghNone);
    EXPECT_EQ(hit(wide, 38, 38), ghTopLeft);
    // The corner square covers x 38 to 42 and the middle one starts at 44, so 43 falls in the gap.
    EXPECT_EQ(hit(wide, 38 + 5, 38), ghNone);
    EXPECT_EQ(hit(wide, 54 - 5, 38), ghTopRight);
    // Right and bottom are exclusive: (53, 81) is the last pixel that still belongs to the handle.
    EXPECT_EQ(hit(wide, 54 - 1, 82 - 1), ghBottomRight);
    EXPECT_EQ(hit(wide, 38, 82 - 5), ghBottomLeft);
    // The grown height is 82 - 38 = 44, so the middle square starts at 38 + 22 - 2 = 58.
    EXPECT_EQ(hit(wide, 38, 38 + 22 - 2), ghLeft);
    EXPECT_EQ(hit(wide, 54 - 5, 38 + 22 - 2), ghRight);
    // None on the form, on a proxy, with a multi-selection.
    EXPECT_EQ(hit(f.Form, 0, 0), ghNone);
    // The same point gave ghTopLeft above; only the presence of a selection list changes the
    // answer.
    f.Hook->FSelection = SelectionOf(wide);
    f.Hook->FCurrentControl = wide;
    f.Hook->FMousePoint = TPoint{38, 38};
    EXPECT_EQ(f.Hook->HandleAtPoint(), ghNone);
}

TEST(GrabHandles, ActiveInactiveAndMultiSelectionPixels) {
    TDesignFixture f;
    // Grid dots are black and could fall on the probed points, so the grid is off for the colour
    // checks.
    f.Designer->SetDrawGrid(false);
    TControl *button = f.C(QStringLiteral("Button1"));
    TControl *label = f.C(QStringLiteral("Label1"));
    f.Designer->SetActiveRoot(f.Form);
    f.Select(label);
    // Label1 (16, 150, ...): its top-left handle square is at (14, 148); the corner pixel is left alone.
    QImage img = Shot(f.Form);
    EXPECT_EQ(At(img, f.Form, 16, 150), 0x00C000u);
    EXPECT_EQ(At(img, f.Form, 14, 148), 0xC0C0C0u);
    // Over a windowed control too: the part inside the button shows.
    f.Select(button);
    img = Shot(f.Form);
    // Button1 starts at (16, 16), so its handle square covers 14 to 18 and (17, 17) is a handle
    // pixel lying over the button itself.
    EXPECT_EQ(At(img, f.Form, 17, 17), 0x00C000u);
    EXPECT_EQ(At(img, f.Form, 16, 150), 0xC0C0C0u) << "the old handles are erased";
    // Another form active: grey.
    TDesForm *other = f.Designer->NewForm(Application);
    // The selection on f.Form stays as it was; changing the active root alone must recolour its
    // handles.
    f.Designer->SetActiveRoot(other);
    img = Shot(f.Form);
    EXPECT_EQ(At(img, f.Form, 17, 17), 0xA0A0A0u);
    other->Free();
    f.Designer->SetActiveRoot(f.Form);
    // A multi-selection: blue corners inside each control, white corner pixels.
    f.Hook->FHandlesHidden = true;
    // The old handles go while the hook still describes the single selection they were drawn for.
    // FHandlesHidden is cleared only once the new list is complete, just before ShowHandles draws
    // it.
    f.Hook->EraseHandles();
    f.Hook->FSelection = NewSelectionList();
    f.Hook->FSelection->Add(button);
    f.Hook->FSelection->Add(label);
    f.Hook->FHandlesHidden = false;
    f.Hook->ShowHandles();
    img = Shot(f.Form);
    // Multi-selection squares begin at the control's own corner instead of 2 pixels outside it, so
    // (16, 16) is the corner pixel and (18, 18) is in the body of the square.
    EXPECT_EQ(At(img, f.Form, 16 + 2, 16 + 2), 0x0000E0u);
    EXPECT_EQ(At(img, f.Form, 16, 16), 0xFFFFFFu);
    EXPECT_EQ(At(img, f.Form, 16 + 2, 150 + 2), 0x0000E0u);
    // Erased where they were: the first handle of the single selection is gone.
    f.Hook->FHandlesHidden = true;
    f.Hook->EraseHandles();
    img = Shot(f.Form);
    EXPECT_NE(At(img, f.Form, 16 + 2, 16 + 2), 0x0000E0u);
}

TEST(GrabHandles, DragOutlineGuideLinesAndBandPixels) {
    TDesignFixture f;
    f.Designer->SetDrawGrid(false);
    TControl *button = f.C(QStringLiteral("Button1"));
    // The drag checks compare against this image instead of fixed colours, so they hold whatever
    // the outline and guide line are drawn with.
    const QImage before = Shot(f.Form);
    // Pressing on Button1 starts a move: the outline inside its bounds, and a guide line down to Label1, whose
    // left edge is the same.
    f.Mouse(button, WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
    // The press alone must start the drag; no mouse move is sent.
    ASSERT_TRUE(f.Hook->FMoveDrag);
    QImage during = Shot(f.Form);
    int outline = 0;
    // Of these 60 columns more than 50 must differ in row 17 or 18, which leaves room for a few
    // unchanged pixels without accepting a broken outline.
    for (int x = 20; x < 80; ++x)
        outline += At(during, f.Form, x, 17) != At(before, f.Form, x, 17) || At(during, f.Form, x, 18) != At(before, f.Form, x, 18);
    EXPECT_GT(outline, 50);
    EXPECT_NE(At(during, f.Form, 16, 100), At(before, f.Form, 16, 100)) << "guide line joining Label1";
    f.Mouse(button, WM_LBUTTONUP, 10, 10);
    QImage after = Shot(f.Form);
    EXPECT_EQ(At(after, f.Form, 40, 18), At(before, f.Form, 40, 18)) << "outline removed";
    EXPECT_EQ(At(after, f.Form, 16, 100), At(before, f.Form, 16, 100)) << "guide line removed";
    EXPECT_FALSE(f.Designer->IsModified(f.Form)) << "a release where it started marks nothing";

    // Without guide lines there is none.
    f.Designer->SetRestrictLines(false);
    f.Mouse(button, WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
    during = Shot(f.Form);
    EXPECT_EQ(At(during, f.Form, 16, 100), At(before, f.Form, 16, 100));
    f.Mouse(button, WM_LBUTTONUP, 10, 10);

    // The band: a dotted frame on the form.
    const QImage clean = Shot(f.Form);
    f.Mouse(f.Form, WM_LBUTTONDOWN, 200, 200, MK_LBUTTON);
    // The band's top edge runs along y = 200 from x = 200 to 260. It is dotted, so only a good
    // part of the 60 pixels is expected to change, not all of them.
    f.Mouse(f.Form, WM_MOUSEMOVE, 260, 250, MK_LBUTTON);
    during = Shot(f.Form);
    int band = 0;
    for (int x = 200; x < 260; ++x)
        band += At(during, f.Form, x, 200) != At(clean, f.Form, x, 200);
    EXPECT_GT(band, 20);
    f.Mouse(f.Form, WM_LBUTTONUP, 260, 250);
    after = Shot(f.Form);
    band = 0;
    for (int x = 200; x < 260; ++x)
        band += At(after, f.Form, x, 200) != At(clean, f.Form, x, 200);
    EXPECT_EQ(band, 0);
}

// The first dots are probed at (4, 4). After the step becomes 8, that point must return to the
// background, while (8, 8) and (16, 24), multiples of 8, are black. No repaint is requested here:
// pumping in Shot must be enough.
TEST(Grid, DotsEveryGridStepAtTheNextPaint) {
    TDesignFixture f(false);
    f.Form->SetColor(clBtnFace);
    QImage img = Shot(f.Form);
    EXPECT_EQ(At(img, f.Form, 4, 4), 0x000000u);
    EXPECT_EQ(At(img, f.Form, 5, 4), 0xC0C0C0u);
    f.Designer->SetGridStep(8);
    img = Shot(f.Form);
    EXPECT_EQ(At(img, f.Form, 8, 8), 0x000000u);
    EXPECT_EQ(At(img, f.Form, 4, 4), 0xC0C0C0u);
    EXPECT_EQ(At(img, f.Form, 16, 24), 0x000000u);
}

// The three buttons differ in Left, Top, Width and Height, so a result can be traced to the
// control it came from. C sits at Top 0, which the daTops case relies on.
struct TThree : TDesignFixture {
    TControl *A, *B, *C;
    TThree() : TDesignFixture(false) {
        A = Add<TButton>(QStringLiteral("A"), Form, 10, 30, 20, 10);
        B = Add<TButton>(QStringLiteral("B"), Form, 200, 60, 30, 20);
        C = Add<TButton>(QStringLiteral("C"), Form, 50, 0, 40, 30);
        Designer->SetActiveRoot(Form);
    }
    // Reference is the control the others are aligned to. Items must not repeat a control, since a
    // second Add would take it out of the list again.
    void SelectAll(TControl *Reference, std::vector<TControl *> Items) {
        Hook->FSelection = NewSelectionList();
        for (TControl *c : Items)
            Hook->FSelection->Add(c);
        Hook->FCurrentControl = Reference;
    }
};

TEST(Alignment, Codes) {
    {
        TThree t;
        t.A->SetLeft(0);
        t.SelectAll(t.A, {t.A, t.B, t.C});
        t.Designer->AlignSelection(daLefts);
        EXPECT_EQ(t.B->Left(), 0);
        EXPECT_EQ(t.C->Left(), 0);
        EXPECT_TRUE(t.Designer->IsModified(t.Form));
        // Two controls moved, yet the property is refreshed once for the whole command.
        EXPECT_EQ(t.Inspector->Refreshed, QStringList{QStringLiteral("Left")});
    }
    {
        TThree t; // C is at Top 0: aligning tops to it does nothing
        t.SelectAll(t.C, {t.A, t.B, t.C});
        // A reference Left of 0 was accepted above, but a reference Top of 0 leaves the others in
        // place and the form unmodified.
        t.Designer->AlignSelection(daTops);
        EXPECT_EQ(t.A->Top(), 30);
        EXPECT_FALSE(t.Designer->IsModified(t.Form));
    }
    {
        TThree t; // Lefts 10, 50, 200: the middle one goes to 10 + 190 div 2
        // The list order B, A, C differs from the order on the form, so the spacing has to go by
        // Left. The outermost two, A and B, keep their places.
        t.SelectAll(t.A, {t.B, t.A, t.C});
        t.Designer->AlignSelection(daHSpaceEqually);
        EXPECT_EQ(t.C->Left(), 105);
        EXPECT_EQ(t.A->Left(), 10);
        EXPECT_EQ(t.B->Left(), 200);
    }
    {
        TThree t; // two controls: nothing
        t.SelectAll(t.A, {t.A, t.C});
        t.Designer->AlignSelection(daHSpaceEqually);
        EXPECT_EQ(t.C->Left(), 50);
    }
    {
        TThree t;
        // A covers 10 to 30 and C covers 40 to 90; their union 10 to 90 gives both Left 10 and
        // Width 80.
        t.A->SetBounds(10, 30, 20, 10);
        t.C->SetBounds(40, 0, 50, 30);
        t.SelectAll(t.A, {t.A, t.C});
        t.Designer->AlignSelection(daHSpan);
        EXPECT_EQ(t.A->Left(), 10);
        EXPECT_EQ(t.A->Width(), 80);
        EXPECT_EQ(t.C->Left(), 10);
        EXPECT_EQ(t.C->Width(), 80);
    }
    {
        TThree t;
        // B at (200, 60, 30, 20) stays the reference for the whole chain, and each command starts
        // from where the previous one left A.
        t.SelectAll(t.B, {t.A, t.B});
        t.Designer->AlignSelection(daRights);
        EXPECT_EQ(t.A->Left() + t.A->Width(), 230);
        t.Designer->AlignSelection(daVCenters);
        EXPECT_EQ(t.A->Top(), 60 + 10 - 5);
        t.Designer->AlignSelection(daBottoms);
        EXPECT_EQ(t.A->Top() + t.A->Height(), 80);
        t.Designer->AlignSelection(daHCenters);
        EXPECT_EQ(t.A->Left(), 200 + 15 - 10);
        // After daBottoms A covers 70 to 80 and B 60 to 80, so the union starts at 60 and is 20
        // high.
        t.Designer->AlignSelection(daVSpan);
        EXPECT_EQ(t.A->Top(), 60);
        EXPECT_EQ(t.A->Height(), 20);
    }
}

TEST(Nudging, CtrlRightMovesAMultiSelectionAndRefreshesOnlyLeft) {
    TThree t;
    t.SelectAll(t.A, {t.A, t.B});
    // Cleared so that the list holds only what the key press refreshes: one Left for each moved
    // control.
    t.Inspector->Refreshed.clear();
    t.Key(t.Form, VK_RIGHT, true);
    EXPECT_EQ(t.A->Left(), 11);
    EXPECT_EQ(t.B->Left(), 201);
    EXPECT_EQ(t.C->Left(), 50);
    EXPECT_EQ(t.Inspector->Refreshed, (QStringList{QStringLiteral("Left"), QStringLiteral("Left")}));
    // Shift+Left narrows, never below 0.
    t.A->SetWidth(0);
    // A is already at the limit and stays at 0, which must not keep B from going from 30 to 29.
    t.Key(t.Form, VK_LEFT, false, true);
    EXPECT_EQ(t.A->Width(), 0);
    EXPECT_EQ(t.B->Width(), 29);
}

TEST(Deletion, AProxyGoesWithItsComponentAndLabel) {
    TDesignFixture f;
    auto *timer = Construct<TTimer>(f.Form);
    timer->SetName(QStringLiteral("Timer1"));
    // Runs after the timer is created and named, and before the counts are taken, so they include
    // the proxy and its label. Deleting the timer must then lower ControlCount by 2.
    f.Hook->CreateProxies();
    f.Designer->SetActiveRoot(f.Form);
    f.Select(f.Form);
    const Integer components = f.Form->ComponentCount();
    const Integer controls = f.Form->ControlCount();
    f.Designer->DeleteSelection();
    EXPECT_EQ(f.Form->ComponentCount(), components) << "the form itself is never deleted";
    f.Select(timer);
    f.Designer->DeleteSelection();
    EXPECT_EQ(f.Form->FindComponent(QStringLiteral("Timer1")), nullptr);
    EXPECT_EQ(f.Form->ControlCount(), controls - 2);
    EXPECT_EQ(f.Inspector->Last(), QStringList{QStringLiteral("nil")});
    EXPECT_TRUE(f.Designer->IsModified(f.Form));
    // A multi-selection goes whole.
    f.Hook->FSelection = NewSelectionList();
    f.Hook->FSelection->Add(f.C(QStringLiteral("Button1")));
    f.Hook->FSelection->Add(f.C(QStringLiteral("Label1")));
    f.Hook->FCurrentControl = f.C(QStringLiteral("Button1"));
    f.Key(f.Form, VK_DELETE);
    EXPECT_EQ(f.C(QStringLiteral("Button1")), nullptr);
    EXPECT_EQ(f.C(QStringLiteral("Label1")), nullptr);
    // The list is dropped rather than left holding pointers to the deleted controls.
    EXPECT_EQ(f.Hook->FSelection, nullptr);
}

TEST(Names, FirstFreeNumberUpTo9999) {
    TDesignFixture f(false);
    f.Add<TButton>(QStringLiteral("Button1"), f.Form, 0, 0, 10, 10);
    f.Add<TButton>(QStringLiteral("button3"), f.Form, 0, 0, 10, 10);
    // Button1 is taken and number 2 is free, so the search ends before it gets to button3.
    EXPECT_EQ(f.Hook->MakeUniqueName(QStringLiteral("Button")), QStringLiteral("Button2"));
    for (int i = 1; i <= 9999; ++i) {
        auto *c = new TComponent(f.Form);
        c->SetName(QStringLiteral("Item%1").arg(i));
    }
    // With Item1 to Item9999 all in use, the result is the next number, 10000.
    EXPECT_EQ(f.Hook->MakeUniqueName(QStringLiteral("Item")), QStringLiteral("Item10000"));
}

TEST(Names, RenameReachesLabelsAfterTheDesignerAgrees) {
    TDesignFixture f(false);
    auto *timer = Construct<TTimer>(f.Form);
    timer->SetName(QStringLiteral("Timer1"));
    f.Hook->CreateProxies();
    TNonVisual *proxy = FindProxyOf(f.Form, timer);
    // Throwing here vetoes the rename. The exception must leave SetName before either the
    // component's name or the proxy's label has changed.
    f.Designer->OnValidateRename = [](TComponent *, const QString &, const QString &NewName) {
        if (NewName == QStringLiteral("Taken"))
            throw Exception(QStringLiteral("taken"));
    };
    EXPECT_ANY_THROW(timer->SetName(QStringLiteral("Taken")));
    EXPECT_EQ(timer->Name(), QStringLiteral("Timer1"));
    EXPECT_EQ(proxy->Label()->Caption(), QStringLiteral("Timer1"));
    timer->SetName(QStringLiteral("Clock"));
    EXPECT_EQ(proxy->Label()->Caption(), QStringLiteral("Clock"));
}

} // namespace
