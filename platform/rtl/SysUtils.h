#pragma once
// Strings, integer conversions and small arithmetic helpers with the class library's behaviour.
// Positions are 1-based; 0 means "not found".
#include "platform/rtl/Types.h"

#include <QChar>
#include <QString>

// Comparison folding ASCII letters only (identifiers, module names).
int CompareText(const QString &S1, const QString &S2);
bool SameText(const QString &S1, const QString &S2);
int CompareStr(const QString &S1, const QString &S2);
bool SameStr(const QString &S1, const QString &S2);
// Comparison folding every letter, Cyrillic Ё/ё included; Ё sorts right after Е.
int AnsiCompareText(const QString &S1, const QString &S2);
bool AnsiSameText(const QString &S1, const QString &S2);
// Case-sensitive comparison in the same letter order (lower case before upper case of one letter).
int AnsiCompareStr(const QString &S1, const QString &S2);
bool AnsiSameStr(const QString &S1, const QString &S2);
// The letter weights of four characters from From packed into one number (0 past the end). Where the keys of two
// strings differ (and the keys of all characters before From are equal), they order the strings as
// AnsiCompareText and AnsiCompareStr do; equal keys decide nothing.
UInt64 AnsiCompareKey(const QString &S, qsizetype From = 0);
QString AnsiUpperCase(const QString &S);
QString AnsiLowerCase(const QString &S);
// ASCII letters only.
QString UpperCase(const QString &S);
QString LowerCase(const QString &S);

// Remove characters <= ' ' (spaces and control characters).
QString Trim(const QString &S);
QString TrimLeft(const QString &S);
QString TrimRight(const QString &S);

int Pos(const QString &SubStr, const QString &S);
int AnsiPos(const QString &SubStr, const QString &S);
// Search from a 1-based offset.
int PosEx(const QString &SubStr, const QString &S, int Offset = 1);
// Index below 1 counts from 1; the count is clipped to the end; a negative count gives ''.
QString Copy(const QString &S, int Index, int Count);
// Delete/insert in place with the same clamping.
void Delete(QString &S, int Index, int Count);
void Insert(const QString &Source, QString &S, int Index);
QString StringOfChar(QChar Ch, int Count);
QString QuotedStr(const QString &S);
QString AnsiQuotedStr(const QString &S, QChar Quote);
// Text between the quotes with doubled quotes made single; unquoted or unterminated text comes back as it is.
QString AnsiDequotedStr(const QString &S, QChar Quote);
// The position of the last character of S that is one of Delimiters.
int LastDelimiter(const QString &Delimiters, const QString &S);

enum TReplaceFlag : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };
using TReplaceFlags = unsigned;
QString StringReplace(const QString &S, const QString &OldPattern, const QString &NewPattern, TReplaceFlags Flags);

enum TTextLineBreakStyle { tlbsLF, tlbsCRLF };
// Every CR, LF, CR LF or LF CR becomes one line break of the given style.
QString AdjustLineBreaks(const QString &S, TTextLineBreakStyle Style = tlbsCRLF);

// Letters, digits and '_', not starting with a digit; with AllowDots, dot-separated identifiers.
bool IsValidIdent(const QString &Ident, bool AllowDots = false);

QString IntToStr(Int64 Value);
QString UIntToStr(UInt64 Value);
// Upper-case hex, at least Digits digits; negatives in two's complement of the argument's width.
QString IntToHex(Integer Value, int Digits);
QString IntToHex(Cardinal Value, int Digits);
QString IntToHex(Int64 Value, int Digits);
QString IntToHex(UInt64 Value, int Digits);
// Decimal with an optional sign, or hex after '$' / "0x"; leading blanks allowed, nothing after the digits.
Integer StrToInt(const QString &S);
Integer StrToIntDef(const QString &S, Integer Default);
bool TryStrToInt(const QString &S, Integer &Value);
Int64 StrToInt64(const QString &S);
Int64 StrToInt64Def(const QString &S, Int64 Default);
bool TryStrToInt64(const QString &S, Int64 &Value);

// Number * Numerator / Denominator in 64 bits, rounded to nearest (halves away from zero);
// -1 on a zero denominator or when the result does not fit 32 bits.
Integer MulDiv(Integer Number, Integer Numerator, Integer Denominator);

// Round to nearest, halves to even; Trunc toward zero. Both raise EInvalidOp for NaN/infinity and out-of-range values.
Int64 Round(Extended X);
Int64 Trunc(Extended X);
Extended Frac(Extended X);
Extended Int(Extended X);

// Raises EConvertError with Fmt's single "%s" replaced by Arg.
[[noreturn]] void ConvertErrorFmt(const QString &Fmt, const QString &Arg);

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/FloatUtils.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/StrFormat.h"
