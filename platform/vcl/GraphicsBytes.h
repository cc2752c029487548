#pragma once
// Little-endian byte access and the picture size limit shared by the picture file codecs, and the canvas's copy
// modes (internal to the window layer's graphics units).
#include "platform/vcl/Graphics.h"

#include <QByteArray>
#include <QPainter>
#include <QtGlobal>

inline quint32 U32(const uchar *p) {
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}
inline quint16 U16(const uchar *p) { return quint16(p[0] | (p[1] << 8)); }
inline void PutU32(QByteArray &b, quint32 v) {
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}
inline void PutU16(QByteArray &b, quint16 v) {
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}

// The largest picture we agree to decode; beyond it the data is taken as malformed.
constexpr qint64 MaxPixels = qint64(1) << 26;

[[noreturn]] inline void InvalidBitmap() { throw EInvalidGraphic(QStringLiteral("Bitmap image is not valid")); }

namespace GraphicsShared {
// Composition for a source copy mode; Fill is set for the modes that do not read the source.
QPainter::CompositionMode CopyModeComposition(TCopyMode Mode, int &Fill);
} // namespace GraphicsShared
