/*
 * Converts between UTF-16 text and single-byte text in code page 1251. Decoding is arithmetic for
 * bytes below 0x80 and from 0xC0 up, and a table lookup for the 64 between. Encoding uses three
 * reverse tables built from that same table, so the two directions agree. Whole strings and single
 * characters share the same two helpers, and each caller turns the encoder's 0 into its own
 * answer, '?' or false.
 */
#include "platform/rtl/Cp1251.h"

#include <array>

namespace {

// Bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F.
constexpr char16_t kHigh[64] = {0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
                                0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                0x2013, 0x2014, 0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
                                0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
                                0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
                                0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

inline char16_t Decode1(unsigned char b) {
    if (b < 0x80)
        return b;
    if (b >= 0xC0)
        return static_cast<char16_t>(0x0410 + (b - 0xC0));
    return kHigh[b - 0x80];
}

// Reverse lookup for the characters outside ASCII and the main Cyrillic block.
struct Reverse {
    // In these tables 0 marks a character without a byte; the stored bytes are all 0x80 or above,
    // so the two cannot be confused.
    std::array<unsigned char, 0x100> latin1{};  // U+0080..U+00FF
    std::array<unsigned char, 0xA0> cyrillic{}; // U+0400..U+049F
    std::array<unsigned char, 0x130> general{}; // U+2000..U+212F
    Reverse() {
        for (int i = 0; i < 64; ++i) {
            const char16_t u = kHigh[i];
            const auto b = static_cast<unsigned char>(0x80 + i);
            // Every entry of kHigh must fall in one of these ranges, or it would decode but not
            // encode back. Index 8 holds 0x20AC, for example, so general[0xAC] becomes 0x88.
            if (u < 0x100)
                latin1[u] = b;
            else if (u >= 0x400 && u < 0x4A0)
                cyrillic[u - 0x400] = b;
            else if (u >= 0x2000 && u < 0x2130)
                general[u - 0x2000] = b;
        }
        for (int u = 0x410; u < 0x450; ++u)
            cyrillic[u - 0x400] = static_cast<unsigned char>(0xC0 + (u - 0x410));
    }
};

const Reverse &Rev() {
    static const Reverse r;
    return r;
}

// 0 when the character has no byte (NUL itself is handled by the caller).
inline int Encode1(char16_t u) {
    if (u < 0x80)
        return u;
    const Reverse &r = Rev();
    if (u < 0x100)
        return r.latin1[u];
    if (u >= 0x400 && u < 0x4A0)
        return r.cyrillic[u - 0x400];
    if (u >= 0x2000 && u < 0x2130)
        return r.general[u - 0x2000];
    return 0;
}

} // namespace

QByteArray Cp1251Encode(const QString &Text) {
    // One byte per UTF-16 unit is the most the result can need; surrogate pairs use fewer, so the
    // unwritten tail is cut off at the end.
    QByteArray out(Text.size(), Qt::Uninitialized);
    char *p = out.data();
    const QChar *s = Text.constData();
    qsizetype n = 0;
    for (qsizetype i = 0, len = Text.size(); i < len; ++i) {
        const char16_t u = s[i].unicode();
        int b = Encode1(u);
        if (b == 0 && u != 0)
            b = '?';
        // A surrogate pair is one character: one '?' for both halves.
        if (QChar::isHighSurrogate(u) && i + 1 < len && QChar::isLowSurrogate(s[i + 1].unicode()))
            ++i;
        p[n++] = static_cast<char>(b);
    }
    out.truncate(n);
    return out;
}

QString Cp1251Decode(const QByteArray &Bytes) {
    QString out(Bytes.size(), Qt::Uninitialized);
    QChar *d = out.data();
    const char *s = Bytes.constData();
    for (qsizetype i = 0, len = Bytes.size(); i < len; ++i)
        d[i] = QChar(Decode1(static_cast<unsigned char>(s[i])));
    return out;
}

int Cp1251Code(QChar Ch) {
    const char16_t u = Ch.unicode();
    // Encode1 gives 0 for NUL as well as for a missing character, so NUL must be answered before
    // the '?' test.
    if (u == 0)
        return 0;
    const int b = Encode1(u);
    return b == 0 ? '?' : b;
}

QChar Cp1251Char(int Code) {
    // The mask keeps the low eight bits: 256 gives NUL and -1 gives U+044F.
    return QChar(Decode1(static_cast<unsigned char>(Code & 0xFF)));
}

bool Cp1251Representable(QChar Ch) {
    return Ch.unicode() == 0 || Encode1(Ch.unicode()) != 0;
}
