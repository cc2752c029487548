/*
 * Runs SQL through Firebird's DSQL calls and converts values between the engine's buffers and Qt
 * types. Statement prepares the text and lets the server describe two XSQLDA blocks, one for
 * parameters and one for columns; SqlDa owns such a block and SqlVar wraps an entry with its
 * buffer and null indicator. The order is Prepare, set the parameters, Execute, then Fetch until
 * it returns false, reading the columns after each row. A new Prepare discards the earlier SqlVar
 * objects.
 */
#include "platform/fib/FbStatement.h"

#include "platform/fib/FIBErrors.h"
#include "platform/fib/FbText.h"
#include "platform/rtl/DateUtils.h"

#include <QDate>
#include <QTime>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace fb {
namespace {

constexpr ISC_DATE kDateShift = 15018; // 1858-11-17 → 1899-12-30
constexpr double kTimeUnitsPerDay = 864000000.0;

const Int64 kPow10[19] = {1LL,
                          10LL,
                          100LL,
                          1000LL,
                          10000LL,
                          100000LL,
                          1000000LL,
                          10000000LL,
                          100000000LL,
                          1000000000LL,
                          10000000000LL,
                          100000000000LL,
                          1000000000000LL,
                          10000000000000LL,
                          100000000000000LL,
                          1000000000000000LL,
                          10000000000000000LL,
                          100000000000000000LL,
                          1000000000000000000LL};

Int64 Pow10(int n) { return kPow10[qBound(0, n, 18)]; }

[[noreturn]] void ConvertError(const QString &text, const char *what) {
    throw EConvertError(QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1String(what)));
}

// Builds the decimal text from the integer digits, without going through double. For v = -5 and
// scale -2 the digits are padded to "005" and the point goes before the last two, giving "-0.05";
// 1250 gives "12.50".
QString ScaledToString(Int64 v, int scale) {
    if (scale >= 0)
        return QString::number(v * Pow10(scale));
    const int digits = -scale;
    const bool neg = v < 0;
    const quint64 a = neg ? quint64(0) - quint64(v) : quint64(v);
    QString s = QString::number(a).rightJustified(digits + 1, QLatin1Char('0'));
    s.insert(s.size() - digits, QLatin1Char('.'));
    return neg ? QLatin1Char('-') + s : s;
}

// Texts as the user's locale writes dates and times.
QString DateTimeText(TDateTime v, bool date, bool time) {
    if (date && time)
        return DateTimeToStr(v);
    return date ? DateToStr(v) : TimeToStr(v);
}

// Tries the formats in turn and accepts one that matches the whole trimmed text. A time alone
// gives a bare fraction of a day, so "6:00" is 0.25; text that fits none raises EConvertError.
TDateTime ParseDateTime(const QString &text) {
    const QString s = text.trimmed();
    static const char *const formats[] = {"dd.MM.yyyy H:mm:ss", "dd.MM.yyyy H:mm", "dd.MM.yyyy",
                                          "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd",
                                          "H:mm:ss", "H:mm"};
    for (const char *f : formats) {
        const QString fmt = QString::fromLatin1(f);
        if (fmt.startsWith(QLatin1Char('H'))) {
            const QTime t = QTime::fromString(s, fmt);
            if (t.isValid())
                return t.msecsSinceStartOfDay() / 86400000.0;
            continue;
        }
        const QDateTime dt = QDateTime::fromString(s, fmt);
        if (dt.isValid()) {
            const double days = QDate(1899, 12, 30).daysTo(dt.date());
            const double f = dt.time().msecsSinceStartOfDay() / 86400000.0;
            // Before 1899-12-30 the day part is negative but the fraction still counts forward
            // within the day: 1899-12-29 06:00 is -1.25, not -0.75.
            return days >= 0 ? days + f : days - f;
        }
    }
    ConvertError(text, "date and time");
}

} // namespace

TDateTime ToDateTime(ISC_DATE date, ISC_TIME time) {
    const double d = static_cast<double>(date) - kDateShift;
    const double f = time / kTimeUnitsPerDay;
    return d >= 0 ? d + f : d - f;
}

// Reverses ToDateTime: trunc takes the day towards zero and fabs recovers the time of day, so
// -1.25 becomes date 15017 and time 216000000.
void FromDateTime(TDateTime v, ISC_DATE &date, ISC_TIME &time) {
    const double days = std::trunc(v);
    const double frac = std::fabs(v - days);
    date = static_cast<ISC_DATE>(days) + kDateShift;
    auto t = static_cast<long long>(std::llround(frac * kTimeUnitsPerDay));
    // A fraction just below a full day can round up to 864000000, which is no valid time; it
    // becomes the last unit of the same day instead of moving to the next.
    if (t >= static_cast<long long>(kTimeUnitsPerDay))
        t = static_cast<long long>(kTimeUnitsPerDay) - 1;
    time = static_cast<ISC_TIME>(t);
}

