/*
 * Implements the picture classes: a common graphic base, bitmap, icon and metafile kinds, and a
 * picture holder that owns one graphic of a registered class. Loading takes the rest of a stream,
 * decodes it to a QImage or a size, and keeps the raw bytes so that an unedited picture is saved
 * back exactly as read. Edits to pixels or format drop those bytes, and saving then encodes
 * afresh. Changes pass from the bitmap's canvas to the graphic's OnChange, which the holder binds
 * and forwards to its own. A bitmap's painter has to be released before its image is read or
 * replaced.
 */
#include "platform/vcl/Graphics.h"

#include "platform/classes/Filer.h"
#include "platform/classes/Streams.h"
#include "platform/vcl/GraphicsBytes.h"
#include "platform/vcl/Jpeg.h"

#include <algorithm>
#include <cmath>
#include <deque>

QV_UNIT(Graphics)

using GraphicsShared::CopyModeComposition;

// ---------------------------------------------------------------------------------------------------------------
// TGraphic.

QV_CLASS_IMPL(TGraphic)

namespace {
// Takes everything from the current position to the end, so a caller whose data is followed by
// other data must first cut out its own part, as TBitmap::ReadData does. At or past the end the
// result is an empty array, which the loaders have to handle.
QByteArray ReadRest(TStream *Stream) {
    const Int64 n = Stream->Size() - Stream->Position();
    QByteArray b;
    if (n > 0) {
        b.resize(qsizetype(n));
        Stream->ReadBuffer(b.data(), n);
    }
    return b;
}
void WriteBytes(TStream *Stream, const QByteArray &B) {
    if (!B.isEmpty())
        Stream->WriteBuffer(B.constData(), B.size());
}
} // namespace

void TGraphic::SetTransparent(bool Value) {
    if (Value == FTransparent)
        return;
    FTransparent = Value;
    Changed(this);
}

// Setting the flag goes through Changed and so also fires OnChange; clearing it is silent.
void TGraphic::SetModified(bool Value) {
    if (Value)
        Changed(this);
    else
        FModified = false;
}

void TGraphic::Changed(TObject *) {
    FModified = true;
    OnChange(this);
}

void TGraphic::LoadFromFile(const QString &FileName) {
    TFileStream s(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&s);
}

// The picture is encoded in memory first, so an exception from SaveToStream comes before the
// target file is touched.
void TGraphic::SaveToFile(const QString &FileName) {
    TMemoryStream s;
    SaveToStream(&s);
    SaveBytesToFile(FileName, s.Bytes());
}

void TGraphic::ReadData(TStream *Stream) {
    LoadFromStream(Stream);
}
void TGraphic::WriteData(TStream *Stream) {
    SaveToStream(Stream);
}

// Only graphics of exactly the same class can be equal. Two empty ones are equal, and an empty one
// never equals a filled one; otherwise both are written with WriteData and the bytes compared, so
// equal pixels with different encodings count as different here.
bool TGraphic::Equals(TGraphic *Graphic) {
    if (!Graphic || Graphic->ClassType() != ClassType())
        return false;
    if (Empty() || Graphic->Empty())
        return Empty() == Graphic->Empty();
    TMemoryStream a, b;
    WriteData(&a);
    Graphic->WriteData(&b);
    return a.Bytes() == b.Bytes();
}

// ---------------------------------------------------------------------------------------------------------------
// TBitmap.

QV_CLASS_IMPL(TBitmapCanvas)

void TBitmapCanvas::CreateHandle() {
    if (FBitmap && !FBitmap->FImage.isNull())
        OpenOwnPainter(&FBitmap->MutableImage());
}

// Carries a drawing operation on to the bitmap, which marks itself modified and fires its
// OnChange.
void TBitmapCanvas::Changed() {
    TCanvas::Changed();
    if (FBitmap)
        FBitmap->Changed(this);
}

QV_CLASS_IMPL(TBitmap)

TBitmap::TBitmap() = default;
// The painter has to end before the image it paints on is destroyed.
TBitmap::~TBitmap() {
    if (FCanvas)
        FCanvas->Release();
}

// Ends the painter but keeps the canvas object, so pointers handed out by Canvas() stay valid.
// Call it before FImage is replaced or read.
void TBitmap::ReleaseCanvas() const {
    if (FCanvas)
        FCanvas->Release();
}

// The way to reach the pixels for writing: whoever asks for the image is assumed to change it, so
// the next save encodes it anew instead of writing back the loaded bytes.
QImage &TBitmap::MutableImage() {
    FOriginal.clear();
    return FImage;
}

// Closes this bitmap's own painter as a side effect, even though the method is const. The
// reference is to the live member, so it shows later changes.
const QImage &TBitmap::Image() const {
    ReleaseCanvas();
    return FImage;
}

