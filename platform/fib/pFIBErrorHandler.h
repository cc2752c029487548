#pragma once
// The pack's error handler component: sees every database error of the process before it is raised.
#include "platform/classes/Classes.h"
#include "platform/fib/FIBErrors.h"

QV_ENUM(TOptionErrorHandlerItem, oeException, oeForeignKey, oeLostConnect, oeCheck, oeUniqueViolation)
QV_SET(TOptionErrorHandler, TOptionErrorHandlerItem)
QV_ENUM_TYPEINFO(TKindIBError, keNoError, keException, keForeignKey, keLostConnect, keSecurity, keCheck,
                 keUniqueViolation, keOther)

QV_EVENT(TOnFIBErrorEvent, void(TObject *, EFIBError *, TKindIBError, bool &),
         "procedure(Sender: TObject; ErrorValue: EFIBError; KindIBError: TKindIBError; var DoRaise: Boolean)")

class TpFibErrorHandler : public TComponent {
    QV_OBJECT(TpFibErrorHandler, TComponent)
public:
    explicit TpFibErrorHandler(TComponent *AOwner = nullptr);
    ~TpFibErrorHandler() override;

    TOptionErrorHandler Options() const { return FOptions; }
    void SetOptions(TOptionErrorHandler v) { FOptions = v; }
    Integer ExceptionNumber() const { return FExceptionNumber; }
    TKindIBError LastError() const { return FLastError; }
    const QString &ConstraintName() const { return FConstraintName; }

    TOnFIBErrorEvent OnFIBErrorEvent;

    // What the hook does for this handler; false when the error is not to be raised. The event names the failing
    // component as its sender (this handler when none is known).
    bool HandleError(EFIBError &e, TObject *Sender = nullptr);

private:
    TOptionErrorHandler FOptions{oeException, oeForeignKey, oeLostConnect, oeCheck, oeUniqueViolation};
    Integer FExceptionNumber = 0;
    TKindIBError FLastError = keNoError;
    QString FConstraintName;
};
