#pragma once
// Silent AVI clips as the animation control plays them: a RIFF reader of our own for the first video stream,
// uncompressed (8, 16, 24, 32 bits per pixel) and RLE8/RLE4 frames, palette changes included. Sound is skipped.
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Types.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <vector>

QV_DECLARE_EXCEPTION(EAviError, Exception)

class TAviClip {
public:
    // Reads a whole clip and decodes every frame; raises EAviError on anything it cannot play or that is
    // malformed (sizes beyond the data, frames larger than the stream's, unsupported compression).
    static TAviClip FromData(const QByteArray &Data);
    static TAviClip FromFile(const QString &FileName);

    Integer Width() const { return FWidth; }
    Integer Height() const { return FHeight; }
    Integer FrameCount() const { return Integer(FFrames.size()); }
    // Microseconds each frame shows (from the stream's rate, else the main header).
    Cardinal FrameInterval() const { return FInterval; }
    // Frame Index (0-based), top row first.
    const QImage &Frame(Integer Index) const { return FFrames.at(size_t(Index)); }

private:
    Integer FWidth = 0, FHeight = 0;
    Cardinal FInterval = 66667;
    std::vector<QImage> FFrames;
};
