/*
 * Implements three self-painted controls: a header whose sections can be resized and reordered, a
 * bar that lays out bands in rows with a child control in each, and a scroller that shows part of
 * one long child between two buttons. Sections and bands are collection items whose setters report
 * changes, and for bands that report leads to a new layout. Mouse handlers keep the state of a
 * drag in fields between press and release. The bar and the scroller watch their children and
 * correct the bounds a child asks for, while a flag lets their own placement through and stops
 * layout from re-entering itself. Layout requested during loading is skipped and made up for in
 * Loaded.
 */
#include "platform/vcl/ComCtrlsBars.h"

#include "platform/vcl/ComCtrlsAnimate.h"
#include "platform/vcl/ComCtrlsCalendar.h"

#include "platform/vcl/ChildWatch.h"
#include "platform/vcl/ComCtrlsStream.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/StdPublish.h"
#include "platform/vcl/WinDraw.h"

#include <QRegion>
#include <QWidget>

#include <algorithm>

QV_UNIT(ComCtrls)

using namespace ComCtrlsDetail;

// ---------------------------------------------------------------------------------------------------------------
// THeaderSection / THeaderSections / THeaderControl.

QV_PUBLISHED(THeaderSection) {
    P.Enum("Alignment", &THeaderSection::Alignment, &THeaderSection::SetAlignment, taLeftJustify);
    P.Bool("AllowClick", &THeaderSection::AllowClick, &THeaderSection::SetAllowClick, true);
    P.Bool("AutoSize", &THeaderSection::AutoSize, &THeaderSection::SetAutoSize, false);
    P.Int("ImageIndex", &THeaderSection::ImageIndex, &THeaderSection::SetImageIndex);
    P.Int("MaxWidth", &THeaderSection::MaxWidth, &THeaderSection::SetMaxWidth, 10000);
    P.Int("MinWidth", &THeaderSection::MinWidth, &THeaderSection::SetMinWidth, 0);
    P.Enum("Style", &THeaderSection::Style, &THeaderSection::SetStyle, hsText);
    P.Str("Text", &THeaderSection::Text, &THeaderSection::SetText);
    P.Int("Width", &THeaderSection::Width, &THeaderSection::SetWidth);
}

THeaderSection::THeaderSection(TCollection *Collection) : TCollectionItem(Collection) {}
void THeaderSection::SetText(const QString &v) {
    FText = v;
    // The argument tells whether the change concerns the whole collection. A new text affects this
    // section alone, while a new width also shifts the sections to its right.
    Changed(false);
}
void THeaderSection::SetWidth(Integer v) {
    // std::clamp needs its lower bound not to exceed the upper one, and SetMinWidth can raise the
    // minimum above the maximum. With a minimum of 50 and a maximum of 30, the width becomes 50.
    v = std::clamp(v, FMinWidth, std::max(FMinWidth, FMaxWidth));
    if (v == FWidth)
        return;
    FWidth = v;
    Changed(true);
}
void THeaderSection::SetMinWidth(Integer v) {
    FMinWidth = std::max(0, v);
    if (FWidth < FMinWidth)
        SetWidth(FMinWidth);
}
void THeaderSection::SetMaxWidth(Integer v) {
    // The maximum is never set below the current minimum; a smaller value is raised to it.
    FMaxWidth = std::max(FMinWidth, v);
    if (FWidth > FMaxWidth)
        SetWidth(FMaxWidth);
}
void THeaderSection::SetAlignment(TAlignment v) {
    FAlignment = v;
    Changed(false);
}
void THeaderSection::SetAutoSize(bool v) {
    FAutoSize = v;
    Changed(true);
}
void THeaderSection::SetImageIndex(Integer v) {
    FImageIndex = v;
    Changed(false);
}
void THeaderSection::SetStyle(THeaderSectionStyle v) {
    FStyle = v;
    Changed(false);
}
// Adds up the widths of the sections before this one, so it follows any resize or reorder with no
// stored position. With widths 50, 80 and 60, the third section starts at 130.
Integer THeaderSection::Left() const {
    Integer x = 0;
    for (Integer i = 0; i < Index(); ++i)
        x += static_cast<THeaderSection *>(Collection()->Items(i))->Width();
    return x;
}
QString THeaderSection::DisplayName() const {
    return FText.isEmpty() ? TCollectionItem::DisplayName() : FText;
}
void THeaderSection::Assign(TPersistent *Source) {
    auto *s = dynamic_cast<THeaderSection *>(Source);
    if (!s) {
        TCollectionItem::Assign(Source);
        return;
    }
    // The fields are copied directly and not through the setters, so the width is not clamped
    // against this section's old limits and one change is reported for the whole copy.
    FText = s->FText;
    FMinWidth = s->FMinWidth;
    FMaxWidth = s->FMaxWidth;
    FWidth = s->FWidth;
    FAlignment = s->FAlignment;
    FAllowClick = s->FAllowClick;
    FAutoSize = s->FAutoSize;
    FImageIndex = s->FImageIndex;
    FStyle = s->FStyle;
    Changed(true);
}

QV_CLASS_IMPL(THeaderSections)
THeaderSections::THeaderSections(THeaderControl *AOwner) : TControlCollection(AOwner, THeaderSection::ClassInfo()) {}
THeaderControl *THeaderSections::HeaderControl() const { return static_cast<THeaderControl *>(FControl); }

QV_PUBLISHED(THeaderControl) {
    PublishCommon(
        P,
        "Anchors BiDiMode Constraints DragCursor DragKind DragMode Enabled Font ParentBiDiMode ParentFont "
        "ParentShowHint PopupMenu ShowHint Visible OnContextPopup OnEndDock OnEndDrag OnMouseDown "
        "OnMouseMove OnMouseUp OnResize OnStartDock OnStartDrag",
        clBtnFace,
        TOwnProps{
            {"Align", [&] { P.Enum("Align", &TControl::Align, &TControl::SetAlign, alTop); }},
            {"BorderWidth", [&] { P.Int("BorderWidth", &TWinControl::BorderWidth, &TWinControl::SetBorderWidth, 0); }},
            {"DragReorder",
             [&] { P.Bool("DragReorder", &THeaderControl::DragReorder, &THeaderControl::SetDragReorder, false); }},
            {"FullDrag", [&] { P.Bool("FullDrag", &THeaderControl::FullDrag, &THeaderControl::SetFullDrag, true); }},
            {"HotTrack", [&] { P.Bool("HotTrack", &THeaderControl::HotTrack, &THeaderControl::SetHotTrack, false); }},
            {"Images", [&] { P.Object("Images", &THeaderControl::Images, &THeaderControl::SetImages); }},
            {"Sections", [&] { P.Object("Sections", &THeaderControl::Sections, &THeaderControl::SetSections); }},
            {"Style", [&] { P.Enum("Style", &THeaderControl::Style, &THeaderControl::SetStyle, hsButtons); }},
            {"OnDrawSection", [&] { P.Event("OnDrawSection", &THeaderControl::OnDrawSection); }},
            {"OnSectionClick", [&] { P.Event("OnSectionClick", &THeaderControl::OnSectionClick); }},
            {"OnSectionDrag", [&] { P.Event("OnSectionDrag", &THeaderControl::OnSectionDrag); }},
            {"OnSectionEndDrag", [&] { P.Event("OnSectionEndDrag", &THeaderControl::OnSectionEndDrag); }},
            {"OnSectionResize", [&] { P.Event("OnSectionResize", &THeaderControl::OnSectionResize); }},
            {"OnSectionTrack", [&] { P.Event("OnSectionTrack", &THeaderControl::OnSectionTrack); }},
        });
}

