/*
 * Converts text between QString and connection bytes, and prepares names, literals and parameter
 * markers for SQL text. CharSetId turns a character set name into the number that EncodeText and
 * DecodeText switch on, so both directions must treat a number alike. PreprocessParams scans a
 * statement once, left to right. QuoteIdentifier and NormalizeIdentifier are inverses: quoting a
 * stored name and normalizing the result gives the same name back. Nothing is kept between calls
 * except constant tables and patterns built on first use.
 */
#include "platform/fib/FbText.h"

#include "platform/rtl/Cp1251.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace fb {
namespace {

QByteArray ToCp1251(const QString &text) { return Cp1251Encode(text); }

QString FromCp1251(const char *data, qsizetype length) {
    // fromRawData wraps the caller's bytes without copying them, so they must stay valid until the
    // decode returns.
    return Cp1251Decode(QByteArray::fromRawData(data, length));
}

// A digit cannot start a name, so the colon in "[1:5]" is not taken for a parameter. A dollar sign
// counts only after the first character, as in ":RDB$ID".
bool IsIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool IsIdentChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

} // namespace

int CharSetId(const QString &name) {
    static const QHash<QString, int> ids = {
        {QStringLiteral("NONE"), 0},        {QStringLiteral("OCTETS"), 1},  {QStringLiteral("ASCII"), 2},
        {QStringLiteral("UNICODE_FSS"), 3}, {QStringLiteral("UTF8"), 4},    {QStringLiteral("WIN1250"), 51},
        {QStringLiteral("WIN1251"), 52},    {QStringLiteral("WIN1252"), 53}, {QStringLiteral("KOI8R"), 63},
    };
    // Case and outer spaces do not matter: " utf8 " gives 4.
    return ids.value(name.trimmed().toUpper(), -1);
}

QByteArray EncodeText(const QString &text, int charSetId) {
    switch (charSetId) {
    case 3:
    case 4:
        return text.toUtf8();
    case 1:
    case 2:
        return text.toLatin1();
    // Every id without a case of its own ends here, including 0 for NONE and the -1 that CharSetId
    // returns for an unknown name.
    default:
        return ToCp1251(text);
    }
}

// The cases must stay the same as in EncodeText, or text would not survive a round trip. The
// length counts bytes, not characters.
QString DecodeText(const char *data, qsizetype length, int charSetId) {
    switch (charSetId) {
    case 3:
    case 4:
        return QString::fromUtf8(data, length);
    case 1:
    case 2:
        return QString::fromLatin1(data, length);
    default:
        return FromCp1251(data, length);
    }
}

