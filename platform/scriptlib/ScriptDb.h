#pragma once
// The database classes of the dataset layer in the global unit: TDataSet and its fields, TDataSource, TParams
// and TParam, with the methods scripts call on them.
#include "platform/script/Script.h"

void fsRegisterDbModule(TfsScript *Global);
// The data-aware controls (edit, text, check box, memo, combo and list boxes, radio group, navigator, lookup list
// and combo, image): their data source and field bindings are published properties.
void fsRegisterDataControlsModule(TfsScript *Global);
// Field and parameter values between scripts and the dataset layer (NULL both ways; dates as day numbers).
#include <QVariant>
TfsValue fsFromQVariant(const QVariant &v);
QVariant fsToQVariant(const TfsValue &v);
