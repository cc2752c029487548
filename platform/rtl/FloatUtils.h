#pragma once
// Floating-point text conversions as the class library does them.
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Types.h"

#include <QString>

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// 15 significant digits, exponent only when the number needs it ("1E20", "1,5E-5").
QString FloatToStr(Extended Value);
QString FloatToStr(Extended Value, const TFormatSettings &Settings);
QString FloatToStrF(Extended Value, TFloatFormat Format, int Precision, int Digits);
QString FloatToStrF(Extended Value, TFloatFormat Format, int Precision, int Digits, const TFormatSettings &Settings);
// Masks of '0', '#', '.', ',', 'E+'/'E-', quoted text and up to three ';'-separated sections.
QString FormatFloat(const QString &Format, Extended Value);
QString FormatFloat(const QString &Format, Extended Value, const TFormatSettings &Settings);
// Currency: rounded to 4 decimals, printed without exponent.
QString CurrToStr(Currency Value);
QString CurrToStr(Currency Value, const TFormatSettings &Settings);
QString CurrToStrF(Currency Value, TFloatFormat Format, int Digits);
QString CurrToStrF(Currency Value, TFloatFormat Format, int Digits, const TFormatSettings &Settings);

// The settings' decimal separator only; no thousand separators; leading/trailing blanks allowed; exponent allowed.
// EConvertError "'%s' is not a valid floating point value".
Extended StrToFloat(const QString &S);
Extended StrToFloat(const QString &S, const TFormatSettings &Settings);
Extended StrToFloatDef(const QString &S, Extended Default);
Extended StrToFloatDef(const QString &S, Extended Default, const TFormatSettings &Settings);
bool TryStrToFloat(const QString &S, Extended &Value);
bool TryStrToFloat(const QString &S, Extended &Value, const TFormatSettings &Settings);
Currency StrToCurr(const QString &S);
bool TryStrToCurr(const QString &S, Currency &Value);

// UseBoolStrs: "True"/"False"; otherwise "-1"/"0".
QString BoolToStr(bool B, bool UseBoolStrs = false);
// "True"/"False" (any case) or a number (non-zero is true); EConvertError "'%s' is not a valid boolean value".
bool StrToBool(const QString &S);
bool StrToBoolDef(const QString &S, bool Default);
bool TryStrToBool(const QString &S, bool &Value);
