// The main window's pictures, drawn here: the palette's selection arrow and default glyph, the command images.
#include "ide/Main.h"

#include "platform/vcl/Graphics.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {
// The key colour must stay equal to the clFuchsia that AddImage hands to AddMasked. A pixel left
// in exactly this colour ends up transparent, and a pixel even slightly off it stays visible.
const QColor kKey(255, 0, 255);

// RGB32 carries no alpha, so the key fill is what marks the background. Whatever a drawing leaves
// untouched becomes see-through.
QImage Blank(int Size) {
    QImage img(Size, Size, QImage::Format_RGB32);
    img.fill(kKey);
    return img;
}

// Images are added one after another, so the order of the calls decides the index by which the
// rest of the program finds a picture.
void AddImage(TImageList *List, const QImage &Image) {
    TBitmap bmp;
    bmp.SetImage(Image);
    List->AddMasked(&bmp, clFuchsia);
}

// A page with a folded corner (new, unit, script).
void Page(QPainter &p, QColor Fill = Qt::white) {
    QPolygon poly;
    poly << QPoint(3, 1) << QPoint(10, 1) << QPoint(13, 4) << QPoint(13, 14) << QPoint(3, 14);
    p.setPen(QColor(64, 64, 64));
    p.setBrush(Fill);
    p.drawPolygon(poly);
    p.drawLine(10, 1, 10, 4);
    p.drawLine(10, 4, 13, 4);
}

void Folder(QPainter &p) {
    p.setPen(QColor(128, 96, 0));
    p.setBrush(QColor(240, 200, 80));
    p.drawRect(1, 4, 13, 9);
    p.drawRect(1, 3, 5, 1);
    p.setBrush(QColor(255, 230, 130));
    QPolygon lid;
    lid << QPoint(3, 7) << QPoint(15, 7) << QPoint(13, 13) << QPoint(1, 13);
    p.drawPolygon(lid);
}

// At is the top left corner and S the side, outlined over S + 1 pixels: the default covers 1 to
// 14. The label and shutter are inset by 3 on each side, so S must stay above 6 for them to have
// any width; the 8-pixel disk leaves them 2.
void Disk(QPainter &p, QPoint At = {1, 1}, int S = 13) {
    p.setPen(QColor(0, 0, 64));
    p.setBrush(QColor(40, 60, 160));
    p.drawRect(At.x(), At.y(), S, S);
    p.setBrush(Qt::white);
    p.drawRect(At.x() + 3, At.y(), S - 6, S / 2 - 1);
    p.setBrush(QColor(192, 192, 192));
    p.drawRect(At.x() + 3, At.y() + S - 4, S - 6, 4);
}

void FormWindow(QPainter &p, QColor Title = QColor(0, 0, 128)) {
    p.setPen(QColor(64, 64, 64));
    p.setBrush(QColor(212, 208, 200));
    p.drawRect(1, 2, 13, 11);
    // fillRect paints exactly 12 x 3 pixels, whereas the outlined drawRect above reaches one pixel
    // further than its size. The title thus spans x 2 to 13, just inside the frame at 1 and 14.
    p.fillRect(2, 3, 12, 3, Title);
}

void Scissors(QPainter &p) {
    p.setPen(QPen(QColor(0, 0, 0), 1));
    p.drawLine(4, 1, 10, 9);
    p.drawLine(11, 1, 5, 9);
    // Without a brush the finger rings stay hollow, so the key colour inside them turns
    // transparent.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 160), 1.5));
    p.drawEllipse(QPointF(4, 11.5), 2.5, 2.5);
    p.drawEllipse(QPointF(11, 11.5), 2.5, 2.5);
}

void Sheets(QPainter &p) {
    p.setPen(QColor(64, 64, 64));
    p.setBrush(Qt::white);
    p.drawRect(1, 1, 8, 10);
    p.drawRect(6, 4, 8, 10);
    p.setPen(QColor(0, 0, 160));
    for (int y = 7; y < 13; y += 2)
        p.drawLine(8, y, 12, y);
}

void Clipboard(QPainter &p) {
    p.setPen(QColor(64, 32, 0));
    p.setBrush(QColor(176, 120, 60));
    p.drawRect(2, 2, 11, 12);
    p.setBrush(QColor(192, 192, 192));
    p.drawRect(5, 1, 5, 2);
    p.setBrush(Qt::white);
    p.drawRect(4, 5, 7, 7);
}