// Copies a bitmap with its format, palette, transparency and stored file bytes; any other graphic
// is rendered through ToImage and brings only its pixels. Null empties the bitmap, and sources of
// other kinds are left to the base class.
void TBitmap::Assign(TPersistent *Source) {
    if (auto *b = dynamic_cast<TBitmap *>(Source)) {
        if (b == this)
            return;
        ReleaseCanvas();
        // Image() also closes the source's painter, so what was drawn there is complete before the
        // copy.
        FImage = b->Image();
        FEmptyWidth = b->FEmptyWidth;
        FEmptyHeight = b->FEmptyHeight;
        FPixelFormat = b->FPixelFormat;
        FPalette = b->FPalette;
        FTransparentColor = b->FTransparentColor;
        FTransparentMode = b->FTransparentMode;
        FOriginal = b->FOriginal;
        // A changed flag fires OnChange here, and Changed below fires it again, so handlers may
        // run twice; the fields above are already set by the first call.
        SetTransparent(b->Transparent());
        Changed(this);
        return;
    }
    if (auto *g = dynamic_cast<TGraphic *>(Source)) {
        ReleaseCanvas();
        const QImage img = g->ToImage();
        FImage = img.isNull() ? QImage() : img.convertToFormat(QImage::Format_RGB32);
        FEmptyWidth = FEmptyHeight = 0;
        FOriginal.clear();
        Changed(this);
        return;
    }
    // A null source fails both casts above without harm, so this test can come last.
    if (!Source) {
        SetSize(0, 0);
        return;
    }
    TGraphic::Assign(Source);
}

bool TBitmap::Empty() const {
    return FImage.isNull() || FImage.width() == 0 || FImage.height() == 0;
}
Integer TBitmap::Width() const {
    return FImage.isNull() ? FEmptyWidth : FImage.width();
}
Integer TBitmap::Height() const {
    return FImage.isNull() ? FEmptyHeight : FImage.height();
}
void TBitmap::SetWidth(Integer Value) {
    SetSize(Value, Height());
}
void TBitmap::SetHeight(Integer Value) {
    SetSize(Width(), Value);
}

// Negative sizes count as 0. If either side is 0 there is no image, but both numbers are
// remembered: on a 0 x 0 bitmap SetWidth(100) gives 100 x 0, and SetHeight(50) then makes a 100 x
// 50 image. Without that memory, setting the sides one after the other would never produce an
// image.
void TBitmap::SetSize(Integer AWidth, Integer AHeight) {
    AWidth = std::max(0, AWidth);
    AHeight = std::max(0, AHeight);
    if (AWidth == Width() && AHeight == Height())
        return;
    ReleaseCanvas();
    FEmptyWidth = FEmptyHeight = 0;
    if (AWidth == 0 || AHeight == 0) {
        FImage = QImage();
        FEmptyWidth = AWidth;
        FEmptyHeight = AHeight;
    } else {
        // Kept pixels stay; new ones are white, as a new bitmap's are.
        QImage img(AWidth, AHeight, QImage::Format_RGB32);
        img.fill(Qt::white);
        // The inner scope ends the painter before img is handed over to FImage. A smaller new size
        // simply clips the old picture at the right and bottom.
        if (!FImage.isNull()) {
            QPainter p(&img);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(0, 0, FImage);
        }
        FImage = img;
    }
    FOriginal.clear();
    Changed(this);
}

// The pixels stay 32-bit in memory; the format matters when EncodeBmp writes the file, which is
// why the loaded bytes must go.
void TBitmap::SetPixelFormat(TPixelFormat Value) {
    if (Value == FPixelFormat)
        return;
    FPixelFormat = Value;
    FOriginal.clear();
    Changed(this);
}

void TBitmap::SetMonochrome(bool Value) {
    if (Value == Monochrome())
        return;
    SetPixelFormat(Value ? pf1bit : pfDevice);
}

// A fixed colour wins; otherwise the bottom left pixel decides, so the answer can change as the
// picture is painted. An empty bitmap has no such pixel and gives clDefault.
TColor TBitmap::TransparentColor() const {
    if (FTransparentMode == tmFixed && FTransparentColor != clDefault)
        return FTransparentColor;
    if (Empty())
        return clDefault;
    return QColorToColor(QColor::fromRgb(Image().pixel(0, Height() - 1)));
}

// Colour and mode are kept in step: clDefault selects the automatic mode, any other colour the
// fixed one.
void TBitmap::SetTransparentColor(TColor Value) {
    if (Value == FTransparentColor)
        return;
    FTransparentColor = Value;
    FTransparentMode = Value == clDefault ? tmAuto : tmFixed;
    Changed(this);
}

// Works through SetTransparentColor. Switching to fixed freezes the colour that is in effect now,
// so later painting in the bottom left corner no longer alters it; an empty bitmap has no colour
// to freeze.
void TBitmap::SetTransparentMode(TTransparentMode Value) {
    if (Value == FTransparentMode)
        return;
    if (Value == tmAuto)
        SetTransparentColor(clDefault);
    else
        SetTransparentColor(TransparentColor());
}

// Created on first use and owned by the bitmap; callers must not delete it or keep it beyond the
// bitmap's life.
TCanvas *TBitmap::Canvas() {
    if (!FCanvas)
        FCanvas = std::make_unique<TBitmapCanvas>(this);
    return FCanvas.get();
}

