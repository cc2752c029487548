#pragma once
// Dialog pages: each is shown as a modal window of its controls before the report's bands are prepared.
#include "platform/report/Report.h"

class TForm;

// Shows the report's dialog pages in order. False as soon as one is closed other than by a button with mrOk (its
// Cancel button, Escape, the window's close box): the preparation then stops. After each OK the values of its
// edits, check boxes and combo boxes go into frVariables under the controls' names.
bool frShowDialogPages(TfrReport *Report);

// The window of one dialog page (the caller frees it); the controls carry the template controls' names.
TForm *frMakeDialogForm(const TfrPage *Page);
// The values of a dialog window's controls into frVariables.
void frStoreDialogValues(const TfrPage *Page, TForm *Form);
