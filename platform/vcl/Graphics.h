#pragma once
// Fonts, pens, brushes, the canvas over QPainter, and the picture classes (bitmap, icon, metafile, the picture
// holder with its registry of graphic classes by file extension).
#include "platform/classes/Classes.h"
#include "platform/classes/Colors.h"
#include "platform/rtl/Types.h"
#include "platform/vcl/SysMetrics.h"

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRegion>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

class TCanvas;
class TBitmap;
class TGraphic;

// The Win32-style calls take the canvas itself as their device context.
using HDC = TCanvas *;

inline QRect RectToQRect(const TRect &R) {
    return QRect(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
}
// The same pixels whichever way round the corners are given.
inline QRect NormalRectToQRect(const TRect &R) {
    return QRect(std::min(R.Left, R.Right), std::min(R.Top, R.Bottom), std::abs(R.Right - R.Left),
                 std::abs(R.Bottom - R.Top));
}
inline TRect QRectToRect(const QRect &R) {
    return TRect{R.left(), R.top(), R.left() + R.width(), R.top() + R.height()};
}

QV_ENUM(TFontStyle, fsBold, fsItalic, fsUnderline, fsStrikeOut)
QV_SET(TFontStyles, TFontStyle)
QV_ENUM(TFontPitch, fpDefault, fpVariable, fpFixed)
QV_ENUM(TPenStyle, psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame)
QV_ENUM(TPenMode, pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot, pmMergeNotPen,
        pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor)
QV_ENUM(TBrushStyle, bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross)
QV_ENUM(TTransparentMode, tmAuto, tmFixed)
QV_ENUM(TPixelFormat, pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom)
QV_ENUM(TFillStyle, fsSurface, fsBorder)

// Raster operations of CopyRect / PatBlt (the Win32 values).
using TCopyMode = LongInt;
constexpr TCopyMode cmBlackness = 0x00000042;
constexpr TCopyMode cmDstInvert = 0x00550009;
constexpr TCopyMode cmMergeCopy = 0x00C000CA;
constexpr TCopyMode cmMergePaint = 0x00BB0226;
constexpr TCopyMode cmNotSrcCopy = 0x00330008;
constexpr TCopyMode cmNotSrcErase = 0x001100A6;
constexpr TCopyMode cmPatCopy = 0x00F00021;
constexpr TCopyMode cmPatInvert = 0x005A0049;
constexpr TCopyMode cmPatPaint = 0x00FB0A09;
constexpr TCopyMode cmSrcAnd = 0x008800C6;
constexpr TCopyMode cmSrcCopy = 0x00CC0020;
constexpr TCopyMode cmSrcErase = 0x00440328;
constexpr TCopyMode cmSrcInvert = 0x00660046;
constexpr TCopyMode cmSrcPaint = 0x00EE0086;
constexpr TCopyMode cmWhiteness = 0x00FF0062;

// ---------------------------------------------------------------------------------------------------------------
// Graphics objects: a change notifies OnChange (the owning canvas or control listens).
class TGraphicsObject : public TPersistent {
    QV_OBJECT(TGraphicsObject, TPersistent)
public:
    TNotifyEvent OnChange;

protected:
    virtual void Changed();
};

class TFont : public TGraphicsObject {
    QV_OBJECT(TFont, TGraphicsObject)
public:
    TFont();
    void Assign(TPersistent *Source) override;

    const QString &Name() const { return FName; }
    void SetName(const QString &Value);
    // Points at PixelsPerInch; setting it sets Height = -round(Size * PixelsPerInch / 72).
    Integer Size() const;
    void SetSize(Integer Value);
    // Negative: character height in pixels; positive: cell height (character + internal leading).
    Integer Height() const { return FHeight; }
    void SetHeight(Integer Value);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TFontCharset Charset() const { return FCharset; }
    void SetCharset(TFontCharset Value);
    TFontPitch Pitch() const { return FPitch; }
    void SetPitch(TFontPitch Value);
    Integer PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(Integer Value) { FPixelsPerInch = Value > 0 ? Value : ScreenPixelsPerInch; }

    // Every attribute equal (name case-insensitively).
    bool SameAs(const TFont *Other) const;
    // The Qt font this system draws with: the mapped family and the pixel size of Height.
    const QFont &QtFont() const;
    // Names QtFont() for the shaped-text cache (fonts that shape alike share it); -1 where texts are not kept.
    int ShapeKey() const;

protected:
    void Changed() override;

private:
    QString FName;
    Integer FHeight;
    TFontStyles FStyle;
    TColor FColor = clWindowText;
    TFontCharset FCharset = DEFAULT_CHARSET;
    TFontPitch FPitch = fpDefault;
    Integer FPixelsPerInch = ScreenPixelsPerInch;
    mutable QFont FQtFont;
    mutable bool FQtFontValid = false;
    mutable int FShapeKey = -1;
    mutable bool FShapeKeyValid = false;
};

class TPen : public TGraphicsObject {
    QV_OBJECT(TPen, TGraphicsObject)
public:
    TPen() = default;
    void Assign(TPersistent *Source) override;

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    Integer Width() const { return FWidth; }
    void SetWidth(Integer Value);
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle Value);
    TPenMode Mode() const { return FMode; }
    void SetMode(TPenMode Value);

private:
    TColor FColor = clBlack;
    Integer FWidth = 1;
    TPenStyle FStyle = psSolid;
    TPenMode FMode = pmCopy;
};

