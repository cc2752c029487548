// Draws the palette's pictograms: one 24 x 24 bitmap per class of every palette page, in
// <folder>/<page caption>/<class name>.bmp, with a fuchsia background (the palette's transparent colour). Each
// picture is a small drawing of the kind of thing the class is, with a short tag of the class's own name where
// several classes share a kind.
#include "shared/CompExport.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {
// Draw fills the whole image with this colour first, and Format_RGB32 carries no alpha, so it is
// the only mark of transparency. No shape may use it for a part meant to be seen.
const QColor kKey(255, 0, 255);
const QColor kFace(212, 208, 200), kShadow(128, 128, 128), kDark(64, 64, 64), kNavy(0, 0, 128), kWhite(255, 255, 255);

// Light falls from the top left. QRect's corners are the last pixels inside it, so the edges stay
// within r: QRect(1, 7, 22, 10) touches x 1 to 22 and y 7 to 16. The dark lines come last and take
// the two shared corners.
void Raised(QPainter &p, QRect r, QColor Face = kFace) {
    p.fillRect(r, Face);
    p.setPen(kWhite);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(kDark);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

// Raised with the light reversed. On the default white fill the lower and right edges merge with
// the inside, so only the top and left shadow shows.
void Sunken(QPainter &p, QRect r, QColor Fill = kWhite) {
    p.fillRect(r, Fill);
    p.setPen(kShadow);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(kWhite);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

// The size is in pixels, so the letters do not change with the screen's resolution. The font and
// pen stay set on the painter afterwards; a caller that draws lines next sets its own pen.
void Text(QPainter &p, QRect r, const QString &s, int Px, QColor C = Qt::black, bool Bold = true) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(Px);
    f.setBold(Bold);
    p.setFont(f);
    p.setPen(C);
    p.drawText(r, Qt::AlignCenter, s);
}

// The capitals of a class name without its "T" and the words the kind already shows (TDBEdit -> "DB").
QString Tag(const QString &ClassName) {
    // The first character goes whatever it is; an empty name gives an empty tag.
    QString name = ClassName.mid(1);
    QString caps;
    // Capitals and digits are kept in their order: TDBEdit gives "DBE", TOpenDialog gives "OD".
    for (QChar c : name)
        if (c.isUpper() || c.isDigit())
            caps += c;
    // Three characters are what fits across a picture at the sizes used, so "XLSE" becomes "XLS".
    // Two classes can therefore end up with the same tag.
    if (caps.size() > 3)
        caps = caps.left(3);
    return caps;
}

// Covers the lower right corner over whatever is there and leaves its own pen and brush behind, so
// each branch calls it as its last step.
void DataMark(QPainter &p) {
    // A small yellow database drum in the corner: the data-aware kinds.
    p.setPen(QColor(128, 96, 0));
    // The body goes first; the two ellipses then round off its straight top and bottom edges.
    p.setBrush(QColor(255, 220, 60));
    p.drawRect(15, 15, 7, 6);
    p.drawEllipse(15, 13, 7, 4);
    p.drawEllipse(15, 19, 7, 4);
}

// Fills x 5 to 19 and y 3 to 21. The outline is a darker shade of C, so one colour argument is
// enough for each kind of drum.
void Drum(QPainter &p, QColor C) {
    p.setPen(C.darker(180));
    p.setBrush(C);
    p.drawRect(5, 6, 14, 12);
    p.drawEllipse(5, 3, 14, 6);
    p.drawEllipse(5, 15, 14, 6);
    // The lid is painted a second time in a lighter shade, over the body's edge, to look like a
    // top surface.
    p.setBrush(C.lighter(130));
    p.drawEllipse(5, 3, 14, 6);
}

// Only the triangle: the caller paints the page or button under it first.
void Play(QPainter &p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 150, 0));
    QPolygon tri;
    tri << QPoint(8, 6) << QPoint(17, 12) << QPoint(8, 18);
    p.drawPolygon(tri);
}

