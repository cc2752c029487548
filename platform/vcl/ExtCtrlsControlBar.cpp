/*
 * Arranges child controls as bands in rows, each with a grabber strip on its left, and lets the
 * user drag a band by that strip. No row number is kept for a band: Arrange derives it from the
 * child's top, sorts by row and left edge, closes gaps and sets the new bounds. A child's own move
 * comes in through the FWatch callback, which arranges with the proposed rectangle and hands back
 * the corrected one. FArranging stops the moves made by an arrangement from starting another.
 */
#include "platform/vcl/ExtCtrlsControlBar.h"

#include "platform/vcl/ChildWatch.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdPublish.h"
#include "platform/vcl/WinDraw.h"

#include <algorithm>

QV_UNIT(ExtCtrls)

QV_PUBLISHED(TControlBar) {
    PublishCommon(
        P,
        "Align Anchors BiDiMode Color Constraints DragCursor DragKind DragMode Enabled Font ParentBiDiMode "
        "ParentColor ParentCtl3D ParentFont ParentShowHint PopupMenu ShowHint TabOrder Visible OnCanResize "
        "OnClick OnContextPopup OnDblClick OnDragDrop OnDragOver OnEndDock OnEndDrag OnEnter OnExit "
        "OnMouseDown OnMouseMove OnMouseUp OnResize OnStartDock OnStartDrag",
        clBtnFace,
        TOwnProps{
            {"AutoDock", [&] { P.Bool("AutoDock", &TControlBar::AutoDock, &TControlBar::SetAutoDock, true); }},
            {"AutoDrag", [&] { P.Bool("AutoDrag", &TControlBar::AutoDrag, &TControlBar::SetAutoDrag, true); }},
            {"AutoSize", [&] { P.Bool("AutoSize", &TControlBar::AutoSize, &TControlBar::SetAutoSize, false); }},
            {"BevelInner",
             [&] { P.Enum("BevelInner", &TControlBar::BevelInner, &TControlBar::SetBevelInner, bvRaised); }},
            {"BevelOuter",
             [&] { P.Enum("BevelOuter", &TControlBar::BevelOuter, &TControlBar::SetBevelOuter, bvLowered); }},
            {"BevelWidth", [&] { P.Int("BevelWidth", &TControlBar::BevelWidth, &TControlBar::SetBevelWidth, 1); }},
            {"BorderWidth", [&] { P.Int("BorderWidth", &TWinControl::BorderWidth, &TWinControl::SetBorderWidth, 0); }},
            {"Picture", [&] { P.Object("Picture", &TControlBar::Picture, &TControlBar::SetPicture); }},
            {"RowSize", [&] { P.Int("RowSize", &TControlBar::RowSize, &TControlBar::SetRowSize, 26); }},
            {"RowSnap", [&] { P.Bool("RowSnap", &TControlBar::RowSnap, &TControlBar::SetRowSnap, true); }},
            {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, false); }},
            {"OnBandDrag", [&] { P.Event("OnBandDrag", &TControlBar::OnBandDrag); }},
            {"OnBandInfo", [&] { P.Event("OnBandInfo", &TControlBar::OnBandInfo); }},
            {"OnBandMove", [&] { P.Event("OnBandMove", &TControlBar::OnBandMove); }},
            {"OnBandPaint", [&] { P.Event("OnBandPaint", &TControlBar::OnBandPaint); }},
            {"OnPaint", [&] { P.Event("OnPaint", &TControlBar::OnPaint); }},
        });
}

