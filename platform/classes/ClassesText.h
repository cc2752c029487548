#pragma once
// Text helpers the component units share: comparisons as the string lists use them, quoting, and the CP1251
// file boundary.
#include <QByteArray>
#include <QChar>
#include <QString>

namespace qv_text {

// Case-insensitive, Cyrillic aware (Ё/ё included).
int AnsiCompareText(const QString &A, const QString &B);
// Case-sensitive; a lower-case letter sorts before its capital, as the desktop's collation does.
int AnsiCompareStr(const QString &A, const QString &B);
// Quote + S with every Quote doubled + Quote.
QString QuotedStr(const QString &S, QChar Quote);
QString FromCp1251(const QByteArray &Bytes);
// Characters outside code page 1251 become "?".
QByteArray ToCp1251(const QString &Text);

} // namespace qv_text
