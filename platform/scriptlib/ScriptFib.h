#pragma once
// The database pack's classes in the global unit: database, transaction, query and data-set classes, the pack's
// error class and the enumerations its events hand to scripts.
#include "platform/script/Script.h"

void fsRegisterFibModule(TfsScript *Global);
