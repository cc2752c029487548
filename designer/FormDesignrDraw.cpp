// What the designer draws on the design surface (grab handles, drag outlines with guide lines, the rubber band, the
// grid) and the operations on the selection that go with it: alignment, nudging, deletion, names.
#include "designer/FormDesignr.h"

#include "platform/vcl/QtBridge.h"
#include "platform/vcl/WinApi.h"

#include <QApplication>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// The three handle images: light at the top left, dark at the bottom right; clOlive corners read as transparent.
QImage HandlePicture(QRgb Light, QRgb Mid, QRgb Dark, QRgb Corner) {
    QImage img(5, 5, QImage::Format_RGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            QRgb c = Mid;
            if (x == 0 || y == 0)
                c = Light;
            else if (x == 4 || y == 4)
                c = Dark;
            img.setPixel(x, y, c);
        }
    // Written last, over the light and dark edges. ACTIVEHL and INACTIVEHL pass olive, which
    // HandleImage clears; MULHL passes white, so its squares keep their corners.
    for (QPoint p : {QPoint(0, 0), QPoint(4, 0), QPoint(0, 4), QPoint(4, 4)})
        img.setPixel(p, Corner);
    return img;
}

void RegisterHandleBitmaps() {
    // HandleImage calls this each time it needs a picture; the flag lets only the first call
    // register.
    static bool done = false;
    if (done)
        return;
    done = true;
    const QRgb olive = qRgb(0x80, 0x80, 0x00);
    TBitmap::RegisterResource(QStringLiteral("ACTIVEHL"), [olive] {
        return HandlePicture(qRgb(0x80, 0xFF, 0x80), qRgb(0x00, 0xC0, 0x00), qRgb(0x00, 0x60, 0x00), olive);
    });
    TBitmap::RegisterResource(QStringLiteral("INACTIVEHL"), [olive] {
        return HandlePicture(qRgb(0xE0, 0xE0, 0xE0), qRgb(0xA0, 0xA0, 0xA0), qRgb(0x60, 0x60, 0x60), olive);
    });
    TBitmap::RegisterResource(QStringLiteral("MULHL"), [] {
        return HandlePicture(qRgb(0x80, 0x80, 0xFF), qRgb(0x00, 0x00, 0xE0), qRgb(0x00, 0x00, 0x70),
                             qRgb(0xFF, 0xFF, 0xFF));
    });
}

TRect Grow(const TRect &R, Integer D) { return TRect{R.Left - D, R.Top - D, R.Right + D, R.Bottom + D}; }

// The top-left corners of the 5 x 5 handle squares around R (already grown for a single selection).
std::vector<TPoint> HandlePoints(const TRect &R, bool Middles) {
    // The order is four corners, then the middles of the top, bottom, left and right. A side needs
    // at least 16 pixels for a middle handle: at width 16 the corners cover 0 to 4 and 11 to 15,
    // and the middle one fits exactly between them at 6 to 10. At 15, w / 2 is 7 and the middle is
    // left out.
    const Integer w = R.Right - R.Left, h = R.Bottom - R.Top;
    std::vector<TPoint> v{{R.Left, R.Top}, {R.Right - 5, R.Top}, {R.Right - 5, R.Bottom - 5}, {R.Left, R.Bottom - 5}};
    if (Middles) {
        if (w / 2 > 7) {
            v.push_back({R.Left + w / 2 - 2, R.Top});
            v.push_back({R.Left + w / 2 - 2, R.Bottom - 5});
        }
        if (h / 2 > 7) {
            v.push_back({R.Left, R.Top + h / 2 - 2});
            v.push_back({R.Right - 5, R.Top + h / 2 - 2});
        }
    }
    return v;
}

// Built from the same points that DrawHandles paints, so the area repainted on erasing matches the
// squares drawn.
QRegion HandleRegion(const TRect &R, bool Middles) {
    QRegion rgn;
    for (const TPoint &p : HandlePoints(R, Middles))
        rgn += QRect(p.X, p.Y, 5, 5);
    return rgn;
}

// The right and bottom limits are exclusive, so a square covers exactly five pixels each way, as
// the drawn image does.
bool InSquare(const TPoint &P, Integer X, Integer Y) { return P.X >= X && P.X < X + 5 && P.Y >= Y && P.Y < Y + 5; }

