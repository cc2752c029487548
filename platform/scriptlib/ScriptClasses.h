#pragma once
// The "classes" module of the global unit: TObject, TPersistent, TComponent, TStrings, TStringList, TList,
// TCollection, TCollectionItem and the streams.
#include "platform/script/ScriptObjects.h"

void fsRegisterClassesModule(TfsScript *Global);
