/*
 * Scrolls a container by moving its children: a bar's position is how far they have been shifted
 * left or up. Dispatch passes a scroll message to ScrollMessage, and SetPosition then clamps the
 * value, moves the children through ScrollBy and writes the result out through Update. The other
 * way round, alignment and child changes lead to UpdateScrollBars or UpdateScrollBarsFor, which
 * measure children in unscrolled coordinates and leave the new ranges to ApplyScrollRanges.
 * FAutoRange marks a range that is computed here, and SetRange clears it.
 */
#include "platform/vcl/Forms.h"

#include "platform/classes/Filer.h"
#include "platform/classes/ObjectText.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/QtBridge.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/StdPublish.h"
#include "platform/vcl/WinActions.h"
#include "platform/vcl/WinApi.h"

#include <cstdio>
#include <map>

QV_UNIT(Forms)

// ---------------------------------------------------------------------------------------------------------------
// TControlScrollBar / TScrollingWinControl.

QV_PUBLISHED(TControlScrollBar) {
    P.Int("Increment", &TControlScrollBar::Increment, &TControlScrollBar::SetIncrement, 8);
    P.Int("Margin", &TControlScrollBar::Margin, &TControlScrollBar::SetMargin, 0);
    P.Int("Position", &TControlScrollBar::Position, &TControlScrollBar::SetPosition, 0);
    P.Int("Range", &TControlScrollBar::Range, &TControlScrollBar::SetRange, 0).Stored(&TControlScrollBar::IsRangeStored);
    P.Bool("Smooth", &TControlScrollBar::Smooth, &TControlScrollBar::SetSmooth, false);
    P.Bool("Tracking", &TControlScrollBar::Tracking, &TControlScrollBar::SetTracking, false);
    P.Bool("Visible", &TControlScrollBar::Visible, &TControlScrollBar::SetVisible, true);
}

// The fields are copied directly and the position goes last, because SetPosition clamps against
// FRange and must see the new range. FAutoRange is not copied, so the target keeps its own choice
// between a computed and a fixed range.
void TControlScrollBar::Assign(TPersistent *Source) {
    if (auto *s = dynamic_cast<TControlScrollBar *>(Source)) {
        FIncrement = s->FIncrement;
        FMargin = s->FMargin;
        FRange = s->FRange;
        FSmooth = s->FSmooth;
        FTracking = s->FTracking;
        FVisible = s->FVisible;
        SetPosition(s->FPosition);
        return;
    }
    TPersistent::Assign(Source);
}

// Clamps to the part of the range that does not fit the client area, then shifts the children by
// the difference. With a range of 500 and a client width of 200 the limit is 300: asking for 350
// from position 100 stores 300 and calls ScrollBy(-200, 0).
void TControlScrollBar::SetPosition(Integer v) {
    Integer maxPos = std::max(0, FRange - (FKind == sbHorizontal ? (FControl ? FControl->ClientWidth() : 0)
                                                                  : (FControl ? FControl->ClientHeight() : 0)));
    // While the owner is being read, its range and client size may not have their final values
    // yet, so a position above the present limit is accepted. A negative one still becomes 0.
    if (FControl && FControl->ComponentState().Contains(csReading))
        maxPos = std::max(maxPos, v);
    v = std::clamp(v, 0, std::max(0, maxPos));
    if (v == FPosition)
        return;
    Integer old = FPosition;
    FPosition = v;
    if (auto *s = dynamic_cast<TScrollingWinControl *>(FControl)) {
        if (FKind == sbHorizontal)
            s->ScrollBy(old - v, 0);
        else
            s->ScrollBy(0, old - v);
    }
    Update();
}

// A range set from outside replaces the computed one, hence the cleared FAutoRange.
// ApplyScrollRanges uses this same setter and has to turn the flag on again.
void TControlScrollBar::SetRange(Integer v) {
    FRange = std::max(0, v);
    FAutoRange = false;
    Update();
}

