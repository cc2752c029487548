#pragma once
// JPEG pictures, decoded and encoded with libjpeg. The file's own bytes are kept, so loading and saving an unchanged
// picture gives the same file back.
#include "platform/vcl/Graphics.h"

QV_ENUM(TJPEGPerformance, jpBestQuality, jpBestSpeed)
QV_ENUM(TJPEGScale, jsFullSize, jsHalf, jsQuarter, jsEighth)
QV_ENUM(TJPEGPixelFormat, jf24Bit, jf8Bit)

using TJPEGQualityRange = Integer; // 1..100

class TJPEGImage : public TGraphic {
    QV_OBJECT(TJPEGImage, TGraphic)
public:
    TJPEGImage() = default;
    void Assign(TPersistent *Source) override;

    bool Empty() const override;
    Integer Width() const override;
    Integer Height() const override;
    // Size is the picture's; setting it is refused (EInvalidGraphicOperation), as the class library does.
    void SetWidth(Integer Value) override;
    void SetHeight(Integer Value) override;
    void Draw(TCanvas *ACanvas, const TRect &Rect) override;
    void LoadFromStream(TStream *Stream) override;
    void SaveToStream(TStream *Stream) override;
    QImage ToImage() const override;

    // Quality of the next compression (1..100; 90 by default).
    TJPEGQualityRange CompressionQuality() const { return FQuality; }
    void SetCompressionQuality(TJPEGQualityRange Value);
    // Decoded (and, when compressed from pixels, encoded) as grey levels.
    bool Grayscale() const { return FGrayscale; }
    void SetGrayscale(bool Value);
    bool ProgressiveEncoding() const { return FProgressive; }
    void SetProgressiveEncoding(bool Value) { FProgressive = Value; }
    TJPEGPerformance Performance() const { return FPerformance; }
    void SetPerformance(TJPEGPerformance Value);
    TJPEGScale Scale() const { return FScale; }
    void SetScale(TJPEGScale Value);
    TJPEGPixelFormat PixelFormat() const { return FPixelFormat; }
    void SetPixelFormat(TJPEGPixelFormat Value);

    // Makes the compressed data from the pixels if only pixels are held (after Assign from a bitmap).
    void Compress();
    // Decodes the data now (normally done on first draw).
    void DIBNeeded() const;
    void JPEGNeeded() { Compress(); }
    const QByteArray &Data() const { return FData; }

protected:
    // Stored form: a 32-bit byte count, then the JPEG file.
    void ReadData(TStream *Stream) override;
    void WriteData(TStream *Stream) override;

private:
    QByteArray FData;       // the JPEG file
    mutable QImage FImage;  // decoded pixels (or the pixels to compress when FData is empty)
    mutable int FWidth = 0; // of the data, at full size
    mutable int FHeight = 0;
    TJPEGQualityRange FQuality = 90;
    bool FGrayscale = false;
    bool FProgressive = false;
    TJPEGPerformance FPerformance = jpBestQuality;
    TJPEGScale FScale = jsFullSize;
    TJPEGPixelFormat FPixelFormat = jf24Bit;
};

// Codec functions. Decode raises EInvalidGraphic "JPEG error #%d" on malformed data.
QImage DecodeJpeg(const QByteArray &Data, bool Grayscale = false, int ScaleDenom = 1, bool Fast = false);
// Header only: the picture's size; false when the data is not a JPEG file.
bool ReadJpegSize(const QByteArray &Data, int &Width, int &Height);
QByteArray EncodeJpeg(const QImage &Image, int Quality, bool Grayscale = false, bool Progressive = false);
