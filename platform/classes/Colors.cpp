/*
 * Translates colours, cursors and font charsets between numbers and names, and shortcuts between
 * packed codes and text. Three constant tables hold the names; small wrappers bind each table to
 * IntToIdent and IdentToInt, and serve both the public functions and the converters registered for
 * property streaming. ColorToString and CursorToString fall back to a number when a value has no
 * name, and their reverses accept one. Shortcut text relies on KeyName in both directions, so a
 * key without a name there can be neither shown nor parsed.
 */
#include "platform/classes/Colors.h"

#include "platform/classes/Classes.h"
#include "platform/rtl/SysUtils.h"

#include <cstdint>

namespace {

// GetColorValues reports the rows in this order. clLtGray and clDkGray have no row: they equal
// clSilver and clGray, and those are the names their values get.
const TIdentMapEntry kColors[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clActiveBorder, "clActiveBorder"},
    {clActiveCaption, "clActiveCaption"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clBackground, "clBackground"},
    {clBtnFace, "clBtnFace"},
    {clBtnHighlight, "clBtnHighlight"},
    {clBtnShadow, "clBtnShadow"},
    {clBtnText, "clBtnText"},
    {clCaptionText, "clCaptionText"},
    {clDefault, "clDefault"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clHotLight, "clHotLight"},
    {clInactiveBorder, "clInactiveBorder"},
    {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clInfoBk, "clInfoBk"},
    {clInfoText, "clInfoText"},
    {clMenu, "clMenu"},
    {clMenuBar, "clMenuBar"},
    {clMenuHighlight, "clMenuHighlight"},
    {clMenuText, "clMenuText"},
    {clNone, "clNone"},
    {clScrollBar, "clScrollBar"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clWindowText, "clWindowText"},
};

// crSize has no row, as it has the same number as crSizeAll, -22.
const TIdentMapEntry kCursors[] = {
    {crDefault, "crDefault"},     {crNone, "crNone"},         {crArrow, "crArrow"},
    {crCross, "crCross"},         {crIBeam, "crIBeam"},       {crSizeNESW, "crSizeNESW"},
    {crSizeNS, "crSizeNS"},       {crSizeNWSE, "crSizeNWSE"}, {crSizeWE, "crSizeWE"},
    {crUpArrow, "crUpArrow"},     {crHourGlass, "crHourGlass"}, {crDrag, "crDrag"},
    {crNoDrop, "crNoDrop"},       {crHSplit, "crHSplit"},     {crVSplit, "crVSplit"},
    {crMultiDrag, "crMultiDrag"}, {crSQLWait, "crSQLWait"},   {crNo, "crNo"},
    {crAppStart, "crAppStart"},   {crHelp, "crHelp"},         {crHandPoint, "crHandPoint"},
    {crSizeAll, "crSizeAll"},
};

const TIdentMapEntry kCharsets[] = {
    {ANSI_CHARSET, "ANSI_CHARSET"},
    {DEFAULT_CHARSET, "DEFAULT_CHARSET"},
    {SYMBOL_CHARSET, "SYMBOL_CHARSET"},
    {MAC_CHARSET, "MAC_CHARSET"},
    {SHIFTJIS_CHARSET, "SHIFTJIS_CHARSET"},
    {HANGEUL_CHARSET, "HANGEUL_CHARSET"},
    {JOHAB_CHARSET, "JOHAB_CHARSET"},
    {GB2312_CHARSET, "GB2312_CHARSET"},
    {CHINESEBIG5_CHARSET, "CHINESEBIG5_CHARSET"},
    {GREEK_CHARSET, "GREEK_CHARSET"},
    {TURKISH_CHARSET, "TURKISH_CHARSET"},
    {VIETNAMESE_CHARSET, "VIETNAMESE_CHARSET"},
    {HEBREW_CHARSET, "HEBREW_CHARSET"},
    {ARABIC_CHARSET, "ARABIC_CHARSET"},
    {BALTIC_CHARSET, "BALTIC_CHARSET"},
    {RUSSIAN_CHARSET, "RUSSIAN_CHARSET"},
    {THAI_CHARSET, "THAI_CHARSET"},
    {EASTEUROPE_CHARSET, "EASTEUROPE_CHARSET"},
    {OEM_CHARSET, "OEM_CHARSET"},
};

// RegisterIntegerConsts takes plain function pointers without a table argument, so each table
// needs its own pair of functions.
bool ColorToIdentFn(Integer Int, QString &Ident) { return IntToIdent(Int, Ident, kColors); }
bool IdentToColorFn(const QString &Ident, Integer &Int) { return IdentToInt(Ident, Int, kColors); }
bool CursorToIdentFn(Integer Int, QString &Ident) { return IntToIdent(Int, Ident, kCursors); }
bool IdentToCursorFn(const QString &Ident, Integer &Int) { return IdentToInt(Ident, Int, kCursors); }
bool CharsetToIdentFn(Integer Int, QString &Ident) { return IntToIdent(Int, Ident, kCharsets); }
bool IdentToCharsetFn(const QString &Ident, Integer &Int) { return IdentToInt(Ident, Int, kCharsets); }