// ---------------------------------------------------------------- SqlVar

void SqlVar::Bind(XSQLVAR *var, Statement *owner, bool input) {
    // The entry belongs to the SqlDa block and must outlive this object. The described type,
    // scale, subtype and length are saved because the setters overwrite the ones in the entry.
    FVar = var;
    FOwner = owner;
    FInput = input;
    FDescribedNullable = (var->sqltype & 1) != 0;
    FDescribedType = static_cast<short>(var->sqltype & ~1);
    FDescribedScale = var->sqlscale;
    FDescribedSubType = var->sqlsubtype;
    FDescribedLen = var->sqllen;
    const Attachment &db = owner->Database();
    FFieldName = db.Decode(var->sqlname, var->sqlname_length);
    FRelation = db.Decode(var->relname, var->relname_length);
    if (!input)
        FName = db.Decode(var->aliasname, var->aliasname_length);
    // Catalogue and monitoring tables hold names as blank-padded CHAR, so their columns are
    // trimmed even when the owner does not ask for it.
    FTrimChar = owner->FTrimChar || FRelation.startsWith(QLatin1String("RDB$")) ||
                FRelation.startsWith(QLatin1String("MON$"));
    AllocateForOutput();
    // A parameter starts as null and nullable, so one that is not set is sent as NULL.
    if (input) {
        FVar->sqltype = static_cast<short>(FDescribedType | 1);
        FInd = -1;
    }
}

// Gives the entry a buffer of its described size; SQL_VARYING needs two more bytes for the length
// in front of the text. The entry keeps the address of FInd, so this object must not move in
// memory; Prepare creates each one behind a unique_ptr.
void SqlVar::AllocateForOutput() {
    short len = FVar->sqllen;
    size_t size = static_cast<size_t>(len);
    if ((FVar->sqltype & ~1) == SQL_VARYING)
        size += 2;
    FBuffer.assign(qMax<size_t>(size, 8), 0);
    FVar->sqldata = FBuffer.data();
    FVar->sqlind = &FInd;
}

// Growing the buffer can move it, so sqldata is pointed at it again; an address from an earlier
// call may be stale.
char *SqlVar::Data(short type, short len) {
    size_t size = static_cast<size_t>(len) + (type == SQL_VARYING ? 2 : 0);
    if (FBuffer.size() < size)
        FBuffer.resize(size);
    FVar->sqldata = FBuffer.data();
    return FBuffer.data();
}

// Describes the value as the setter will store it, which can differ from what the server
// described; the engine converts on execution. It also ends the null state and drops a pending
// blob, so SetBlobData marks its own data after this call.
void SqlVar::SetWire(short type, short scale, short len, short subType) {
    FVar->sqltype = static_cast<short>(type | 1);
    FVar->sqlscale = scale;
    FVar->sqllen = len;
    FVar->sqlsubtype = subType;
    FInd = 0;
    FBlobPending = false;
    FBlobData.clear();
}

// A name used twice in the SQL takes two slots. This copies the value to the others, each with its
// own buffer, so their sqldata must point at the copy. Setters call it last, once the bytes are in
// place.
void SqlVar::Propagate() {
    for (SqlVar *other : FSameName) {
        other->FVar->sqltype = FVar->sqltype;
        other->FVar->sqlscale = FVar->sqlscale;
        other->FVar->sqllen = FVar->sqllen;
        other->FVar->sqlsubtype = FVar->sqlsubtype;
        other->FInd = FInd;
        other->FBuffer = FBuffer;
        other->FVar->sqldata = other->FBuffer.data();
        other->FBlobPending = FBlobPending;
        other->FBlobData = FBlobData;
    }
}

ValueKind SqlVar::Kind() const {
    switch (SqlType()) {
    case SQL_TEXT:
    case SQL_VARYING:
        return ValueKind::Text;
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        return SqlScale() < 0 ? ValueKind::Scaled : ValueKind::Integer;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return ValueKind::Float;
    case SQL_TYPE_DATE:
        return ValueKind::Date;
    case SQL_TYPE_TIME:
        return ValueKind::Time;
    case SQL_TIMESTAMP:
        return ValueKind::Timestamp;
    case SQL_BOOLEAN:
        return ValueKind::Boolean;
    case SQL_BLOB:
    case SQL_QUAD:
        return ValueKind::Blob;
    case SQL_ARRAY:
        return ValueKind::Array;
    default:
        return ValueKind::Null;
    }
}

