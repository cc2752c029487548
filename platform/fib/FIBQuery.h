#pragma once
// The pack's query (not a dataset) with its parameter and field objects.
#include "platform/fib/FIBDatabase.h"
#include "platform/fib/FbStatement.h"

#include <QVariant>
#include <QVariantList>
#include <memory>
#include <vector>

class TFIBQuery;

QV_ENUM(TpFIBQueryOption, qoStartTransaction, qoAutoCommit, qoTrimCharFields, qoNoForceIsNull,
        qoFreeHandleAfterExecute)
QV_SET(TpFIBQueryOptions, TpFIBQueryOption)

// One parameter or one column of the current row.
class TFIBXSQLVAR : public TObject {
    QV_OBJECT(TFIBXSQLVAR, TObject)
public:
    TFIBXSQLVAR() = default;

    QString Name() const { return FVar ? FVar->Name() : QString(); }
    Integer Index() const { return FIndex; }
    short SQLType() const { return FVar ? FVar->SqlType() : 0; }
    Integer Size() const { return FVar ? FVar->SqlLen() : 0; }
    QString RelationName() const { return FVar ? FVar->RelationName() : QString(); }
    QString SqlName() const { return FVar ? FVar->FieldName() : QString(); }

    QVariant Value() const;
    void SetValue(const QVariant &v);
    // The value before the current change (a parameter's last assigned value).
    QVariant OldValue() const { return FOld.isValid() || !FVar ? FOld : Value(); }
    bool IsNull() const { return !FVar || FVar->IsNull(); }
    void SetIsNull(bool v);
    QString AsString() const { return FVar ? FVar->AsString() : QString(); }
    void SetAsString(const QString &v);
    Integer AsInteger() const { return FVar ? FVar->AsInteger() : 0; }
    void SetAsInteger(Integer v);
    Int64 AsInt64() const { return FVar ? FVar->AsInt64() : 0; }
    void SetAsInt64(Int64 v);
    bool AsBoolean() const { return FVar && FVar->AsBoolean(); }
    void SetAsBoolean(bool v);
    double AsFloat() const { return FVar ? FVar->AsDouble() : 0; }
    void SetAsFloat(double v);
    Extended AsExtended() const { return AsFloat(); }
    void SetAsExtended(Extended v) { SetAsFloat(v); }
    Currency AsCurrency() const { return AsFloat(); }
    void SetAsCurrency(Currency v) { SetAsFloat(v); }
    TDateTime AsDateTime() const { return FVar ? FVar->AsDateTime() : 0; }
    void SetAsDateTime(TDateTime v);
    TDate AsDate() const { return AsDateTime(); }
    void SetAsDate(TDate v);
    TTime AsTime() const { return AsDateTime(); }
    void SetAsTime(TTime v);
    QVariant AsVariant() const { return Value(); }
    void SetAsVariant(const QVariant &v) { SetValue(v); }
    QByteArray AsBytes() const { return FVar ? FVar->AsBytes() : QByteArray(); }
    void SetAsBytes(const QByteArray &v);

    fb::SqlVar *Raw() const { return FVar; }
    void Bind(fb::SqlVar *v, Integer index) {
        FVar = v;
        FIndex = index;
        FOld = QVariant();
    }

private:
    void Check() const;
    void Remember();
    fb::SqlVar *FVar = nullptr;
    Integer FIndex = 0;
    QVariant FOld;
    bool FModified = false;
    friend class TFIBXSQLDA;
};

// The parameters (unique names) or columns of a query.
class TFIBXSQLDA : public TObject {
    QV_OBJECT(TFIBXSQLDA, TObject)
public:
    TFIBXSQLDA() = default;

    Integer Count() const { return Integer(FCount); }
    void SetCount(Integer) {}
    TFIBXSQLVAR *Vars(Integer i) const;
    TFIBXSQLVAR *operator[](Integer i) const { return Vars(i); }
    // Null when absent.
    TFIBXSQLVAR *FindParam(const QString &aParamName) const;
    // Raises "Parameter '%s' not found" (or the field text) when absent.
    TFIBXSQLVAR *ParamByName(const QString &aParamName) const;
    void ClearValues();
    bool Modified() const;
    // The names, one a line.
    QString Names() const;

    void Rebind(fb::SqlDa *da, bool uniqueNames, bool fields);

private:
    std::vector<std::unique_ptr<TFIBXSQLVAR>> FVars;
    size_t FCount = 0;
    bool FFields = false;
};

class TFIBQuery : public TComponent, public IFIBClient {
    QV_OBJECT(TFIBQuery, TComponent)
public:
    explicit TFIBQuery(TComponent *AOwner = nullptr);
    ~TFIBQuery() override;