// An empty result means the key has no name, and both shortcut text functions treat that as no
// shortcut.
QString KeyName(Word key) {
    switch (key) {
    case 0x08:
        return QStringLiteral("BkSp");
    case 0x09:
        return QStringLiteral("Tab");
    case 0x0D:
        return QStringLiteral("Enter");
    case 0x1B:
        return QStringLiteral("Esc");
    case 0x20:
        return QStringLiteral("Space");
    case 0x21:
        return QStringLiteral("PgUp");
    case 0x22:
        return QStringLiteral("PgDn");
    case 0x23:
        return QStringLiteral("End");
    case 0x24:
        return QStringLiteral("Home");
    case 0x25:
        return QStringLiteral("Left");
    case 0x26:
        return QStringLiteral("Up");
    case 0x27:
        return QStringLiteral("Right");
    case 0x28:
        return QStringLiteral("Down");
    case 0x2D:
        return QStringLiteral("Ins");
    case 0x2E:
        return QStringLiteral("Del");
    // Punctuation keys of a US layout, as the desktop names them.
    case 0xBA:
        return QStringLiteral(";");
    case 0xBB:
        return QStringLiteral("=");
    case 0xBC:
        return QStringLiteral(",");
    case 0xBD:
        return QStringLiteral("-");
    case 0xBE:
        return QStringLiteral(".");
    case 0xBF:
        return QStringLiteral("/");
    case 0xC0:
        return QStringLiteral("`");
    case 0xDB:
        return QStringLiteral("[");
    case 0xDC:
        return QStringLiteral("\\");
    case 0xDD:
        return QStringLiteral("]");
    case 0xDE:
        return QStringLiteral("'");
    default:
        break;
    }
    if (key >= 0x30 && key <= 0x39)
        return QString(QChar(char16_t('0' + key - 0x30)));
    if (key >= 0x41 && key <= 0x5A)
        return QString(QChar(char16_t('A' + key - 0x41)));
    // The keypad digits share their names with the main row: 0x31 and 0x61 both give "1".
    // TextToShortCut searches upward and so returns 0x31.
    if (key >= 0x60 && key <= 0x69)
        return QString(QChar(char16_t('0' + key - 0x60)));
    // Subtracting 0x6F makes 0x70 F1 and 0x87 F24.
    if (key >= 0x70 && key <= 0x87)
        return QStringLiteral("F") + QString::number(key - 0x6F);
    return QString();
}

} // namespace

// Registered with the integer-constant maps on first lookup.
void RegisterBuiltinIntegerConsts() {
    // Ties each type descriptor to its two converters. The component reader and writer look them
    // up by a property's type, which is how such a property is stored as "clRed" instead of a
    // number.
    RegisterIntegerConsts(TypeInfo_TColor(), &IdentToColorFn, &ColorToIdentFn);
    RegisterIntegerConsts(TypeInfo_TCursor(), &IdentToCursorFn, &CursorToIdentFn);
    RegisterIntegerConsts(TypeInfo_TFontCharset(), &IdentToCharsetFn, &CharsetToIdentFn);
}

QString ColorToString(TColor Color) {
    QString s;
    if (ColorToIdent(Color, s))
        return s;
    // Reached for values without a row: 0x123456 gives "$00123456". The unsigned cast keeps a
    // value with the top bit set from getting a minus sign.
    return QStringLiteral("$%1").arg(quint32(Color), 8, 16, QLatin1Char('0')).toUpper();
}

TColor StringToColor(const QString &S) {
    Integer v;
    if (IdentToColor(S, v))
        return v;
    // Not a known name, so the text must be a number; v is read only after a successful lookup.
    return StrToInt(S);
}

bool ColorToIdent(Integer Color, QString &Ident) { return ColorToIdentFn(Color, Ident); }

bool IdentToColor(const QString &Ident, Integer &Color) { return IdentToColorFn(Ident, Color); }

void GetColorValues(const TGetColorNameProc &Proc) {
    // An empty function is accepted and nothing is reported.
    if (!Proc)
        return;
    for (const auto &e : kColors)
        Proc(QString::fromLatin1(e.Name));
}

QString CursorToString(TCursor Cursor) {
    QString s;
    if (CursorToIdent(Cursor, s))
        return s;
    // Decimal, unlike colours: -5 has no row and becomes "-5".
    return QString::number(Cursor);
}

