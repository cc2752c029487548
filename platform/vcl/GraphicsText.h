#pragma once
// Shaped texts kept between paints: a grid repaints the same cell texts over and over, and shaping a text (its
// glyphs and their places) costs far more than putting the glyphs on the device.
#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QRectF>
#include <QString>

namespace GraphicsText {

struct TShape {
    // The advance of the whole text, as QFontMetrics::horizontalAdvance gives it.
    int Width = 0;
    // False when the glyphs below cannot stand in for drawing the text (control characters, underline or strike-out
    // lines, which QPainter draws from the text itself); Width holds all the same.
    bool Drawable = false;
    Qt::LayoutDirection Direction = Qt::LeftToRight;
    // The glyph runs in visual order, placed as QPainter::drawText places them, the baseline at Baseline.
    QList<QGlyphRun> Runs;
    qreal Baseline = 0;
    // Where the glyphs may put ink, in the same coordinates as the runs (empty for blank text).
    QRectF Ink;
};

// The shape of Text in Font (QFont and a key that tells equal fonts by one number) for a painter of Direction.
// Null when shapes are not kept: off the GUI thread, or without an application.
const TShape *Shape(const QFont &Font, int FontKey, const QString &Text, Qt::LayoutDirection Direction);

// A number for the font: fonts that shape alike get the same number.
int FontKey(const QFont &Font);

// Number of texts kept, and dropping them all (fonts added to the application change how a family shapes).
int CachedCount();
void Clear();

} // namespace GraphicsText
