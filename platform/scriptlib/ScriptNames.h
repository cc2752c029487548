#pragma once
// The names scripts take for granted from the standard modules: the names of the enumeration and set types that
// published properties of the registered classes use, the colour, cursor, virtual-key and message-box constants,
// and the screen's public members.
#include "platform/script/Script.h"

// Declares the enumeration and set names of the published properties of the classes registered on the script from
// the FromClass-th on (enumerations 0, 1, 2…; sets their element names 1, 2, 4…). A name already declared by the
// feed for another type takes the later type's value; a name registered otherwise keeps its own.
void fsDeclarePropertyTypes(TfsScript *Global, int FromClass);
// MaxInt, MinInt, TColor and TCursor with every colour and cursor name, VK_*, MB_* and ID*.
void fsRegisterStandardConstants(TfsScript *Global);
// Width, Height, Cursor, ActiveForm, ActiveControl, FormCount, Forms[] and Fonts of TScreen.
void fsRegisterScreenMembers(TfsScript *Global);
