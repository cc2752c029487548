#pragma once
// Splits an SQL script into statements, as the pack's scripter runs them.
#include <QString>
#include <QVector>

namespace fb {

struct ScriptStatement {
    QString Text; // without its terminator, trimmed
    int Line = 0; // 1-based line where the statement starts
};

// Statements end at the terminator (";" by default) outside strings, quoted names and comments.
// "SET TERM <new> <old>" changes the terminator and is not returned. Comments between statements are dropped;
// comments inside a statement stay in its text.
QVector<ScriptStatement> SplitScript(const QString &script, const QString &terminator = QStringLiteral(";"));

} // namespace fb