void TBitmap::Changed(TObject *Sender) {
    TGraphic::Changed(Sender);
}

// Returns a copy with alpha in which pixels of the transparent colour become fully clear; FImage
// itself is not altered. With transparency off the copy is merely converted.
QImage TBitmap::MaskedImage() const {
    QImage img = Image().convertToFormat(QImage::Format_ARGB32);
    if (!Transparent() || img.isNull())
        return img;
    // The alpha byte is masked off on both sides, so only red, green and blue are compared. The
    // match is exact: a shade one step away stays opaque.
    const QRgb key = ColorToQColor(TransparentColor()).rgb() & 0xFFFFFF;
    for (int y = 0; y < img.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key)
                line[x] = 0;
    }
    return img;
}

QImage TBitmap::ToImage() const {
    return Transparent() ? MaskedImage() : Image();
}

// Stores the pixels as RGB32, which has no alpha, whatever the source format was.
void TBitmap::SetImage(const QImage &Image) {
    ReleaseCanvas();
    FImage = Image.isNull() ? QImage() : Image.convertToFormat(QImage::Format_RGB32);
    FEmptyWidth = FEmptyHeight = 0;
    // The depth is taken from the argument, because FImage is already 32-bit by now. Images of
    // other depths leave the pixel format as it was.
    if (Image.depth() == 1)
        FPixelFormat = pf1bit;
    else if (Image.depth() == 8 && Image.format() == QImage::Format_Indexed8)
        FPixelFormat = pf8bit;
    FOriginal.clear();
    Changed(this);
}

// Drawing a bitmap onto its own canvas is ignored: reading its image would close the very painter
// being drawn with. A transparent bitmap is always blended over the target, so the canvas's copy
// mode applies only to opaque ones.
void TBitmap::Draw(TCanvas *ACanvas, const TRect &Rect) {
    if (!ACanvas || Empty() || ACanvas == FCanvas.get())
        return;
    QPainter *p = ACanvas->Painter();
    if (!p)
        return;
    p->save();
    if (Transparent()) {
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        p->drawImage(RectToQRect(Rect), MaskedImage());
    } else {
        int fill = 0;
        p->setCompositionMode(CopyModeComposition(ACanvas->CopyMode(), fill));
        p->drawImage(RectToQRect(Rect), Image());
    }
    p->restore();
}

void TBitmap::LoadFromStream(TStream *Stream) {
    const QByteArray data = ReadRest(Stream);
    TPixelFormat fmt = pfDevice;
    std::vector<QRgb> pal;
    // Decoded into locals before any member is touched, so data that makes DecodeBmp throw leaves
    // the old picture in place.
    QImage img = DecodeBmp(data, &fmt, &pal);
    ReleaseCanvas();
    FImage = img.convertToFormat(QImage::Format_RGB32);
    FEmptyWidth = FEmptyHeight = 0;
    FPixelFormat = fmt;
    FPalette = pal;
    FOriginal = data;
    Changed(this);
    FOriginal = data;
}

void TBitmap::SaveToStream(TStream *Stream) {
    if (Empty())
        return;
    ReleaseCanvas();
    // Bytes still held from loading are written unchanged, which keeps details of the file that a
    // fresh encoding could lose.
    if (!FOriginal.isEmpty()) {
        WriteBytes(Stream, FOriginal);
        return;
    }
    WriteBytes(Stream, EncodeBmp(FImage, FPixelFormat, FPalette));
}

// Reads the form WriteData produces: a four-byte length and then a BMP file, with length 0 for an
// empty bitmap. The length is checked against what remains in the stream before anything is
// copied.
void TBitmap::ReadData(TStream *Stream) {
    quint32 size = 0;
    Stream->ReadBuffer(&size, 4);
    if (size == 0) {
        SetSize(0, 0);
        return;
    }
    if (Int64(size) > Stream->Size() - Stream->Position())
        InvalidBitmap();
    // LoadFromStream reads to the end of its stream, so it is given one holding just this bitmap;
    // whatever follows in the outer stream stays unread.
    TMemoryStream part;
    part.CopyFrom(Stream, size);
    part.SetPosition(0);
    LoadFromStream(&part);
}

void TBitmap::WriteData(TStream *Stream) {
    TMemoryStream part;
    SaveToStream(&part);
    const quint32 size = quint32(part.Size());
    Stream->WriteBuffer(&size, 4);
    WriteBytes(Stream, part.Bytes());
}

// Unlike the base method this compares pixels, not encoded files, so palette, pixel format and
// transparency settings play no part.
bool TBitmap::Equals(TGraphic *Graphic) {
    auto *b = dynamic_cast<TBitmap *>(Graphic);
    if (!b)
        return false;
    return Image() == b->Image();
}

namespace {
struct ResourceTable {
    std::vector<std::pair<QString, TBitmap::TBitmapPainter>> Items;
    // The pointer leads into the vector and goes stale once RegisterResource adds an entry, so use
    // it at once.
    const TBitmap::TBitmapPainter *Find(const QString &Name) const {
        for (const auto &e : Items)
            if (e.first.compare(Name, Qt::CaseInsensitive) == 0)
                return &e.second;
        return nullptr;
    }
};
// Built on first use, so resources can be registered from static initialisers in any order.
ResourceTable &Resources() {
    static ResourceTable t;
    return t;
}
} // namespace

