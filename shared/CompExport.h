#pragma once
// The component classes a project may use, page by page: what the designer's palette offers and what the engine
// registers for streaming before it reads a form text.
#include "platform/classes/TypInfo.h"

#include <QString>

// The class at a 1-based index of one list; nil outside the list.
using TPaletteClassFunc = TClass (*)(int Index);

TClass GetAtherClass(int Index);
TClass GetStandardClass(int Index);
TClass GetAdditionalClass(int Index);
TClass GetWin32Class(int Index);
TClass GetDataControlClass(int Index);
TClass GetFIBPlusClass(int Index);
TClass GetFastReportClass(int Index);
TClass GetExControlClass(int Index);
TClass GetDialogsClass(int Index);

// The list of a page name (compared ignoring letter case); nil for any other name.
TPaletteClassFunc FindPaletteClassList(const QString &PageName);

// Classes read from form texts that no list names: forms, data modules, menu items, chart series and the report
// pack's FIBPlus query.
void RegisterNonPaletteClasses();