// Rounds to the nearest integer, halves to the even neighbour, whatever the floating-point mode.
Integer RoundHalfEven(Integer Num, Integer Den) {
    // Den must be positive. Division truncates towards zero, so a negative remainder is turned
    // positive and q lowered to the floor. For -12 / 8, q = -1 and r = -4 become -2 and 4; that is
    // a half with q even, so -2 stays. For 12 / 8, q = 1 is odd and the half goes up to 2.
    Integer q = Num / Den, r = Num % Den;
    if (r < 0) {
        r += Den;
        --q;
    }
    if (2 * r > Den || (2 * r == Den && (q & 1)))
        ++q;
    return q;
}

} // namespace

QImage TDesignerHook::HandleImage(bool Multi) {
    RegisterHandleBitmaps();
    const bool active = FFormDesigner && FFormDesigner->ActiveRoot() == FDesignedForm;
    // The inactive test comes first, so a multiple selection on a form that is not the active root
    // is grey as well. Without a form designer the handles are grey too.
    const QString name = !active ? QStringLiteral("INACTIVEHL") : Multi ? QStringLiteral("MULHL") : QStringLiteral("ACTIVEHL");
    FHandleBitmap->LoadFromResourceName(name);
    FHandleBitmap->SetTransparentColor(clOlive);
    // A format with alpha is needed before olive pixels can be written as 0, which is fully
    // transparent. The mask leaves the alpha byte out of the comparison.
    QImage img = FHandleBitmap->Image().convertToFormat(QImage::Format_ARGB32);
    const QRgb olive = qRgb(0x80, 0x80, 0x00);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == (olive & 0xFFFFFF))
                img.setPixel(x, y, 0);
    return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// ---------------------------------------------------------------------------------------------------------------
// Grab handles.

TRect TDesignerHook::FormBoundsOf(TControl *Control) const {
    // The form itself, a missing control and one without a parent give an empty rectangle.
    if (!Control || Control == FDesignedForm || !FDesignedForm || !Control->Parent())
        return TRect{};
    // Goes through screen coordinates because the control may sit several parents deep, while the
    // result is in the form's client area.
    const TPoint tl = FDesignedForm->ScreenToClient(Control->Parent()->ClientToScreen(TPoint{Control->Left(), Control->Top()}));
    return TRect{tl.X, tl.Y, tl.X + Control->Width(), tl.Y + Control->Height()};
}

// Tests FMousePoint against the squares of the current control, in the form's client coordinates.
// A multiple selection, a running band, the form and proxies offer no sizing handles. The growth
// by 2, the square size and the limit of 7 repeat those of DrawHandles and HandlePoints, so a
// change in one place must be made in the other.
TGrabHandle TDesignerHook::HandleAtPoint() {
    if (FSelection || FBanding || !FCurrentControl || FCurrentControl == FDesignedForm ||
        dynamic_cast<TNonVisual *>(FCurrentControl))
        return ghNone;
    const TRect r = Grow(FormBoundsOf(FCurrentControl), 2);
    const Integer w = r.Right - r.Left, h = r.Bottom - r.Top;
    const TPoint &p = FMousePoint;
    // On small controls the corner squares overlap and the first match wins. A control 4 wide
    // grows to 8, with the left squares on 0 to 4 and the right ones on 3 to 7; a press at 3 or 4
    // takes the left handle.
    if (InSquare(p, r.Left, r.Top))
        return ghTopLeft;
    if (InSquare(p, r.Right - 5, r.Top))
        return ghTopRight;
    if (InSquare(p, r.Right - 5, r.Bottom - 5))
        return ghBottomRight;
    if (InSquare(p, r.Left, r.Bottom - 5))
        return ghBottomLeft;
    if (h / 2 > 7) {
        if (InSquare(p, r.Left, r.Top + h / 2 - 2))
            return ghLeft;
        if (InSquare(p, r.Right - 5, r.Top + h / 2 - 2))
            return ghRight;
    }
    if (w / 2 > 7) {
        if (InSquare(p, r.Left + w / 2 - 2, r.Top))
            return ghTop;
        if (InSquare(p, r.Left + w / 2 - 2, r.Bottom - 5))
            return ghBottom;
    }
    return ghNone;
}

