// The .xlsx export: the prepared pages one below the other on one sheet, cells on the grid of the items' edges.
#include "platform/report/ReportExport.h"
#include "platform/report/ReportPrepared.h"

#include <QBuffer>
#include <QColor>
#include <QHash>
#include <algorithm>
#include <xlsxwriter.h>

// Lays prepared report pages out as one Excel sheet through libxlsxwriter. WriteDocument goes over
// the items twice: the first pass collects their edges as pixel positions, which, sorted and
// without duplicates, become the column and row boundaries; the second finds an item's edges again
// in those lists and writes it into the cells between them. Both passes have to accept the same
// kinds of items and use the same page offsets, or an edge looked up would not be in its list.
// Items that look alike share one cell format.
QV_CLASS_IMPL(TfrOLEExcelExport)

namespace {

// Packs the colour as 0xRRGGBB, the form libxlsxwriter takes: red 255, green 128, blue 0 gives
// 0xFF8000.
lxw_color_t XColor(TColor C) {
    const QColor q = ColorToQColor(C);
    return lxw_color_t((q.red() << 16) | (q.green() << 8) | q.blue());
}

// A binary search, so Edges must be sorted. The result is V's own index when V is in the list,
// otherwise that of the next larger edge.
Integer IndexOf(const std::vector<Integer> &Edges, Integer V) {
    return Integer(std::lower_bound(Edges.begin(), Edges.end(), V) - Edges.begin());
}

// std::unique drops just neighbouring duplicates, hence the sort first; IndexOf relies on the
// sorted order too.
void Unique(std::vector<Integer> &V) {
    std::sort(V.begin(), V.end());
    V.erase(std::unique(V.begin(), V.end()), V.end());
}

// Excel's limits; longer texts are cut, a report longer than the sheet raises.
constexpr Integer kMaxRows = 1048576, kMaxCols = 16384;
constexpr qsizetype kMaxText = 32767;

} // namespace

