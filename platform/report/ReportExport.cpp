// Export filters: the registry, ExportTo's temporary file, HTML and RTF.
#include "platform/report/ReportExport.h"

#include "platform/classes/Streams.h"
#include "platform/report/ReportPrepared.h"
#include "platform/report/ReportRender.h"
#include "platform/rtl/Cp1251.h"
#include "platform/vcl/RtfText.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringConverter>
#include <algorithm>

QV_UNIT(FR_Export)

namespace {
// The list is a local static, created on first use, so a filter constructed during static
// initialisation already finds it. It holds plain pointers and owns none of them: the filter's
// constructor adds the entry and its destructor takes it out.
std::vector<TfrExportFilter *> &FilterList() {
    static std::vector<TfrExportFilter *> list;
    return list;
}

// HexRgb gives "#rrggbb" without alpha, a form CSS accepts directly.
QString CssColor(TColor C) {
    const QColor q = ColorToQColor(C);
    return q.name(QColor::HexRgb);
}

// Escapes text for both element content and quoted attributes. Carriage returns are dropped and
// line feeds become <br>, so "a\r\nb" gives "a<br>b" with a single break, and no raw line feed is
// left for white-space:pre-wrap to show as a second one.
QString HtmlEscape(const QString &S) {
    QString out;
    out.reserve(S.size() + 8);
    for (const QChar c : S) {
        switch (c.unicode()) {
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\r':
            break;
        case '\n':
            out += QLatin1String("<br>");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A font name from a template inside a style attribute: nothing that could end the name, the property or the
// attribute.
QString CssFontName(const QString &Name) {
    QString out;
    for (const QChar c : Name)
        if (!QStringLiteral("'\"\\;<>&{}").contains(c) && c.unicode() >= 0x20)
            out += c;
    return out;
}

// Encodes in memory because the two exporters need the bytes differently: HTML writes them to a
// file, RTF turns them into hex. Both check for a null image before calling.
QByteArray PngBytes(const QImage &Img) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    Img.save(&buf, "PNG");
    return bytes;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
QV_PUBLISHED(TfrExportFilter) {
    P.Bool("ShowDialog", &TfrExportFilter::ShowDialog, &TfrExportFilter::SetShowDialog, true);
}

TfrExportFilter::TfrExportFilter(TComponent *AOwner) : TComponent(AOwner) {
    FilterList().push_back(this);
}

// remove shifts the remaining pointers down without changing their order, then erase cuts the
// tail. Without this step the list would keep a pointer to a destroyed filter.
TfrExportFilter::~TfrExportFilter() {
    auto &l = FilterList();
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

// This is the live list, not a copy. Creating or destroying a filter while looping over it
// invalidates the iterators.
const std::vector<TfrExportFilter *> &TfrExportFilter::Filters() {
    return FilterList();
}

void TfrReport::ExportTo(TfrExportFilter *Filter, const QString &FileName) {
    if (!Filter)
        throw EfrError(QStringLiteral("Не задан фильтр экспорта"));
    // Pages already prepared are exported as they stand; preparation runs only when there are
    // none. If it returns false, for instance after a cancelled dialog page, the function ends
    // without an exception and without touching the target file.
    if (FPrepared->Empty() && !PrepareReport())
        return;
    const QFileInfo target(FileName);
    // The temporary file lies in the target's own folder, so the final rename stays on one volume.
    // The report's address in the name keeps two report objects in this process from writing to
    // the same temporary file.
    const QString temp =
        target.absoluteDir().filePath(QStringLiteral(".%1.%2.tmp").arg(target.fileName()).arg(quintptr(this)));
    // Whatever the filter throws, the partial file is deleted and the same exception goes on to
    // the caller. Removing a file that was never created just returns false.
    try {
        Filter->WriteDocument(*FPrepared, temp, target.absoluteFilePath());
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
    // The previous file stays until the new one is whole.
    if (QFile::exists(target.absoluteFilePath()) && !QFile::remove(target.absoluteFilePath())) {
        QFile::remove(temp);
        throw EfrError(QStringLiteral("Не удалось заменить файл %1").arg(FileName));
    }
    // QFile::rename does not overwrite an existing file, which is why the old target has to be
    // deleted first.
    if (!QFile::rename(temp, target.absoluteFilePath())) {
        QFile::remove(temp);
        throw EfrError(QStringLiteral("Не удалось записать файл %1").arg(FileName));
    }
}

namespace {
// Throws unless every byte was accepted. The flush matters because QFile buffers its writes: a
// full disk may show up only there, and the destructor's close could not report it.
void WriteWhole(const QString &Path, const QByteArray &Bytes) {
    QFile f(Path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(Bytes) != Bytes.size() || !f.flush())
        throw EfrError(QStringLiteral("Не удалось записать файл %1").arg(Path));
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
QV_CLASS_IMPL(TfrHTML2Export)

void TfrHTML2Export::WriteDocument(const TfrPreparedReport &Doc, const QString &Path, const QString &Target) {
    // The folder takes its name from the final file, since Path is only temporary.
    // completeBaseName cuts just the last extension: "a.b.html" gives "a.b_files".
    const QFileInfo ti(Target);
    const QString folderName = ti.completeBaseName() + QStringLiteral("_files");
    const QString folder = ti.absoluteDir().filePath(folderName);
    Integer pictures = 0;
    QString html;
    html.reserve(1 << 16);
    // Every div inside a page is absolutely positioned against that page, so items need only their
    // own coordinates. With border-box the stated width and height include border and padding.
    html += QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
                           "<style>\nbody{background:#808080;margin:0;padding:8px}\n"
                           ".page{position:relative;background:#fff;margin:0 auto 8px auto;overflow:hidden}\n"
                           ".page div{position:absolute;box-sizing:border-box;overflow:hidden;white-space:pre-wrap}\n"
                           "</style>\n</head>\n<body>\n")
                .arg(HtmlEscape(Doc.Title));
    for (Integer p = 0; p < Doc.PageCount(); ++p) {
        const TfrPreparedPage &page = Doc.Page(p);
        html += QStringLiteral("<div class=\"page\" id=\"page%1\" style=\"width:%2px;height:%3px\">\n")
                    .arg(p + 1)
                    .arg(page.WidthPx())
                    .arg(page.HeightPx());
        for (const TfrPreparedItem &it : page.Items) {
            const TRect &r = it.Bounds;
            // A framed box grows by the frame so that its borders sit on its edges, as the renderer draws them.
            const bool framed = it.Kind == TfrItemKind::Text && !it.Frame.Empty() && it.FrameWidth > 0;
            // Half of the growth goes to the left and top, rounded down. With a frame of 3 and an
            // item from 10 to 110, off is 1 and the box runs from 9 with a width of 103. Unframed
            // items keep their bounds, but at least one pixel each way.
            const int grow = framed ? it.FrameWidth : 0, off = grow / 2;
            QString style = QStringLiteral("left:%1px;top:%2px;width:%3px;height:%4px")
                                .arg(r.Left - off)
                                .arg(r.Top - off)
                                .arg(std::max(1, r.Right - r.Left + grow))
                                .arg(std::max(1, r.Bottom - r.Top + grow));
            if (it.FillColor != clNone && it.Kind != TfrItemKind::Line)
                style += QStringLiteral(";background:%1").arg(CssColor(it.FillColor));
            const QString border = QStringLiteral("%1px solid %2").arg(it.FrameWidth).arg(CssColor(it.FrameColor));
            switch (it.Kind) {
            case TfrItemKind::Text: {
                if (it.Frame.Contains(frLeft))
                    style += ";border-left:" + border;
                if (it.Frame.Contains(frTop))
                    style += ";border-top:" + border;
                if (it.Frame.Contains(frRight))
                    style += ";border-right:" + border;
                if (it.Frame.Contains(frBottom))
                    style += ";border-bottom:" + border;
                const TFont *f = Doc.Font(it.Font);
                // QFont::pixelSize is -1 for a font sized in points; 13 pixels is used then.
                style += QStringLiteral(";padding:%1px %2px;font-family:'%3';font-size:%4px;color:%5")
                             .arg(frTextInsetY)
                             .arg(frTextInsetX)
                             .arg(CssFontName(f->Name()))
                             .arg(std::abs(f->QtFont().pixelSize() > 0 ? f->QtFont().pixelSize() : 13))
                             .arg(CssColor(f->Color()));
                if (f->Style().Contains(fsBold))
                    style += QLatin1String(";font-weight:bold");
                if (f->Style().Contains(fsItalic))
                    style += QLatin1String(";font-style:italic");
                // Both decorations go into one property, because a second text-decoration
                // declaration would replace the first.
                if (f->Style().Contains(fsUnderline) || f->Style().Contains(fsStrikeOut))
                    style += QStringLiteral(";text-decoration:%1%2")
                                 .arg(f->Style().Contains(fsUnderline) ? "underline " : "")
                                 .arg(f->Style().Contains(fsStrikeOut) ? "line-through" : "");
                if (it.Alignment == taRightJustify)
                    style += QLatin1String(";text-align:right");
                else if (it.Alignment == taCenter)
                    style += QLatin1String(";text-align:center");
                if (!it.WordWrap)
                    style += QLatin1String(";white-space:pre");
                // The two-argument form of arg substitutes in one pass, so a "%1" in the report's
                // own text is left as it is.
                html += QStringLiteral("<div style=\"%1\">%2</div>\n").arg(style, HtmlEscape(it.Text));
                break;
            }
            case TfrItemKind::Picture: {
                // A missing image still gives an empty box, so its background colour remains
                // visible.
                if (it.Picture.isNull()) {
                    html += QStringLiteral("<div style=\"%1\"></div>\n").arg(style);
                    break;
                }
                // The folder is created when the first real picture comes up, so a report without
                // pictures leaves none behind. The counter runs through the whole document, not
                // per page, which keeps file names unique: 1.png, 2.png and so on.
                if (pictures == 0 && !QDir().mkpath(folder))
                    throw EfrError(QStringLiteral("Не удалось создать папку %1").arg(folder));
                const QString name = QStringLiteral("%1.png").arg(++pictures);
                WriteWhole(QDir(folder).filePath(name), PngBytes(it.Picture));
                const QString fit = it.Stretch ? (it.KeepAspect ? "contain" : "fill") : "none";
                // The source is relative to the document, so the HTML file and its folder can be
                // moved together. An unstretched picture keeps its own size at the top left and is
                // clipped by the box.
                html += QStringLiteral("<div style=\"%1\"><img src=\"%2/%3\" alt=\"\" "
                                       "style=\"width:100%;height:100%;object-fit:%4;object-position:%5\"></div>\n")
                            .arg(style, HtmlEscape(folderName), name, fit,
                                 it.Stretch ? QStringLiteral("center") : QStringLiteral("left top"));
                break;
            }
            case TfrItemKind::Line: {
                const bool horizontal = r.Bottom == r.Top;
                const bool vertical = r.Right == r.Left;
                // A straight line becomes a filled div whose thin side is the frame width, at
                // least 1. A horizontal line from 10 to 110 with width 0 comes out 100 by 1
                // pixels.
                if (horizontal || vertical) {
                    html += QStringLiteral("<div style=\"left:%1px;top:%2px;width:%3px;height:%4px;background:%5\">"
                                           "</div>\n")
                                .arg(r.Left)
                                .arg(r.Top)
                                .arg(horizontal ? r.Right - r.Left : std::max(1, it.FrameWidth))
                                .arg(vertical ? r.Bottom - r.Top : std::max(1, it.FrameWidth))
                                .arg(CssColor(it.FrameColor));
                } else {
                    // The stylesheet positions only div elements, so the svg carries its own
                    // position. The line runs from the top left to the bottom right corner, and %3
                    // and %4 each fill two places.
                    html += QStringLiteral("<svg style=\"position:absolute;left:%1px;top:%2px\" width=\"%3\" "
                                           "height=\"%4\"><line x1=\"0\" y1=\"0\" x2=\"%3\" y2=\"%4\" stroke=\"%5\" "
                                           "stroke-width=\"%6\"/></svg>\n")
                                .arg(r.Left)
                                .arg(r.Top)
                                .arg(r.Right - r.Left)
                                .arg(r.Bottom - r.Top)
                                .arg(CssColor(it.FrameColor))
                                .arg(std::max(1, it.FrameWidth));
                }
                break;
            }
            case TfrItemKind::Shape: {
                // The box was not grown for shapes, so with border-box the outline lies inside the
                // item's bounds.
                style += ";border:" + border;
                if (it.ShapeType == skEllipse)
                    style += QLatin1String(";border-radius:50%");
                else if (it.ShapeType == skRoundRectangle)
                    style += QLatin1String(";border-radius:8px");
                html += QStringLiteral("<div style=\"%1\"></div>\n").arg(style);
                break;
            }
            }
        }
        html += QLatin1String("</div>\n");
    }
    html += QLatin1String("</body>\n</html>\n");
    // The encoding must match the utf-8 charset declared in the head.
    WriteWhole(Path, html.toUtf8());
}

// ---------------------------------------------------------------------------------------------------------------
QV_CLASS_IMPL(TfrRtfAdvExport)

namespace {

// Text for RTF: 7-bit as is (with the control characters escaped), code page 1251 as \'hh, the rest as \uN with
// a '?' for readers that do not know it.
QByteArray RtfEscape(const QString &S) {
    QByteArray out;
    // Four bytes per character is what a code page letter needs in the \'hh form.
    out.reserve(S.size() * 4);
    for (qsizetype i = 0; i < S.size(); ++i) {
        const QChar c = S[i];
        const ushort u = c.unicode();
        if (u == '\r')
            continue;
        if (u == '\n') {
            // The space after \line and \tab ends the control word and is swallowed by the reader;
            // without it a following letter would become part of the word.
            out += "\\line ";
            continue;
        }
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
            continue;
        }
        if (u == '\t') {
            out += "\\tab ";
            continue;
        }
        if (u >= 0x20 && u < 0x80) {
            out += char(u);
            continue;
        }
        const QByteArray b = Cp1251Encode(QString(c));
        if (b.size() == 1 && b[0] != '?') {
            out += QByteArray("\\'") + QByteArray::number(uchar(b[0]), 16).rightJustified(2, '0');
            continue;
        }
        // A character outside the code page; a pair of surrogates gives two \u values, as RTF writes them.
        out += "\\u" + QByteArray::number(qint16(u)) + '?';
    }
    return out;
}

} // namespace

// The body is built before the header because colours are collected as items refer to them; the
// colour table is complete only after the last page. Fonts are gathered up front, by name, so
// entries differing only in size or style share one number.
QByteArray TfrRtfAdvExport::RtfText(const TfrPreparedReport &Doc) {
    // Fonts and colours used, in tables.
    QStringList fonts;
    std::vector<TColor> colors{clBlack};
    // Returns the one-based number of a colour in the table, adding it if new: black is 1, the
    // first other colour 2. Zero is the reader's automatic colour. Comparing as QColor lets two
    // TColor values that resolve to the same colour share an entry.
    const auto colorIndex = [&](TColor c) {
        const QColor q = ColorToQColor(c);
        for (size_t i = 0; i < colors.size(); ++i)
            if (ColorToQColor(colors[i]) == q)
                return Integer(i + 1);
        colors.push_back(c);
        return Integer(colors.size());
    };
    for (Integer i = 0; i < Doc.FontCount(); ++i)
        if (!fonts.contains(Doc.Font(i)->Name()))
            fonts << Doc.Font(i)->Name();
    // \deff0 in the header refers to font 0, so the table must never be empty.
    if (fonts.isEmpty())
        fonts << QStringLiteral("Arial");
    QByteArray body;
    body.reserve(1 << 16);
    for (Integer p = 0; p < Doc.PageCount(); ++p) {
        const TfrPreparedPage &page = Doc.Page(p);
        const int pw = Rtf::PixelsToTwips(page.WidthPx()), ph = Rtf::PixelsToTwips(page.HeightPx());
        // Margins are zero since every item is placed from the page's edges. \sectd first clears
        // the settings carried over from the previous section, such as landscape.
        body += "\\sectd\\pgwsxn" + QByteArray::number(pw) + "\\pghsxn" + QByteArray::number(ph) +
                "\\marglsxn0\\margrsxn0\\margtsxn0\\margbsxn0" +
                (page.Orientation == poLandscape ? QByteArray("\\lndscpsxn") : QByteArray()) + "\n";
        for (const TfrPreparedItem &it : page.Items) {
            const TRect &r = it.Bounds;
            const int x = Rtf::PixelsToTwips(r.Left), y = Rtf::PixelsToTwips(r.Top);
            // Straight lines have no extent in one direction; the lower bound of 15 twips, one
            // pixel at 96 dpi, keeps their frames from collapsing. The minus in \absh- below asks
            // for an exact height, where a positive number would be only a minimum.
            const int w = std::max(15, Rtf::PixelsToTwips(r.Right - r.Left));
            const int h = std::max(15, Rtf::PixelsToTwips(r.Bottom - r.Top));
            // A frame paragraph at its place on the page, exactly its height.
            QByteArray frame = "\\pard\\plain\\pvpg\\phpg\\posx" + QByteArray::number(x) + "\\posy" +
                               QByteArray::number(y) + "\\absw" + QByteArray::number(w) + "\\absh-" +
                               QByteArray::number(h);
            if (it.FillColor != clNone)
                frame += "\\cbpat" + QByteArray::number(colorIndex(it.FillColor));
            // Style, width and colour apply to the border side named just before them, so this
            // string is always appended after a side word such as \brdrl.
            const QByteArray brd = "\\brdrs\\brdrw" + QByteArray::number(Rtf::PixelsToTwips(it.FrameWidth)) +
                                   "\\brdrcf" + QByteArray::number(colorIndex(it.FrameColor));
            switch (it.Kind) {
            case TfrItemKind::Text: {
                if (it.Frame.Contains(frLeft))
                    frame += "\\brdrl" + brd;
                if (it.Frame.Contains(frTop))
                    frame += "\\brdrt" + brd;
                if (it.Frame.Contains(frRight))
                    frame += "\\brdrr" + brd;
                if (it.Frame.Contains(frBottom))
                    frame += "\\brdrb" + brd;
                const TFont *f = Doc.Font(it.Font);
                frame += it.Alignment == taRightJustify ? "\\qr" : it.Alignment == taCenter ? "\\qc" : "\\ql";
                const int pt = std::max(1, f->Size());
                // \fs counts half points, so a 10 point font is written as \fs20. The name is
                // always found, since all the document's fonts were entered above.
                frame += "\\f" + QByteArray::number(fonts.indexOf(f->Name())) + "\\fs" + QByteArray::number(pt * 2) +
                         "\\cf" + QByteArray::number(colorIndex(f->Color()));
                if (f->Style().Contains(fsBold))
                    frame += "\\b";
                if (f->Style().Contains(fsItalic))
                    frame += "\\i";
                if (f->Style().Contains(fsUnderline))
                    frame += "\\ul";
                if (f->Style().Contains(fsStrikeOut))
                    frame += "\\strike";
                // The space separates the last control word from the text. Without it, text "23"
                // after \cf1 would be read as \cf123.
                body += frame + ' ' + RtfEscape(it.Text) + "\\par\n";
                break;
            }
            case TfrItemKind::Picture: {
                body += frame + ' ';
                if (!it.Picture.isNull()) {
                    // \picw and \pich give the image's own pixels, the goal values its size on the
                    // page in twips, so the reader scales it to the item's box. Hex is the default
                    // form of \pict data.
                    const QByteArray png = PngBytes(it.Picture);
                    body += "{\\pict\\pngblip\\picw" + QByteArray::number(it.Picture.width()) + "\\pich" +
                            QByteArray::number(it.Picture.height()) + "\\picwgoal" + QByteArray::number(w) +
                            "\\pichgoal" + QByteArray::number(h) + "\n" + png.toHex() + "}";
                }
                body += "\\par\n";
                break;
            }
            case TfrItemKind::Line:
            case TfrItemKind::Shape:
                // Lines and shapes as the frame's edges: a straight line is the border of an empty frame.
                if (it.Kind == TfrItemKind::Shape)
                    frame += "\\box" + brd;
                else if (r.Top == r.Bottom)
                    frame += "\\brdrt" + brd;
                else
                    frame += "\\brdrl" + brd;
                body += frame + " \\par\n";
                break;
            }
        }
        // \sect closes a section and the next one starts a new page. It is left out after the last
        // page, which would otherwise be followed by an empty one.
        if (p + 1 < Doc.PageCount())
            body += "\\sect\n";
    }
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049\n{\\fonttbl";
    // The numbers follow the list order that indexOf used in the body. A semicolon ends a font
    // entry, so it is taken out of the name.
    for (qsizetype i = 0; i < fonts.size(); ++i)
        rtf +=
            "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset204 " + RtfEscape(QString(fonts[i]).remove(u';')) + ";}";
    // The semicolon straight after \colortbl is the empty entry 0, the automatic colour; this is
    // why colorIndex counts from 1.
    rtf += "}\n{\\colortbl;";
    for (TColor c : colors) {
        const QColor q = ColorToQColor(c);
        rtf += "\\red" + QByteArray::number(q.red()) + "\\green" + QByteArray::number(q.green()) + "\\blue" +
               QByteArray::number(q.blue()) + ';';
    }
    rtf += "}\n{\\info{\\title " + RtfEscape(Doc.Title) + "}}\n";
    rtf += body;
    rtf += "}\n";
    return rtf;
}

// The target name is not needed, because pictures are embedded in the text and nothing is written
// beside the document.
void TfrRtfAdvExport::WriteDocument(const TfrPreparedReport &Doc, const QString &Path, const QString &) {
    WriteWhole(Path, RtfText(Doc));
}

// This registers the classes only. A filter enters the list returned by Filters when an object of
// it is constructed.
void RegisterReportExportClasses() {
    RegisterClasses({TfrHTML2Export::ClassInfo(), TfrRtfAdvExport::ClassInfo(), TfrOLEExcelExport::ClassInfo()});
}
