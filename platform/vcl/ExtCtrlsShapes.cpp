/*
 * Draws six light controls through TCanvas: a picture, a geometric shape, a bevel, a paint box, a
 * splitter and a static text. Changing a property that affects the look stores the value and
 * invalidates, and the drawing itself waits for Paint, which works from the stored fields. The
 * image and the static text can also resize themselves to their content. The splitter keeps drag
 * state from MouseDown through MouseMove to MouseUp and then sizes its neighbour and realigns the
 * parent. RegisterExtCtrls2Classes puts the classes into the class registry.
 */
#include "platform/vcl/ExtCtrlsShapes.h"

#include "platform/vcl/Menus.h"
#include "platform/vcl/QtBridge.h"
#include "platform/vcl/StdPublish.h"
#include "platform/vcl/WinDraw.h"

#include <QPainter>

QV_UNIT(ExtCtrls)

// ---------------------------------------------------------------------------------------------------------------
// TImage.

QV_PUBLISHED(TImage) {
    PublishCommon(
        P,
        "Align Anchors Constraints Enabled ParentShowHint PopupMenu ShowHint Visible OnClick "
        "OnContextPopup OnDblClick " QV_COMMON_DRAG " " QV_COMMON_MOUSE,
        clWindow,
        TOwnProps{
            {"AutoSize", [&] { P.Bool("AutoSize", &TImage::AutoSize, &TImage::SetAutoSize, false); }},
            {"Center", [&] { P.Bool("Center", &TImage::Center, &TImage::SetCenter, false); }},
            {"IncrementalDisplay",
             [&] { P.Bool("IncrementalDisplay", &TImage::IncrementalDisplay, &TImage::SetIncrementalDisplay, false); }},
            {"Picture", [&] { P.Object("Picture", &TImage::Picture, &TImage::SetPicture); }},
            {"Proportional", [&] { P.Bool("Proportional", &TImage::Proportional, &TImage::SetProportional, false); }},
            {"Stretch", [&] { P.Bool("Stretch", &TImage::Stretch, &TImage::SetStretch, false); }},
            {"Transparent", [&] { P.Bool("Transparent", &TImage::Transparent, &TImage::SetTransparent, false); }},
            {"OnProgress", [&] { P.Event("OnProgress", &TImage::OnProgress); }},
        });
}

TImage::TImage(TComponent *AOwner) : TGraphicControl(AOwner), FPicture(std::make_unique<TPicture>()) {
    FControlStyle.Include(csReplicatable);
    FWidth = 105;
    FHeight = 105;
    // The picture reports its changes through this callback, so replacing or editing the graphic
    // reaches the control without the caller having to repaint it.
    FPicture->OnChange = [this](TObject *s) { PictureChanged(s); };
}

TImage::~TImage() {
    // The picture is a member and is destroyed after this body has run. Unhooking it first keeps a
    // late change report from calling into an image that is already being torn down.
    FPicture->OnChange = nullptr;
}

void TImage::PictureChanged(TObject *) {
    // An empty picture reports no size, so clearing it leaves the control at its last bounds
    // instead of shrinking it to nothing.
    if (FAutoSize && FPicture->Width() > 0 && FPicture->Height() > 0)
        SetBounds(FLeft, FTop, FPicture->Width(), FPicture->Height());
    if (TGraphic *g = FPicture->Graphic()) {
        // A bitmap drawn on is opaque unless the image asks otherwise.
        if (dynamic_cast<TBitmap *>(g) == nullptr || FTransparent)
            g->SetTransparent(FTransparent);
    }
    // Paint sets FDrawing around its StretchDraw. A change the graphic reports from inside that
    // call must not ask for another repaint, or painting could go on triggering itself.
    if (!FDrawing)
        Invalidate();
}

// Turning this on fits the control to the picture at once, and later pictures are followed in
// PictureChanged. Turning it off leaves the current bounds as they are.
void TImage::SetAutoSize(bool v) {
    FAutoSize = v;
    if (v && FPicture->Width() > 0 && FPicture->Height() > 0)
        SetBounds(FLeft, FTop, FPicture->Width(), FPicture->Height());
}
void TImage::SetCenter(bool v) {
    FCenter = v;
    Invalidate();
}
void TImage::SetProportional(bool v) {
    FProportional = v;
    Invalidate();
}
void TImage::SetStretch(bool v) {
    FStretch = v;
    Invalidate();
}
void TImage::SetTransparent(bool v) {
    FTransparent = v;
    // The value goes to whatever graphic is loaded, a bitmap included. PictureChanged differs:
    // there a bitmap is left alone while FTransparent is false.
    if (TGraphic *g = FPicture->Graphic())
        g->SetTransparent(v);
    Invalidate();
}

