/*
 * Turns a failed Firebird call into an exception. fb::Check looks at the status vector after a
 * call, and on an error EFIBError::FromStatus copies the codes, arguments and message lines out of
 * it. The installed hook, if there is one, then gets the error with the thread's current sender
 * and decides whether EFIBError or EAbort is thrown. The classifying functions work on the copied
 * codes and arguments, so they need no vector.
 */
#include "platform/fib/FIBErrors.h"

#include "platform/fib/FbText.h"

#include <atomic>
#include <cstring>
#include <ibase.h>

namespace {
// Status texts come in UTF-8 or, with parts of the statement or names in them, in the connection's code page;
// text that is not valid UTF-8 is read as code page 1251.
QString StatusText(const char *data, qsizetype len) {
    const QByteArray bytes(data, len);
    const QString utf = QString::fromUtf8(bytes);
    // A replacement character in the result means that decoding failed, unless the bytes EF BF BD,
    // its own UTF-8 form, were in the input already.
    if (!utf.contains(QChar::ReplacementCharacter) || bytes.contains("\xEF\xBF\xBD"))
        return utf;
    return fb::DecodeText(bytes.constData(), bytes.size(), 52);
}
QString StatusText(const char *s) { return StatusText(s, qsizetype(std::strlen(s))); }
} // namespace

EFIBError::EFIBError(int sqlCode, const QString &msg, const QString &raiserName)
    : EDatabaseError(msg), FSQLCode(sqlCode), FIBMessage(msg), FRaiserName(raiserName) {}

EFIBError EFIBError::FromStatus(const intptr_t *status, const QString &raiserName) {
    const ISC_STATUS *sv = reinterpret_cast<const ISC_STATUS *>(status);
    EFIBError e;
    e.FRaiserName = raiserName;
    e.FSQLCode = static_cast<int>(isc_sqlcode(sv));
    e.FIBErrorCode = (sv[0] == isc_arg_gds) ? static_cast<int>(sv[1]) : 0;

    // Codes and string arguments, walked by the vector's own layout.
    for (const ISC_STATUS *p = sv; *p != isc_arg_end;) {
        const ISC_STATUS kind = *p++;
        // A counted string takes two slots after its kind, length and pointer; the other kinds
        // take one. A wrong step would read an argument as a kind and could miss isc_arg_end.
        if (kind == isc_arg_cstring) {
            const ISC_STATUS len = *p++;
            e.FStringArgs << StatusText(reinterpret_cast<const char *>(*p++), static_cast<qsizetype>(len));
        } else if (kind == isc_arg_string || kind == isc_arg_interpreted || kind == isc_arg_sql_state) {
            const char *s = reinterpret_cast<const char *>(*p++);
            if (kind == isc_arg_string)
                e.FStringArgs << StatusText(s);
        } else {
            const ISC_STATUS value = *p++;
            if (kind == isc_arg_gds)
                e.FErrorCodes << static_cast<qint64>(value);
            else if (kind == isc_arg_number)
                e.FNumberArgs << static_cast<qint64>(value);
        }
    }

    QStringList lines;
    char buf[1024];
    const ISC_STATUS *pv = sv;
    // fb_interpret moves pv on by itself and returns 0 when no message is left.
    while (fb_interpret(buf, sizeof buf, &pv) > 0)
        lines << StatusText(buf);
    e.FIBMessage = lines.join(QLatin1Char('\n'));

    char sqlBuf[512] = {};
    isc_sql_interprete(static_cast<short>(e.FSQLCode), sqlBuf, sizeof sqlBuf);
    e.FSQLMessage = QString::fromUtf8(sqlBuf);
    e.SetMessage(e.FIBMessage.isEmpty() ? e.FSQLMessage : e.FIBMessage);
    return e;
}

TKindIBError ClassifyError(const EFIBError &e) {
    // An error built from an SQL code alone has no engine codes: -803 gives keOther here, as the
    // SQL code itself is not classified.
    if (e.IBErrorCode() == 0 && e.ErrorCodes().isEmpty())
        return e.SQLCode() == 0 ? keNoError : keOther;
    for (const qint64 code : e.ErrorCodes()) {
        switch (code) {
        case isc_except:
        case isc_except2:
            return keException;
        case isc_foreign_key:
            return keForeignKey;
        case isc_network_error:
        case isc_lost_db_connection:
        case isc_conn_lost:
        case isc_shutdown:
        case isc_att_shutdown:
            return keLostConnect;
        case isc_no_priv:
        case isc_login:
            return keSecurity;
        case isc_check_constraint:
            return keCheck;
        case isc_unique_key_violation:
        case isc_no_dup:
            return keUniqueViolation;
        default:
            break;
        }
    }
    return keOther;
}

QString ErrorConstraintName(const EFIBError &e) {
    // The first string argument of the whole vector is taken, whichever code it came with;
    // value(0) gives an empty string when there is none.
    switch (ClassifyError(e)) {
    case keForeignKey:
    case keCheck:
    case keUniqueViolation:
    case keException:
        return e.StringArgs().value(0);
    default:
        return QString();
    }
}

int ErrorExceptionNumber(const EFIBError &e) {
    if (ClassifyError(e) != keException)
        return 0;
    return e.NumberArgs().isEmpty() ? 0 : static_cast<int>(e.NumberArgs().front());
}

namespace {
std::atomic<TFIBErrorHook> gHook{nullptr};
thread_local TObject *tSender = nullptr;
} // namespace

TFIBErrorSender::TFIBErrorSender(TObject *Sender) {
    // Only a guard that found the slot empty sets FSet, so a nested guard's destructor leaves the
    // outer sender in place.
    if (!tSender) {
        tSender = Sender;
        FSet = true;
    }
}

TFIBErrorSender::~TFIBErrorSender() {
    if (FSet)
        tSender = nullptr;
}

TObject *TFIBErrorSender::Current() { return tSender; }

void SetFIBErrorHook(TFIBErrorHook Hook) { gHook = Hook; }
TFIBErrorHook FIBErrorHook() { return gHook; }

namespace fb {
void Check(const intptr_t *status, const QString &raiserName) {
    // A successful call leaves isc_arg_gds followed by 0, so the kind alone does not show an
    // error.
    if (status[0] == isc_arg_gds && status[1] != 0) {
        // The hook gets e itself, so a message it changes is the one thrown afterwards, with
        // EAbort too.
        EFIBError e = EFIBError::FromStatus(status, raiserName);
        if (TFIBErrorHook hook = gHook.load())
            if (!hook(e, tSender))
                throw EAbort(e.Message());
        throw e;
    }
}
} // namespace fb
