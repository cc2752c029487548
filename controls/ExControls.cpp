/*
 * Calls the five registration functions of the control units in turn, so a program needs only one
 * call for all.
 */
#include "controls/ExControls.h"

#include "controls/ExDBCtrls.h"
#include "controls/ExDDBGrid.h"
#include "controls/ExGrids.h"
#include "controls/ExStdCtrls.h"
#include "controls/IntDBRadioGroup.h"

void RegisterExControlClasses() {
    RegisterExGridClasses();
    RegisterExDDBGridClasses();
    RegisterExStdCtrlsClasses();
    RegisterExDBCtrlsClasses();
    RegisterIntDBRadioGroupClasses();
}
