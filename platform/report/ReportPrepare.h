#pragma once
// Preparation: a report's template run over its data into prepared pages (TfrReport::PrepareReport).
#include "platform/report/Report.h"

// Runs a report's dialog pages before its bands; false (Cancel) stops the preparation and PrepareReport gives false.
// The dialog unit's frShowDialogPages (ReportDialog.h) unless another is set; nil sets that one back.
using TfrDialogPagesHook = bool (*)(TfrReport *Report);
void frSetDialogPagesHook(TfrDialogPagesHook Hook);

// Most pages one preparation makes; a template that would make more raises EfrError instead of filling memory.
constexpr Integer frMaxPreparedPages = 100000;
