#pragma once
// What the standard controls' source files share and no user of the unit needs.
#include "platform/vcl/Controls.h"

class QFrame;

namespace StdCtrlsShared {
// The classic frame of a border style: the 2-pixel sunken edge with Ctl3D, else a 1-pixel line.
void ApplyClassicFrame(QFrame *F, const TCreateParams &Params);
} // namespace StdCtrlsShared
