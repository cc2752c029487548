/*
 * Keeps a list of equally sized images, with transparency in the alpha channel, and draws, edits
 * and streams them. Bitmaps come in as horizontal strips through Split, which turns a mask or key
 * colour into alpha; icons are scaled to the list's size. Changes to the list end in Change, which
 * fires OnChange or, during an update, leaves that to EndUpdate. Drawing works on copies, so
 * styles never alter the stored pixels. ReadData and WriteData share one layout, a small header
 * followed by a tiled bitmap and an optional mask bitmap, and must be changed together.
 */
#include "platform/vcl/ImgList.h"

#include "platform/classes/Filer.h"
#include "platform/classes/Streams.h"
#include "platform/rtl/Exceptions.h"
#include "platform/vcl/GraphicsBytes.h"

#include <algorithm>

QV_UNIT(ImgList)

QV_PUBLISHED(TCustomImageList) {}

QV_PUBLISHED(TImageList) {
    P.Int("AllocBy", &TImageList::AllocBy, &TImageList::SetAllocBy, 4);
    P.Ord("BlendColor", TypeInfo_TColor(), &TImageList::BlendColor, &TImageList::SetBlendColor, clNone);
    P.Ord("BkColor", TypeInfo_TColor(), &TImageList::BkColor, &TImageList::SetBkColor, clNone);
    P.Enum("DrawingStyle", &TImageList::DrawingStyle, &TImageList::SetDrawingStyle, dsNormal);
    // Height and Width end in SetSize, which drops the images when the size really changes, so a
    // new size that arrived after the image data would discard it.
    P.Int("Height", &TImageList::Height, &TImageList::SetHeight, 16);
    P.Enum("ImageType", &TImageList::ImageType, &TImageList::SetImageType, itImage);
    P.Bool("Masked", &TImageList::Masked, &TImageList::SetMasked, true);
    P.Bool("ShareImages", &TImageList::ShareImages, &TImageList::SetShareImages, false);
    P.Int("Width", &TImageList::Width, &TImageList::SetWidth, 16);
    P.Event("OnChange", &TImageList::OnChange);
}

namespace {
// Being noreturn, it lets the stream checks below end in a plain call, with the compiler knowing
// that nothing after it runs.
[[noreturn]] void InvalidImageList() {
    throw EInvalidOperation(QStringLiteral("Invalid image list"));
}
} // namespace

TCustomImageList::TCustomImageList(TComponent *AOwner) : TComponent(AOwner) {}
TCustomImageList::~TCustomImageList() = default;

// Writes the fields directly instead of using the setters: OnChange then fires once rather than
// per property, and SetSize can't clear anything halfway. Copying the vector is cheap, because
// QImage shares pixel data until one side writes.
void TCustomImageList::Assign(TPersistent *Source) {
    if (auto *l = dynamic_cast<TCustomImageList *>(Source)) {
        FWidth = l->FWidth;
        FHeight = l->FHeight;
        FAllocBy = l->FAllocBy;
        FBkColor = l->FBkColor;
        FBlendColor = l->FBlendColor;
        FDrawingStyle = l->FDrawingStyle;
        FImageType = l->FImageType;
        FMasked = l->FMasked;
        FImages = l->FImages;
        Change();
        return;
    }
    // Reached for a null source or one of another type.
    TComponent::Assign(Source);
}

// Inside an update it just leaves a mark in FChanged, so a run of edits collapses into one
// notification.
void TCustomImageList::Change() {
    if (FUpdateCount > 0) {
        FChanged = true;
        return;
    }
    // Silent while loading, when a handler could meet components that aren't set up yet, and while
    // being destroyed.
    if (!ComponentState().Contains(csLoading) && !ComponentState().Contains(csDestroying))
        OnChange(this);
}

// The first test stops a surplus call from driving the count below zero. With a count of 2 and
// three images added, the first call lowers it to 1 and does nothing more; the second reaches 0
// and fires OnChange once. FChanged is cleared before Change so that the next update starts clean.
void TCustomImageList::EndUpdate() {
    if (FUpdateCount > 0 && --FUpdateCount == 0 && FChanged) {
        FChanged = false;
        Change();
    }
}