THeaderControl::THeaderControl(TComponent *AOwner)
    : TCustomControl(AOwner), FSections(std::make_unique<THeaderSections>(this)) {
    // csOpaque fits Paint, which fills the whole client area before drawing the sections.
    FControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
    // Matches the default published for Align, so an untouched header needs no Align value in the
    // stream.
    FAlign = alTop;
    FWidth = 200;
    FHeight = 17;
    FColor = clBtnFace;
    FParentColor = true;
}
THeaderControl::~THeaderControl() = default;
void THeaderControl::SetSections(THeaderSections *v) {
    // Copies the contents into the header's own collection; the header does not take over the one
    // passed in.
    FSections->Assign(v);
}
void THeaderControl::SetStyle(THeaderStyle v) {
    FStyle = v;
    Invalidate();
}
void THeaderControl::SetImages(TCustomImageList *v) {
    SetComponentReference(this, FImages, v);
    Invalidate();
}
void THeaderControl::Notification(TComponent *AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    // The image list belongs to someone else. When it is removed, the pointer must go too, or the
    // next Paint would draw from a dead object.
    if (Operation == opRemove && AComponent == FImages) {
        FImages = nullptr;
        Invalidate();
    }
}
void THeaderControl::Dispatch(TMessage &M) {
    if (M.Msg == CM_FONTCHANGED)
        Invalidate();
    TCustomControl::Dispatch(M);
}
// Ranges are half open. With widths 50 and 80, X = 49 gives 0, X = 50 gives 1 and X = 130 gives
// -1. A section of zero width has an empty range and cannot be hit.
Integer THeaderControl::SectionAt(Integer X) const {
    Integer x = 0;
    for (Integer i = 0; i < FSections->Count(); ++i) {
        const Integer w = FSections->Items(i)->Width();
        if (X >= x && X < x + w)
            return i;
        x += w;
    }
    return -1;
}
Integer THeaderControl::DividerAt(Integer X) const {
    // The grip reaches a few pixels each side of a right edge; of two edges that close, the later section wins
    // unless it is zero wide at the point (then it grows from there).
    Integer found = -1, x = 0;
    // With widths 50 and 80, X from 47 to 52 finds divider 0 and X from 127 to 132 finds divider
    // 1. The loop does not stop at a match, so with widths 50 and 0 both edges lie at 50 and the
    // second section is taken, which lets a collapsed section be pulled open.
    for (Integer i = 0; i < FSections->Count(); ++i) {
        x += FSections->Items(i)->Width();
        if (X >= x - 3 && X <= x + 2)
            found = i;
    }
    return found;
}
void THeaderControl::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || IsDesigning())
        return;
    // Dividers are tested before sections, so a press within a few pixels of an edge starts a
    // resize and not a click.
    const Integer d = DividerAt(X);
    if (d >= 0) {
        FTracking = d;
        // Keeps the distance between the pointer and the edge. Pressing at 52 on an edge at 50
        // stores 2, and subtracting it later stops the edge from jumping to the pointer.
        FTrackOffset = X - FSections->Items(d)->Right();
        OnSectionTrack(this, FSections->Items(d), FSections->Items(d)->Width(), tsTrackBegin);
        return;
    }
    const Integer s = SectionAt(X);
    // With DragReorder on, a section that does not allow clicks can still be pressed, so that it
    // can be dragged. MouseUp tests AllowClick again before it reports a click.
    if (s >= 0 && (FSections->Items(s)->AllowClick() || FDragReorder)) {
        FPressed = s;
        FDragStartX = X;
        FDragging = false;
        Invalidate();
    }
}
void THeaderControl::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    TCustomControl::MouseMove(Shift, X, Y);
    // A small movement is still a click: from a press at 100, X = 104 changes nothing and X = 105
    // starts a drag. Once set, the flag stays on even if the pointer comes back.
    if (FPressed >= 0 && FDragReorder && std::abs(X - FDragStartX) > 4)
        FDragging = true;
    if (FTracking < 0)
        return;
    THeaderSection *s = FSections->Items(FTracking);
    // The width runs from the section's left edge to the pointer, less the grab offset. A section
    // starting at 50, with the pointer at 142 and an offset of 2, gets 90, held within its limits.
    const Integer w = std::clamp(X - FTrackOffset - s->Left(), s->MinWidth(), std::max(s->MinWidth(), s->MaxWidth()));
    OnSectionTrack(this, s, w, tsTrackMove);
    // Without FullDrag the handlers still see each width through OnSectionTrack, but the section
    // keeps its old width until MouseUp applies the last one.
    if (FFullDrag)
        s->SetWidth(w);
}
void THeaderControl::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TCustomControl::MouseUp(Button, Shift, X, Y);
    if (FTracking >= 0) {
        THeaderSection *s = FSections->Items(FTracking);
        // Cleared before the events run, so a handler that causes further mouse messages does not
        // continue this drag.
        FTracking = -1;
        const Integer w =
            std::clamp(X - FTrackOffset - s->Left(), s->MinWidth(), std::max(s->MinWidth(), s->MaxWidth()));
        // tsTrackEnd is reported while the section still has the width from before the release,
        // and OnSectionResize after the final width is in place.
        OnSectionTrack(this, s, w, tsTrackEnd);
        s->SetWidth(w);
        OnSectionResize(this, s);
        return;
    }
    if (FPressed >= 0) {
        const Integer pressed = FPressed;
        // The section is released and repainted before the handlers run, so it does not look
        // pressed while one of them is busy.
        FPressed = -1;
        Invalidate();
        if (FDragging) {
            // DragReorder: the section moves to where it was dropped, if OnSectionDrag allows.
            FDragging = false;
            // A drop outside the sections goes to the nearer end: left of the control means the
            // first place, beyond the last section means the last place.
            Integer to = SectionAt(X);
            if (to < 0)
                to = X < 0 ? 0 : FSections->Count() - 1;
            if (to != pressed) {
                // Starts as true, so the move goes ahead when no handler objects.
                bool allow = true;
                OnSectionDrag(this, FSections->Items(pressed), FSections->Items(to), allow);
                if (allow) {
                    // The section takes the target's index and those between close up: with
                    // sections A B C, dropping A on C gives B C A.
                    FSections->Items(pressed)->SetIndex(to);
                    OnSectionEndDrag(this);
                }
            }
            return;
        }
        // A click needs the release over the section that was pressed and within the control's
        // height, so moving away before letting go cancels it.
        if (SectionAt(X) == pressed && Y >= 0 && Y < FHeight && FSections->Items(pressed)->AllowClick())
            OnSectionClick(this, FSections->Items(pressed));
    }
}
void THeaderControl::Paint() {
    TCanvas *c = Canvas();
    const TRect cr = ClientRect();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(EffectiveColor());
    c->FillRect(cr);
    c->Font()->Assign(FFont.get());
    Integer x = 0;
    for (Integer i = 0; i < FSections->Count(); ++i) {
        THeaderSection *s = FSections->Items(i);
        TRect r{x, cr.Top, x + s->Width(), cr.Bottom};
        x = r.Right;
        const bool pressed = i == FPressed;
        // The frame is drawn with a copy, because the content area below is still computed from r.
        TRect e = r;
        // The button style draws an edge all round; otherwise just the right side gets a line, as
        // a separator.
        if (FStyle == hsButtons)
            FrameEdge(c, e, pressed ? EDGE_SUNKEN : EDGE_RAISED);
        else
            FrameEdge(c, e, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RIGHT);
        const TRect in{r.Left + 2, r.Top + 1, r.Right - 2, r.Bottom - 1};
        // An owner-drawn section already has its frame and background here; the handler fills in
        // the rest, and image and text are skipped.
        if (s->Style() == hsOwnerDraw) {
            OnDrawSection(this, s, in, pressed);
            continue;
        }
        Integer tx = in.Left + 2;
        if (FImages && s->ImageIndex() >= 0 && s->ImageIndex() < FImages->Count()) {
            FImages->Draw(c, tx, in.Top + (in.Bottom - in.Top - FImages->Height()) / 2, s->ImageIndex());
            tx += FImages->Width() + 2;
        }
        // Alignment moves the text alone, and the image stays at the left. Centred text is kept
        // from running over the image: in an area from 2 to 98, text 40 wide starts at 30, or
        // further right if the image ends beyond that.
        const Integer tw = c->TextWidth(s->Text());
        if (s->Alignment() == taRightJustify)
            tx = in.Right - 2 - tw;
        else if (s->Alignment() == taCenter)
            tx = std::max(tx, in.Left + (in.Right - in.Left - tw) / 2);
        // Text of a pressed section shifts one pixel right and down, so it appears to sink with
        // the frame.
        const Integer off = pressed ? 1 : 0;
        // A clear brush keeps the text from painting a box over the background; it is made solid
        // again for the drawing that follows.
        c->Brush()->SetStyle(bsClear);
        c->TextRect(in, tx + off, in.Top + (in.Bottom - in.Top - c->TextHeight(s->Text())) / 2 + off, s->Text());
        c->Brush()->SetStyle(bsSolid);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// TCoolBand / TCoolBands / TCoolBar.

QV_PUBLISHED(TCoolBand) {
    P.Bool("Break", &TCoolBand::Break, &TCoolBand::SetBreak, true);
    P.Ord("Color", TypeInfo_TColor(), &TCoolBand::Color, &TCoolBand::SetColor, clBtnFace)
        .Stored(&TCoolBand::IsColorStored);
    P.Object("Control", &TCoolBand::Control, &TCoolBand::SetControl);
    P.Bool("FixedBackground", &TCoolBand::FixedBackground, &TCoolBand::SetFixedBackground, true);
    P.Bool("FixedSize", &TCoolBand::FixedSize, &TCoolBand::SetFixedSize, false);
    P.Bool("HorizontalOnly", &TCoolBand::HorizontalOnly, &TCoolBand::SetHorizontalOnly, false);
    P.Int("ImageIndex", &TCoolBand::ImageIndex, &TCoolBand::SetImageIndex);
    P.Int("MinHeight", &TCoolBand::MinHeight, &TCoolBand::SetMinHeight, 25);
    P.Int("MinWidth", &TCoolBand::MinWidth, &TCoolBand::SetMinWidth, 0);
    P.Bool("ParentColor", &TCoolBand::ParentColor, &TCoolBand::SetParentColor, true);
    P.Str("Text", &TCoolBand::Text, &TCoolBand::SetText);
    P.Bool("Visible", &TCoolBand::Visible, &TCoolBand::SetVisible, true);
    P.Int("Width", &TCoolBand::Width, &TCoolBand::SetWidth);
}

TCoolBand::TCoolBand(TCollection *Collection) : TCollectionItem(Collection) {}
TCoolBand::~TCoolBand() {
    // The band is going away, so the bar no longer needs word of the control's removal on its
    // behalf.
    if (FControl && CoolBar())
        FControl->RemoveFreeNotification(CoolBar());
}
// Gives null when the band is in no collection or in one of another type, so callers have to test
// the result.
TCoolBar *TCoolBand::CoolBar() const {
    auto *bands = dynamic_cast<TCoolBands *>(Collection());
    return bands ? bands->CoolBar() : nullptr;
}
void TCoolBand::SetBreak(bool v) {
    FBreak = v;
    Changed(true);
}
void TCoolBand::SetColor(TColor v) {
    FColor = v;
    // Choosing a colour turns ParentColor off; otherwise Paint would leave the band unfilled and
    // the colour would not show.
    FParentColor = false;
    Changed(false);
}
void TCoolBand::SetParentColor(bool v) {
    FParentColor = v;
    // The bar's colour is copied once, at this call. Paint does not fill a band with ParentColor
    // on, so the bar's background shows through it anyway.
    if (v && CoolBar())
        FColor = CoolBar()->Color();
    Changed(false);
}
void TCoolBand::SetControl(TWinControl *v) {
    TCoolBar *bar = CoolBar();
    if (v == FControl)
        return;
    if (v && bar) {
        // A control sits in one band only.
        if (TCoolBand *other = bar->Bands()->FindBand(v); other && other != this)
            other->FControl = nullptr;
    }
    // On a bar, the reference is made in the bar's name, since it is the bar's Notification that
    // reacts when the control is removed. A band outside any bar has no such owner and stores the
    // plain pointer.
    if (bar)
        SetComponentReference(bar, FControl, v);
    else
        FControl = v;
    // FControl must be set before the parent changes: the new parent receives CM_CONTROLCHANGE,
    // and the bar would add a second band if FindBand did not already find this one.
    if (v && bar && v->Parent() != bar)
        v->SetParent(bar);
    Changed(true);
}
void TCoolBand::SetFixedSize(bool v) {
    FFixedSize = v;
    Changed(true);
}
void TCoolBand::SetImageIndex(Integer v) {
    FImageIndex = v;
    Changed(true);
}
void TCoolBand::SetMinHeight(Integer v) {
    // Zero has a meaning of its own: ArrangeBands then uses the height of the band's control.
    FMinHeight = std::max(0, v);
    Changed(true);
}
void TCoolBand::SetMinWidth(Integer v) {
    FMinWidth = std::max(0, v);
    Changed(true);
}
void TCoolBand::SetText(const QString &v) {
    FText = v;
    // The text is part of the band's header width, so a change can move the control beside it and
    // needs a new layout.
    Changed(true);
}
void TCoolBand::SetVisible(bool v) {
    FVisible = v;
    // The control is hidden or shown along with its band, or it would stay on the bar after the
    // band had gone from the layout.
    if (FControl)
        FControl->SetVisible(v);
    Changed(true);
}
void TCoolBand::SetWidth(Integer v) {
    // Zero means no width was chosen, and ArrangeBands works one out from the header and the
    // control.
    FWidth = std::max(0, v);
    Changed(true);
}
QString TCoolBand::DisplayName() const {
    if (!FText.isEmpty())
        return FText;
    if (FControl)
        return FControl->ClassName();
    return TCollectionItem::DisplayName();
}
void TCoolBand::Assign(TPersistent *Source) {
    auto *s = dynamic_cast<TCoolBand *>(Source);
    if (!s) {
        TCollectionItem::Assign(Source);
        return;
    }
    FBreak = s->FBreak;
    FColor = s->FColor;
    FParentColor = s->FParentColor;
    FFixedBackground = s->FFixedBackground;
    FFixedSize = s->FFixedSize;
    FHorizontalOnly = s->FHorizontalOnly;
    FImageIndex = s->FImageIndex;
    FMinHeight = s->FMinHeight;
    FMinWidth = s->FMinWidth;
    FText = s->FText;
    FVisible = s->FVisible;
    FWidth = s->FWidth;
    // This moves the control and does not share it: when the source band is on the same bar,
    // SetControl takes the control away from it.
    SetControl(s->FControl);
}

QV_CLASS_IMPL(TCoolBands)
TCoolBands::TCoolBands(TCoolBar *AOwner) : TCollection(TCoolBand::ClassInfo()), FOwner(AOwner) {}
TPersistent *TCoolBands::GetOwner() const {
    return FOwner;
}
// A null argument would match the first band without a control, so SetControl and Dispatch test
// for null before they call this.
TCoolBand *TCoolBands::FindBand(TControl *AControl) const {
    for (Integer i = 0; i < Count(); ++i)
        if (Items(i)->Control() == AControl)
            return Items(i);
    return nullptr;
}
// Changes to bands arrive here and lead to a layout. With FArranging set, a caller can make
// several changes and then ask for one layout at the end.
void TCoolBands::Update(TCollectionItem *) {
    if (FOwner && !FOwner->ComponentState().Contains(csLoading) && !FOwner->FArranging)
        FOwner->ArrangeBands();
}

QV_PUBLISHED(TCoolBar) {
    PublishCommon(
        P,
        "Anchors BiDiMode Color Constraints Ctl3D DragCursor DragKind DragMode Enabled Font ParentColor "
        "ParentFont ParentShowHint PopupMenu ShowHint Visible OnClick OnContextPopup OnDblClick "
        "OnDragDrop OnDragOver OnEndDock OnEndDrag OnMouseDown OnMouseMove OnMouseUp OnResize "
        "OnStartDock OnStartDrag",
        clBtnFace,
        TOwnProps{
            {"Align", [&] { P.Enum("Align", &TControl::Align, &TControl::SetAlign, alTop); }},
            {"AutoSize", [&] { P.Bool("AutoSize", &TCoolBar::AutoSize, &TCoolBar::SetAutoSize, false); }},
            {"BandBorderStyle",
             [&] {
                 P.Prop("BandBorderStyle", TypeInfo_TBorderStyle(), &TCoolBar::BandBorderStyle,
                        &TCoolBar::SetBandBorderStyle)
                     .Default(bsSingle);
             }},
            {"BandMaximize",
             [&] { P.Enum("BandMaximize", &TCoolBar::BandMaximize, &TCoolBar::SetBandMaximize, bmClick); }},
            {"Bands", [&] { P.Object("Bands", &TCoolBar::Bands, &TCoolBar::SetBands); }},
            {"BorderWidth", [&] { P.Int("BorderWidth", &TWinControl::BorderWidth, &TWinControl::SetBorderWidth, 0); }},
            {"EdgeBorders",
             [&] {
                 P.Set("EdgeBorders", &TCoolBar::EdgeBorders, &TCoolBar::SetEdgeBorders,
                       TEdgeBorders{ebLeft, ebTop, ebRight, ebBottom});
             }},
            {"EdgeInner", [&] { P.Enum("EdgeInner", &TCoolBar::EdgeInner, &TCoolBar::SetEdgeInner, esRaised); }},
            {"EdgeOuter", [&] { P.Enum("EdgeOuter", &TCoolBar::EdgeOuter, &TCoolBar::SetEdgeOuter, esLowered); }},
            {"FixedOrder", [&] { P.Bool("FixedOrder", &TCoolBar::FixedOrder, &TCoolBar::SetFixedOrder, false); }},
            {"FixedSize", [&] { P.Bool("FixedSize", &TCoolBar::FixedSize, &TCoolBar::SetFixedSize, false); }},
            {"Images", [&] { P.Object("Images", &TCoolBar::Images, &TCoolBar::SetImages); }},
            {"ShowText", [&] { P.Bool("ShowText", &TCoolBar::ShowText, &TCoolBar::SetShowText, true); }},
            {"Vertical", [&] { P.Bool("Vertical", &TCoolBar::Vertical, &TCoolBar::SetVertical, false); }},
            {"OnChange", [&] { P.Event("OnChange", &TCoolBar::OnChange); }},
        });
}

TCoolBar::TCoolBar(TComponent *AOwner)
    : TCustomControl(AOwner), FBands(std::make_unique<TCoolBands>(this)),
      FWatch(std::make_unique<TChildWatch>(
          [this](TControl *C, TWindowPos &WP) {
              // A band's control stays where its band puts it.
              TCoolBand *b = FBands ? FBands->FindBand(C) : nullptr;
              // The request passes unchanged while the bar itself places controls, and also when
              // the band has no height yet and so no place to enforce.
              if (FArranging || !b || b->Height() <= 0 || ComponentState().Contains(csLoading))
                  return;
              const TRect r = b->BandRect();
              const Integer header = HeaderWidth(b);
              // Uses the same arithmetic as ArrangeBands, so a child that tries to move lands
              // exactly where the layout had put it. A band 100 wide with a header of 9 leaves its
              // control 91.
              WP.x = r.Left + header;
              WP.y = r.Top;
              WP.cx = std::max(0, r.Right - r.Left - header);
              WP.cy = r.Bottom - r.Top;
          },
          nullptr)) {
    FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
    FAlign = alTop;
    FWidth = 150;
    FHeight = 75;
    FColor = clBtnFace;
    FParentColor = true;
}
TCoolBar::~TCoolBar() {
    FArranging = true; // bands going away do not rearrange a half-destroyed bar
    // The watcher goes before the bands, so its callback cannot run against a collection that is
    // being destroyed.
    FWatch->Release(this);
    FWatch.reset();
    // Released here explicitly while the bar still exists, because a band's destructor passes the
    // bar to its control.
    FBands.reset();
}
void TCoolBar::SetBands(TCoolBands *v) {
    FBands->Assign(v);
}
void TCoolBar::SetAutoSize(bool v) {
    // Switching this off does not bring an earlier height back; ArrangeBands just stops adjusting
    // it.
    FAutoSize = v;
    ArrangeBands();
}
void TCoolBar::SetBandBorderStyle(TBorderStyle v) {
    FBandBorderStyle = v;
    ArrangeBands();
}
void TCoolBar::SetFixedSize(bool v) {
    FFixedSize = v;
    ArrangeBands();
}
void TCoolBar::SetShowText(bool v) {
    FShowText = v;
    ArrangeBands();
}
void TCoolBar::SetVertical(bool v) {
    // Kept as data: the bands are laid out in horizontal rows.
    FVertical = v;
}
void TCoolBar::SetEdgeBorders(TEdgeBorders v) {
    FEdgeBorders = v;
    ArrangeBands();
}
void TCoolBar::SetEdgeInner(TEdgeStyle v) {
    FEdgeInner = v;
    ArrangeBands();
}
void TCoolBar::SetEdgeOuter(TEdgeStyle v) {
    FEdgeOuter = v;
    ArrangeBands();
}
void TCoolBar::SetImages(TCustomImageList *v) {
    SetComponentReference(this, FImages, v);
    ArrangeBands();
}
TRect TCoolBar::InnerRect() const {
    // Each edge line drawn takes a pixel on its side.
    const Integer e = (FEdgeInner != esNone ? 1 : 0) + (FEdgeOuter != esNone ? 1 : 0);
    TRect r = ClientRect();
    if (FEdgeBorders.Contains(ebLeft))
        r.Left += e;
    if (FEdgeBorders.Contains(ebTop))
        r.Top += e;
    if (FEdgeBorders.Contains(ebRight))
        r.Right -= e;
    if (FEdgeBorders.Contains(ebBottom))
        r.Bottom -= e;
    return r;
}
// Measures what stands left of the band's control. With a 16-pixel image and text 30 wide it is 9
// + 18 + 34 = 61. The grip's 9 pixels are counted even for a fixed-size band, where Paint draws no
// grip.
Integer TCoolBar::HeaderWidth(TCoolBand *B) {
    Integer w = 9; // the grip
    if (FImages && B->ImageIndex() >= 0)
        w += FImages->Width() + 2;
    if (FShowText && !B->Text().isEmpty()) {
        // The canvas needs the bar's font before measuring, or the width would not match the text
        // that Paint draws.
        Canvas()->Font()->Assign(FFont.get());
        w += Canvas()->TextWidth(B->Text()) + 4;
    }
    return w;
}
TRect TCoolBar::GripRect(Integer Index) const {
    const TRect r = FBands->Items(Index)->BandRect();
    return TRect{r.Left, r.Top, r.Left + 9, r.Bottom};
}
// Splits the visible bands into rows, gives each band its rectangle, moves its control into it
// and, with AutoSize on, fits the bar's height to the rows. For an inner area of 2..302 and two
// bands in a row with widths 120 and 80, the first gets 2..122 and the second is stretched from 80
// to 180, giving 122..302.
void TCoolBar::ArrangeBands() {
    if (FArranging || ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying))
        return;
    // Placing the controls and resizing the bar can lead back here through AlignControls, WM_SIZE
    // and the watcher, all of which test this flag.
    FArranging = true;
    const TRect in = InnerRect();
    const Integer gap = FBandBorderStyle == bsSingle ? 4 : 2;
    // Rows: a band with Break (or the first) starts one.
    std::vector<std::vector<TCoolBand *>> rows;
    for (Integer i = 0; i < FBands->Count(); ++i) {
        TCoolBand *b = FBands->Items(i);
        if (!b->Visible())
            continue;
        // The test for an empty list covers a first visible band without Break, for which no row
        // would exist yet.
        if (rows.empty() || b->Break())
            rows.emplace_back();
        rows.back().push_back(b);
    }
    Integer y = in.Top;
    for (auto &row : rows) {
        // The row is as high as its tallest band. A MinHeight above zero replaces the control's
        // own height, so a control 40 high in a band with a MinHeight of 25 asks for 25 and is
        // resized to the row's height.
        Integer h = 0;
        for (TCoolBand *b : row)
            h = std::max(h, b->MinHeight() > 0 ? b->MinHeight() : (b->Control() ? b->Control()->Height() : 0));
        Integer x = in.Left;
        for (size_t k = 0; k < row.size(); ++k) {
            TCoolBand *b = row[k];
            const Integer header = HeaderWidth(b);
            // Without a chosen width, the band gets its header plus the control's current width,
            // or plus 100 when it has no control.
            Integer w = b->FWidth > 0 ? b->FWidth : header + (b->Control() ? b->Control()->Width() : 100);
            w = std::max(w, header + b->MinWidth());
            // The stretched width goes into FRect and not into FWidth, so the chosen width takes
            // effect again when the bar narrows or another band becomes last.
            if (k + 1 == row.size())
                w = std::max(w, in.Right - x); // the last band takes the rest of the row
            // Hidden bands were skipped above and keep an old FRect, so the mouse and paint code
            // tests Visible before relying on BandRect.
            b->FRect = TRect{x, y, x + w, y + h};
            // A control that left the bar (or is going) is not pulled back.
            if (TWinControl *c = b->Control(); c && c->Parent() == this)
                c->SetBounds(x + header, y, std::max(0, w - header), h);
            x += w;
        }
        y += h + gap;
    }
    if (FAutoSize && !rows.empty()) {
        // The gap added after the last row is taken off again, then the non-client part and the
        // bottom edge are added. With a top edge of 2, two rows of 25 and a gap of 4, y ends at 60
        // and the need is 60 - 4 + 2 = 58 when there is no non-client part.
        const Integer need = y - gap + (FHeight - ClientHeight()) + (ClientRect().Bottom - in.Bottom);
        if (need != FHeight)
            SetBounds(FLeft, FTop, FWidth, need);
    }
    FArranging = false;
    Invalidate();
}
void TCoolBar::AlignControls(TControl *AControl, TRect &Rect) {
    // The base alignment may move the controls, so the bands' layout is applied after it.
    TCustomControl::AlignControls(AControl, Rect);
    if (!FArranging)
        ArrangeBands();
}
void TCoolBar::Notification(TComponent *AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FImages)
        FImages = nullptr;
    // After the destructor has released the bands, a notice can still arrive and finds none.
    if (!FBands)
        return;
    // Runs backwards because Delete moves the later bands down by one index.
    for (Integer i = FBands->Count() - 1; i >= 0; --i)
        if (FBands->Items(i)->Control() == AComponent) {
            // The band goes with its control, as on the bar of the class library.
            FBands->Items(i)->ControlGone();
            if (!ComponentState().Contains(csDestroying))
                FBands->Delete(i);
        }
}
void TCoolBar::Loaded() {
    TCustomControl::Loaded();
    // Layouts asked for during loading returned early, so the first real one happens here.
    ArrangeBands();
}
void TCoolBar::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || IsDesigning() || FFixedSize)
        return;
    for (Integer i = 0; i < FBands->Count(); ++i) {
        const TRect g = GripRect(i);
        if (FBands->Items(i)->Visible() && X >= g.Left && X < g.Right && Y >= g.Top && Y < g.Bottom) {
            FDragBand = i;
            FDragX = X;
            // FDragWidth holds the band's left edge at the press and not a width; MouseMove adds
            // the pointer's travel to it.
            FDragWidth = FBands->Items(i)->BandRect().Left;
            return;
        }
    }
}
void TCoolBar::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    TCustomControl::MouseMove(Shift, X, Y);
    // The index is checked against the count because a band can be removed in the middle of a
    // drag. The button test covers a release that never reached MouseUp.
    if (FDragBand < 0 || FDragBand >= FBands->Count() || !Shift.Contains(ssLeft))
        return;
    TCoolBand *b = FBands->Items(FDragBand);
    const TRect br = b->BandRect();
    // Leaving the row upwards or downwards moves the band to another row, which FixedOrder
    // forbids; sideways movement resizes.
    if (Y < br.Top || Y >= br.Bottom) {
        if (!FFixedOrder)
            MoveBandToRow(b, X, Y);
        return;
    }
    // Dragging a grip sideways moves the band's left edge: the band before it in the row gives or takes the width.
    TCoolBand *prev = nullptr;
    // A band with Break starts its row and has no left neighbour, so the loop does not run at all.
    // Hidden bands are passed over, since they take up no width.
    for (Integer i = FDragBand - 1; i >= 0 && !b->Break(); --i)
        if (FBands->Items(i)->Visible()) {
            prev = FBands->Items(i);
            break;
        }
    if (!prev || prev->FixedSize() || b->FixedSize())
        return;
    // With the previous band at 2..122 and the grip dragged from X = 125 to 145, left becomes 142
    // and the previous band grows from 120 to 140. That makes delta 20, which is taken from the
    // dragged band.
    const Integer left = FDragWidth + (X - FDragX);
    const Integer minPrev = HeaderWidth(prev) + prev->MinWidth();
    const Integer prevWidth = std::max(minPrev, left - prev->BandRect().Left);
    const Integer delta = prevWidth - (prev->BandRect().Right - prev->BandRect().Left);
    if (delta == 0)
        return;
    // If the dragged band would fall below its minimum, the whole step is dropped, so the two
    // widths always change together and their sum stays the same.
    const Integer newWidth = (b->BandRect().Right - b->BandRect().Left) - delta;
    if (newWidth < HeaderWidth(b) + b->MinWidth())
        return;
    FArranging = true;
    // Written straight to the fields, because the setters would report each change separately; the
    // one ArrangeBands below applies both.
    prev->FWidth = prevWidth;
    b->FWidth = newWidth;
    FArranging = false;
    ArrangeBands();
    OnChange(this);
}
// Takes the band out of the order, finds its new place from the point and corrects the Break
// flags, since these alone decide where rows begin. The point may lie in an existing row or
// outside all rows, and in the latter case the band gets a row of its own.
void TCoolBar::MoveBandToRow(TCoolBand *B, Integer X, Integer Y) {
    // The other bands in their order; the row under Y; where in it the point falls.
    std::vector<TCoolBand *> order;
    for (Integer i = 0; i < FBands->Count(); ++i)
        if (FBands->Items(i) != B)
            order.push_back(FBands->Items(i));
    // Both are positions in the list without B. In a row with A at 2..100 and C at 100..200, X =
    // 120 ends with after on C, because the last band whose left edge is not right of the point
    // wins; B then follows C.
    Integer rowFirst = -1, after = -1;
    bool above = false;
    for (Integer i = 0; i < Integer(order.size()); ++i) {
        const TRect r = order[size_t(i)]->BandRect();
        if (!order[size_t(i)]->Visible())
            continue;
        if (Y >= r.Top && Y < r.Bottom) {
            if (rowFirst < 0)
                rowFirst = i;
            if (X >= r.Left)
                after = i;
        } else if (Y >= r.Bottom) {
            above = true; // a row above the point exists
        }
    }
    FArranging = true;
    // The band's old row keeps its start.
    const Integer old = B->Index();
    // If B started its row, the next band must take over the Break, or the rest of that row would
    // join the row above.
    if (B->FBreak && old + 1 < FBands->Count())
        FBands->Items(old + 1)->FBreak = true;
    Integer at;
    if (rowFirst < 0) {
        // Below every row (or above all): a row of its own at that end.
        at = above ? Integer(order.size()) : 0;
        // The former first band may have been without Break, as the first one starts a row anyway.
        // It needs the flag now, or it would share B's new row.
        if (!above && !order.empty())
            order.front()->FBreak = true;
        B->FBreak = true;
    } else if (after < 0) {
        // Left of the row's first band: it starts the row.
        at = rowFirst;
        // The start of the row passes from its old first band to B; leaving both flags set would
        // split the row in two.
        order[size_t(rowFirst)]->FBreak = false;
        B->FBreak = true;
    } else {
        at = after + 1;
        B->FBreak = false;
    }
    order.insert(order.begin() + at, B);
    // Indexes are assigned from the front, so places already settled are not disturbed by later
    // moves. FArranging holds back the layout that each index change would otherwise cause.
    for (Integer i = 0; i < Integer(order.size()); ++i)
        order[size_t(i)]->SetIndex(i);
    FArranging = false;
    // The drag goes on after the move, so the stored index must follow the band to its new place.
    FDragBand = B->Index();
    ArrangeBands();
    // The drag is anchored afresh at the pointer and the band's new left edge. This has to follow
    // ArrangeBands, which computes that edge; with the old anchor the next sideways move would
    // jump.
    FDragX = X;
    FDragWidth = B->BandRect().Left;
    OnChange(this);
}
void TCoolBar::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TCustomControl::MouseUp(Button, Shift, X, Y);
    // Nothing is left to apply here, because MouseMove changes widths and rows as the drag goes
    // along.
    FDragBand = -1;
}
void TCoolBar::Dispatch(TMessage &M) {
    TCustomControl::Dispatch(M);
    if (M.Msg == CM_CONTROLCHANGE) {
        auto *c = reinterpret_cast<TControl *>(M.WParam);
        // WParam carries the child, and LParam is non-zero when it is being added and zero when it
        // is leaving.
        if (M.LParam) {
            FWatch->Watch(c);
            // A windowed control put on the bar gets a band of its own.
            auto *w = dynamic_cast<TWinControl *>(c);
            // A control that arrives through a band's SetControl already has its band, so none is
            // added. During loading the bands come from the stream and are matched with their
            // controls there.
            if (w && FBands && !FBands->FindBand(w) && !ComponentState().Contains(csLoading) &&
                !ComponentState().Contains(csDestroying) && !FArranging) {
                // Adding the band and giving it the control would each ask for a layout; the flag
                // holds both back in favour of one at the end.
                FArranging = true;
                FBands->Add()->SetControl(w);
                FArranging = false;
                ArrangeBands();
            }
        } else {
            FWatch->Unwatch(c);
        }
    }
    // The last band of a row depends on the bar's width. A size change made by AutoSize inside
    // ArrangeBands is ignored here, which prevents a loop.
    if (M.Msg == WM_SIZE && !FArranging)
        ArrangeBands();
}
void TCoolBar::Paint() {
    TCanvas *c = Canvas();
    const TRect cr = ClientRect();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(EffectiveColor());
    c->FillRect(cr);
    DrawEdgeBorders(c, cr, FEdgeBorders, FEdgeInner, FEdgeOuter);
    c->Font()->Assign(FFont.get());
    for (Integer i = 0; i < FBands->Count(); ++i) {
        TCoolBand *b = FBands->Items(i);
        if (!b->Visible())
            continue;
        const TRect r = b->BandRect();
        if (!b->ParentColor()) {
            c->Brush()->SetColor(b->Color());
            c->FillRect(r);
        }
        if (FBandBorderStyle == bsSingle) {
            // The line falls in the gap between rows: for a band at 2..27 with the next row at 31,
            // the rectangle ends at 29, halfway across.
            TRect e{r.Left, r.Top - 2, r.Right, r.Bottom + 2};
            FrameEdge(c, e, EDGE_ETCHED, BF_BOTTOM);
        }
        // The grip: two raised lines.
        if (!b->FixedSize()) {
            // The two lines cover 2..5 and 5..8 from the left edge, inside the 9 pixels that
            // HeaderWidth and GripRect reserve.
            for (Integer k = 0; k < 2; ++k) {
                TRect g{r.Left + 2 + k * 3, r.Top + 1, r.Left + 5 + k * 3, r.Bottom - 1};
                FrameEdge(c, g, BDR_RAISEDINNER);
            }
        }
        // These steps must agree with HeaderWidth, which decides where the control begins; a wider
        // image or text here would run underneath it.
        Integer x = r.Left + 9;
        if (FImages && b->ImageIndex() >= 0 && b->ImageIndex() < FImages->Count()) {
            FImages->Draw(c, x, r.Top + (r.Bottom - r.Top - FImages->Height()) / 2, b->ImageIndex());
            x += FImages->Width() + 2;
        }
        if (FShowText && !b->Text().isEmpty()) {
            c->Brush()->SetStyle(bsClear);
            c->TextOut(x + 1, r.Top + (r.Bottom - r.Top - c->TextHeight(b->Text())) / 2, b->Text());
            c->Brush()->SetStyle(bsSolid);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// TPageScroller.

QV_PUBLISHED(TPageScroller) {
    PublishCommon(
        P,
        "Align Anchors Color Constraints DragCursor DragKind DragMode Enabled Font ParentColor ParentFont "
        "ParentShowHint PopupMenu ShowHint TabOrder Visible OnClick OnContextPopup OnDragDrop OnDragOver "
        "OnEndDock OnEndDrag OnEnter OnExit OnMouseDown OnMouseMove OnMouseUp OnResize OnStartDock "
        "OnStartDrag",
        clBtnFace,
        TOwnProps{
            {"AutoScroll",
             [&] { P.Bool("AutoScroll", &TPageScroller::AutoScroll, &TPageScroller::SetAutoScroll, false); }},
            {"BorderWidth", [&] { P.Int("BorderWidth", &TWinControl::BorderWidth, &TWinControl::SetBorderWidth, 0); }},
            {"ButtonSize", [&] { P.Int("ButtonSize", &TPageScroller::ButtonSize, &TPageScroller::SetButtonSize, 12); }},
            {"Control", [&] { P.Object("Control", &TPageScroller::Control, &TPageScroller::SetControl); }},
            {"Margin", [&] { P.Int("Margin", &TPageScroller::Margin, &TPageScroller::SetMargin, 0); }},
            {"Orientation",
             [&] { P.Enum("Orientation", &TPageScroller::Orientation, &TPageScroller::SetOrientation, soHorizontal); }},
            {"Position", [&] { P.Int("Position", &TPageScroller::Position, &TPageScroller::SetPosition, 0); }},
            {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, false); }},
            {"OnScroll", [&] { P.Event("OnScroll", &TPageScroller::OnScroll); }},
        },
        true);
}

TPageScroller::TPageScroller(TComponent *AOwner)
    : TCustomControl(AOwner), FWatch(std::make_unique<TChildWatch>(
                                  [this](TControl *C, TWindowPos &WP) {
                                      // Other children may place themselves freely, and so may the
                                      // scroller's own SetBounds call, which runs with FPlacing
                                      // set.
                                      if (C != FControl || FPlacing || ComponentState().Contains(csLoading))
                                          return;
                                      // Works from the size being asked for, not the current one,
                                      // so a child that grows gets its scrolling range from its
                                      // new length.
                                      const TRect r = PlaceControl(WP.cx, WP.cy);
                                      WP.x = r.Left;
                                      WP.y = r.Top;
                                      WP.cx = r.Right - r.Left;
                                      WP.cy = r.Bottom - r.Top;
                                  },
                                  [this](TControl *C) {
                                      // A child that changed its own bounds needs a new mask.
                                      // During FPlacing this is skipped, because UpdateControl
                                      // refreshes the mask itself.
                                      if (C == FControl && !FPlacing)
                                          UpdateMask();
                                  })) {
    FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
    FWidth = 150;
    FHeight = 45;
    FColor = clBtnFace;
    FParentColor = true;
}
TPageScroller::~TPageScroller() {
    FWatch->Release(this);
    FWatch.reset();
}
void TPageScroller::Dispatch(TMessage &M) {
    TCustomControl::Dispatch(M);
    if (M.Msg == CM_CONTROLCHANGE) {
        if (M.LParam)
            FWatch->Watch(reinterpret_cast<TControl *>(M.WParam));
        else
            FWatch->Unwatch(reinterpret_cast<TControl *>(M.WParam));
    }
}
void TPageScroller::SetControl(TWinControl *v) {
    // The scroller cannot be its own child, so it is refused before any reference is made.
    if (v == this)
        return;
    SetComponentReference(this, FControl, v);
    // During loading the parent is left as it is, and Loaded moves the control in if that is still
    // needed.
    if (v && v->Parent() != this && !ComponentState().Contains(csLoading))
        v->SetParent(this);
    UpdateControl();
}
void TPageScroller::SetOrientation(TPageScrollerOrientation v) {
    FOrientation = v;
    // The old position measured pixels along the other axis and means nothing after the switch.
    FPosition = 0;
    UpdateControl();
}
void TPageScroller::SetButtonSize(Integer v) {
    FButtonSize = std::max(0, v);
    UpdateControl();
}
void TPageScroller::SetMargin(Integer v) {
    FMargin = std::max(0, v);
    UpdateControl();
}
void TPageScroller::SetPosition(Integer v) {
    // While loading, the control and the sizes may not be known yet, and clamping could turn a
    // valid position into 0. The value is kept as read, and PlaceControl clamps it later.
    if (!ComponentState().Contains(csLoading))
        v = std::clamp(v, 0, MaxPosition());
    FPosition = v;
    UpdateControl();
}
Integer TPageScroller::Extent() const {
    if (!FControl)
        return 0;
    return FOrientation == soHorizontal ? FControl->Width() : FControl->Height();
}
// The length between the two buttons along the scrolling direction: a client length of 150 with
// buttons of 12 gives 126.
Integer TPageScroller::Visible() const {
    const Integer len = FOrientation == soHorizontal ? ClientWidth() : ClientHeight();
    return std::max(0, len - 2 * FButtonSize);
}
// Takes the length as an argument so PlaceControl can ask about a size that is not applied yet.
// With a client length of 150 and buttons of 12, a control 200 long can scroll by 200 - 126 = 74.
// One 140 long fits without buttons and gives 0, although it is longer than 126.
Integer TPageScroller::MaxPositionFor(Integer AExtent) const {
    const Integer len = FOrientation == soHorizontal ? ClientWidth() : ClientHeight();
    if (AExtent <= len)
        return 0;
    return std::max(0, AExtent - Visible());
}
Integer TPageScroller::MaxPosition() const {
    return MaxPositionFor(Extent());
}
// A button shows only when there is something left to scroll on its side, so at position 0 the
// first one is hidden.
bool TPageScroller::ButtonVisible(TPageScrollerButton Button) const {
    if (MaxPosition() == 0)
        return false;
    return Button == sbFirst ? FPosition > 0 : FPosition < MaxPosition();
}
TRect TPageScroller::ButtonRect(TPageScrollerButton Button) const {
    const TRect cr = ClientRect();
    if (FOrientation == soHorizontal)
        return Button == sbFirst ? TRect{0, 0, FButtonSize, cr.Bottom}
                                 : TRect{cr.Right - FButtonSize, 0, cr.Right, cr.Bottom};
    return Button == sbFirst ? TRect{0, 0, cr.Right, FButtonSize}
                             : TRect{0, cr.Bottom - FButtonSize, cr.Right, cr.Bottom};
}
TRect TPageScroller::PlaceControl(Integer W, Integer H) {
    // The control keeps its length along the scroller and takes its breadth.
    const Integer extent = FOrientation == soHorizontal ? W : H;
    // Also corrects the stored position, so a control that became shorter is pulled back into
    // view.
    FPosition = std::clamp(FPosition, 0, MaxPositionFor(extent));
    // With a length of 200 in 150 and buttons of 12, position 0 puts the control at 12. Position
    // 74 puts it at -62, so that its end meets the last button at 138.
    const Integer start = MaxPositionFor(extent) > 0 ? FButtonSize - FPosition : 0;
    if (FOrientation == soHorizontal)
        return TRect{start, FMargin, start + W, FMargin + std::max(0, ClientHeight() - 2 * FMargin)};
    return TRect{FMargin, start, FMargin + std::max(0, ClientWidth() - 2 * FMargin), start + H};
}
void TPageScroller::UpdateMask() {
    // The test avoids creating the widget just to mask it.
    if (FControl && FControl->HandleAllocated()) {
        // The buttons stay visible: the control shows only between them.
        QRect visible(0, 0, FControl->Width(), FControl->Height());
        if (MaxPosition() > 0) {
            // The mask uses the control's own coordinates, so it starts at the scroll position. At
            // position 74 it covers 74..200 of the control, which lies at 12..138 on the scroller.
            // When everything fits, it covers the whole control.
            if (FOrientation == soHorizontal)
                visible = QRect(FPosition, 0, Visible(), FControl->Height());
            else
                visible = QRect(0, FPosition, FControl->Width(), Visible());
        }
        FControl->Handle()->setMask(QRegion(visible));
    }
    Invalidate();
}
void TPageScroller::UpdateControl() {
    // A control that still has another parent is left alone, since its coordinates would not refer
    // to the scroller.
    if (!FControl || FPlacing || ComponentState().Contains(csLoading) || FControl->Parent() != this)
        return;
    FPlacing = true;
    const TRect r = PlaceControl(FControl->Width(), FControl->Height());
    FControl->SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    FPlacing = false;
    // Follows the placement, because PlaceControl may have changed the position that the mask is
    // built from.
    UpdateMask();
}
void TPageScroller::ScrollBy(TPageScrollerButton Button, TShiftState Shift, Integer X, Integer Y) {
    // One step is an eighth of the visible length, so 126 gives 15, and at least one pixel, so
    // that a very small scroller still moves. SetPosition cuts the last step short at either end.
    Integer delta = std::max(1, Visible() / 8);
    OnScroll(this, Shift, X, Y, FOrientation, delta);
    SetPosition(FPosition + (Button == sbFirst ? -delta : delta));
}
void TPageScroller::AlignControls(TControl *AControl, TRect &Rect) {
    TCustomControl::AlignControls(AControl, Rect);
    UpdateControl();
}
void TPageScroller::Notification(TComponent *AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    // Without this, the next layout would reach for a control that no longer exists.
    if (Operation == opRemove && AComponent == FControl)
        FControl = nullptr;
}
void TPageScroller::Loaded() {
    TCustomControl::Loaded();
    if (FControl && FControl->Parent() != this)
        FControl->SetParent(this);
    UpdateControl();
}
void TPageScroller::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || IsDesigning())
        return;
    for (TPageScrollerButton b : {sbFirst, sbLast}) {
        const TRect r = ButtonRect(b);
        // The space of a hidden button does not react, so at position 0 a press at the left edge
        // scrolls nothing.
        if (ButtonVisible(b) && X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom)
            ScrollBy(b, Shift, X, Y);
    }
}
void TPageScroller::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    TCustomControl::MouseMove(Shift, X, Y);
    if (!FAutoScroll || IsDesigning())
        return;
    // AutoScroll: passing over a button scrolls without a click.
    for (TPageScrollerButton b : {sbFirst, sbLast}) {
        const TRect r = ButtonRect(b);
        // One step is made for each mouse move over the button; a pointer at rest does not go on
        // scrolling.
        if (ButtonVisible(b) && X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom)
            ScrollBy(b, Shift, X, Y);
    }
}
void TPageScroller::Paint() {
    TCanvas *c = Canvas();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(EffectiveColor());
    c->FillRect(ClientRect());
    for (TPageScrollerButton b : {sbFirst, sbLast}) {
        if (!ButtonVisible(b))
            continue;
        TRect r = ButtonRect(b);
        const Cardinal kind = FOrientation == soHorizontal ? (b == sbFirst ? DFCS_SCROLLLEFT : DFCS_SCROLLRIGHT)
                                                           : (b == sbFirst ? DFCS_SCROLLUP : DFCS_SCROLLDOWN);
        DrawFrameControl(c, r, DFC_SCROLL, kind | DFCS_FLAT);
    }
}

// ---------------------------------------------------------------------------------------------------------------

void RegisterComCtrls2Classes() {
    // Makes repeated calls harmless: the classes are registered on the first one and later calls
    // return at once.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterClasses({TAnimate::ClassInfo(), TMonthCalendar::ClassInfo(), THeaderControl::ClassInfo(),
                     TCoolBar::ClassInfo(), TPageScroller::ClassInfo()});
}