// Returns the stored digits without applying the scale: 12.50 in a NUMERIC(9,2) gives 1250.
Int64 SqlVar::RawInt64() const {
    const char *d = FVar->sqldata;
    switch (SqlType()) {
    case SQL_SHORT: {
        short v;
        std::memcpy(&v, d, sizeof v);
        return v;
    }
    case SQL_LONG: {
        ISC_LONG v;
        std::memcpy(&v, d, sizeof v);
        return v;
    }
    case SQL_INT64: {
        ISC_INT64 v;
        std::memcpy(&v, d, sizeof v);
        return v;
    }
    default:
        return AsInt64();
    }
}

QString SqlVar::AsString() const {
    if (IsNull())
        return QString();
    const char *d = FVar->sqldata;
    const Attachment &db = FOwner->Database();
    switch (SqlType()) {
    case SQL_TEXT:
    case SQL_VARYING: {
        qsizetype len = FVar->sqllen;
        if (SqlType() == SQL_VARYING) {
            unsigned short l;
            std::memcpy(&l, d, 2);
            len = l;
            d += 2;
        }
        // The low byte of sqlsubtype is the character set id, the high byte the collation. With id
        // 1, or when the attachment's own id is 0, the column's id picks the decoder, or the
        // attachment's if the column's is 0.
        const int cs = FVar->sqlsubtype & 0xFF;
        QString s;
        if (cs == 1 || db.CharSetId() == 0)
            s = DecodeText(d, len, cs == 1 ? 1 : (cs == 0 ? db.CharSetId() : cs));
        else
            s = db.Decode(d, len);
        // SQL_TEXT is padded with blanks to its full length. SQL_VARYING carries a real length, so
        // its trailing blanks are data and stay.
        if (FTrimChar && SqlType() == SQL_TEXT) {
            qsizetype n = s.size();
            while (n > 0 && s[n - 1] == QLatin1Char(' '))
                --n;
            s.truncate(n);
        }
        return s;
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        return ScaledToString(RawInt64(), SqlScale());
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return QString::number(AsDouble(), 'g', SqlType() == SQL_FLOAT ? 7 : 15);
    case SQL_TYPE_DATE:
        return DateTimeText(AsDateTime(), true, false);
    case SQL_TYPE_TIME:
        return DateTimeText(AsDateTime(), false, true);
    case SQL_TIMESTAMP:
        return DateTimeText(AsDateTime(), true, true);
    case SQL_BOOLEAN:
        return AsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    case SQL_BLOB:
    case SQL_QUAD: {
        const QByteArray bytes = ReadBlob();
        return db.Decode(bytes.constData(), bytes.size());
    }
    default:
        return QStringLiteral("(Array)");
    }
}

Int64 SqlVar::AsInt64() const {
    if (IsNull())
        return 0;
    switch (SqlType()) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        // For 12.50 the raw value is 1250 and p is 100: q is 12, r is 50, and 2 * 50 reaches 100,
        // so the result is 13; -1250 gives -13 and 1249 gives 12.
        const Int64 raw = RawInt64();
        const int scale = SqlScale();
        if (scale >= 0)
            return raw * Pow10(scale);
        const Int64 p = Pow10(-scale);
        const Int64 q = raw / p, r = raw % p;
        // Half away from zero, as a currency value rounds.
        if (2 * (r < 0 ? -r : r) >= p)
            return raw < 0 ? q - 1 : q + 1;
        return q;
    }
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return static_cast<Int64>(std::llround(AsDouble()));
    case SQL_BOOLEAN:
        return AsBoolean() ? 1 : 0;
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TIMESTAMP:
        return static_cast<Int64>(std::trunc(AsDateTime()));
    default: {
        const QString s = AsString().trimmed();
        bool ok = false;
        const Int64 v = s.toLongLong(&ok);
        if (!ok)
            ConvertError(s, "integer value");
        return v;
    }
    }
}