// The clamp keeps both sides at 1 or more, which Split relies on when it divides by FWidth.
// Existing images have the old size and are dropped; setting the same size again returns early and
// keeps them.
void TCustomImageList::SetSize(Integer AWidth, Integer AHeight) {
    AWidth = std::clamp(AWidth, 1, 32768);
    AHeight = std::clamp(AHeight, 1, 32768);
    if (AWidth == FWidth && AHeight == FHeight)
        return;
    FWidth = AWidth;
    FHeight = AHeight;
    FImages.clear();
    Change();
}

// Changing one dimension alone also empties the list, as it goes through SetSize.
void TCustomImageList::SetWidth(Integer Value) {
    SetSize(Value, FHeight);
}
void TCustomImageList::SetHeight(Integer Value) {
    SetSize(FWidth, Value);
}

// The colour is applied when drawing, so stored images stay as they are. An unchanged value
// returns early and causes no notification.
void TCustomImageList::SetBkColor(TColor Value) {
    if (Value == FBkColor)
        return;
    FBkColor = Value;
    Change();
}

void TCustomImageList::SetBlendColor(TColor Value) {
    if (Value == FBlendColor)
        return;
    FBlendColor = Value;
    Change();
}

void TCustomImageList::SetDrawingStyle(TDrawingStyle Value) {
    if (Value == FDrawingStyle)
        return;
    FDrawingStyle = Value;
    Change();
}

void TCustomImageList::SetImageType(TImageType Value) {
    if (Value == FImageType)
        return;
    FImageType = Value;
    Change();
}

// Leaves the alpha of stored images untouched. Draw ignores it while masking is off, so switching
// masking back on restores the transparency.
void TCustomImageList::SetMasked(bool Value) {
    if (Value == FMasked)
        return;
    FMasked = Value;
    Change();
}

// Accepts 0 to Count - 1 and throws before anything is modified. The insert methods test for
// themselves, because there Count is valid too and means the end.
void TCustomImageList::CheckIndex(Integer Index) const {
    if (Index < 0 || Index >= Count())
        throw EInvalidOperation(QStringLiteral("Invalid ImageList Index"));
}

// Cuts a strip into tiles of the list's size. The division rounds down: a strip 70 pixels wide
// with FWidth 16 gives 4 tiles, and the last 6 columns are ignored. A strip narrower than one tile
// gives an empty result, which callers have to handle. UseKey takes precedence over the mask.
std::vector<QImage> TCustomImageList::Split(const QImage &Image, const QImage *Mask, bool UseKey, QRgb Key) const {
    std::vector<QImage> out;
    if (Image.isNull())
        return out;
    // Both are brought to 32 bits so that scan lines can be read as QRgb below. Alpha in the
    // source bitmap has no influence on the result.
    const QImage src = Image.convertToFormat(QImage::Format_RGB32);
    const QImage mask = Mask && !Mask->isNull() ? Mask->convertToFormat(QImage::Format_RGB32) : QImage();
    const int n = src.width() / FWidth;
    for (int k = 0; k < n; ++k) {
        // A new QImage has undefined contents. Clearing it makes the rows below a source that is
        // too short transparent; rows of a taller source are cut off.
        QImage img(FWidth, FHeight, QImage::Format_ARGB32);
        img.fill(0);
        for (int y = 0; y < std::min(FHeight, src.height()); ++y) {
            const QRgb *s = reinterpret_cast<const QRgb *>(src.constScanLine(y));
            const QRgb *m =
                !mask.isNull() && y < mask.height() ? reinterpret_cast<const QRgb *>(mask.constScanLine(y)) : nullptr;
            QRgb *d = reinterpret_cast<QRgb *>(img.scanLine(y));
            for (int x = 0; x < FWidth; ++x) {
                const int sx = k * FWidth + x;
                // Drops the top byte, so the key comparison looks at colour alone.
                const QRgb c = s[sx] & 0xFFFFFF;
                bool transparent = false;
                if (UseKey)
                    transparent = c == (Key & 0xFFFFFF);
                else if (m && sx < mask.width())
                    transparent = (m[sx] & 0xFFFFFF) != 0; // white mask pixels are transparent
                // A transparent pixel keeps its colour under alpha 0. Draw depends on this: with
                // masking off it sets alpha to 255 and the original colour appears.
                d[x] = transparent ? c : (c | 0xFF000000u);
            }
        }
        out.push_back(img);
    }
    return out;
}