void TDesignerHook::DrawHandles(TControl *Control, TRect Rect) {
    if (FHandlesHidden || !Control || !Control->Parent() || !FDesignedForm)
        return;
    TWinControl *surface = Control->Parent();
    const bool multi = FSelection != nullptr;
    // In a multiple selection a windowed control carries the marks on its own surface, so the
    // rectangle starts at 0, 0. One without a window is marked on its parent, at its bounds. A
    // single control is marked on its parent too, but 2 pixels outside its bounds.
    if (multi) {
        if (auto *w = dynamic_cast<TWinControl *>(Control)) {
            surface = w;
            Rect = TRect{0, 0, w->Width(), w->Height()};
        }
    } else {
        Rect = Grow(Rect, 2);
    }
    if (!surface->HandleAllocated())
        return;
    // Layer coordinates are the window's; Rect is in its client area.
    const QMargins m = surface == Control ? QMargins() : surface->NonClientMargins();
    const QImage img = HandleImage(multi);
    // Only a single selection gets the middle handles, as only there can they be dragged.
    for (const TPoint &p : HandlePoints(Rect, !multi))
        DrawOnWindowLayer(surface->Handle(), TPoint{p.X + m.left(), p.Y + m.top()}, img);
}

void TDesignerHook::ShowHandles() {
    if (FHandlesHidden)
        return;
    if (FSelection) {
        for (Integer i = 0; i < FSelection->Count(); ++i)
            if (auto *c = dynamic_cast<TControl *>(FSelection->Items(i)))
                DrawHandles(c, c->BoundsRect());
    } else if (FCurrentControl && FCurrentControl != FDesignedForm) {
        DrawHandles(FCurrentControl, FCurrentControl->BoundsRect());
    }
}

