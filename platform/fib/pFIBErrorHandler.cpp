/*
 * Routes database errors through one process-wide hook to a single handler component, which
 * classifies the error, keeps its details and lets its event decide whether it is raised. The
 * constructor and destructor keep the list of live handlers and the hook in step under one mutex.
 * When an error arrives, Hook picks a handler from the failing component and returns that
 * handler's verdict.
 */
#include "platform/fib/pFIBErrorHandler.h"

#include "platform/fib/FIBDataSet.h"
#include "platform/fib/FIBQuery.h"

#include <algorithm>
#include <mutex>
#include <vector>

QV_UNIT(pFIBErrorHandler)

namespace {

// The handlers alive in the process, newest last.
std::mutex gMutex;
std::vector<TpFibErrorHandler *> gHandlers;

// The handler of the module the failing component works for: the first one owned by the owner of its database;
// without one, the newest handler of the process.
TpFibErrorHandler *HandlerFor(TObject *sender) {
    // Stays null for a null sender or one of another type, which leads to the newest-handler
    // fallback.
    TFIBDatabase *db = nullptr;
    if (auto *ds = dynamic_cast<TFIBCustomDataSet *>(sender))
        db = ds->Database();
    else if (auto *q = dynamic_cast<TFIBQuery *>(sender))
        db = q->Database();
    else
        db = dynamic_cast<TFIBDatabase *>(sender);
    if (TComponent *owner = db ? db->Owner() : nullptr)
        for (Integer i = 0; i < owner->ComponentCount(); ++i)
            if (auto *h = dynamic_cast<TpFibErrorHandler *>(owner->Components(i)))
                return h;
    std::lock_guard<std::mutex> l(gMutex);
    return gHandlers.empty() ? nullptr : gHandlers.back();
}

bool Hook(EFIBError &e, TObject *sender) {
    TpFibErrorHandler *h = HandlerFor(sender);
    // True means the error is raised, so without a handler it takes its normal course.
    return h ? h->HandleError(e, sender) : true;
}

bool Wanted(TOptionErrorHandler o, TKindIBError k) {
    switch (k) {
    case keException:
        return o.Contains(oeException);
    case keForeignKey:
        return o.Contains(oeForeignKey);
    case keLostConnect:
        return o.Contains(oeLostConnect);
    case keCheck:
        return o.Contains(oeCheck);
    case keUniqueViolation:
        return o.Contains(oeUniqueViolation);
    // keOther and keSecurity have no option and end here; HandleError lets them through itself.
    default:
        return false;
    }
}

} // namespace

QV_PUBLISHED(TpFibErrorHandler) {
    P.Set("Options", &TpFibErrorHandler::Options, &TpFibErrorHandler::SetOptions,
          TOptionErrorHandler{oeException, oeForeignKey, oeLostConnect, oeCheck, oeUniqueViolation});
    P.Event("OnFIBErrorEvent", &TpFibErrorHandler::OnFIBErrorEvent);
}

TpFibErrorHandler::TpFibErrorHandler(TComponent *AOwner) : TComponent(AOwner) {
    std::lock_guard<std::mutex> l(gMutex);
    gHandlers.push_back(this);
    SetFIBErrorHook(&Hook);
}

TpFibErrorHandler::~TpFibErrorHandler() {
    std::lock_guard<std::mutex> l(gMutex);
    gHandlers.erase(std::remove(gHandlers.begin(), gHandlers.end(), this), gHandlers.end());
    // The hook has to outlast this handler while others remain: with A and B alive, deleting B
    // leaves A to serve as the fallback.
    if (gHandlers.empty())
        SetFIBErrorHook(nullptr);
}

bool TpFibErrorHandler::HandleError(EFIBError &e, TObject *Sender) {
    // The details are stored before the option check, so they are current inside the event and
    // also for kinds that are switched off.
    FLastError = ClassifyError(e);
    FConstraintName = ErrorConstraintName(e);
    FExceptionNumber = ErrorExceptionNumber(e);
    // An error whose kind is switched off skips the event and is therefore still raised: the
    // options silence the event, not the error.
    bool doRaise = true;
    if (Wanted(FOptions, FLastError) || FLastError == keOther || FLastError == keSecurity)
        OnFIBErrorEvent(Sender ? Sender : this, &e, FLastError, doRaise);
    return doRaise;
}