// Works out where a W by H picture lands in Client. Stretch alone fills the area and ignores the
// aspect ratio. Proportional alone shrinks a picture that is too large but leaves a smaller one at
// its own size; together with Stretch it also enlarges. With neither, the picture keeps its size
// and may reach past the client area.
TRect PlacePicture(Integer W, Integer H, const TRect &Client, bool Stretch, bool Proportional, bool Center) {
    const Integer cw = Client.Right - Client.Left, ch = Client.Bottom - Client.Top;
    if (Stretch || (Proportional && (W > cw || H > ch))) {
        // The zero checks protect the division below. A picture without a width or height falls to
        // the other branch and takes the whole client size.
        if (Proportional && W > 0 && H > 0) {
            const double xy = double(W) / H;
            // Tries the full width first and uses the full height if that would be too tall. In a
            // 100 by 100 area, a 200 by 100 picture has ratio 2 and becomes 100 by 50, while a 100
            // by 200 picture has ratio 0.5, would need a height of 200, and so becomes 50 by 100.
            if (cw / xy <= ch) {
                W = cw;
                H = Integer(cw / xy);
            } else {
                H = ch;
                W = Integer(ch * xy);
            }
        } else {
            W = cw;
            H = ch;
        }
    }
    TRect r{Client.Left, Client.Top, Client.Left + W, Client.Top + H};
    if (Center) {
        // Half of the spare room goes before the picture: a height of 50 in 100 gives an offset of
        // 25. For an unscaled picture larger than the area the offset is negative, so 150 in 100
        // starts at -25 and is cut equally on both sides.
        const Integer dx = Client.Left + (cw - W) / 2, dy = Client.Top + (ch - H) / 2;
        r = TRect{dx, dy, dx + W, dy + H};
    }
    return r;
}

TRect TImage::DestRect() const {
    return PlacePicture(FPicture->Width(), FPicture->Height(), TRect{0, 0, ClientWidth(), ClientHeight()}, FStretch,
                        FProportional, FCenter);
}

// Gives the canvas of the picture's bitmap, not the one the control paints on screen with. If the
// picture is empty, a bitmap of the control's present size is created first, so a program can draw
// on an image that was never loaded. A graphic of another kind raises an exception.
TCanvas *TImage::Canvas() {
    if (!FPicture->Graphic()) {
        auto b = std::make_unique<TBitmap>();
        b->SetSize(FWidth, FHeight);
        // A fresh canvas starts white, as the class library's bitmaps do.
        b->Canvas()->Brush()->SetColor(clWhite);
        b->Canvas()->FillRect(TRect{0, 0, FWidth, FHeight});
        // The local bitmap is destroyed at the end of this block, so the one to draw on is fetched
        // again from the picture below.
        FPicture->SetGraphic(b.get());
    }
    auto *bmp = dynamic_cast<TBitmap *>(FPicture->Graphic());
    if (!bmp)
        throw EInvalidOperation(QStringLiteral("Can only modify an image if it contains a bitmap"));
    return bmp->Canvas();
}