double SqlVar::AsDouble() const {
    if (IsNull())
        return 0;
    const char *d = FVar->sqldata;
    switch (SqlType()) {
    case SQL_FLOAT: {
        float v;
        std::memcpy(&v, d, sizeof v);
        return v;
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double v;
        std::memcpy(&v, d, sizeof v);
        return v;
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        const int scale = SqlScale();
        const double raw = static_cast<double>(RawInt64());
        return scale >= 0 ? raw * static_cast<double>(Pow10(scale)) : raw / static_cast<double>(Pow10(-scale));
    }
    case SQL_BOOLEAN:
        return AsBoolean() ? 1 : 0;
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TIMESTAMP:
        return AsDateTime();
    default: {
        QString s = AsString().trimmed();
        bool ok = false;
        double v = s.toDouble(&ok);
        if (!ok) {
            s.replace(QLatin1Char(','), QLatin1Char('.'));
            v = s.toDouble(&ok);
        }
        if (!ok)
            ConvertError(s, "floating point value");
        return v;
    }
    }
}

bool SqlVar::AsBoolean() const {
    if (IsNull())
        return false;
    switch (SqlType()) {
    case SQL_BOOLEAN:
        return FVar->sqldata[0] != 0;
    case SQL_TEXT:
    case SQL_VARYING: {
        const QString s = AsString().trimmed().toUpper();
        if (s == QLatin1String("1") || s == QLatin1String("T") || s == QLatin1String("TRUE") || s == QLatin1String("Y"))
            return true;
        if (s.isEmpty() || s == QLatin1String("0") || s == QLatin1String("F") || s == QLatin1String("FALSE") ||
            s == QLatin1String("N"))
            return false;
        ConvertError(s, "boolean value");
    }
    default:
        return AsInt64() != 0;
    }
}

TDateTime SqlVar::AsDateTime() const {
    // Null gives 0, which is also 1899-12-30 00:00, so a caller that must tell them apart has to
    // ask IsNull.
    if (IsNull())
        return 0;
    const char *d = FVar->sqldata;
    switch (SqlType()) {
    case SQL_TYPE_DATE: {
        ISC_DATE v;
        std::memcpy(&v, d, sizeof v);
        return ToDateTime(v, 0);
    }
    case SQL_TYPE_TIME: {
        ISC_TIME v;
        std::memcpy(&v, d, sizeof v);
        return v / kTimeUnitsPerDay;
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP v;
        std::memcpy(&v, d, sizeof v);
        return ToDateTime(v.timestamp_date, v.timestamp_time);
    }
    case SQL_TEXT:
    case SQL_VARYING:
        return ParseDateTime(AsString());
    default:
        return AsDouble();
    }
}

QByteArray SqlVar::AsBytes() const {
    if (IsNull())
        return QByteArray();
    const char *d = FVar->sqldata;
    switch (SqlType()) {
    case SQL_BLOB:
    case SQL_QUAD:
        return ReadBlob();
    case SQL_TEXT:
        return QByteArray(d, FVar->sqllen);
    case SQL_VARYING: {
        unsigned short l;
        std::memcpy(&l, d, 2);
        return QByteArray(d + 2, l);
    }
    default:
        return FOwner->Database().Encode(AsString());
    }
}

QByteArray SqlVar::ReadBlob() const {
    // A blob that was set but not yet written has no id to open, so the bytes in memory are
    // returned.
    if (FBlobPending)
        return FBlobData;
    // The buffer holds just the blob's id; the content is read now, inside the owner's
    // transaction, which must still be active.
    ISC_QUAD id;
    std::memcpy(&id, FVar->sqldata, sizeof id);
    isc_blob_handle blob = 0;
    ISC_STATUS_ARRAY sv;
    isc_open_blob2(sv, FOwner->Database().Handle(), FOwner->Tr().Handle(), &blob, &id, 0, nullptr);
    Check(sv);
    QByteArray out;
    char buf[32768];
    for (;;) {
        unsigned short got = 0;
        const ISC_STATUS rc = isc_get_segment(sv, &blob, &got, sizeof buf, buf);
        // isc_segment means the segment is longer than buf: the bytes received are valid and the
        // next call returns more of it.
        if (rc == 0 || rc == isc_segment) {
            out.append(buf, got);
            continue;
        }
        if (rc == isc_segstr_eof)
            break;
        // A second status vector keeps the first error in sv for Check.
        ISC_STATUS_ARRAY sv2;
        isc_close_blob(sv2, &blob);
        Check(sv);
    }
    isc_close_blob(sv, &blob);
    Check(sv);
    return out;
}

void SqlVar::SetBlobData(const QByteArray &data) {
    SetWire(SQL_BLOB, 0, sizeof(ISC_QUAD), FDescribedSubType);
    std::memset(Data(SQL_BLOB, sizeof(ISC_QUAD)), 0, sizeof(ISC_QUAD));
    FBlobPending = true;
    FBlobData = data;
    Propagate();
}

