/*
 * Checks the conversions between numbers and their written names for colours, cursors, font
 * charsets and keyboard shortcuts, and the registry that finds such conversions by type. The value
 * tests walk a table of pairs, convert each pair in both directions, then probe spellings that are
 * accepted one way only and inputs that must fail. Failure differs by family: colour and cursor
 * parsing throws, the Ident functions return false, and shortcut parsing returns 0. The registry
 * test also adds a map for a further type and calls it through the pointers that the lookup
 * returns.
 */
#include "platform/classes/Classes.h"
#include "platform/classes/Colors.h"

#include <gtest/gtest.h>

namespace {

// A value with no name is written as $ and eight hex digits, so 0x123456 becomes $00123456. The
// last table row shows that the full 32 bits survive: -1 is written as $FFFFFFFF and reads back as
// -1.
TEST(Colors, NamesAndHexBothWays) {
    struct Case {
        TColor color;
        const char *text;
    } const cases[] = {
        {clBlack, "clBlack"},
        {clRed, "clRed"},
        {clSilver, "clSilver"}, // clLtGray has the same value; the map's first name wins
        {clMoneyGreen, "clMoneyGreen"},
        {clSkyBlue, "clSkyBlue"},
        {clCream, "clCream"},
        {clMedGray, "clMedGray"},
        {clNone, "clNone"},
        {clDefault, "clDefault"},
        {clScrollBar, "clScrollBar"},
        {clBtnFace, "clBtnFace"},
        {clInfoBk, "clInfoBk"},
        {clMenuBar, "clMenuBar"},
        {0x00123456, "$00123456"},
        {TColor(0x80000040u), "$80000040"},
        {-1, "$FFFFFFFF"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ColorToString(c.color), QString::fromLatin1(c.text));
        EXPECT_EQ(StringToColor(QString::fromLatin1(c.text)), c.color) << c.text;
    }
    // The low byte holds red and the third byte blue, so 0xF0CAA6 is blue F0, green CA, red A6.
    EXPECT_EQ(clSkyBlue, 0xF0CAA6);
    EXPECT_EQ(clBtnFace, TColor(0x8000000Fu));
    EXPECT_EQ(StringToColor(QStringLiteral("CLWHITE")), clWhite);
    // Plain decimal is read too: 255 is 0xFF, full red in the low byte.
    EXPECT_EQ(StringToColor(QStringLiteral("255")), clRed);
    // -2147483633 is -2147483648 + 15, the signed reading of 0x8000000F.
    EXPECT_EQ(StringToColor(QStringLiteral("-2147483633")), clBtnFace);
    // Rejected are an unknown name, empty text, a $ without digits, trailing letters, nine hex
    // digits and a decimal beyond 32 bits.
    for (const char *bad : {"clNoSuch", "", "$", "12x", "$123456789", "99999999999"})
        EXPECT_THROW(StringToColor(QString::fromLatin1(bad)), EConvertError) << bad;

    Integer v = 0;
    EXPECT_TRUE(IdentToColor(QStringLiteral("clyellow"), v));
    EXPECT_EQ(v, clYellow);
    QString name;
    // Unlike ColorToString, this has no hex fallback: a colour without a name gives false.
    EXPECT_FALSE(ColorToIdent(0x123456, name));
    QStringList all;
    // The callback runs once per listed name, in list order. The exact count below means that
    // adding or removing a listed colour requires changing this test.
    GetColorValues([&all](const QString &s) { all << s; });
    EXPECT_EQ(all.first(), QStringLiteral("clBlack"));
    EXPECT_TRUE(all.contains(QStringLiteral("clWindowText")));
    EXPECT_EQ(all.size(), 52);
}

TEST(Cursors, IdentifiersBothWays) {
    struct Case {
        TCursor cursor;
        const char *name;
    } const cases[] = {
        {crDefault, "crDefault"},   {crNone, "crNone"},       {crArrow, "crArrow"},   {crCross, "crCross"},
        {crIBeam, "crIBeam"},       {crSizeNESW, "crSizeNESW"}, {crSizeNS, "crSizeNS"}, {crSizeNWSE, "crSizeNWSE"},
        {crSizeWE, "crSizeWE"},     {crUpArrow, "crUpArrow"}, {crHourGlass, "crHourGlass"}, {crDrag, "crDrag"},
        {crNoDrop, "crNoDrop"},     {crHSplit, "crHSplit"},   {crVSplit, "crVSplit"}, {crMultiDrag, "crMultiDrag"},
        {crSQLWait, "crSQLWait"},   {crNo, "crNo"},           {crAppStart, "crAppStart"}, {crHelp, "crHelp"},
        {crHandPoint, "crHandPoint"}, {crSizeAll, "crSizeAll"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CursorToString(c.cursor), QString::fromLatin1(c.name));
        EXPECT_EQ(StringToCursor(QString::fromLatin1(c.name)), c.cursor);
    }
    EXPECT_EQ(crHandPoint, -21);
    EXPECT_EQ(crSize, -22);
    // A cursor without a name is written as a plain decimal number, not in hex as colours are, and
    // a number is read back even when no name stands for it.
    EXPECT_EQ(CursorToString(5), QStringLiteral("5"));
    EXPECT_EQ(StringToCursor(QStringLiteral("-30")), -30);
    EXPECT_THROW(StringToCursor(QStringLiteral("crBogus")), EConvertError);
}

// The numbers are spelled out rather than taken from constants, so a wrong value in the map cannot
// hide behind an equally wrong constant.
TEST(Charsets, Win32Numbers) {
    struct Case {
        Integer value;
        const char *name;
    } const cases[] = {
        {0, "ANSI_CHARSET"},      {1, "DEFAULT_CHARSET"},    {2, "SYMBOL_CHARSET"},     {77, "MAC_CHARSET"},
        {128, "SHIFTJIS_CHARSET"}, {129, "HANGEUL_CHARSET"}, {130, "JOHAB_CHARSET"},    {134, "GB2312_CHARSET"},
        {136, "CHINESEBIG5_CHARSET"}, {161, "GREEK_CHARSET"}, {162, "TURKISH_CHARSET"}, {163, "VIETNAMESE_CHARSET"},
        {177, "HEBREW_CHARSET"},  {178, "ARABIC_CHARSET"},   {186, "BALTIC_CHARSET"},   {204, "RUSSIAN_CHARSET"},
        {222, "THAI_CHARSET"},    {238, "EASTEUROPE_CHARSET"}, {255, "OEM_CHARSET"},
    };
    for (const auto &c : cases) {
        QString name;
        ASSERT_TRUE(CharsetToIdent(c.value, name)) << c.value;
        EXPECT_EQ(name, QString::fromLatin1(c.name));
        Integer v = -1;
        // The lower-cased name must still match, so lookup ignores case while CharsetToIdent
        // returns the upper-case spelling.
        ASSERT_TRUE(IdentToCharset(QString::fromLatin1(c.name).toLower(), v));
        EXPECT_EQ(v, c.value);
    }
    QString name;
    EXPECT_FALSE(CharsetToIdent(3, name));
}

TEST(IdentMaps, FoundByTypeInfo) {
    TIntToIdent toIdent = FindIntToIdent(TypeInfo_TColor());
    TIdentToInt toInt = FindIdentToInt(TypeInfo_TCursor());
    // Both lookups return pointers that are null for an unregistered type, so stop here before
    // calling through them.
    ASSERT_TRUE(toIdent && toInt);
    QString s;
    EXPECT_TRUE(toIdent(clRed, s));
    EXPECT_EQ(s, QStringLiteral("clRed"));
    Integer v = 0;
    EXPECT_TRUE(toInt(QStringLiteral("crHelp"), v));
    EXPECT_EQ(v, crHelp);
    EXPECT_NE(FindIntToIdent(TypeInfo_TFontCharset()), nullptr);
    // TColor is its own type: plain Integer has no map.
    EXPECT_EQ(FindIntToIdent(TypeInfo_Integer()), nullptr);

    // The table is static because member functions of a local struct cannot use the automatic
    // variables around them, and because the registered functions may be called after this test
    // has returned.
    static const TIdentMapEntry kModal[] = {{0, "mrNone"}, {1, "mrOk"}, {2, "mrCancel"}};
    struct Fns {
        static bool ToInt(const QString &i, Integer &n) { return IdentToInt(i, n, kModal); }
        static bool ToIdent(Integer n, QString &i) { return IntToIdent(n, i, kModal); }
    };
    RegisterIntegerConsts(TypeInfo_TModalResult(), &Fns::ToInt, &Fns::ToIdent);
    ASSERT_NE(FindIntToIdent(TypeInfo_TModalResult()), nullptr);
    EXPECT_TRUE(FindIntToIdent(TypeInfo_TModalResult())(2, s));
    EXPECT_EQ(s, QStringLiteral("mrCancel"));
    EXPECT_TRUE(FindIdentToInt(TypeInfo_TModalResult())(QStringLiteral("MROK"), v));
    EXPECT_EQ(v, 1);
    // Only the whole name matches: not a longer or shorter one, nor a letter beyond ASCII that folds alike.
    v = -1;
    for (const char16_t *wrong : {u"mrOkay", u"mrO", u"", u"mrÖk", u"mrNon"})
        EXPECT_FALSE(IdentToInt(QString::fromUtf16(wrong), v, kModal)) << QString::fromUtf16(wrong).toStdString();
    // Still -1 after five failed lookups: a failed match must leave the output untouched.
    EXPECT_EQ(v, -1);
    EXPECT_TRUE(IdentToInt(QStringLiteral("MRnone"), v, kModal));
    EXPECT_EQ(v, 0);
}

// A shortcut is a key code combined with modifier flags. Function keys count up from 0x70 for F1,
// so 0x74 is F5 and 0x7B is F12. Text output puts modifiers in the order Shift, Ctrl, Alt,
// whatever order the flags were combined in.
TEST(ShortCuts, TextAndValueBothWays) {
    struct Case {
        TShortCut value;
        const char *text;
    } const cases[] = {
        {TShortCut(scCtrl | 'A'), "Ctrl+A"},
        {TShortCut(scShift | 0x74), "Shift+F5"},
        {TShortCut(scCtrl | scAlt | 0x2E), "Ctrl+Alt+Del"},
        {TShortCut(scShift | scCtrl | scAlt | 'Z'), "Shift+Ctrl+Alt+Z"},
        {0x70, "F1"},
        {0x7B, "F12"},
        {0x2D, "Ins"},
        {0x0D, "Enter"},
        {0x1B, "Esc"},
        {0x20, "Space"},
        {0x09, "Tab"},
        {0x08, "BkSp"},
        {0x25, "Left"},
        {0x26, "Up"},
        {0x27, "Right"},
        {0x28, "Down"},
        {0x24, "Home"},
        {0x23, "End"},
        {0x21, "PgUp"},
        {TShortCut(scCtrl | 0x22), "Ctrl+PgDn"},
        {TShortCut(scCtrl | '5'), "Ctrl+5"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ShortCutToText(c.value), QString::fromLatin1(c.text));
        EXPECT_EQ(TextToShortCut(QString::fromLatin1(c.text)), c.value) << c.text;
    }
    // Reading is looser than writing: modifiers may come in another order and in lower case, and a
    // leading ^ stands for Ctrl.
    EXPECT_EQ(TextToShortCut(QStringLiteral("ctrl+shift+a")), TShortCut(scCtrl | scShift | 'A'));
    EXPECT_EQ(TextToShortCut(QStringLiteral("^C")), TShortCut(scCtrl | 'C'));
    // Modifiers alone, or with an unknown key name, give 0 rather than a shortcut holding only
    // flags. 0 in turn is written as empty text.
    EXPECT_EQ(TextToShortCut(QStringLiteral("Ctrl+")), 0);
    EXPECT_EQ(TextToShortCut(QStringLiteral("Ctrl+Nothing")), 0);
    EXPECT_EQ(ShortCutToText(0), QString());
    EXPECT_EQ(ShortCut('S', TShiftState{ssCtrl, ssShift}), TShortCut(scCtrl | scShift | 'S'));
    // 0x1234 does not fit in one byte, so the result is 0 and the Ctrl state is dropped as well.
    EXPECT_EQ(ShortCut(0x1234, TShiftState{ssCtrl}), 0);
    Word key = 0;
    TShiftState shift;
    ShortCutToKey(TShortCut(scAlt | 'X'), key, shift);
    EXPECT_EQ(key, 'X');
    EXPECT_EQ(shift, TShiftState{ssAlt});
}

} // namespace