class TBrush : public TGraphicsObject {
    QV_OBJECT(TBrush, TGraphicsObject)
public:
    TBrush();
    ~TBrush() override;
    void Assign(TPersistent *Source) override;

    TColor Color() const { return FColor; }
    // A colour makes a bsClear brush solid, as the class library does.
    void SetColor(TColor Value);
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle Value);
    // A pattern brush: the bitmap is copied; nil returns to Color/Style.
    TBitmap *Bitmap() const { return FBitmap.get(); }
    void SetBitmap(TBitmap *Value);

    // The Qt brush for a fill whose pattern is anchored at Origin (device coordinates).
    QBrush QtBrush(QPoint Origin = QPoint()) const;

private:
    TColor FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
    std::unique_ptr<TBitmap> FBitmap;
};

// ---------------------------------------------------------------------------------------------------------------
// Exclusive-or drawing outside paint: a control keeps one overlay; a canvas begun on it turns every pen mode into an
// exclusive-or mask, and the control's paint composes the overlay over what it painted. Drawing the same figure twice
// removes it, however often the control repaints in between.
class TXorOverlay {
public:
    void Resize(QSize Size);
    QSize Size() const { return FImage.size(); }
    // Nothing is toggled on (the answer is kept until the image is handed out for drawing again).
    bool Empty() const;
    void Clear();
    QImage &Image() {
        FEmptyKnown = false;
        return FImage;
    }
    const QImage &ConstImage() const { return FImage; }
    // Drawing went to the image: emptiness must be looked at again.
    void Touched() { FEmptyKnown = false; }
    // Applies the overlay to what the painter has painted (raster devices).
    void Compose(QPainter *Painter, const QRect &Clip = QRect()) const;

private:
    QImage FImage;
    mutable bool FEmptyKnown = false;
    mutable bool FEmpty = true;
};

// Background modes of the Win32 text calls.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// ---------------------------------------------------------------------------------------------------------------
// The canvas: a QPainter plus the device-context state of the Win32 calls (text and background colour, background
// mode, brush origin, pen position). It is attached to a painter for the length of a paint (BeginPaint/EndPaint), or
// opens its own painter on demand (a bitmap's canvas: CreateHandle).
class TCanvas : public TPersistent {
    QV_OBJECT(TCanvas, TPersistent)
public:
    TCanvas();
    ~TCanvas() override;

    // Attaches the canvas to a painter that is already active (a control's paint event). Clip, when valid, is the
    // area being painted; the painter's state is saved and restored by EndPaint.
    void BeginPaint(QPainter *Painter, const QRect &Clip = QRect());
    // As BeginPaint, on a control's exclusive-or overlay (outside paint); the painter is the canvas's own.
    void BeginOverlay(TXorOverlay *Overlay);
    void EndPaint();
    bool Painting() const { return FPainter != nullptr; }
    // Changes whenever the canvas starts on another painter (state saved on an earlier one cannot be restored).
    Integer PainterGeneration() const { return FPainterGeneration; }

    TFont *Font() const { return FFont.get(); }
    void SetFont(TFont *Value) { FFont->Assign(Value); }
    TPen *Pen() const { return FPen.get(); }
    void SetPen(TPen *Value) { FPen->Assign(Value); }
    TBrush *Brush() const { return FBrush.get(); }
    void SetBrush(TBrush *Value) { FBrush->Assign(Value); }
    TPoint PenPos() const { return FPenPos; }
    void SetPenPos(TPoint Value) { FPenPos = Value; }
    TCopyMode CopyMode() const { return FCopyMode; }
    void SetCopyMode(TCopyMode Value) { FCopyMode = Value; }

