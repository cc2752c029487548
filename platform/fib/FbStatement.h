#pragma once
// Statements over the C client library: prepare, describe, parameters, execute, fetch, blobs.
#include "platform/fib/FbClient.h"
#include "platform/rtl/Types.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <ibase.h>
#include <memory>
#include <vector>

namespace fb {

class Statement;

// What kind of value a column or parameter holds, from its SQL type.
enum class ValueKind { Null, Text, Integer, Scaled, Float, Date, Time, Timestamp, Boolean, Blob, Array };

// Statement types as the engine reports them.
enum class StatementType {
    Unknown = 0,
    Select = isc_info_sql_stmt_select,
    Insert = isc_info_sql_stmt_insert,
    Update = isc_info_sql_stmt_update,
    Delete = isc_info_sql_stmt_delete,
    DDL = isc_info_sql_stmt_ddl,
    ExecProcedure = isc_info_sql_stmt_exec_procedure,
    StartTrans = isc_info_sql_stmt_start_trans,
    Commit = isc_info_sql_stmt_commit,
    Rollback = isc_info_sql_stmt_rollback,
    SelectForUpdate = isc_info_sql_stmt_select_for_upd,
    SetGenerator = isc_info_sql_stmt_set_generator,
    SavePoint = isc_info_sql_stmt_savepoint,
};

// One column of a result or one parameter. Values are read and written in the engine's own layout; setters on a
// parameter choose a wire type and let the engine convert to the described one.
class SqlVar {
public:
    const QString &Name() const { return FName; }          // parameter name, or the column's alias
    const QString &FieldName() const { return FFieldName; } // the column's own name
    const QString &RelationName() const { return FRelation; }
    short SqlType() const { return static_cast<short>(FVar->sqltype & ~1); }
    short SqlSubType() const { return FVar->sqlsubtype; }
    short SqlScale() const { return FVar->sqlscale; }
    short SqlLen() const { return FVar->sqllen; }
    bool Nullable() const { return FDescribedNullable; }
    ValueKind Kind() const;
    // The described type, before a parameter setter changed the wire type.
    short DescribedType() const { return FDescribedType; }
    short DescribedScale() const { return FDescribedScale; }
    short DescribedSubType() const { return FDescribedSubType; }

    bool IsNull() const { return (FVar->sqltype & 1) && *FVar->sqlind == -1; }
    QString AsString() const;
    Int64 AsInt64() const;
    Integer AsInteger() const { return static_cast<Integer>(AsInt64()); }
    double AsDouble() const;
    bool AsBoolean() const;
    TDateTime AsDateTime() const;
    QByteArray AsBytes() const; // blob contents or the raw bytes of a text value
    // The value's bytes as the engine wrote them (the layout of SqlType()).
    const char *RawData() const { return FVar->sqldata; }
    // The value scaled by 10^-scale as stored (exact numerics), for callers that keep it exact.
    Int64 RawInt64() const;

    void SetNull();
    void SetString(const QString &v);
    void SetInt64(Int64 v);
    void SetInteger(Integer v) { SetInt64(v); }
    void SetDouble(double v);
    void SetBoolean(bool v);
    void SetDateTime(TDateTime v);
    void SetDate(TDate v);
    void SetTime(TTime v);
    void SetBytes(const QByteArray &v);

private:
    friend class SqlDa;
    friend class Statement;
    void Bind(XSQLVAR *var, Statement *owner, bool input);
    void AllocateForOutput();
    char *Data(short type, short len);
    void SetWire(short type, short scale, short len, short subType);
    void Propagate();
    void SetBlobData(const QByteArray &data);
    QByteArray ReadBlob() const;
    void FlushBlob();

    XSQLVAR *FVar = nullptr;
    Statement *FOwner = nullptr;
    bool FInput = false;
    bool FDescribedNullable = false;
    short FDescribedType = 0, FDescribedScale = 0, FDescribedSubType = 0, FDescribedLen = 0;
    short FInd = 0;
    std::vector<char> FBuffer;
    QString FName, FFieldName, FRelation;
    bool FTrimChar = false;
    bool FBlobPending = false;
    QByteArray FBlobData;
    std::vector<SqlVar *> FSameName; // other parameters of the same name
};

// The columns or parameters of a statement.
class SqlDa {
public:
    SqlDa() = default;
    ~SqlDa();
    SqlDa(const SqlDa &) = delete;
    SqlDa &operator=(const SqlDa &) = delete;

    int Count() const { return static_cast<int>(FVars.size()); }
    SqlVar &operator[](int i) { return *FVars[static_cast<size_t>(i)]; }
    const SqlVar &operator[](int i) const { return *FVars[static_cast<size_t>(i)]; }
    // By name: exact first, then ignoring case; null when absent.
    SqlVar *Find(const QString &name);
    // Index of the first var of that name, or -1.
    int IndexOf(const QString &name) const;
    XSQLDA *Raw() { return FDa; }

private:
    friend class Statement;
    void Resize(int n);
    void Clear();

    XSQLDA *FDa = nullptr;
    std::vector<std::unique_ptr<SqlVar>> FVars;
};

class Statement {
public:
    Statement(Attachment &db, Transaction &tr);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Parses ":NAME" parameters, prepares and describes. Text values of columns from system tables
    // (RDB$…, MON$…) come back trimmed on the right; SetTrimChar(true) trims every CHAR column.
    void Prepare(const QString &sql);
    void Unprepare();
    bool Prepared() const { return FHandle != 0; }
    const QString &Sql() const { return FSql; }
    StatementType Type() const { return FType; }
    void SetTrimChar(bool on) { FTrimChar = on; }

    SqlDa &Params() { return FParams; }
    SqlDa &Fields() { return FFields; }
    // Parameter names in the order of the statement's markers ("" for a bare "?").
    const QStringList &ParamNames() const { return FParamNames; }

    // Runs the statement; a select opens its cursor (fetch the rows with Fetch), any other statement with
    // output columns (EXECUTE PROCEDURE, … RETURNING) fills Fields() at once.
    void Execute();
    // Next row into Fields(); false at the end (the cursor stays open until Close).
    bool Fetch();
    void Close();
    bool Open() const { return FOpen; }
    bool Eof() const { return FEof; }
    // Rows inserted, updated or deleted by the last execution.
    int RowsAffected();
    QString Plan();

    Attachment &Database() { return *FDb; }
    Transaction &Tr() { return *FTr; }

private:
    friend class SqlVar;
    QByteArray Info(char item, int size = 256);

    Attachment *FDb;
    Transaction *FTr;
    isc_stmt_handle FHandle = 0;
    QString FSql;
    StatementType FType = StatementType::Unknown;
    SqlDa FParams, FFields;
    QStringList FParamNames;
    bool FOpen = false, FEof = false, FTrimChar = false;
};

// Date conversions between the engine's day and time units and TDateTime.
TDateTime ToDateTime(ISC_DATE date, ISC_TIME time);
void FromDateTime(TDateTime v, ISC_DATE &date, ISC_TIME &time);

} // namespace fb
