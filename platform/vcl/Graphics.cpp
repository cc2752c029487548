/*
 * Provides fonts, pens and brushes and a canvas that draws with them through a QPainter. A changed
 * property fires OnChange, and the canvas listens to its font and brush to keep its text and
 * background colours in step. A drawing method gets its painter from Painter, brackets the work
 * with Changing and Changed, and leaves pixels to helpers such as FillQRect, DrawThinLine and
 * StrokeQPath. The painter is either lent through BeginPaint or owned by the canvas, and EndPaint
 * releases both kinds. While an overlay is active, drawn colours act as exclusive-or masks.
 */
#include "platform/vcl/Graphics.h"

#include "platform/classes/Filer.h"
#include "platform/classes/Streams.h"
#include "platform/vcl/GraphicsBytes.h"
#include "platform/vcl/GraphicsText.h"
#include "platform/vcl/Jpeg.h"

#include <QFontMetrics>
#include <QPainterPath>

// The resolution fonts without a device are made for (QtGui's own).
Q_GUI_EXPORT int qt_defaultDpiX();
Q_GUI_EXPORT int qt_defaultDpiY();

#include <algorithm>
#include <cmath>
#include <deque>

QV_UNIT(Graphics)

// ---------------------------------------------------------------------------------------------------------------
// Graphics objects.

QV_CLASS_IMPL(TGraphicsObject)

void TGraphicsObject::Changed() {
    OnChange(this);
}

QV_PUBLISHED(TFont) {
    P.Ord("Charset", TypeInfo_TFontCharset(), &TFont::Charset, &TFont::SetCharset);
    P.Ord("Color", TypeInfo_TColor(), &TFont::Color, &TFont::SetColor);
    P.Int("Height", &TFont::Height, &TFont::SetHeight);
    P.Str("Name", &TFont::Name, &TFont::SetName, TypeInfo_TFontName());
    P.Enum("Pitch", &TFont::Pitch, &TFont::SetPitch, fpDefault);
    // Size is worked out from Height, so it is not stored; Height alone carries the value.
    P.Int("Size", &TFont::Size, &TFont::SetSize).Stored(false);
    P.Set("Style", &TFont::Style, &TFont::SetStyle);
}

TFont::TFont() : FName(QStringLiteral("MS Sans Serif")), FHeight(FontSizeToHeight(8)) {}

void TFont::Assign(TPersistent *Source) {
    if (auto *f = dynamic_cast<TFont *>(Source)) {
        // SameAs leaves out the resolution, so it is compared here. Equal fonts return without a
        // notification, which spares listeners a needless repaint.
        if (SameAs(f) && FPixelsPerInch == f->FPixelsPerInch)
            return;
        // A font that differs in colour only keeps its Qt font.
        const bool sameFace = FName == f->FName && FHeight == f->FHeight && FStyle == f->FStyle &&
                              FCharset == f->FCharset && FPitch == f->FPitch && FPixelsPerInch == f->FPixelsPerInch;
        FName = f->FName;
        FHeight = f->FHeight;
        FStyle = f->FStyle;
        FColor = f->FColor;
        FCharset = f->FCharset;
        FPitch = f->FPitch;
        FPixelsPerInch = f->FPixelsPerInch;
        // Calling the base method directly skips TFont::Changed and so keeps the cached Qt font
        // and shape key, neither of which depends on the colour.
        if (sameFace)
            TGraphicsObject::Changed();
        else
            Changed();
        return;
    }
    TGraphicsObject::Assign(Source);
}

void TFont::SetName(const QString &Value) {
    // An empty name is ignored and the old face stays. The comparison is case-sensitive here,
    // unlike in SameAs, so a name differing in case alone still counts as a change.
    if (Value.isEmpty() || Value == FName)
        return;
    FName = Value;
    Changed();
}

Integer TFont::Size() const {
    return FontHeightToSize(FHeight, FPixelsPerInch);
}
void TFont::SetSize(Integer Value) {
    SetHeight(FontSizeToHeight(Value, FPixelsPerInch));
}

void TFont::SetHeight(Integer Value) {
    if (Value == FHeight)
        return;
    FHeight = Value;
    Changed();
}

void TFont::SetStyle(TFontStyles Value) {
    if (Value == FStyle)
        return;
    FStyle = Value;
    Changed();
}

void TFont::SetColor(TColor Value) {
    if (Value == FColor)
        return;
    FColor = Value;
    // The colour is not part of the Qt font: keep it (and its shaped texts) as it is.
    TGraphicsObject::Changed();
}

void TFont::SetCharset(TFontCharset Value) {
    if (Value == FCharset)
        return;
    FCharset = Value;
    Changed();
}

void TFont::SetPitch(TFontPitch Value) {
    if (Value == FPitch)
        return;
    FPitch = Value;
    Changed();
}

// Face names are compared without regard to case. The resolution is not part of the comparison; a
// caller that cares about it must check it as well.
bool TFont::SameAs(const TFont *Other) const {
    return Other && FName.compare(Other->FName, Qt::CaseInsensitive) == 0 && FHeight == Other->FHeight &&
           FStyle == Other->FStyle && FColor == Other->FColor && FCharset == Other->FCharset && FPitch == Other->FPitch;
}

// Drops both caches before telling the listeners, so a listener that measures text at once gets
// the new font. Every setter that affects the glyphs must end here, while SetColor goes straight
// to the base method.
void TFont::Changed() {
    FQtFontValid = false;
    FShapeKeyValid = false;
    TGraphicsObject::Changed();
}

// The key identifies the Qt font in the shaped-text lookup and is fetched on first use. It is
// fetched again after the font changed, and also as long as the stored key is negative.
int TFont::ShapeKey() const {
    if (!FShapeKeyValid || !FQtFontValid || FShapeKey < 0) {
        FShapeKey = GraphicsText::FontKey(QtFont());
        FShapeKeyValid = true;
    }
    return FShapeKey;
}

// Builds the Qt font on demand and keeps it until Changed marks it invalid. The result refers to
// the cached member, so its contents change when the font is rebuilt.
const QFont &TFont::QtFont() const {
    if (FQtFontValid)
        return FQtFont;
    QFont f;
    f.setFamilies(MapFontFace(FName));
    if (FPitch == fpFixed) {
        f.setStyleHint(QFont::TypeWriter);
        f.setFixedPitch(true);
    }
    f.setBold(FStyle.Contains(fsBold));
    f.setItalic(FStyle.Contains(fsItalic));
    f.setUnderline(FStyle.Contains(fsUnderline));
    f.setStrikeOut(FStyle.Contains(fsStrikeOut));
    // The Windows text calls place glyphs by their advances only.
    f.setKerning(false);
    // A negative height is the em size without its sign: -11 gives 11 pixels.
    if (FHeight < 0) {
        f.setPixelSize(-FHeight);
    } else if (FHeight > 0) {
        // A positive height is the cell height: scale the em size so ascent + descent match it.
        f.setPixelSize(FHeight);
        // Measures the font at the requested size first and scales by the result. For a height of
        // 20 whose cell measures 25, the em size becomes 20 * 20 / 25 = 16. The lower bound of 1
        // keeps the pixel size positive, as Qt requires.
        const int cell = QFontMetrics(f).height();
        if (cell > 0 && cell != FHeight)
            f.setPixelSize(std::max(1, int(std::lround(double(FHeight) * FHeight / cell))));
    } else {
        // A zero height means the default of 8 points at this font's resolution. FontSizeToHeight
        // returns the negative form, hence the sign change.
        f.setPixelSize(-FontSizeToHeight(8, FPixelsPerInch));
    }
    FQtFont = f;
    FQtFontValid = true;
    return FQtFont;
}

