#pragma once
// Conversions between the interpreter's values and the system's Variant, for code that keeps Variants (handlers
// of binding modules, the engine's argument arrays). Objects of the class library travel as varObject; arrays as
// variant arrays of variants (nested for several dimensions).
#include "platform/rtl/Variants.h"
#include "platform/script/ScriptValue.h"

#include <vector>

// An automation object inside a script value.
struct TfsDispatchData : TfsHeapData {
    IDispatchPtr Obj;
};

Variant fsToVariant(const TfsValue &V);
TfsValue fsFromVariant(const Variant &V);
std::vector<TfsValue> fsFromVariants(const TVarArgs &Args);
TVarArgs fsToVariants(const std::vector<TfsValue> &Values);