void TControlScrollBar::SetVisible(bool v) {
    FVisible = v;
    Update();
}

bool TControlScrollBar::IsScrollBarVisible() const {
    if (!FControl || !FVisible)
        return false;
    Integer client = FKind == sbHorizontal ? FControl->ClientWidth() : FControl->ClientHeight();
    return FRange > client;
}

void TControlScrollBar::Update() {
    if (!FControl || !FControl->HandleAllocated())
        return;
    TScrollInfo si;
    si.fMask = SIF_ALL;
    si.nMin = 0;
    bool show = FVisible && FRange > 0;
    Integer client = FKind == sbHorizontal ? FControl->ClientWidth() : FControl->ClientHeight();
    // The maximum is inclusive, so a range of 500 is sent as 0 to 499. A hidden bar or an empty
    // range is sent as 0 to 0 with no page.
    si.nMax = show ? FRange - 1 : 0;
    si.nPage = show ? Cardinal(client + 1 > 0 ? client + 1 : 0) : 0;
    si.nPos = FPosition;
    SetScrollInfo(FControl->Handle(), FKind == sbHorizontal ? SB_HORZ : SB_VERT, si, true);
}

void TControlScrollBar::ScrollMessage(TMessage &M) {
    Integer client = FKind == sbHorizontal ? FControl->ClientWidth() : FControl->ClientHeight();
    // A page is nine tenths of the client size, so some of the old view stays in sight: 180 pixels
    // for a client of 200. The lower bound of 1 keeps paging moving in a tiny window.
    Integer page = std::max(1, client * 9 / 10);
    switch (M.WParamLo()) {
    case SB_LINEUP: SetPosition(FPosition - FIncrement); break;
    case SB_LINEDOWN: SetPosition(FPosition + FIncrement); break;
    case SB_PAGEUP: SetPosition(FPosition - page); break;
    case SB_PAGEDOWN: SetPosition(FPosition + page); break;
    case SB_THUMBPOSITION: SetPosition(SmallInt(M.WParamHi())); break;
    case SB_THUMBTRACK:
        // Without Tracking the children stay put during the drag and move once, when
        // SB_THUMBPOSITION arrives.
        if (FTracking)
            SetPosition(SmallInt(M.WParamHi()));
        break;
    case SB_TOP: SetPosition(0); break;
    // The whole range lies past the last position; SetPosition cuts it down to the range less the
    // client size.
    case SB_BOTTOM: SetPosition(FRange); break;
    default: break;
    }
}

QV_PUBLISHED(TScrollingWinControl) {}

TScrollingWinControl::TScrollingWinControl(TComponent *AOwner)
    : TWinControl(AOwner), FHorzScrollBar(std::make_unique<TControlScrollBar>(this, sbHorizontal)),
      FVertScrollBar(std::make_unique<TControlScrollBar>(this, sbVertical)) {
    FControlStyle.Include(csAcceptsControls);
}
TScrollingWinControl::~TScrollingWinControl() = default;

// Turning this on hands both ranges back to the automatic count, dropping fixed ones. Turning it
// off leaves the ranges as they stand, since UpdateScrollBars returns at once.
void TScrollingWinControl::SetAutoScroll(bool v) {
    if (v == FAutoScroll)
        return;
    FAutoScroll = v;
    if (v) {
        FHorzScrollBar->FAutoRange = true;
        FVertScrollBar->FAutoRange = true;
    }
    UpdateScrollBars();
}

void TScrollingWinControl::ScrollBy(Integer DeltaX, Integer DeltaY) {
    DisableAlign();
    for (Integer i = 0; i < ControlCount(); ++i) {
        TControl *c = Controls(i);
        c->SetBounds(c->Left() + DeltaX, c->Top() + DeltaY, c->Width(), c->Height());
    }
    --FAlignLevel;
    Invalidate();
}

