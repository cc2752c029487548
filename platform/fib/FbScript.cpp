/*
 * Walks the script once and gathers the current statement until the terminator is met at top
 * level. Strings, quoted names and comments are consumed whole, so a terminator inside them is not
 * seen. The lambda finish stores the gathered text or, for SET TERM, switches the terminator for
 * the rest of the scan.
 */
#include "platform/fib/FbScript.h"

#include <QRegularExpression>

namespace fb {

QVector<ScriptStatement> SplitScript(const QString &script, const QString &terminatorIn) {
    QVector<ScriptStatement> out;
    QString term = terminatorIn.isEmpty() ? QStringLiteral(";") : terminatorIn;
    static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const qsizetype n = script.size();
    QString current;
    int line = 1, startLine = 0;
    auto finish = [&] {
        const QString text = current.trimmed();
        current.clear();
        if (text.isEmpty())
            return;
        // The old terminator has already ended this text: "SET TERM ^ ;" arrives as "SET TERM ^",
        // so the pattern captures "^".
        const auto m = setTerm.match(text);
        if (m.hasMatch()) {
            term = m.captured(1);
            return;
        }
        out.push_back({text, startLine});
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = script[i];
        const bool blank = current.trimmed().isEmpty();
        if (c == QLatin1Char('\n'))
            ++line;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            if (blank)
                startLine = line;
            qsizetype j = i + 1;
            while (j < n) {
                if (script[j] == QLatin1Char('\n'))
                    ++line;
                if (script[j] == c) {
                    // A doubled quote is an escaped one and the string goes on: 'it''s' is taken
                    // as one piece. An unclosed string runs to the end of the script.
                    if (j + 1 < n && script[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            current += QStringView(script).mid(i, j - i);
            i = j;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && script[i + 1] == QLatin1Char('*')) {
            qsizetype j = script.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            line += static_cast<int>(QStringView(script).mid(i, j - i).count(QLatin1Char('\n')));
            if (!blank)
                current += QStringView(script).mid(i, j - i);
            i = j;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && script[i + 1] == QLatin1Char('-')) {
            // The newline is left for the main loop, which counts it and keeps it as the break
            // between the lines.
            qsizetype j = script.indexOf(QLatin1Char('\n'), i);
            if (j < 0)
                j = n;
            if (!blank)
                current += QStringView(script).mid(i, j - i);
            i = j;
            continue;
        }
        if (QStringView(script).mid(i).startsWith(term, Qt::CaseInsensitive)) {
            finish();
            i += term.size();
            continue;
        }
        if (blank && !c.isSpace())
            startLine = line;
        current += c;
        ++i;
    }
    // The last statement may lack a terminator.
    finish();
    return out;
}

} // namespace fb