// Writes the pending bytes to a new blob and puts its id in the buffer the engine reads.
// FBlobPending stays set, so a further Execute writes another one. Empty data still creates a
// blob, which is not NULL.
void SqlVar::FlushBlob() {
    if (!FBlobPending)
        return;
    ISC_QUAD id{};
    isc_blob_handle blob = 0;
    ISC_STATUS_ARRAY sv;
    isc_create_blob2(sv, FOwner->Database().Handle(), FOwner->Tr().Handle(), &blob, &id, 0, nullptr);
    Check(sv);
    const char *p = FBlobData.constData();
    qsizetype left = FBlobData.size();
    while (left > 0) {
        // The segment length is an unsigned short, so the data goes in pieces: 70000 bytes become
        // 32000, 32000 and 6000.
        const auto chunk = static_cast<unsigned short>(qMin<qsizetype>(left, 32000));
        isc_put_segment(sv, &blob, chunk, p);
        if (sv[0] == 1 && sv[1]) {
            ISC_STATUS_ARRAY sv2;
            isc_cancel_blob(sv2, &blob);
            Check(sv);
        }
        p += chunk;
        left -= chunk;
    }
    isc_close_blob(sv, &blob);
    Check(sv);
    // A new blob each execution: a blob id is consumed by the row that stores it.
    std::memcpy(Data(SQL_BLOB, sizeof(ISC_QUAD)), &id, sizeof id);
}

void SqlVar::SetNull() {
    // The engine reads the indicator when the nullable bit is set, so both are set together.
    // Dropping the pending blob keeps FlushBlob from writing data for a null value.
    FInd = -1;
    FVar->sqltype = static_cast<short>(FVar->sqltype | 1);
    FBlobPending = false;
    FBlobData.clear();
    Propagate();
}

// Sends the text as SQL_TEXT with its exact byte length and leaves conversion to the server, so
// "12.5" can go to a numeric column. An empty string is sent as a zero-length value, not as NULL.
void SqlVar::SetString(const QString &v) {
    if (FDescribedType == SQL_BLOB) {
        SetBlobData(FOwner->Database().Encode(v));
        return;
    }
    const QByteArray bytes = FOwner->Database().Encode(v);
    // sqllen is a signed short, so the limit is on encoded bytes, not characters.
    if (bytes.size() > 32767)
        throw EFIBError(QStringLiteral("String too long for parameter %1").arg(FName));
    const bool text = FDescribedType == SQL_TEXT || FDescribedType == SQL_VARYING;
    const short cs = text ? FDescribedSubType : static_cast<short>(FOwner->Database().CharSetId());
    SetWire(SQL_TEXT, 0, static_cast<short>(bytes.size()), cs);
    std::memcpy(Data(SQL_TEXT, static_cast<short>(bytes.size())), bytes.constData(), static_cast<size_t>(bytes.size()));
    Propagate();
}

void SqlVar::SetBytes(const QByteArray &v) {
    if (FDescribedType == SQL_BLOB) {
        SetBlobData(v);
        return;
    }
    if (v.size() > 32767)
        throw EFIBError(QStringLiteral("String too long for parameter %1").arg(FName));
    const bool text = FDescribedType == SQL_TEXT || FDescribedType == SQL_VARYING;
    SetWire(SQL_TEXT, 0, static_cast<short>(v.size()), text ? FDescribedSubType : short(1));
    std::memcpy(Data(SQL_TEXT, static_cast<short>(v.size())), v.constData(), static_cast<size_t>(v.size()));
    Propagate();
}

void SqlVar::SetInt64(Int64 v) {
    if (FDescribedType == SQL_BLOB) {
        SetString(QString::number(v));
        return;
    }
    if (FDescribedType == SQL_BOOLEAN) {
        SetBoolean(v != 0);
        return;
    }
    // Sent as 64 bits with scale 0 whatever the column's width; the server scales 5 to 5.00 for a
    // NUMERIC(9,2) and reports an error if a value does not fit.
    SetWire(SQL_INT64, 0, sizeof(ISC_INT64), 0);
    const ISC_INT64 x = v;
    std::memcpy(Data(SQL_INT64, sizeof x), &x, sizeof x);
    Propagate();
}

