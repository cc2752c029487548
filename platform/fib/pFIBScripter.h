/*
 * Declares the script runner and its error event. The database and transaction properties are
 * passed straight to the internal query, while the script text, the parsed statements and the run
 * state are held here. A run is steered from outside through the pause flag and the event's two
 * var parameters.
 */
#pragma once
// The pack's script runner: statements split at a terminator (with SET TERM), run one by one.
#include "platform/fib/FIBQuery.h"
#include "platform/fib/FbScript.h"

// StatementNo counts from 1. On entry doRollBack is false and Stop is true.
QV_EVENT(TOnSQLScriptExecError, void(TObject *, Integer, Integer, TStrings *, Integer, const QString &, bool &, bool &),
         "procedure(Sender: TObject; StatementNo: Integer; Line: Integer; Statement: TStrings; SQLCode: Integer; "
         "const Msg: string; var doRollBack: Boolean; var Stop: Boolean)")

class TpFIBScripter : public TComponent {
    QV_OBJECT(TpFIBScripter, TComponent)
public:
    explicit TpFIBScripter(TComponent *AOwner = nullptr);

    TFIBDatabase *Database() const { return FQuery->Database(); }
    void SetDatabase(TFIBDatabase *v) { FQuery->SetDatabase(v); }
    TFIBTransaction *Transaction() const { return FQuery->Transaction(); }
    void SetTransaction(TFIBTransaction *v) { FQuery->SetTransaction(v); }
    TStrings *Script() const { return FScript.get(); }
    void SetScript(TStrings *v) { FScript->Assign(v); }

    void Parse(QChar Terminator = QLatin1Char(';'));
    // Runs the statements from the 1-based FromStmt; COMMIT and ROLLBACK end the transaction.
    void ExecuteScript(Integer FromStmt = 1);
    void ExecuteFromFile(const QString &FileName, QChar Terminator = QLatin1Char(';'));
    void ClearPrepared();
    Integer StatementsCount() const { return Integer(FStatements.size()); }
    // Number of script lines at the last Parse; ClearPrepared leaves it as it was.
    Integer LineCountInCurrentFile() const { return FLineCount; }
    bool Prepared() const { return FPrepared; }
    // 0 after a run that reached the end, otherwise the 1-based statement at which it paused or
    // failed.
    Integer StopStatementNo() const { return FStopStatementNo; }
    TpFIBQuery *Query() const { return FQuery; }
    bool MakeConnectInScript() const { return false; }
    bool Paused() const { return FPaused; }
    // Takes effect before the next statement; one already executing is not interrupted. The flag
    // stays set until it is cleared here.
    void SetPaused(bool v) { FPaused = v; }
    // The index is 0-based, unlike FromStmt and StopStatementNo, and must be below
    // StatementsCount().
    const fb::ScriptStatement &Statement(Integer i) const { return FStatements[size_t(i)]; }

    TOnSQLScriptExecError OnExecuteError;

private:
    std::unique_ptr<TStringList> FScript;
    TpFIBQuery *FQuery;
    QVector<fb::ScriptStatement> FStatements;
    bool FPrepared = false, FPaused = false;
    Integer FStopStatementNo = 0, FLineCount = 0;
};
