#include "platform/scriptlib/ScriptFib.h"

#include "platform/fib/FIBDataSet.h"
#include "platform/fib/FIBDatabase.h"
#include "platform/fib/FIBErrors.h"
#include "platform/fib/FIBQuery.h"
#include "platform/fib/SIBEventAlerter.h"
#include "platform/fib/pFIBErrorHandler.h"
#include "platform/fib/pFIBScripter.h"
#include "platform/scriptlib/ScriptClasses.h"

namespace {

std::unique_ptr<Exception> makeFibError(const QString &Msg) {
    return std::make_unique<EFIBError>(Msg);
}

TfsGetPropertyEvent errorGetter(TfsValue (*f)(const EFIBError *)) {
    return [f](void *inst, TfsClassId, const QString &) -> TfsValue {
        // Exception values are the system's exceptions, not class-library objects.
        const auto *e = dynamic_cast<const EFIBError *>(static_cast<const Exception *>(inst));
        if (!e)
            throw EInvalidCast(QStringLiteral("Invalid class typecast"));
        return f(e);
    };
}

} // namespace

void fsRegisterFibModule(TfsScript *g) {
    g->AddEnum(QStringLiteral("TTransactionAction"),
               QStringLiteral("TARollback, TARollbackRetaining, TACommit, TACommitRetaining"));
    g->AddEnum(QStringLiteral("TFIBUpdateAction"),
               QStringLiteral("uaFail, uaAbort, uaSkip, uaRetry, uaApply, uaApplied"));
    g->AddEnum(QStringLiteral("TLockStatus"),
               QStringLiteral("lsSuccess, lsDeadLock, lsNotExist, lsMultiply, lsUnknownError"));
    g->AddEnum(QStringLiteral("TKindIBError"), QStringLiteral("keNoError, keException, keForeignKey, keLostConnect, "
                                                              "keSecurity, keCheck, keUniqueViolation, keOther"));
    const TClass classes[] = {
        TFIBDatabase::ClassInfo(),        TpFIBDatabase::ClassInfo(),     TFIBTransaction::ClassInfo(),
        TpFIBTransaction::ClassInfo(),    TFIBQuery::ClassInfo(),         TpFIBQuery::ClassInfo(),
        TpFIBStoredProc::ClassInfo(),     TFIBCustomDataSet::ClassInfo(), TFIBDataSet::ClassInfo(),
        TpFIBDataSet::ClassInfo(),        TpFibErrorHandler::ClassInfo(), TpFIBScripter::ClassInfo(),
        TSIBfibEventAlerter::ClassInfo(),
    };
    for (TClass k : classes)
        fsAddClass(g, k, k->ClassParent() ? k->ClassParent()->ClassName() : QString());
    if (TfsClassVariable *k = fsAddExceptionClass(g, "EFIBError", "EDatabaseError", &makeFibError)) {
        k->AddProperty(QStringLiteral("SQLCode"), QStringLiteral("Integer"),
                       errorGetter([](const EFIBError *e) { return TfsValue(e->SQLCode()); }));
        k->AddProperty(QStringLiteral("IBErrorCode"), QStringLiteral("Integer"),
                       errorGetter([](const EFIBError *e) { return TfsValue(e->IBErrorCode()); }));
        k->AddProperty(QStringLiteral("IBMessage"), QStringLiteral("string"),
                       errorGetter([](const EFIBError *e) { return TfsValue(e->IBMessage()); }));
    }
}
