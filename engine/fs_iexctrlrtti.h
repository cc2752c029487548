#pragma once
// The script binding of the control set: the own edits and data grid, the dBase table's record count, and the
// column collection's methods.
#include "platform/script/Script.h"

namespace fs_iexctrlrtti {

class TFunctions : public TfsRTTIModule {
public:
    explicit TFunctions(TfsScript *AScript);
    static TfsValue CallMethod(void *Instance, TfsClassId ClassType, const QString &MethodName, TfsParams &Params);
    static TfsValue GetProperty(void *Instance, TfsClassId ClassType, const QString &PropName);
};

// Adds the module to the interpreter's list (after its own modules); once.
void RegisterModule();

} // namespace fs_iexctrlrtti
