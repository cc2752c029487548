#pragma once
// The database classes of the dataset layer in the global unit: TDataSet and its fields, TDataSource, TParams
// and TParam, with the methods scripts call on them.
#include "platform/script/Script.h"

void fsRegisterDbModule(TfsScript *Global);