    // The device context of the Win32-style calls; a bitmap canvas opens its painter here.
    HDC Handle();
    bool HandleAllocated() const { return FPainter != nullptr; }
    // The active painter (opened on demand); null when the canvas has no device.
    QPainter *Painter();

    void Arc(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4, Integer Y4);
    void Chord(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4, Integer Y4);
    void Pie(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4, Integer Y4);
    void Ellipse(Integer X1, Integer Y1, Integer X2, Integer Y2);
    void Ellipse(const TRect &R) { Ellipse(R.Left, R.Top, R.Right, R.Bottom); }
    void FillRect(const TRect &R);
    // One pixel wide, with the brush colour: columns L and R-1, rows T and B-1.
    void FrameRect(const TRect &R);
    void Rectangle(Integer X1, Integer Y1, Integer X2, Integer Y2);
    void Rectangle(const TRect &R) { Rectangle(R.Left, R.Top, R.Right, R.Bottom); }
    void RoundRect(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3);
    void MoveTo(Integer X, Integer Y);
    // From the pen position to (X, Y), the end point not drawn; the pen position becomes (X, Y).
    void LineTo(Integer X, Integer Y);
    // Joined segments, the last point not drawn; the pen position is not changed.
    void Polyline(const std::vector<TPoint> &Points);
    void Polygon(const std::vector<TPoint> &Points);
    void TextOut(Integer X, Integer Y, const QString &Text);
    // Text at (X, Y) clipped to Rect; the whole Rect is filled with the brush first unless the brush is clear.
    void TextRect(const TRect &Rect, Integer X, Integer Y, const QString &Text);
    Integer TextWidth(const QString &Text);
    Integer TextHeight(const QString &Text);
    TSize TextExtent(const QString &Text);
    void Draw(Integer X, Integer Y, TGraphic *Graphic);
    void StretchDraw(const TRect &Rect, TGraphic *Graphic);
    // A rectangle of another canvas, stretched, combined through CopyMode.
    void CopyRect(const TRect &Dest, TCanvas *Canvas, const TRect &Source);
    // Bitmap drawn with the pixels of one colour left out (the class library's BrushCopy).
    void BrushCopy(const TRect &Dest, TBitmap *Bitmap, const TRect &Source, TColor Color);
    // Exclusive-or dotted frame; drawing it again removes it.
    void DrawFocusRect(const TRect &Rect);
    void FloodFill(Integer X, Integer Y, TColor Color, TFillStyle FillStyle);

    // -1 (CLR_INVALID) outside the device or when the device cannot be read back.
    TColor Pixels(Integer X, Integer Y);
    void SetPixels(Integer X, Integer Y, TColor Value);
    // The clip box in logical coordinates: the device bounds when nothing clips.
    TRect ClipRect();

    // Re-applies the tools after the device context was changed behind the canvas's back.
    void Refresh();
    void Lock();
    bool TryLock();
    void Unlock();
    Integer LockCount() const { return FLockCount; }

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

    // Device-context state of the Win32-style calls.
    TColor TextColor() const { return FTextColor; }
    void SetTextColor(TColor Value) { FTextColor = Value; }
    TColor BkColor() const { return FBkColor; }
    void SetBkColor(TColor Value) { FBkColor = Value; }
    int BkMode() const { return FBkMode; }
    void SetBkMode(int Value) { FBkMode = Value; }
    QPoint BrushOrigin() const { return FBrushOrigin; }
    void SetBrushOrigin(QPoint Value) { FBrushOrigin = Value; }
    // The device's size in pixels (0 x 0 without a device).
    QSize DeviceSize();
    // True when drawing goes to an exclusive-or overlay.
    bool OnOverlay() const { return FOverlay != nullptr; }

    // Right-to-left layout: x maps to Width - 1 - x for figures; text stays readable in its mirrored place.
    void SetMirrored(bool Value, Integer Width);
    bool Mirrored() const { return FMirrorWidth >= 0; }
    Integer MirrorWidth() const { return FMirrorWidth; }
    // Logical rectangle to where it lies on the device in mirrored layout (unchanged otherwise).
    QRect MirrorRect(const QRect &R) const;

