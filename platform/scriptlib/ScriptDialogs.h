#pragma once
// The dialog functions of the global unit (ShowMessage, MessageDlg, InputBox, InputQuery) over the window layer's
// dialogs, with their enumerations (mtWarning…, mbYes…, mr… results).
#include "platform/script/Script.h"

void fsRegisterDialogFunctions(TfsScript *Global);
