/*
 * Converts between JPEG bytes and QImage pixels through libjpeg, and wraps both directions in a
 * picture class that does the work late. The class holds the compressed file in FData, the pixels
 * in FImage, or both; one side is made from the other when it is first needed. Loading parses just
 * the header for the size, and drawing or ToImage triggers the decoding. Saving triggers
 * compression if there are pixels but no file yet. libjpeg errors jump back into DecodeInto or
 * EncodeInto, come out as plain codes, and become exceptions in the outer functions, so no C++
 * exception passes through the C library.
 */
#include "platform/vcl/Jpeg.h"

#include "platform/classes/Streams.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

QV_UNIT(Jpeg)

namespace {

// libjpeg reports errors through error_exit, which must not return: jump back to the caller's frame.
struct ErrorManager {
    // Must stay the first member: libjpeg hands back a pointer to this part, and ErrorExit casts
    // it to the whole ErrorManager.
    jpeg_error_mgr Pub;
    std::jmp_buf Jump;
    int Code;
};

void ErrorExit(j_common_ptr Info) {
    auto *err = reinterpret_cast<ErrorManager *>(Info->err);
    err->Code = Info->err->msg_code;
    std::longjmp(err->Jump, 1);
}

// Replaces libjpeg's default, which prints warnings to stderr.
void SilentMessage(j_common_ptr) {}

// Code is libjpeg's message number, or one of the small numbers that DecodeInto and EncodeInto
// return for their own failures.
[[noreturn]] void JpegError(int Code) {
    throw EInvalidGraphic(QStringLiteral("JPEG error #%1").arg(Code));
}

// 67,108,864 pixels, tested at full size before scaling; 8192 x 8192 just passes and would take
// 256 MB as RGB32.
constexpr qint64 MaxJpegPixels = qint64(1) << 26;

// The decoding itself; returns the libjpeg error code (0 when fine). No C++ objects with destructors live across the
// jump.
int DecodeInto(const QByteArray &Data, bool Grayscale, int ScaleDenom, bool Fast, QImage *Out, bool HeaderOnly, int *W,
               int *H) {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.Pub);
    err.Pub.error_exit = ErrorExit;
    err.Pub.output_message = SilentMessage;
    err.Code = 0;
    // Changed after setjmp and used after the jump back: volatile.
    JSAMPLE *volatile row = nullptr;
    // Set before the decompressor is created, so that errors from any later libjpeg call land
    // here. row may still be null then, which free accepts.
    if (setjmp(err.Jump)) {
        std::free(row);
        jpeg_destroy_decompress(&cinfo);
        // The fallback 1 keeps a failure with message number 0 from looking like success.
        return err.Code ? err.Code : 1;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(Data.constData()), (unsigned long)Data.size());
    jpeg_read_header(&cinfo, TRUE);
    *W = int(cinfo.image_width);
    *H = int(cinfo.image_height);
    // The size is already stored in W and H, so a header-only call ends here with 0. For a full
    // decode this branch means an oversized or zero-sized picture, reported as 2.
    if (HeaderOnly || qint64(cinfo.image_width) * cinfo.image_height > MaxJpegPixels || cinfo.image_width == 0 ||
        cinfo.image_height == 0) {
        const bool tooBig = !HeaderOnly;
        jpeg_destroy_decompress(&cinfo);
        return tooBig ? 2 : 0;
    }
    // libjpeg turns YCCK into CMYK but neither of them into RGB or grey, so ink pictures are
    // fetched as CMYK and converted in the loop below.
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : (Grayscale ? JCS_GRAYSCALE : JCS_RGB);
    cinfo.scale_num = 1;
    cinfo.scale_denom = (unsigned)ScaleDenom;
    // Trades accuracy for speed: a coarser integer DCT and plain pixel repetition for the
    // subsampled colour channels.
    if (Fast) {
        cinfo.dct_method = JDCT_IFAST;
        cinfo.do_fancy_upsampling = FALSE;
    }
    jpeg_start_decompress(&cinfo);
    // The output size is read after jpeg_start_decompress, which has applied the scale, rounding
    // up: 101 pixels at 1/2 give 51.
    const int w = int(cinfo.output_width), h = int(cinfo.output_height), comps = cinfo.output_components;
    row = static_cast<JSAMPLE *>(std::malloc(size_t(w) * comps));
    if (!row) {
        jpeg_destroy_decompress(&cinfo);
        return 3;
    }
    *Out = QImage(w, h, QImage::Format_RGB32);
    if (Out->isNull()) {
        std::free(row);
        jpeg_destroy_decompress(&cinfo);
        return 3;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        // Taken before the read, because jpeg_read_scanlines advances output_scanline and thereby
        // also ends the loop.
        const int y = int(cinfo.output_scanline);
        JSAMPROW rows[1] = {row};
        jpeg_read_scanlines(&cinfo, rows, 1);
        QRgb *out = reinterpret_cast<QRgb *>(Out->scanLine(y));
        for (int x = 0; x < w; ++x) {
            const JSAMPLE *s = row + size_t(x) * comps;
            if (cmyk) {
                // Adobe files store the inks inverted.
                const int c = s[0], m = s[1], yy = s[2], k = s[3];
                // With inverted inks 255 means no ink, so multiplying by k darkens: c = 255, k =
                // 255 gives 255, and c = 128, k = 128 gives 64.
                int r = c * k / 255, g = m * k / 255, b = yy * k / 255;
                if (Grayscale)
                    r = g = b = (r * 299 + g * 587 + b * 114) / 1000;
                out[x] = qRgb(r, g, b);
            } else if (comps == 1) {
                out[x] = qRgb(s[0], s[0], s[0]);
            } else {
                out[x] = qRgb(s[0], s[1], s[2]);
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::free(row);
    return 0;
}

// Img must be RGB32, since its lines are read as QRgb, and Row must hold three samples per pixel.
// Row belongs to the caller so that nothing here needs freeing after a jump. *Buf starts null,
// which makes jpeg_mem_dest allocate it with malloc; the caller frees it.
int EncodeInto(const QImage &Img, int Quality, bool Grayscale, bool Progressive, unsigned char **Buf,
               unsigned long *Size, JSAMPLE *Row) {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.Pub);
    err.Pub.error_exit = ErrorExit;
    err.Pub.output_message = SilentMessage;
    err.Code = 0;
    if (setjmp(err.Jump)) {
        jpeg_destroy_compress(&cinfo);
        return err.Code ? err.Code : 1;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, Buf, Size);
    cinfo.image_width = JDIMENSION(Img.width());
    cinfo.image_height = JDIMENSION(Img.height());
    cinfo.input_components = Grayscale ? 1 : 3;
    cinfo.in_color_space = Grayscale ? JCS_GRAYSCALE : JCS_RGB;
    // Needs in_color_space to be set already, and must precede the quality and progression calls,
    // whose settings it would overwrite.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, Quality, TRUE);
    if (Progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        const QRgb *s = reinterpret_cast<const QRgb *>(Img.constScanLine(int(cinfo.next_scanline)));
        for (int x = 0; x < Img.width(); ++x) {
            if (Grayscale) {
                Row[x] = JSAMPLE(qGray(s[x]));
            } else {
                Row[3 * x] = JSAMPLE(qRed(s[x]));
                Row[3 * x + 1] = JSAMPLE(qGreen(s[x]));
                Row[3 * x + 2] = JSAMPLE(qBlue(s[x]));
            }
        }
        JSAMPROW rows[1] = {Row};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return 0;
}

int ScaleDenom(TJPEGScale Scale) {
    switch (Scale) {
    case jsHalf:
        return 2;
    case jsQuarter:
        return 4;
    case jsEighth:
        return 8;
    default:
        return 1;
    }
}

} // namespace

// The start marker FF D8 is tested first, so other data is refused without starting libjpeg.
// ScaleDenom is the divisor itself (1, 2, 4 or 8), not a TJPEGScale.
QImage DecodeJpeg(const QByteArray &Data, bool Grayscale, int ScaleDenom, bool Fast) {
    if (Data.size() < 4 || uchar(Data[0]) != 0xFF || uchar(Data[1]) != 0xD8)
        JpegError(53); // JERR_NO_SOI
    QImage out;
    int w = 0, h = 0;
    const int code = DecodeInto(Data, Grayscale, ScaleDenom, Fast, &out, false, &w, &h);
    if (code)
        JpegError(code);
    return out;
}

// Returns false where DecodeJpeg would raise. The image passed along stays null, because a
// header-only decode returns before creating one.
bool ReadJpegSize(const QByteArray &Data, int &Width, int &Height) {
    if (Data.size() < 4 || uchar(Data[0]) != 0xFF || uchar(Data[1]) != 0xD8)
        return false;
    QImage none;
    return DecodeInto(Data, false, 1, false, &none, true, &Width, &Height) == 0;
}

QByteArray EncodeJpeg(const QImage &Image, int Quality, bool Grayscale, bool Progressive) {
    if (Image.isNull())
        return QByteArray();
    // Gives EncodeInto the 32-bit lines it expects, whatever format came in.
    const QImage img = Image.convertToFormat(QImage::Format_RGB32);
    std::vector<JSAMPLE> row(size_t(img.width()) * 3);
    unsigned char *buf = nullptr;
    unsigned long size = 0;
    const int code = EncodeInto(img, std::clamp(Quality, 1, 100), Grayscale, Progressive, &buf, &size, row.data());
    QByteArray out;
    if (!code && buf)
        out = QByteArray(reinterpret_cast<const char *>(buf), qsizetype(size));
    // Freed before JpegError can throw, so a failed compression does not leak the buffer.
    std::free(buf);
    if (code)
        JpegError(code);
    return out;
}

// ---------------------------------------------------------------------------------------------------------------

QV_PUBLISHED(TJPEGImage) {}

void TJPEGImage::Assign(TPersistent *Source) {
    // Tested before TGraphic, which a JPEG image also is; this way the compressed bytes are copied
    // as they are, with no loss from a second compression.
    if (auto *j = dynamic_cast<TJPEGImage *>(Source)) {
        FData = j->FData;
        FImage = j->FImage;
        FWidth = j->FWidth;
        FHeight = j->FHeight;
        FQuality = j->FQuality;
        FGrayscale = j->FGrayscale;
        FProgressive = j->FProgressive;
        FPerformance = j->FPerformance;
        FScale = j->FScale;
        FPixelFormat = j->FPixelFormat;
        Changed(this);
        return;
    }
    if (auto *g = dynamic_cast<TGraphic *>(Source)) {
        // Pixels now, compressed when the data is first needed.
        FData.clear();
        FImage = g->ToImage().convertToFormat(QImage::Format_RGB32);
        FWidth = FImage.width();
        FHeight = FImage.height();
        Changed(this);
        return;
    }
    TGraphic::Assign(Source);
}

bool TJPEGImage::Empty() const {
    return FData.isEmpty() && FImage.isNull();
}

Integer TJPEGImage::Width() const {
    if (Empty())
        return 0;
    if (FScale == jsFullSize || FData.isEmpty())
        return FWidth;
    // Rounds up as libjpeg does, so the size is known without decoding: 101 at jsQuarter is (101 +
    // 3) / 4 = 26. Pixels without FData are not scaled, hence the early return above.
    return (FWidth + ScaleDenom(FScale) - 1) / ScaleDenom(FScale);
}

Integer TJPEGImage::Height() const {
    if (Empty())
        return 0;
    if (FScale == jsFullSize || FData.isEmpty())
        return FHeight;
    return (FHeight + ScaleDenom(FScale) - 1) / ScaleDenom(FScale);
}

void TJPEGImage::SetWidth(Integer) {
    throw EInvalidGraphicOperation(QStringLiteral("Cannot change the size of a JPEG image"));
}
void TJPEGImage::SetHeight(Integer) {
    throw EInvalidGraphicOperation(QStringLiteral("Cannot change the size of a JPEG image"));
}

// Fills the FImage cache once; the setters that affect decoding clear it. If decoding raises,
// FImage stays null and the next call tries again.
void TJPEGImage::DIBNeeded() const {
    if (!FImage.isNull() || FData.isEmpty())
        return;
    FImage = DecodeJpeg(FData, FGrayscale, ScaleDenom(FScale), FPerformance == jpBestSpeed);
}

QImage TJPEGImage::ToImage() const {
    DIBNeeded();
    return FImage;
}

void TJPEGImage::Draw(TCanvas *ACanvas, const TRect &Rect) {
    QPainter *p = ACanvas ? ACanvas->Painter() : nullptr;
    if (!p || Empty())
        return;
    // Decoded before the painter's state is saved, so an exception cannot leave a save without its
    // restore.
    DIBNeeded();
    p->save();
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->drawImage(RectToQRect(Rect), FImage);
    p->restore();
}

// Does nothing while FData exists, so a new quality setting does not alter a loaded file.
void TJPEGImage::Compress() {
    if (!FData.isEmpty() || FImage.isNull())
        return;
    FData = EncodeJpeg(FImage, FQuality, FGrayscale, FProgressive);
    if (FGrayscale)
        FImage = QImage(); // decoded again as grey on demand
}

void TJPEGImage::LoadFromStream(TStream *Stream) {
    const Int64 n = Stream->Size() - Stream->Position();
    QByteArray data;
    if (n > 0) {
        data.resize(qsizetype(n));
        Stream->ReadBuffer(data.data(), n);
    }
    // Checked before any field changes, so a refused stream leaves the old picture in place. An
    // empty rest of the stream is refused too. Damage after the header shows up at the first
    // decode.
    int w = 0, h = 0;
    if (!ReadJpegSize(data, w, h))
        JpegError(53);
    FData = data;
    FImage = QImage();
    FWidth = w;
    FHeight = h;
    Changed(this);
}

void TJPEGImage::SaveToStream(TStream *Stream) {
    Compress();
    if (!FData.isEmpty())
        Stream->WriteBuffer(FData.constData(), FData.size());
}

void TJPEGImage::ReadData(TStream *Stream) {
    quint32 size = 0;
    Stream->ReadBuffer(&size, 4);
    // Compares the stored count with what is left in the stream before anything is copied.
    if (Int64(size) > Stream->Size() - Stream->Position())
        JpegError(53);
    // LoadFromStream reads to the end of its stream, so the picture gets a stream of its own and
    // the data following it stays unread.
    TMemoryStream part;
    if (size)
        part.CopyFrom(Stream, size);
    part.SetPosition(0);
    // A zero count stands for an empty picture, as WriteData stores it; LoadFromStream would raise
    // on it.
    if (size == 0) {
        FData.clear();
        FImage = QImage();
        FWidth = FHeight = 0;
        Changed(this);
        return;
    }
    LoadFromStream(&part);
}

void TJPEGImage::WriteData(TStream *Stream) {
    Compress();
    const quint32 size = quint32(FData.size());
    Stream->WriteBuffer(&size, 4);
    if (size)
        Stream->WriteBuffer(FData.constData(), FData.size());
}

void TJPEGImage::SetCompressionQuality(TJPEGQualityRange Value) {
    FQuality = std::clamp(Value, 1, 100);
}

void TJPEGImage::SetGrayscale(bool Value) {
    if (Value == FGrayscale)
        return;
    FGrayscale = Value;
    // Pixels are dropped only when FData can produce them again; otherwise FImage is the sole copy
    // and has to stay.
    if (!FData.isEmpty())
        FImage = QImage();
    Changed(this);
}

void TJPEGImage::SetPerformance(TJPEGPerformance Value) {
    if (Value == FPerformance)
        return;
    FPerformance = Value;
    if (!FData.isEmpty())
        FImage = QImage();
    Changed(this);
}

void TJPEGImage::SetScale(TJPEGScale Value) {
    if (Value == FScale)
        return;
    FScale = Value;
    if (!FData.isEmpty())
        FImage = QImage();
    Changed(this);
}

void TJPEGImage::SetPixelFormat(TJPEGPixelFormat Value) {
    if (Value == FPixelFormat)
        return;
    FPixelFormat = Value;
    Changed(this);
}
