#pragma once
// Field values between the dataset layer's QVariant storage and the run-time library's Variant
// (what scripts and the class library's users see).
#include "platform/db/DBTypes.h"
#include "platform/rtl/Variants.h"

// NULL becomes Null; values of date and time fields become varDate; lists become variant arrays.
Variant FieldValueToVariant(const TFieldValue &Value, TFieldType Type = ftUnknown);
// Null and Empty become NULL; variant arrays become lists (multi-key values for Locate and Lookup).
TFieldValue VariantToFieldValue(const Variant &Value);
