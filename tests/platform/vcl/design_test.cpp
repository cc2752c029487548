// Design state routing, window scroll bars, the caret, the XOR overlay and message boxes.
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/QtBridge.h"
#include "platform/vcl/WinApi.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A designer that swallows clicks and keys and records what it saw.
class TTestHook : public IDesignerHook {
public:
    // One routed message: the control it was meant for and its message number.
    struct Seen {
        TControl *Sender;
        Cardinal Msg;
    };
    std::vector<Seen> Log;
    TCustomForm *Form = nullptr;
    bool GridPainted = false;
    void SetModifiedFlag() override {}
    void ComponentRemoved(TComponent *, TOperation) override {}
    TCustomForm *GetHookedForm() override { return Form; }
    void SetHookedForm(TCustomForm *Value) override { Form = Value; }
    bool CurrentIsControl() override { return false; }
    void SetCurrentIsControl(bool) override {}
    // Each message is logged before the decision, so the log also holds those that pass through.
    // True consumes the message and the control never handles it; false lets it go on.
    bool RouteMessage(TControl *Sender, TMessage &Message) override {
        Log.push_back({Sender, Message.Msg});
        switch (Message.Msg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_KEYDOWN:
        case WM_CHAR: return true;
        default: return false;
        }
    }
    void PaintDesignGrid() override { GridPainted = true; }
    void PaintDesignMenu() override {}
    void CheckRename(TComponent *, const QString &, const QString &) override {}
    QString MakeUniqueName(const QString &BaseName) override { return BaseName + QStringLiteral("1"); }
    TComponent *CurrentComponent() override { return Form; }
    // Searches the whole log, which is never cleared, so it tells that a message came at some
    // time, not when or how often.
    bool SawFor(TControl *C, Cardinal Msg) const {
        for (const Seen &s : Log)
            if (s.Sender == C && s.Msg == Msg)
                return true;
        return false;
    }
};

// A control without a window of its own: its mouse input arrives through the parent's widget.
class TShape : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
    // Counts the presses that got past the designer hook; zero means that the hook consumed them.
    int Downs = 0;
    void MouseDown(TMouseButton B, TShiftState S, Integer X, Integer Y) override {
        ++Downs;
        TGraphicControl::MouseDown(B, S, X, Y);
    }

protected:
    void Paint() override {
        Canvas()->Brush()->SetColor(clRed);
        Canvas()->FillRect(ClientRect());
    }
};

// The windowed counterpart of TShape. It also keeps the scroll and size messages it receives, so
// tests can check their order and parameters.
class TBox : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    int Downs = 0;
    std::vector<TMessage> Scrolls;
    std::vector<TMessage> Sizes;
    // Off by default, so a scroll message leaves the thumb alone. When on, the box answers a
    // line-down the way an application would.
    bool MoveThumbOnScroll = false;
    void MouseDown(TMouseButton B, TShiftState S, Integer X, Integer Y) override {
        ++Downs;
        TCustomControl::MouseDown(B, S, X, Y);
    }
    // Scroll messages stop here and never reach the base class, so nothing but this method can
    // move the thumb in answer to them. WM_SIZE is recorded and still passed on for the normal
    // handling.
    void Dispatch(TMessage &M) override {
        if (M.Msg == WM_VSCROLL || M.Msg == WM_HSCROLL) {
            Scrolls.push_back(M);
            if (MoveThumbOnScroll && M.WParamLo() == SB_LINEDOWN)
                SetScrollPos(Handle(), SB_VERT, GetScrollPos(Handle(), SB_VERT) + 1, true);
            return;
        }
        if (M.Msg == WM_SIZE)
            Sizes.push_back(M);
        TCustomControl::Dispatch(M);
    }

protected:
    // The solid white ground is what the caret and exclusive-or tests count on: inverted white
    // reads back as plain black.
    void Paint() override {
        Canvas()->Brush()->SetColor(clWhite);
        Canvas()->FillRect(ClientRect());
    }
};