// A strip may add several images; the result is the index of the first, or -1 if nothing was
// added. Three tiles added to a list of 5 return 5 and take indexes 5 to 7. Without a mask the
// tiles are fully opaque.
Integer TCustomImageList::Add(TBitmap *Image, TBitmap *Mask) {
    if (!Image || Image->Empty())
        return -1;
    const QImage mask = Mask && !Mask->Empty() ? Mask->Image() : QImage();
    std::vector<QImage> parts = Split(Image->Image(), mask.isNull() ? nullptr : &mask, false, 0);
    if (parts.empty())
        return -1;
    // Taken before the insertion, when the count equals the index the first new image will get.
    const Integer first = Count();
    FImages.insert(FImages.end(), parts.begin(), parts.end());
    Change();
    return first;
}

// The transparent colour has two special values: clNone makes the tiles opaque, and clDefault
// takes the bottom left pixel of the whole strip. That one key serves all its tiles, even if a
// later tile has another colour in its corner.
Integer TCustomImageList::AddMasked(TBitmap *Image, TColor MaskColor) {
    if (!Image || Image->Empty())
        return -1;
    std::vector<QImage> parts;
    if (MaskColor == clNone) {
        parts = Split(Image->Image(), nullptr, false, 0);
    } else {
        const QRgb key =
            MaskColor == clDefault ? Image->Image().pixel(0, Image->Height() - 1) : ColorToQColor(MaskColor).rgb();
        parts = Split(Image->Image(), nullptr, true, key);
    }
    if (parts.empty())
        return -1;
    const Integer first = Count();
    FImages.insert(FImages.end(), parts.begin(), parts.end());
    Change();
    return first;
}

