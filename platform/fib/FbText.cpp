#include "platform/fib/FbText.h"

#include "platform/rtl/Cp1251.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace fb {
namespace {

QByteArray ToCp1251(const QString &text) { return Cp1251Encode(text); }

QString FromCp1251(const char *data, qsizetype length) {
    return Cp1251Decode(QByteArray::fromRawData(data, length));
}

bool IsIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool IsIdentChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

} // namespace

int CharSetId(const QString &name) {
    static const QHash<QString, int> ids = {
        {QStringLiteral("NONE"), 0},        {QStringLiteral("OCTETS"), 1},  {QStringLiteral("ASCII"), 2},
        {QStringLiteral("UNICODE_FSS"), 3}, {QStringLiteral("UTF8"), 4},    {QStringLiteral("WIN1250"), 51},
        {QStringLiteral("WIN1251"), 52},    {QStringLiteral("WIN1252"), 53}, {QStringLiteral("KOI8R"), 63},
    };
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
    default:
        return ToCp1251(text);
    }
}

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

QString PreprocessParams(const QString &sql, QStringList &names) {
    names.clear();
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
                qsizetype k = sql.indexOf(QLatin1Char('"'), j + 1);
                if (k < 0)
                    k = n;
                name = sql.mid(j + 1, k - j - 1);
                j = qMin(k + 1, n);
            } else {
                while (j < n && IsIdentChar(sql[j]))
                    ++j;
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

QString QuoteIdentifier(const QString &name) {
    static const QRegularExpression regular(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
    static const QSet<QString> reserved = {
        QStringLiteral("ADD"),      QStringLiteral("ALL"),     QStringLiteral("ALTER"),   QStringLiteral("AND"),
        QStringLiteral("AS"),       QStringLiteral("BY"),      QStringLiteral("CHAR"),    QStringLiteral("CHECK"),
        QStringLiteral("COLUMN"),   QStringLiteral("CREATE"),  QStringLiteral("CURRENT"), QStringLiteral("DATE"),
        QStringLiteral("DEFAULT"),  QStringLiteral("DELETE"),  QStringLiteral("DISTINCT"), QStringLiteral("DROP"),
        QStringLiteral("FROM"),     QStringLiteral("GROUP"),   QStringLiteral("HAVING"),  QStringLiteral("IN"),
        QStringLiteral("INSERT"),   QStringLiteral("INTO"),    QStringLiteral("IS"),      QStringLiteral("JOIN"),
        QStringLiteral("KEY"),      QStringLiteral("LIKE"),    QStringLiteral("NOT"),     QStringLiteral("NULL"),
        QStringLiteral("ON"),       QStringLiteral("OR"),      QStringLiteral("ORDER"),   QStringLiteral("PRIMARY"),
        QStringLiteral("SELECT"),   QStringLiteral("SET"),     QStringLiteral("TABLE"),   QStringLiteral("TIME"),
        QStringLiteral("TIMESTAMP"), QStringLiteral("TO"),     QStringLiteral("UNION"),   QStringLiteral("UNIQUE"),
        QStringLiteral("UPDATE"),   QStringLiteral("USER"),    QStringLiteral("VALUE"),   QStringLiteral("VALUES"),
        QStringLiteral("WHERE"),    QStringLiteral("WITH"),    QStringLiteral("POSITION"), QStringLiteral("ROWS"),
        QStringLiteral("COUNT"),    QStringLiteral("SUM"),     QStringLiteral("MIN"),     QStringLiteral("MAX"),
        QStringLiteral("AVG"),      QStringLiteral("TYPE"),    QStringLiteral("BEGIN"),   QStringLiteral("END"),
    };
    if (regular.match(name).hasMatch() && !reserved.contains(name))
        return name;
    QString inner = name;
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString QuoteLiteral(const QString &text) {
    QString inner = text;
    inner.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

} // namespace fb