QV_PUBLISHED(TPen) {
    P.Ord("Color", TypeInfo_TColor(), &TPen::Color, &TPen::SetColor, clBlack);
    P.Enum("Mode", &TPen::Mode, &TPen::SetMode, pmCopy);
    P.Enum("Style", &TPen::Style, &TPen::SetStyle, psSolid);
    P.Int("Width", &TPen::Width, &TPen::SetWidth, 1);
}

void TPen::Assign(TPersistent *Source) {
    if (auto *p = dynamic_cast<TPen *>(Source)) {
        // Copying the four fields together gives one notification instead of one for each setter,
        // and none if the pens are already equal.
        if (p->FColor == FColor && p->FWidth == FWidth && p->FStyle == FStyle && p->FMode == FMode)
            return;
        FColor = p->FColor;
        FWidth = p->FWidth;
        FStyle = p->FStyle;
        FMode = p->FMode;
        Changed();
        return;
    }
    TGraphicsObject::Assign(Source);
}

void TPen::SetColor(TColor Value) {
    if (Value == FColor)
        return;
    FColor = Value;
    Changed();
}

void TPen::SetWidth(Integer Value) {
    // Negative widths are ignored. Zero is stored as given, and the drawing methods treat it as a
    // one-pixel pen.
    if (Value < 0 || Value == FWidth)
        return;
    FWidth = Value;
    Changed();
}

void TPen::SetStyle(TPenStyle Value) {
    if (Value == FStyle)
        return;
    FStyle = Value;
    Changed();
}

void TPen::SetMode(TPenMode Value) {
    if (Value == FMode)
        return;
    FMode = Value;
    Changed();
}

QV_PUBLISHED(TBrush) {
    P.Ord("Color", TypeInfo_TColor(), &TBrush::Color, &TBrush::SetColor, clWhite);
    P.Enum("Style", &TBrush::Style, &TBrush::SetStyle, bsSolid);
}

TBrush::TBrush() = default;
TBrush::~TBrush() = default;

// The bitmap is copied into one this brush owns, so the two brushes do not share it. Bitmaps are
// not compared, so listeners are notified even if nothing differs.
void TBrush::Assign(TPersistent *Source) {
    if (auto *b = dynamic_cast<TBrush *>(Source)) {
        FColor = b->FColor;
        FStyle = b->FStyle;
        if (b->FBitmap) {
            if (!FBitmap)
                FBitmap = std::make_unique<TBitmap>();
            FBitmap->Assign(b->FBitmap.get());
        } else {
            FBitmap.reset();
        }
        Changed();
        return;
    }
    TGraphicsObject::Assign(Source);
}

void TBrush::SetColor(TColor Value) {
    // Choosing a colour on a clear brush makes it solid. For that reason the same colour on a
    // clear brush is still a change and must not return early.
    if (Value == FColor && FStyle != bsClear)
        return;
    FColor = Value;
    if (FStyle == bsClear)
        FStyle = bsSolid;
    Changed();
}

void TBrush::SetStyle(TBrushStyle Value) {
    // Setting a style also removes the bitmap, so the same style returns early just when there is
    // no bitmap to remove.
    if (Value == FStyle && !FBitmap)
        return;
    FStyle = Value;
    FBitmap.reset();
    Changed();
}

void TBrush::SetBitmap(TBitmap *Value) {
    if (Value && !Value->Empty()) {
        if (!FBitmap)
            FBitmap = std::make_unique<TBitmap>();
        FBitmap->Assign(Value);
        // The shape methods skip the fill for bsClear, so the style has to be solid for the bitmap
        // to be painted. A null or empty bitmap takes the other branch, which drops the old one
        // and leaves the style alone.
        FStyle = bsSolid;
    } else {
        FBitmap.reset();
    }
    Changed();
}

// A bitmap takes precedence over the colour and style. Origin shifts the point where its tiles
// start; patterns ignore it and follow the painter's brush origin instead.
QBrush TBrush::QtBrush(QPoint Origin) const {
    if (FBitmap && !FBitmap->Empty()) {
        QBrush b(FBitmap->Image());
        b.setTransform(QTransform::fromTranslate(Origin.x(), Origin.y()));
        return b;
    }
    const QColor c = ColorToQColor(FColor);
    switch (FStyle) {
    case bsSolid:
        return QBrush(c);
    case bsClear:
        return QBrush(Qt::NoBrush);
    case bsHorizontal:
        return QBrush(c, Qt::HorPattern);
    case bsVertical:
        return QBrush(c, Qt::VerPattern);
    case bsFDiagonal:
        return QBrush(c, Qt::FDiagPattern);
    case bsBDiagonal:
        return QBrush(c, Qt::BDiagPattern);
    case bsCross:
        return QBrush(c, Qt::CrossPattern);
    case bsDiagCross:
        return QBrush(c, Qt::DiagCrossPattern);
    }
    return QBrush(c);
}

// ---------------------------------------------------------------------------------------------------------------
// The exclusive-or overlay: black is "no change"; every other value is xor-ed into the control's pixels.

void TXorOverlay::Resize(QSize Size) {
    // Keeps the old marks at the top left and fills the new area with black, which changes nothing
    // when composed. Whether the overlay is empty must be worked out again, because shrinking may
    // have cut off the last mark.
    if (Size == FImage.size())
        return;
    QImage img(Size, QImage::Format_RGB32);
    img.fill(0xFF000000u);
    if (!FImage.isNull()) {
        QPainter p(&img);
        p.drawImage(0, 0, FImage);
    }
    FImage = img;
    FEmptyKnown = false;
}

// Scans for the first pixel that is not black and remembers the answer until the image changes.
// The alpha byte is masked out, since the fill value has it set even in an untouched pixel.
bool TXorOverlay::Empty() const {
    if (FEmptyKnown)
        return FEmpty;
    FEmpty = true;
    for (int y = 0; y < FImage.height() && FEmpty; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(FImage.constScanLine(y));
        for (int x = 0; x < FImage.width(); ++x)
            if ((line[x] & 0xFFFFFF) != 0) {
                FEmpty = false;
                break;
            }
    }
    FEmptyKnown = true;
    return FEmpty;
}

void TXorOverlay::Clear() {
    if (!FImage.isNull())
        FImage.fill(0xFF000000u);
    // After a clear the answer is known, so the next call to Empty needs no scan.
    FEmptyKnown = true;
    FEmpty = true;
}

void TXorOverlay::Compose(QPainter *Painter, const QRect &Clip) const {
    if (!Painter || FImage.isNull() || Empty())
        return;
    Painter->save();
    // Overlay pixels are device pixels, so the transform is reset before drawing, and Clip is read
    // in device coordinates too. Composing the same overlay twice over the same area brings the
    // original pixels back.
    Painter->resetTransform();
    if (Clip.isValid())
        Painter->setClipRect(Clip);
    Painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    Painter->drawImage(0, 0, FImage);
    Painter->restore();
}

// ---------------------------------------------------------------------------------------------------------------
// The canvas.

QV_PUBLISHED(TCanvas) {
    P.Object("Brush", &TCanvas::Brush, &TCanvas::SetBrush);
    P.Int("CopyMode", &TCanvas::CopyMode, &TCanvas::SetCopyMode, cmSrcCopy);
    P.Object("Font", &TCanvas::Font, &TCanvas::SetFont);
    P.Object("Pen", &TCanvas::Pen, &TCanvas::SetPen);
}

// The pen gets no handler because no canvas state is derived from it. Binding does not fire the
// events, so the two colours are read once by hand.
TCanvas::TCanvas()
    : FFont(std::make_unique<TFont>()), FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>()) {
    FFont->OnChange.Bind<&TCanvas::FontChanged>(this);
    FBrush->OnChange.Bind<&TCanvas::BrushChanged>(this);
    FTextColor = FFont->Color();
    FBkColor = FBrush->Color();
}

// The handlers go first, so that no event reaches a canvas being destroyed. EndPaint then restores
// a lent painter, which must still exist at this point.
TCanvas::~TCanvas() {
    FFont->OnChange.Clear();
    FBrush->OnChange.Clear();
    EndPaint();
}