void TImage::Paint() {
    // The class name is needed here. A plain Canvas() would pick this class's own method, which
    // returns the picture's bitmap, creates one for an empty picture and throws for other
    // graphics.
    TCanvas *c = TGraphicControl::Canvas();
    if (IsDesigning()) {
        c->Pen()->SetStyle(psDash);
        c->Pen()->SetColor(clBlack);
        c->Brush()->SetStyle(bsClear);
        c->Rectangle(0, 0, FWidth, FHeight);
        c->Pen()->SetStyle(psSolid);
    }
    if (TGraphic *g = FPicture->Graphic()) {
        // While this is set, PictureChanged does not invalidate.
        FDrawing = true;
        c->StretchDraw(DestRect(), g);
        FDrawing = false;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// TShape.

QV_PUBLISHED(TShape) {
    PublishCommon(P,
                  "Align Anchors Constraints Enabled ParentShowHint ShowHint Visible OnContextPopup " QV_COMMON_DRAG
                  " " QV_COMMON_MOUSE,
                  clWindow,
                  TOwnProps{
                      {"Brush", [&] { P.Object("Brush", &TShape::Brush, &TShape::SetBrush); }},
                      {"Pen", [&] { P.Object("Pen", &TShape::Pen, &TShape::SetPen); }},
                      {"Shape", [&] { P.Enum("Shape", &TShape::Shape, &TShape::SetShape, stRectangle); }},
                  });
}

TShape::TShape(TComponent *AOwner)
    : TGraphicControl(AOwner), FBrush(std::make_unique<TBrush>()), FPen(std::make_unique<TPen>()) {
    FControlStyle.Include(csReplicatable);
    FWidth = 65;
    FHeight = 65;
    // The brush and pen are edited in place through their own properties, so these callbacks are
    // what repaints the shape when a colour or width changes.
    FBrush->OnChange = [this](TObject *) { Invalidate(); };
    FPen->OnChange = [this](TObject *) { Invalidate(); };
}

TShape::~TShape() {
    // The brush and pen outlive this body as members, so their callbacks are cut before they are
    // destroyed.
    FBrush->OnChange = nullptr;
    FPen->OnChange = nullptr;
}

void TShape::SetShape(TShapeType v) {
    FShape = v;
    Invalidate();
}

void TShape::Paint() {
    TCanvas *c = Canvas();
    c->SetPen(FPen.get());
    c->SetBrush(FBrush.get());
    // A wide pen is centred on the outline, so the outline moves inwards by half the pen to keep
    // the stroke within the control. With a width of 65 and a pen of 3, s is 1 and w is 63: the
    // shape runs from 1 to 64, and since the right edge is exclusive the stroke covers pixels 0 to
    // 64.
    const Integer pw = FPen->Width();
    const Integer s = pw / 2;
    Integer x = s, y = s, w = FWidth - pw + 1, h = FHeight - pw + 1;
    // A pen width of 0 still draws a one-pixel line. Without this step w would be FWidth + 1; with
    // it the result equals that of a pen of width 1.
    if (pw == 0) {
        --w;
        --h;
    }
    // The equal-sided shapes use the shorter side and are centred along the longer one. At 100 by
    // 60 with a pen of 1, x becomes 20 and w becomes 60.
    if (w < h && (FShape == stSquare || FShape == stRoundSquare || FShape == stCircle)) {
        y += (h - w) / 2;
        h = w;
    } else if (h < w && (FShape == stSquare || FShape == stRoundSquare || FShape == stCircle)) {
        x += (w - h) / 2;
        w = h;
    }
    switch (FShape) {
    case stRectangle:
    case stSquare:
        c->Rectangle(x, y, x + w, y + h);
        break;
    case stRoundRect:
    case stRoundSquare: {
        // The corner size follows the shorter side, so a 65 by 65 shape gets 65 / 4 = 16.
        const Integer r = std::min(w, h) / 4;
        c->RoundRect(x, y, x + w, y + h, r, r);
        break;
    }
    case stEllipse:
    case stCircle:
        c->Ellipse(x, y, x + w, y + h);
        break;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// TBevel.

QV_PUBLISHED(TBevel) {
    PublishCommon(P, "Align Anchors Constraints ParentShowHint ShowHint Visible", clWindow,
                  TOwnProps{
                      {"Shape", [&] { P.Enum("Shape", &TBevel::Shape, &TBevel::SetShape, bsBox); }},
                      {"Style", [&] { P.Enum("Style", &TBevel::Style, &TBevel::SetStyle, bsLowered); }},
                  });
}

TBevel::TBevel(TComponent *AOwner) : TGraphicControl(AOwner) {
    FControlStyle.Include(csReplicatable);
    FWidth = 50;
    FHeight = 50;
}

void TBevel::SetShape(TBevelShape v) {
    FShape = v;
    Invalidate();
}
void TBevel::SetStyle(TBevelStyle v) {
    FStyle = v;
    Invalidate();
}

void TBevel::Paint() {
    TCanvas *c = Canvas();
    // A spacer takes up room but shows nothing at run time; the dotted outline is there so that it
    // can be found in the designer.
    if (FShape == bsSpacer) {
        if (IsDesigning()) {
            c->Pen()->SetStyle(psDot);
            c->Pen()->SetColor(clBlack);
            c->Brush()->SetStyle(bsClear);
            c->Rectangle(0, 0, FWidth, FHeight);
            c->Pen()->SetStyle(psSolid);
        }
        return;
    }
    // c1 is used for the top and left edges of a box and c2 for the bottom and right ones. Dark
    // above light looks sunken, and swapping the two makes the same lines look raised.
    TColor c1 = FStyle == bsLowered ? clBtnShadow : clBtnHighlight;
    TColor c2 = FStyle == bsLowered ? clBtnHighlight : clBtnShadow;
    c->Pen()->SetWidth(1);
    c->Pen()->SetStyle(psSolid);
    c->Pen()->SetMode(pmCopy);
    // LineTo stops before its end point, so the end coordinates below lie one pixel past the last
    // pixel drawn.
    auto line = [&](TColor col, Integer x1, Integer y1, Integer x2, Integer y2) {
        c->Pen()->SetColor(col);
        c->MoveTo(x1, y1);
        c->LineTo(x2, y2);
    };
    // The bottom line is drawn last and starts at the left edge, so the lower left corner takes
    // the br colour. The upper left corner is left out by the first line and filled by the second.
    auto frame = [&](TColor tl, TColor br, Integer l, Integer t, Integer w, Integer h) {
        line(tl, l, t + h - 1, l, t);
        line(tl, l, t, l + w, t);
        line(br, l + w - 1, t, l + w - 1, t + h);
        line(br, l, t + h - 1, l + w - 1, t + h - 1);
    };
    const Integer w = FWidth, h = FHeight;
    switch (FShape) {
    case bsBox:
        frame(c1, c2, 0, 0, w, h);
        break;
    case bsFrame:
        // Two boxes with opposite colours, one pixel apart, make a groove or a ridge. At a width
        // of 50 the first has its sides in columns 0 and 48 and the second in columns 1 and 49, so
        // both fit inside the control.
        frame(c1, c2, 0, 0, w - 1, h - 1);
        frame(c2, c1, 1, 1, w - 1, h - 1);
        break;
    case bsTopLine:
        line(c1, 0, 0, w, 0);
        line(c2, 0, 1, w, 1);
        break;
    case bsBottomLine:
        // The pair starts at h - 2 so that the second line falls on the last row still inside the
        // control. The right-hand shape does the same with columns.
        line(c1, 0, h - 2, w, h - 2);
        line(c2, 0, h - 1, w, h - 1);
        break;
    case bsLeftLine:
        line(c1, 0, 0, 0, h);
        line(c2, 1, 0, 1, h);
        break;
    case bsRightLine:
        line(c1, w - 2, 0, w - 2, h);
        line(c2, w - 1, 0, w - 1, h);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// TPaintBox.

QV_PUBLISHED(TPaintBox) {
    PublishCommon(P,
                  "Align Anchors Color Constraints Enabled Font ParentColor ParentFont ParentShowHint PopupMenu "
                  "ShowHint Visible OnClick OnContextPopup OnDblClick " QV_COMMON_DRAG " " QV_COMMON_MOUSE,
                  clBtnFace,
                  TOwnProps{
                      {"OnPaint", [&] { P.Event("OnPaint", &TPaintBox::OnPaint); }},
                  });
}

TPaintBox::TPaintBox(TComponent *AOwner) : TGraphicControl(AOwner) {
    FControlStyle.Include(csReplicatable);
    FWidth = 105;
    FHeight = 105;
}

void TPaintBox::Paint() {
    TCanvas *c = Canvas();
    // The font and brush are set before OnPaint runs, so the handler starts with the control's own
    // font and colour. The background is not filled here.
    c->SetFont(Font());
    c->Brush()->SetColor(Color());
    if (IsDesigning()) {
        // Without the outline a designed paint box would be invisible.
        c->Pen()->SetStyle(psDash);
        c->Pen()->SetColor(clBlack);
        c->Brush()->SetStyle(bsClear);
        c->Rectangle(0, 0, FWidth, FHeight);
        c->Pen()->SetStyle(psSolid);
        // The outline needed a clear brush; the solid style is put back so that the handler's
        // fills work the same in the designer as at run time.
        c->Brush()->SetStyle(bsSolid);
    }
    if (OnPaint)
        OnPaint(this);
}

// ---------------------------------------------------------------------------------------------------------------
// TSplitter.

QV_PUBLISHED(TSplitter) {
    // The defaults for Cursor and Align repeat what the constructor sets, so the two places have
    // to change together.
    P.Ord("Cursor", TypeInfo_TCursor(), &TControl::Cursor, &TControl::SetCursor, crHSplit);
    // Align is written through SetAlignSplitter, so that setting it as a property also turns the
    // cursor.
    P.Enum("Align", &TControl::Align, &TSplitter::SetAlignSplitter, alLeft);
    P.Bool("AutoSnap", &TSplitter::AutoSnap, &TSplitter::SetAutoSnap, true);
    P.Bool("Beveled", &TSplitter::Beveled, &TSplitter::SetBeveled, false);
    PublishCommon(P, "Color Constraints", clBtnFace);
    P.Int("MinSize", &TSplitter::MinSize, &TSplitter::SetMinSize, 30);
    PublishCommon(P, "ParentColor", clBtnFace, {}, true);
    P.Enum("ResizeStyle", &TSplitter::ResizeStyle, &TSplitter::SetResizeStyle, rsPattern);
    PublishCommon(P, "Visible");
    P.Event("OnCanResize", &TSplitter::OnCanResize);
    P.Event("OnMoved", &TSplitter::OnMoved);
    P.Event("OnPaint", &TSplitter::OnPaint);
}

TSplitter::TSplitter(TComponent *AOwner) : TGraphicControl(AOwner) {
    FAlign = alLeft;
    FWidth = 3;
    FHeight = 100;
    FCursor = crHSplit;
    FParentColor = true;
    FColor = clBtnFace;
}

// Only the two split cursors are exchanged for one another; a different cursor chosen by the
// program is kept.
void TSplitter::SetAlignSplitter(TAlign v) {
    SetAlign(v);
    // The cursor follows the direction of the split, as the class library's splitter does when placed.
    if ((v == alTop || v == alBottom) && Cursor() == crHSplit)
        SetCursor(crVSplit);
    else if ((v == alLeft || v == alRight) && Cursor() == crVSplit)
        SetCursor(crHSplit);
}

void TSplitter::RequestAlign() {
    TGraphicControl::RequestAlign();
}

void TSplitter::SetBeveled(bool v) {
    FBeveled = v;
    Invalidate();
}

// Finds the visible sibling with the same alignment that lies against the splitter, which is the
// control a drag resizes. Returns null without a parent or when the splitter is not aligned to a
// side, and MouseDown then starts no drag.
TControl *TSplitter::FindResizeControl() const {
    if (!FParent)
        return nullptr;
    // The point just outside the splitter on the side its alignment comes from.
    TPoint p{FLeft, FTop};
    // Bounds include their left and top but not their right and bottom. A left-aligned splitter at
    // 100 therefore tests x = 99, the last column of a neighbour ending at 100, while a
    // right-aligned one tests its own right edge, where the neighbour begins.
    switch (FAlign) {
    case alLeft:
        p.X = FLeft - 1;
        p.Y = FTop + FHeight / 2;
        break;
    case alRight:
        p.X = FLeft + FWidth;
        p.Y = FTop + FHeight / 2;
        break;
    case alTop:
        p.X = FLeft + FWidth / 2;
        p.Y = FTop - 1;
        break;
    case alBottom:
        p.X = FLeft + FWidth / 2;
        p.Y = FTop + FHeight;
        break;
    default:
        return nullptr;
    }
    for (Integer i = 0; i < FParent->ControlCount(); ++i) {
        TControl *c = FParent->Controls(i);
        if (c == this || !c->Visible() || c->Align() != FAlign)
            continue;
        const TRect r = c->BoundsRect();
        const bool inside = p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom;
        // A zero-size control snapped shut still counts when it touches the splitter.
        const bool touching = (FAlign == alLeft && r.Right == FLeft) ||
                              (FAlign == alRight && r.Left == FLeft + FWidth) ||
                              (FAlign == alTop && r.Bottom == FTop) || (FAlign == alBottom && r.Top == FTop + FHeight);
        // A control with no width or height cannot contain any point, so the edge test is what
        // lets a panel that was snapped shut be dragged open again.
        if (inside || (touching && (r.Right == r.Left || r.Bottom == r.Top)))
            return c;
    }
    return nullptr;
}

// The handler sees the size first and may change it; the snap is then tested on the result. With
// MinSize 30, a drag to 12 is raised to 30 by SizeFromPoint and becomes 0 here, which closes the
// control. A refused size is not snapped.
bool TSplitter::DoCanResize(Integer &NewSize) {
    bool accept = CanResize(NewSize);
    if (accept && NewSize <= FMinSize && FAutoSnap)
        NewSize = 0;
    return accept;
}

// Without a handler a size is accepted unchanged. The handler can refuse through accept or replace
// NewSize, since both are passed by reference.
bool TSplitter::CanResize(Integer &NewSize) {
    bool accept = true;
    if (OnCanResize.Assigned())
        OnCanResize(this, NewSize, accept);
    return accept;
}

// Starts a drag: finds the control to resize, records the press point and the old size, and works
// out the largest size allowed. MouseMove and MouseUp rely on these fields until FControl is
// cleared.
void TSplitter::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft)
        return;
    FControl = FindResizeControl();
    if (!FControl)
        return;
    FDownPos = TPoint{X, Y};
    const bool horizontal = FAlign == alLeft || FAlign == alRight;
    // Room: the parent less every other control aligned on this axis and the minimum size kept free.
    FMaxSize = (horizontal ? FParent->ClientWidth() : FParent->ClientHeight()) - FMinSize;
    for (Integer i = 0; i < FParent->ControlCount(); ++i) {
        TControl *c = FParent->Controls(i);
        if (!c->Visible())
            continue;
        if (horizontal && (c->Align() == alLeft || c->Align() == alRight))
            FMaxSize -= c->Width();
        else if (!horizontal && (c->Align() == alTop || c->Align() == alBottom))
            FMaxSize -= c->Height();
    }
    FOldSize = horizontal ? FControl->Width() : FControl->Height();
    // The loop also subtracted the resized control itself, so its old size is added back. In a
    // parent 400 wide with a panel of 100, a splitter of 3 and MinSize 30, this gives 400 - 30 -
    // 100 - 3 + 100 = 367, which leaves 30 free beside the splitter.
    FMaxSize += FOldSize;
    FNewSize = FOldSize;
    FDragging = true;
    // These two styles show a line and leave the control alone until the button is released. The
    // line has to appear outside the splitter's own bounds, so it is drawn on a canvas of the
    // parent.
    if (FResizeStyle == rsLine || FResizeStyle == rsPattern) {
        FLineCanvas = QtBridge::MakeControlCanvas(FParent);
        DrawLine();
    }
}

// Where the splitter will be: beside the resized control at its new size, across the parent.
void TSplitter::DrawLine() {
    if (!FLineCanvas || !FControl)
        return;
    // The xor pen makes this a toggle: drawing the same line a second time restores what was
    // beneath it. The position comes from FNewSize, so a visible line must be erased before that
    // field changes.
    FLineVisible = !FLineVisible;
    TCanvas *c = FLineCanvas.get();
    c->Pen()->SetMode(pmXor);
    c->Pen()->SetColor(clWhite);
    c->Pen()->SetWidth(1);
    c->Pen()->SetStyle(FResizeStyle == rsPattern ? psDot : psSolid);
    const bool horizontal = FAlign == alLeft || FAlign == alRight;
    // The pattern style fills the splitter's full thickness with neighbouring dotted lines; the
    // line style draws a single one.
    const Integer thickness = FResizeStyle == rsPattern ? (horizontal ? FWidth : FHeight) : 1;
    Integer at = 0;
    switch (FAlign) {
    case alLeft: at = FControl->Left() + FNewSize; break;
    // The far edge of the control stays fixed, so the place is measured back from it. With the
    // control at 300, 100 wide, a new size of 120 and a splitter of 3, the line is at 400 - 120 -
    // 3 = 277.
    case alRight: at = FControl->Left() + FControl->Width() - FNewSize - FWidth; break;
    case alTop: at = FControl->Top() + FNewSize; break;
    case alBottom: at = FControl->Top() + FControl->Height() - FNewSize - FHeight; break;
    default: return;
    }
    for (Integer i = 0; i < std::max<Integer>(1, thickness); ++i)
        if (horizontal) {
            c->MoveTo(at + i, FTop);
            c->LineTo(at + i, FTop + FHeight);
        } else {
            c->MoveTo(FLeft, at + i);
            c->LineTo(FLeft + FWidth, at + i);
        }
}

// Turns a mouse position into a size for the control, kept within the limits. For right and bottom
// alignment the direction is reversed: moving 20 pixels left makes a right-aligned control of 100
// grow to 120.
Integer TSplitter::SizeFromPoint(Integer X, Integer Y) const {
    Integer delta = 0;
    switch (FAlign) {
    case alLeft:
        delta = X - FDownPos.X;
        break;
    case alRight:
        delta = FDownPos.X - X;
        break;
    case alTop:
        delta = Y - FDownPos.Y;
        break;
    case alBottom:
        delta = FDownPos.Y - Y;
        break;
    default:
        break;
    }
    Integer s = FOldSize + delta;
    if (s < FMinSize)
        s = FMinSize;
    else if (s > FMaxSize)
        s = FMaxSize;
    // FMaxSize can be negative when the other controls already overfill the parent, and a size
    // must not be.
    return std::max<Integer>(s, 0);
}

void TSplitter::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    TGraphicControl::MouseMove(Shift, X, Y);
    if (!FDragging || !FControl)
        return;
    Integer s = SizeFromPoint(X, Y);
    // A refused size leaves both FNewSize and the visible line where they were.
    if (!DoCanResize(s))
        return;
    // Erases the line at the old position, which must happen while FNewSize still has the old
    // value.
    if (FLineVisible)
        DrawLine();
    FNewSize = s;
    if (FResizeStyle == rsUpdate)
        ApplySize();
    else
        DrawLine();
}

void TSplitter::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TGraphicControl::MouseUp(Button, Shift, X, Y);
    if (!FDragging)
        return;
    FDragging = false;
    // The last line is erased before the canvas is released and before the layout moves, since
    // afterwards it could no longer be drawn over in the same place.
    if (FLineVisible)
        DrawLine();
    FLineCanvas.reset();
    if (FControl) {
        Integer s = SizeFromPoint(X, Y);
        // If the final size is refused, FNewSize still holds the last accepted one, and that is
        // applied. OnMoved is called in either case.
        if (DoCanResize(s))
            FNewSize = s;
        ApplySize();
        if (OnMoved.Assigned())
            OnMoved(this);
    }
    FControl = nullptr;
}

// Changes the control along the split axis only. Realigning the parent then moves the splitter and
// the remaining aligned controls to fit.
void TSplitter::ApplySize() {
    if (!FControl)
        return;
    if (FAlign == alLeft || FAlign == alRight)
        FControl->SetWidth(FNewSize);
    else
        FControl->SetHeight(FNewSize);
    if (FParent)
        FParent->Realign();
}

void TSplitter::Paint() {
    TCanvas *c = Canvas();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(EffectiveColor());
    c->FillRect(ClientRect());
    // The edge is set in by one pixel on the two long sides. A width of 3 gives 1 to 2; at a width
    // of 2 the right side would meet the left, so it stays at 2 and the rectangle does not become
    // empty.
    if (FBeveled) {
        TRect r = ClientRect();
        if (FAlign == alLeft || FAlign == alRight)
            r = TRect{r.Left + 1, r.Top, r.Right - 1 > r.Left + 1 ? r.Right - 1 : r.Right, r.Bottom};
        else
            r = TRect{r.Left, r.Top + 1, r.Right, r.Bottom - 1 > r.Top + 1 ? r.Bottom - 1 : r.Bottom};
        DrawEdge(c->Handle(), r, BDR_RAISEDINNER, BF_RECT);
    }
    if (OnPaint.Assigned())
        OnPaint(this);
}

// ---------------------------------------------------------------------------------------------------------------
// TCustomStaticText / TStaticText.

QV_CLASS_IMPL(TCustomStaticText)
QV_PUBLISHED(TStaticText) {
    PublishCommon(
        P, "Align Caption Color ParentColor OnClick OnDblClick OnMouseEnter OnMouseLeave " QV_COMMON_WIN, clBtnFace,
        TOwnProps{
            {"Alignment",
             [&] {
                 P.Enum("Alignment", &TCustomStaticText::Alignment, &TCustomStaticText::SetAlignment, taLeftJustify);
             }},
            {"AutoSize",
             [&] { P.Bool("AutoSize", &TCustomStaticText::AutoSize, &TCustomStaticText::SetAutoSize, true); }},
            {"BorderStyle",
             [&] {
                 P.Enum("BorderStyle", &TCustomStaticText::BorderStyle, &TCustomStaticText::SetBorderStyle, sbsNone);
             }},
            {"FocusControl",
             [&] { P.Object("FocusControl", &TCustomStaticText::FocusControl, &TCustomStaticText::SetFocusControl); }},
            {"ShowAccelChar",
             [&] {
                 P.Bool("ShowAccelChar", &TCustomStaticText::ShowAccelChar, &TCustomStaticText::SetShowAccelChar, true);
             }},
            {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, false); }},
        });
}