// Sends a press and a release straight to the widget, with P in the widget's own coordinates.
// sendEvent returns after the event is handled, so results can be checked at once. The release
// carries NoButton as its button state because Qt reports the buttons still held after the event.
void Click(QWidget *W, QPoint P) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(P), QPointF(W->mapToGlobal(P)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(W, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(P), QPointF(W->mapToGlobal(P)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(W, &release);
}

TEST(DesignState, HookSwallowsClicksAndKeysOfFormWindowedAndGraphicControls) {
    auto *form = new TForm(nullptr, 0);
    form->SetBounds(0, 0, 300, 200);
    auto *box = new TBox(form);
    box->SetParent(form);
    box->SetBounds(10, 10, 50, 50);
    auto *shape = new TShape(form);
    shape->SetParent(form);
    shape->SetBounds(100, 10, 40, 40);
    int clicks = 0;
    box->OnClick = [&](TObject *) { ++clicks; };
    form->SetDesigning(true, true);
    auto *hook = new TTestHook;
    hook->Form = form;
    form->SetDesigner(hook);
    form->Show();
    QApplication::processEvents();

    Click(box->Handle(), QPoint(5, 5));
    EXPECT_TRUE(hook->SawFor(box, WM_NCHITTEST)); // seen first, not consumed
    EXPECT_TRUE(hook->SawFor(box, WM_LBUTTONDOWN));
    EXPECT_EQ(box->Downs, 0);
    EXPECT_EQ(clicks, 0);

    // The graphic control's messages reach the hook with the graphic control as Sender.
    Click(form->Handle(), QPoint(100 + 5, 10 + 5) + QPoint(form->NonClientMargins().left(), form->NonClientMargins().top()));
    // The click went to the form's widget at the shape's corner (100, 10) plus 5 each way, moved
    // on by the non-client margins because widget coordinates include them.
    EXPECT_TRUE(hook->SawFor(shape, WM_LBUTTONDOWN));
    EXPECT_EQ(shape->Downs, 0);

    QKeyEvent key(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(form->Handle(), &key);
    EXPECT_TRUE(hook->SawFor(form, WM_KEYDOWN));

    // A design-state form paints through the designer's grid.
    form->Handle()->repaint();
    // repaint paints before it returns, so the flag can be read without pumping events.
    EXPECT_TRUE(hook->GridPainted);
    // Design-state children take no focus.
    EXPECT_EQ(box->Handle()->focusPolicy(), Qt::NoFocus);
    delete form;
}

// The band kept for a main menu shows its items while designing too, as the running form will; a chosen item runs
// nothing there.
TEST(DesignState, DesignedFormShowsItsMainMenuAndItsItemsRunNothing) {
    auto *form = new TForm(nullptr, 0);
    form->SetBounds(0, 0, 300, 200);
    auto *menu = new TMainMenu(form);
    auto *file = new TMenuItem(form);
    file->SetCaption(QStringLiteral("Файл"));
    menu->Items()->Add(file);
    auto *help = new TMenuItem(form);
    help->SetCaption(QStringLiteral("Справка"));
    int clicks = 0;
    help->OnClick = [&](TObject *) { ++clicks; };
    menu->Items()->Add(help);
    form->SetDesigning(true, true);
    auto *hook = new TTestHook;
    hook->Form = form;
    form->SetDesigner(hook);
    form->SetMenu(menu);
    form->Show();
    QApplication::processEvents();

    ASSERT_NE(menu->MenuBar(), nullptr);
    // These margins hold the menu band alone. The 27 pixels that caption and frame take from a
    // form's height are not part of them.
    EXPECT_EQ(form->NonClientMargins().top(), 19);
    QStringList captions;
    for (QAction *a : menu->MenuBar()->actions())
        captions << a->text();
    EXPECT_EQ(captions, QStringList({QStringLiteral("Файл"), QStringLiteral("Справка")}));
    // Index 1 is the second item, the one whose OnClick counts; triggering its action is what a
    // user's choice would do.
    menu->MenuBar()->actions().at(1)->trigger();
    EXPECT_EQ(clicks, 0);

    // A new item made by the menu's editor appears at once.
    auto *extra = new TMenuItem(form);
    extra->SetCaption(QStringLiteral("Окно"));
    menu->Items()->Add(extra);
    // No events are processed between Add and this check, so the bar has to follow the item list
    // directly.
    EXPECT_EQ(menu->MenuBar()->actions().size(), 3);
    delete form;
}

// The counterpart of the hook test: the same click with no designer reaches both MouseDown and
// OnClick, which shows that the zeros there come from the hook.
TEST(DesignState, WithoutDesignerTheControlGetsTheClick) {
    auto *form = new TForm(nullptr, 0);
    auto *box = new TBox(form);
    box->SetParent(form);
    box->SetBounds(10, 10, 50, 50);
    int clicks = 0;
    box->OnClick = [&](TObject *) { ++clicks; };
    form->Show();
    QApplication::processEvents();
    Click(box->Handle(), QPoint(5, 5));
    EXPECT_EQ(box->Downs, 1);
    EXPECT_EQ(clicks, 1);
    delete form;
}

// Gives each test a shown form with a 100 by 80 box in its corner. The form owns the box, so
// deleting the form frees both.
struct BarFixture : ::testing::Test {
    TForm *Form = nullptr;
    TBox *Box = nullptr;
    void SetUp() override {
        Form = new TForm(nullptr, 0);
        Form->SetBounds(0, 0, 300, 200);
        Box = new TBox(Form);
        Box->SetParent(Form);
        Box->SetBounds(0, 0, 100, 80);
        Form->Show();
        QApplication::processEvents();
    }
    void TearDown() override { delete Form; }
};

TEST_F(BarFixture, RangeShowsAndHidesTheBarAndResizesTheClientAtOnce) {
    EXPECT_EQ(Box->ClientWidth(), 100);
    // Drops the sizes recorded while the form was being shown, so the last entry belongs to the
    // scroll bar.
    Box->Sizes.clear();
    TScrollInfo si;
    // The mask names the fields that SetScrollInfo is to take over. The range 0..99 counts 100
    // positions, more than the page of 10, so there is something to scroll and the bar appears.
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = 99;
    si.nPage = 10;
    si.nPos = 5;
    SetScrollInfo(Box->Handle(), SB_VERT, si, true);
    EXPECT_TRUE(Box->ScrollBarVisible(SB_VERT));
    EXPECT_EQ(Box->ClientWidth(), 100 - 17);
    ASSERT_FALSE(Box->Sizes.empty());
    // The low word of WM_SIZE's LParam is the new client width: 100 less the 17 of the bar is 83.
    EXPECT_EQ(Box->Sizes.back().LParamLo(), 83);

    TScrollInfo got;
    got.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(Box->Handle(), SB_VERT, got));
    EXPECT_EQ(got.nMax, 99);
    EXPECT_EQ(got.nPage, 10u);
    EXPECT_EQ(got.nPos, 5);

    // An empty range takes the bar away again, and the box gets a second WM_SIZE with the full
    // width.
    SetScrollRange(Box->Handle(), SB_VERT, 0, 0, true);
    EXPECT_FALSE(Box->ScrollBarVisible(SB_VERT));
    EXPECT_EQ(Box->ClientWidth(), 100);
    EXPECT_EQ(Box->Sizes.back().LParamLo(), 100);
}

TEST_F(BarFixture, BarActionsArriveAsScrollCodesAndTheApplicationOwnsTheThumb) {
    SetScrollRange(Box->Handle(), SB_VERT, 0, 50, true);
    SetScrollPos(Box->Handle(), SB_VERT, 10, true);
    QScrollBar *bar = Box->WindowState()->Bars[SB_VERT].Widget;
    ASSERT_NE(bar, nullptr);
    // Stands for a click on the bar's lower arrow. One such click gives two messages, the line
    // step and then the end of scrolling.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    ASSERT_EQ(Box->Scrolls.size(), 2u);
    EXPECT_EQ(Box->Scrolls[0].Msg, WM_VSCROLL);
    EXPECT_EQ(Box->Scrolls[0].WParamLo(), SB_LINEDOWN);
    EXPECT_EQ(Box->Scrolls[1].WParamLo(), SB_ENDSCROLL);
    // The handler did not move the thumb: it stays where the application put it.
    EXPECT_EQ(bar->sliderPosition(), 10);
    EXPECT_EQ(GetScrollPos(Box->Handle(), SB_VERT), 10);
    Box->MoveThumbOnScroll = true;
    // With the flag on, Dispatch reads position 10 and sets 11. The Qt slider must end on the same
    // value as GetScrollPos.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(GetScrollPos(Box->Handle(), SB_VERT), 11);
    EXPECT_EQ(bar->sliderPosition(), 11);
    // Cleared so that index 0 is the first message of the page step.
    Box->Scrolls.clear();
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(Box->Scrolls[0].WParamLo(), SB_PAGEUP);
}

TEST_F(BarFixture, CaretIsCreatedHiddenShownAndDrawnByTheLayer) {
    HWND h = Box->Handle();
    // A null bitmap asks for a solid caret, here 2 wide and 14 high. It starts hidden and needs
    // ShowCaret before anything is drawn.
    ASSERT_TRUE(CreateCaret(h, nullptr, 2, 14));
    EXPECT_FALSE(CaretVisible());
    SetCaretPos(20, 10);
    ShowCaret(h);
    EXPECT_TRUE(CaretVisible());
    EXPECT_EQ(CaretRect(), Bounds(20, 10, 2, 14));
    QImage img = h->grab().toImage();
    // White client inverted to black under the caret.
    EXPECT_EQ(QColor(img.pixel(20, 12)).rgb() & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(QColor(img.pixel(23, 12)).rgb() & 0xFFFFFF, 0xFFFFFFu);
    HideCaret(h);
    EXPECT_FALSE(CaretVisible());
    img = h->grab().toImage();
    EXPECT_EQ(QColor(img.pixel(20, 12)).rgb() & 0xFFFFFF, 0xFFFFFFu);
    // The caret is shared rather than kept by the box, so it is given up here before the box is
    // freed.
    EXPECT_TRUE(DestroyCaret());
    EXPECT_EQ(CaretOwner(), nullptr);
}

TEST_F(BarFixture, XorDrawingOutsidePaintTogglesAndSurvivesRepaints) {
    HWND h = Box->Handle();
    // Draws on the box's canvas outside any paint. White combined by exclusive-or with white gives
    // black, and the same stroke again gives white back.
    auto line = [&] {
        TCanvas *c = Box->Canvas();
        c->Pen()->SetMode(pmXor);
        c->Pen()->SetColor(clWhite);
        c->MoveTo(0, 20);
        c->LineTo(50, 20);
    };
    line();
    QApplication::processEvents();
    QImage img = h->grab().toImage();
    EXPECT_EQ(QColor(img.pixel(10, 20)).rgb() & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(QColor(img.pixel(10, 21)).rgb() & 0xFFFFFF, 0xFFFFFFu);
    // Paint fills the whole client with white here, so the line can survive only if it is kept
    // apart from the painted content and laid over it again.
    h->repaint();
    img = h->grab().toImage();
    EXPECT_EQ(QColor(img.pixel(10, 20)).rgb() & 0xFFFFFF, 0x000000u) << "the line stays over a repaint";
    line();
    QApplication::processEvents();
    img = h->grab().toImage();
    EXPECT_EQ(QColor(img.pixel(10, 20)).rgb() & 0xFFFFFF, 0xFFFFFFu) << "drawn twice, it is gone";
}

TEST_F(BarFixture, ControlFreedRightAfterXorDrawingLeavesNothingBehind) {
    TCanvas *c = Box->Canvas();
    c->Pen()->SetMode(pmXor);
    c->MoveTo(0, 20);
    c->LineTo(50, 20);
    delete Box; // before the overlay's deferred completion runs
    // TearDown deletes just the form, which must have let go of the box by now or it would be
    // freed twice.
    Box = nullptr;
    // Gives the pending work its chance to run; touching the freed control here would crash the
    // test, which is the failure looked for.
    QApplication::processEvents();
    SUCCEED();
}

TEST(MessageBoxes, AnsweredByTheHookWithTheirButtonsAndDefault) {
    std::vector<TDialogRequest> seen;
    // The hook is global, so the previous one is kept and put back at the end. Each request is
    // copied into seen because the reference is good only during the call.
    TDialogAnswerHook old = SetDialogAnswerHook([&](TDialogRequest &r) {
        seen.push_back(r);
        return r.DefaultResult;
    });
    // MB_DEFBUTTON2 picks the second of Yes, No and Cancel, and the hook answers with that
    // default: IDNO.
    EXPECT_EQ(MessageBox(nullptr, QStringLiteral("Сохранить?"), QStringLiteral("Вопрос"), MB_YESNOCANCEL | MB_DEFBUTTON2),
              IDNO);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].ButtonTexts,
              (QStringList{QStringLiteral("Да"), QStringLiteral("Нет"), QStringLiteral("Отмена")}));
    // Without a default flag the first button counts, which is Abort here.
    EXPECT_EQ(MessageBox(nullptr, QStringLiteral("x"), QStringLiteral("y"), MB_ABORTRETRYIGNORE), IDABORT);
    EXPECT_EQ(seen[1].ButtonTexts, (QStringList{QStringLiteral("Прервать"), QStringLiteral("Повтор"),
                                                QStringLiteral("Пропустить")}));
    EXPECT_EQ(MessageDlg(QStringLiteral("m"), mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, 0), mrYes);
    EXPECT_EQ(MessageDlg(QStringLiteral("m"), mtWarning, TMsgDlgButtons{mbOK, mbCancel}, 0), mrOk);
    // Takes the place of the recording hook; old still holds the one from before the test. Value
    // is checked first because a request without an input field may leave it null.
    SetDialogAnswerHook([](TDialogRequest &r) {
        if (r.Value)
            *r.Value = QStringLiteral("typed");
        return Integer(mrOk);
    });
    QString v = QStringLiteral("start");
    EXPECT_TRUE(InputQuery(QStringLiteral("c"), QStringLiteral("p"), v));
    EXPECT_EQ(v, QStringLiteral("typed"));
    SetDialogAnswerHook(old);
}

TEST(MessageBoxes, HeadlessBoxAnswersAtOnceWithItsDefaultButton) {
    // An empty hook means that nobody answers for the box, so the result has to come from the
    // message box code itself.
    TDialogAnswerHook old = SetDialogAnswerHook({});
    EXPECT_EQ(MessageBox(nullptr, QStringLiteral("t"), QStringLiteral("c"), MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
    EXPECT_EQ(MessageBox(nullptr, QStringLiteral("t"), QStringLiteral("c"), MB_OK), IDOK);
    SetDialogAnswerHook(old);
}

TEST(ApplicationTest, RunReturnsAtOnceWithoutMainForm) {
    // Run would enter the event loop and block the test if an earlier test had left a main form
    // behind.
    ASSERT_EQ(Application->MainForm(), nullptr);
    Application->Run();
    SUCCEED();
}

TEST(ApplicationTest, ExceptionFromAnEventHandlerReachesHandleException) {
    std::vector<QString> shown;
    Application->OnException = [&](TObject *, Exception *E) { shown.push_back(E->Message()); };
    auto *form = new TForm(nullptr, 0);
    auto *box = new TBox(form);
    box->SetParent(form);
    box->SetBounds(0, 0, 50, 50);
    // Thrown while Qt is delivering the mouse event. Qt does not support exceptions passing
    // through its event delivery, so the control layer has to catch this one before it gets that
    // far.
    box->OnClick = [](TObject *) { throw EConvertError(QStringLiteral("bad value")); };
    form->Show();
    QApplication::processEvents();
    Click(box->Handle(), QPoint(3, 3));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], QStringLiteral("bad value"));
    // The handler refers to the local vector and must not outlive this test.
    Application->OnException = nullptr;
    delete form;
}

TEST(DragTest, AutomaticDragEntersMovesAndDropsOnAnAcceptingTarget) {
    auto *form = new TForm(nullptr, 0);
    form->SetBounds(0, 0, 300, 200);
    auto *src = new TBox(form);
    src->SetParent(form);
    src->SetBounds(10, 10, 50, 50);
    // In automatic mode the press itself begins the drag, with no call from a handler.
    src->SetDragMode(dmAutomatic);
    auto *dst = new TBox(form);
    dst->SetParent(form);
    dst->SetBounds(150, 10, 50, 50);
    std::vector<TDragState> states;
    TObject *dropped = nullptr;
    // A marker that is never dereferenced. It tells "OnEndDrag did not run" from "OnEndDrag ran
    // with a null target".
    TObject *endTarget = reinterpret_cast<TObject *>(1);
    dst->OnDragOver = [&](TObject *, TObject *, Integer, Integer, TDragState S, bool &Accept) {
        states.push_back(S);
        Accept = true;
    };
    dst->OnDragDrop = [&](TObject *, TObject *Source, Integer, Integer) { dropped = Source; };
    src->OnEndDrag = [&](TObject *, TObject *Target, Integer, Integer) { endTarget = Target; };
    form->Show();
    QApplication::processEvents();
    QWidget *sw = src->Handle();
    // The whole gesture goes to the source's widget, as when it holds the mouse, so the points are
    // in the source's coordinates. Point (160, 10) plus the source's corner (10, 10) is (170, 20)
    // in the form, inside the target's 150..199 by 10..59.
    auto send = [&](QEvent::Type t, QPoint p, Qt::MouseButton b, Qt::MouseButtons bs) {
        QMouseEvent e(t, QPointF(p), QPointF(sw->mapToGlobal(p)), b, bs, Qt::NoModifier);
        QApplication::sendEvent(sw, &e);
    };
    send(QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(src->Dragging());
    // The real cursor goes along, so code that asks for its position also finds the target.
    QCursor::setPos(sw->mapToGlobal(QPoint(160, 10)));
    send(QEvent::MouseMove, QPoint(160, 10), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, QPoint(162, 12), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPoint(162, 12), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(src->Dragging());
    // The first move enters the target and the second moves within it. At least two is enough,
    // since the release may report a further state.
    ASSERT_GE(states.size(), 2u);
    EXPECT_EQ(states[0], dsDragEnter);
    EXPECT_EQ(states[1], dsDragMove);
    EXPECT_EQ(dropped, src);
    EXPECT_EQ(endTarget, dst);
    delete form;
}

TEST(FormTest, ModalResultEndsShowModalAndCloseQueryCanRefuse) {
    auto *form = new TForm(nullptr, 0);
    int queries = 0;
    form->OnCloseQuery = [&](TObject *, bool &CanClose) {
        ++queries;
        // The first query is refused and the second accepted, so the modal loop has to go on after
        // a refusal.
        CanClose = queries > 1;
        if (!CanClose) // refused: the form stays; the next try is accepted
            QTimer::singleShot(0, [&] { form->SetModalResult(mrOk); });
    };
    // Queued beforehand because ShowModal does not return until the form closes; the timer fires
    // inside its loop.
    QTimer::singleShot(0, [&] { form->SetModalResult(mrOk); });
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_EQ(queries, 2);
    EXPECT_FALSE(form->Visible());
    delete form;
}

TEST(FormTest, OuterSizeIsWidthAndHeight) {
    auto *form = new TForm(nullptr, 0);
    form->SetBounds(0, 0, 400, 300);
    EXPECT_EQ(form->ClientWidth(), 392);
    EXPECT_EQ(form->ClientHeight(), 273);
    // Removing the border keeps the client size and shrinks the outside: the width falls from 400
    // to 392.
    form->SetBorderStyle(bsNone);
    EXPECT_EQ(form->ClientWidth(), 392);
    EXPECT_EQ(form->Width(), 392);
    delete form;
}

TEST(FormTest, CloseWithCaFreeReleasesLater) {
    auto *form = new TForm(nullptr, 0);
    bool destroyed = false;
    form->OnClose = [](TObject *, TCloseAction &A) { A = caFree; };
    form->OnDestroy = [&](TObject *) { destroyed = true; };
    form->Show();
    form->Close();
    // Close only schedules the release, so a form can close itself from its own handler. The
    // events processed next carry it out, and the test must not delete the form again.
    EXPECT_FALSE(destroyed);
    QApplication::processEvents();
    EXPECT_TRUE(destroyed);
}

} // namespace