void TfrOLEExcelExport::WriteDocument(const TfrPreparedReport &Doc, const QString &Path, const QString &) {
    // The grid: every left and right edge a column boundary, every top and bottom a row boundary; pages stacked.
    std::vector<Integer> xs{0}, ys{0};
    // The top of each page on the stacked axis. With pages 1000 px high the second page starts at
    // 1000, and its item with Top 40 lies at 1040.
    std::vector<Integer> offsets;
    Integer y0 = 0;
    for (Integer p = 0; p < Doc.PageCount(); ++p) {
        const TfrPreparedPage &page = Doc.Page(p);
        offsets.push_back(y0);
        for (const TfrPreparedItem &it : page.Items) {
            if (it.Kind != TfrItemKind::Text && it.Kind != TfrItemKind::Picture)
                continue;
            xs.push_back(it.Bounds.Left);
            xs.push_back(it.Bounds.Right);
            ys.push_back(y0 + it.Bounds.Top);
            ys.push_back(y0 + it.Bounds.Bottom);
        }
        y0 += page.HeightPx();
    }
    Unique(xs);
    Unique(ys);
    // Checked before the workbook is created, so a report that is too large does not touch the
    // file.
    if (Integer(ys.size()) > kMaxRows || Integer(xs.size()) > kMaxCols)
        throw EfrError(QStringLiteral("Отчет не помещается на лист Excel"));

    const QByteArray path = Path.toUtf8();
    lxw_workbook_options options{};
    // Items come in page order, not row by row, and merges reach over several rows; constant
    // memory mode would lose cells in rows already passed.
    options.constant_memory = LXW_FALSE;
    lxw_workbook *wb = workbook_new_opt(path.constData(), &options);
    if (!wb)
        throw EfrError(QStringLiteral("Не удалось создать файл %1").arg(Path));
    // Closes the workbook when an exception leaves the function. W refers to wb itself, so setting
    // wb to nullptr switches this off.
    struct Closer {
        lxw_workbook *&W;
        ~Closer() {
            if (W)
                workbook_close(W);
        }
    } closer{wb};
    QByteArray title = Doc.Title.toUtf8();
    lxw_doc_properties props{};
    props.title = title.data();
    workbook_set_properties(wb, &props);
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    // Widths are in characters of about 7 px: edges 0 and 70 give 10. A report without items has
    // the single edge 0 and sets no column.
    for (size_t i = 0; i + 1 < xs.size(); ++i)
        worksheet_set_column(ws, lxw_col_t(i), lxw_col_t(i), std::max(0.1, (xs[i + 1] - xs[i]) / 7.0), nullptr);
    // Pixels at 96 dpi to points: 20 px become 15 points.
    for (size_t i = 0; i + 1 < ys.size(); ++i)
        worksheet_set_row(ws, lxw_row_t(i), (ys[i + 1] - ys[i]) * 0.75, nullptr);

    // Formats are few: one per distinct look.
    QHash<QString, lxw_format *> formats;
    const auto formatOf = [&](const TfrPreparedItem &it, int kind) {
        const TFont *f = Doc.Font(it.Font);
        // Whatever the format below takes from the item has to be in the key, or items that differ
        // in it would share the first one's format. The frame sides are packed as bits: left and
        // bottom give 1 + 8 = 9.
        const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                                .arg(it.Font)
                                .arg(int(it.Alignment))
                                .arg(int(it.VAlignment))
                                .arg(it.WordWrap)
                                .arg(qint64(it.FillColor))
                                .arg(it.Frame.Contains(frLeft) * 1 + it.Frame.Contains(frTop) * 2 +
                                     it.Frame.Contains(frRight) * 4 + it.Frame.Contains(frBottom) * 8)
                                .arg(qint64(it.FrameColor))
                                .arg(kind)
                                .arg(it.FrameWidth);
        if (lxw_format *fmt = formats.value(key))
            return fmt;
        lxw_format *fmt = workbook_add_format(wb);
        const QByteArray name = f->Name().toUtf8();
        format_set_font_name(fmt, name.constData());
        format_set_font_size(fmt, std::max(1, f->Size()));
        format_set_font_color(fmt, XColor(f->Color()));
        if (f->Style().Contains(fsBold))
            format_set_bold(fmt);
        if (f->Style().Contains(fsItalic))
            format_set_italic(fmt);
        if (f->Style().Contains(fsUnderline))
            format_set_underline(fmt, LXW_UNDERLINE_SINGLE);
        if (f->Style().Contains(fsStrikeOut))
            format_set_font_strikeout(fmt);
        format_set_align(fmt, it.Alignment == taRightJustify ? LXW_ALIGN_RIGHT
                              : it.Alignment == taCenter     ? LXW_ALIGN_CENTER
                                                             : LXW_ALIGN_LEFT);
        format_set_align(fmt, it.VAlignment == vaCenter   ? LXW_ALIGN_VERTICAL_CENTER
                              : it.VAlignment == vaBottom ? LXW_ALIGN_VERTICAL_BOTTOM
                                                          : LXW_ALIGN_VERTICAL_TOP);
        if (it.WordWrap)
            format_set_text_wrap(fmt);
        if (it.FillColor != clNone) {
            format_set_pattern(fmt, LXW_PATTERN_SOLID);
            format_set_bg_color(fmt, XColor(it.FillColor));
        }
        const uint8_t border = it.FrameWidth >= 2 ? LXW_BORDER_MEDIUM : LXW_BORDER_THIN;
        const lxw_color_t bc = XColor(it.FrameColor);
        if (it.Frame.Contains(frLeft)) {
            format_set_left(fmt, border);
            format_set_left_color(fmt, bc);
        }
        if (it.Frame.Contains(frTop)) {
            format_set_top(fmt, border);
            format_set_top_color(fmt, bc);
        }
        if (it.Frame.Contains(frRight)) {
            format_set_right(fmt, border);
            format_set_right_color(fmt, bc);
        }
        if (it.Frame.Contains(frBottom)) {
            format_set_bottom(fmt, border);
            format_set_bottom_color(fmt, bc);
        }
        // Kind 1 is a number and 2 a date; kind 0, text, keeps the default number format.
        if (kind == 1)
            format_set_num_format(fmt, "General");
        else if (kind == 2)
            format_set_num_format(fmt, "dd.mm.yyyy");
        formats.insert(key, fmt);
        return fmt;
    };

    std::vector<QByteArray> keep;
    for (Integer p = 0; p < Doc.PageCount(); ++p) {
        for (const TfrPreparedItem &it : Doc.Page(p).Items) {
            if (it.Kind != TfrItemKind::Text && it.Kind != TfrItemKind::Picture)
                continue;
            // The right edge is where the next column starts, hence the minus one. With xs {0, 50,
            // 120} an item from 50 to 120 gets c0 = 1 and c1 = 2 - 1 = 1, a single column.
            const Integer c0 = IndexOf(xs, it.Bounds.Left), c1 = IndexOf(xs, it.Bounds.Right) - 1;
            const Integer r0 = IndexOf(ys, offsets[size_t(p)] + it.Bounds.Top);
            const Integer r1 = IndexOf(ys, offsets[size_t(p)] + it.Bounds.Bottom) - 1;
            // An item without width or height has two equal edges, so its last index falls before
            // its first and there is no cell to fill.
            if (c1 < c0 || r1 < r0)
                continue;
            if (it.Kind == TfrItemKind::Picture) {
                if (it.Picture.isNull())
                    continue;
                QByteArray png;
                QBuffer buf(&png);
                buf.open(QIODevice::WriteOnly);
                it.Picture.save(&buf, "PNG");
                keep.push_back(png);
                lxw_image_options io{};
                // A picture 200 px wide in a box of 100 px gets the scale 0.5; std::max keeps the
                // divisor above zero.
                io.x_scale = double(it.Bounds.Right - it.Bounds.Left) / std::max(1, it.Picture.width());
                io.y_scale = double(it.Bounds.Bottom - it.Bounds.Top) / std::max(1, it.Picture.height());
                worksheet_insert_image_buffer_opt(ws, lxw_row_t(r0), lxw_col_t(c0),
                                                  reinterpret_cast<const unsigned char *>(keep.back().constData()),
                                                  size_t(keep.back().size()), &io);
                continue;
            }
            // A number stays a number and a date a date, when the memo showed one value alone.
            const TVarType vt = it.Value.Type();
            const bool number = VarIsNumeric(it.Value) && vt != varBoolean;
            const bool date = vt == varDate;
            lxw_format *fmt = formatOf(it, number ? 1 : date ? 2 : 0);
            const QByteArray text = it.Text.left(kMaxText).toUtf8();
            // libxlsxwriter refuses to merge a single cell. The merge formats the whole range, and
            // the write below then fills its top left cell.
            if (r1 > r0 || c1 > c0)
                worksheet_merge_range(ws, lxw_row_t(r0), lxw_col_t(c0), lxw_row_t(r1), lxw_col_t(c1), "", fmt);
            // The value itself is written, not the memo's text, so Excel can calculate with it. An
            // empty text in a single cell still writes a blank to keep fill and frame; a merged
            // range already has them.
            if (number || date)
                worksheet_write_number(ws, lxw_row_t(r0), lxw_col_t(c0), it.Value.AsDouble(), fmt);
            else if (!text.isEmpty())
                worksheet_write_string(ws, lxw_row_t(r0), lxw_col_t(c0), text.constData(), fmt);
            else if (r1 == r0 && c1 == c0)
                worksheet_write_blank(ws, lxw_row_t(r0), lxw_col_t(c0), fmt);
        }
    }
    // workbook_close frees the workbook even when it fails, so wb is cleared first; otherwise
    // closer would close it a second time.
    lxw_workbook *w = wb;
    wb = nullptr;
    const lxw_error err = workbook_close(w);
    if (err != LXW_NO_ERROR)
        throw EfrError(
            QStringLiteral("Не удалось записать файл %1: %2").arg(Path, QString::fromUtf8(lxw_strerror(err))));
}
