/*
 * Converts between bitmap data and QImage. DecodeBmp strips the 14-byte file header and DecodeDib
 * takes data that starts at the info header; both hand over to DecodeDibImpl, which reads sizes,
 * masks and palette in file order and then unpacks run-length or plain rows. EncodeBmp goes the
 * other way and writes uncompressed, bottom-up files with a 40-byte header. The mask helpers serve
 * decoding only, while StandardPalette and NearestIndex serve encoding to indexed formats.
 */
#include "platform/vcl/Graphics.h"
#include "platform/vcl/GraphicsBytes.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------------------------------------------
// Bitmap file codec (BMP files and device-independent bitmaps).

namespace {

// Counts the zero bits below the lowest set bit: 0x07E0 gives 5. A zero mask has to leave early,
// since the loop would never meet a set bit.
int MaskShift(quint32 m) {
    if (!m)
        return 0;
    int s = 0;
    while (!(m & 1)) {
        m >>= 1;
        ++s;
    }
    return s;
}
// Counts the unbroken run of ones that starts at the lowest set bit: 0x07E0 gives 6. A zero mask
// gives 0.
int MaskBits(quint32 m) {
    m >>= MaskShift(m);
    int n = 0;
    while (m & 1) {
        m >>= 1;
        ++n;
    }
    return n;
}
// Takes one colour channel out of a pixel and brings it to 0..255. Channels of 8 bits or more keep
// their top 8 bits; narrower ones are stretched with rounding, so 16 in a 5-bit channel becomes
// (16 * 255 + 15) / 31 = 132.
int Scale(quint32 v, quint32 mask) {
    if (!mask)
        return 0;
    const int bits = MaskBits(mask);
    const quint32 x = (v & mask) >> MaskShift(mask);
    if (bits >= 8)
        return int(x >> (bits - 8));
    const quint32 max = (1u << bits) - 1;
    return int((x * 255 + max / 2) / max);
}

TPixelFormat FormatOfBits(int Bits) {
    switch (Bits) {
    case 1:
        return pf1bit;
    case 4:
        return pf4bit;
    case 8:
        return pf8bit;
    case 16:
        return pf16bit;
    case 24:
        return pf24bit;
    case 32:
        return pf32bit;
    default:
        return pfCustom;
    }
}

// A negative bitsOffset means the pixels follow the header, masks and palette directly; otherwise
// it counts from the start of the info header. The code after each check relies on InvalidBitmap
// not returning: w and h, for one, stay unset when the header size is unknown.
QImage DecodeDibImpl(const uchar *d, qint64 len, qint64 bitsOffset, int heightOverride, TPixelFormat *Format,
                     std::vector<QRgb> *Palette, int *BitsOffsetOut) {
    if (len < 12)
        InvalidBitmap();
    const quint32 hdrSize = U32(d);
    qint64 w, h;
    int bpp, planes;
    quint32 compression = 0, clrUsed = 0;
    quint32 masks[4] = {0, 0, 0, 0};
    bool core = false;
    // The 12-byte header has 16-bit fields, with the height read as signed, and its palette
    // entries take three bytes instead of four.
    if (hdrSize == 12) {
        core = true;
        w = U16(d + 4);
        h = qint16(U16(d + 6));
        planes = U16(d + 8);
        bpp = U16(d + 10);
    } else if (hdrSize >= 40 && hdrSize <= 124 && len >= hdrSize) {
        w = qint32(U32(d + 4));
        h = qint32(U32(d + 8));
        planes = U16(d + 12);
        bpp = U16(d + 14);
        compression = U32(d + 16);
        clrUsed = U32(d + 32);
        // Headers of 52 bytes and up hold the colour masks themselves, and from 56 bytes an alpha
        // mask too. With a 40-byte header the masks come after it and are read further down.
        if (hdrSize >= 52) {
            masks[0] = U32(d + 40);
            masks[1] = U32(d + 44);
            masks[2] = U32(d + 48);
        }
        if (hdrSize >= 56)
            masks[3] = U32(d + 52);
    } else {
        InvalidBitmap();
    }
    Q_UNUSED(planes);
    // The sign of the header's height is kept, because it alone tells the row order.
    if (heightOverride > 0)
        h = h < 0 ? -heightOverride : heightOverride;
    const bool topDown = h < 0;
    if (topDown)
        h = -h;
    // Both factors stem from 32-bit fields at most, so the 64-bit product cannot overflow before
    // it is compared.
    if (w <= 0 || h <= 0 || w * h > MaxPixels)
        InvalidBitmap();
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        InvalidBitmap();
    // Compression 1 is RLE8, 2 is RLE4 and 3 means explicit colour masks; each is accepted only
    // with the depths it is defined for.
    if (compression > 3 || (compression == 1 && bpp != 8) || (compression == 2 && bpp != 4) ||
        (compression == 3 && bpp != 16 && bpp != 32))
        InvalidBitmap();
    qint64 pos = hdrSize;
    if (compression == 3 && hdrSize == 40) {
        if (len < pos + 12)
            InvalidBitmap();
        masks[0] = U32(d + pos);
        masks[1] = U32(d + pos + 4);
        masks[2] = U32(d + pos + 8);
        pos += 12;
    }
    // Without explicit masks the layout is fixed: 5-5-5 for 16 bits and 8-8-8 for 32. The alpha
    // mask is cleared as well, so the fourth byte of such a 32-bit pixel is ignored.
    if (compression != 3) {
        if (bpp == 16) {
            masks[0] = 0x7C00;
            masks[1] = 0x03E0;
            masks[2] = 0x001F;
            masks[3] = 0;
        } else if (bpp == 32) {
            masks[0] = 0xFF0000;
            masks[1] = 0xFF00;
            masks[2] = 0xFF;
            masks[3] = 0;
        }
    }
    std::vector<QRgb> pal;
    if (bpp <= 8) {
        // A colour count of zero means a full table, for example 16 entries at 4 bits.
        qint64 n = clrUsed ? clrUsed : (qint64(1) << bpp);
        if (n > 256)
            InvalidBitmap();
        const int entry = core ? 3 : 4;
        if (len < pos + n * entry)
            InvalidBitmap();
        for (qint64 i = 0; i < n; ++i) {
            const uchar *e = d + pos + i * entry;
            pal.push_back(qRgb(e[2], e[1], e[0]));
        }
        pos += n * entry;
    }
    // An offset given by the file header wins over the computed position, which allows a gap
    // between palette and pixels.
    if (bitsOffset >= 0)
        pos = bitsOffset;
    if (BitsOffsetOut)
        *BitsOffsetOut = int(pos);
    if (pos > len)
        InvalidBitmap();
    const uchar *bits = d + pos;
    const qint64 avail = len - pos;
    QImage img(int(w), int(h), QImage::Format_RGB32);
    if (img.isNull())
        InvalidBitmap();
    // An index past the end of a short palette gives black instead of reading outside the vector.
    auto palColor = [&](int i) -> QRgb { return i < int(pal.size()) ? pal[size_t(i)] : qRgb(0, 0, 0); };
    if (compression == 1 || compression == 2) {
        // Run-length data may skip pixels by ending a row early or by a jump; those keep palette
        // colour 0.
        img.fill(palColor(0));
        qint64 x = 0, y = 0, i = 0;
        // Pixels outside the picture are dropped but still move x on, so a run that is too long
        // never wraps into the next row.
        auto put = [&](int idx) {
            if (x < w && y < h)
                img.setPixel(int(x), int(topDown ? y : h - 1 - y), palColor(idx));
            ++x;
        };
        // The data comes in byte pairs. If it ends without an end mark, the rows decoded so far
        // are kept.
        while (i + 1 < avail) {
            const int n = bits[i], v = bits[i + 1];
            i += 2;
            if (n > 0) {
                // In RLE4 the value byte holds two indexes used in turn, high half first: the pair
                // 05 12 gives 1, 2, 1, 2, 1.
                for (int k = 0; k < n; ++k)
                    put(compression == 1 ? v : (k % 2 == 0 ? v >> 4 : v & 0xF));
            } else if (v == 0) {
                x = 0;
                ++y;
            } else if (v == 1) {
                break;
            } else if (v == 2) {
                if (i + 1 >= avail)
                    break;
                // A jump moves right and down from the current position without drawing.
                x += bits[i];
                y += bits[i + 1];
                i += 2;
            } else {
                // Here v is a count of literal indexes, padded to an even number of bytes: 5
                // indexes in RLE4 take 3 bytes plus 1 of padding. A literal run cut short by the
                // end of the data is an error.
                const qint64 bytes = compression == 1 ? v : (v + 1) / 2;
                if (i + bytes > avail)
                    InvalidBitmap();
                for (int k = 0; k < v; ++k)
                    put(compression == 1 ? bits[i + k] : (k % 2 == 0 ? bits[i + k / 2] >> 4 : bits[i + k / 2] & 0xF));
                i += bytes + (bytes & 1);
            }
            if (y >= h)
                break;
        }
    } else {
        // Rows are padded to a multiple of four bytes: 5 pixels at 24 bits are 120 bits, so 4
        // words or 16 bytes.
        const qint64 stride = ((w * bpp + 31) / 32) * 4;
        if (avail < stride * h)
            InvalidBitmap();
        const bool alpha = bpp == 32 && masks[3] != 0;
        if (alpha)
            img = QImage(int(w), int(h), QImage::Format_ARGB32);
        for (qint64 row = 0; row < h; ++row) {
            const uchar *s = bits + stride * row;
            QRgb *out = reinterpret_cast<QRgb *>(img.scanLine(int(topDown ? row : h - 1 - row)));
            for (qint64 x = 0; x < w; ++x) {
                switch (bpp) {
                case 1:
                    // The leftmost pixel sits in the highest bit: x = 9 reads bit 6 of byte 1.
                    out[x] = palColor((s[x >> 3] >> (7 - (x & 7))) & 1);
                    break;
                case 4:
                    out[x] = palColor((x & 1) ? (s[x >> 1] & 0xF) : (s[x >> 1] >> 4));
                    break;
                case 8:
                    out[x] = palColor(s[x]);
                    break;
                case 16: {
                    const quint32 v = U16(s + 2 * x);
                    out[x] = qRgb(Scale(v, masks[0]), Scale(v, masks[1]), Scale(v, masks[2]));
                    break;
                }
                case 24:
                    out[x] = qRgb(s[3 * x + 2], s[3 * x + 1], s[3 * x]);
                    break;
                case 32: {
                    const quint32 v = U32(s + 4 * x);
                    if (compression == 3 || alpha)
                        out[x] = qRgba(Scale(v, masks[0]), Scale(v, masks[1]), Scale(v, masks[2]),
                                       alpha ? Scale(v, masks[3]) : 255);
                    else
                        out[x] = qRgb(s[4 * x + 2], s[4 * x + 1], s[4 * x]);
                    break;
                }
                }
            }
        }
    }
    if (Format)
        *Format = FormatOfBits(bpp == 16 && masks[1] == 0x07E0 ? 16 : bpp);
    // Only a six-bit green mask of 0x07E0 counts as pf16bit; other 16-bit layouts are reported as
    // pf15bit.
    if (Format && bpp == 16 && masks[1] != 0x07E0)
        *Format = pf15bit;
    if (Palette)
        *Palette = pal;
    return img;
}

// The standard palettes used when a picture with more colours is written in an indexed format.
std::vector<QRgb> StandardPalette(int Bits) {
    std::vector<QRgb> pal;
    if (Bits == 1) {
        pal = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    } else if (Bits == 4) {
        const int v[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                              {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {128, 128, 128},
                              {192, 192, 192}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                              {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
        for (auto &c : v)
            pal.push_back(qRgb(c[0], c[1], c[2]));
    } else {
        // A 6 x 6 x 6 colour cube fills the first 216 entries, and 40 greys from 8 to 242 make up
        // the rest.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    pal.push_back(qRgb(r * 51, g * 51, b * 51));
        for (int i = 0; pal.size() < 256; ++i)
            pal.push_back(qRgb(8 + i * 6, 8 + i * 6, 8 + i * 6));
    }
    return pal;
}

// Compares squared distances in RGB and ends early on an exact match. On a tie the lower index
// wins; an empty palette gives 0.
int NearestIndex(const std::vector<QRgb> &Pal, QRgb C) {
    int best = 0;
    long bestD = -1;
    for (size_t i = 0; i < Pal.size(); ++i) {
        const long dr = qRed(Pal[i]) - qRed(C), dg = qGreen(Pal[i]) - qGreen(C), db = qBlue(Pal[i]) - qBlue(C);
        const long dd = dr * dr + dg * dg + db * db;
        if (bestD < 0 || dd < bestD) {
            bestD = dd;
            best = int(i);
            if (dd == 0)
                break;
        }
    }
    return best;
}

} // namespace

QImage DecodeDib(const QByteArray &Dib, int HeightOverride, TPixelFormat *Format, std::vector<QRgb> *Palette,
                 int *BitsOffset) {
    return DecodeDibImpl(reinterpret_cast<const uchar *>(Dib.constData()), Dib.size(), -1, HeightOverride, Format,
                         Palette, BitsOffset);
}

QImage DecodeBmp(const QByteArray &Data, TPixelFormat *Format, std::vector<QRgb> *Palette) {
    const uchar *d = reinterpret_cast<const uchar *>(Data.constData());
    if (Data.size() < 14 + 12 || d[0] != 'B' || d[1] != 'M')
        InvalidBitmap();
    const qint64 off = U32(d + 10);
    if (off < 14 + 12 || off > Data.size())
        InvalidBitmap();
    // The offset in the file counts from the file's start, the decoder's from the info header,
    // hence the 14 taken off both length and offset.
    return DecodeDibImpl(d + 14, Data.size() - 14, off - 14, 0, Format, Palette, nullptr);
}

// Alpha survives only for pf32bit with a source that has an alpha channel. Formats not named in
// the switch are written with 24 bits.
QByteArray EncodeBmp(const QImage &Image, TPixelFormat Format, const std::vector<QRgb> &Palette) {
    const QImage img = Image.convertToFormat(Format == pf32bit && Image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                                          : QImage::Format_RGB32);
    int bpp;
    switch (Format) {
    case pf1bit:
        bpp = 1;
        break;
    case pf4bit:
        bpp = 4;
        break;
    case pf8bit:
        bpp = 8;
        break;
    case pf15bit:
    case pf16bit:
        bpp = 16;
        break;
    case pf32bit:
        bpp = 32;
        break;
    default:
        bpp = 24;
        break;
    }
    const int w = img.width(), h = img.height();
    std::vector<QRgb> pal;
    if (bpp <= 8) {
        const size_t max = size_t(1) << bpp;
        // The caller's palette is used only if it fits the depth; an empty or larger one is
        // ignored.
        if (!Palette.empty() && Palette.size() <= max) {
            pal = Palette;
        } else {
            // The picture's own colours when they fit, else the standard palette of the depth.
            for (int y = 0; y < h && pal.size() <= max; ++y)
                for (int x = 0; x < w && pal.size() <= max; ++x) {
                    const QRgb c = img.pixel(x, y) | 0xFF000000u;
                    if (std::find(pal.begin(), pal.end(), c) == pal.end())
                        pal.push_back(c);
                }
            // The loops above let in one colour more than fits, so that a size over max shows
            // there were too many: at 1 bit they stop on the third colour.
            if (pal.size() > max)
                pal = StandardPalette(bpp);
        }
    }
    const int stride = ((w * bpp + 31) / 32) * 4;
    QByteArray out;
    const quint32 palBytes = quint32(pal.size() * 4);
    const quint32 off = 14 + 40 + palBytes;
    const quint32 imageSize = quint32(stride) * quint32(h);
    out.reserve(int(off + imageSize));
    out.append('B');
    out.append('M');
    PutU32(out, off + imageSize);
    PutU32(out, 0);
    PutU32(out, off);
    PutU32(out, 40);
    PutU32(out, quint32(w));
    PutU32(out, quint32(h));
    PutU16(out, 1);
    PutU16(out, quint16(bpp));
    PutU32(out, 0); // BI_RGB
    PutU32(out, imageSize);
    PutU32(out, 3780); // 96 dpi in pixels per metre
    PutU32(out, 3780);
    PutU32(out, quint32(pal.size()));
    PutU32(out, 0);
    for (QRgb c : pal) {
        out.append(char(qBlue(c)));
        out.append(char(qGreen(c)));
        out.append(char(qRed(c)));
        out.append(char(0));
    }
    QByteArray row(stride, '\0');
    std::vector<int> cacheKey;
    for (int y = h - 1; y >= 0; --y) {
        // The row is cleared each time because the 1-bit and 4-bit cases only set bits with OR,
        // and the padding has to be zero.
        row.fill('\0');
        uchar *r = reinterpret_cast<uchar *>(row.data());
        const QRgb *s = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb c = s[x];
            switch (bpp) {
            case 1:
                if (NearestIndex(pal, c))
                    r[x >> 3] |= uchar(0x80 >> (x & 7));
                break;
            case 4:
                r[x >> 1] |= uchar((x & 1) ? NearestIndex(pal, c) : NearestIndex(pal, c) << 4);
                break;
            case 8:
                r[x] = uchar(NearestIndex(pal, c));
                break;
            case 16: {
                // Both 16-bit formats are written as 5-5-5, the layout that DecodeDibImpl assumes
                // when a header names no masks.
                const quint16 v = quint16(((qRed(c) >> 3) << 10) | ((qGreen(c) >> 3) << 5) | (qBlue(c) >> 3));
                r[2 * x] = uchar(v & 0xFF);
                r[2 * x + 1] = uchar(v >> 8);
                break;
            }
            case 24:
                r[3 * x] = uchar(qBlue(c));
                r[3 * x + 1] = uchar(qGreen(c));
                r[3 * x + 2] = uchar(qRed(c));
                break;
            case 32:
                r[4 * x] = uchar(qBlue(c));
                r[4 * x + 1] = uchar(qGreen(c));
                r[4 * x + 2] = uchar(qRed(c));
                r[4 * x + 3] = uchar(img.hasAlphaChannel() ? qAlpha(c) : 0);
                break;
            }
        }
        out.append(row);
    }
    return out;
}

