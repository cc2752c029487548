#include "controls/ExControls.h"

#include "controls/ExDBCtrls.h"
#include "controls/ExGrids.h"
#include "controls/ExStdCtrls.h"
#include "controls/IntDBRadioGroup.h"

void RegisterExControlClasses() {
    RegisterExGridClasses();
    RegisterExStdCtrlsClasses();
    RegisterExDBCtrlsClasses();
    RegisterIntDBRadioGroupClasses();
}
