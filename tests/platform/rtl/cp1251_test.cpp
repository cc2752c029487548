/*
 * Checks the conversion between Unicode text and single Windows-1251 bytes in both directions,
 * first over all 256 byte values, then against known pairs, then for characters the code page
 * lacks.
 */
#include "platform/rtl/Cp1251.h"

#include <gtest/gtest.h>

TEST(Cp1251, EveryByteRoundTrips) {
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(static_cast<char>(i));
    const QString text = Cp1251Decode(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(Cp1251Encode(text), all);
    for (int i = 0; i < 256; ++i) {
        // Byte 0x98 has no character assigned in Windows-1251, yet it too must decode to something
        // that encodes back to the same byte.
        EXPECT_EQ(Cp1251Code(Cp1251Char(i)), i == 0 ? 0 : i) << i;
        EXPECT_TRUE(Cp1251Representable(Cp1251Char(i))) << i;
    }
}

TEST(Cp1251, KnownCharacters) {
    struct Case {
        char16_t u;
        int code;
    } cases[] = {{u'А', 0xC0},   {u'я', 0xFF}, {u'Ё', 0xA8}, {u'ё', 0xB8}, {u'№', 0xB9},   {0x20AC, 0x88},
                 {0x00A0, 0xA0}, {u'«', 0xAB}, {u'—', 0x97}, {u'A', 0x41}, {0x2122, 0x99}, {u'Ґ', 0xA5}};
    for (const Case &c : cases) {
        EXPECT_EQ(Cp1251Code(QChar(c.u)), c.code) << int(c.u);
        EXPECT_EQ(Cp1251Char(c.code), QChar(c.u)) << c.code;
    }
}

TEST(Cp1251, UnrepresentableBecomesQuestionMark) {
    EXPECT_EQ(Cp1251Code(QChar(0x00E9)), '?'); // é
    EXPECT_EQ(Cp1251Code(QChar(0x4E2D)), '?');
    EXPECT_FALSE(Cp1251Representable(QChar(0x00E9)));
    // The two foreign characters become one question mark each, and б becomes 0xE1.
    EXPECT_EQ(Cp1251Encode(QString::fromUtf8("aé中б")), QByteArray("a??\xE1"));
    // A character outside the BMP is one '?', not two.
    EXPECT_EQ(Cp1251Encode(QString::fromUtf8("x\xF0\x9F\x98\x80y")), QByteArray("x?y"));
    // NUL is kept as a byte.
    EXPECT_EQ(Cp1251Encode(QString(QChar(0))), QByteArray(1, '\0'));
}