void TCanvas::FontChanged(TObject *) {
    FTextColor = FFont->Color();
}

// A clear brush also switches the background mode to transparent, so text gets no filled cell and
// the gaps of dashed lines stay open.
void TCanvas::BrushChanged(TObject *) {
    FBkColor = FBrush->Color();
    FBkMode = FBrush->Style() == bsClear ? TRANSPARENT : OPAQUE;
}

// Takes the text colour, background colour and background mode from the font and brush again,
// replacing whatever values they held.
void TCanvas::Refresh() {
    FontChanged(nullptr);
    BrushChanged(nullptr);
}

// The painter is borrowed: its state is saved here and restored by EndPaint, and the canvas does
// not delete it. A null painter still closes the previous one. The raised generation makes
// ShapesFitPainter look at the new device.
void TCanvas::BeginPaint(QPainter *Painter, const QRect &Clip) {
    EndPaint();
    if (!Painter)
        return;
    FPainter = Painter;
    ++FPainterGeneration;
    FPainter->save();
    FSavedState = true;
    if (Clip.isValid())
        FPainter->setClipRect(Clip, Qt::IntersectClip);
}

void TCanvas::BeginOverlay(TXorOverlay *Overlay) {
    EndPaint();
    if (!Overlay || Overlay->Image().isNull())
        return;
    // The painter is opened before FOverlay is set, because EndPaint, which the opening may call,
    // clears that pointer.
    OpenOwnPainter(&Overlay->Image());
    FOverlay = Overlay;
}

void TCanvas::OpenOwnPainter(QPaintDevice *Device) {
    FreeHandle();
    FOwnPainter = std::make_unique<QPainter>();
    // If the device cannot be painted on, the canvas is left without a painter and the drawing
    // methods return early.
    if (!FOwnPainter->begin(Device)) {
        FOwnPainter.reset();
        return;
    }
    FPainter = FOwnPainter.get();
    ++FPainterGeneration;
    FSavedState = false;
}

// An owned painter is ended and destroyed, while a lent one is put back to the state saved in
// BeginPaint. All the per-paint state is reset afterwards, so a second call finds nothing to do.
void TCanvas::EndPaint() {
    if (FOwnPainter) {
        FOwnPainter->end();
        FOwnPainter.reset();
    } else if (FPainter && FSavedState) {
        FPainter->restore();
    }
    FPainter = nullptr;
    FSavedState = false;
    FOverlay = nullptr;
    FMirrorWidth = -1;
}

// Closes the canvas's own painter so that its device becomes free. A painter lent through
// BeginPaint is left running, as its lender is still using it.
void TCanvas::FreeHandle() {
    if (FOwnPainter)
        EndPaint();
}

// Painter calls this when no painter is open. This version opens none, so drawing outside
// BeginPaint or BeginOverlay has no effect here.
void TCanvas::CreateHandle() {}

// The canvas itself serves as the device context handle. Painter is called first so that the
// handle has an open painter behind it where one can be made.
HDC TCanvas::Handle() {
    Painter();
    return this;
}

QPainter *TCanvas::Painter() {
    if (!FPainter)
        CreateHandle();
    return FPainter;
}

void TCanvas::Changing() {
    OnChanging(this);
}
void TCanvas::Changed() {
    // The overlay hears of the new pixels before the OnChange listeners run.
    if (FOverlay)
        FOverlay->Touched();
    OnChange(this);
}

// The lock is a plain counter: no caller waits, TryLock succeeds each time, and surplus Unlock
// calls stop at zero.
void TCanvas::Lock() {
    ++FLockCount;
}
bool TCanvas::TryLock() {
    ++FLockCount;
    return true;
}
void TCanvas::Unlock() {
    if (FLockCount > 0)
        --FLockCount;
}

QSize TCanvas::DeviceSize() {
    QPainter *p = Painter();
    if (!p || !p->device())
        return QSize();
    return QSize(p->device()->width(), p->device()->height());
}

// The mirror maps x to Width - x. Applying the same reflection twice gives the identity, so the
// old one is undone by multiplying it in again, and this must happen before FMirrorWidth changes.
// With a width of 100, x = 10 goes to 90 and back to 10.
void TCanvas::SetMirrored(bool Value, Integer Width) {
    QPainter *p = Painter();
    if (!p)
        return;
    if (Mirrored()) {
        // Undo the mirror first.
        p->setWorldTransform(QTransform(-1, 0, 0, 1, FMirrorWidth, 0) * p->worldTransform());
        FMirrorWidth = -1;
    }
    if (Value) {
        FMirrorWidth = Width;
        p->setWorldTransform(QTransform(-1, 0, 0, 1, Width, 0) * p->worldTransform());
    }
}

// Gives the place a rectangle takes after mirroring, still with a positive width: in a width of
// 100, a rectangle at 10 that is 30 wide moves to 60.
QRect TCanvas::MirrorRect(const QRect &R) const {
    if (!Mirrored())
        return R;
    return QRect(FMirrorWidth - (R.left() + R.width()), R.top(), R.width(), R.height());
}

// On an overlay every mode becomes exclusive-or, and ModeColor supplies a mask with the matching
// effect. Black and white need no operation of their own, because ModeColor replaces the colour.
// The composition mode is left changed, so the caller has to restore it.
void TCanvas::ApplyPenMode(QPainter *P, TPenMode Mode) const {
    if (FOverlay) {
        P->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        return;
    }
    QPainter::CompositionMode m = QPainter::CompositionMode_SourceOver;
    switch (Mode) {
    case pmBlack:
    case pmWhite:
    case pmCopy:
    case pmNop:
        m = QPainter::CompositionMode_SourceOver;
        break;
    case pmNot:
        m = QPainter::RasterOp_NotDestination;
        break;
    case pmNotCopy:
        m = QPainter::RasterOp_NotSource;
        break;
    case pmMergePenNot:
        m = QPainter::RasterOp_SourceOrNotDestination;
        break;
    case pmMaskPenNot:
        m = QPainter::RasterOp_SourceAndNotDestination;
        break;
    case pmMergeNotPen:
        m = QPainter::RasterOp_NotSourceOrDestination;
        break;
    case pmMaskNotPen:
        m = QPainter::RasterOp_NotSourceAndDestination;
        break;
    case pmMerge:
        m = QPainter::RasterOp_SourceOrDestination;
        break;
    case pmNotMerge:
        m = QPainter::RasterOp_NotSourceAndNotDestination;
        break;
    case pmMask:
        m = QPainter::RasterOp_SourceAndDestination;
        break;
    case pmNotMask:
        m = QPainter::RasterOp_NotSourceOrNotDestination;
        break;
    case pmXor:
        m = QPainter::RasterOp_SourceXorDestination;
        break;
    case pmNotXor:
        m = QPainter::RasterOp_NotSourceXorDestination;
        break;
    }
    P->setCompositionMode(m);
}

