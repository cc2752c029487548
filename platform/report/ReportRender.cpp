// Painting of prepared pages through the canvas.
#include "platform/report/ReportRender.h"

#include "platform/vcl/WinDraw.h"

#include <QPainter>
#include <algorithm>

namespace {

// Measuring and painting in DrawText share these flags, so both break lines at the same places.
// Left alignment adds no flag. Vertical alignment is not among them, as DrawText gets it by moving
// the rectangle.
Cardinal TextFormat(const TfrPreparedItem &It) {
    Cardinal f = DT_NOPREFIX | DT_EXPANDTABS;
    if (It.WordWrap)
        f |= DT_WORDBREAK;
    if (It.Alignment == taRightJustify)
        f |= DT_RIGHT;
    else if (It.Alignment == taCenter)
        f |= DT_CENTER;
    return f;
}

// One canvas serves all measurements and keeps the font of the last one, so a caller sets its own
// font before measuring.
TCanvas &MeasureCanvas() {
    static TCanvas c;
    return c;
}

void FillBounds(TCanvas *C, const TRect &R, TColor Color) {
    if (Color == clNone)
        return;
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Color);
    C->FillRect(R);
}

void DrawFrame(TCanvas *C, const TfrPreparedItem &It) {
    if (It.Frame.Empty() || It.FrameWidth <= 0)
        return;
    QPainter *p = C->Painter();
    if (!p)
        return;
    // Each side is a band of the frame's width centred on the item's edge: the right edge of one cell is the left
    // edge of the next, so the frames of neighbouring cells fall on the same pixels instead of doubling.
    const QColor col = ColorToQColor(It.FrameColor);
    const TRect &r = It.Bounds;
    // With bounds 10 to 50 across and a width of 3, off is 1: the left band covers pixels 9 to 11
    // and the right one 49 to 51. The top and bottom bands are 43 long, from 9 to 51, which closes
    // the corners.
    const int w = It.FrameWidth, off = w / 2;
    const int x0 = r.Left - off, y0 = r.Top - off, width = r.Right - r.Left + w, height = r.Bottom - r.Top + w;
    if (It.Frame.Contains(frLeft))
        p->fillRect(QRect(x0, y0, w, height), col);
    if (It.Frame.Contains(frRight))
        p->fillRect(QRect(r.Right - off, y0, w, height), col);
    if (It.Frame.Contains(frTop))
        p->fillRect(QRect(x0, y0, width, w), col);
    if (It.Frame.Contains(frBottom))
        p->fillRect(QRect(x0, r.Bottom - off, width, w), col);
}

// The fill goes first and the frame last, so neither the background nor the text covers the frame.
// An empty text still gets both.
void DrawText(const TfrPreparedReport &Doc, const TfrPreparedItem &It, TCanvas *C) {
    FillBounds(C, It.Bounds, It.FillColor);
    if (!It.Text.isEmpty()) {
        C->SetFont(const_cast<TFont *>(Doc.Font(It.Font)));
        C->SetTextColor(C->Font()->Color());
        C->SetBkMode(TRANSPARENT);
        TRect inner{It.Bounds.Left + frTextInsetX, It.Bounds.Top + frTextInsetY, It.Bounds.Right - frTextInsetX,
                    It.Bounds.Bottom - frTextInsetY};
        const Cardinal f = TextFormat(It);
        if (It.VAlignment != vaTop) {
            // DT_CALCRECT rewrites the rectangle it is given, so the measuring works on a copy.
            TRect calc = inner;
            const Integer h = ::DrawText(C, It.Text, -1, calc, f | DT_CALCRECT);
            const Integer room = (inner.Bottom - inner.Top) - h;
            // With 40 pixels inside and a text 24 high, room is 16: centred text moves down 8,
            // bottom text 16. A text taller than the box stays at the top, so its beginning
            // remains visible.
            if (room > 0)
                inner.Top += It.VAlignment == vaCenter ? room / 2 : room;
        }
        ::DrawText(C, It.Text, -1, inner, f);
    }
    DrawFrame(C, It);
}

void DrawPicture(const TfrPreparedItem &It, TCanvas *C) {
    FillBounds(C, It.Bounds, It.FillColor);
    QPainter *p = C->Painter();
    if (p && !It.Picture.isNull()) {
        const QRect box = RectToQRect(It.Bounds);
        // Without Stretch the picture keeps its own size at the box's top-left corner, and the
        // clip below cuts what sticks out.
        QRect target(box.topLeft(), It.Picture.size());
        if (It.Stretch) {
            target = box;
            if (It.KeepAspect) {
                // A 200 x 100 picture in a 100 x 100 box becomes 100 x 50 and starts 25 pixels
                // below the top.
                const QSize s = It.Picture.size().scaled(box.size(), Qt::KeepAspectRatio);
                target = QRect(box.left() + (box.width() - s.width()) / 2, box.top() + (box.height() - s.height()) / 2,
                               s.width(), s.height());
            }
        }
        // The saved state keeps this clip and the smoothing away from the items painted next.
        // Intersecting leaves the page's own clip in force.
        p->save();
        p->setClipRect(box, Qt::IntersectClip);
        p->setRenderHint(QPainter::SmoothPixmapTransform);
        p->drawImage(target, It.Picture);
        p->restore();
    }
    DrawFrame(C, It);
}