TCustomStaticText::TCustomStaticText(TComponent *AOwner) : TCustomControl(AOwner) {
    // This assignment replaces the inherited style set, where the other constructors here add a
    // single flag to it.
    FControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csReplicatable, csDoubleClicks};
    FWidth = 65;
    FHeight = 17;
    FColor = clBtnFace;
    FParentColor = true;
    FTabStop = false;
}

void TCustomStaticText::SetAlignment(TAlignment v) {
    FAlignment = v;
    Invalidate();
}
void TCustomStaticText::SetAutoSize(bool v) {
    FAutoSize = v;
    AdjustBounds();
}
void TCustomStaticText::SetBorderStyle(TStaticBorderStyle v) {
    FBorderStyle = v;
    AdjustBounds();
    Invalidate();
}
void TCustomStaticText::SetShowAccelChar(bool v) {
    FShowAccelChar = v;
    AdjustBounds();
    Invalidate();
}
void TCustomStaticText::SetFocusControl(TWinControl *v) {
    SetComponentReference(this, FFocusControl, v);
}

// Forgets the focus control when it is removed, so that a later access key does not reach for a
// destroyed control.
void TCustomStaticText::Notification(TComponent *AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FFocusControl)
        FFocusControl = nullptr;
}

void TCustomStaticText::Loaded() {
    TCustomControl::Loaded();
    // AdjustBounds does nothing while the component is loading, so the property setters have no
    // effect on the size until this call after the inherited Loaded.
    AdjustBounds();
}