void Cross(QPainter &p) {
    p.setPen(QPen(QColor(200, 0, 0), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(4, 4, 12, 12);
    p.drawLine(12, 4, 4, 12);
}

void UndoArrow(QPainter &p) {
    p.setPen(QPen(QColor(0, 0, 160), 2));
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree and a negative span runs clockwise: from the top (90
    // degrees) through the right side and past the bottom, 200 degrees in all. The head is then
    // put at the arc's starting end.
    p.drawArc(QRect(3, 4, 10, 9), 90 * 16, -200 * 16);
    p.setBrush(QColor(0, 0, 160));
    p.setPen(Qt::NoPen);
    QPolygon head;
    head << QPoint(1, 5) << QPoint(7, 1) << QPoint(7, 9);
    p.drawPolygon(head);
}

void Layers(QPainter &p, bool Front) {
    p.setPen(QColor(64, 64, 64));
    const QColor back(160, 160, 160), front(0, 96, 200);
    p.setBrush(Front ? back : front);
    p.drawRect(1, 1, 9, 8);
    p.setBrush(Front ? front : back);
    p.drawRect(5, 6, 9, 8);
    if (!Front) {
        p.setBrush(front);
        p.drawRect(1, 1, 9, 8);
    }
}

void Wand(QPainter &p) {
    p.setPen(QPen(QColor(64, 32, 0), 2));
    p.drawLine(2, 14, 10, 6);
    p.setPen(QColor(220, 170, 0));
    p.drawLine(12, 1, 12, 7);
    p.drawLine(9, 4, 15, 4);
    p.drawLine(10, 2, 14, 6);
    p.drawLine(14, 2, 10, 6);
}

void Play(QPainter &p, QColor C) {
    p.setPen(C.darker());
    p.setBrush(C);
    QPolygon tri;
    tri << QPoint(4, 2) << QPoint(13, 8) << QPoint(4, 14);
    p.drawPolygon(tri);
}

// Draws one 16 x 16 command picture. The helpers share one painter and leave their pen and brush
// set, so a case that draws more after a helper first chooses its own colours. Later shapes cover
// earlier ones.
QImage Command(int Index) {
    QImage img = Blank(16);
    QPainter p(&img);
    switch (Index) {
    case ciNew: Page(p); break;
    case ciOpen: Folder(p); break;
    case ciSave: Disk(p); break;
    case ciSaveAll:
        // The rear disk goes first, over pixels 3 to 15. The front one then covers 0 to 11,
        // leaving a strip of the rear disk at the right and bottom.
        Disk(p, {3, 3}, 12);
        Disk(p, {0, 0}, 11);
        break;
    case ciSaveModules:
        Page(p, QColor(255, 255, 220));
        Disk(p, {7, 7}, 8);
        break;
    case ciClose:
        Page(p);
        Cross(p);
        break;
    case ciCut: Scissors(p); break;
    case ciCopy: Sheets(p); break;
    case ciPaste: Clipboard(p); break;
    case ciDelete: Cross(p); break;
    case ciUndo: UndoArrow(p); break;
    case ciFront: Layers(p, true); break;
    case ciBack: Layers(p, false); break;
    case ciWizard:
        FormWindow(p);
        Wand(p);
        break;
    case ciDataModule:
        FormWindow(p, QColor(0, 128, 128));
        p.setPen(QColor(0, 64, 64));
        p.setBrush(QColor(255, 255, 160));
        // The cylinder is stacked from a top ellipse, a body and a bottom ellipse, in that order,
        // so the lower rim is drawn over the body.
        p.drawEllipse(5, 7, 6, 3);
        p.drawRect(5, 8, 6, 3);
        p.drawEllipse(5, 9, 6, 3);
        break;
    case ciUnit:
        Page(p);
        p.setPen(QColor(0, 0, 160));
        for (int y = 6; y < 13; y += 2)
            p.drawLine(5, y, 11, y);
        break;
    case ciForm: FormWindow(p); break;
    case ciToggle:
        FormWindow(p);
        p.setPen(QPen(QColor(0, 128, 0), 2));
        p.drawLine(4, 10, 12, 10);
        p.drawLine(9, 7, 12, 10);
        p.drawLine(9, 13, 12, 10);
        break;
    case ciInspector:
        p.setPen(QColor(64, 64, 64));
        p.setBrush(Qt::white);
        p.drawRect(2, 1, 11, 13);
        for (int y = 4; y < 14; y += 3)
            p.drawLine(2, y, 13, y);
        p.drawLine(7, 1, 7, 14);
        break;
    case ciDbFields:
        p.setPen(QColor(0, 64, 0));
        p.setBrush(QColor(120, 200, 120));
        p.drawEllipse(2, 1, 11, 4);
        p.drawRect(2, 3, 11, 9);
        p.drawEllipse(2, 10, 11, 4);
        break;
    case ciRun: Play(p, QColor(0, 160, 0)); break;
    case ciRunCursor:
        Play(p, QColor(0, 160, 0));
        p.setPen(QPen(QColor(0, 0, 0), 2));
        p.drawLine(14, 3, 14, 13);
        break;
    case ciReset:
        p.setPen(QColor(96, 0, 0));
        p.setBrush(QColor(200, 0, 0));
        p.drawRect(3, 3, 10, 10);
        break;
    case ciHelp: {
        p.setPen(QColor(0, 0, 96));
        p.setBrush(QColor(255, 255, 180));
        p.drawEllipse(1, 1, 13, 13);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(11);
        f.setBold(true);
        p.setFont(f);
        // The question mark lies on the ellipse's pale fill, so smoothed letter edges blend with
        // that yellow and not with the key colour, which would leave pink pixels.
        p.drawText(QRect(1, 1, 14, 14), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    case ciOptions:
        p.setPen(QColor(64, 64, 64));
        p.setBrush(QColor(192, 192, 192));
        p.drawEllipse(2, 2, 12, 12);
        // This is the key colour again, used to punch a transparent hole through the wheel. It has
        // to change together with kKey.
        p.setBrush(QColor(255, 0, 255));
        p.drawEllipse(6, 6, 4, 4);
        p.setPen(QPen(QColor(64, 64, 64), 2));
        for (int a = 0; a < 8; ++a) {
            // Each tooth is the same short stroke turned about the centre (8, 8). Save and restore
            // keep the shifts and turns from adding up. With a = 2 the turn is 90 degrees and the
            // outer end lands at (15, 8).
            p.save();
            p.translate(8, 8);
            p.rotate(a * 45.0);
            p.drawLine(0, -7, 0, -5);
            p.restore();
        }
        break;
    // An index without a case gives a wholly transparent picture, which still takes its place in
    // the list and keeps later indexes right.
    default: break;
    }
    return img;
}
} // namespace

// Both pictures are appended, so the list must be empty beforehand for the arrow to be image 0 and
// the block image 1.
void DrawPaletteImages(TImageList *List) {
    // 0: the selection arrow.
    QImage arrow = Blank(24);
    {
        // The inner braces end the painter before the finished image is handed to AddImage.
        QPainter p(&arrow);
        // Smoothed edges would mix with the fuchsia background, miss the key and show as a pink
        // fringe.
        p.setRenderHint(QPainter::Antialiasing, false);
        QPolygon poly;
        poly << QPoint(8, 3) << QPoint(8, 19) << QPoint(12, 15) << QPoint(15, 21) << QPoint(17, 20)
             << QPoint(14, 14) << QPoint(19, 14);
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawPolygon(poly);
    }
    AddImage(List, arrow);
    // 1: the default glyph of a component without its own picture: a grey block with a bevel.
    QImage block = Blank(24);
    {
        QPainter p(&block);
        p.fillRect(4, 4, 16, 16, QColor(192, 192, 192));
        p.setPen(Qt::white);
        p.drawLine(4, 4, 19, 4);
        p.drawLine(4, 4, 4, 19);
        p.setPen(QColor(64, 64, 64));
        // The dark edges start at 5, one pixel in, so the corners (19, 4) and (4, 19) keep the
        // white of the lit edges.
        p.drawLine(19, 5, 19, 19);
        p.drawLine(5, 19, 19, 19);
        p.fillRect(8, 8, 8, 8, QColor(0, 0, 160));
    }
    AddImage(List, block);
}

// Appends the pictures in enum order, so in an empty list a TCommandImage value is also its image
// index. A new value needs its place before ciCount and a case in Command.
void DrawCommandImages(TImageList *List) {
    for (int i = 0; i < ciCount; ++i)
        AddImage(List, Command(i));
}