TControlBar::TControlBar(TComponent *AOwner)
    : TCustomControl(AOwner), FPicture(std::make_unique<TPicture>()),
      FWatch(std::make_unique<TChildWatch>(
          [this](TControl *C, TWindowPos &WP) {
              // Arrange is placing this child itself, so its position is taken as it is.
              if (FArranging)
                  return;
              // The position and size become edges for Arrange and are turned back afterwards.
              // Arrange does not call SetBounds for the moving child; its final place travels back
              // through WP.
              TRect r{WP.x, WP.y, WP.x + WP.cx, WP.y + WP.cy};
              Arrange(C, &r);
              WP.x = r.Left;
              WP.y = r.Top;
              WP.cx = r.Right - r.Left;
              WP.cy = r.Bottom - r.Top;
          },
          nullptr)) {
    FControlStyle =
        TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque, csReplicatable};
    FWidth = 100;
    FHeight = 50;
    FColor = clBtnFace;
    FParentColor = true;
    FPicture->OnChange = [this](TObject *) { Invalidate(); };
    // The band being dragged is one of the form's controls: hear when it goes.
    HearSiblings(false, true);
}
// The picture's handler goes first, and FArranging is set for good so that neither the callback
// nor Arrange does anything during teardown. The watch is then released before the base class is
// destroyed.
TControlBar::~TControlBar() {
    FPicture->OnChange = nullptr;
    FArranging = true;
    FWatch->Release(this);
    FWatch.reset();
}
void TControlBar::Dispatch(TMessage &M) {
    TCustomControl::Dispatch(M);
    if (M.Msg == CM_CONTROLCHANGE) {
        // WParam carries the child and LParam tells an insertion from a removal. Watching follows
        // the child list, and the bands are arranged again so that a removed one leaves no gap.
        auto *c = reinterpret_cast<TControl *>(M.WParam);
        if (M.LParam)
            FWatch->Watch(c);
        else
            FWatch->Unwatch(c);
        ArrangeBands();
    }
}

void TControlBar::SetAutoSize(bool v) {
    FAutoSize = v;
    ArrangeBands();
}
void TControlBar::SetBevelInner(TBevelCut v) {
    FBarBevelInner = v;
    ArrangeBands();
}
void TControlBar::SetBevelOuter(TBevelCut v) {
    FBarBevelOuter = v;
    ArrangeBands();
}
void TControlBar::SetBevelWidth(Integer v) {
    FBarBevelWidth = std::max(1, v);
    ArrangeBands();
}
void TControlBar::SetPicture(TPicture *v) {
    FPicture->Assign(v);
}
void TControlBar::SetRowSize(Integer v) {
    // RowOf and MoveBand divide by the row size, so it must be at least 1.
    FRowSize = std::max(1, v);
    ArrangeBands();
}
void TControlBar::SetRowSnap(bool v) {
    FRowSnap = v;
    ArrangeBands();
}
Integer TControlBar::Bevel() const {
    // Only visible bevels count: two bevels of width 1 give 2.
    return ((FBarBevelInner != bvNone ? 1 : 0) + (FBarBevelOuter != bvNone ? 1 : 0)) * FBarBevelWidth;
}
Integer TControlBar::RowOf(Integer Top) const {
    // Rounds to the nearest row. With a bevel of 2 and a row size of 26, a top of 14 gives 25 / 26
    // = 0 and a top of 15 gives 26 / 26 = 1. Tops above the first row count as row 0.
    return std::max(0, (Top - Bevel() + FRowSize / 2) / FRowSize);
}