// Names ignore case, and registering a known name replaces its painter instead of adding a second
// entry.
void TBitmap::RegisterResource(const QString &ResName, TBitmapPainter Painter) {
    auto &items = Resources().Items;
    for (auto &e : items)
        if (e.first.compare(ResName, Qt::CaseInsensitive) == 0) {
            e.second = std::move(Painter);
            return;
        }
    items.emplace_back(ResName, std::move(Painter));
}

bool TBitmap::ResourceExists(const QString &ResName) {
    return Resources().Find(ResName) != nullptr;
}

void TBitmap::LoadFromResourceName(const QString &ResName) {
    const TBitmapPainter *painter = Resources().Find(ResName);
    if (!painter || !*painter)
        throw EResNotFound(QStringLiteral("Resource %1 not found").arg(ResName));
    SetImage((*painter)());
    // SetImage may have picked a 1-bit or 8-bit format from the painted image; a resource bitmap
    // is always given the device format instead.
    FPixelFormat = pfDevice;
}

// ---------------------------------------------------------------------------------------------------------------
// TIcon.

QV_CLASS_IMPL(TIcon)

namespace {
[[noreturn]] void InvalidIcon() {
    throw EInvalidGraphic(QStringLiteral("Icon image is not valid"));
}
} // namespace

void TIcon::Assign(TPersistent *Source) {
    if (auto *i = dynamic_cast<TIcon *>(Source)) {
        FImage = i->FImage;
        FOriginal = i->FOriginal;
        Changed(this);
        return;
    }
    if (auto *g = dynamic_cast<TGraphic *>(Source)) {
        SetImage(g->ToImage());
        return;
    }
    TGraphic::Assign(Source);
}

// Keeps the alpha channel, unlike the bitmap's version, and drops the loaded file bytes so that
// saving encodes this image.
void TIcon::SetImage(const QImage &Image) {
    FImage = Image.isNull() ? QImage() : Image.convertToFormat(QImage::Format_ARGB32);
    FOriginal.clear();
    Changed(this);
}

void TIcon::Draw(TCanvas *ACanvas, const TRect &Rect) {
    QPainter *p = ACanvas ? ACanvas->Painter() : nullptr;
    if (!p || FImage.isNull())
        return;
    p->save();
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->drawImage(RectToQRect(Rect), FImage);
    p->restore();
}

// Picks one entry from the icon or cursor file and decodes it as PNG or as a DIB with a
// transparency mask. The members are set at the end, so invalid data throws and leaves the old
// icon in place.
void TIcon::LoadFromStream(TStream *Stream) {
    const QByteArray data = ReadRest(Stream);
    const uchar *d = reinterpret_cast<const uchar *>(data.constData());
    if (data.size() < 6 || U16(d) != 0 || (U16(d + 2) != 1 && U16(d + 2) != 2))
        InvalidIcon();
    const int count = U16(d + 4);
    // The directory follows the 6-byte header with 16 bytes per entry; checking its full length
    // here makes the reads in the loop below stay inside the data.
    if (count == 0 || data.size() < 6 + 16 * count)
        InvalidIcon();
    // The entry nearest to 32 x 32, the deepest of those.
    int best = -1;
    long bestScore = 0;
    for (int i = 0; i < count; ++i) {
        const uchar *e = d + 6 + 16 * i;
        // A size byte cannot hold 256, so the format stores 0 for it.
        const int w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
        const int bpp = U16(e + 6);
        // Distance from 32 x 32 weighs a thousand times more than depth. A 16 x 16 entry of 32
        // bits scores -(16 + 16) * 1000 + 32 = -31968 and loses to a 32 x 32 entry of 4 bits,
        // which scores 4. On a tie the earlier entry stays.
        const long score = -long(std::abs(w - 32) + std::abs(h - 32)) * 1000 + bpp;
        if (best < 0 || score > bestScore) {
            best = i;
            bestScore = score;
        }
    }
    const uchar *e = d + 6 + 16 * best;
    const quint32 size = U32(e + 8), off = U32(e + 12);
    // The offset is tested first, so the subtraction cannot wrap below zero; adding offset and
    // size instead could overflow 32 bits.
    if (off >= quint32(data.size()) || size > quint32(data.size()) - off)
        InvalidIcon();
    const QByteArray img = data.mid(int(off), int(size));
    QImage out;
    if (img.startsWith("\x89PNG")) {
        out = QImage::fromData(img, "PNG");
        if (out.isNull())
            InvalidIcon();
    } else {
        if (img.size() < 40)
            InvalidIcon();
        const uchar *h = reinterpret_cast<const uchar *>(img.constData());
        // An icon's DIB header counts the colour rows and the mask rows together, so a 32 x 32
        // icon says 64 and half of it is passed to the decoder.
        const int fullH = qint32(U32(h + 8));
        const int w = qint32(U32(h + 4));
        const int bpp = U16(h + 14);
        int bitsOff = 0;
        QImage colour;
        try {
            colour = DecodeDib(img, std::abs(fullH) / 2, nullptr, nullptr, &bitsOff);
        } catch (const EInvalidGraphic &) {
            InvalidIcon();
        }
        out = colour.convertToFormat(QImage::Format_ARGB32);
        const int ih = out.height();
        // A value strictly between 0 and 255 proves that the alpha channel is in use, and the mask
        // is then ignored.
        bool hasAlpha = false;
        if (bpp == 32)
            for (int y = 0; y < ih && !hasAlpha; ++y)
                for (int x = 0; x < w; ++x)
                    if (qAlpha(out.pixel(x, y)) != 0 && qAlpha(out.pixel(x, y)) != 255) {
                        hasAlpha = true;
                        break;
                    }
        if (bpp == 32 && !hasAlpha) {
            // Alpha all 0 or all 255: the mask decides below.
            for (int y = 0; y < ih; ++y)
                for (int x = 0; x < w; ++x)
                    out.setPixel(x, y, out.pixel(x, y) | 0xFF000000u);
        }
        if (!hasAlpha) {
            // Rows are padded to whole 32-bit units: 16 pixels of 4 bits are 64 bits, so 8 bytes,
            // while the mask row of 16 bits still takes 4 bytes. The mask starts right after the
            // last colour row.
            const int xorStride = ((w * bpp + 31) / 32) * 4;
            const int andStride = ((w + 31) / 32) * 4;
            const qint64 andOff = qint64(bitsOff) + qint64(xorStride) * ih;
            // A mask that does not fit in the data is skipped and the pixels stay as decoded.
            if (andOff + qint64(andStride) * ih <= img.size()) {
                for (int y = 0; y < ih; ++y) {
                    // Mask rows are stored bottom up, so picture row 0 is the last one. The
                    // leftmost pixel is the highest bit: x = 10 is bit 5 of byte 1, and a set bit
                    // makes the pixel clear.
                    const uchar *m = h + andOff + qint64(andStride) * (ih - 1 - y);
                    for (int x = 0; x < w; ++x)
                        if ((m[x >> 3] >> (7 - (x & 7))) & 1)
                            out.setPixel(x, y, 0);
                }
            }
        }
    }
    FImage = out;
    Changed(this);
    // Holds the whole file and not just the chosen entry, so saving an unedited icon gives back
    // every size it came with.
    FOriginal = data;
}

