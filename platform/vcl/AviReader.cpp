/*
 * Reads an AVI clip into a row of fully decoded images. FromFile loads the file and passes its
 * bytes to FromData, which walks the chunk tree: the header lists give the format, palette and
 * frame time of the first video stream, and the movi lists give the data chunks. A Decoder then
 * takes that stream's chunks in file order, since palette changes and run-length frames build on
 * what came before. Unusable input ends in an EAviError.
 */
#include "platform/vcl/AviReader.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Compared with the compression field at offset 16 of the stream format.
constexpr quint32 BiRgb = 0, BiRle8 = 1, BiRle4 = 2;
// Decoded frames are kept whole; a clip above this many pixels in all is refused rather than exhausting memory.
constexpr qint64 MaxTotalPixels = qint64(64) * 1024 * 1024;
// Applies to FromFile only; FromData takes whatever bytes it is given.
constexpr qint64 MaxFileSize = qint64(256) * 1024 * 1024;

[[noreturn]] void Bad(const char *What) {
    throw EAviError(QStringLiteral("Cannot open AVI: %1").arg(QLatin1String(What)));
}

quint32 U32(const QByteArray &B, qint64 At) {
    // Offsets are 64-bit, so adding a 32-bit size read from the file cannot wrap around and slip
    // past this test.
    if (At < 0 || At + 4 > B.size())
        Bad("truncated");
    const auto *p = reinterpret_cast<const uchar *>(B.constData()) + At;
    // Built byte by byte, lowest first, so neither the alignment of the data nor the byte order of
    // the machine matters. The bytes 10 01 00 00 in hex give 272.
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}
quint16 U16(const QByteArray &B, qint64 At) {
    if (At < 0 || At + 2 > B.size())
        Bad("truncated");
    const auto *p = reinterpret_cast<const uchar *>(B.constData()) + At;
    return quint16(p[0] | (p[1] << 8));
}
bool IsId(const QByteArray &B, qint64 At, const char *Id) {
    // Answers false instead of throwing when fewer than four bytes are left, so a very short file
    // is reported as not being an AVI file.
    return At >= 0 && At + 4 <= B.size() && memcmp(B.constData() + At, Id, 4) == 0;
}

// One chunk: its four-character code, where its data starts and how long it is (bounded by the parent).
struct Chunk {
    QByteArray Id;
    qint64 Data = 0, Size = 0;
};

// Lists the chunks between From and End without going into nested lists. The results hold offsets
// into B, so they are meaningful only together with the same B. Fewer than 8 bytes left at the end
// cannot hold a header and are ignored.
std::vector<Chunk> Children(const QByteArray &B, qint64 From, qint64 End) {
    std::vector<Chunk> out;
    qint64 p = From;
    while (p + 8 <= End) {
        Chunk c;
        c.Id = B.mid(p, 4);
        c.Size = U32(B, p + 4);
        c.Data = p + 8;
        // Compared by subtraction against the space left. Because of this test, later code can
        // read anywhere inside a chunk without checking against the file's end.
        if (c.Size > End - c.Data)
            Bad("chunk beyond its list");
        out.push_back(c);
        // Data of odd length is followed by a pad byte that Size does not count. A chunk at 12
        // with size 5 has its data at 20, and the next one starts at 26.
        p = c.Data + c.Size + (c.Size & 1);
    }
    return out;
}

// Height is kept positive; the sign it had in the file survives as BottomUp.
struct VideoFormat {
    qint32 Width = 0, Height = 0;
    bool BottomUp = true;
    quint16 BitCount = 0;
    quint32 Compression = 0;
    QList<QRgb> Palette;
};

class Decoder {
public:
    explicit Decoder(const VideoFormat &F) : FF(F), FPalette(F.Palette) {
        // Filling up to 256 entries means any byte is a valid palette index, so ApplyPalette needs
        // no range check.
        FPalette.resize(256, qRgb(0, 0, 0));
        // Palette formats keep their indexes between frames, because a later run-length frame or
        // palette change needs them, not the colours. Index 0 is the starting value of each pixel.
        if (F.BitCount <= 8)
            FIndexes.assign(size_t(F.Width) * size_t(F.Height), 0);
        FImage = QImage(F.Width, F.Height, QImage::Format_RGB32);
        FImage.fill(Qt::black);
    }

