#pragma once
// The pack's database error: what Firebird's status vector said, with its codes.
#include "platform/db/DBErrors.h"

#include <QString>
#include <QStringList>
#include <cstdint>

class EFIBError : public EDatabaseError {
public:
    EFIBError(const QString &msg = QString()) : EDatabaseError(msg) {}
    // As scripts create one: SQL code, message and the name of the raising component.
    EFIBError(int sqlCode, const QString &msg, const QString &raiserName = QString());

    int SQLCode() const { return FSQLCode; }
    int IBErrorCode() const { return FIBErrorCode; }
    // The engine's message lines joined by line feeds.
    const QString &IBMessage() const { return FIBMessage; }
    void SetIBMessage(const QString &v) { FIBMessage = v; }
    // The text of the SQL code.
    const QString &SQLMessage() const { return FSQLMessage; }
    void SetSQLMessage(const QString &v) { FSQLMessage = v; }
    // A text an error handler put in front of the engine's.
    const QString &CustomMessage() const { return FCustomMessage; }
    void SetCustomMessage(const QString &v) { FCustomMessage = v; }
    const QString &RaiserName() const { return FRaiserName; }
    void SetRaiserName(const QString &v) { FRaiserName = v; }
    QString Msg() const { return Message(); }
    void SetMsg(const QString &v) { SetMessage(v); }
    // Every error code of the vector in order (the first is IBErrorCode), and the string arguments that
    // came with them (constraint, table and field names).
    const QList<qint64> &ErrorCodes() const { return FErrorCodes; }
    const QStringList &StringArgs() const { return FStringArgs; }
    const QList<qint64> &NumberArgs() const { return FNumberArgs; }

    // Builds the error from a failed call's status vector.
    static EFIBError FromStatus(const intptr_t *status, const QString &raiserName = QString());

    QString ClassName() const override { return QStringLiteral("EFIBError"); }
    bool InheritsFrom(const QString &className) const override {
        return className.compare(QLatin1String("EFIBError"), Qt::CaseInsensitive) == 0 ||
               EDatabaseError::InheritsFrom(className);
    }
    std::unique_ptr<Exception> Clone() const override { return std::make_unique<EFIBError>(*this); }
    [[noreturn]] void Raise() const override { throw *this; }

private:
    int FSQLCode = 0;
    int FIBErrorCode = 0;
    QString FIBMessage, FSQLMessage, FCustomMessage, FRaiserName;
    QList<qint64> FErrorCodes;
    QStringList FStringArgs;
    QList<qint64> FNumberArgs;
};

// The kinds of error the pack's error handler tells apart.
enum TKindIBError { keNoError, keException, keForeignKey, keLostConnect, keSecurity, keCheck, keUniqueViolation, keOther };

// The kind of an error from its codes; the constraint (or exception) name it names; the number of a user
// exception (0 for other errors).
TKindIBError ClassifyError(const EFIBError &e);
QString ErrorConstraintName(const EFIBError &e);
int ErrorExceptionNumber(const EFIBError &e);

// The component whose operation is running (a query, a dataset, a database): errors of the pack raised meanwhile
// name it as their sender. The outermost one on the thread stands, so a dataset's own queries report the dataset.
class TObject;
class TFIBErrorSender {
public:
    explicit TFIBErrorSender(TObject *Sender);
    ~TFIBErrorSender();
    TFIBErrorSender(const TFIBErrorSender &) = delete;
    TFIBErrorSender &operator=(const TFIBErrorSender &) = delete;
    static TObject *Current();

private:
    bool FSet = false;
};

// The process-wide hook every error of the pack passes before it is thrown (the pack's error handler component
// installs it) with the component that failed (null when none is known). It may change the error's texts;
// returning false turns the error into a silent EAbort.
using TFIBErrorHook = bool (*)(EFIBError &Error, TObject *Sender);
void SetFIBErrorHook(TFIBErrorHook Hook);
TFIBErrorHook FIBErrorHook();

namespace fb {
// Throws EFIBError when the status vector reports an error.
void Check(const intptr_t *status, const QString &raiserName = QString());
} // namespace fb
