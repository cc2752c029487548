#pragma once
// Form text <-> binary component stream.
//
// Each conversion handles exactly one object (signature, object, its properties and children) and leaves the input
// stream right after it, so a sequence of objects converts by calling again. Text is CP1251 bytes; the binary form
// holds strings as CP1251 bytes and wide strings as UTF-16. Malformed text raises EParserError with the 1-based
// line; a malformed binary stream raises EReadError. The output stream is written only when the conversion succeeds.
#include "platform/classes/Streams.h"

#include <QByteArray>
#include <QString>

// Deepest nesting of objects, lists and collections either conversion accepts.
constexpr int MaxObjectTextNesting = 200;

void ObjectTextToBinary(TStream &Input, TStream &Output);
void ObjectBinaryToText(TStream &Input, TStream &Output);

// Whole-buffer forms: the text as a QString or as CP1251 bytes.
QByteArray ObjectTextToBinary(const QString &Text);
QByteArray ObjectTextToBinary(const QByteArray &Text);
QString ObjectBinaryToText(const QByteArray &Binary);
