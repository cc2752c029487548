// What the designer needs of the window layer: copy-mode drawing over windows, cursor confinement, the changing
// notice of window-manager moves, and drags from outside.
#include "designer_fixture.h"

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Checks window-layer services the designer builds on: drawing over a window, confining the
// cursor, following a moved host form and routing outside drags. TPaintCounter is an event filter
// that counts paint events and returns false, so the watched window still paints normally. The
// layer test resets its count between steps to tell a scheduled repaint from none. Each test sets
// up its own objects, but the cursor clip is shared state that has to be lifted again.
class TPaintCounter : public QObject {
public:
    int Paints = 0;
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint)
            ++Paints;
        return false;
    }
};

TEST(DesignSurface, LayerDrawsInCopyModeOnceAndGoesWhereInvalidated) {
    TDesignFixture f(false);
    f.Designer->SetDrawGrid(false);
    Pump();
    QImage lime(4, 4, QImage::Format_ARGB32_Premultiplied);
    lime.fill(QColor(0, 255, 0));
    TPaintCounter counter;
    f.Form->Handle()->installEventFilter(&counter);
    DrawOnWindowLayer(f.Form->Handle(), TPoint{10, 10}, lime);
    Pump();
    EXPECT_GT(counter.Paints, 0);
    QImage img = f.Form->Handle()->grab().toImage();
    // Over the 0xC0C0C0 background an xor would give 0xC03FC0; a copy gives the lime unchanged.
    EXPECT_EQ(img.pixel(11, 11) & 0xFFFFFF, 0x00FF00u) << "copy mode, not xor";
    counter.Paints = 0;
    DrawOnWindowLayer(f.Form->Handle(), TPoint{10, 10}, lime);
    Pump();
    EXPECT_EQ(counter.Paints, 0) << "the same drawing again schedules no paint";
    const TRect r{8, 8, 20, 20};
    // The rectangle encloses the 4 by 4 image drawn at (10, 10), so its pixels must return to the
    // background.
    InvalidateRect(f.Form->Handle(), &r, true);
    UpdateWindow(f.Form->Handle());
    Pump();
    img = f.Form->Handle()->grab().toImage();
    EXPECT_EQ(img.pixel(11, 11) & 0xFFFFFF, 0xC0C0C0u);
    f.Form->Handle()->removeEventFilter(&counter);
}

TEST(DesignSurface, ClipCursorKeepsPointsInside) {
    const TRect r{100, 100, 200, 150};
    ClipCursor(&r);
    // Right and bottom are exclusive: x 50 is raised to 100, and y 300 is lowered to 149, not 150.
    EXPECT_EQ(ClipCursorPoint(QPoint(50, 300)), QPoint(100, 149));
    EXPECT_EQ(ClipCursorPoint(QPoint(150, 120)), QPoint(150, 120));
    TRect got;
    GetClipCursor(got);
    EXPECT_EQ(got, r);
    // A null rectangle lifts the clip, which would otherwise outlast this test.
    ClipCursor(nullptr);
    EXPECT_EQ(ClipCursorPoint(QPoint(50, 300)), QPoint(50, 300));
}

TEST(DesignSurface, AMovedHostFormGivesItsDataModuleThePlace) {
    auto *designer = new TFormDesigner(nullptr);
    TDesForm *host = nullptr;
    TDataModule *module = nullptr;
    // host and module are filled in by the call; both are null before it.
    designer->NewDataModule(Application, host, module, 10, 20, 300, 200);
    host->Show();
    Pump();
    // As the window manager moves it: the window first, the form hears of it afterwards.
    const QMargins fm = host->FrameMargins();
    // The client window is moved, so the frame margins are added to put the frame near (70, 90).
    // The position checks are loose, but DesignInfo must match the form's own Left and Top
    // exactly.
    host->Handle()->move(70 + fm.left(), 90 + fm.top());
    Pump();
    EXPECT_GT(host->Left(), 60);
    EXPECT_GT(host->Top(), 80);
    EXPECT_EQ(module->DesignInfo(), TComponent::MakeDesignInfo(host->Left(), host->Top()));
    host->Free();
    module->Free();
    designer->Free();
}

TEST(DesignSurface, DragsFromOutsideGoToTheDesigner) {
    TDesignFixture f;
    TControl *panel = f.C(QStringLiteral("Panel1"));
    int overs = 0;
    TObject *dropped = nullptr;
    f.Designer->OnDesignDragOver = [&](TObject *, TObject *, Integer, Integer, TDragState, bool &Accept) {
        ++overs;
        Accept = true;
    };
    f.Designer->OnDesignDragDrop = [&](TObject *Sender, TObject *, Integer, Integer) { dropped = Sender; };
    TDragObject source;
    TDragRec rec;
    rec.Source = &source;
    TMessage m = MakeMessage(CM_DRAG, dmDragMove, LPARAM(&rec));
    EXPECT_TRUE(f.Hook->RouteMessage(panel, m));
    EXPECT_EQ(overs, 1);
    // The move step writes the accepting control into the record, and the same record is used for
    // the drop.
    EXPECT_EQ(rec.Target, panel);
    m = MakeMessage(CM_DRAG, dmDragDrop, LPARAM(&rec));
    EXPECT_TRUE(f.Hook->RouteMessage(panel, m));
    EXPECT_EQ(dropped, panel);
    m = MakeMessage(CM_DRAG, dmFindTarget, LPARAM(&rec));
    // False means the hook does not take the target search for itself.
    EXPECT_FALSE(f.Hook->RouteMessage(panel, m));
}

} // namespace
