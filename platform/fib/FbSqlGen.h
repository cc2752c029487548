#pragma once
// The modifying statements the pack's dataset generates for one table, and the catalogue queries behind them.
#include "platform/fib/FbClient.h"

#include <QString>
#include <QStringList>

namespace fb {

// "INSERT INTO T (A, B) VALUES (:A, :B)"
QString GenerateInsertSql(const QString &table, const QStringList &fields);
// "UPDATE T SET A = :A, B = :B WHERE ID = :OLD_ID"
QString GenerateUpdateSql(const QString &table, const QStringList &fields, const QStringList &keys);
// "DELETE FROM T WHERE ID = :OLD_ID"
QString GenerateDeleteSql(const QString &table, const QStringList &keys);
// "SELECT A, B FROM T WHERE ID = :OLD_ID"
QString GenerateRefreshSql(const QString &table, const QStringList &fields, const QStringList &keys);

// The primary key columns of a table in key order (empty when it has none); the name is matched as stored.
QStringList PrimaryKeyFields(Attachment &db, Transaction &tr, const QString &table);

} // namespace fb
