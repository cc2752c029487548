#pragma once
// What the forms unit's source files share and no user of the unit needs.
class QObject;
class TScreen;

namespace FormsShared {
// The screen object once made (null before): freeing forms and data modules leave it without making one.
extern TScreen *GScreen;
// The one filter that hands an MDI child's frame events to its form.
QObject *MDIFrameFilter();
// The program's path the Qt application was made with.
const char *ProgramArg0();
} // namespace FormsShared