namespace {

// The colour a pen mode actually draws with (the overlay stores masks: see TXorOverlay).
QColor ModeColor(TPenMode Mode, const QColor &C, bool Overlay) {
    // Xor with white inverts the pixel below, which is what pmNot does. A not-xor equals a plain
    // xor with the inverted colour, so red (255, 0, 0) is stored as (0, 255, 255).
    if (Overlay) {
        switch (Mode) {
        case pmNotXor:
            return QColor(255 - C.red(), 255 - C.green(), 255 - C.blue());
        case pmNot:
            return QColor(255, 255, 255);
        default:
            return C;
        }
    }
    if (Mode == pmBlack)
        return QColor(0, 0, 0);
    if (Mode == pmWhite)
        return QColor(255, 255, 255);
    return C;
}

// Dash patterns of one-pixel pens, in pixels on / off.
const std::vector<int> &DashPattern(TPenStyle Style) {
    // Entries at even positions are drawn and those at odd positions are gaps, so a dash is 18
    // pixels on and 6 off, repeating every 24. An empty pattern stands for a solid line.
    static const std::vector<int> none;
    static const std::vector<int> dash{18, 6};
    static const std::vector<int> dot{3, 3};
    static const std::vector<int> dashDot{9, 6, 3, 6};
    static const std::vector<int> dashDotDot{9, 3, 3, 3, 3, 3};
    switch (Style) {
    case psDash:
        return dash;
    case psDot:
        return dot;
    case psDashDot:
        return dashDot;
    case psDashDotDot:
        return dashDotDot;
    default:
        return none;
    }
}

Qt::PenStyle QtPenStyle(TPenStyle Style) {
    switch (Style) {
    case psDash:
        return Qt::DashLine;
    case psDot:
        return Qt::DotLine;
    case psDashDot:
        return Qt::DashDotLine;
    case psDashDotDot:
        return Qt::DashDotDotLine;
    case psClear:
        return Qt::NoPen;
    default:
        return Qt::SolidLine;
    }
}

} // namespace

// Fills a rectangle in a given mode without a full save and restore of the painter. Code that adds
// another painter setting here must also give it back.
void TCanvas::FillQRect(const QRect &R, const QBrush &Brush, TPenMode Mode) {
    QPainter *p = Painter();
    if (!p || R.isEmpty() || Mode == pmNop)
        return;
    // The common fill (a solid colour copied) changes nothing of the painter: no state to keep and give back.
    if (Mode == pmCopy && !FOverlay && Brush.style() == Qt::SolidPattern &&
        p->compositionMode() == QPainter::CompositionMode_SourceOver) {
        p->fillRect(R, Brush.color());
        return;
    }
    // Only the composition and the brush origin change: they are given back, the rest of the painter is not touched.
    const QPainter::CompositionMode mode = p->compositionMode();
    const QPoint origin = p->brushOrigin();
    ApplyPenMode(p, Mode);
    QBrush b = Brush;
    // A hatch brush paints just its lines. In opaque mode the area is therefore filled with the
    // background colour first, as the gaps would otherwise show the old pixels.
    if (b.style() == Qt::SolidPattern)
        b.setColor(ModeColor(Mode, b.color(), FOverlay));
    else if (b.style() >= Qt::HorPattern && b.style() <= Qt::DiagCrossPattern && FBkMode == OPAQUE)
        p->fillRect(R, ModeColor(Mode, ColorToQColor(FBkColor), FOverlay));
    // Inversion does not depend on the brush, so a solid white one replaces it and the whole
    // rectangle is inverted, hatch gaps included.
    if (Mode == pmNot)
        b = QBrush(QColor(255, 255, 255));
    if (origin != FBrushOrigin)
        p->setBrushOrigin(FBrushOrigin);
    p->fillRect(R, b);
    if (origin != FBrushOrigin)
        p->setBrushOrigin(origin);
    if (p->compositionMode() != mode)
        p->setCompositionMode(mode);
}

// Draws from From up to but not including To, so joined segments do not touch a shared corner
// twice, which would cancel out in an xor mode. Phase counts the pixels drawn so far; passing the
// same variable on carries the dash pattern across segments.
void TCanvas::DrawThinLine(QPoint From, QPoint To, const QColor &Color, TPenStyle Style, TPenMode Mode, int &Phase) {
    QPainter *p = Painter();
    if (!p || Mode == pmNop || From == To)
        return;
    const std::vector<int> &pattern = DashPattern(Style);
    int total = 0;
    for (int n : pattern)
        total += n;
    const bool gapsFilled = FBkMode == OPAQUE;
    const QColor on = Mode == pmNot ? QColor(255, 255, 255) : ModeColor(Mode, Color, FOverlay);
    const QPainter::CompositionMode mode = p->compositionMode();
    const int dx = std::abs(To.x() - From.x()), dy = std::abs(To.y() - From.y());
    if (total == 0 && Mode == pmCopy && !FOverlay && mode == QPainter::CompositionMode_SourceOver &&
        (dx == 0 || dy == 0)) {
        // A solid straight line copied is one rectangle: nothing of the painter changes.
        const int n = std::max(dx, dy);
        // The rectangle must hold From and leave out To in either direction. From (5, 10) to (5,
        // 4), n is 6 and the top is 5, which covers rows 5 to 10.
        const QRect r = dx == 0 ? QRect(From.x(), To.y() > From.y() ? From.y() : To.y() + 1, 1, n)
                                : QRect(To.x() > From.x() ? From.x() : To.x() + 1, From.y(), n, 1);
        p->fillRect(r, on);
        Phase += n;
        return;
    }
    const QColor off = Mode == pmNot ? QColor(255, 255, 255) : ModeColor(Mode, ColorToQColor(FBkColor), FOverlay);
    // Only the composition changes (the runs are filled, the pen is not used); it is given back at the end.
    ApplyPenMode(p, Mode);
    auto isOn = [&](int phase) {
        if (total == 0)
            return true;
        // For dash-dot {9, 6, 3, 6} the total is 24. Phase 40 becomes 16, less 9 is 7, less 6 is
        // 1, which falls in the third entry; its index 2 is even, so the pixel is drawn.
        int k = phase % total;
        for (size_t i = 0; i < pattern.size(); ++i) {
            if (k < pattern[i])
                return i % 2 == 0;
            k -= pattern[i];
        }
        return true;
    };
    // Bresenham from From towards To, To itself left out; runs of one kind on a straight row or column are filled
    // as one rectangle.
    int x = From.x(), y = From.y();
    const int sx = To.x() > x ? 1 : -1, sy = To.y() > y ? 1 : -1;
    // For a line from (0, 0) to (4, 2) err starts at 2 and the loop visits (0, 0), (1, 0), (2, 1)
    // and (3, 1). It ends on reaching (4, 2), which is not drawn.
    int err = dx - dy;
    QRect run;
    int runKind = -1; // 1 on, 0 off
    // Paints the collected run and marks it as done. Gap runs are painted in opaque mode and
    // dropped otherwise.
    auto flush = [&] {
        if (runKind == 1)
            p->fillRect(run, on);
        else if (runKind == 0 && gapsFilled)
            p->fillRect(run, off);
        runKind = -1;
    };
    while (x != To.x() || y != To.y()) {
        const int kind = isOn(Phase) ? 1 : 0;
        ++Phase;
        const QRect px(x, y, 1, 1);
        // Runs may grow just on straight lines. On a slanted line the united rectangle of two
        // pixels would also cover pixels beside the line.
        if (runKind == kind && (dx == 0 || dy == 0))
            run = run.united(px);
        else {
            flush();
            run = px;
            runKind = kind;
        }
        const int e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 < dx) {
            err += dx;
            y += sy;
        }
    }
    // The last run is still pending when the loop ends.
    flush();
    if (p->compositionMode() != mode)
        p->setCompositionMode(mode);
}

void TCanvas::StrokeQPath(QPainter *P, const QPainterPath &Path) {
    if (!PenVisible())
        return;
    QPen pen(ModeColor(FPen->Mode(), ColorToQColor(FPen->Color()), FOverlay));
    pen.setWidth(std::max(1, FPen->Width()));
    // Dash styles take effect here for pens wider than one pixel; a thin outline comes out solid.
    // Straight thin lines get their dashes from DrawThinLine instead.
    pen.setStyle(FPen->Width() > 1 && FPen->Style() != psInsideFrame
                     ? QtPenStyle(FPen->Style())
                     : (FPen->Style() == psClear ? Qt::NoPen : Qt::SolidLine));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    // Pen, brush and composition all change here, so the full painter state is saved rather than
    // single settings.
    P->save();
    ApplyPenMode(P, FPen->Mode());
    P->setPen(pen);
    P->setBrush(Qt::NoBrush);
    P->drawPath(Path);
    P->restore();
}

