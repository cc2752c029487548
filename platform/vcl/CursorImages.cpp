// Pictures of the screen's cursors. The windowing system draws its standard cursors itself and hands out no pixmap
// for them, so lists that show a cursor beside its name (the inspector's cursor list) get these 32 x 32 drawings:
// white shapes with a black outline on a transparent ground, the hot spot where the system puts it.
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/WinApi.h"

#include <QCursor>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {
// Both width and height of a picture. The shapes below are laid out by hand on this grid, so
// another value would crop them or leave a margin instead of scaling them.
constexpr int Side = 32;

QPainterPath Polygon(std::initializer_list<QPointF> Points) {
    QPainterPath p;
    bool first = true;
    for (const QPointF &pt : Points) {
        // A fresh QPainterPath starts at (0, 0), so a lineTo for the first point would add an edge
        // from the corner of the picture.
        if (first)
            p.moveTo(pt);
        else
            p.lineTo(pt);
        first = false;
    }
    // Closing draws the edge from the last point back to the first, so a list need not repeat its
    // first point; the hand below does repeat it and gets the same shape.
    p.closeSubpath();
    return p;
}

// White inside, black outline, on pixel centres so one-pixel lines stay crisp.
void Outline(QPainter &P, const QPainterPath &Path, QColor Fill = Qt::white) {
    // Pen and brush stay set on the painter afterwards, so code that draws directly after a call
    // has to choose its own, as the sand in Hourglass does.
    P.setPen(QPen(Qt::black, 1));
    P.setBrush(Fill);
    // A corner given as (15, 4) lands on (15.5, 4.5), the middle of that pixel.
    P.drawPath(Path.translated(0.5, 0.5));
}

// The standard pointer with its tip at (X, Y), H pixels high.
void Arrow(QPainter &P, qreal X, qreal Y, qreal H = 19) {
    // The drawing below is 19 units high and 11 wide, so k scales it to H: the default 19 gives k
    // = 1, and 9.5 would give k = 0.5.
    const qreal k = H / 19;
    Outline(P, Polygon({{X, Y},
                        {X, Y + 16 * k},
                        {X + 4 * k, Y + 12 * k},
                        {X + 7 * k, Y + 19 * k},
                        {X + 9 * k, Y + 18 * k},
                        {X + 6 * k, Y + 11 * k},
                        {X + 11 * k, Y + 11 * k}}));
}

// A double-headed arrow through the centre, along the angle in degrees (0: left-right).
void DoubleArrow(QPainter &P, qreal Angle) {
    P.save();
    // Turns about (15.5, 15.5) and not about the corner: a point is first moved back by 15.5, then
    // rotated, then moved out again, since QPainter applies the last transform first.
    P.translate(15.5, 15.5);
    // With y running down, a positive angle turns clockwise: 45 makes the arrow run from top left
    // to bottom right, -45 from bottom left to top right.
    P.rotate(Angle);
    P.translate(-15.5, -15.5);
    Outline(P, Polygon({{4, 15},
                        {9, 10},
                        {9, 13},
                        {22, 13},
                        {22, 10},
                        {27, 15},
                        {22, 20},
                        {22, 17},
                        {9, 17},
                        {9, 20}}));
    P.restore();
}

// (X, Y) is the top left corner, and K scales a shape of 11 x 16 units. The call with (9, 6, 1.2)
// therefore covers about 13 x 19 pixels.
void Hourglass(QPainter &P, qreal X, qreal Y, qreal K) {
    auto pt = [&](qreal x, qreal y) { return QPointF(X + x * K, Y + y * K); };
    Outline(P, Polygon({pt(0, 0), pt(11, 0), pt(11, 2), pt(7, 8), pt(11, 14), pt(11, 16), pt(0, 16), pt(0, 14),
                        pt(4, 8), pt(0, 2)}));
    // The sand.
    P.setPen(Qt::NoPen);
    // The sand goes on after the outline, whose white filling would otherwise cover it. NoPen
    // keeps the triangles to their exact size, and it is still set when the function returns.
    P.setBrush(Qt::black);
    P.drawPolygon(QPolygonF({pt(3, 3.5), pt(8.5, 3.5), pt(5.75, 7)}));
    P.drawPolygon(QPolygonF({pt(2.5, 14.5), pt(9, 14.5), pt(5.75, 11)}));
}