void SetPen(TCanvas *C, const TfrPreparedItem &It) {
    C->Pen()->SetStyle(psSolid);
    C->Pen()->SetColor(It.FrameColor);
    // A width of 0 still gives a line of one pixel here, whereas DrawFrame draws nothing for it.
    C->Pen()->SetWidth(std::max(1, It.FrameWidth));
}

void DrawLine(const TfrPreparedItem &It, TCanvas *C) {
    SetPen(C, It);
    const TRect &r = It.Bounds;
    C->MoveTo(r.Left, r.Top);
    C->LineTo(r.Right, r.Bottom);
}

void DrawShape(const TfrPreparedItem &It, TCanvas *C) {
    SetPen(C, It);
    if (It.FillColor == clNone) {
        // The canvas is shared by the page's items, so the brush has to be cleared here, or the
        // colour of an earlier item would fill the shape.
        C->Brush()->SetStyle(bsClear);
    } else {
        C->Brush()->SetStyle(bsSolid);
        C->Brush()->SetColor(It.FillColor);
    }
    const TRect &r = It.Bounds;
    switch (It.ShapeType) {
    case skRectangle:
        C->Rectangle(r);
        break;
    case skRoundRectangle: {
        // The corner size is a quarter of the shorter side: 10 for a 100 x 40 shape. Below 16
        // pixels the minimum of 4 takes over.
        const Integer d = std::max(4, std::min(r.Right - r.Left, r.Bottom - r.Top) / 4);
        C->RoundRect(r.Left, r.Top, r.Right, r.Bottom, d, d);
        break;
    }
    case skEllipse:
        C->Ellipse(r);
        break;
    case skTriangle:
        // Right and Bottom lie just past the box, hence the 1 taken off to keep the base corners
        // inside.
        C->Polygon(
            {TPoint{(r.Left + r.Right) / 2, r.Top}, TPoint{r.Right - 1, r.Bottom - 1}, TPoint{r.Left, r.Bottom - 1}});
        break;
    }
}

} // namespace

// Coordinates are passed on in report pixels; the scaling to screen or paper is expected on the
// canvas's painter, as frRenderPage sets it.
void frRenderItem(const TfrPreparedReport &Doc, const TfrPreparedItem &Item, TCanvas *Canvas) {
    switch (Item.Kind) {
    case TfrItemKind::Text:
        DrawText(Doc, Item, Canvas);
        break;
    case TfrItemKind::Picture:
        DrawPicture(Item, Canvas);
        break;
    case TfrItemKind::Line:
        DrawLine(Item, Canvas);
        break;
    case TfrItemKind::Shape:
        DrawShape(Item, Canvas);
        break;
    }
}

void frRenderPage(const TfrPreparedReport &Doc, Integer PageIndex, TCanvas *Canvas, const TRect &Dest) {
    const TfrPreparedPage &page = Doc.Page(PageIndex);
    QPainter *p = Canvas->Painter();
    if (!p)
        return;
    const QRect dest = RectToQRect(Dest);
    p->save();
    p->fillRect(dest, Qt::white);
    // Dest is in the caller's coordinates, so the clip must be set before the painter is moved and
    // scaled.
    p->setClipRect(dest, Qt::IntersectClip);
    p->translate(dest.left(), dest.top());
    // A page 800 report pixels wide drawn into 1600 gets a factor of 2. Each axis has its own
    // factor, so a Dest of other proportions stretches the page.
    p->scale(double(dest.width()) / std::max(1, page.WidthPx()), double(dest.height()) / std::max(1, page.HeightPx()));
    // Items are painted in list order, so a later one covers an earlier one where they overlap.
    for (const TfrPreparedItem &it : page.Items)
        frRenderItem(Doc, it, Canvas);
    p->restore();
}

QImage frPageImage(const TfrPreparedReport &Doc, Integer PageIndex, double Scale) {
    const TfrPreparedPage &page = Doc.Page(PageIndex);
    // Sizes round to the nearest pixel (101 at scale 0.5 gives 51) and stay at least 1, since a
    // QImage without width or height is null and cannot be painted on.
    const int w = std::max(1, int(page.WidthPx() * Scale + 0.5)), h = std::max(1, int(page.HeightPx() * Scale + 0.5));
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter painter(&img);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing);
    TCanvas canvas;
    canvas.BeginPaint(&painter);
    frRenderPage(Doc, PageIndex, &canvas, TRect{0, 0, w, h});
    canvas.EndPaint();
    return img;
}

