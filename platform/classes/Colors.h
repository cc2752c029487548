/*
 * Declares the constants for colours, cursors, font charsets and shortcuts, with the functions
 * that turn them into text and back. A colour is a fixed $00BBGGRR value, a system colour marked
 * by the top bit, or one of the markers clNone and clDefault. A shortcut keeps its key code in the
 * low byte and its modifiers in the top three bits, a different layout from the Shift byte used
 * beside it. Names come from tables in the implementation, so a constant added here has no text
 * form until it gets a row there.
 */
#pragma once
// Colour values and their names, cursor and font-charset identifiers, and shortcut text. No widgets needed.
#include "platform/rtl/Types.h"

#include <QString>

#include <functional>

using TColor = Integer;
using TCursor = SmallInt;
using TFontCharset = Byte;
using TShortCut = Word;

// System colours: $80000000 | the Win32 colour index.
constexpr TColor clSystemColor = TColor(0x80000000u);
// The low bits are the index and the top bit makes the signed value negative: clBtnFace is
// 0x8000000F, index 15.
constexpr TColor clScrollBar = TColor(0x80000000u | 0);
constexpr TColor clBackground = TColor(0x80000000u | 1);
constexpr TColor clActiveCaption = TColor(0x80000000u | 2);
constexpr TColor clInactiveCaption = TColor(0x80000000u | 3);
constexpr TColor clMenu = TColor(0x80000000u | 4);
constexpr TColor clWindow = TColor(0x80000000u | 5);
constexpr TColor clWindowFrame = TColor(0x80000000u | 6);
constexpr TColor clMenuText = TColor(0x80000000u | 7);
constexpr TColor clWindowText = TColor(0x80000000u | 8);
constexpr TColor clCaptionText = TColor(0x80000000u | 9);
constexpr TColor clActiveBorder = TColor(0x80000000u | 10);
constexpr TColor clInactiveBorder = TColor(0x80000000u | 11);
constexpr TColor clAppWorkSpace = TColor(0x80000000u | 12);
constexpr TColor clHighlight = TColor(0x80000000u | 13);
constexpr TColor clHighlightText = TColor(0x80000000u | 14);
constexpr TColor clBtnFace = TColor(0x80000000u | 15);
constexpr TColor clBtnShadow = TColor(0x80000000u | 16);
constexpr TColor clGrayText = TColor(0x80000000u | 17);
constexpr TColor clBtnText = TColor(0x80000000u | 18);
constexpr TColor clInactiveCaptionText = TColor(0x80000000u | 19);
constexpr TColor clBtnHighlight = TColor(0x80000000u | 20);
constexpr TColor cl3DDkShadow = TColor(0x80000000u | 21);
constexpr TColor cl3DLight = TColor(0x80000000u | 22);
constexpr TColor clInfoText = TColor(0x80000000u | 23);
constexpr TColor clInfoBk = TColor(0x80000000u | 24);
// The numbering skips 25, so these values cannot be derived by counting rows.
constexpr TColor clHotLight = TColor(0x80000000u | 26);
constexpr TColor clGradientActiveCaption = TColor(0x80000000u | 27);
constexpr TColor clGradientInactiveCaption = TColor(0x80000000u | 28);
constexpr TColor clMenuHighlight = TColor(0x80000000u | 29);
constexpr TColor clMenuBar = TColor(0x80000000u | 30);

// Fixed colours, $00BBGGRR.
constexpr TColor clBlack = 0x000000;
// Red is the lowest byte, so 0x000080 is a dark red, not a dark blue.
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
// These two repeat the values of clSilver and clGray. ColorToString cannot tell them apart and
// gives the clSilver and clGray names.
constexpr TColor clLtGray = 0xC0C0C0;
constexpr TColor clDkGray = 0x808080;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;
// Both markers have bits set above the 24 colour bits while the system bit is clear, so neither
// can be mistaken for a fixed or a system colour.
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

using TGetColorNameProc = std::function<void(const QString &Name)>;

