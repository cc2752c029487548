#pragma once
// Format: "%" [index ":"] ["-"] [width] ["." precision] type, with types d u x e f g n m p s and "%%".
// Index, width and precision may be "*" (taken from the next argument). Arguments must suit their type:
// d/u/x take integers, e/f/g/n/m floating values (Double, Single, Currency, Date), s strings, p objects or integers.
// EConvertError "Format '%s' invalid or incompatible with argument" / "No argument for format '%s'".
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Variants.h"

#include <QString>

QString Format(const QString &Fmt, const TVarArgs &Args);
QString Format(const QString &Fmt, const TVarArgs &Args, const TFormatSettings &Settings);