// Removes the handles by repainting what lies under them. The region follows from the present
// selection and bounds, so this must run before either changes. Callers set FHandlesHidden first,
// which keeps DrawHandles from putting the squares back during the repaint.
void TDesignerHook::EraseHandles() {
    if (!FCurrentControl || !FCurrentControl->Parent())
        return;
    TWinControl *parent = FCurrentControl->Parent();
    QRegion rgn;
    if (FSelection) {
        // The regions are in the coordinates of the current control's parent, so the selected
        // controls are taken to be its siblings. Squares drawn inside a selected window lie at the
        // same place there, and RDW_ALLCHILDREN carries the repaint into it.
        for (Integer i = 0; i < FSelection->Count(); ++i)
            if (auto *c = dynamic_cast<TControl *>(FSelection->Items(i)))
                rgn += HandleRegion(c->BoundsRect(), false);
    } else if (FCurrentControl != FDesignedForm) {
        rgn = HandleRegion(Grow(FCurrentControl->BoundsRect(), 2), true);
    }
    if (rgn.isEmpty() || !parent->HandleAllocated())
        return;
    RedrawWindow(parent->Handle(), nullptr, &rgn, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

// Takes window and rectangle from the caller, so handles can be wiped where a control used to be,
// after its bounds have changed.
void TDesignerHook::EraseHandlesAt(TWinControl *Window, const TRect &Rect) {
    if (!Window || !Window->HandleAllocated())
        return;
    QRegion rgn = FSelection ? HandleRegion(Rect, false) : HandleRegion(Grow(Rect, 2), true);
    RedrawWindow(Window->Handle(), nullptr, &rgn, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

// ---------------------------------------------------------------------------------------------------------------
// Outlines, guide lines and the band: exclusive-or drawings, so the same call takes them off again.

TCanvas *TDesignerHook::OverlayCanvas(TWinControl *Window) {
    // Hands out one canvas that stays open for further drawing on the same window. Asking for
    // another window first finishes the overlay of the former one. The result is null for a window
    // without a handle or when painting cannot begin, so callers must test it.
    if (!Window || !Window->HandleAllocated())
        return nullptr;
    if (Window != FOverlayOf || !FOverlayCanvas || !FOverlayCanvas->Painting()) {
        FinishOverlay();
        auto canvas = std::make_unique<TCanvas>();
        canvas->BeginOverlay(&Window->WindowState()->OverlayOf());
        if (!canvas->Painting())
            return nullptr;
        // The overlay covers the whole window; the shift lets callers draw in client coordinates.
        const QMargins m = Window->NonClientMargins();
        canvas->Painter()->translate(m.left(), m.top());
        FOverlayCanvas = std::move(canvas);
        FOverlayOf = Window;
        Watch(Window);
    }
    if (!FOverlayScheduled) {
        // Everything drawn while this event runs shows in one paint.
        FOverlayScheduled = true;
        // The timer fires from the event loop, when the hook may already be gone. The weak pointer
        // has expired by then, and the callback leaves this alone.
        std::weak_ptr<int> alive = FAlive;
        QTimer::singleShot(0, qApp, [alive, this] {
            if (!alive.expired())
                FinishOverlay();
        });
    }
    return FOverlayCanvas.get();
}

void TDesignerHook::FinishOverlay() {
    // Cleared even when no canvas is open, so the next OverlayCanvas call can schedule a new
    // timer.
    FOverlayScheduled = false;
    if (!FOverlayCanvas)
        return;
    // Painting has to end before the canvas is freed and before the window is told to show the
    // result.
    FOverlayCanvas->EndPaint();
    FOverlayCanvas.reset();
    // The window may have lost its handle between the drawing and this call.
    if (FOverlayOf && FOverlayOf->HandleAllocated()) {
        FOverlayOf->WindowState()->Overlay.Touched();
        FOverlayOf->Handle()->update();
    }
    FOverlayOf = nullptr;
}

// A second call with the same rectangle removes the outline and its guide lines. That works only
// if both calls find the same lines, so the sibling bounds must hold still during a drag.
void TDesignerHook::DrawDragOutline(TRect Rect) {
    if (!FCurrentControl || !FCurrentControl->Parent())
        return;
    TWinControl *parent = FCurrentControl->Parent();
    // Guide lines: spans of the four edges, extended by every sibling lined up with them.
    struct Span {
        Integer A, B;
    } left{Rect.Top, Rect.Bottom}, right{Rect.Top, Rect.Bottom}, top{Rect.Left, Rect.Right}, bottom{Rect.Left, Rect.Right};
    const bool guides = FFormDesigner && FFormDesigner->RestrictLines();
    if (guides) {
        // The siblings' bounds are read once per drag and parent. Outside a drag they are read on
        // each call and FGuideParent is left null, so the next drag starts with a fresh list.
        if (FGuideParent != parent || !Dragging()) {
            FGuideBounds.clear();
            for (Integer i = 0; i < parent->ControlCount(); ++i) {
                TControl *c = parent->Controls(i);
                if (!dynamic_cast<TNonVisual *>(c) && !dynamic_cast<TDesLabel *>(c))
                    FGuideBounds.push_back(c->BoundsRect());
            }
            FGuideParent = Dragging() ? parent : nullptr;
        }
        // An edge lines up only on an exactly equal coordinate. With the outline at Left 10 from
        // 40 to 60 and a sibling at Left 10 from 100 to 120, the left span grows to 40 to 120, and
        // the guide line joins the two.
        for (const TRect &b : FGuideBounds) {
            if (b.Left == Rect.Left)
                left = {std::min(left.A, b.Top), std::max(left.B, b.Bottom)};
            if (b.Right == Rect.Right)
                right = {std::min(right.A, b.Top), std::max(right.B, b.Bottom)};
            if (b.Top == Rect.Top)
                top = {std::min(top.A, b.Left), std::max(top.B, b.Right)};
            if (b.Bottom == Rect.Bottom)
                bottom = {std::min(bottom.A, b.Left), std::max(bottom.B, b.Right)};
        }
    }
    const TGrabHandle g = FSizeHandle;
    const bool moving = FMoveDrag;
    if (TCanvas *c = OverlayCanvas(parent)) {
        c->Brush()->SetStyle(bsClear);
        c->Pen()->SetColor(clGray);
        c->Pen()->SetMode(pmXor);
        c->Pen()->SetStyle(psSolid);
        c->Pen()->SetWidth(2);
        c->Rectangle(Rect.Left + 1, Rect.Top + 1, Rect.Right, Rect.Bottom);
        if (!guides)
            return;

        // The not-xor mode undoes itself on a second stroke just as xor does, so the guide lines
        // vanish with the outline.
        c->Pen()->SetColor(FFormDesigner->RestrictLinesColor());
        c->Pen()->SetWidth(1);
        c->Pen()->SetMode(pmNotXor);
        const Integer h = Rect.Bottom - Rect.Top, w = Rect.Right - Rect.Left;
        // A move may show guides at all four edges, a resize only at the edges its handle drags.
        // The span must be longer than the outline's own side, which means that a sibling has
        // extended it; otherwise no line is drawn.
        if ((moving || g == ghLeft || g == ghTopLeft || g == ghBottomLeft) && left.B - left.A > h) {
            c->MoveTo(Rect.Left, left.A);
            c->LineTo(Rect.Left, left.B);
        }
        if ((moving || g == ghRight || g == ghTopRight || g == ghBottomRight) && right.B - right.A > h) {
            // Right is exclusive, so the edge's last pixel column is Right - 1; the bottom line
            // below follows the same rule.
            c->MoveTo(Rect.Right - 1, right.A);
            c->LineTo(Rect.Right - 1, right.B);
        }
        if ((moving || g == ghTop || g == ghTopLeft || g == ghTopRight) && top.B - top.A > w) {
            c->MoveTo(top.A, Rect.Top);
            c->LineTo(top.B, Rect.Top);
        }
        if ((moving || g == ghBottom || g == ghBottomRight || g == ghBottomLeft) && bottom.B - bottom.A > w) {
            c->MoveTo(bottom.A, Rect.Bottom - 1);
            c->LineTo(bottom.B, Rect.Bottom - 1);
        }
    }
}

// A focus rectangle is drawn by exclusive or, so the same call with the same rectangle clears the
// band.
void TDesignerHook::DrawBandRect(const TRect &Rect) {
    if (TCanvas *c = OverlayCanvas(FBandContainer))
        c->DrawFocusRect(Rect);
}

// ---------------------------------------------------------------------------------------------------------------
// Snapping and the grid.

TPoint TDesignerHook::SnapPoint(TControl *Control) {
    // The mouse position is rounded in form coordinates and only then converted, so it snaps to
    // the form's grid wherever the control sits. With a step of 8, the point 13, 4 becomes 16, 0:
    // 13 is nearer to 16, and 4 is a half that goes to the even multiple 0.
    const Integer s = Step();
    TPoint p{RoundHalfEven(FMousePoint.X, s) * s, RoundHalfEven(FMousePoint.Y, s) * s};
    if (Control && FDesignedForm && Control != FDesignedForm)
        p = Control->ScreenToClient(FDesignedForm->ClientToScreen(p));
    return p;
}

void TDesignerHook::BuildGridPattern() {
    auto *form = dynamic_cast<TScrollingWinControl *>(FDesignedForm);
    if (!FDesignedForm)
        return;
    // The values kept from here on are the ones PaintDesignGrid compares to decide whether the
    // tile still fits. A new input to the drawing has to be stored here and compared there.
    FGridFormColor = FDesignedForm->Color();
    FGridHorzPos = form ? form->HorzScrollBar()->Position() : 0;
    FGridVertPos = form ? form->VertScrollBar()->Position() : 0;
    const Integer s = Step();
    FGridBuiltStep = s;
    FGridBuiltColor = FFormDesigner ? FFormDesigner->GridColor() : clBlack;
    FGridBuiltDraw = FFormDesigner ? FFormDesigner->DrawGrid() : true;
    // The tile is two steps wide and high and its dots repeat every step, so copies laid side by
    // side join without a seam.
    QImage img(2 * s, 2 * s, QImage::Format_RGB32);
    img.fill(ColorToQColor(FDesignedForm->EffectiveColor()));
    if (FGridBuiltDraw && !FDataModule) {
        const QRgb dot = ColorToQColor(FGridBuiltColor).rgb();
        // Starting at minus the scroll remainder makes the dots scroll with the content. With a
        // step of 8 and position 3, x runs over -3, 5 and 13; -3 lies outside the tile and is
        // skipped, and the next tile goes on at 21.
        for (Integer y = -(FGridVertPos % s); y < 2 * s; y += s)
            for (Integer x = -(FGridHorzPos % s); x < 2 * s; x += s)
                if (x >= 0 && y >= 0)
                    img.setPixel(x, y, dot);
    }
    FGridBitmap->SetImage(img);
    FGridBuilt = true;
}

void TDesignerHook::PaintDesignGrid() {
    if (!FDesignedForm || (FFormDesigner && !FFormDesigner->DrawGrid()))
        return;
    auto *form = dynamic_cast<TScrollingWinControl *>(FDesignedForm);
    const Integer hpos = form ? form->HorzScrollBar()->Position() : 0;
    const Integer vpos = form ? form->VertScrollBar()->Position() : 0;
    const TColor gridColor = FFormDesigner ? FFormDesigner->GridColor() : clBlack;
    const bool draw = FFormDesigner ? FFormDesigner->DrawGrid() : true;
    // The tile is rebuilt only when the form's colour, scroll position, step, grid colour or the
    // draw setting differs from what it was built with.
    if (!FGridBuilt || FGridFormColor != FDesignedForm->Color() || hpos != FGridHorzPos || vpos != FGridVertPos ||
        FGridBuiltStep != Step() || FGridBuiltColor != gridColor || FGridBuiltDraw != draw)
        BuildGridPattern();
    // There is a painter only while a paint is running; outside one nothing is drawn.
    QPainter *p = QtBridge::CurrentPainter();
    if (!p)
        return;
    QRect clip = QtBridge::CurrentPaintClip();
    if (!clip.isValid())
        clip = FDesignedForm->ClientQRect();
    p->save();
    // The origin ties the pattern to the window's corner and not to the clip, so partial repaints
    // put the dots in the same places.
    p->setBrushOrigin(0, 0);
    p->fillRect(clip, QBrush(FGridBitmap->Image()));
    p->restore();
}

// ---------------------------------------------------------------------------------------------------------------
// Bounds changes made by the designer.

void TDesignerHook::ApplyBounds(TControl *Control, const TRect &R) {
    TRect r = R;
    // The earlier state is put back at the end, not simply raised, so a caller that has lowered
    // the lock finds it still down.
    const bool locked = FProxiesLocked;
    FProxiesLocked = false;
    if (auto *proxy = dynamic_cast<TNonVisual *>(Control)) {
        // A proxy is pushed back to 0 at the left and top with its size kept: -5 to 23 becomes 0
        // to 28. The same corner goes into DesignInfo, from which RestoreProxies places it later.
        // Ordinary controls may take negative positions.
        const Integer w = r.Right - r.Left, h = r.Bottom - r.Top;
        r.Left = std::max(0, r.Left);
        r.Top = std::max(0, r.Top);
        r.Right = r.Left + w;
        r.Bottom = r.Top + h;
        if (proxy->Component())
            proxy->Component()->SetDesignInfo(TComponent::MakeDesignInfo(r.Left, r.Top));
    }
    Control->SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    FProxiesLocked = locked;
}

void TDesignerHook::RefreshBoundsRows() {
    if (!FLinkedInspector)
        return;
    for (const char *row : {"Left", "Top", "Width", "Height"})
        FLinkedInspector->RefreshProperty(QString::fromLatin1(row));
}

// ---------------------------------------------------------------------------------------------------------------
// Alignment.

void TDesignerHook::AlignControls(Integer Code) {
    // The range test here and the comparison with daVSpaceEqually at the end rely on the order of
    // the codes. The current control is the reference for edges and centres; spacing and spanning
    // only need it to exist.
    if (Code < daLefts || Code > daVSpan || !FSelection)
        return;
    auto *ref = FCurrentControl;
    if (!ref)
        return;
    std::vector<TControl *> each;
    for (Integer i = 0; i < FSelection->Count(); ++i)
        if (auto *c = dynamic_cast<TControl *>(FSelection->Items(i)))
            each.push_back(c);
    FHandlesHidden = true;
    EraseHandles();
    bool changed = false;
    auto place = [&](TControl *c, Integer l, Integer t, Integer w, Integer h) {
        // Unchanged controls are passed over, so an alignment that moves nothing does not mark the
        // form as modified. This also leaves the reference control where it is.
        if (l == c->Left() && t == c->Top() && w == c->Width() && h == c->Height())
            return;
        ApplyBounds(c, TRect{l, t, l + w, t + h});
        changed = true;
    };
    const char *row = nullptr;
    switch (Code) {
    case daLefts:
        row = "Left";
        for (TControl *c : each)
            place(c, ref->Left(), c->Top(), c->Width(), c->Height());
        break;
    case daTops:
        row = "Top";
        if (ref->Top() >= 1)
            for (TControl *c : each)
                place(c, c->Left(), ref->Top(), c->Width(), c->Height());
        break;
    case daHCenters:
        row = "Left";
        // Each half is cut to a whole pixel by itself. A reference at 10 with width 41 and a
        // control of width 20 give 10 + 20 - 10 = 20.
        if (ref->Width() != 0)
            for (TControl *c : each)
                if (c->Width() != 0)
                    place(c, ref->Left() + ref->Width() / 2 - c->Width() / 2, c->Top(), c->Width(), c->Height());
        break;
    case daVCenters:
        row = "Top";
        if (ref->Height() != 0)
            for (TControl *c : each)
                place(c, c->Left(), ref->Top() + ref->Height() / 2 - c->Height() / 2, c->Width(), c->Height());
        break;
    case daRights:
        row = "Left";
        for (TControl *c : each)
            place(c, ref->Left() + ref->Width() - c->Width(), c->Top(), c->Width(), c->Height());
        break;
    case daBottoms:
        row = "Top";
        for (TControl *c : each)
            place(c, c->Left(), ref->Top() + ref->Height() - c->Height(), c->Width(), c->Height());
        break;
    case daHSpaceEqually:
    case daVSpaceEqually: {
        // The two outer controls stay put, so there must be at least one between them to move.
        if (each.size() < 3)
            break;
        const bool horz = Code == daHSpaceEqually;
        auto key = [horz](TControl *c) { return horz ? c->Left() : c->Top(); };
        // Exchange sort: out-of-order neighbours swap and the scan steps back one place.
        std::vector<TControl *> v = each;
        // Only a strictly greater key swaps, so controls at the same position keep their order
        // from the selection.
        for (size_t i = 0; i + 1 < v.size();) {
            if (key(v[i]) > key(v[i + 1])) {
                std::swap(v[i], v[i + 1]);
                if (i > 0)
                    --i;
            } else {
                ++i;
            }
        }
        const Integer n = Integer(v.size());
        // Spaces the left or top edges evenly, not the gaps between controls. For edges at 0, 5, 9
        // and 50 the step is 50 / 3 = 16: the inner two go to 16 and 32, and the remainder stays
        // in the last interval, which is 18.
        const Integer step = (key(v.back()) - key(v.front())) / (n - 1);
        for (Integer i = 1; i <= n - 2; ++i) {
            TControl *c = v[size_t(i)];
            const Integer at = key(v.front()) + step * i;
            if (horz)
                place(c, at, c->Top(), c->Width(), c->Height());
            else
                place(c, c->Left(), at, c->Width(), c->Height());
        }
        break;
    }
    case daHSpan:
    case daVSpan: {
        const bool horz = Code == daHSpan;
        // Finds the outermost edges, with -1 meaning none yet, and stretches each control across
        // them. Controls at 10 with width 20 and at 25 with width 40 give 10 and 65, so both end
        // at 10 with width 55.
        Integer lo = -1, hi = -1;
        for (TControl *c : each) {
            const Integer a = horz ? c->Left() : c->Top();
            const Integer b = a + (horz ? c->Width() : c->Height());
            if (lo == -1 || a < lo)
                lo = a;
            if (hi == -1 || b > hi)
                hi = b;
        }
        if (lo >= 0 && hi >= 0)
            for (TControl *c : each) {
                if (horz)
                    place(c, lo, c->Top(), hi - lo, c->Height());
                else
                    place(c, c->Left(), lo, c->Width(), hi - lo);
            }
        break;
    }
    default: break;
    }
    if (changed)
        SetModifiedFlag();
    if (Code <= daVSpaceEqually) {
        if (row && FLinkedInspector)
            FLinkedInspector->RefreshProperty(QString::fromLatin1(row));
        FHandlesHidden = false;
        EraseHandles();
        ShowHandles();
    } else {
        FHandlesHidden = false;
        ShowHandles();
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Keys: moving and sizing by one pixel.

void TDesignerHook::NudgeSelection(Integer DX, Integer DY, Integer DW, Integer DH) {
    auto nudge = [&](TControl *c) {
        // The right and bottom edges are counted from the moved corner, so a pure move keeps the
        // size. Shrinking stops at 0.
        const TRect r{c->Left() + DX, c->Top() + DY, c->Left() + DX + std::max(0, c->Width() + DW),
                      c->Top() + DY + std::max(0, c->Height() + DH)};
        // A change that comes to nothing, such as shrinking a width of 0, neither refreshes the
        // inspector nor marks the form as modified.
        if (r == c->BoundsRect())
            return;
        ApplyBounds(c, r);
        if (FLinkedInspector) {
            if (DX)
                FLinkedInspector->RefreshProperty(QStringLiteral("Left"));
            if (DY)
                FLinkedInspector->RefreshProperty(QStringLiteral("Top"));
            if (DW)
                FLinkedInspector->RefreshProperty(QStringLiteral("Width"));
            if (DH)
                FLinkedInspector->RefreshProperty(QStringLiteral("Height"));
        }
        SetModifiedFlag();
    };
    if (FSelection) {
        FHandlesHidden = true;
        EraseHandles();
        std::vector<TControl *> items;
        for (Integer i = 0; i < FSelection->Count(); ++i)
            if (auto *c = dynamic_cast<TControl *>(FSelection->Items(i)))
                items.push_back(c);
        for (TControl *c : items)
            nudge(c);
        FHandlesHidden = false;
        ShowHandles();
        return;
    }
    if (!FCurrentControl)
        return;
    // Stored before the nudge, which overwrites the bounds the handles were drawn for.
    FHandleRect = FCurrentControl->BoundsRect();
    nudge(FCurrentControl);
}

// ---------------------------------------------------------------------------------------------------------------
// Deletion and names.

void TDesignerHook::DeleteSelected() {
    if (!FCurrentControl || FCurrentControl == FDesignedForm)
        return;
    FHandlesHidden = true;
    EraseHandles();
    // Read now, because SetCurrentControl(nullptr) below takes away what it depends on.
    TComponent *victim = CurrentComponent();
    std::vector<TComponent *> victims;
    if (FSelection) {
        for (Integer i = 0; i < FSelection->Count(); ++i) {
            TPersistent *item = FSelection->Items(i);
            // A proxy stands for its component, and that is what gets deleted. A proxy without one
            // adds a null, which the loop below passes over.
            if (auto *proxy = dynamic_cast<TNonVisual *>(item))
                victims.push_back(proxy->Component());
            else if (auto *c = dynamic_cast<TComponent *>(item))
                victims.push_back(c);
        }
    } else if (victim) {
        victims.push_back(victim);
    }
    HideHint();
    // The current control and the selection are dropped before the first Free, so neither can
    // point to a freed control.
    SetCurrentControl(nullptr);
    DropSelection();
    // Each one is taken out of the list when freed, so freeing one that takes another with it is safe.
    FDeleting = &victims;
    // The list can shrink during Free, so the loop takes the front entry each time and holds no
    // iterator or index across the call.
    while (!victims.empty()) {
        TComponent *c = victims.front();
        victims.erase(victims.begin());
        if (!c || c == FDesignedForm || c == FDataModule)
            continue;
        c->Free();
    }
    // The list is local, so the pointer must not outlive this call.
    FDeleting = nullptr;
    SetModifiedFlag();
    FHandlesHidden = false;
}

QString TDesignerHook::MakeUniqueName(const QString &BaseName) {
    TComponent *root = FDataModule ? static_cast<TComponent *>(FDataModule) : FDesignedForm;
    // Takes the lowest free number, so gaps are filled: with Button1 and Button3 present, the base
    // name Button gives Button2. Case is ignored, as in Pascal identifiers, so button2 would block
    // Button2. The search ends at 10000, which is used without a test.
    Integer n = 1;
    auto taken = [&](Integer k) {
        if (!root)
            return false;
        const QString name = BaseName + QString::number(k);
        for (Integer i = 0; i < root->ComponentCount(); ++i)
            if (root->Components(i)->Name().compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    while (n < 10000 && taken(n))
        ++n;
    return BaseName + QString::number(n);
}

void TDesignerHook::CheckRename(TComponent *AComponent, const QString &CurName, const QString &NewName) {
    if (!FDesignedForm)
        return;
    // A data module has no caption of its own; the form that shows it takes the new name, and the
    // validation handler is not asked.
    if (AComponent == FDataModule) {
        FDesignedForm->SetCaption(NewName);
        return;
    }
    // Asked first: a refused name leaves the label as it is.
    if (FFormDesigner && FFormDesigner->OnValidateRename)
        FFormDesigner->OnValidateRename(AComponent, CurName, NewName);
    // PlaceLabel comes after the new caption, so the label is positioned with its new text. The
    // handler above can stop this only by throwing, since no result of it is looked at.
    if (TNonVisual *p = FindProxyOf(FDesignedForm, AComponent); p && p->Label()) {
        p->Label()->SetCaption(NewName);
        p->PlaceLabel();
    }
}