// Without loaded bytes it writes an icon file with a single 32-bit entry: directory, DIB header,
// colour rows, then mask. An icon with no image writes nothing.
void TIcon::SaveToStream(TStream *Stream) {
    if (!FOriginal.isEmpty()) {
        WriteBytes(Stream, FOriginal);
        return;
    }
    if (FImage.isNull())
        return;
    const int w = FImage.width(), h = FImage.height();
    QByteArray dib;
    PutU32(dib, 40);
    PutU32(dib, quint32(w));
    // The height is doubled to cover colour and mask rows, the counterpart of the halving in
    // LoadFromStream.
    PutU32(dib, quint32(h * 2));
    PutU16(dib, 1);
    PutU16(dib, 32);
    PutU32(dib, 0);
    const int andStride = ((w + 31) / 32) * 4;
    // Colour bytes plus mask bytes: for 32 x 32 that is 4096 + 4 * 32 = 4224.
    PutU32(dib, quint32(w * 4 * h + andStride * h));
    PutU32(dib, 0);
    PutU32(dib, 0);
    PutU32(dib, 0);
    PutU32(dib, 0);
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            const QRgb c = FImage.pixel(x, y);
            dib.append(char(qBlue(c)));
            dib.append(char(qGreen(c)));
            dib.append(char(qRed(c)));
            dib.append(char(qAlpha(c)));
        }
    // The mask marks only fully clear pixels, for readers that ignore alpha; partly clear ones
    // count as opaque. For x = 10 the bit set is 0x20 in byte 1.
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(andStride, '\0');
        for (int x = 0; x < w; ++x)
            if (qAlpha(FImage.pixel(x, y)) == 0)
                row[x >> 3] = char(uchar(row[x >> 3]) | (0x80 >> (x & 7)));
        dib.append(row);
    }
    QByteArray out;
    PutU16(out, 0);
    PutU16(out, 1);
    PutU16(out, 1);
    // The size byte holds at most 255, so 256 is written as 0, which LoadFromStream turns back
    // into 256.
    out.append(char(w >= 256 ? 0 : w));
    out.append(char(h >= 256 ? 0 : h));
    out.append(char(0));
    out.append(char(0));
    PutU16(out, 1);
    PutU16(out, 32);
    PutU32(out, quint32(dib.size()));
    // The image begins after the 6-byte header and one 16-byte directory entry.
    PutU32(out, 22);
    out.append(dib);
    WriteBytes(Stream, out);
}

// ---------------------------------------------------------------------------------------------------------------
// TMetafile.

QV_CLASS_IMPL(TMetafile)