void SqlVar::SetDouble(double v) {
    const bool exact = FDescribedType == SQL_SHORT || FDescribedType == SQL_LONG || FDescribedType == SQL_INT64;
    // The limit of 9.2e18 lies just under 2^63, so llround cannot overflow; larger values,
    // infinities and NaN go on as SQL_DOUBLE. With scale -2, 19.99 * 100 comes out as
    // 1998.9999999999998 and rounds to 1999.
    if (exact && FDescribedScale < 0 && std::isfinite(v) &&
        std::fabs(v) * static_cast<double>(Pow10(-FDescribedScale)) < 9.2e18) {
        // Scaled exactly here, so 0.1 + 0.2 stores as 0.30 rather than truncating 0.29999….
        const ISC_INT64 x = std::llround(v * static_cast<double>(Pow10(-FDescribedScale)));
        SetWire(SQL_INT64, FDescribedScale, sizeof x, 0);
        std::memcpy(Data(SQL_INT64, sizeof x), &x, sizeof x);
        Propagate();
        return;
    }
    if (FDescribedType == SQL_BLOB) {
        SetString(QString::number(v, 'g', 15));
        return;
    }
    SetWire(SQL_DOUBLE, 0, sizeof(double), 0);
    std::memcpy(Data(SQL_DOUBLE, sizeof v), &v, sizeof v);
    Propagate();
}

void SqlVar::SetBoolean(bool v) {
    if (FDescribedType == SQL_BOOLEAN) {
        SetWire(SQL_BOOLEAN, 0, 1, 0);
        Data(SQL_BOOLEAN, 1)[0] = v ? 1 : 0;
        Propagate();
        return;
    }
    // SetInt64 comes back here for a BOOLEAN parameter alone, which was handled above, so the two
    // do not loop.
    SetInt64(v ? 1 : 0);
}

// The parameter's type decides what is kept: DATE drops the time, TIME drops the day, and other
// types get a full timestamp for the server to convert.
void SqlVar::SetDateTime(TDateTime v) {
    if (FDescribedType == SQL_TYPE_DATE) {
        SetDate(v);
        return;
    }
    if (FDescribedType == SQL_TYPE_TIME) {
        SetTime(v);
        return;
    }
    ISC_TIMESTAMP ts;
    FromDateTime(v, ts.timestamp_date, ts.timestamp_time);
    SetWire(SQL_TIMESTAMP, 0, sizeof ts, 0);
    std::memcpy(Data(SQL_TIMESTAMP, sizeof ts), &ts, sizeof ts);
    Propagate();
}

void SqlVar::SetDate(TDate v) {
    ISC_DATE d;
    ISC_TIME t;
    FromDateTime(v, d, t);
    SetWire(SQL_TYPE_DATE, 0, sizeof d, 0);
    std::memcpy(Data(SQL_TYPE_DATE, sizeof d), &d, sizeof d);
    Propagate();
}

void SqlVar::SetTime(TTime v) {
    ISC_DATE d;
    ISC_TIME t;
    FromDateTime(v, d, t);
    SetWire(SQL_TYPE_TIME, 0, sizeof t, 0);
    std::memcpy(Data(SQL_TYPE_TIME, sizeof t), &t, sizeof t);
    Propagate();
}

// ---------------------------------------------------------------- SqlDa

SqlDa::~SqlDa() { Clear(); }

// The SqlVar objects hold pointers into FDa, so they go before the block is freed.
void SqlDa::Clear() {
    FVars.clear();
    std::free(FDa);
    FDa = nullptr;
}

// Replaces the block by an empty one; SqlVar objects bound to the old one go with it. calloc
// leaves sqld at 0 until the server fills it, and one entry is allotted even for n = 0.
void SqlDa::Resize(int n) {
    FVars.clear();
    std::free(FDa);
    const int sqln = qMax(n, 1);
    FDa = static_cast<XSQLDA *>(std::calloc(1, XSQLDA_LENGTH(sqln)));
    if (!FDa)
        throw EOutOfMemory(QStringLiteral("Out of memory"));
    FDa->version = SQLDA_VERSION1;
    FDa->sqln = static_cast<short>(sqln);
}

SqlVar *SqlDa::Find(const QString &name) {
    const int i = IndexOf(name);
    return i < 0 ? nullptr : FVars[static_cast<size_t>(i)].get();
}

