#include "platform/fib/FbText.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace fb {
namespace {

// Code page 1251, bytes 0x80..0xFF; 0x98 is unassigned.
const char16_t kCp1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410,
    0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A,
    0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444,
    0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

const QHash<char16_t, char> &Cp1251Reverse() {
    static const QHash<char16_t, char> map = [] {
        QHash<char16_t, char> m;
        for (int i = 0; i < 128; ++i)
            if (kCp1251High[i] != 0xFFFD)
                m.insert(kCp1251High[i], static_cast<char>(0x80 + i));
        return m;
    }();
    return map;
}

QByteArray ToCp1251(const QString &text) {
    QByteArray out;
    out.reserve(text.size());
    const auto &rev = Cp1251Reverse();
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80)
            out.append(static_cast<char>(u));
        else
            out.append(rev.value(u, '?'));
    }
    return out;
}

QString FromCp1251(const char *data, qsizetype length) {
    QString out(length, Qt::Uninitialized);
    QChar *d = out.data();
    for (qsizetype i = 0; i < length; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        d[i] = QChar(b < 0x80 ? char16_t(b) : kCp1251High[b - 0x80]);
    }
    return out;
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