// Sets the painter up for filling a shape. The fill follows the pen's mode, not one of its own.
// Composition, brush origin and brush stay changed, so callers put a save and restore around the
// call.
void TCanvas::PrepareBrush(QPainter *P) {
    ApplyPenMode(P, FPen->Mode());
    QBrush b = FBrush->QtBrush();
    if (b.style() == Qt::SolidPattern)
        b.setColor(ModeColor(FPen->Mode(), b.color(), FOverlay));
    P->setBrushOrigin(FBrushOrigin);
    P->setBrush(b);
}

void TCanvas::MoveTo(Integer X, Integer Y) {
    FPenPos = TPoint{X, Y};
}

void TCanvas::LineTo(Integer X, Integer Y) {
    QPainter *p = Painter();
    const TPoint from = FPenPos;
    // The pen position moves even if nothing can be drawn, so a following LineTo starts from the
    // right point. The old position has to be read before this.
    FPenPos = TPoint{X, Y};
    if (!p || !PenVisible())
        return;
    Changing();
    if (FPen->Width() <= 1) {
        int phase = 0;
        DrawThinLine(QPoint(from.X, from.Y), QPoint(X, Y), ColorToQColor(FPen->Color()), FPen->Style(), FPen->Mode(),
                     phase);
    } else {
        // Adding one half puts the path through pixel centres, so a wide stroke lies evenly around
        // the pixels named by the coordinates.
        QPainterPath path(QPointF(from.X + 0.5, from.Y + 0.5));
        path.lineTo(X + 0.5, Y + 0.5);
        StrokeQPath(p, path);
    }
    Changed();
}

void TCanvas::Polyline(const std::vector<TPoint> &Points) {
    QPainter *p = Painter();
    if (!p || Points.size() < 2 || !PenVisible())
        return;
    Changing();
    if (FPen->Width() <= 1) {
        // One phase runs through all segments, so the dash pattern continues around corners
        // instead of starting again at each point. The pen position is neither read nor moved.
        int phase = 0;
        for (size_t i = 1; i < Points.size(); ++i)
            DrawThinLine(QPoint(Points[i - 1].X, Points[i - 1].Y), QPoint(Points[i].X, Points[i].Y),
                         ColorToQColor(FPen->Color()), FPen->Style(), FPen->Mode(), phase);
    } else {
        QPainterPath path(QPointF(Points[0].X + 0.5, Points[0].Y + 0.5));
        for (size_t i = 1; i < Points.size(); ++i)
            path.lineTo(Points[i].X + 0.5, Points[i].Y + 0.5);
        StrokeQPath(p, path);
    }
    Changed();
}

void TCanvas::Polygon(const std::vector<TPoint> &Points) {
    QPainter *p = Painter();
    if (!p || Points.size() < 2)
        return;
    Changing();
    QPolygon poly;
    for (const TPoint &pt : Points)
        poly << QPoint(pt.X, pt.Y);
    // The fill is painted before the outline, so that the outline stays on top where they meet.
    if (FBrush->Style() != bsClear && FPen->Mode() != pmNop) {
        p->save();
        PrepareBrush(p);
        p->setPen(Qt::NoPen);
        p->drawPolygon(poly);
        p->restore();
    }
    if (PenVisible()) {
        if (FPen->Width() <= 1) {
            int phase = 0;
            // The modulo closes the shape: with three points the last round draws from point 2
            // back to point 0. As each segment leaves out its end, a corner is drawn by the
            // segment that starts there.
            for (int i = 0; i < poly.size(); ++i)
                DrawThinLine(poly[i], poly[(i + 1) % poly.size()], ColorToQColor(FPen->Color()), FPen->Style(),
                             FPen->Mode(), phase);
        } else {
            QPainterPath path;
            path.addPolygon(QPolygonF(poly).translated(0.5, 0.5));
            path.closeSubpath();
            StrokeQPath(p, path);
        }
    }
    Changed();
}

void TCanvas::FillRect(const TRect &R) {
    if (!Painter())
        return;
    Changing();
    // A rectangle fill copies the brush whatever the pen mode is, unlike the fills of the outlined
    // shapes. Reversed corners are normalized first.
    FillQRect(NormalRectToQRect(R), FBrush->QtBrush(), pmCopy);
    Changed();
}

// Paints a one-pixel frame with the brush instead of the pen. The sides leave out the corner rows:
// a frame 10 by 5 has two rows of 10 and two sides of 3, so no pixel is painted twice. An empty or
// reversed rectangle draws nothing.
void TCanvas::FrameRect(const TRect &R) {
    QPainter *p = Painter();
    if (!p || R.Right <= R.Left || R.Bottom <= R.Top)
        return;
    Changing();
    const QBrush b = FBrush->QtBrush();
    const int w = R.Right - R.Left, h = R.Bottom - R.Top;
    FillQRect(QRect(R.Left, R.Top, w, 1), b);
    if (h > 1)
        FillQRect(QRect(R.Left, R.Bottom - 1, w, 1), b);
    if (h > 2) {
        FillQRect(QRect(R.Left, R.Top + 1, 1, h - 2), b);
        if (w > 1)
            FillQRect(QRect(R.Right - 1, R.Top + 1, 1, h - 2), b);
    }
    Changed();
}

// The right and bottom bounds are exclusive: from 0 to 10 the last column is 9. Corners may come
// in either order, and bounds without any area draw nothing.
void TCanvas::Rectangle(Integer X1, Integer Y1, Integer X2, Integer Y2) {
    QPainter *p = Painter();
    if (!p)
        return;
    if (X1 > X2)
        std::swap(X1, X2);
    if (Y1 > Y2)
        std::swap(Y1, Y2);
    if (X2 - X1 < 1 || Y2 - Y1 < 1)
        return;
    Changing();
    const bool pen = PenVisible();
    const int pw = std::max(1, FPen->Width());
    // Moves the bounds inwards so that the centred stroke does not spill out. With a width of 5
    // and bounds 0 to 20, the edges become 2 and 18; the left stroke, centred on 2.5, then covers
    // 0 to 5.
    if (pen && FPen->Style() == psInsideFrame && pw > 1) {
        // The frame lies inside the bounds.
        X1 += pw / 2;
        Y1 += pw / 2;
        X2 -= (pw - 1) / 2;
        Y2 -= (pw - 1) / 2;
    }
    if (FBrush->Style() != bsClear && FPen->Mode() != pmNop) {
        // Without a pen the fill covers the bounds less the last column and row; with one, the inside of the frame.
        const QRect fill =
            pen && pw == 1 ? QRect(X1 + 1, Y1 + 1, X2 - X1 - 2, Y2 - Y1 - 2) : QRect(X1, Y1, X2 - X1 - 1, Y2 - Y1 - 1);
        // With a one-pixel pen, a rectangle two pixels wide or high is all frame and has no inside
        // to fill.
        if (!fill.isEmpty()) {
            p->save();
            PrepareBrush(p);
            p->setPen(Qt::NoPen);
            p->drawRect(fill);
            p->restore();
        }
    }
    if (pen) {
        if (pw == 1) {
            int phase = 0;
            const QColor c = ColorToQColor(FPen->Color());
            const QPoint a(X1, Y1), b(X2 - 1, Y1), cc(X2 - 1, Y2 - 1), d(X1, Y2 - 1);
            // The end is moved one pixel further along the line, because DrawThinLine leaves its
            // end out. For columns 0 to 5 and a single row, the line runs to (5, 0) and paints
            // columns 0 to 4.
            if (X2 - X1 == 1 || Y2 - Y1 == 1) {
                // A degenerate frame is a line, each pixel once.
                DrawThinLine(a, cc + QPoint(X2 - X1 == 1 ? 0 : 1, Y2 - Y1 == 1 ? 0 : 1), c, FPen->Style(), FPen->Mode(),
                             phase);
            } else {
                // The four sides go round in one direction and share a phase. Each leaves its last
                // corner to the next side, so no corner is drawn twice and an xor pen gives an
                // unbroken frame.
                DrawThinLine(a, b, c, FPen->Style(), FPen->Mode(), phase);
                DrawThinLine(b, cc, c, FPen->Style(), FPen->Mode(), phase);
                DrawThinLine(cc, d, c, FPen->Style(), FPen->Mode(), phase);
                DrawThinLine(d, a, c, FPen->Style(), FPen->Mode(), phase);
            }
        } else {
            QPainterPath path;
            path.addRect(QRectF(X1 + 0.5, Y1 + 0.5, X2 - X1 - 1, Y2 - Y1 - 1));
            StrokeQPath(p, path);
        }
    }
    Changed();
}

