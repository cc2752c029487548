/*
 * Builds the text of single-table statements with named parameters, and reads a table's primary
 * key from the catalogue. New values bind to parameters named after the field, key values to the
 * same name with OLD_ in front, so an update can change a key column and still find the row by its
 * former value.
 */
#include "platform/fib/FbSqlGen.h"

#include "platform/fib/FbStatement.h"
#include "platform/fib/FbText.h"

namespace fb {
namespace {

// The prefix is joined before quoting, so OLD_ and the field form one parameter name.
QString Param(const QString &prefix, const QString &field) {
    const QString name = prefix + field;
    const QString q = QuoteIdentifier(name);
    return QLatin1Char(':') + q;
}

// Keys must not be empty, or WHERE is left without a condition. A null key value matches no row,
// as = with NULL is not true in SQL.
QString Where(const QStringList &keys) {
    QStringList parts;
    for (const QString &k : keys)
        parts << QuoteIdentifier(k) + QStringLiteral(" = ") + Param(QStringLiteral("OLD_"), k);
    return parts.join(QStringLiteral(" AND "));
}

} // namespace

QString GenerateInsertSql(const QString &table, const QStringList &fields) {
    QStringList cols, params;
    for (const QString &f : fields) {
        cols << QuoteIdentifier(f);
        params << Param(QString(), f);
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(QuoteIdentifier(table), cols.join(QStringLiteral(", ")), params.join(QStringLiteral(", ")));
}

QString GenerateUpdateSql(const QString &table, const QStringList &fields, const QStringList &keys) {
    QStringList sets;
    for (const QString &f : fields)
        sets << QuoteIdentifier(f) + QStringLiteral(" = ") + Param(QString(), f);
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3")
        .arg(QuoteIdentifier(table), sets.join(QStringLiteral(", ")), Where(keys));
}

QString GenerateDeleteSql(const QString &table, const QStringList &keys) {
    return QStringLiteral("DELETE FROM %1 WHERE %2").arg(QuoteIdentifier(table), Where(keys));
}

QString GenerateRefreshSql(const QString &table, const QStringList &fields, const QStringList &keys) {
    QStringList cols;
    for (const QString &f : fields)
        cols << QuoteIdentifier(f);
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3")
        .arg(cols.join(QStringLiteral(", ")), QuoteIdentifier(table), Where(keys));
}

QStringList PrimaryKeyFields(Attachment &db, Transaction &tr, const QString &table) {
    Statement st(db, tr);
    st.Prepare(QStringLiteral("SELECT S.RDB$FIELD_NAME FROM RDB$RELATION_CONSTRAINTS C "
                              "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
                              "WHERE C.RDB$RELATION_NAME = :T AND C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
                              "ORDER BY S.RDB$FIELD_POSITION"));
    st.Params()[0].SetString(table);
    st.Execute();
    QStringList keys;
    // Names in the RDB$ tables are blank-padded CHAR; SqlVar trims them because the relation name
    // starts with RDB$.
    while (st.Fetch())
        keys << st.Fields()[0].AsString();
    st.Close();
    return keys;
}

} // namespace fb
