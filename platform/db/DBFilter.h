#pragma once
// Filter expressions of datasets: the text of TDataSet.Filter compiled against the dataset's fields and evaluated
// on the record being filtered.
#include "platform/db/DBTypes.h"

#include "platform/rtl/Variants.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TDataSet;

namespace dbfilter {
struct Node;
}

class TFilterExpr {
public:
    // Parses Text and binds its field names to DataSet's fields. Raises EDatabaseError on a syntax error or an
    // unknown field.
    TFilterExpr(TDataSet *DataSet, const QString &Text, TFilterOptions Options);
    ~TFilterExpr();
    TFilterExpr(const TFilterExpr &) = delete;
    TFilterExpr &operator=(const TFilterExpr &) = delete;

    // True when the record the dataset's fields read now satisfies the expression (an unknown result, from a NULL
    // in a comparison, does not).
    bool Accepts() const;

private:
    std::unique_ptr<dbfilter::Node> FRoot;
    TFilterOptions FOptions;
};

// General expressions over names and functions that the caller binds (the report pack's "[...]" texts): the filter
// grammar (comparisons, AND/OR/NOT, LIKE, IN, IS NULL, + - * /, UPPER/LOWER/TRIM) with DIV and MOD, "#" inside
// names ("PAGE#"), names written DataSet."FIELD", and calls of any function name. Compiled once, evaluated as often
// as needed; the binder is asked once per name and per call while compiling.
class TExprBinder {
public:
    using TGetter = std::function<Variant()>;
    virtual ~TExprBinder() = default;
    // A name in brackets or bare. Raising refuses it.
    virtual TGetter BindName(const QString &Name) = 0;
    // A call of a function the grammar does not know; its arguments evaluate when called, so a function may leave
    // some of them unevaluated. Raising refuses it.
    virtual TGetter BindFunction(const QString &Name, std::vector<TGetter> Args) = 0;
};

class TCompiledExpr {
public:
    // Longest text and deepest nesting compiled; longer or deeper raise EDatabaseError (templates come from
    // outside).
    static constexpr qsizetype MaxLength = 65536;
    static constexpr Integer MaxDepth = 200;
    // EDatabaseError on a syntax error.
    TCompiledExpr(const QString &Text, TExprBinder &Binder);
    ~TCompiledExpr();
    TCompiledExpr(const TCompiledExpr &) = delete;
    TCompiledExpr &operator=(const TCompiledExpr &) = delete;
    // Null for an unknown result (a NULL operand, a division by zero).
    Variant Evaluate() const;

private:
    std::unique_ptr<dbfilter::Node> FRoot;
};
