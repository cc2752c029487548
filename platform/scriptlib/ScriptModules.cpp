#include "platform/scriptlib/ScriptModules.h"

#include "platform/scriptlib/ScriptClasses.h"
#include "platform/scriptlib/ScriptDb.h"
#include "platform/scriptlib/ScriptDialogs.h"
#include "platform/scriptlib/ScriptFib.h"
#include "platform/scriptlib/ScriptForms.h"

namespace {

// A module whose registrations are all made by its function; nothing of it stays alive.
TfsRTTIModuleFactory byFunction(void (*Register)(TfsScript *)) {
    return [Register](TfsScript *Global) {
        Register(Global);
        return std::unique_ptr<TfsRTTIModule>();
    };
}

} // namespace

void fsRegisterStandardModules() {
    static const bool registered = [] {
        fsRegisterRTTIModule(QStringLiteral("Classes"), byFunction(fsRegisterClassesModule));
        fsRegisterRTTIModule(QStringLiteral("Forms"), byFunction(fsRegisterFormsModule));
        fsRegisterRTTIModule(QStringLiteral("DB"), byFunction(fsRegisterDbModule));
        fsRegisterRTTIModule(QStringLiteral("ExtControls"), byFunction(fsRegisterExtControlsModule));
        fsRegisterRTTIModule(QStringLiteral("EventTypes"), byFunction(fsRegisterEventTypes));
        fsRegisterRTTIModule(QStringLiteral("Dialogs"), byFunction(fsRegisterDialogFunctions));
        fsRegisterRTTIModule(QStringLiteral("DBControls"), byFunction(fsRegisterDataControlsModule));
        fsRegisterRTTIModule(QStringLiteral("FIB"), byFunction(fsRegisterFibModule));
        return true;
    }();
    (void)registered;
}