    void PaletteChange(const QByteArray &B, const Chunk &C) {
        if (C.Size < 4)
            Bad("short palette change");
        const int first = quint8(B[C.Data]);
        int count = quint8(B[C.Data + 1]);
        // A count of 0 stands for all 256 entries, which one byte cannot express. Such a change
        // needs 4 + 256 * 4 = 1028 bytes and must start at entry 0, or it is refused below.
        if (count == 0)
            count = 256;
        if (4 + qint64(count) * 4 > C.Size || first + count > 256)
            Bad("palette change beyond its chunk");
        for (int i = 0; i < count; ++i) {
            const qint64 at = C.Data + 4 + i * 4;
            // Entries here are stored red, green, blue, the reverse of the blue, green, red order
            // in the stream format's palette.
            FPalette[first + i] = qRgb(quint8(B[at]), quint8(B[at + 1]), quint8(B[at + 2]));
        }
        // Makes the next frame chunk redraw even if it is empty, as the old indexes now map to
        // other colours.
        FPaletteChanged = true;
    }

    // Decodes one frame chunk over the previous frame (RLE frames only change what they name; an empty chunk
    // repeats the previous frame).
    QImage Frame(const QByteArray &B, const Chunk &C) {
        // With an empty chunk and an unchanged palette the last image is returned as it is; if
        // that is the very first chunk, the image is black.
        if (C.Size > 0) {
            const auto *d = reinterpret_cast<const uchar *>(B.constData() + C.Data);
            switch (FF.Compression) {
            case BiRgb:
                Uncompressed(d, C.Size);
                break;
            case BiRle8:
                Rle(d, C.Size, false);
                break;
            case BiRle4:
                Rle(d, C.Size, true);
                break;
            }
        } else if (!FPaletteChanged) {
            return FImage;
        }
        if (FF.BitCount <= 8)
            ApplyPalette();
        FPaletteChanged = false;
        return FImage;
    }

private:
    // Row y of the device-independent bitmap (0 = first stored row) as a row of the top-down image.
    int ImageRow(int y) const { return FF.BottomUp ? FF.Height - 1 - y : y; }

    void Uncompressed(const uchar *d, qint64 Size) {
        // Stored rows are padded to a multiple of 4 bytes. A width of 5 at 24 bits needs 15 bytes
        // but takes (120 + 31) / 32 * 4 = 16.
        const qint64 stride = ((qint64(FF.Width) * FF.BitCount + 31) / 32) * 4;
        // One test for the whole frame covers every row read below.
        if (Size < stride * FF.Height)
            Bad("short frame");
        for (int y = 0; y < FF.Height; ++y) {
            const uchar *row = d + stride * y;
            const int iy = ImageRow(y);
            if (FF.BitCount == 8) {
                // Only indexes are stored here; Frame turns them into colours afterwards through
                // ApplyPalette.
                std::copy(row, row + FF.Width, FIndexes.begin() + size_t(iy) * size_t(FF.Width));
                continue;
            }
            auto *out = reinterpret_cast<QRgb *>(FImage.scanLine(iy));
            for (int x = 0; x < FF.Width; ++x) {
                switch (FF.BitCount) {
                case 16: {
                    // 5-5-5: the uncompressed 16-bit layout.
                    const quint16 v = quint16(row[x * 2] | (row[x * 2 + 1] << 8));
                    const int r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
                    // Copies the top bits into the low ones so the full range is reached: 31
                    // becomes 248 | 7 = 255, where a plain shift would stop at 248.
                    out[x] = qRgb((r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2));
                    break;
                }
                case 24:
                    // Pixels are stored blue, green, red; the 32-bit case below has a fourth byte
                    // that is skipped.
                    out[x] = qRgb(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
                    break;
                case 32:
                    out[x] = qRgb(row[x * 4 + 2], row[x * 4 + 1], row[x * 4]);
                    break;
                }
            }
        }
    }

    void Put(int x, int y, uchar Index) {
        if (x < 0 || x >= FF.Width || y < 0 || y >= FF.Height)
            return; // a run past the edge is clipped, as the system decoder does
        // Indexes are kept in top-down order, so the flip happens on writing and ApplyPalette can
        // go row by row.
        FIndexes[size_t(ImageRow(y)) * size_t(FF.Width) + size_t(x)] = Index;
    }

    // Replays run-length codes from the first stored row, with x and y as the current position.
    // Pixels that no code names keep their index from the previous frame. Four selects two pixels
    // per byte, the high half first.
    void Rle(const uchar *d, qint64 Size, bool Four) {
        qint64 p = 0;
        int x = 0, y = 0;
        auto need = [&](qint64 n) {
            if (p + n > Size)
                Bad("truncated run");
        };
        while (true) {
            if (p + 2 > Size)
                return; // a frame may end without the end-of-bitmap code
            const int count = d[p], value = d[p + 1];
            p += 2;
            if (count > 0) {
                // With Four set, count 4 and value 5A in hex write the indexes 5, 10, 5, 10. A run
                // does not wrap: x keeps growing until an end of line resets it.
                for (int i = 0; i < count; ++i)
                    Put(x++, y, uchar(Four ? ((i & 1) ? (value & 15) : (value >> 4)) : value));
                continue;
            }
            switch (value) {
            case 0: // end of line
                x = 0;
                ++y;
                break;
            case 1: // end of bitmap
                return;
            case 2: // delta
                need(2);
                // Moves ahead without writing, so the skipped pixels stay as they were.
                x += d[p];
                y += d[p + 1];
                p += 2;
                break;
            default: { // absolute run, padded to a word
                // Values 0 to 2 are taken by the codes above, so literal runs have at least 3
                // pixels. With Four set, 5 pixels take (5 + 1) / 2 = 3 bytes and p moves on by 4
                // with the padding.
                const qint64 bytes = Four ? (value + 1) / 2 : value;
                need(bytes);
                for (int i = 0; i < value; ++i) {
                    const uchar b = d[p + (Four ? i / 2 : i)];
                    Put(x++, y, uchar(Four ? ((i & 1) ? (b & 15) : (b >> 4)) : b));
                }
                p += bytes + (bytes & 1);
                break;
            }
            }
            // Since y only grows, nothing after this point could reach the image, and the rest of
            // the data is ignored.
            if (y >= FF.Height)
                return;
        }
    }

    void ApplyPalette() {
        for (int y = 0; y < FF.Height; ++y) {
            auto *out = reinterpret_cast<QRgb *>(FImage.scanLine(y));
            const uchar *in = FIndexes.data() + size_t(y) * size_t(FF.Width);
            for (int x = 0; x < FF.Width; ++x)
                out[x] = FPalette[in[x]];
        }
    }

    VideoFormat FF;
    QList<QRgb> FPalette;
    std::vector<uchar> FIndexes;
    QImage FImage;
    bool FPaletteChanged = false;
};

} // namespace