// An exact match wins, so with columns "Id" and "ID" a search for either finds its own; the second
// pass ignores case. Among equal names the first is returned, and -1 means none.
int SqlDa::IndexOf(const QString &name) const {
    for (size_t i = 0; i < FVars.size(); ++i)
        if (FVars[i]->Name() == name)
            return static_cast<int>(i);
    for (size_t i = 0; i < FVars.size(); ++i)
        if (FVars[i]->Name().compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

// ---------------------------------------------------------------- Statement

Statement::Statement(Attachment &db, Transaction &tr) : FDb(&db), FTr(&tr) {}

// A destructor must not throw, so the status is ignored. FDb is used here, so the attachment must
// outlive the statement.
Statement::~Statement() {
    if (FHandle && FDb->Connected()) {
        ISC_STATUS_ARRAY sv;
        isc_dsql_free_statement(sv, &FHandle, DSQL_drop);
    }
}

// Prepares the text, then binds parameters and columns. If a step after the allocation fails, the
// handle is dropped and both blocks are cleared before the error goes on to the caller.
void Statement::Prepare(const QString &sql) {
    Unprepare();
    FSql = sql;
    const QString text = PreprocessParams(sql, FParamNames);
    const QByteArray bytes = FDb->Encode(text);
    const auto dialect = static_cast<unsigned short>(FDb->Dialect());
    ISC_STATUS_ARRAY sv;
    isc_dsql_allocate_statement(sv, FDb->Handle(), &FHandle);
    Check(sv);
    try {
        FFields.Resize(16);
        isc_dsql_prepare(sv, FTr->Handle(), &FHandle, static_cast<unsigned short>(bytes.size()), bytes.constData(),
                         dialect, FFields.Raw());
        Check(sv);
        // The first call has room for 16 columns. With 20 the server sets sqld to 20 but cannot
        // describe them all, so the block is enlarged and described again.
        if (FFields.Raw()->sqld > FFields.Raw()->sqln) {
            FFields.Resize(FFields.Raw()->sqld);
            isc_dsql_describe(sv, &FHandle, dialect, FFields.Raw());
            Check(sv);
        }
        const QByteArray info = Info(isc_info_sql_stmt_type, 16);
        FType = StatementType::Unknown;
        // The answer is the item code, a two-byte length and then the value, low byte first.
        // StatementType must therefore use the numbers of Firebird's isc_info_sql_stmt codes.
        if (info.size() > 3 && info[0] == isc_info_sql_stmt_type) {
            const short len = static_cast<short>(isc_vax_integer(info.constData() + 1, 2));
            FType = static_cast<StatementType>(isc_vax_integer(info.constData() + 3, len));
        }
        FParams.Resize(qMax<int>(static_cast<int>(FParamNames.size()), 1));
        isc_dsql_describe_bind(sv, &FHandle, dialect, FParams.Raw());
        Check(sv);
        if (FParams.Raw()->sqld > FParams.Raw()->sqln) {
            FParams.Resize(FParams.Raw()->sqld);
            isc_dsql_describe_bind(sv, &FHandle, dialect, FParams.Raw());
            Check(sv);
        }
        const int nIn = FParams.Raw()->sqld;
        for (int i = 0; i < nIn; ++i) {
            auto var = std::make_unique<SqlVar>();
            var->Bind(&FParams.Raw()->sqlvar[i], this, true);
            var->FName = i < FParamNames.size() ? FParamNames[i] : QString();
            FParams.FVars.push_back(std::move(var));
        }
        // Links the slots that share a name. For :A, :B, :A slots 0 and 2 point at each other, so
        // setting one fills both through Propagate. Unnamed slots stay independent.
        for (int i = 0; i < nIn; ++i) {
            SqlVar &a = FParams[i];
            if (a.FName.isEmpty())
                continue;
            for (int j = 0; j < nIn; ++j)
                if (j != i && FParams[j].FName == a.FName)
                    a.FSameName.push_back(&FParams[j]);
        }
        FFields.Raw()->sqln = qMax<short>(FFields.Raw()->sqld, 1);
        const int nOut = FFields.Raw()->sqld;
        for (int i = 0; i < nOut; ++i) {
            auto var = std::make_unique<SqlVar>();
            var->Bind(&FFields.Raw()->sqlvar[i], this, false);
            FFields.FVars.push_back(std::move(var));
        }
    } catch (...) {
        ISC_STATUS_ARRAY sv2;
        isc_dsql_free_statement(sv2, &FHandle, DSQL_drop);
        FHandle = 0;
        FParams.Clear();
        FFields.Clear();
        throw;
    }
}

// The cursor is closed while the handle is still there. Without a connection there is no server
// call to make and the local handle is just cleared. Pointers taken from the old parameters or
// fields become invalid.
void Statement::Unprepare() {
    Close();
    if (FHandle) {
        ISC_STATUS_ARRAY sv;
        if (FDb->Connected())
            isc_dsql_free_statement(sv, &FHandle, DSQL_drop);
        FHandle = 0;
    }
    FParams.Clear();
    FFields.Clear();
    FType = StatementType::Unknown;
}

void Statement::Execute() {
    if (!FHandle)
        throw EFIBError(QStringLiteral("Statement is not prepared"));
    // An open cursor must be closed before the statement can run again.
    Close();
    // Blob ids have to be in the buffers before the block is sent.
    for (int i = 0; i < FParams.Count(); ++i)
        FParams[i].FlushBlob();
    XSQLDA *in = FParams.Count() ? FParams.Raw() : nullptr;
    const auto dialect = static_cast<unsigned short>(FDb->Dialect());
    ISC_STATUS_ARRAY sv;
    if (FType == StatementType::Select || FType == StatementType::SelectForUpdate) {
        isc_dsql_execute(sv, FTr->Handle(), &FHandle, dialect, in);
        Check(sv);
        FOpen = true;
        FEof = false;
    } else if (FFields.Count() > 0) {
        // A statement such as EXECUTE PROCEDURE yields one row, written straight to FFields. FOpen
        // stays false, so the fields are read without a Fetch, which would return false.
        isc_dsql_execute2(sv, FTr->Handle(), &FHandle, dialect, in, FFields.Raw());
        Check(sv);
        FEof = false;
    } else {
        isc_dsql_execute(sv, FTr->Handle(), &FHandle, dialect, in);
        Check(sv);
    }
}

bool Statement::Fetch() {
    if (!FOpen || FEof)
        return false;
    ISC_STATUS_ARRAY sv;
    // Each row overwrites the column buffers, so values to keep must be copied first. A return of
    // 100 is the end of the rows, not an error.
    const ISC_STATUS rc = isc_dsql_fetch(sv, &FHandle, static_cast<unsigned short>(FDb->Dialect()), FFields.Raw());
    if (rc == 100) {
        FEof = true;
        return false;
    }
    Check(sv);
    return true;
}

void Statement::Close() {
    if (!FOpen)
        return;
    // The flags change first, so the statement counts as closed whatever the call returns.
    // DSQL_close ends the cursor but keeps the statement prepared.
    FOpen = false;
    FEof = true;
    // The engine closes cursors itself when the transaction ends; a second close then is harmless.
    ISC_STATUS_ARRAY sv;
    if (FHandle && FDb->Connected())
        isc_dsql_free_statement(sv, &FHandle, DSQL_close);
}

// Asks for one item and returns the whole buffer, not cut to the answer's length. Callers compare
// the first byte with the item code to see whether the answer is there.
QByteArray Statement::Info(char item, int size) {
    QByteArray buf(size, 0);
    ISC_STATUS_ARRAY sv;
    isc_dsql_sql_info(sv, &FHandle, 1, &item, static_cast<short>(buf.size()), buf.data());
    Check(sv);
    return buf;
}

int Statement::RowsAffected() {
    if (!FHandle)
        return 0;
    const QByteArray buf = Info(isc_info_sql_records, 64);
    if (buf.isEmpty() || buf[0] != isc_info_sql_records)
        return 0;
    int total = 0;
    // Skips the item code and the two-byte total length; then come entries of a kind byte, a
    // two-byte length and a count.
    const char *p = buf.constData() + 3;
    const char *end = buf.constData() + buf.size();
    while (p < end && *p != isc_info_end) {
        const char kind = *p++;
        const short len = static_cast<short>(isc_vax_integer(p, 2));
        p += 2;
        const int value = static_cast<int>(isc_vax_integer(p, len));
        p += len;
        // The server reports counts of several kinds, so just the kind of the statement itself is
        // taken. For a procedure the three are added: 2 inserts and 1 delete give 3.
        if ((kind == isc_info_req_insert_count && FType == StatementType::Insert) ||
            (kind == isc_info_req_update_count && FType == StatementType::Update) ||
            (kind == isc_info_req_delete_count && FType == StatementType::Delete) ||
            (FType == StatementType::ExecProcedure &&
             (kind == isc_info_req_insert_count || kind == isc_info_req_update_count ||
              kind == isc_info_req_delete_count)))
            total += value;
    }
    return total;
}

QString Statement::Plan() {
    if (!FHandle)
        return QString();
    const QByteArray buf = Info(isc_info_sql_get_plan, 16384);
    if (buf.isEmpty() || buf[0] != isc_info_sql_get_plan)
        return QString();
    const short len = static_cast<short>(isc_vax_integer(buf.constData() + 1, 2));
    // The server starts the plan with a line break, which trimmed() removes.
    return FDb->Decode(buf.constData() + 3, len).trimmed();
}

} // namespace fb