void TCanvas::RoundRect(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3) {
    QPainter *p = Painter();
    if (!p)
        return;
    Changing();
    // The shape runs through the centres of its first and last pixels, so bounds of 0 to 10 become
    // 0.5 to 9.5.
    const QRectF r = QRectF(QPointF(X1, Y1), QPointF(X2 - 1, Y2 - 1)).normalized().translated(0.5, 0.5);
    QPainterPath path;
    // X3 and Y3 are the full width and height of the corner ellipse, while Qt takes radii, hence
    // the halves.
    path.addRoundedRect(r, X3 / 2.0, Y3 / 2.0);
    if (FBrush->Style() != bsClear && FPen->Mode() != pmNop) {
        p->save();
        PrepareBrush(p);
        p->setPen(Qt::NoPen);
        p->drawPath(path);
        p->restore();
    }
    StrokeQPath(p, path);
    Changed();
}

void TCanvas::Ellipse(Integer X1, Integer Y1, Integer X2, Integer Y2) {
    QPainter *p = Painter();
    if (!p)
        return;
    Changing();
    const QRectF r = QRectF(QPointF(X1, Y1), QPointF(X2 - 1, Y2 - 1)).normalized().translated(0.5, 0.5);
    QPainterPath path;
    path.addEllipse(r);
    if (FBrush->Style() != bsClear && FPen->Mode() != pmNop) {
        p->save();
        PrepareBrush(p);
        p->setPen(Qt::NoPen);
        p->drawPath(path);
        p->restore();
    }
    // No check for a visible pen is needed, since StrokeQPath makes it and returns without
    // drawing.
    StrokeQPath(p, path);
    Changed();
}

namespace {
// Angle in degrees (counter-clockwise from 3 o'clock) of a point seen from the centre of R.
double PointAngle(const QRectF &R, double X, double Y) {
    // The y difference is negated because screen rows grow downwards. Scaling it by width over
    // height turns the direction into the angle Qt uses on an ellipse: in a box 200 by 100, a
    // point 50 right and 25 above the centre gives 45 degrees. The lower bound on the height
    // avoids a division by zero for a flat box.
    const QPointF c = R.center();
    return std::atan2(-(Y - c.y()) * R.width() / std::max(1.0, R.height()), X - c.x()) * 180.0 / M_PI;
}

// Builds the outline from the point (X3, Y3) counter-clockwise to (X4, Y4). Kind 0 leaves the arc
// open, 1 joins its ends with a straight line, and 2 joins them through the centre.
QPainterPath ArcPath(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4, Integer Y4,
                     int Kind) {
    const QRectF r = QRectF(QPointF(X1, Y1), QPointF(X2 - 1, Y2 - 1)).normalized().translated(0.5, 0.5);
    const double a1 = PointAngle(r, X3, Y3), a2 = PointAngle(r, X4, Y4);
    double span = a2 - a1;
    // Keeps the sweep counter-clockwise. From 90 to -90 degrees the difference of -180 becomes
    // 180, the left half. Two equal angles give 360, the whole ellipse.
    if (span <= 0)
        span += 360;
    QPainterPath path;
    if (Kind == 2) { // pie
        path.moveTo(r.center());
        path.arcTo(r, a1, span);
        path.closeSubpath();
    } else {
        path.arcMoveTo(r, a1);
        path.arcTo(r, a1, span);
        if (Kind == 1) // chord
            path.closeSubpath();
    }
    return path;
}
} // namespace

void TCanvas::Arc(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4, Integer Y4) {
    QPainter *p = Painter();
    if (!p)
        return;
    Changing();
    StrokeQPath(p, ArcPath(X1, Y1, X2, Y2, X3, Y3, X4, Y4, 0));
    Changed();
}

void TCanvas::Chord(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4, Integer Y4) {
    QPainter *p = Painter();
    if (!p)
        return;
    Changing();
    // The same path serves the fill and the outline, so both follow exactly the same edge.
    const QPainterPath path = ArcPath(X1, Y1, X2, Y2, X3, Y3, X4, Y4, 1);
    if (FBrush->Style() != bsClear) {
        p->save();
        PrepareBrush(p);
        p->setPen(Qt::NoPen);
        p->drawPath(path);
        p->restore();
    }
    StrokeQPath(p, path);
    Changed();
}

void TCanvas::Pie(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4, Integer Y4) {
    QPainter *p = Painter();
    if (!p)
        return;
    Changing();
    const QPainterPath path = ArcPath(X1, Y1, X2, Y2, X3, Y3, X4, Y4, 2);
    if (FBrush->Style() != bsClear) {
        p->save();
        PrepareBrush(p);
        p->setPen(Qt::NoPen);
        p->drawPath(path);
        p->restore();
    }
    StrokeQPath(p, path);
    Changed();
}

// Tells whether pre-shaped glyphs may be drawn as they are. The device is checked once for each
// painter, but the transform on every call, since it can change while the painter stays the same.
bool TCanvas::ShapesFitPainter(QPainter *P) {
    if (FTextDeviceGeneration != FPainterGeneration) {
        // Shapes are made for the application's default resolution; a printer or a scaled image shapes its own.
        FTextDeviceGeneration = FPainterGeneration;
        FTextDeviceFits = P->device() && P->device()->logicalDpiY() == qt_defaultDpiY() &&
                          P->device()->logicalDpiX() == qt_defaultDpiX();
    }
    // Glyphs placed ahead are exact only where the painter does no more than move them.
    return FTextDeviceFits && P->combinedTransform().type() <= QTransform::TxTranslate;
}

