#pragma once
// Filter expressions of datasets: the text of TDataSet.Filter compiled against the dataset's fields and evaluated
// on the record being filtered.
#include "platform/db/DBTypes.h"

#include <QString>
#include <memory>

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
