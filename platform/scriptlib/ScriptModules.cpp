#include "platform/scriptlib/ScriptModules.h"

#include "platform/scriptlib/ScriptClasses.h"
#include "platform/scriptlib/ScriptDb.h"
#include "platform/scriptlib/ScriptDialogs.h"
#include "platform/scriptlib/ScriptFib.h"
#include "platform/scriptlib/ScriptForms.h"
#include "platform/scriptlib/ScriptNames.h"

namespace {

// A module whose registrations are all made by its function; nothing of it stays alive.
TfsRTTIModuleFactory byFunction(void (*Register)(TfsScript *)) {
    return [Register](TfsScript *Global) {
        Register(Global);
        return std::unique_ptr<TfsRTTIModule>();
    };
}

// The classes a standard module registered bring the names of their properties' enumerations and sets; each module
// declares them after its own registrations, in module order.
TfsRTTIModuleFactory withTypeNames(void (*Register)(TfsScript *)) {
    return [Register](TfsScript *Global) {
        const int from = Global->ClassCount();
        Register(Global);
        fsDeclarePropertyTypes(Global, from);
        return std::unique_ptr<TfsRTTIModule>();
    };
}

void registerClassesModule(TfsScript *Global) {
    fsRegisterClassesModule(Global);
    fsRegisterStandardConstants(Global);
}

void registerFormsModule(TfsScript *Global) {
    fsRegisterFormsModule(Global);
    fsRegisterScreenMembers(Global);
}

} // namespace

void fsRegisterStandardModules() {
    static const bool registered = [] {
        fsRegisterRTTIModule(QStringLiteral("Classes"), withTypeNames(registerClassesModule));
        fsRegisterRTTIModule(QStringLiteral("Forms"), withTypeNames(registerFormsModule));
        fsRegisterRTTIModule(QStringLiteral("DB"), withTypeNames(fsRegisterDbModule));
        fsRegisterRTTIModule(QStringLiteral("ExtControls"), withTypeNames(fsRegisterExtControlsModule));
        fsRegisterRTTIModule(QStringLiteral("EventTypes"), byFunction(fsRegisterEventTypes));
        fsRegisterRTTIModule(QStringLiteral("Dialogs"), withTypeNames(fsRegisterDialogFunctions));
        fsRegisterRTTIModule(QStringLiteral("DBControls"), withTypeNames(fsRegisterDataControlsModule));
        fsRegisterRTTIModule(QStringLiteral("FIB"), byFunction(fsRegisterFibModule));
        return true;
    }();
    (void)registered;
}