// Moving and Proposed go together: that child is sorted by the proposed rectangle instead of its
// present one, and the result is written back to Proposed.
void TControlBar::Arrange(TControl *Moving, TRect *Proposed) {
    if (FArranging || ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying))
        return;
    FArranging = true;
    struct Band {
        TControl *C;
        TRect R;
    };
    std::vector<Band> bands;
    for (Integer i = 0; i < ControlCount(); ++i) {
        // Hidden children take no room, except in design state or when the child is the one being
        // moved.
        TControl *c = Controls(i);
        if (c == Moving || c->Visible() || IsDesigning())
            bands.push_back(Band{c, c == Moving ? *Proposed : c->BoundsRect()});
    }
    // Row by the top, then left to right; the band being moved or dragged goes first at a tie.
    std::stable_sort(bands.begin(), bands.end(), [&](const Band &a, const Band &b) {
        const Integer ra = RowOf(a.R.Top), rb = RowOf(b.R.Top);
        if (ra != rb)
            return ra < rb;
        if (a.R.Left != b.R.Left)
            return a.R.Left < b.R.Left;
        // True only if a is the favoured band and b is not, so two favoured bands compare equal,
        // as a sort order requires. Other ties keep the order of the child list.
        return (a.C == Moving || a.C == FDragging) && b.C != Moving && b.C != FDragging;
    });
    const Integer bevel = Bevel();
    // row is the number worked out from a band's top, place the row it really gets. Bands in rows
    // 0 and 2 get places 0 and 1.
    Integer row = -1, place = -1, cursor = 0;
    for (const Band &b : bands) {
        const Integer r = RowOf(b.R.Top);
        if (r != row) {
            // Rows without bands close up.
            row = r;
            ++place;
            cursor = 0;
        }
        const Integer w = b.R.Right - b.R.Left, h = b.R.Bottom - b.R.Top;
        // A band may leave free space to its left but cannot start before the end of the one
        // before it. Its grabber strip comes first, then the control.
        const Integer bandLeft = std::max(cursor, b.R.Left - GrabSize);
        // With a bevel of 2, a row size of 26 and place 1, the row starts at 28. A band with top
        // 33 is pulled up to 28 when snapping and stays at 33 otherwise.
        const Integer top = FRowSnap ? bevel + place * FRowSize : std::max(bevel + place * FRowSize, b.R.Top);
        TRect rect{bandLeft + GrabSize, top, bandLeft + GrabSize + w, top + h};
        // The event comes before rect is used, so the rectangle it leaves decides both this band's
        // place and where the next may start.
        OnBandMove(this, b.C, rect);
        if (b.C == Moving)
            *Proposed = rect;
        else
            b.C->SetBounds(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top);
        // The 2 pixels match the extra width Paint gives each band on the right.
        cursor = rect.Right + 2;
    }
    FRowCount = place + 1;
    if (FAutoSize) {
        // An empty bar keeps the height of one row. Two rows of 26 with a bevel of 2 need 56.
        // FArranging is still set during SetBounds, so the resize does not arrange again.
        const Integer need = std::max(1, FRowCount) * FRowSize + 2 * bevel;
        if (need != FHeight)
            SetBounds(FLeft, FTop, FWidth, need);
    }
    FArranging = false;
    Invalidate();
}
void TControlBar::AlignControls(TControl *AControl, TRect &Rect) {
    TCustomControl::AlignControls(AControl, Rect);
    ArrangeBands();
}
void TControlBar::Loaded() {
    TCustomControl::Loaded();
    ArrangeBands();
}
void TControlBar::Notification(TComponent *AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    // Keeps FDragging from pointing to a deleted control.
    if (Operation == opRemove && AComponent == FDragging)
        FDragging = nullptr;
}
TControl *TControlBar::BandAtGrabber(Integer X, Integer Y) const {
    for (Integer i = 0; i < ControlCount(); ++i) {
        TControl *c = Controls(i);
        if (!c->Visible())
            continue;
        // The strip is at least FRowSize - 2 high, so a low control can be gripped over nearly the
        // whole row.
        const Integer rowTop = c->Top(), rowBottom = c->Top() + std::max(c->Height(), FRowSize - 2);
        if (X >= c->Left() - GrabSize && X < c->Left() && Y >= rowTop && Y < rowBottom)
            return c;
    }
    return nullptr;
}
void TControlBar::MoveBand(TControl *Control, Integer X, Integer Y) {
    if (!Control || Control->Parent() != this)
        return;
    // Y is a point inside a row, so this rounds down, unlike RowOf: with a bevel of 2 and a row
    // size of 26, 27 is still row 0 and 28 is row 1.
    const Integer row = std::max(0, (Y - Bevel()) / FRowSize);
    // Set before the move, because the sort in Arrange puts the dragged band first at a tie.
    FDragging = Control;
    // A drop below the last row opens a new one; the arrangement closes gaps.
    Control->SetBounds(std::max(GrabSize, X + GrabSize), Bevel() + row * FRowSize, Control->Width(), Control->Height());
}
void TControlBar::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || IsDesigning() || !FAutoDrag)
        return;
    TControl *c = BandAtGrabber(X, Y);
    if (!c)
        return;
    // OnBandDrag can clear this to refuse the drag.
    bool drag = true;
    OnBandDrag(this, c, drag);
    if (!drag)
        return;
    FDragging = c;
    // The distance from the grabber's left edge to the pointer keeps the band from jumping.
    // Gripped at 44 with the edge at 40, the offset is 4, so a move to 100 puts the edge at 96.
    FDragOffset = X - (c->Left() - GrabSize);
}
void TControlBar::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    TCustomControl::MouseMove(Shift, X, Y);
    if (FDragging && Shift.Contains(ssLeft)) {
        TControl *c = FDragging;
        MoveBand(c, X - FDragOffset, Y);
        FDragging = c;
    }
}
void TControlBar::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TCustomControl::MouseUp(Button, Shift, X, Y);
    FDragging = nullptr;
}
// Later steps cover earlier ones: colour, tiled picture, edge, bands, and last OnPaint, whose
// drawing lies on top.
void TControlBar::Paint() {
    TCanvas *c = Canvas();
    const TRect cr = ClientRect();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(EffectiveColor());
    c->FillRect(cr);
    // An empty picture has to be skipped, since a tile size of 0 would keep the loops from ending.
    if (TGraphic *g = FPicture->Graphic(); g && g->Width() > 0 && g->Height() > 0)
        for (Integer y = 0; y < cr.Bottom; y += g->Height())
            for (Integer x = 0; x < cr.Right; x += g->Width())
                c->Draw(x, y, g);
    Cardinal edge = 0;
    if (FBarBevelOuter == bvLowered)
        edge |= BDR_SUNKENOUTER;
    else if (FBarBevelOuter == bvRaised)
        edge |= BDR_RAISEDOUTER;
    if (FBarBevelInner == bvLowered)
        edge |= BDR_SUNKENINNER;
    else if (FBarBevelInner == bvRaised)
        edge |= BDR_RAISEDINNER;
    if (edge) {
        TRect e = cr;
        DrawEdge(c, e, edge, BF_RECT);
    }
    for (Integer i = 0; i < ControlCount(); ++i) {
        TControl *ctl = Controls(i);
        if (!ctl->Visible())
            continue;
        TRect band{ctl->Left() - GrabSize, ctl->Top(), ctl->Left() + ctl->Width() + 2, ctl->Top() + ctl->Height()};
        // Both parts are on at first; OnBandPaint can take either out and draw its own.
        TBandPaintOptions options{bpoGrabber, bpoFrame};
        OnBandPaint(this, ctl, c, band, options);
        if (options.Contains(bpoFrame)) {
            TRect e = band;
            DrawEdge(c, e, BDR_RAISEDINNER, BF_RECT);
        }
        if (options.Contains(bpoGrabber)) {
            // Two ridges side by side, each 3 pixels wide, from 3 to 6 and from 6 to 9 pixels
            // inside the band.
            for (Integer k = 0; k < 2; ++k) {
                TRect g{band.Left + 3 + k * 3, band.Top + 2, band.Left + 6 + k * 3, band.Bottom - 2};
                DrawEdge(c, g, BDR_RAISEDINNER, BF_RECT);
            }
        }
    }
    OnPaint(this);
}

// RegisterStandardClasses does not list TControlBar, so this must be called as well before a bar
// can be streamed by class name. Repeated calls do nothing.
void RegisterExtCtrls3Classes() {
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterClasses({TControlBar::ClassInfo()});
}