// X and Y give the top left corner of the text cell, not the baseline. Shaped glyph runs are drawn
// directly where nothing about the painter stands in the way; everything else goes through
// drawText between a save and a restore. Both ways use the same colours and the same cell.
void TCanvas::DrawTextAt(int X, int Y, const QString &Text, const QRect *Clip, bool Opaque) {
    QPainter *p = Painter();
    if (!p)
        return;
    const QFont &font = FFont->QtFont();
    const QFontMetrics fm(font);
    const GraphicsText::TShape *shape = GraphicsText::Shape(font, FFont->ShapeKey(), Text, p->layoutDirection());
    // The common case changes only the pen: the text needs no clip of its own, no mirror and no other composition.
    if (shape && shape->Drawable && !Mirrored() && !FOverlay &&
        p->compositionMode() == QPainter::CompositionMode_SourceOver && ShapesFitPainter(p)) {
        const QPointF origin(X, Y + fm.ascent() - shape->Baseline);
        // Anti-aliased edges may reach a little past the outlines' bounds.
        const QRect ink = shape->Ink.translated(origin).toAlignedRect().adjusted(-2, -2, 2, 2);
        // If the ink lies wholly within Clip, clipping would change nothing and the painter's clip
        // can stay untouched. Otherwise the slower way below sets a real clip.
        if (!Clip || shape->Ink.isEmpty() || Clip->contains(ink)) {
            if (Opaque) {
                const QRect cell(X, Y, shape->Width, fm.height());
                const QRect fill = Clip ? cell & *Clip : cell;
                if (!fill.isEmpty())
                    p->fillRect(fill, ColorToQColor(FBkColor));
            }
            if (!shape->Ink.isEmpty()) {
                const QColor color = ColorToQColor(FTextColor);
                const QPen &pen = p->pen();
                // Glyph runs are drawn with the painter's pen. It is replaced just when it
                // differs, and it is not put back afterwards.
                if (pen.style() != Qt::SolidLine || pen.brush().style() != Qt::SolidPattern || pen.color() != color)
                    p->setPen(color);
                for (const QGlyphRun &run : shape->Runs)
                    p->drawGlyphRun(origin, run);
            }
            return;
        }
    }
    // Without a shape the width comes from the font metrics, so text that could not be shaped
    // ahead is still measured and drawn.
    QRect cell(X, Y, shape ? shape->Width : fm.horizontalAdvance(Text), fm.height());
    QRect clip = Clip ? *Clip : QRect();
    p->save();
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (Mirrored()) {
        // Readable text at the mirrored place of its cell.
        cell = MirrorRect(cell);
        if (Clip)
            clip = MirrorRect(clip);
        // A second reflection cancels the mirror, so the letters read normally, while the cell has
        // been moved to its mirrored place. In a width of 100, a cell at 10 that is 30 wide is
        // drawn at 60.
        p->setWorldTransform(QTransform(-1, 0, 0, 1, FMirrorWidth, 0) * p->worldTransform());
    }
    if (Clip)
        p->setClipRect(clip, Qt::IntersectClip);
    if (FOverlay) {
        // Text on the overlay toggles like everything else there.
        p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    }
    // This comes after the overlay's composition is set, so on an overlay the background is xor-ed
    // in as well.
    if (Opaque)
        p->fillRect(cell, ColorToQColor(FBkColor));
    p->setFont(font);
    p->setPen(ColorToQColor(FTextColor));
    p->drawText(QPoint(cell.left(), cell.top() + fm.ascent()), Text);
    p->restore();
}

void TCanvas::TextOut(Integer X, Integer Y, const QString &Text) {
    if (Painter()) {
        Changing();
        DrawTextAt(X, Y, Text, nullptr, FBkMode == OPAQUE);
        Changed();
    }
    // The pen position moves to the end of the text even when there is no painter, so texts
    // written one after another keep their places.
    FPenPos = TPoint{X + TextWidth(Text), Y};
}

void TCanvas::TextRect(const TRect &Rect, Integer X, Integer Y, const QString &Text) {
    QPainter *p = Painter();
    if (!p)
        return;
    Changing();
    const QRect r = RectToQRect(Rect);
    // The whole rectangle is filled here, not just the text cell, so DrawTextAt is told not to
    // fill again. The text itself is clipped to the rectangle.
    if (FBrush->Style() != bsClear) {
        if (p->compositionMode() == QPainter::CompositionMode_SourceOver) {
            p->fillRect(r, ColorToQColor(FBkColor));
        } else {
            p->save();
            p->setCompositionMode(QPainter::CompositionMode_SourceOver);
            p->fillRect(r, ColorToQColor(FBkColor));
            p->restore();
        }
    }
    DrawTextAt(X, Y, Text, &r, false);
    Changed();
}

// Uses the same shaping as the drawing code, so measured and drawn widths go together. No painter
// is needed, so text can be measured before painting starts.
Integer TCanvas::TextWidth(const QString &Text) {
    const QFont &font = FFont->QtFont();
    if (const GraphicsText::TShape *shape = GraphicsText::Shape(font, FFont->ShapeKey(), Text, Qt::LeftToRight))
        return shape->Width;
    return QFontMetrics(font).horizontalAdvance(Text);
}

Integer TCanvas::TextHeight(const QString &Text) {
    return TextExtent(Text).cy;
}

// The height comes from the font alone, so an empty string is as high as any other single line.
TSize TCanvas::TextExtent(const QString &Text) {
    return TSize{TextWidth(Text), QFontMetrics(FFont->QtFont()).height()};
}

void TCanvas::Draw(Integer X, Integer Y, TGraphic *Graphic) {
    if (!Graphic || Graphic->Empty() || !Painter())
        return;
    Changing();
    // The graphic draws itself at its own size: at X = 10 with a width of 32, the right edge is
    // 42.
    Graphic->Draw(this, TRect{X, Y, X + Graphic->Width(), Y + Graphic->Height()});
    Changed();
}

void TCanvas::StretchDraw(const TRect &Rect, TGraphic *Graphic) {
    if (!Graphic || Graphic->Empty() || !Painter())
        return;
    Changing();
    Graphic->Draw(this, Rect);
    Changed();
}

// Composition for a source copy mode; Fill is set for the modes that do not read the source.
QPainter::CompositionMode GraphicsShared::CopyModeComposition(TCopyMode Mode, int &Fill) {
    // Fill tells CopyRect what to paint in place of the source: 1 is white used to invert, 2
    // black, 3 white and 4 the canvas's brush. Zero means that the source pixels are read.
    Fill = 0;
    switch (Mode) {
    case cmSrcInvert:
        return QPainter::RasterOp_SourceXorDestination;
    case cmSrcAnd:
        return QPainter::RasterOp_SourceAndDestination;
    case cmSrcPaint:
        return QPainter::RasterOp_SourceOrDestination;
    case cmNotSrcCopy:
        return QPainter::RasterOp_NotSource;
    case cmMergePaint:
        return QPainter::RasterOp_NotSourceOrDestination;
    case cmSrcErase:
        return QPainter::RasterOp_SourceAndNotDestination;
    case cmNotSrcErase:
        return QPainter::RasterOp_NotSourceAndNotDestination;
    case cmDstInvert:
        Fill = 1;
        return QPainter::RasterOp_NotDestination;
    case cmBlackness:
        Fill = 2;
        return QPainter::CompositionMode_Source;
    case cmWhiteness:
        Fill = 3;
        return QPainter::CompositionMode_Source;
    case cmPatCopy:
        Fill = 4;
        return QPainter::CompositionMode_Source;
    case cmPatInvert:
        Fill = 4;
        return QPainter::RasterOp_SourceXorDestination;
    default:
        // The plain copy and every mode without a case of its own replace the destination pixels.
        return QPainter::CompositionMode_Source;
    }
}
using GraphicsShared::CopyModeComposition;

// Reversed rectangles ask for a flipped picture. The areas are normalized for reading and filling,
// and the flips are applied to the copied image.
void TCanvas::CopyRect(const TRect &Dest, TCanvas *Canvas, const TRect &Source) {
    QPainter *p = Painter();
    if (!p || !Canvas)
        return;
    int fill = 0;
    const QPainter::CompositionMode mode = CopyModeComposition(FCopyMode, fill);
    const QRect dst = RectToQRect(Dest);
    Changing();
    p->save();
    p->setCompositionMode(mode);
    const QRect area = NormalRectToQRect(Dest);
    if (fill == 1)
        p->fillRect(area, Qt::white);
    else if (fill == 2)
        p->fillRect(area, Qt::black);
    else if (fill == 3)
        p->fillRect(area, Qt::white);
    else if (fill == 4)
        p->fillRect(area, FBrush->QtBrush());
    else {
        // The source must be an image device: read its pixels in device coordinates.
        QImage src;
        auto *bc = dynamic_cast<TBitmapCanvas *>(Canvas);
        if (bc && bc->Bitmap() && !Canvas->Painting() && Canvas != this) {
            // A bitmap is read without opening its painter, so it stays unchanged.
            src = bc->Bitmap()->Image().copy(NormalRectToQRect(Source));
            if (Source.Right < Source.Left || Source.Bottom < Source.Top)
                src = src.mirrored(Source.Right < Source.Left, Source.Bottom < Source.Top);
        } else if (QPainter *sp = Canvas->Painter()) {
            // Pixels can be read back from an image device alone. For another device src stays
            // null and nothing is drawn.
            if (sp->device() && sp->device()->devType() == QInternal::Image) {
                const QImage *img = static_cast<const QImage *>(sp->device());
                // The source rectangle is in the source canvas's logical coordinates and must be
                // mapped to image pixels. The copy is a separate image, so a canvas can be copied
                // onto itself even where the areas overlap.
                const QRect srcDev = sp->deviceTransform().mapRect(NormalRectToQRect(Source));
                src = img->copy(srcDev);
                if (Source.Right < Source.Left || Source.Bottom < Source.Top)
                    src = src.mirrored(Source.Right < Source.Left, Source.Bottom < Source.Top);
            }
        }
        // This flip is for a reversed destination: Left 50 and Right 10 give a width of -40. If
        // source and destination are reversed along the same axis, the two flips cancel out.
        if (!src.isNull())
            p->drawImage(NormalRectToQRect(Dest), src.mirrored(dst.width() < 0, dst.height() < 0));
    }
    p->restore();
    Changed();
}

