#pragma once
// Rich text format, read into and written from a QTextDocument: fonts (name, charset), sizes, bold, italic,
// underline, strike-out, the colour table, paragraphs with alignment, indents, tab stops and bullets, \uN
// Unicode escapes and \'hh bytes of code page 1251. Groups the reader does not know are skipped.
#include <QByteArray>
#include <QString>
#include <QTextFormat>

class QTextDocument;
class QTextCharFormat;

namespace Rtf {

// Character-format properties kept beside Qt's: the font name as the class library knows it (the Qt family is the
// one this system draws it with), its charset and pitch.
enum : int {
    FontNameProperty = QTextFormat::UserProperty + 1,
    CharsetProperty,
    PitchProperty,
    ColorProperty, // the colour as the class library names it (system colours too); the brush has its RGB
};

// Whether the bytes begin an RTF text ("{\rtf").
bool IsRtf(const QByteArray &Text);
// Replaces the document's content with the RTF text; false (and the document unchanged) when it is not RTF.
bool ReadRtf(const QByteArray &Text, QTextDocument *Doc);
// The document as RTF text (7-bit: other characters as \'hh or \uN).
QByteArray WriteRtf(const QTextDocument *Doc);

// The document's default font name and charset as the class library knows them (kept as document properties).
QString DefaultFontName(const QTextDocument *Doc);
void SetDefaultFontName(QTextDocument *Doc, const QString &Name);
int DefaultCharset(const QTextDocument *Doc);
void SetDefaultCharset(QTextDocument *Doc, int Charset);
// Sets the font name on a character format: the name kept, the family this system draws it with.
void SetFormatFontName(QTextCharFormat &Format, const QString &Name);
// The font name of a character format (the document's default when the format has none).
QString FormatFontName(const QTextDocument *Doc, const QTextCharFormat &Format);

// Twips (1/1440 inch) and document pixels (96 per inch).
inline double TwipsToPixels(int Twips) {
    return Twips / 15.0;
}
inline int PixelsToTwips(double Pixels) {
    return int(Pixels * 15.0 + (Pixels >= 0 ? 0.5 : -0.5));
}

} // namespace Rtf