void TMetafile::Assign(TPersistent *Source) {
    if (auto *m = dynamic_cast<TMetafile *>(Source)) {
        FData = m->FData;
        FWidth = m->FWidth;
        FHeight = m->FHeight;
        FEnhanced = m->FEnhanced;
        Changed(this);
        return;
    }
    TGraphic::Assign(Source);
}

// Changes the reported size only; FData keeps the records and header as loaded, and SaveToStream
// writes them that way.
void TMetafile::SetWidth(Integer Value) {
    if (Value == FWidth)
        return;
    FWidth = Value;
    Changed(this);
}

void TMetafile::SetHeight(Integer Value) {
    if (Value == FHeight)
        return;
    FHeight = Value;
    Changed(this);
}

void TMetafile::Draw(TCanvas *ACanvas, const TRect &Rect) {
    QPainter *p = ACanvas ? ACanvas->Painter() : nullptr;
    if (!p || FData.isEmpty())
        return;
    // Metafile records are not played; a frame with a cross marks the place.
    const QRect r = RectToQRect(Rect);
    p->save();
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->setPen(QPen(QColor(128, 128, 128), 0));
    p->setBrush(Qt::NoBrush);
    // An outline drawn with a thin pen reaches one pixel past the rectangle's width and height, so
    // it is shrunk by one to stay inside.
    p->drawRect(r.adjusted(0, 0, -1, -1));
    p->drawLine(r.topLeft(), r.bottomRight());
    p->drawLine(r.topRight(), r.bottomLeft());
    p->restore();
}

// Only the header is examined, to tell the three kinds of metafile apart and find the size; the
// records are stored untouched.
void TMetafile::LoadFromStream(TStream *Stream) {
    const QByteArray data = ReadRest(Stream);
    const uchar *d = reinterpret_cast<const uchar *>(data.constData());
    if (data.size() >= 40 && U32(d) == 1 && U32(d + 40) == 0x464D4520u) {
        // Enhanced: the bounds in device pixels.
        FEnhanced = true;
        // The bounds include both edges, hence the 1: left 0 and right 99 make a width of 100.
        FWidth = qint32(U32(d + 16)) - qint32(U32(d + 8)) + 1;
        FHeight = qint32(U32(d + 20)) - qint32(U32(d + 12)) + 1;
    } else if (data.size() >= 22 && U32(d) == 0x9AC6CDD7u) {
        // Placeable: the bounding box in units of 1/inch.
        FEnhanced = false;
        // An inch value of 0 would divide by zero, so 1440 units are assumed. The corners are
        // signed 16-bit numbers; a box 2880 units wide at 1440 per inch is two inches, or 192
        // pixels on a 96 dpi screen.
        const int inch = U16(d + 14) ? U16(d + 14) : 1440;
        FWidth = (qint16(U16(d + 10)) - qint16(U16(d + 6))) * ScreenPixelsPerInch / inch;
        FHeight = (qint16(U16(d + 12)) - qint16(U16(d + 8))) * ScreenPixelsPerInch / inch;
    } else if (data.size() >= 18 && (U16(d) == 1 || U16(d) == 2) && U16(d + 2) == 9) {
        // A plain metafile header carries no bounds, so the size stays 0 until set, and ToImage
        // returns a null image until then.
        FEnhanced = false;
        FWidth = FHeight = 0;
    } else {
        throw EInvalidGraphic(QStringLiteral("Metafile is not valid"));
    }
    FData = data;
    Changed(this);
}

void TMetafile::SaveToStream(TStream *Stream) {
    WriteBytes(Stream, FData);
}

