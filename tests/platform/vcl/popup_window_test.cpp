// Windows made with WS_POPUP by ordinary controls float over the screen without taking the focus; a native edit
// may paint its whole window over what the widget drew, border included.
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/WinApi.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Starts hidden, so that a test can set parent, bounds and styles before the window is shown.
class TFloatingBox : public TCustomControl {
public:
    explicit TFloatingBox(TComponent *AOwner) : TCustomControl(AOwner) { FVisible = false; }
    // Read in CreateParams, so a change counts only if it is made before the window is created.
    Cardinal ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
    void CreateParams(TCreateParams &Params) override {
        TCustomControl::CreateParams(Params);
        // The inherited style is replaced, not extended: whatever the base class put there, a
        // child style included, is dropped in favour of the popup style.
        Params.Style = WS_POPUP | WS_BORDER | WS_VSCROLL;
        Params.ExStyle = ExStyle;
    }
    void Paint() override {
        Canvas()->Brush()->SetColor(clYellow);
        Canvas()->FillRect(ClientRect());
    }
};

// Gives each test a shown form whose edit holds the focus, the state against which the popup's
// effect on focus is measured. The form owns the edit and the controls the tests create on it, so
// deleting the form is enough to clean up.
struct PopupOnForm : ::testing::Test {
    TForm *Form = nullptr;
    TEdit *Edit = nullptr;
    void SetUp() override {
        Form = new TForm(nullptr, 0);
        Form->SetBounds(40, 40, 300, 200);
        Edit = new TEdit(Form);
        Edit->SetParent(Form);
        Edit->SetBounds(10, 10, 120, 21);
        Form->Show();
        QApplication::processEvents();
        // The form is shown and its events handled before the edit is made active; the second
        // round lets the focus change arrive.
        Form->SetActiveControl(Edit);
        QApplication::processEvents();
    }
    void TearDown() override {
        // Events still pending are handled while the form and its controls exist.
        QApplication::processEvents();
        delete Form;
    }
};

TEST_F(PopupOnForm, FloatsInScreenCoordinatesAndLeavesTheFocus) {
    auto *box = new TFloatingBox(Form);
    box->SetParent(Edit);
    box->SetBounds(500, 400, 120, 80);
    TScrollInfo si;
    // The mask marks only range and page as filled in. A page of 5 against a maximum of 19 leaves
    // something to scroll, so the bar is needed.
    si.fMask = SIF_RANGE | SIF_PAGE;
    si.nMax = 19;
    si.nPage = 5;
    box->SetVisible(true);
    SetScrollInfo(box->Handle(), SB_VERT, si, true);
    QApplication::processEvents();
    QWidget *w = box->Handle();
    EXPECT_TRUE(w->isWindow()) << "not a child window of the edit";
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_EQ(w->parentWidget(), Edit->Handle()) << "owned by its parent's window";
    // The parent edit sits at (10, 10) in a form at (40, 40), yet the position stays (500, 400): a
    // popup's bounds are screen coordinates, with no parent offset added.
    EXPECT_EQ(w->geometry(), QRect(500, 400, 120, 80));
    // The client area begins inside the one pixel border, hence 500 + 1 and 400 + 1.
    EXPECT_EQ(box->ClientToScreen(TPoint{0, 0}), (TPoint{501, 401}));
    // One border pixel on each side and 17 for the bar leave 101.
    EXPECT_EQ(box->ClientWidth(), 120 - 2 - 17) << "the layer's border and scroll bar";
    EXPECT_TRUE(Edit->Focused()) << "showing it takes no focus";
    EXPECT_EQ(QApplication::activeWindow(), Form->Handle());
    // The layer paints border and bar; the control its client area.
    QImage img = w->grab().toImage();
    // The mask drops the alpha byte. Column 0 is the black border, column 10 the yellow client
    // area, both at half height.
    EXPECT_EQ(img.pixel(0, 40) & 0xFFFFFF, 0u);
    EXPECT_EQ(img.pixel(10, 40) & 0xFFFFFF, 0xFFFF00u);
    box->SetBounds(520, 410, 120, 80);
    EXPECT_EQ(w->geometry(), QRect(520, 410, 120, 80)) << "moves on the screen";
    box->SetVisible(false);
    EXPECT_FALSE(w->isVisible());
    // Without WS_EX_TOOLWINDOW a plain top-level window, still never focused.
    auto *plain = new TFloatingBox(Form);
    // Set before the parent and visibility, while no window exists yet.
    plain->ExStyle = 0;
    plain->SetParent(Form);
    plain->SetBounds(30, 30, 50, 50);
    plain->SetVisible(true);
    QApplication::processEvents();
    EXPECT_TRUE(plain->Handle()->isWindow());
    EXPECT_FALSE(plain->Handle()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(plain->IsPopupWindow());
    EXPECT_FALSE(Edit->IsPopupWindow());
    delete plain;
    delete box;
}

TEST_F(PopupOnForm, HintWindowLetsTheMouseThrough) {
    auto *hint = new THintWindow(Form);
    hint->ActivateHint(TRect(100, 100, 200, 120), QStringLiteral("hint"));
    // Stops here if no window was made, as the next check reads its flags.
    ASSERT_TRUE(hint->HandleAllocated());
    EXPECT_TRUE(hint->Handle()->windowFlags() & Qt::WindowTransparentForInput)
        << "a hint under the mouse leaves the mouse to the control that showed it";
    hint->ReleaseHandle();
    delete hint;
}

// Paints the whole window: a red ring over the border, green inside.
class TRingEdit : public TEdit {
public:
    using TEdit::TEdit;
    // Tells a paint that never ran from one that drew the wrong pixels.
    int Paints = 0;
    bool PaintsOverNative() const override { return true; }
    bool PaintsWholeWindow() const override { return true; }
    void PaintWindow(QPainter *Painter, const QRect &Clip) override {
        ++Paints;
        TCanvas c;
        // The canvas borrows the painter only until EndPaint, so all drawing stays between the two
        // calls.
        c.BeginPaint(Painter, Clip);
        c.Brush()->SetColor(clRed);
        c.FrameRect(TRect(0, 0, Width(), Height()));
        c.Brush()->SetColor(clLime);
        // The right and bottom edges are exclusive. For a 100 by 20 edit this fills columns 90 to
        // 98 and rows 1 to 18, leaving the red ring intact.
        c.FillRect(TRect(Width() - 10, 1, Width() - 1, Height() - 1));
        c.EndPaint();
    }
};

TEST_F(PopupOnForm, NativeEditPaintsItsWholeWindow) {
    auto *e = new TRingEdit(Form);
    e->SetCtl3D(false);
    e->SetParent(Form);
    e->SetBounds(10, 50, 100, 20);
    QApplication::processEvents();
    QImage img = e->Handle()->grab().toImage();
    EXPECT_GT(e->Paints, 0);
    // The three red samples lie on the left, top and right edges; column 95 falls in the green
    // strip.
    EXPECT_EQ(img.pixel(0, 10) & 0xFFFFFF, 0xFF0000u) << "over the border, in window coordinates";
    EXPECT_EQ(img.pixel(50, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(img.pixel(99, 10) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(img.pixel(95, 10) & 0xFFFFFF, 0x00FF00u) << "over what the widget drew";
}

} // namespace