TCursor StringToCursor(const QString &S) {
    Integer v;
    if (IdentToCursor(S, v))
        return TCursor(v);
    return TCursor(StrToInt(S));
}

bool CursorToIdent(Integer Cursor, QString &Ident) { return CursorToIdentFn(Cursor, Ident); }

bool IdentToCursor(const QString &Ident, Integer &Cursor) { return IdentToCursorFn(Ident, Cursor); }

void GetCursorValues(const TGetColorNameProc &Proc) {
    if (!Proc)
        return;
    for (const auto &e : kCursors)
        Proc(QString::fromLatin1(e.Name));
}

bool CharsetToIdent(Integer Charset, QString &Ident) { return CharsetToIdentFn(Charset, Ident); }

bool IdentToCharset(const QString &Ident, Integer &Charset) { return IdentToCharsetFn(Ident, Charset); }

void GetCharsetValues(const TGetColorNameProc &Proc) {
    if (!Proc)
        return;
    for (const auto &e : kCharsets)
        Proc(QString::fromLatin1(e.Name));
}

TShortCut ShortCut(Word Key, Byte Shift) {
    // The key must fit the low byte, because the modifiers are packed above it. A larger code
    // gives 0, the same value as scNone. Ctrl with A is 0x41 | 0x4000 = 0x4041.
    if (Key & 0xFF00)
        return 0;
    Word result = Key;
    if (Shift & ShiftShiftBit)
        result |= scShift;
    if (Shift & ShiftCtrlBit)
        result |= scCtrl;
    if (Shift & ShiftAltBit)
        result |= scAlt;
    return result;
}

void ShortCutToKey(TShortCut ShortCut, Word &Key, Byte &Shift) {
    // Undoes the packing: 0x4041 gives Key 0x41 and Shift 4, which is ShiftCtrlBit.
    Key = Word(ShortCut & ~(scShift | scCtrl | scAlt));
    Shift = 0;
    if (ShortCut & scShift)
        Shift |= ShiftShiftBit;
    if (ShortCut & scCtrl)
        Shift |= ShiftCtrlBit;
    if (ShortCut & scAlt)
        Shift |= ShiftAltBit;
}

QString ShortCutToText(TShortCut ShortCut) {
    // Modifiers without a nameable key give no text at all. Otherwise they come out in the fixed
    // order Shift, Ctrl, Alt, so 0xC02E reads "Ctrl+Alt+Del".
    const QString name = KeyName(Word(ShortCut & 0xFF));
    if (name.isEmpty())
        return QString();
    QString result;
    if (ShortCut & scShift)
        result += QLatin1String("Shift+");
    if (ShortCut & scCtrl)
        result += QLatin1String("Ctrl+");
    if (ShortCut & scAlt)
        result += QLatin1String("Alt+");
    return result + name;
}

TShortCut TextToShortCut(const QString &Text) {
    QString text = Text;
    Word shift = 0;
    // Cuts the prefix off text if it is there, ignoring case, and tells whether it did.
    auto front = [&text](const char *f) {
        const QString s = QString::fromLatin1(f);
        if (text.size() >= s.size() && text.left(s.size()).compare(s, Qt::CaseInsensitive) == 0) {
            text = text.mid(s.size());
            return true;
        }
        return false;
    };
    // Modifiers may come in any order, and repeating one changes nothing. "^" stands for Ctrl, so
    // "^c" and "Ctrl+C" both give 0x4043.
    for (;;) {
        if (front("Shift+"))
            shift |= scShift;
        else if (front("^"))
            shift |= scCtrl;
        else if (front("Ctrl+"))
            shift |= scCtrl;
        else if (front("Alt+"))
            shift |= scAlt;
        else
            break;
    }
    // Modifiers with no key after them, such as "Ctrl+", are not a shortcut.
    if (text.isEmpty())
        return 0;
    // Tries each code's name until one fits, so the lowest code wins where two keys share a name.
    // What remains of the text must equal the name completely.
    for (Word key = 0x08; key <= 0xFF; ++key) {
        const QString name = KeyName(key);
        if (!name.isEmpty() && name.compare(text, Qt::CaseInsensitive) == 0)
            return TShortCut(key | shift);
    }
    return 0;
}

// The three lowest bits of the set are ssShift, ssAlt and ssCtrl, the same values as the Shift
// byte; the mask drops the set's other members.
Word ShortCut(Word Key, TShiftState Shift) { return ShortCut(Key, Byte(Shift.Bits() & 7u)); }

void ShortCutToKey(Word ShortCut, Word &Key, TShiftState &Shift) {
    // A Byte variable makes the call below pick the overload that does the work, not this one
    // again.
    Byte bits = 0;
    ShortCutToKey(TShortCut(ShortCut), Key, bits);
    Shift = TShiftState::FromBits(bits);
}
