/*
 * Splits a script into statements and runs them in order through one internal query. Loading or
 * editing the text drops the parsed statements, and ExecuteScript parses again when none are
 * prepared. Transaction commands are carried out on the query's transaction object instead of
 * being sent as SQL, and a failing statement goes to OnExecuteError, which chooses between
 * rollback, stopping and carrying on.
 */
#include "platform/fib/pFIBScripter.h"

#include "platform/fib/FbText.h"

#include <QFile>
#include <QRegularExpression>

QV_UNIT(pFIBScripter)

QV_PUBLISHED(TpFIBScripter) {
    P.Object("Database", &TpFIBScripter::Database, &TpFIBScripter::SetDatabase);
    P.Object("Script", &TpFIBScripter::Script, &TpFIBScripter::SetScript);
    P.Object("Transaction", &TpFIBScripter::Transaction, &TpFIBScripter::SetTransaction);
    P.Event("OnExecuteError", &TpFIBScripter::OnExecuteError);
}

TpFIBScripter::TpFIBScripter(TComponent *AOwner) : TComponent(AOwner), FScript(std::make_unique<TStringList>()) {
    FQuery = new TpFIBQuery(this);
    FQuery->SetSubComponent(true);
    // ExecuteScript never starts a transaction itself, so it depends on this option, also for the
    // first statement after a COMMIT in the script.
    FQuery->SetOptions({qoStartTransaction});
    // Statements parsed from an older text must not run, so a change of the script discards them.
    FScript->OnChange = [this](TObject *) { ClearPrepared(); };
}

void TpFIBScripter::ClearPrepared() {
    FStatements.clear();
    FPrepared = false;
}

// The terminator is not remembered: once the text changes, ExecuteScript parses with the default
// one. For another terminator, call this after setting the text and before executing.
void TpFIBScripter::Parse(QChar Terminator) {
    FStatements = fb::SplitScript(FScript->Text(), QString(Terminator));
    FLineCount = FScript->Count();
    FPrepared = true;
}

void TpFIBScripter::ExecuteScript(Integer FromStmt) {
    if (!FPrepared)
        Parse();
    // Anchored at both ends, so COMMIT WORK matches while a longer form such as COMMIT RETAIN goes
    // to the server as an ordinary statement.
    static const QRegularExpression commit(QStringLiteral("^COMMIT(\\s+WORK)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression rollback(QStringLiteral("^ROLLBACK(\\s+WORK)?$"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression ignored(QStringLiteral("^SET\\s+(AUTODDL|NAMES|SQL\\s+DIALECT)\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    FStopStatementNo = 0;
    // FromStmt 3 starts at index 2; zero or a negative number starts at index 0. A number past the
    // end runs nothing but still reaches the final commit.
    for (Integer i = qMax(FromStmt, 1) - 1; i < Integer(FStatements.size()); ++i) {
        if (FPaused) {
            // Records the first statement not yet run: a pause seen at i = 2 gives 3. The
            // transaction stays open, and after SetPaused(false) the run can resume with
            // ExecuteScript(StopStatementNo()).
            FStopStatementNo = i + 1;
            return;
        }
        const fb::ScriptStatement &st = FStatements[size_t(i)];
        TFIBTransaction *tr = FQuery->Transaction();
        try {
            if (commit.match(st.Text).hasMatch()) {
                if (tr && tr->InTransaction())
                    tr->Commit();
                continue;
            }
            if (rollback.match(st.Text).hasMatch()) {
                if (tr && tr->InTransaction())
                    tr->Rollback();
                continue;
            }
            if (ignored.match(st.Text).hasMatch())
                continue;
            FQuery->SQL()->SetText(st.Text);
            FQuery->ExecQuery();
            FQuery->Close();
        } catch (const EFIBError &e) {
            // These values hold unless the event changes them: no rollback, and the run stops.
            bool doRollBack = false, stop = true;
            TStringList text;
            text.SetText(st.Text);
            OnExecuteError(this, i + 1, st.Line, &text, e.SQLCode(), e.Message(), doRollBack, stop);
            // Rollback is independent of stopping; with stop cleared, the loop goes on to the next
            // statement after it.
            if (doRollBack && tr && tr->InTransaction())
                tr->Rollback();
            if (stop) {
                FStopStatementNo = i + 1;
                // Without an event handler the caller gets the exception; with one, the run ends
                // quietly and StopStatementNo tells where. Neither path reaches the final commit.
                if (!OnExecuteError.Callable())
                    throw;
                return;
            }
        }
    }
    // Commits what is still open after the last statement. An error here is outside the loop's
    // try, so it goes to the caller and not to OnExecuteError.
    TFIBTransaction *tr = FQuery->Transaction();
    if (tr && tr->InTransaction())
        tr->Commit();
}

void TpFIBScripter::ExecuteFromFile(const QString &FileName, QChar Terminator) {
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, f.errorString()));
    const QByteArray bytes = f.readAll();
    // Script files are kept in code page 1251, as the system's other files.
    FScript->SetText(fb::DecodeText(bytes.constData(), bytes.size(), 52));
    // Must follow SetText, whose change event clears the statements, and must precede
    // ExecuteScript, which would otherwise parse with the default terminator.
    Parse(Terminator);
    ExecuteScript(1);
}