// Uses the same insets and wrapping flags as DrawText, so the result is the item height at which
// the text fits. Alignment is left out because it does not change the height. An empty text counts
// as the two insets alone, without a line.
Integer frTextHeight(const TFont *Font, const QString &Text, Integer Width, bool WordWrap) {
    if (Text.isEmpty())
        return 2 * frTextInsetY;
    TCanvas &c = MeasureCanvas();
    c.SetFont(const_cast<TFont *>(Font));
    TRect r{0, 0, std::max(1, Width - 2 * frTextInsetX), 0};
    const Integer h =
        ::DrawText(&c, Text, -1, r, DT_NOPREFIX | DT_EXPANDTABS | DT_CALCRECT | (WordWrap ? DT_WORDBREAK : 0));
    return h + 2 * frTextInsetY;
}

// ---------------------------------------------------------------------------------------------------------------
// Printing the prepared pages.
namespace {

// "1,3-5" -> the zero-based page indexes, in the order given; empty: every page.
std::vector<Integer> PageList(const QString &Numbers, Integer Count) {
    std::vector<Integer> out;
    const QString text = Numbers.trimmed();
    if (text.isEmpty()) {
        for (Integer i = 0; i < Count; ++i)
            out.push_back(i);
        return out;
    }
    // Empty parts are skipped, so "1,,3" means pages 1 and 3, and a text of commas alone gives an
    // empty list, for which nothing is printed.
    for (const QString &part : text.split(u',', Qt::SkipEmptyParts)) {
        const QStringList ends = part.split(u'-');
        bool ok1 = false, ok2 = false;
        const Integer a = ends.value(0).trimmed().toInt(&ok1);
        // A single number is a range from itself to itself and takes over the first conversion's
        // success flag.
        const Integer b = ends.size() > 1 ? ends.value(1).trimmed().toInt(&ok2) : (ok2 = ok1, a);
        // Refuses "0", "5-3", "1-2-3" and open ranges such as "3-", whose missing end does not
        // convert.
        if (!ok1 || !ok2 || ends.size() > 2 || a < 1 || b < a)
            throw EfrError(QStringLiteral("Неверно заданы номера страниц: %1").arg(Numbers));
        // The end is cut to the document: "3-9" of 4 pages gives indexes 2 and 3, and a range
        // starting past the last page adds nothing. Repeated pages stay repeated.
        for (Integer p = a; p <= std::min(b, Count); ++p)
            out.push_back(p - 1);
    }
    return out;
}

} // namespace

void TfrReport::PrintPreparedReport(const QString &PageNumbers, Integer Copies) {
    if (FPrepared->Empty() && !PrepareReport())
        return;
    // The list is read before the printer is touched, so a wrong one raises EfrError with the
    // printer's settings unchanged.
    const std::vector<Integer> pages = PageList(PageNumbers, FPrepared->PageCount());
    if (pages.empty())
        return;
    TPrinter *printer = Printer();
    printer->SetTitle(FPrepared->Title);
    // The copies are made here, page by page; the device is asked for one, or they would multiply.
    const Integer deviceCopies = printer->Copies();
    printer->SetCopies(1);
    // The destructor puts the device's copy count back on normal return and when an exception
    // leaves the method.
    struct Restore {
        TPrinter *P;
        Integer N;
        ~Restore() { P->SetCopies(N); }
    } restore{printer, deviceCopies};
    const auto layout = [&](Integer i) {
        const TfrPreparedPage &p = FPrepared->Page(i);
        const bool land = p.Orientation == poLandscape;
        // The page sizes are kept turned; the printer wants them portrait and the orientation beside.
        printer->SetOrientation(land ? poLandscape : poPortrait);
        // A landscape page kept as 297 x 210 is passed as 210 x 297.
        printer->SetPaperSize(land ? p.HeightMM : p.WidthMM, land ? p.WidthMM : p.HeightMM);
    };
    // The first page's layout is set before the document begins; later pages get theirs just
    // before NewPage.
    layout(pages.front());
    printer->BeginDoc();
    try {
        bool first = true;
        // A count below 1 still prints once. Whole sets follow each other: pages 1 and 2 in two
        // copies come out as 1, 2, 1, 2.
        for (Integer copy = 0; copy < std::max(1, Copies); ++copy)
            for (Integer i : pages) {
                if (!first) {
                    layout(i);
                    printer->NewPage();
                }
                first = false;
                frRenderPage(*FPrepared, i, printer->Canvas(),
                             TRect{0, 0, printer->PageWidth(), printer->PageHeight()});
            }
    } catch (...) {
        // A failure while painting cancels the job instead of ending it normally, and the caller
        // still receives the exception.
        printer->Abort();
        throw;
    }
    printer->EndDoc();
}