void TScrollingWinControl::UpdateScrollBars() {
    if (FUpdatingScrollBars || !FAutoScroll || ComponentState().Contains(csLoading))
        return;
    // Children finish loading one after the other, each asking for this; the last one to finish (the last made)
    // gives the range over all of them.
    if (ControlCount() > 0 && Controls(ControlCount() - 1)->ComponentState().Contains(csLoading))
        return;
    Integer right = 0, bottom = 0;
    for (TControl *c : FControls) {
        // Minus one marks a child that does not count towards the extents, so hiding or aligning a
        // child takes it out of the range.
        c->FRangeRight = c->FRangeBottom = -1;
        if (!c->IsVisibleAtRuntimeOrDesign() || c->Align() != alNone)
            continue;
        // Adding the position undoes the scrolling, so the range does not change as the user
        // scrolls. A child at Left 20 with width 100 and position 50 has its right edge at 170.
        c->FRangeRight = c->Left() + c->Width() + FHorzScrollBar->Position();
        c->FRangeBottom = c->Top() + c->Height() + FVertScrollBar->Position();
        right = std::max(right, c->FRangeRight);
        bottom = std::max(bottom, c->FRangeBottom);
    }
    FExtentRight = right;
    FExtentBottom = bottom;
    FRangeKnown = true;
    ApplyScrollRanges(true);
}

// Updates the extents for one changed child without visiting the others. If the extent is 300, a
// child growing to 320 just raises it, while the child at 300 shrinking to 260 forces a full
// count, as another child may now be the outermost.
void TScrollingWinControl::UpdateScrollBarsFor(TControl *AControl) {
    if (FUpdatingScrollBars || !FAutoScroll || ComponentState().Contains(csLoading))
        return;
    if (!FRangeKnown || !AControl || AControl->Parent() != this) {
        UpdateScrollBars();
        return;
    }
    Integer right = -1, bottom = -1;
    if (AControl->IsVisibleAtRuntimeOrDesign() && AControl->Align() == alNone) {
        right = AControl->Left() + AControl->Width() + FHorzScrollBar->Position();
        bottom = AControl->Top() + AControl->Height() + FVertScrollBar->Position();
    }
    // A child that held the edge and drew back may leave another one at the edge: count them all.
    if ((AControl->FRangeRight >= FExtentRight && right < FExtentRight) ||
        (AControl->FRangeBottom >= FExtentBottom && bottom < FExtentBottom)) {
        UpdateScrollBars();
        return;
    }
    AControl->FRangeRight = right;
    AControl->FRangeBottom = bottom;
    FExtentRight = std::max(FExtentRight, right);
    FExtentBottom = std::max(FExtentBottom, bottom);
    ApplyScrollRanges(false);
}

void TScrollingWinControl::ApplyScrollRanges(bool Always) {
    // Setting a range may change the client size and come back as a size message or a new update
    // request. Both update methods and the WM_SIZE case look at this flag.
    FUpdatingScrollBars = true;
    if (FHorzScrollBar->FAutoRange && (Always || FHorzScrollBar->Range() != FExtentRight + FHorzScrollBar->Margin())) {
        FHorzScrollBar->SetRange(FExtentRight + FHorzScrollBar->Margin());
        // SetRange has just cleared the flag; without this line the range would stop following the
        // children after the first update.
        FHorzScrollBar->FAutoRange = true;
    }
    if (FVertScrollBar->FAutoRange && (Always || FVertScrollBar->Range() != FExtentBottom + FVertScrollBar->Margin())) {
        FVertScrollBar->SetRange(FExtentBottom + FVertScrollBar->Margin());
        FVertScrollBar->FAutoRange = true;
    }
    FUpdatingScrollBars = false;
}

void TScrollingWinControl::AlignControls(TControl *AControl, TRect &Rect) {
    TWinControl::AlignControls(AControl, Rect);
    UpdateScrollBars();
}