    TFIBDatabase *Database() const { return FDatabase; }
    void SetDatabase(TFIBDatabase *v);
    TFIBTransaction *Transaction() const { return FTransaction; }
    void SetTransaction(TFIBTransaction *v);
    TStrings *SQL() const { return FSQL.get(); }
    void SetSQL(TStrings *v) { FSQL->Assign(v); }
    TpFIBQueryOptions Options() const { return FOptions; }
    void SetOptions(TpFIBQueryOptions v) { FOptions = v; }
    bool GoToFirstRecordOnExecute() const { return FGoToFirst; }
    void SetGoToFirstRecordOnExecute(bool v) { FGoToFirst = v; }
    bool ParamCheck() const { return FParamCheck; }
    void SetParamCheck(bool v) { FParamCheck = v; }

    void Prepare();
    void Unprepare();
    bool Prepared() const { return FStatement && FStatement->Prepared(); }
    virtual void ExecQuery();
    // The next row (null at the end).
    TFIBXSQLDA *Next();
    TFIBXSQLDA *Current() { return &FFields; }
    void Close();
    // Whether a cursor is open; opens nothing.
    bool Open() const { return FOpen; }
    bool Eof() const { return FEof; }
    bool Bof() const { return FBof; }
    Integer RecordCount() const { return FRecordCount; }
    Integer RowsAffected() const;
    QString Plan() const;

    TFIBXSQLDA *Params();
    TFIBXSQLDA *Fields() { return &FFields; }
    Integer ParamCount();
    Integer FieldCount() const { return FFields.Count(); }
    QString ParamName(Integer ParamIndex);
    QString FieldName(Integer FieldIndex) const;
    TFIBXSQLVAR *FieldByName(const QString &FieldName) const;
    TFIBXSQLVAR *ParamByName(const QString &ParamName);
    TFIBXSQLVAR *FN(const QString &FieldName) const { return FieldByName(FieldName); }
    TFIBXSQLVAR *PN(const QString &ParamName) { return ParamByName(ParamName); }
    TFIBXSQLVAR *FindParam(const QString &ParamName);
    bool FieldExist(const QString &FieldName, Integer &FieldIndex) const;
    bool ParamExist(const QString &ParamName, Integer &ParamIndex);
    // The client-layer statement (null before the first prepare), for the dataset's fast fetch.
    fb::Statement *StatementHandle() const { return FStatement.get(); }
    fb::StatementType SQLType() const { return FStatement ? FStatement->Type() : fb::StatementType::Unknown; }

    TNotifyEvent BeforeExecute, AfterExecute;

    // IFIBClient
    void ClientDatabaseClosing(TFIBDatabase *) override { Unprepare(); }
    void ClientDatabaseFreeing(TFIBDatabase *db) override;
    void ClientTransactionEnding(TFIBTransaction *, bool retaining) override;
    void ClientTransactionFreeing(TFIBTransaction *tr) override;

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;
    // The text to prepare (TpFIBStoredProc builds its own).
    virtual QString SQLText() { return FSQL->Text(); }
    void CheckReady();

private:
    void SQLChanged();

    TFIBDatabase *FDatabase = nullptr;
    TFIBTransaction *FTransaction = nullptr;
    std::unique_ptr<TStringList> FSQL;
    std::unique_ptr<fb::Statement> FStatement;
    TFIBXSQLDA FParams, FFields;
    TpFIBQueryOptions FOptions;
    bool FGoToFirst = true, FParamCheck = true;
    bool FOpen = false, FEof = true, FBof = true;
    Integer FRecordCount = 0;
};

class TpFIBQuery : public TFIBQuery {
    QV_OBJECT(TpFIBQuery, TFIBQuery)
public:
    explicit TpFIBQuery(TComponent *AOwner = nullptr) : TFIBQuery(AOwner) {}
    void ExecProc() { ExecQuery(); }
    // "EXECUTE PROCEDURE name" with the procedure's input parameters as they stand.
    void ExecProcedure(const QString &ProcName);
    // The procedure with these input values in order.
    void ExecProcWithParam(const QString &ProcName, const QVariantList &InputParams);
    bool FieldIsNull(TFIBXSQLVAR *Field) const { return !Field || Field->IsNull(); }
};

class TpFIBStoredProc : public TpFIBQuery {
    QV_OBJECT(TpFIBStoredProc, TpFIBQuery)
public:
    explicit TpFIBStoredProc(TComponent *AOwner = nullptr) : TpFIBQuery(AOwner) {}
    const QString &StoredProcName() const { return FStoredProcName; }
    void SetStoredProcName(const QString &v);

protected:
    QString SQLText() override;

private:
    QString FStoredProcName;
};

// A value as a variant (NULL invalid; exact integers as integers, scaled numbers and floats as doubles, dates as
// TDateTime days, text blobs as text, binary blobs as bytes) and a variant into a parameter.
QVariant FIBVariantOf(const fb::SqlVar &v);
void FIBAssignVariant(fb::SqlVar &v, const QVariant &value);

// The input parameter names of a stored procedure, in order.
QStringList ProcedureInputParams(TFIBDatabase *db, TFIBTransaction *tr, const QString &procName);