TAviClip TAviClip::FromFile(const QString &FileName) {
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EAviError(QStringLiteral("Cannot open AVI: %1").arg(FileName));
    // The whole clip is read at once: animation clips are small, and a huge file is refused before it is read.
    if (f.size() > MaxFileSize)
        throw EAviError(QStringLiteral("Cannot open AVI: %1: file too large").arg(FileName));
    return FromData(f.readAll());
}

TAviClip TAviClip::FromData(const QByteArray &B) {
    if (!IsId(B, 0, "RIFF") || !IsId(B, 8, "AVI "))
        Bad("not an AVI file");
    // The end is the smaller of the real length and the size the header claims, so bytes after the
    // RIFF chunk are not read.
    const qint64 riffEnd = std::min<qint64>(B.size(), 8 + qint64(U32(B, 4)));

    TAviClip clip;
    quint32 mainInterval = 0;
    int videoStream = -1;
    VideoFormat fmt;
    double rateInterval = 0;
    std::vector<Chunk> movi;

    for (const Chunk &top : Children(B, 12, riffEnd)) {
        if (top.Id == "LIST" && IsId(B, top.Data, "hdrl")) {
            int stream = 0;
            for (const Chunk &h : Children(B, top.Data + 4, top.Data + top.Size)) {
                if (h.Id == "avih" && h.Size >= 40) {
                    // Microseconds per frame for the whole file, used only if the video stream
                    // gives no rate of its own.
                    mainInterval = U32(B, h.Data);
                } else if (h.Id == "LIST" && IsId(B, h.Data, "strl")) {
                    bool video = false;
                    for (const Chunk &s : Children(B, h.Data + 4, h.Data + h.Size)) {
                        if (s.Id == "strh" && s.Size >= 28) {
                            // The stream header has to come before its format chunk, because this
                            // flag decides whether the format is read at all.
                            video = IsId(B, s.Data, "vids");
                            if (video && videoStream < 0) {
                                const quint32 scale = U32(B, s.Data + 20), rate = U32(B, s.Data + 24);
                                if (scale > 0 && rate > 0)
                                    rateInterval = 1e6 * double(scale) / double(rate);
                            }
                        } else if (s.Id == "strf" && video && videoStream < 0) {
                            if (s.Size < 40)
                                Bad("short stream format");
                            const quint32 hdr = U32(B, s.Data);
                            fmt.Width = qint32(U32(B, s.Data + 4));
                            const qint32 h32 = qint32(U32(B, s.Data + 8));
                            // A positive height means the bottom row is stored first, a negative
                            // one the top row.
                            fmt.BottomUp = h32 > 0;
                            // The most negative height has no positive counterpart: it is refused below as 0.
                            fmt.Height = h32 == std::numeric_limits<qint32>::min() ? 0 : (h32 < 0 ? -h32 : h32);
                            fmt.BitCount = U16(B, s.Data + 14);
                            fmt.Compression = U32(B, s.Data + 16);
                            quint32 used = U32(B, s.Data + 32);
                            if (hdr < 40 || hdr > s.Size)
                                Bad("bad stream format");
                            if (fmt.BitCount <= 8) {
                                const quint32 max = 1u << fmt.BitCount;
                                // A count of 0 means a full table, 256 entries at 8 bits; larger
                                // counts are cut to what the bit depth can address.
                                if (used == 0 || used > max)
                                    used = max;
                                // The palette starts right after the header, whose length is hdr.
                                // A table cut short gives fewer entries, and Decoder fills the
                                // rest with black.
                                for (quint32 i = 0; i < used && hdr + i * 4 + 4 <= s.Size; ++i) {
                                    const qint64 at = s.Data + hdr + i * 4;
                                    fmt.Palette.append(qRgb(quint8(B[at + 2]), quint8(B[at + 1]), quint8(B[at])));
                                }
                            }
                            // Set only once the format has been read; from then on further video
                            // streams are passed over.
                            videoStream = stream;
                        }
                    }
                    // Counts streams of every kind, because the data chunks carry this number in
                    // their names.
                    ++stream;
                }
            }
        } else if (top.Id == "LIST" && IsId(B, top.Data, "movi")) {
            // Frames may sit inside "rec " lists; take them in file order.
            for (const Chunk &m : Children(B, top.Data + 4, top.Data + top.Size)) {
                if (m.Id == "LIST")
                    for (const Chunk &r : Children(B, m.Data + 4, m.Data + m.Size))
                        movi.push_back(r);
                else
                    movi.push_back(m);
            }
        }
    }
    if (videoStream < 0)
        Bad("no video stream");
    if (fmt.Width <= 0 || fmt.Height <= 0 || fmt.Width > 16384 || fmt.Height > 16384)
        Bad("bad frame size");
    // Checked before decoding, since the switches in Decoder have no branch for other formats.
    const bool supported = (fmt.Compression == BiRgb &&
                            (fmt.BitCount == 8 || fmt.BitCount == 16 || fmt.BitCount == 24 || fmt.BitCount == 32)) ||
                           (fmt.Compression == BiRle8 && fmt.BitCount == 8) ||
                           (fmt.Compression == BiRle4 && fmt.BitCount == 4);
    if (!supported)
        Bad("compression not supported");
    // RLE pixels are palette indexes of up to 8 bits; a 4-bit palette is widened with black.
    if (fmt.BitCount == 4)
        fmt.BitCount = 8;

    clip.FWidth = fmt.Width;
    clip.FHeight = fmt.Height;
    const double interval = rateInterval > 0 ? rateInterval : double(mainInterval);
    // Adding 0.5 rounds to the nearest whole number, so 33366.67 becomes 33367, and the cap keeps
    // the value within 32 bits. With no usable time, FInterval keeps its initial value.
    if (interval > 0)
        clip.FInterval = Cardinal(std::min(interval + 0.5, 1e9));

    // Chunk names begin with the stream number in two digits, so stream 0 matches 00dc and stream
    // 1 matches 01dc.
    const QByteArray nn = QByteArray::number(videoStream).rightJustified(2, '0');
    Decoder dec(fmt);
    const qint64 pixels = qint64(fmt.Width) * fmt.Height;
    for (const Chunk &c : movi) {
        if (c.Id.left(2) != nn)
            continue;
        const QByteArray kind = c.Id.mid(2, 2);
        if (kind == "pc") {
            dec.PaletteChange(B, c);
        } else if (kind == "db" || kind == "dc") {
            // Tested before the frame is decoded and stored. At 640 by 480, or 307200 pixels, 218
            // frames fit and the next is refused.
            if (pixels * qint64(clip.FFrames.size() + 1) > MaxTotalPixels)
                Bad("clip too large");
            // The decoder goes on drawing into its one image, so each stored frame gets its own
            // copy of the pixels.
            clip.FFrames.push_back(dec.Frame(B, c).copy());
        }
    }
    if (clip.FFrames.empty())
        Bad("no frames");
    return clip;
}