// Fits the control to one line of text plus its border when AutoSize is on. The top left corner
// stays in place, whatever the alignment.
void TCustomStaticText::AdjustBounds() {
    if (!FAutoSize || ComponentState().Contains(csLoading) || ComponentState().Contains(csReading))
        return;
    // The text is measured on a one-pixel bitmap, so the control's own canvas is not needed for
    // it.
    TBitmap measure;
    measure.SetSize(1, 1);
    TCanvas *c = measure.Canvas();
    c->SetFont(FFont.get());
    TRect r{0, 0, 0, 0};
    // An empty caption is measured as a space, so the control keeps the height of a line.
    QString text = FText.isEmpty() ? QStringLiteral(" ") : FText;
    DrawText(c->Handle(), text, -1, r, DT_CALCRECT | DT_SINGLELINE | (FShowAccelChar ? 0 : DT_NOPREFIX));
    // Two pixels for the single border and four for the sunken one match the one and two pixels
    // per side that Paint takes away. A text of 50 by 13 with a single border gives 52 by 15.
    const Integer border = FBorderStyle == sbsNone ? 0 : FBorderStyle == sbsSingle ? 2 : 4;
    SetBounds(FLeft, FTop, r.Right + border, r.Bottom + border);
}

void TCustomStaticText::Dispatch(TMessage &M) {
    switch (M.Msg) {
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
        // The inherited handling comes first, so that the new size is measured after the base
        // class has dealt with the change.
        TCustomControl::Dispatch(M);
        AdjustBounds();
        Invalidate();
        return;
    case CM_DIALOGCHAR:
        // Takes the key only if it matches the caption's marked letter and the target can take the
        // focus now. Otherwise the message goes on to the inherited handling.
        if (FFocusControl && FShowAccelChar && IsAccel(Word(M.WParam), FText) && FFocusControl->CanFocus()) {
            FFocusControl->SetFocus();
            // A nonzero result marks the key as handled.
            M.Result = 1;
            return;
        }
        break;
    default:
        break;
    }
    TCustomControl::Dispatch(M);
}