    // Drawing helpers the Win32-style calls share.
    void ApplyPenMode(QPainter *P, TPenMode Mode) const;
    void FillQRect(const QRect &R, const QBrush &Brush, TPenMode Mode = pmCopy);
    // A one-pixel line in the pen's style, end point excluded; Phase carries the dash pattern across segments.
    void DrawThinLine(QPoint From, QPoint To, const QColor &Color, TPenStyle Style, TPenMode Mode, int &Phase);
    // Text with its top-left cell corner at (X, Y), the device-context colours and background mode.
    void DrawTextAt(int X, int Y, const QString &Text, const QRect *Clip, bool Opaque);

protected:
    virtual void CreateHandle();
    // Closes a painter the canvas opened itself.
    void FreeHandle();
    // A painter the canvas opened itself on Device (bitmaps); EndPaint/FreeHandle close it.
    void OpenOwnPainter(QPaintDevice *Device);
    virtual void Changing();
    virtual void Changed();

private:
    void FontChanged(TObject *Sender);
    void BrushChanged(TObject *Sender);
    void PrepareBrush(QPainter *P);
    bool PenVisible() const { return FPen->Style() != psClear && FPen->Mode() != pmNop; }
    void StrokeQPath(QPainter *P, const QPainterPath &Path);
    // True when shaped texts can go straight to this painter (default resolution, no more than a translation).
    bool ShapesFitPainter(QPainter *P);

    std::unique_ptr<TFont> FFont;
    std::unique_ptr<TPen> FPen;
    std::unique_ptr<TBrush> FBrush;
    TPoint FPenPos{0, 0};
    TCopyMode FCopyMode = cmSrcCopy;
    QPainter *FPainter = nullptr;
    std::unique_ptr<QPainter> FOwnPainter;
    bool FSavedState = false;
    TXorOverlay *FOverlay = nullptr;
    Integer FLockCount = 0;
    TColor FTextColor = clWindowText;
    TColor FBkColor = clWhite;
    int FBkMode = OPAQUE;
    QPoint FBrushOrigin;
    Integer FMirrorWidth = -1;
    Integer FPainterGeneration = 0;
    Integer FTextDeviceGeneration = -1;
    bool FTextDeviceFits = false;
};

// ---------------------------------------------------------------------------------------------------------------
// Graphics: pictures that draw themselves on a canvas and stream their own bytes.
class TGraphic : public TPersistent {
    QV_OBJECT(TGraphic, TPersistent)
public:
    TGraphic() = default;

    virtual bool Empty() const = 0;
    virtual Integer Width() const = 0;
    virtual Integer Height() const = 0;
    virtual void SetWidth(Integer Value) = 0;
    virtual void SetHeight(Integer Value) = 0;
    bool Transparent() const { return FTransparent; }
    virtual void SetTransparent(bool Value);
    bool Modified() const { return FModified; }
    void SetModified(bool Value);

    // Drawn into Rect (stretched to it).
    virtual void Draw(TCanvas *ACanvas, const TRect &Rect) = 0;
    // Reads the graphic from the stream's position to its end.
    virtual void LoadFromStream(TStream *Stream) = 0;
    virtual void SaveToStream(TStream *Stream) = 0;
    // EFOpenError / EFCreateError from the file stream.
    virtual void LoadFromFile(const QString &FileName);
    virtual void SaveToFile(const QString &FileName);
    // The picture as an image (for drawing and for copying between graphic classes).
    virtual QImage ToImage() const = 0;

    TNotifyEvent OnChange;
    TNotifyEvent OnProgress;

protected:
    virtual void Changed(TObject *Sender);
    // The picture's stored form: the bytes SaveToStream writes (used by the "Data" property).
    friend class TPicture;
    virtual void ReadData(TStream *Stream);
    virtual void WriteData(TStream *Stream);
    virtual bool Equals(TGraphic *Graphic);

private:
    bool FTransparent = false;
    bool FModified = false;
};

using TGraphicClass = TClass;

// The canvas of a bitmap: opens its painter on the bitmap's image when drawing starts.
class TBitmapCanvas : public TCanvas {
    QV_OBJECT(TBitmapCanvas, TCanvas)
public:
    explicit TBitmapCanvas(TBitmap *Bitmap = nullptr) : FBitmap(Bitmap) {}
    TBitmap *Bitmap() const { return FBitmap; }
    // Ends the painter so the image can be read, resized or copied.
    void Release() { FreeHandle(); }

protected:
    void CreateHandle() override;
    void Changed() override;

private:
    TBitmap *FBitmap;
};