// Name ("clRed", "clBtnFace") or "$" + 8 upper-case hex digits.
QString ColorToString(TColor Color);
// A name (case-insensitive) or a number ("$FF", "255", "-1"); EConvertError otherwise.
TColor StringToColor(const QString &S);
// False means the value or name is not in the table; ColorToString and StringToColor then turn to
// the number form.
bool ColorToIdent(Integer Color, QString &Ident);
bool IdentToColor(const QString &Ident, Integer &Color);
// Every colour name, in the class library's order.
void GetColorValues(const TGetColorNameProc &Proc);

// Cursors.
constexpr TCursor crDefault = 0;
// The cursors here are zero or negative, so the type has to be signed.
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
// Same number as crSizeAll, which is the name -22 gets as text.
constexpr TCursor crSize = -22;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;

// Name or the number as text.
QString CursorToString(TCursor Cursor);
// A name or a number; EConvertError otherwise.
TCursor StringToCursor(const QString &S);
bool CursorToIdent(Integer Cursor, QString &Ident);
bool IdentToCursor(const QString &Ident, Integer &Cursor);
// Calls Proc once for each name in the table, in table order; an empty Proc is allowed.
void GetCursorValues(const TGetColorNameProc &Proc);

// Font charsets, Win32 numbers.
constexpr TFontCharset ANSI_CHARSET = 0;
constexpr TFontCharset DEFAULT_CHARSET = 1;
constexpr TFontCharset SYMBOL_CHARSET = 2;
constexpr TFontCharset MAC_CHARSET = 77;
constexpr TFontCharset SHIFTJIS_CHARSET = 128;
constexpr TFontCharset HANGEUL_CHARSET = 129;
constexpr TFontCharset JOHAB_CHARSET = 130;
constexpr TFontCharset GB2312_CHARSET = 134;
constexpr TFontCharset CHINESEBIG5_CHARSET = 136;
constexpr TFontCharset GREEK_CHARSET = 161;
constexpr TFontCharset TURKISH_CHARSET = 162;
constexpr TFontCharset VIETNAMESE_CHARSET = 163;
constexpr TFontCharset HEBREW_CHARSET = 177;
constexpr TFontCharset ARABIC_CHARSET = 178;
constexpr TFontCharset BALTIC_CHARSET = 186;
constexpr TFontCharset RUSSIAN_CHARSET = 204;
constexpr TFontCharset THAI_CHARSET = 222;
constexpr TFontCharset EASTEUROPE_CHARSET = 238;
constexpr TFontCharset OEM_CHARSET = 255;

// Takes an Integer, not a TFontCharset, as the other converter pairs do.
bool CharsetToIdent(Integer Charset, QString &Ident);
bool IdentToCharset(const QString &Ident, Integer &Charset);
void GetCharsetValues(const TGetColorNameProc &Proc);

// Shortcuts: key code | scShift | scCtrl | scAlt.
constexpr TShortCut scShift = 0x2000;
// Each modifier has its own bit above the key byte, so they combine freely: 0x4000 | 0x8000 | 0x2E
// is Ctrl+Alt+Del.
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
// Also what ShortCut returns for a key above 0xFF and TextToShortCut for text it cannot parse.
constexpr TShortCut scNone = 0;

// Shift keys as the class library's TShiftState bits (ssShift 0, ssAlt 1, ssCtrl 2).
constexpr Byte ShiftShiftBit = 1;
// Alt comes before Ctrl here but after it in the scXxx flags, so the two layouts cannot be
// converted by a plain shift.
constexpr Byte ShiftAltBit = 2;
constexpr Byte ShiftCtrlBit = 4;

// Key: a Win32 virtual-key code; Shift: the bits above.
TShortCut ShortCut(Word Key, Byte Shift);
// The reverse of ShortCut; Key receives what is left once the three flags are cleared.
void ShortCutToKey(TShortCut ShortCut, Word &Key, Byte &Shift);
// "Ctrl+A", "Shift+F5", "Ctrl+Alt+Del"; "" for none.
QString ShortCutToText(TShortCut ShortCut);
// The reverse, case-insensitive; 0 when the text is not a shortcut.
TShortCut TextToShortCut(const QString &Text);