void TCustomStaticText::Paint() {
    TCanvas *c = Canvas();
    TRect r = ClientRect();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(EffectiveColor());
    c->FillRect(r);
    if (FBorderStyle == sbsSingle) {
        c->Brush()->SetColor(clWindowFrame);
        c->FrameRect(r);
        r = TRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    } else if (FBorderStyle == sbsSunken) {
        // BF_ADJUST shrinks r to the inside of the edge, so the text below is placed clear of the
        // border.
        DrawEdge(c->Handle(), r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    }
    // With a clear brush the text is drawn without filling behind its letters, which the second
    // pass for a disabled control needs to leave the first one visible.
    c->Brush()->SetStyle(bsClear);
    c->SetFont(FFont.get());
    // The prefix flag has to agree with the one in AdjustBounds, or an ampersand would be measured
    // one way and drawn another.
    Cardinal flags = DT_SINGLELINE | (FShowAccelChar ? 0 : DT_NOPREFIX) |
                     (FAlignment == taLeftJustify    ? DT_LEFT
                      : FAlignment == taRightJustify ? DT_RIGHT
                                                     : DT_CENTER);
    // A disabled text looks engraved: a light copy one pixel down and to the right, then the dark
    // text over it. The final DrawText serves both states, so the order here matters.
    if (!FEnabled) {
        TRect hi{r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1};
        c->Font()->SetColor(clBtnHighlight);
        DrawText(c->Handle(), FText, -1, hi, flags);
        c->Font()->SetColor(clBtnShadow);
    }
    DrawText(c->Handle(), FText, -1, r, flags);
}

void RegisterExtCtrls2Classes() {
    // Repeated calls return early, so the classes are handed to the registry once.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterClasses({TImage::ClassInfo(), TShape::ClassInfo(), TBevel::ClassInfo(), TSplitter::ClassInfo(), TPaintBox::ClassInfo(),
                     TStaticText::ClassInfo()});
}
