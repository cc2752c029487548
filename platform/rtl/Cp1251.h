#pragma once
// Code page 1251 at file and stream boundaries; inside, text is QString.
#include <QByteArray>
#include <QChar>
#include <QString>

// Unicode -> CP1251 bytes; characters the code page lacks become '?'.
QByteArray Cp1251Encode(const QString &Text);
// CP1251 bytes -> Unicode; every byte has a character (0x98 maps to U+0098 so all 256 codes round-trip).
QString Cp1251Decode(const QByteArray &Bytes);
// The byte value of a character, or 63 ('?') when the code page lacks it.
int Cp1251Code(QChar Ch);
// The character of a byte value (taken modulo 256).
QChar Cp1251Char(int Code);
// True when the character has a CP1251 byte of its own.
bool Cp1251Representable(QChar Ch);
