#pragma once
// Internal to the common controls: the record streams of tree and list items, and edge drawing.
#include "platform/classes/Filer.h"
#include "platform/classes/Streams.h"
#include "platform/rtl/Cp1251.h"
#include "platform/vcl/WinDraw.h"

#include <QByteArray>
#include <QString>

#include <cstring>

namespace ComCtrlsDetail {

inline qint32 ReadInt32(TStream &S) {
    qint32 v = 0;
    S.ReadBuffer(&v, 4);
    return v;
}
inline void WriteInt32(TStream &S, qint32 v) { S.WriteBuffer(&v, 4); }

// A short string as the class library's records hold it: a length byte and CP1251 bytes.
inline QByteArray ShortString(const QString &Text) {
    QByteArray b = Cp1251Encode(Text).left(255);
    b.prepend(char(quint8(b.size())));
    return b;
}

// Reads a short string at Pos of Buf, moving Pos past it; a length beyond the record is an error.
inline QString TakeShortString(const QByteArray &Buf, int &Pos) {
    if (Pos >= Buf.size())
        throw EReadError(QStringLiteral("Stream read error"));
    const int len = quint8(Buf[Pos]);
    if (Pos + 1 + len > Buf.size())
        throw EReadError(QStringLiteral("Stream read error"));
    QString s = Cp1251Decode(Buf.mid(Pos + 1, len));
    Pos += 1 + len;
    return s;
}

inline qint32 IntAt(const QByteArray &Buf, int Pos) {
    qint32 v = 0;
    memcpy(&v, Buf.constData() + Pos, 4);
    return v;
}

// Reads one record of Size bytes (bounded, so a corrupt size cannot exhaust memory).
inline QByteArray ReadRecord(TStream &S, qint32 MinSize) {
    const qint32 size = ReadInt32(S);
    if (size < MinSize || size > 65536 || size > S.Size() - S.Position())
        throw EReadError(QStringLiteral("Stream read error"));
    QByteArray b(size, Qt::Uninitialized);
    S.ReadBuffer(b.data(), size);
    return b;
}

inline void FrameEdge(TCanvas *C, TRect R, Cardinal Edge, Cardinal Flags = BF_RECT) { DrawEdge(C, R, Edge, Flags); }

} // namespace ComCtrlsDetail
