#pragma once
// The dataset layer's and the data-access pack's classes of the palette lists.
#include "platform/classes/TypInfo.h"

#include <vector>

// The field classes of the "ATHERCLASS" page, in the page's order.
std::vector<TClass> CompExportDataFieldClasses();
// The pack's field classes of the "ATHERCLASS" page, in the page's order.
std::vector<TClass> CompExportFIBFieldClasses();
// The "DATACONTROL" and "FIBPLUS" pages, with the classes that exist, in the pages' order.
std::vector<TClass> CompExportDataControlClasses();
std::vector<TClass> CompExportFIBPlusClasses();
