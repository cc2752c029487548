#include "platform/fib/pFIBErrorHandler.h"

#include <algorithm>
#include <mutex>
#include <vector>

QV_UNIT(pFIBErrorHandler)

namespace {

// The handlers alive in the process, newest last; the newest one handles.
std::mutex gMutex;
std::vector<TpFibErrorHandler *> gHandlers;

bool Hook(EFIBError &e) {
    TpFibErrorHandler *h = nullptr;
    {
        std::lock_guard<std::mutex> l(gMutex);
        if (!gHandlers.empty())
            h = gHandlers.back();
    }
    return h ? h->HandleError(e) : true;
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
    if (gHandlers.empty())
        SetFIBErrorHook(nullptr);
}

bool TpFibErrorHandler::HandleError(EFIBError &e) {
    FLastError = ClassifyError(e);
    FConstraintName = ErrorConstraintName(e);
    FExceptionNumber = ErrorExceptionNumber(e);
    bool doRaise = true;
    if (Wanted(FOptions, FLastError) || FLastError == keOther || FLastError == keSecurity)
        OnFIBErrorEvent(this, &e, FLastError, doRaise);
    return doRaise;
}