// Moves by the smallest step that shows the control. At position 100 a Left of -30 gives 70; a
// child from 180 to 230 in a client of 200 adds 30. A child sticking out on both sides has its
// left or top edge tested first. The sums hold for a direct child, whose coordinates are relative
// to this control.
void TScrollingWinControl::ScrollInView(TControl *AControl) {
    if (!AControl || !FAutoScroll)
        return;
    if (AControl->Left() < 0)
        FHorzScrollBar->SetPosition(FHorzScrollBar->Position() + AControl->Left());
    else if (AControl->Left() + AControl->Width() > ClientWidth())
        FHorzScrollBar->SetPosition(FHorzScrollBar->Position() + AControl->Left() + AControl->Width() - ClientWidth());
    if (AControl->Top() < 0)
        FVertScrollBar->SetPosition(FVertScrollBar->Position() + AControl->Top());
    else if (AControl->Top() + AControl->Height() > ClientHeight())
        FVertScrollBar->SetPosition(FVertScrollBar->Position() + AControl->Top() + AControl->Height() - ClientHeight());
}

void TScrollingWinControl::Dispatch(TMessage &M) {
    switch (M.Msg) {
    case WM_HSCROLL:
        if (FAutoScroll || FHorzScrollBar->Range() > 0) {
            FHorzScrollBar->ScrollMessage(M);
            return;
        }
        break;
    case WM_VSCROLL:
        if (FAutoScroll || FVertScrollBar->Range() > 0) {
            FVertScrollBar->ScrollMessage(M);
            return;
        }
        break;
    case WM_SIZE:
        // The base class goes first, so that the bars are updated after it has handled the new
        // size.
        TWinControl::Dispatch(M);
        if (!FUpdatingScrollBars) {
            FHorzScrollBar->Update();
            FVertScrollBar->Update();
        }
        return;
    default: break;
    }
    TWinControl::Dispatch(M);
}

QV_PUBLISHED(TScrollBox) {
    PublishCommon(P, "Align Color ParentColor TabStop OnCanResize OnClick OnDblClick OnResize " QV_COMMON_WIN, clBtnFace,
                  TOwnProps{
        {"AutoScroll", [&] { P.Bool("AutoScroll", &TScrollingWinControl::AutoScroll, &TScrollingWinControl::SetAutoScroll, true); }},
        {"BorderStyle", [&] { P.Prop("BorderStyle", TypeInfo_TBorderStyle(), &TScrollBox::BorderStyle, &TScrollBox::SetBorderStyle).Default(bsSingle); }},
        {"HorzScrollBar", [&] { P.Object("HorzScrollBar", &TScrollingWinControl::HorzScrollBar, &TScrollingWinControl::SetHorzScrollBar); }},
        {"VertScrollBar", [&] { P.Object("VertScrollBar", &TScrollingWinControl::VertScrollBar, &TScrollingWinControl::SetVertScrollBar); }},
                  });
}

// The fields are set directly, so no range is counted during construction. Both FAutoRange flags
// are set by hand because SetAutoScroll, which would set them, is bypassed.
TScrollBox::TScrollBox(TComponent *AOwner) : TScrollingWinControl(AOwner) {
    SetBounds(0, 0, 185, 41);
    FColor = clBtnFace;
    FParentColor = true;
    FAutoScroll = true;
    FHorzScrollBar->FAutoRange = FVertScrollBar->FAutoRange = true;
}
void TScrollBox::SetBorderStyle(TBorderStyle v) {
    if (v == FBorderStyle)
        return;
    // The border is a window style that CreateParams supplies, so the window is made anew to show
    // the change.
    FBorderStyle = v;
    RecreateWnd();
}
void TScrollBox::CreateParams(TCreateParams &Params) {
    TScrollingWinControl::CreateParams(Params);
    if (FBorderStyle == bsSingle)
        Params.ExStyle |= WS_EX_CLIENTEDGE;
}
