#pragma once
// The pieces of the pack's expressions that do not depend on a preparation: splitting a memo's text into literal
// runs and "[expressions]", turning values into text by a display format, and the standard function library.
// Expressions themselves are compiled by the dataset layer's expression compiler (TCompiledExpr).
#include "platform/db/DBFilter.h"
#include "platform/report/Report.h"

#include <QString>
#include <vector>

// A memo text: literal runs and bracketed expressions in order (brackets and quotes inside an expression nest).
struct TfrTextPiece {
    bool IsExpr = false;
    QString Text;
};
// Longest memo text and most expressions in one memo; longer raise EfrError (templates come from outside).
constexpr qsizetype frMaxMemoText = 65536;
constexpr Integer frMaxExprPieces = 4096;
// EfrError when a bracket is never closed.
std::vector<TfrTextPiece> frSplitText(const QString &Text);

// A value as a memo shows it: numbers and dates through DisplayFormat when one is given, Null and Empty as "".
QString frFormatValue(const Variant &Value, const QString &DisplayFormat);

// A getter of one of the pack's standard functions (IIF, string, number and date functions), or an empty getter when
// Name is none of them. EfrError when the argument count is wrong.
TExprBinder::TGetter frStandardFunction(const QString &Name, std::vector<TExprBinder::TGetter> &Args);
// The names frStandardFunction serves, upper case.
const QStringList &frStandardFunctionNames();
