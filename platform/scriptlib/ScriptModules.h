#pragma once
// The standard binding modules of the global unit: the class library, graphics and forms, the dataset layer, the
// extended controls with their event types, the dialogs, the data-aware controls and the database pack.
#include "platform/script/Script.h"

// Adds them to the interpreter's module list in that order (a name registered first wins); once per process,
// before the global unit is first asked for.
void fsRegisterStandardModules();
