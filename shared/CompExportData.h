#pragma once
// The dataset layer's classes of the palette lists, kept apart from the window layer's (their units share names).
#include "platform/classes/TypInfo.h"

#include <vector>

// The field classes of the "ATHERCLASS" page, in the page's order.
std::vector<TClass> CompExportDataFieldClasses();
TClass CompExportDataSourceClass();