class TBitmap : public TGraphic {
    QV_OBJECT(TBitmap, TGraphic)
public:
    TBitmap();
    ~TBitmap() override;
    void Assign(TPersistent *Source) override;

    bool Empty() const override;
    Integer Width() const override;
    Integer Height() const override;
    void SetWidth(Integer Value) override;
    void SetHeight(Integer Value) override;
    void SetSize(Integer AWidth, Integer AHeight);
    TPixelFormat PixelFormat() const { return FPixelFormat; }
    void SetPixelFormat(TPixelFormat Value);
    bool Monochrome() const { return FPixelFormat == pf1bit; }
    void SetMonochrome(bool Value);

    // Transparent colour: the bottom-left pixel (tmAuto) or the one set (tmFixed; setting it selects tmFixed).
    TColor TransparentColor() const;
    void SetTransparentColor(TColor Value);
    TTransparentMode TransparentMode() const { return FTransparentMode; }
    void SetTransparentMode(TTransparentMode Value);

    TCanvas *Canvas();
    void Draw(TCanvas *ACanvas, const TRect &Rect) override;
    void LoadFromStream(TStream *Stream) override;
    void SaveToStream(TStream *Stream) override;
    QImage ToImage() const override;

    // The pixels (32-bit, opaque). The canvas's painter is ended first.
    const QImage &Image() const;
    // Replaces the pixels (any format); pixel format follows the image's depth.
    void SetImage(const QImage &Image);
    // Copy of the pixels with the transparent colour made fully transparent (when Transparent).
    QImage MaskedImage() const;

    // From the table of bitmaps this system draws itself; EResNotFound "Resource %s not found" when unknown.
    void LoadFromResourceName(const QString &ResName);
    void Dormant() {}
    void FreeImage() {}

    // The bitmap table: units register the bitmaps they draw, by name (case-insensitive).
    using TBitmapPainter = std::function<QImage()>;
    static void RegisterResource(const QString &ResName, TBitmapPainter Painter);
    static bool ResourceExists(const QString &ResName);

protected:
    void Changed(TObject *Sender) override;
    bool Equals(TGraphic *Graphic) override;
    // Stored form: a 32-bit byte count, then the bitmap file.
    void ReadData(TStream *Stream) override;
    void WriteData(TStream *Stream) override;

private:
    friend class TBitmapCanvas;
    void ReleaseCanvas() const;
    QImage &MutableImage();

    mutable QImage FImage; // Format_RGB32
    // The size of a bitmap without pixels (one side 0), so that setting Width and then Height makes the image.
    Integer FEmptyWidth = 0;
    Integer FEmptyHeight = 0;
    TPixelFormat FPixelFormat = pfDevice;
    std::vector<QRgb> FPalette; // kept for the indexed formats when saving
    TColor FTransparentColor = clDefault;
    TTransparentMode FTransparentMode = tmAuto;
    std::unique_ptr<TBitmapCanvas> FCanvas;
    QByteArray FOriginal; // the bytes read, written back unchanged while nothing changed
};

QV_DECLARE_EXCEPTION(EResNotFound, Exception)

class TIcon : public TGraphic {
    QV_OBJECT(TIcon, TGraphic)
public:
    TIcon() = default;
    void Assign(TPersistent *Source) override;

    bool Empty() const override { return FImage.isNull(); }
    Integer Width() const override { return FImage.isNull() ? 32 : FImage.width(); }
    Integer Height() const override { return FImage.isNull() ? 32 : FImage.height(); }
    // Icons have the size of their image; setting it is ignored.
    void SetWidth(Integer) override {}
    void SetHeight(Integer) override {}
    void Draw(TCanvas *ACanvas, const TRect &Rect) override;
    void LoadFromStream(TStream *Stream) override;
    void SaveToStream(TStream *Stream) override;
    QImage ToImage() const override { return FImage; }
    // An icon from any image (alpha kept).
    void SetImage(const QImage &Image);

private:
    QImage FImage; // ARGB32
    QByteArray FOriginal;
};

// Kept as data: the bytes are stored and written back; drawn as a placeholder frame.
class TMetafile : public TGraphic {
    QV_OBJECT(TMetafile, TGraphic)
public:
    TMetafile() = default;
    void Assign(TPersistent *Source) override;