void NoSign(QPainter &P, qreal CX, qreal CY, qreal R) {
    // Without this the white brush that Arrow leaves behind would fill the ring for crNoDrop.
    P.setBrush(Qt::NoBrush);
    // The line grows with the ring: R = 11 gives a pen of about 3.4 pixels, R = 6 one of about
    // 1.9. Half of it lies outside R.
    P.setPen(QPen(Qt::black, R / 3.2));
    P.drawEllipse(QPointF(CX, CY), R, R);
    // 0.7 is close to the sine of 45 degrees, so the bar ends almost exactly on the circle, at
    // 0.99 R from the centre.
    P.drawLine(QPointF(CX - R * 0.7, CY - R * 0.7), QPointF(CX + R * 0.7, CY + R * 0.7));
}

// The page the drag cursors carry below the pointer.
void Page(QPainter &P, qreal X, qreal Y) { Outline(P, Polygon({{X, Y}, {X + 8, Y}, {X + 8, Y + 7}, {X, Y + 7}})); }

// Two bars with arrows out of them: the splitter cursors (Vertical: the bars lie across, the arrows go up and down).
void Split(QPainter &P, bool Vertical) {
    P.save();
    if (Vertical) {
        // The same turn about the centre as in DoubleArrow; a quarter turn makes one drawing serve
        // both splitters. The save and restore around it keep the turn from reaching later
        // drawing.
        P.translate(15.5, 15.5);
        P.rotate(90);
        P.translate(-15.5, -15.5);
    }
    Outline(P, Polygon({{13, 6}, {14, 6}, {14, 25}, {13, 25}}), Qt::black);
    Outline(P, Polygon({{17, 6}, {18, 6}, {18, 25}, {17, 25}}), Qt::black);
    Outline(P, Polygon({{4, 15}, {9, 10}, {9, 13}, {11, 13}, {11, 18}, {9, 18}, {9, 20}}));
    Outline(P, Polygon({{27, 15}, {22, 10}, {22, 13}, {20, 13}, {20, 18}, {22, 18}, {22, 20}}));
    P.restore();
}