void TCanvas::BrushCopy(const TRect &Dest, TBitmap *Bitmap, const TRect &Source, TColor Color) {
    QPainter *p = Painter();
    if (!p || !Bitmap || Bitmap->Empty())
        return;
    // Works on a converted copy, so the bitmap keeps its pixels. The format needs an alpha
    // channel, because pixels of the key colour are made fully transparent.
    QImage img = Bitmap->Image().copy(RectToQRect(Source)).convertToFormat(QImage::Format_ARGB32);
    const QRgb key = ColorToQColor(Color).rgb() & 0xFFFFFF;
    for (int y = 0; y < img.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key)
                line[x] = 0;
    }
    Changing();
    // The left-out pixels show the brush.
    FillQRect(RectToQRect(Dest), FBrush->QtBrush());
    p->save();
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->drawImage(RectToQRect(Dest), img);
    p->restore();
    Changed();
}

void TCanvas::DrawFocusRect(const TRect &Rect) {
    QPainter *p = Painter();
    if (!p || Rect.Right <= Rect.Left || Rect.Bottom <= Rect.Top)
        return;
    Changing();
    // Every other pixel of the one-pixel frame inverted, the checkerboard anchored at the device origin, each pixel
    // once, so a second call restores the frame.
    const QTransform dt = p->deviceTransform();
    // The parity is taken in device coordinates, so the dots stay on the same grid wherever the
    // canvas origin lies. Device pixel (10, 10) is inverted and (11, 10) is left alone.
    auto devParity = [&](int x, int y) {
        const QPoint d = dt.mapRect(QRect(x, y, 1, 1)).topLeft();
        return ((d.x() + d.y()) & 1) == 0;
    };
    p->save();
    p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    const QColor white(255, 255, 255);
    auto dot = [&](int x, int y) {
        if (devParity(x, y))
            p->fillRect(QRect(x, y, 1, 1), white);
    };
    const int l = Rect.Left, t = Rect.Top, r = Rect.Right - 1, b = Rect.Bottom - 1;
    for (int x = l; x <= r; ++x) {
        dot(x, t);
        // In a rectangle one row high the top and bottom edges are the same pixels; inverting them
        // twice would make the line vanish. The test for r and l below does the same for a single
        // column.
        if (b != t)
            dot(x, b);
    }
    // The corner rows are left out, as the horizontal edges have already covered them.
    for (int y = t + 1; y < b; ++y) {
        dot(l, y);
        if (r != l)
            dot(r, y);
    }
    p->restore();
    Changed();
}

// Reads pixels straight from the device, so it works on images alone and in device coordinates.
// The area is collected first and painted afterwards, which keeps the colour test working on the
// unchanged picture.
void TCanvas::FloodFill(Integer X, Integer Y, TColor Color, TFillStyle FillStyle) {
    QPainter *p = Painter();
    if (!p || !p->device() || p->device()->devType() != QInternal::Image)
        return;
    QImage *img = static_cast<QImage *>(p->device());
    const QPoint start = p->deviceTransform().map(QPoint(X, Y));
    if (!img->rect().contains(start))
        return;
    const QRgb key = ColorToQColor(Color).rgb() & 0xFFFFFF;
    const QRgb fillRgb = ColorToQColor(FBrush->Color()).rgb();
    // With fsSurface the fill spreads over pixels of the given colour. With the other style that
    // colour is the border, and the fill spreads over everything else.
    auto matches = [&](QRgb c) {
        const bool same = (c & 0xFFFFFF) == key;
        return FillStyle == fsSurface ? same : !same;
    };
    // Nothing is done when the start pixel does not qualify or already has the fill colour.
    if (!matches(img->pixel(start)) || (img->pixel(start) & 0xFFFFFF) == (fillRgb & 0xFFFFFF))
        return;
    Changing();
    std::vector<bool> seen(size_t(img->width()) * img->height(), false);
    std::deque<QPoint> todo{start};
    std::vector<QPoint> area;
    while (!todo.empty()) {
        const QPoint q = todo.front();
        todo.pop_front();
        if (!img->rect().contains(q))
            continue;
        const size_t k = size_t(q.y()) * img->width() + q.x();
        // A pixel can be queued by several neighbours, so it is checked when taken out, and the
        // mark ensures it is added to the area once.
        if (seen[k] || !matches(img->pixel(q)))
            continue;
        seen[k] = true;
        area.push_back(q);
        // Spreads to the four direct neighbours, so the fill does not slip through a diagonal gap
        // in a border.
        todo.push_back(q + QPoint(1, 0));
        todo.push_back(q + QPoint(-1, 0));
        todo.push_back(q + QPoint(0, 1));
        todo.push_back(q + QPoint(0, -1));
    }
    p->save();
    // The collected points are device pixels, so the transform must not move them again. Painting
    // through the painter still respects its clip.
    p->resetTransform();
    p->setCompositionMode(QPainter::CompositionMode_Source);
    for (const QPoint &q : area)
        p->fillRect(QRect(q, QSize(1, 1)), QColor::fromRgb(fillRgb));
    p->restore();
    Changed();
}

// Returns -1 when there is no painter, when the device is not an image, or when the mapped point
// lies outside it.
TColor TCanvas::Pixels(Integer X, Integer Y) {
    QPainter *p = Painter();
    if (!p || !p->device() || p->device()->devType() != QInternal::Image)
        return -1;
    const QImage *img = static_cast<const QImage *>(p->device());
    const QPoint d = p->deviceTransform().mapRect(QRect(X, Y, 1, 1)).topLeft();
    if (!img->rect().contains(d))
        return -1;
    return QColorToColor(QColor::fromRgb(img->pixel(d)));
}

void TCanvas::SetPixels(Integer X, Integer Y, TColor Value) {
    QPainter *p = Painter();
    if (!p)
        return;
    Changing();
    p->save();
    p->setCompositionMode(QPainter::CompositionMode_Source);
    // Writing goes through the painter, so it also works on devices that cannot be read back, and
    // the transform and clip apply.
    p->fillRect(QRect(X, Y, 1, 1), ColorToQColor(Value));
    p->restore();
    Changed();
}

TRect TCanvas::ClipRect() {
    QPainter *p = Painter();
    if (!p || !p->device())
        return TRect{0, 0, 0, 0};
    QRect r;
    // The result is in logical coordinates, rounded outwards to whole pixels. Without a clip the
    // whole device is mapped back: for 200 by 100 pixels with the origin moved to (20, 10), the
    // rectangle starts at (-20, -10).
    if (p->hasClipping())
        r = p->clipBoundingRect().toAlignedRect();
    else
        r = p->deviceTransform().inverted().mapRect(QRect(0, 0, p->device()->width(), p->device()->height()));
    return QRectToRect(r);
}

