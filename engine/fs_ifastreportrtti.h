#pragma once
// The script binding of the report pack: reports loaded, prepared, shown and designed from scripts, their data
// dictionaries and the process-wide report variables ("frVariables").
#include "platform/script/Script.h"

namespace fs_ifastreportrtti {

class TFunctions : public TfsRTTIModule {
public:
    explicit TFunctions(TfsScript *AScript);
    // Methods and indexed properties; the class is the one the member was registered under, compared by identity.
    static TfsValue CallMethod(void *Instance, TfsClassId ClassType, const QString &MethodName, TfsParams &Params);
    // Properties; the instance's class is tested with inheritance, so a report derived from TfrReport is served.
    static TfsValue GetProperty(void *Instance, TfsClassId ClassType, const QString &PropName);
    static void SetProperty(void *Instance, TfsClassId ClassType, const QString &PropName, const TfsValue &Value);
};

// Adds the module to the interpreter's list, after the other bindings; once.
void RegisterModule();

} // namespace fs_ifastreportrtti