    bool Empty() const override { return FData.isEmpty(); }
    Integer Width() const override { return FWidth; }
    Integer Height() const override { return FHeight; }
    void SetWidth(Integer Value) override;
    void SetHeight(Integer Value) override;
    bool Enhanced() const { return FEnhanced; }
    void Draw(TCanvas *ACanvas, const TRect &Rect) override;
    void LoadFromStream(TStream *Stream) override;
    void SaveToStream(TStream *Stream) override;
    QImage ToImage() const override;
    const QByteArray &Data() const { return FData; }

private:
    QByteArray FData;
    Integer FWidth = 0;
    Integer FHeight = 0;
    bool FEnhanced = true;
};

// ---------------------------------------------------------------------------------------------------------------
// The picture: holds one graphic of any registered class.
class TPicture : public TPersistent {
    QV_OBJECT(TPicture, TPersistent)
public:
    TPicture();
    ~TPicture() override;
    void Assign(TPersistent *Source) override;

    TGraphic *Graphic() const { return FGraphic.get(); }
    // A copy of Value (of Value's class); nil empties the picture.
    void SetGraphic(TGraphic *Value);
    // The graphic as a bitmap: a non-bitmap graphic is replaced by an empty bitmap, as the class library does.
    TBitmap *Bitmap();
    void SetBitmap(TBitmap *Value) { SetGraphic(Value); }
    TIcon *Icon();
    void SetIcon(TIcon *Value) { SetGraphic(Value); }
    TMetafile *Metafile();
    Integer Width() const { return FGraphic ? FGraphic->Width() : 0; }
    Integer Height() const { return FGraphic ? FGraphic->Height() : 0; }

    // By extension; EInvalidGraphic "Unknown picture file extension (.%s)" when none is registered.
    void LoadFromFile(const QString &FileName);
    void SaveToFile(const QString &FileName);

    // The "Data" property: the graphic's class name as a short string, then its bytes.
    void DefineProperties(TFiler *Filer) override;
    void ReadData(TStream *Stream);
    void WriteData(TStream *Stream);

    // Graphic classes by extension (without the dot, case-insensitive); later registrations win.
    static void RegisterFileFormat(const QString &Extension, const QString &Description, TGraphicClass GraphicClass);
    static void UnregisterGraphicClass(TGraphicClass GraphicClass);
    static TGraphicClass FileFormatClass(const QString &Extension);
    // "All (*.bmp;*.jpg)|*.bmp;*.jpg|Bitmaps (*.bmp)|*.bmp|..." for the open dialogs.
    static QString GraphicFilter(TGraphicClass GraphicClass);
    static QString GraphicExtension(TGraphicClass GraphicClass);

    TNotifyEvent OnChange;

protected:
    void AssignTo(TPersistent *Dest) override;
    virtual void Changed(TObject *Sender);

private:
    void SetOwnedGraphic(std::unique_ptr<TGraphic> Graphic);
    std::unique_ptr<TGraphic> FGraphic;
    // "Data" of a graphic class this program does not know: written back unchanged until a graphic is set.
    QByteArray FUnknownData;
};

QV_DECLARE_EXCEPTION(EInvalidGraphic, Exception)
QV_DECLARE_EXCEPTION(EInvalidGraphicOperation, Exception)

// Puts the picture classes (TBitmap, TIcon, TMetafile, TJPEGImage, TPicture, TFont, TPen, TBrush) into the class
// registry, so streams naming them find them. Safe to call more than once.
void RegisterGraphicsClasses();

// A new graphic of the class (EInvalidGraphic when the class is not a graphic).
std::unique_ptr<TGraphic> NewGraphic(TGraphicClass GraphicClass);

// Bitmap file codec (BITMAPFILEHEADER + DIB). Read: 1/4/8/16/24/32 bits, RLE4/RLE8, bottom-up or top-down;
// EInvalidGraphic "Bitmap image is not valid" on malformed data.
QImage DecodeBmp(const QByteArray &Data, TPixelFormat *Format = nullptr, std::vector<QRgb> *Palette = nullptr);
// A DIB without the file header (as inside icons); Height may count the mask too.
QImage DecodeDib(const QByteArray &Dib, int HeightOverride, TPixelFormat *Format = nullptr,
                 std::vector<QRgb> *Palette = nullptr, int *BitsOffset = nullptr);
// Writes an uncompressed bitmap file in the pixel format (pf1bit/pf4bit/pf8bit use Palette or build one).
QByteArray EncodeBmp(const QImage &Image, TPixelFormat Format, const std::vector<QRgb> &Palette = {});
