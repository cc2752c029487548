#pragma once
// The graphics, forms and standard-controls classes of the window layer in the global unit: every class known by
// its name and script ancestor (published properties through run-time type information), the methods scripts call
// on controls, forms and the application, and the Application and Screen objects.
#include "platform/script/Script.h"

void fsRegisterFormsModule(TfsScript *Global);
// The extended controls (panels, radio groups, timers, images, shapes, bevels, splitters, static texts, bit and
// speed buttons, grids, common controls, the control bar, the colour box, masked and rich edits, the check list
// box, the extended combo box and the chart).
void fsRegisterExtControlsModule(TfsScript *Global);
// The types the controls' event parameters are declared with: tree nodes, list items and columns, drag objects,
// TPoint, TRect, TWMKey and the enumerations of those events.
void fsRegisterEventTypes(TfsScript *Global);
