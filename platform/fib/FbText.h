#pragma once
// Text at the client library boundary: connection character sets, named parameters, identifiers.
#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

namespace fb {

// The engine's numeric id of a character set name (NONE 0, OCTETS 1, UTF8 4, WIN1251 52, …); -1 when unknown.
int CharSetId(const QString &name);

// Converts between QString and a connection's bytes. WIN1251 and NONE use code page 1251 (the system's own
// files are kept in it); UTF8 and UNICODE_FSS use UTF-8; OCTETS and ASCII keep bytes as Latin-1.
QByteArray EncodeText(const QString &text, int charSetId);
QString DecodeText(const char *data, qsizetype length, int charSetId);

// Rewrites ":NAME" parameters to "?" outside strings, quoted identifiers and comments, returning the names
// in order of appearance (an unnamed "?" gives an empty name). Routine and trigger definitions and EXECUTE BLOCK
// are left alone: their ":name" are the routine's own variables.
QString PreprocessParams(const QString &sql, QStringList &names);

// A name as the server keeps it, as SQL text: bare when it is an upper-case regular name that is not a reserved
// word, else in double quotes with inner quotes doubled (dialect 3).
QString QuoteIdentifier(const QString &name);
// A name as a user writes it in SQL (a property, a script argument) to the name the server keeps: in double quotes
// exactly as written, else folded to upper case as the server folds it ("orders" is ORDERS).
QString NormalizeIdentifier(const QString &text);
// The reserved words of the server's SQL dialect (upper case).
const QSet<QString> &ReservedWords();

// A text as an SQL string literal (single quotes doubled). Only for statements that take no parameters
// (SET GENERATOR … TO is not one of them; values otherwise always travel as parameters).
QString QuoteLiteral(const QString &text);

} // namespace fb