// Each marker adds one entry to names, repeats included, so entry i belongs to the i-th "?" of the
// result. For example "x = :a or y = ':b' or z = :A" becomes "x = ? or y = ':b' or z = ?" with the
// names A and A.
QString PreprocessParams(const QString &sql, QStringList &names) {
    names.clear();
    // Matches only at the start of the statement, after white space. "CREATE OR ALTER TRIGGER"
    // counts as a routine, "CREATE TABLE" does not.
    static const QRegularExpression routine(
        QStringLiteral("^\\s*((CREATE|ALTER|RECREATE)(\\s+OR\\s+ALTER)?\\s+(PROCEDURE|TRIGGER|FUNCTION|PACKAGE)|"
                       "EXECUTE\\s+BLOCK)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    const bool isRoutine = routine.match(sql).hasMatch();
    QString out;
    out.reserve(sql.size());
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        // Strings and quoted identifiers are copied whole, so a colon or question mark inside them
        // stays as it is. A doubled quote does not end the run: in 'a''b' the scan jumps from
        // index 2 to 4 and stops after the quote at 5. Without a closing quote the run reaches the
        // end of the text.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            qsizetype j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            out += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            // The line break is left for the next pass, which copies it as an ordinary character,
            // so the comment still ends where it did.
            qsizetype j = sql.indexOf(QLatin1Char('\n'), i);
            if (j < 0)
                j = n;
            out += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            qsizetype j = sql.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            out += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (!isRoutine && c == QLatin1Char('?')) {
            names << QString();
            out += c;
            ++i;
        } else if (!isRoutine && c == QLatin1Char(':') && i + 1 < n &&
                   (IsIdentStart(sql[i + 1]) || sql[i + 1] == QLatin1Char('"'))) {
            qsizetype j = i + 1;
            QString name;
            if (sql[j] == QLatin1Char('"')) {
                // A quoted parameter keeps its case and spaces: :"My Id" gives the name My Id. If
                // the closing quote is absent, the name takes the rest of the text and qMin keeps
                // the index from passing the end.
                qsizetype k = sql.indexOf(QLatin1Char('"'), j + 1);
                if (k < 0)
                    k = n;
                name = sql.mid(j + 1, k - j - 1);
                j = qMin(k + 1, n);
            } else {
                while (j < n && IsIdentChar(sql[j]))
                    ++j;
                // Unquoted names are folded to upper case, so :id and :ID give the same name.
                name = sql.mid(i + 1, j - i - 1).toUpper();
            }
            names << name;
            out += QLatin1Char('?');
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// The set is built on the first call and shared afterwards. Lookups are case-sensitive, so callers
// must pass upper-case words.
const QSet<QString> &ReservedWords() {
    // The server's reserved words: as names they must be quoted.
    static const QSet<QString> words = [] {
        static const char *const list[] = {
            "ADD", "ADMIN", "ALL", "ALTER", "AND", "ANY", "AS", "AT", "AVG", "BEGIN", "BETWEEN", "BIGINT", "BIT_LENGTH",
            "BLOB", "BOOLEAN", "BOTH", "BY", "CASE", "CAST", "CHAR", "CHAR_LENGTH", "CHARACTER", "CHARACTER_LENGTH",
            "CHECK", "CLOSE", "COLLATE", "COLUMN", "COMMIT", "CONNECT", "CONSTRAINT", "CORR", "COUNT", "COVAR_POP",
            "COVAR_SAMP", "CREATE", "CROSS", "CURRENT", "CURRENT_CONNECTION", "CURRENT_DATE", "CURRENT_ROLE",
            "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_TRANSACTION", "CURRENT_USER", "CURSOR", "DATE", "DAY", "DEC",
            "DECIMAL", "DECLARE", "DEFAULT", "DELETE", "DELETING", "DETERMINISTIC", "DISCONNECT", "DISTINCT", "DOUBLE",
            "DROP", "ELSE", "END", "ESCAPE", "EXECUTE", "EXISTS", "EXTERNAL", "EXTRACT", "FALSE", "FETCH", "FILTER",
            "FLOAT", "FOR", "FOREIGN", "FROM", "FULL", "FUNCTION", "GDSCODE", "GLOBAL", "GRANT", "GROUP", "HAVING",
            "HOUR", "IN", "INDEX", "INNER", "INSENSITIVE", "INSERT", "INSERTING", "INT", "INTEGER", "INTO", "IS",
            "JOIN", "LEADING", "LEFT", "LIKE", "LONG", "LOWER", "MAX", "MERGE", "MIN", "MINUTE",
            "MONTH", "NATIONAL", "NATURAL", "NCHAR", "NO", "NOT", "NULL", "NUMERIC", "OCTET_LENGTH", "OF", "OFFSET",
            "ON", "ONLY", "OPEN", "OR", "ORDER", "OUTER", "OVER", "PARAMETER", "PLAN", "POSITION", "POST_EVENT",
            "PRECISION", "PRIMARY", "PROCEDURE", "RDB$DB_KEY", "RDB$RECORD_VERSION", "REAL", "RECORD_VERSION",
            "RECREATE", "RECURSIVE", "REFERENCES", "REGR_AVGX", "REGR_AVGY", "REGR_COUNT", "REGR_INTERCEPT", "REGR_R2",
            "REGR_SLOPE", "REGR_SXX", "REGR_SXY", "REGR_SYY", "RELEASE", "RETURN", "RETURNING_VALUES", "RETURNS",
            "REVOKE", "RIGHT", "ROLLBACK", "ROW", "ROW_COUNT", "ROWS", "SAVEPOINT", "SCROLL", "SECOND", "SELECT",
            "SENSITIVE", "SET", "SIMILAR", "SMALLINT", "SOME", "SQLCODE", "SQLSTATE", "START", "STDDEV_POP",
            "STDDEV_SAMP", "SUM", "TABLE", "THEN", "TIME", "TIMESTAMP", "TO", "TRAILING", "TRIGGER", "TRIM", "TRUE",
            "UNION", "UNIQUE", "UNKNOWN", "UPDATE", "UPDATING", "UPPER", "USER", "USING", "VALUE", "VALUES", "VAR_POP",
            "VAR_SAMP", "VARCHAR", "VARIABLE", "VARYING", "VIEW", "WHEN", "WHERE", "WHILE", "WITH", "YEAR",
        };
        QSet<QString> s;
        for (const char *w : list)
            s.insert(QLatin1String(w));
        return s;
    }();
    return words;
}

// ORDERS stays bare, while ORDER (reserved) and Orders (lower-case letters) get quotes; A"B
// becomes "A""B". Without the quotes the server would fold Orders to ORDERS and look for another
// name.
QString QuoteIdentifier(const QString &name) {
    static const QRegularExpression regular(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
    if (regular.match(name).hasMatch() && !ReservedWords().contains(name))
        return name;
    QString inner = name;
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString NormalizeIdentifier(const QString &text) {
    const QString t = text.trimmed();
    // The size check keeps a single quote character from counting as both the opening and the
    // closing one.
    if (t.size() >= 2 && t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"'))) {
        QString inner = t.mid(1, t.size() - 2);
        inner.replace(QLatin1String("\"\""), QLatin1String("\""));
        return inner;
    }
    return t.toUpper();
}

// O'Brien becomes 'O''Brien', and an empty text becomes a pair of quotes.
QString QuoteLiteral(const QString &text) {
    QString inner = text;
    inner.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

} // namespace fb