// Picks the drawing by words found in the class name, and the first branch that matches wins. A
// name often holds several of the words, so the order of the branches is part of the result: a
// narrower word has to stand above a broader one it contains or appears with.
QImage Draw(const QString &ClassName) {
    QImage img(24, 24, QImage::Format_RGB32);
    img.fill(kKey);
    QPainter p(&img);
    const QString n = ClassName.toLower();
    // Catches both TDBEdit, by its start, and TExDDBGrid, by the "ddb" inside it. Only the
    // branches that test the flag add the drum mark.
    const bool data = n.startsWith(QLatin1String("tdb")) || n.contains(QLatin1String("ddb"));
    // The name was lower-cased above, so a word with a capital in it would never match.
    auto has = [&n](const char *s) { return n.contains(QLatin1String(s)); };
    // Stands first so that report classes keep the page picture even when their names also hold
    // "chart" or "dataset".
    if (has("report") || has("frx") || n.startsWith(QLatin1String("tfr"))) {
        p.fillRect(4, 2, 16, 20, kWhite);
        p.setPen(kDark);
        // A one-pixel outline covers one pixel more than the width and height given, so 15 x 19
        // here frames exactly the 16 x 20 page filled above. The other outlines count the same
        // way.
        p.drawRect(4, 2, 15, 19);
        p.fillRect(6, 4, 12, 3, QColor(0, 96, 0));
        for (int y = 9; y < 20; y += 3)
            p.drawLine(6, y, 17, y);
        // Written over the lower ruled lines, so it has to follow them.
        Text(p, QRect(0, 12, 24, 12), Tag(ClassName), 7, QColor(160, 0, 0));
    } else if (has("chart") || has("series")) {
        Sunken(p, QRect(2, 2, 20, 20));
        // The bars stand on one base line: top plus height is 20 for each (12 + 8, 7 + 13, 10 +
        // 10).
        p.fillRect(5, 12, 3, 8, QColor(200, 0, 0));
        p.fillRect(10, 7, 3, 13, QColor(0, 0, 200));
        p.fillRect(15, 10, 3, 10, QColor(0, 150, 0));
    } else if (has("database")) {
        Drum(p, QColor(80, 160, 220));
    } else if (has("transaction")) {
        // Tested before the "action" branch far below, because "transaction" contains that word.
        Drum(p, QColor(200, 200, 200));
        Text(p, QRect(0, 4, 24, 18), QStringLiteral("T"), 10, kNavy);
    } else if (has("datasource")) {
        Drum(p, QColor(255, 220, 60));
        // Set after Drum, which leaves its own outline pen on the painter.
        p.setPen(QPen(QColor(0, 128, 0), 2));
        p.drawLine(2, 20, 10, 12);
    } else if (has("query") || has("dataset") || has("table") || has("storedproc") || has("dbf") ||
               has("container") || has("scripter") || has("update") || has("alerter") || has("monitor") ||
               has("errorhandler") || has("sql")) {
        // One pale drum for the whole group, with the tag to tell its classes apart. The word list
        // is broad and stands above the controls: a control with "table" or "update" in its name
        // would be drawn here.
        Drum(p, QColor(255, 240, 160));
        Text(p, QRect(0, 5, 24, 16), Tag(ClassName), 7, QColor(128, 0, 0));
    } else if (has("grid")) {
        Sunken(p, QRect(1, 3, 22, 18));
        // The heading row and the fixed column, overlapping in the top left cell.
        p.fillRect(2, 4, 20, 4, kFace);
        p.fillRect(2, 4, 4, 16, kFace);
        p.setPen(kShadow);
        // The lines start right after the fixed parts: rows at y 8, 12, 16 and 20, columns at x 6,
        // 12 and 18.
        for (int y = 8; y < 21; y += 4)
            p.drawLine(2, y, 21, y);
        for (int x = 6; x < 22; x += 6)
            p.drawLine(x, 4, x, 20);
        if (data)
            DataMark(p);
    } else if (has("navigator")) {
        Raised(p, QRect(1, 7, 22, 10));
        p.setPen(Qt::NoPen);
        p.setBrush(kNavy);
        // Arrows seven pixels apart: their left edges are at x 4, 11 and 18, and the last tip, at
        // 22, is still on the bar.
        for (int i = 0; i < 3; ++i) {
            QPolygon tri;
            tri << QPoint(4 + i * 7, 9) << QPoint(8 + i * 7, 12) << QPoint(4 + i * 7, 15);
            p.drawPolygon(tri);
        }
    } else if (has("menu")) {
        p.fillRect(2, 3, 20, 5, kFace);
        // The highlighted item sits directly above the open list, which begins at y 8 where the
        // bar ends.
        p.fillRect(2, 3, 8, 5, kNavy);
        p.fillRect(2, 8, 12, 13, kWhite);
        p.setPen(kDark);
        p.drawRect(2, 8, 11, 12);
        for (int y = 11; y < 20; y += 3)
            p.drawLine(4, y, 11, y);
        if (has("popup"))
            Text(p, QRect(12, 9, 12, 12), QStringLiteral("P"), 9, kNavy);
    } else if (has("checklist")) {
        // Has to come before the list box branch, since TCheckListBox contains "listbox" too.
        Sunken(p, QRect(2, 2, 20, 20));
        p.setPen(kDark);
        for (int y = 4; y < 20; y += 5) {
            p.drawRect(4, y, 3, 3);
            p.drawLine(9, y + 1, 19, y + 1);
        }
    } else if (has("checkbox")) {
        Sunken(p, QRect(4, 6, 12, 12));
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(6, 12, 9, 15);
        p.drawLine(9, 15, 14, 8);
        if (data)
            DataMark(p);
    } else if (has("radio")) {
        p.setPen(kShadow);
        p.setBrush(kWhite);
        p.drawEllipse(3, 3, 9, 9);
        p.drawEllipse(3, 13, 9, 9);
        // Only the upper circle gets a dot, so the pair reads as one choice out of two.
        p.setBrush(Qt::black);
        p.drawEllipse(6, 6, 3, 3);
        p.setPen(kDark);
        p.drawLine(14, 7, 21, 7);
        p.drawLine(14, 17, 21, 17);
        if (has("group")) {
            p.setPen(kShadow);
            // The brush is still black from the dot; without this the frame would be filled and
            // hide the picture.
            p.setBrush(Qt::NoBrush);
            p.drawRect(1, 1, 22, 22);
        }
        if (data)
            DataMark(p);
    } else if (has("combo") || has("lookup") || has("colorbox")) {
        // A name with "lookup" is drawn as a drop-down here, even one that also ends in "listbox",
        // because this branch comes first.
        Sunken(p, QRect(1, 7, 22, 10));
        Raised(p, QRect(15, 8, 6, 8));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        QPolygon tri;
        tri << QPoint(16, 11) << QPoint(20, 11) << QPoint(18, 13);
        p.drawPolygon(tri);
        if (has("color"))
            p.fillRect(3, 9, 8, 6, QColor(200, 0, 0));
        if (data)
            DataMark(p);
    } else if (has("listbox") || has("listview") || has("filelist")) {
        Sunken(p, QRect(2, 2, 20, 20));
        // The selected row, between the text lines at y 6 and y 15.
        p.fillRect(4, 8, 16, 4, kNavy);
        p.setPen(kDark);
        p.drawLine(5, 6, 18, 6);
        p.drawLine(5, 15, 18, 15);
        p.drawLine(5, 18, 14, 18);
        if (data)
            DataMark(p);
    } else if (has("treeview") || has("outline")) {
        Sunken(p, QRect(2, 2, 20, 20));
        p.setPen(kDark);
        // Connecting lines first; the node boxes painted after them cover their ends.
        p.drawLine(6, 6, 6, 18);
        p.drawLine(6, 11, 11, 11);
        p.drawLine(6, 18, 11, 18);
        p.fillRect(4, 4, 5, 4, QColor(240, 200, 80));
        p.fillRect(11, 9, 6, 4, QColor(240, 200, 80));
        p.fillRect(11, 16, 6, 4, QColor(240, 200, 80));
    } else if (has("memo") || has("richedit")) {
        Sunken(p, QRect(2, 2, 20, 20));
        p.setPen(kDark);
        // In the rich text picture the line at y 9 stops at x 12 instead of 18, to leave room for
        // the red letter.
        for (int y = 6; y < 20; y += 3)
            p.drawLine(5, y, has("rich") && y == 9 ? 12 : 18, y);
        if (has("rich"))
            Text(p, QRect(12, 5, 10, 8), QStringLiteral("A"), 8, QColor(200, 0, 0));
        if (data)
            DataMark(p);
    } else if (has("buttonedit") || has("spinedit") || has("updown") || has("spin")) {
        // Stands above both the "edit" and the "button" branches, because a button edit's name
        // holds both words.
        Sunken(p, QRect(1, 7, 22, 10));
        Raised(p, QRect(15, 8, 6, 8));
        Text(p, QRect(15, 7, 7, 9), QStringLiteral("…"), 7);
        if (data)
            DataMark(p);
    } else if (has("edit") || has("maskedit") || has("hotkey") || has("datetimepicker") || has("labelededit")) {
        // Above the label branch on purpose: TLabeledEdit contains "label" but is an edit field.
        Sunken(p, QRect(1, 7, 22, 10));
        Text(p, QRect(2, 7, 14, 10), QStringLiteral("ab"), 8, Qt::black, false);
        p.setPen(Qt::black);
        // The text caret, just after the sample letters.
        p.drawLine(15, 9, 15, 15);
        if (has("mask"))
            Text(p, QRect(0, 16, 24, 8), QStringLiteral("##"), 7, kNavy);
        if (has("date"))
            p.fillRect(16, 9, 5, 6, QColor(200, 0, 0));
        if (data)
            DataMark(p);
    } else if (has("label") || has("dbtext") || has("statictext")) {
        Text(p, QRect(0, 0, 24, 24), QStringLiteral("A"), 18, kNavy);
        if (data)
            DataMark(p);
    } else if (has("bitbtn")) {
        Raised(p, QRect(1, 5, 22, 14));
        p.setPen(QPen(QColor(0, 150, 0), 2));
        p.drawLine(4, 12, 7, 15);
        p.drawLine(7, 15, 11, 8);
        Text(p, QRect(11, 5, 12, 14), QStringLiteral("OK"), 6);
    } else if (has("speedbutton") || has("toolbutton")) {
        // Has to precede the plain "button" test, which would match these names as well.
        Raised(p, QRect(4, 4, 16, 16));
        p.fillRect(8, 8, 8, 8, QColor(0, 128, 0));
    } else if (has("button")) {
        // Radio buttons, button edits and speed buttons were taken by earlier branches, so what
        // arrives here is an ordinary push button.
        Raised(p, QRect(1, 5, 22, 14));
        Text(p, QRect(1, 5, 22, 14), QStringLiteral("OK"), 8);
    } else if (has("scrollbar") || has("scrollbox")) {
        Sunken(p, QRect(1, 8, 22, 8), kFace);
        Raised(p, QRect(2, 9, 5, 6));
        Raised(p, QRect(17, 9, 5, 6));
        Raised(p, QRect(9, 9, 5, 6));
        if (has("box")) {
            p.setPen(kDark);
            p.setBrush(Qt::NoBrush);
            p.drawRect(1, 1, 22, 22);
        }
    } else if (has("trackbar")) {
        p.setPen(kDark);
        p.drawLine(2, 12, 21, 12);
        // Covers the middle of the channel line and leaves a dark pen, which the tick marks below
        // use.
        Raised(p, QRect(9, 6, 5, 12));
        for (int x = 2; x < 22; x += 4)
            p.drawLine(x, 19, x, 21);
    } else if (has("progress")) {
        Sunken(p, QRect(1, 8, 22, 8), kFace);
        // Blocks at x 3, 7, 11 and 15; the last ends at x 17 of a track that runs to 22, so the
        // bar looks partly full.
        for (int x = 3; x < 16; x += 4)
            p.fillRect(x, 10, 3, 4, kNavy);
    } else if (has("groupbox") || has("panel") || has("bevel") || has("controlbar") || has("coolbar") ||
               has("frame")) {
        if (has("group")) {
            p.setPen(kShadow);
            p.setBrush(Qt::NoBrush);
            p.drawRect(2, 6, 19, 15);
            // Painting the key colour over the frame's top line opens a transparent gap behind the
            // caption.
            p.fillRect(5, 3, 9, 6, kKey);
            Text(p, QRect(4, 1, 12, 9), QStringLiteral("xy"), 7, Qt::black, false);
        } else if (has("bevel")) {
            // A dark outline and a white one shifted by a pixel make the engraved groove.
            p.setPen(kShadow);
            p.drawRect(3, 3, 17, 17);
            p.setPen(kWhite);
            p.drawRect(4, 4, 17, 17);
        } else {
            Raised(p, QRect(2, 4, 20, 16));
            if (has("bar")) {
                p.setPen(kShadow);
                p.drawLine(4, 12, 20, 12);
            }
        }
    } else if (has("pagecontrol") || has("tabcontrol") || has("tabset") || has("tabbed")) {
        Raised(p, QRect(1, 8, 22, 14));
        // The front tab is one pixel taller than the second, and both overlap the page's top row
        // so that they look joined to it.
        Raised(p, QRect(2, 3, 8, 6));
        Raised(p, QRect(10, 4, 8, 5));
    } else if (has("statusbar")) {
        p.fillRect(1, 6, 22, 12, kWhite);
        Sunken(p, QRect(1, 14, 13, 6), kFace);
        Sunken(p, QRect(15, 14, 8, 6), kFace);
    } else if (has("toolbar")) {
        Raised(p, QRect(1, 6, 22, 12));
        for (int i = 0; i < 3; ++i)
            p.fillRect(3 + i * 7, 9, 5, 6, QColor(0, 96, 200));
    } else if (has("splitter")) {
        p.fillRect(10, 1, 4, 22, kShadow);
        p.setPen(kDark);
        p.drawLine(3, 12, 8, 12);
        p.drawLine(16, 12, 21, 12);
    } else if (has("image") || has("paintbox") || has("animate") || has("picture")) {
        Sunken(p, QRect(2, 2, 20, 20), QColor(160, 210, 255));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 140, 0));
        QPolygon hill;
        hill << QPoint(3, 21) << QPoint(10, 11) << QPoint(15, 16) << QPoint(18, 13) << QPoint(21, 21);
        p.drawPolygon(hill);
        p.setBrush(QColor(255, 210, 0));
        p.drawEllipse(14, 4, 5, 5);
        // Image lists match "image" and so share the landscape; the small corner square sets them
        // apart.
        if (has("imagelist")) {
            p.setPen(kDark);
            p.setBrush(Qt::NoBrush);
            p.drawRect(0, 0, 4, 4);
        }
        if (data)
            DataMark(p);
    } else if (has("shape")) {
        p.setPen(kDark);
        p.setBrush(QColor(255, 210, 0));
        p.drawEllipse(2, 3, 12, 12);
        p.setBrush(QColor(0, 128, 200));
        p.drawRect(9, 10, 12, 11);
    } else if (has("timer")) {
        p.setPen(kDark);
        p.setBrush(kWhite);
        p.drawEllipse(2, 2, 19, 19);
        p.setPen(QPen(Qt::black, 2));
        // A long hand up and a short hand to the right: three o'clock.
        p.drawLine(12, 12, 12, 5);
        p.drawLine(12, 12, 17, 12);
    } else if (has("dialog")) {
        p.fillRect(2, 3, 20, 18, kFace);
        p.setPen(kDark);
        p.drawRect(2, 3, 19, 17);
        p.fillRect(3, 4, 18, 4, kNavy);
        // Two letters at most: TPrinterSetupDialog has the tag "PSD" and shows "PS".
        Text(p, QRect(2, 8, 20, 13), Tag(ClassName).left(2), 7, kNavy);
    } else if (has("calendar")) {
        p.fillRect(2, 3, 20, 18, kWhite);
        p.setPen(kDark);
        p.drawRect(2, 3, 19, 17);
        p.fillRect(3, 4, 18, 4, QColor(200, 0, 0));
        for (int y = 10; y < 20; y += 3)
            for (int x = 4; x < 20; x += 4)
                p.drawPoint(x, y);
    } else if (has("action")) {
        p.fillRect(3, 3, 18, 18, kWhite);
        p.setPen(kDark);
        p.drawRect(3, 3, 17, 17);
        Play(p);
    } else if (has("header")) {
        Raised(p, QRect(1, 7, 11, 8));
        Raised(p, QRect(12, 7, 11, 8));
    } else if (has("media") || has("player")) {
        Raised(p, QRect(1, 7, 22, 10));
        Play(p);
    } else if (has("xpmanifest") || has("manifest") || has("applicationevents")) {
        p.fillRect(4, 2, 16, 20, kWhite);
        p.setPen(kDark);
        p.drawRect(4, 2, 15, 19);
        Text(p, QRect(4, 2, 16, 20), Tag(ClassName).left(2), 7, kNavy);
    } else {
        // Any other non-visual class: a component block with the class's initials.
        Raised(p, QRect(2, 2, 20, 20), QColor(236, 233, 216));
        // Reached by each name no word above matched, so a new class gets a picture without any
        // change here.
        Text(p, QRect(2, 2, 20, 20), Tag(ClassName), 7, kNavy);
    }
    return img;
}
} // namespace