// A fully clear image of the right size, as the records are not played.
QImage TMetafile::ToImage() const {
    if (FData.isEmpty() || FWidth <= 0 || FHeight <= 0)
        return QImage();
    QImage img(FWidth, FHeight, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    return img;
}

// ---------------------------------------------------------------------------------------------------------------
// TPicture and the registry of graphic classes.

namespace {
struct FileFormat {
    QString Extension;
    QString Description;
    TGraphicClass Class;
};

// The built-in formats are added on first use, ahead of any registered later. The order matters:
// lookups by extension or class name run from the back, so later registrations win, while
// GraphicExtension runs from the front.
std::vector<FileFormat> &FileFormats() {
    static std::vector<FileFormat> formats = [] {
        std::vector<FileFormat> f;
        f.push_back({QStringLiteral("ico"), QStringLiteral("Icons"), TIcon::ClassInfo()});
        f.push_back({QStringLiteral("bmp"), QStringLiteral("Bitmaps"), TBitmap::ClassInfo()});
        f.push_back({QStringLiteral("emf"), QStringLiteral("Enhanced Metafiles"), TMetafile::ClassInfo()});
        f.push_back({QStringLiteral("wmf"), QStringLiteral("Metafiles"), TMetafile::ClassInfo()});
        f.push_back({QStringLiteral("jpg"), QStringLiteral("JPEG Image File"), TJPEGImage::ClassInfo()});
        f.push_back({QStringLiteral("jpeg"), QStringLiteral("JPEG Image File"), TJPEGImage::ClassInfo()});
        return f;
    }();
    return formats;
}

// Finds the class for a name stored in a picture's stream. It searches the file format list, so a
// class without an entry there is unknown to TPicture::ReadData.
TGraphicClass FindGraphicClassName(const QString &Name) {
    for (auto it = FileFormats().rbegin(); it != FileFormats().rend(); ++it)
        if (it->Class->ClassName().compare(Name, Qt::CaseInsensitive) == 0)
            return it->Class;
    return nullptr;
}
} // namespace

// Throws for a null class, one that is not a graphic, or one that has no creation function; the
// result is never null.
std::unique_ptr<TGraphic> NewGraphic(TGraphicClass GraphicClass) {
    if (!GraphicClass || !GraphicClass->InheritsFrom(TGraphic::ClassInfo()) || !GraphicClass->NewFn())
        throw EInvalidGraphic(QStringLiteral("Invalid graphic format"));
    std::unique_ptr<TObject> obj(GraphicClass->NewInstance());
    auto *g = dynamic_cast<TGraphic *>(obj.get());
    if (!g)
        throw EInvalidGraphic(QStringLiteral("Invalid graphic format"));
    // Ownership passes only after the cast has succeeded, so a failing cast still frees the
    // object.
    obj.release();
    return std::unique_ptr<TGraphic>(g);
}

QV_CLASS_IMPL(TPicture)

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::RegisterFileFormat(const QString &Extension, const QString &Description, TGraphicClass GraphicClass) {
    QString ext = Extension;
    if (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    FileFormats().push_back({ext.toLower(), Description, GraphicClass});
}

// Removes every extension of the class, and with them its name for ReadData.
void TPicture::UnregisterGraphicClass(TGraphicClass GraphicClass) {
    auto &f = FileFormats();
    f.erase(std::remove_if(f.begin(), f.end(), [&](const FileFormat &e) { return e.Class == GraphicClass; }), f.end());
}

TGraphicClass TPicture::FileFormatClass(const QString &Extension) {
    QString ext = Extension;
    if (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    for (auto it = FileFormats().rbegin(); it != FileFormats().rend(); ++it)
        if (it->Extension.compare(ext, Qt::CaseInsensitive) == 0)
            return it->Class;
    return nullptr;
}

// Builds a file dialog filter for the class and its descendants, or for all formats when the class
// is null. One match gives "Icons (*.ico)|*.ico"; two or more are preceded by an "All" entry
// joining the masks, such as "*.jpg;*.jpeg".
QString TPicture::GraphicFilter(TGraphicClass GraphicClass) {
    QStringList all, parts;
    for (const FileFormat &f : FileFormats()) {
        if (GraphicClass && !f.Class->InheritsFrom(GraphicClass))
            continue;
        const QString mask = QStringLiteral("*.") + f.Extension;
        all << mask;
        parts << QStringLiteral("%1 (%2)|%2").arg(f.Description, mask);
    }
    if (all.size() > 1)
        parts.prepend(QStringLiteral("All (%1)|%1").arg(all.join(QLatin1Char(';'))));
    return parts.join(QLatin1Char('|'));
}

// The first entry of exactly this class counts, so with the built-in list a metafile gives "emf"
// and a JPEG image "jpg".
QString TPicture::GraphicExtension(TGraphicClass GraphicClass) {
    for (const FileFormat &f : FileFormats())
        if (f.Class == GraphicClass)
            return f.Extension;
    return QString();
}

void TPicture::Changed(TObject *) {
    OnChange(this);
}

// Takes over the graphic, forgets data kept for an unknown class and binds the new graphic's
// OnChange, without which its edits would go unreported. The previous graphic is destroyed, so
// pointers to it become invalid.
void TPicture::SetOwnedGraphic(std::unique_ptr<TGraphic> Graphic) {
    FUnknownData.clear();
    FGraphic = std::move(Graphic);
    if (FGraphic)
        FGraphic->OnChange.Bind<&TPicture::Changed>(this);
    Changed(this);
}

// The caller keeps its object; the picture holds a copy of the same class. The copy is finished
// before the old graphic goes, so a failing Assign changes nothing.
void TPicture::SetGraphic(TGraphic *Value) {
    if (Value == FGraphic.get())
        return;
    if (!Value) {
        SetOwnedGraphic(nullptr);
        return;
    }
    std::unique_ptr<TGraphic> copy = NewGraphic(Value->ClassType());
    copy->Assign(Value);
    SetOwnedGraphic(std::move(copy));
}

void TPicture::Assign(TPersistent *Source) {
    if (!Source) {
        SetGraphic(nullptr);
    } else if (auto *pic = dynamic_cast<TPicture *>(Source)) {
        SetGraphic(pic->Graphic());
        // Must follow SetGraphic, which clears this field when it replaces the graphic.
        FUnknownData = pic->FUnknownData;
    } else if (auto *g = dynamic_cast<TGraphic *>(Source)) {
        SetGraphic(g);
    } else {
        TPersistent::Assign(Source);
    }
}

void TPicture::AssignTo(TPersistent *Dest) {
    if (auto *g = dynamic_cast<TGraphic *>(Dest)) {
        g->Assign(FGraphic.get());
        return;
    }
    TPersistent::AssignTo(Dest);
}

// Not a plain getter: a graphic of another class, or none, is replaced by a new empty bitmap,
// which loses the old content and fires OnChange. Icon and Metafile work the same way.
TBitmap *TPicture::Bitmap() {
    if (!dynamic_cast<TBitmap *>(FGraphic.get()))
        SetOwnedGraphic(std::make_unique<TBitmap>());
    return static_cast<TBitmap *>(FGraphic.get());
}

TIcon *TPicture::Icon() {
    if (!dynamic_cast<TIcon *>(FGraphic.get()))
        SetOwnedGraphic(std::make_unique<TIcon>());
    return static_cast<TIcon *>(FGraphic.get());
}

TMetafile *TPicture::Metafile() {
    if (!dynamic_cast<TMetafile *>(FGraphic.get()))
        SetOwnedGraphic(std::make_unique<TMetafile>());
    return static_cast<TMetafile *>(FGraphic.get());
}

void TPicture::LoadFromFile(const QString &FileName) {
    const int dot = FileName.lastIndexOf(QLatin1Char('.'));
    const int slash = FileName.lastIndexOf(QLatin1Char('/'));
    // A dot counts only after the last slash: "a.b/pic" has its dot at 1 and its slash at 3, so
    // the extension is empty.
    const QString ext = dot > slash ? FileName.mid(dot + 1) : QString();
    TGraphicClass cls = FileFormatClass(ext);
    if (!cls)
        throw EInvalidGraphic(QStringLiteral("Unknown picture file extension (.%1)").arg(ext));
    // Loaded into a separate object first, so a missing or invalid file leaves the current graphic
    // in place.
    std::unique_ptr<TGraphic> g = NewGraphic(cls);
    g->LoadFromFile(FileName);
    SetOwnedGraphic(std::move(g));
}

void TPicture::SaveToFile(const QString &FileName) {
    if (FGraphic)
        FGraphic->SaveToFile(FileName);
}

// The stream holds a length byte, the class name in Latin-1 and then the graphic's own data, as
// WriteData lays it out.
void TPicture::ReadData(TStream *Stream) {
    Byte len = 0;
    Stream->ReadBuffer(&len, 1);
    QByteArray name(len, '\0');
    if (len)
        Stream->ReadBuffer(name.data(), len);
    const QString className = QString::fromLatin1(name);
    TGraphicClass cls = FindGraphicClassName(className);
    if (!cls) {
        FGraphic.reset();
        // Data of an unknown class is kept whole, with its length byte and name, so that WriteData
        // can pass it on unchanged instead of losing it.
        FUnknownData = QByteArray(1, char(len)) + name;
        const Int64 rest = Stream->Size() - Stream->Position();
        if (rest > 0) {
            QByteArray tail(qsizetype(rest), '\0');
            Stream->ReadBuffer(tail.data(), rest);
            FUnknownData += tail;
        }
        Changed(this);
        return;
    }
    std::unique_ptr<TGraphic> g = NewGraphic(cls);
    g->ReadData(Stream);
    SetOwnedGraphic(std::move(g));
}

void TPicture::WriteData(TStream *Stream) {
    if (!FGraphic && !FUnknownData.isEmpty()) {
        Stream->WriteBuffer(FUnknownData.constData(), FUnknownData.size());
        return;
    }
    // Cut to 255 characters because the length must fit in one byte. With no graphic the name is
    // empty and a single 0 byte is written.
    const QByteArray name = FGraphic ? FGraphic->ClassName().toLatin1().left(255) : QByteArray();
    const Byte len = Byte(name.size());
    Stream->WriteBuffer(&len, 1);
    if (len)
        Stream->WriteBuffer(name.constData(), len);
    if (FGraphic)
        FGraphic->WriteData(Stream);
}

void TPicture::DefineProperties(TFiler *Filer) {
    TPersistent::DefineProperties(Filer);
    bool hasData = FGraphic != nullptr || !FUnknownData.isEmpty();
    // With an ancestor picture the data is stored only where it differs: when just one of the two
    // has a graphic, or when Equals finds the two unlike.
    if (auto *a = dynamic_cast<TPicture *>(Filer->Ancestor())) {
        if (!a->FGraphic)
            hasData = FGraphic != nullptr;
        else
            hasData = !FGraphic || !a->FGraphic->Equals(FGraphic.get());
    }
    Filer->DefineBinaryProperty(
        QStringLiteral("Data"), [this](TStream &S) { ReadData(&S); }, [this](TStream &S) { WriteData(&S); }, hasData);
}

// This list is separate from FileFormats, so a graphic class added here does not gain a file
// extension or become readable by TPicture::ReadData.
void RegisterGraphicsClasses() {
    RegisterClasses({TBitmap::ClassInfo(), TIcon::ClassInfo(), TMetafile::ClassInfo(), TJPEGImage::ClassInfo(),
                     TPicture::ClassInfo(), TFont::ClassInfo(), TPen::ClassInfo(), TBrush::ClassInfo()});
}