// Gives a null image for a cursor that has no case here, which CursorImage reports as no picture.
QImage Draw(TCursor Cursor) {
    QImage img(Side, Side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before shapes are drawn over it.
    img.fill(Qt::transparent);
    QPainter p(&img);
    switch (Cursor) {
    case crDefault:
    case crArrow:
        Arrow(p, 0, 0);
        break;
    case crCross:
        Outline(p, Polygon({{15, 4}, {16, 4}, {16, 27}, {15, 27}}), Qt::black);
        Outline(p, Polygon({{4, 15}, {27, 15}, {27, 16}, {4, 16}}), Qt::black);
        break;
    case crIBeam:
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(QPointF(15.5, 8.5), QPointF(15.5, 23.5));
        // The bars at top and bottom are drawn as two halves with a gap at x = 15.5, where the
        // stem stands.
        p.drawLine(QPointF(12.5, 7.5), QPointF(14.5, 7.5));
        p.drawLine(QPointF(16.5, 7.5), QPointF(18.5, 7.5));
        p.drawLine(QPointF(12.5, 24.5), QPointF(14.5, 24.5));
        p.drawLine(QPointF(16.5, 24.5), QPointF(18.5, 24.5));
        break;
    case crSizeNESW:
        DoubleArrow(p, -45);
        break;
    case crSizeNS:
        DoubleArrow(p, 90);
        break;
    case crSizeNWSE:
        DoubleArrow(p, 45);
        break;
    case crSizeWE:
        DoubleArrow(p, 0);
        break;
    case crUpArrow:
        Outline(p, Polygon({{15, 2}, {22, 10}, {17, 10}, {17, 28}, {14, 28}, {14, 10}, {9, 10}}));
        break;
    case crHourGlass:
        Hourglass(p, 9, 6, 1.2);
        break;
    case crSQLWait:
        Hourglass(p, 4, 4, 1.1);
        // Hourglass leaves the painter without a pen, and text is drawn with the pen, so the
        // letters would not show without this.
        p.setPen(Qt::black);
        p.setFont(QFont(QStringLiteral("Sans"), 6, QFont::Bold));
        p.drawText(QRect(14, 20, 18, 11), Qt::AlignCenter, QStringLiteral("SQL"));
        break;
    case crDrag:
        Arrow(p, 0, 0);
        Page(p, 10, 20);
        break;
    case crMultiDrag:
        Arrow(p, 0, 0);
        // The rear page comes first, so that the white front page covers part of it.
        Page(p, 13, 17);
        Page(p, 10, 20);
        break;
    case crNoDrop:
        Arrow(p, 0, 0);
        NoSign(p, 20, 22, 6);
        break;
    case crNo:
        NoSign(p, 15.5, 15.5, 11);
        break;
    case crHSplit:
        Split(p, false);
        break;
    case crVSplit:
        Split(p, true);
        break;
    case crAppStart:
        Arrow(p, 0, 0);
        Hourglass(p, 14, 14, 0.8);
        break;
    case crHelp:
        Arrow(p, 0, 0);
        p.setPen(Qt::black);
        p.setFont(QFont(QStringLiteral("Sans"), 11, QFont::Bold));
        p.drawText(QRect(13, 2, 14, 18), Qt::AlignCenter, QStringLiteral("?"));
        break;
    case crHandPoint: {
        // A raised index finger over a closed hand.
        QPainterPath hand = Polygon({{10, 2},  {13, 2},  {13, 11}, {15, 11}, {15, 12}, {18, 12}, {18, 13}, {21, 13},
                                     {21, 14}, {23, 14}, {24, 16}, {24, 23}, {22, 28}, {11, 28}, {6, 21},  {4, 17},
                                     {5, 16},  {7, 16},  {10, 19}, {10, 2}});
        Outline(p, hand);
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(QPointF(15.5, 13.5), QPointF(15.5, 18.5));
        p.drawLine(QPointF(18.5, 14.5), QPointF(18.5, 18.5));
        p.drawLine(QPointF(21.5, 15.5), QPointF(21.5, 18.5));
        break;
    }
    case crSizeAll:
        Outline(p, Polygon({{15, 2},  {20, 7},  {17, 7},  {17, 14}, {24, 14}, {24, 11}, {29, 16}, {24, 21},
                            {24, 18}, {17, 18}, {17, 25}, {20, 25}, {15, 30}, {10, 25}, {13, 25}, {13, 18},
                            {6, 18},  {6, 21},  {1, 16},  {6, 11},  {6, 14},  {13, 14}, {13, 7},  {10, 7}}));
        break;
    default:
        return QImage();
    }
    p.end();
    return img.convertToFormat(QImage::Format_ARGB32);
}
} // namespace

// Looks among the pictures already made, then tries a custom cursor, then the drawings above. The
// returned icon belongs to FCursorImages, so the caller must not delete it.
TGraphic *TScreen::CursorImage(TCursor Index) {
    for (auto &i : FCursorImages)
        if (i.first == Index)
            return i.second.get();
    QImage img;
    // A custom cursor takes precedence over a drawing of the same index. If it has no pixmap the
    // result is nullptr; Draw is not tried in its place.
    if (QCursor *custom = CustomCursor(Index)) {
        const QPixmap pm = custom->pixmap();
        if (!pm.isNull())
            img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
    } else if (Index <= crDefault && Index != crNone) {
        img = Draw(Index);
    }
    // Nothing is stored for an index without a picture, so the next call tries it again.
    if (img.isNull())
        return nullptr;
    auto icon = std::make_unique<TIcon>();
    icon->SetImage(img);
    // The plain pointer is taken before the move, which leaves icon empty.
    TGraphic *result = icon.get();
    FCursorImages.emplace_back(Index, std::move(icon));
    return result;
}