// Exit status: 2 for a missing argument, 1 when a folder or file cannot be written, 0 otherwise.
int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <glyph folder>\n", argv[0]);
        return 2;
    }
    // Qt needs the application object before fonts can be used, and Text draws with one.
    QGuiApplication app(argc, argv);
    const QString root = QString::fromLocal8Bit(argv[1]);
    // Each caption serves twice: as the key for the class list and as the folder's name.
    const QStringList pages = {QStringLiteral("Standard"),    QStringLiteral("Additional"), QStringLiteral("Win32"),
                               QStringLiteral("DataControl"), QStringLiteral("FIBPlus"),    QStringLiteral("FastReport"),
                               QStringLiteral("ExControl"),   QStringLiteral("Dialogs")};
    int written = 0;
    for (const QString &page : pages) {
        // A page without a class list is passed over before its folder is made.
        TPaletteClassFunc list = FindPaletteClassList(page);
        if (!list)
            continue;
        const QString folder = root + QLatin1Char('/') + page;
        // Creates missing parent folders too, and succeeds when the folder is already there, so
        // the program can be run again over its own output.
        if (!QDir().mkpath(folder)) {
            std::fprintf(stderr, "cannot make %s\n", qPrintable(folder));
            return 1;
        }
        // Classes are counted from 1 and the first null ends the page. The limit stops the loop at
        // 99 should a list never return null.
        for (int i = 1; i < 100; ++i) {
            TClass c = list(i);
            if (!c)
                break;
            const QString file = folder + QLatin1Char('/') + c->ClassName() + QStringLiteral(".bmp");
            // The first failure ends the run; pictures already saved stay on disk.
            if (!Draw(c->ClassName()).save(file, "BMP")) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
                return 1;
            }
            ++written;
        }
    }
    std::printf("%d palette pictograms in %s\n", written, qPrintable(root));
    return 0;
}