// Unlike a bitmap strip, an icon makes exactly one entry and is scaled whatever its size. Fast
// transformation picks existing pixels, so no blended colours appear along the edges.
Integer TCustomImageList::AddIcon(TIcon *Image) {
    if (!Image || Image->Empty())
        return -1;
    FImages.push_back(Image->ToImage()
                          .scaled(FWidth, FHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                          .convertToFormat(QImage::Format_ARGB32));
    Change();
    return Count() - 1;
}

// Adding a list to itself is refused, because appending to the vector being iterated would
// invalidate the loop. Images of another size are scaled, not cut as Split would do.
void TCustomImageList::AddImages(TCustomImageList *Value) {
    if (!Value || Value == this)
        return;
    for (const QImage &img : Value->FImages)
        FImages.push_back(img.size() == QSize(FWidth, FHeight)
                              ? img
                              : img.scaled(FWidth, FHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    Change();
}

// Index may equal Count, which appends. It is checked first, so a bad index throws even when the
// image is null. The tiles of a strip go in as a block from Index on and push later images up.
void TCustomImageList::Insert(Integer Index, TBitmap *Image, TBitmap *Mask) {
    if (Index < 0 || Index > Count())
        throw EInvalidOperation(QStringLiteral("Invalid ImageList Index"));
    if (!Image || Image->Empty())
        return;
    const QImage mask = Mask && !Mask->Empty() ? Mask->Image() : QImage();
    std::vector<QImage> parts = Split(Image->Image(), mask.isNull() ? nullptr : &mask, false, 0);
    FImages.insert(FImages.begin() + Index, parts.begin(), parts.end());
    Change();
}

// Uses the key colour rules of AddMasked.
void TCustomImageList::InsertMasked(Integer Index, TBitmap *Image, TColor MaskColor) {
    if (Index < 0 || Index > Count())
        throw EInvalidOperation(QStringLiteral("Invalid ImageList Index"));
    if (!Image || Image->Empty())
        return;
    std::vector<QImage> parts;
    if (MaskColor == clNone)
        parts = Split(Image->Image(), nullptr, false, 0);
    else
        parts = Split(Image->Image(), nullptr, true,
                      MaskColor == clDefault ? Image->Image().pixel(0, Image->Height() - 1)
                                             : ColorToQColor(MaskColor).rgb());
    FImages.insert(FImages.begin() + Index, parts.begin(), parts.end());
    Change();
}

void TCustomImageList::InsertIcon(Integer Index, TIcon *Image) {
    if (Index < 0 || Index > Count())
        throw EInvalidOperation(QStringLiteral("Invalid ImageList Index"));
    if (!Image || Image->Empty())
        return;
    FImages.insert(FImages.begin() + Index, Image->ToImage()
                                                .scaled(FWidth, FHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                                                .convertToFormat(QImage::Format_ARGB32));
    Change();
}

// Takes just the first tile of a strip: with FWidth 16, a bitmap 48 pixels wide gives three tiles
// and two are ignored. If the bitmap is too narrow for one tile, the old image stays and no
// notification is sent.
void TCustomImageList::Replace(Integer Index, TBitmap *Image, TBitmap *Mask) {
    CheckIndex(Index);
    if (!Image || Image->Empty())
        return;
    const QImage mask = Mask && !Mask->Empty() ? Mask->Image() : QImage();
    std::vector<QImage> parts = Split(Image->Image(), mask.isNull() ? nullptr : &mask, false, 0);
    if (parts.empty())
        return;
    FImages[size_t(Index)] = parts.front();
    Change();
}

// Combines the key colour rules of AddMasked with the first-tile rule of Replace.
void TCustomImageList::ReplaceMasked(Integer Index, TBitmap *NewImage, TColor MaskColor) {
    CheckIndex(Index);
    if (!NewImage || NewImage->Empty())
        return;
    std::vector<QImage> parts = MaskColor == clNone
                                    ? Split(NewImage->Image(), nullptr, false, 0)
                                    : Split(NewImage->Image(), nullptr, true,
                                            MaskColor == clDefault ? NewImage->Image().pixel(0, NewImage->Height() - 1)
                                                                   : ColorToQColor(MaskColor).rgb());
    if (parts.empty())
        return;
    FImages[size_t(Index)] = parts.front();
    Change();
}

void TCustomImageList::ReplaceIcon(Integer Index, TIcon *Image) {
    CheckIndex(Index);
    if (!Image || Image->Empty())
        return;
    FImages[size_t(Index)] = Image->ToImage()
                                 .scaled(FWidth, FHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                                 .convertToFormat(QImage::Format_ARGB32);
    Change();
}

// NewIndex is the position in the finished list. Moving 0 to 2 in A, B, C, D first leaves B, C, D
// and then gives B, C, A, D. The image is copied out beforehand because erase destroys the
// element.
void TCustomImageList::Move(Integer CurIndex, Integer NewIndex) {
    if (CurIndex == NewIndex)
        return;
    CheckIndex(CurIndex);
    CheckIndex(NewIndex);
    QImage img = FImages[size_t(CurIndex)];
    FImages.erase(FImages.begin() + CurIndex);
    FImages.insert(FImages.begin() + NewIndex, img);
    Change();
}

void TCustomImageList::Delete(Integer Index) {
    CheckIndex(Index);
    FImages.erase(FImages.begin() + Index);
    Change();
}

// Clearing an empty list changes nothing, so it sends no notification.
void TCustomImageList::Clear() {
    if (FImages.empty())
        return;
    FImages.clear();
    Change();
}

// Answers a bad index with a null QImage, where the editing methods throw.
QImage TCustomImageList::Image(Integer Index) const {
    if (Index < 0 || Index >= Count())
        return QImage();
    return FImages[size_t(Index)];
}

void TCustomImageList::Draw(TCanvas *Canvas, Integer X, Integer Y, Integer Index, bool Enabled) {
    Draw(Canvas, X, Y, Index, FDrawingStyle, FImageType, Enabled);
}

// Chooses one of three ways in a fixed order: the disabled look wins over the mask view, which
// wins over normal drawing. Since each way ends separately, each has to restore the painter
// itself. A bad index draws nothing.
void TCustomImageList::Draw(TCanvas *Canvas, Integer X, Integer Y, Integer Index, TDrawingStyle ADrawingStyle,
                            TImageType AImageType, bool Enabled) {
    if (!Canvas || Index < 0 || Index >= Count())
        return;
    QPainter *p = Canvas->Painter();
    if (!p)
        return;
    // A local copy: the first write to it detaches its pixels, so the list keeps its own.
    QImage img = FImages[size_t(Index)];
    if (!FMasked) {
        for (int y = 0; y < img.height(); ++y) {
            QRgb *l = reinterpret_cast<QRgb *>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x)
                l[x] |= 0xFF000000u;
        }
    }
    p->save();
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QRect r(X, Y, FWidth, FHeight);
    if (!Enabled) {
        // Every drawn pixel that is not white becomes the shade: highlight one pixel down-right, shadow on top.
        QImage shade(img.size(), QImage::Format_ARGB32);
        shade.fill(0);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb c = img.pixel(x, y);
                // White counts as background here besides transparent pixels, so light areas drop
                // out of the disabled silhouette.
                if (qAlpha(c) != 0 && (c & 0xFFFFFF) != 0xFFFFFF)
                    shade.setPixel(x, y, 0xFF000000u);
            }
        // Recolours the silhouette, leaving pixels outside it transparent.
        auto tinted = [&](TColor Color) {
            QImage t = shade;
            const QRgb rgb = ColorToQColor(Color).rgb();
            for (int y = 0; y < t.height(); ++y) {
                QRgb *l = reinterpret_cast<QRgb *>(t.scanLine(y));
                for (int x = 0; x < t.width(); ++x)
                    if (qAlpha(l[x]))
                        l[x] = rgb | 0xFF000000u;
            }
            return t;
        };
        // The highlight has to come first, so that the shadow covers it and just a one-pixel edge
        // stays visible at the lower right. The shift also reaches one pixel beyond the image's
        // rectangle.
        p->drawImage(r.translated(1, 1), tinted(clBtnHighlight));
        p->drawImage(r, tinted(clBtnShadow));
        p->restore();
        return;
    }
    // Shows the mask itself, black for opaque and white for transparent, the same sense that Split
    // reads and WriteData stores.
    if (AImageType == itMask) {
        QImage m(img.size(), QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                m.setPixel(x, y, qAlpha(img.pixel(x, y)) ? 0xFF000000u : 0xFFFFFFFFu);
        p->drawImage(r, m);
        p->restore();
        return;
    }
    // Filled before the image is drawn, so the colour shows through its transparent pixels.
    if (FBkColor != clNone && ADrawingStyle != dsTransparent)
        p->fillRect(r, ColorToQColor(FBkColor));
    if (ADrawingStyle == dsFocus || ADrawingStyle == dsSelected) {
        // Blended with the blend colour: a quarter for focus, a half for selection.
        const QColor blend =
            ColorToQColor(FBlendColor == clNone || FBlendColor == clDefault ? clHighlight : FBlendColor);
        // Weight of the blend colour out of 256. A red of 200 against a blend red of 0 becomes 200
        // * 192 >> 8 = 150 for focus and 200 * 128 >> 8 = 100 for selection. The two weights add
        // up to 256, so a channel can't exceed 255, and alpha passes unchanged.
        const int part = ADrawingStyle == dsSelected ? 128 : 64;
        for (int y = 0; y < img.height(); ++y) {
            QRgb *l = reinterpret_cast<QRgb *>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                const QRgb c = l[x];
                l[x] = qRgba((qRed(c) * (256 - part) + blend.red() * part) >> 8,
                             (qGreen(c) * (256 - part) + blend.green() * part) >> 8,
                             (qBlue(c) * (256 - part) + blend.blue() * part) >> 8, qAlpha(c));
            }
        }
    }
    p->drawImage(r, img);
    p->restore();
}

// Goes through Draw, so the list's drawing style, background colour and masking show in the
// result.
void TCustomImageList::GetBitmap(Integer Index, TBitmap *Image) {
    if (!Image || Index < 0 || Index >= Count())
        return;
    Image->SetSize(FWidth, FHeight);
    Draw(Image->Canvas(), 0, 0, Index);
    if (auto *c = dynamic_cast<TBitmapCanvas *>(Image->Canvas()))
        c->Release();
}

// Hands over the stored image as it is, without the style or colours that GetBitmap applies.
void TCustomImageList::GetIcon(Integer Index, TIcon *Image) {
    if (!Image || Index < 0 || Index >= Count())
        return;
    Image->SetImage(FImages[size_t(Index)]);
}

// ---------------------------------------------------------------------------------------------------------------
// Streaming.

namespace {
// Images per row in the stream. It is part of the format: with another value, lists already saved
// would be cut up wrongly.
constexpr int TileCount = 4;
constexpr quint16 ILC_MASK = 0x0001;
// Written as the colour depth but not examined when reading, where the mask bit alone is tested.
constexpr quint16 ILC_COLOR24 = 0x0018;

// Assembled byte by byte, low byte first, so the result doesn't depend on the machine's byte
// order: 34 12 in the stream gives 0x1234.
quint16 R16(TStream *S) {
    uchar b[2];
    S->ReadBuffer(b, 2);
    return quint16(b[0] | (b[1] << 8));
}
quint32 R32(TStream *S) {
    uchar b[4];
    S->ReadBuffer(b, 4);
    // The casts come before the shifts because a uchar would be promoted to a signed int, and a
    // top byte of 0x80 or more would then reach the sign bit.
    return quint32(b[0]) | (quint32(b[1]) << 8) | (quint32(b[2]) << 16) | (quint32(b[3]) << 24);
}
void W16(TStream *S, quint16 V) {
    const uchar b[2] = {uchar(V & 0xFF), uchar(V >> 8)};
    S->WriteBuffer(b, 2);
}
void W32(TStream *S, quint32 V) {
    const uchar b[4] = {uchar(V & 0xFF), uchar((V >> 8) & 0xFF), uchar((V >> 16) & 0xFF), uchar(V >> 24)};
    S->WriteBuffer(b, 4);
}
// One bitmap file from the stream's position (its size from the file header).
QByteArray ReadBmpFile(TStream *S) {
    // Remembered because the header has to be read again as part of the whole file.
    const Int64 start = S->Position();
    uchar head[14];
    S->ReadBuffer(head, 14);
    if (head[0] != 'B' || head[1] != 'M')
        InvalidImageList();
    const quint32 size =
        quint32(head[2]) | (quint32(head[3]) << 8) | (quint32(head[4]) << 16) | (quint32(head[5]) << 24);
    // The size must cover at least the header and at most what is left in the stream, so a damaged
    // value can't cause a huge allocation below.
    if (size < 14 || Int64(size) > S->Size() - start)
        InvalidImageList();
    QByteArray data(qsizetype(size), '\0');
    // Rewinds and reads the file whole, which leaves the stream right behind it, where the mask
    // bitmap may follow.
    S->SetPosition(start);
    S->ReadBuffer(data.data(), size);
    return data;
}
} // namespace

// Without an ancestor the data is written if there are images. With one, as in an inherited form,
// it is written only if the lists differ: an emptied list whose ancestor has 3 images is still
// saved, so that the clearing isn't lost.
void TCustomImageList::DefineProperties(TFiler *Filer) {
    TComponent::DefineProperties(Filer);
    bool hasData = Count() > 0;
    if (auto *a = dynamic_cast<TCustomImageList *>(Filer->Ancestor())) {
        // Comparing the counts first keeps the loop's index valid for both lists.
        bool same = a->Count() == Count() && a->FWidth == FWidth && a->FHeight == FHeight;
        for (Integer i = 0; same && i < Count(); ++i)
            same = a->FImages[size_t(i)] == FImages[size_t(i)];
        hasData = !same;
    }
    Filer->DefineBinaryProperty(
        QStringLiteral("Bitmap"), [this](TStream &S) { ReadData(&S); }, [this](TStream &S) { WriteData(&S); }, hasData);
}

// Reads the fields in the order WriteData puts them; those of no use here must still be read to
// keep the position right. A failed check throws.
void TCustomImageList::ReadData(TStream *Stream) {
    if (R16(Stream) != 0x4C49) // "IL"
        InvalidImageList();
    R16(Stream); // version
    const int cur = R16(Stream);
    R16(Stream); // capacity
    R16(Stream); // grow
    const int cx = R16(Stream), cy = R16(Stream);
    const quint32 bk = R32(Stream);
    const quint16 flags = R16(Stream);
    for (int i = 0; i < 4; ++i)
        R16(Stream); // overlay images
    // A saved list lays its images out four to a row: no image may be larger than a picture may be.
    if (cx <= 0 || cy <= 0 || qint64(cx) * TileCount * cy > MaxPixels)
        InvalidImageList();
    const QImage grid = DecodeBmp(ReadBmpFile(Stream));
    QImage maskGrid;
    // The mask bitmap is present only if the flag says so; without it the images become opaque.
    if (flags & ILC_MASK)
        maskGrid = DecodeBmp(ReadBmpFile(Stream));
    std::vector<QImage> images;
    for (int i = 0; i < cur; ++i) {
        // Inverse of the placing in WriteData: image 5 of a 16 by 16 list lies in column 1 of row
        // 1, at pixel (16, 16).
        const int gx = (i % TileCount) * cx, gy = (i / TileCount) * cy;
        // Tested before any pixel is read, since the image count comes from the stream and may
        // promise more than the bitmap holds.
        if (gx + cx > grid.width() || gy + cy > grid.height())
            InvalidImageList();
        QImage img(cx, cy, QImage::Format_ARGB32);
        for (int y = 0; y < cy; ++y)
            for (int x = 0; x < cx; ++x) {
                const QRgb c = grid.pixel(gx + x, gy + y) & 0xFFFFFF;
                bool transparent = false;
                if (!maskGrid.isNull() && gx + x < maskGrid.width() && gy + y < maskGrid.height())
                    transparent = (maskGrid.pixel(gx + x, gy + y) & 0xFFFFFF) != 0;
                img.setPixel(x, y, transparent ? c : (c | 0xFF000000u));
            }
        images.push_back(img);
    }
    // The list is altered only now that everything has been read, so an exception above leaves the
    // old contents in place.
    FWidth = cx;
    FHeight = cy;
    FMasked = flags & ILC_MASK;
    // All bits set stands for no background colour, matching what WriteData stores for clNone.
    FBkColor = bk == 0xFFFFFFFFu ? clNone : TColor(bk);
    FImages = std::move(images);
    Change();
}

void TCustomImageList::WriteData(TStream *Stream) {
    const int n = Count();
    // Rounds up to whole rows: 5 images need (5 + 3) / 4 = 2 rows, a capacity of 8. An empty list
    // still gets one row, so the bitmap has a size.
    const int rows = std::max(1, (n + TileCount - 1) / TileCount);
    W16(Stream, 0x4C49);
    W16(Stream, 0x0101);
    W16(Stream, quint16(n));
    W16(Stream, quint16(rows * TileCount));
    W16(Stream, quint16(std::max(1, FAllocBy)));
    W16(Stream, quint16(FWidth));
    W16(Stream, quint16(FHeight));
    // A system colour is resolved to its current RGB value here and comes back as a plain colour.
    W32(Stream, FBkColor == clNone ? 0xFFFFFFFFu : quint32(ColorToRGB(FBkColor)));
    W16(Stream, quint16(ILC_COLOR24 | (FMasked ? ILC_MASK : 0)));
    for (int i = 0; i < 4; ++i)
        W16(Stream, 0xFFFF);
    // Starting from black image and white mask leaves unused places in the last row transparent.
    QImage grid(FWidth * TileCount, FHeight * rows, QImage::Format_RGB32);
    grid.fill(Qt::black);
    QImage mask(grid.size(), QImage::Format_RGB32);
    mask.fill(Qt::white);
    for (int i = 0; i < n; ++i) {
        const int gx = (i % TileCount) * FWidth, gy = (i / TileCount) * FHeight;
        const QImage &img = FImages[size_t(i)];
        for (int y = 0; y < FHeight; ++y)
            for (int x = 0; x < FWidth; ++x) {
                const QRgb c = img.pixel(x, y);
                // The mask has one bit per pixel, so a partly transparent pixel counts as opaque.
                const bool opaque = qAlpha(c) != 0;
                // Transparent pixels are black in the image, as the common controls keep them.
                grid.setPixel(gx + x, gy + y, opaque || !FMasked ? (c | 0xFF000000u) : 0xFF000000u);
                mask.setPixel(gx + x, gy + y, opaque ? 0xFF000000u : 0xFFFFFFFFu);
            }
    }
    const QByteArray colours = EncodeBmp(grid, pf24bit);
    Stream->WriteBuffer(colours.constData(), colours.size());
    if (FMasked) {
        // The palette order matters: index 0 is black for opaque, index 1 white for transparent,
        // as ReadData expects.
        const QByteArray m = EncodeBmp(mask, pf1bit, {qRgb(0, 0, 0), qRgb(255, 255, 255)});
        Stream->WriteBuffer(m.constData(), m.size());
    }
}

// Registers the concrete class alone, so that a streamed form can create it by name.
void RegisterImgListClasses() {
    RegisterClasses({TImageList::ClassInfo()});
}
