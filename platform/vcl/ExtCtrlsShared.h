#pragma once
// What the ExtCtrls source files share and no user of the unit needs.
class TRadioButton;

namespace ExtCtrlsShared {
// A radio group's button that the group refused a click: its window shows the button's own check again, without
// a click notice.
void ShowOwnCheck(TRadioButton *B);
} // namespace ExtCtrlsShared
