#include "platform/classes/ClassesText.h"

#include <array>

namespace qv_text {

namespace {

// Bytes 0x80..0xBF of code page 1251; 0xC0..0xFF are U+0410..U+044F. The one unassigned byte 0x98 keeps its
// C1 code point so that it survives a round trip.
constexpr std::array<char16_t, 64> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

int Cp1251Byte(char16_t u) {
    if (u < 0x80)
        return u;
    if (u >= 0x0410 && u <= 0x044F)
        return 0xC0 + (u - 0x0410);
    for (int i = 0; i < 64; ++i)
        if (kHigh[size_t(i)] == u)
            return 0x80 + i;
    return -1;
}

// A sort weight for a character with case folded: Ё sorts right after Е, as in Russian collation.
unsigned Weight(QChar c, bool fold) {
    char16_t u = c.unicode();
    if (fold)
        u = QChar(u).toUpper().unicode();
    if (u == 0x0401) // Ё
        return 0x0415u * 2 + 1;
    if (u == 0x0451) // ё
        return 0x0435u * 2 + 1;
    return unsigned(u) * 2;
}

} // namespace

int AnsiCompareText(const QString &A, const QString &B) {
    const qsizetype n = std::min(A.size(), B.size());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned a = Weight(A.at(i), true), b = Weight(B.at(i), true);
        if (a != b)
            return a < b ? -1 : 1;
    }
    if (A.size() == B.size())
        return 0;
    return A.size() < B.size() ? -1 : 1;
}

int AnsiCompareStr(const QString &A, const QString &B) {
    const int folded = AnsiCompareText(A, B);
    if (folded != 0)
        return folded;
    // Same letters: the first case difference decides, lower case first.
    for (qsizetype i = 0; i < A.size(); ++i) {
        const QChar a = A.at(i), b = B.at(i);
        if (a == b)
            continue;
        return a.isLower() ? -1 : 1;
    }
    return 0;
}

QString QuotedStr(const QString &S, QChar Quote) {
    QString result;
    result.reserve(S.size() + 2);
    result += Quote;
    for (QChar c : S) {
        result += c;
        if (c == Quote)
            result += Quote;
    }
    result += Quote;
    return result;
}

QString FromCp1251(const QByteArray &Bytes) {
    QString out;
    out.resize(Bytes.size());
    QChar *d = out.data();
    for (qsizetype i = 0; i < Bytes.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(Bytes.at(i));
        if (b < 0x80)
            d[i] = QChar(char16_t(b));
        else if (b >= 0xC0)
            d[i] = QChar(char16_t(0x0410 + (b - 0xC0)));
        else
            d[i] = QChar(kHigh[size_t(b - 0x80)]);
    }
    return out;
}

QByteArray ToCp1251(const QString &Text) {
    QByteArray out;
    out.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        // A character outside the basic plane is one "?", not two.
        if (c.isHighSurrogate() && i + 1 < Text.size() && Text.at(i + 1).isLowSurrogate())
            ++i;
        const int b = Cp1251Byte(c.unicode());
        out.append(b < 0 ? '?' : char(b));
    }
    return out;
}

} // namespace qv_text
