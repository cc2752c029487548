/*
 * Implements a set of Win32 GDI drawing calls on top of a canvas object (the HDC) that paints
 * through a QPainter. Brushes are small values wrapping a QBrush. Most fills end in the canvas's
 * FillQRect, text ends in its DrawTextAt, and clipping works directly on the painter. Edges,
 * buttons, arrows and check marks are built from one-pixel fills in system colours, with
 * DrawFrameControl choosing a helper that relies on DrawEdge or on the painter. Calls that paint
 * fail quietly when there is no canvas or no active painter, while measuring and attribute calls
 * need only the canvas. SaveDC and RestoreDC share one list of saved states across canvases and
 * must be paired in stack order on the same painter.
 */
#include "platform/vcl/WinDraw.h"

#include <QFontMetrics>
#include <QPainterPath>

#include <algorithm>
#include <vector>

// ---------------------------------------------------------------------------------------------------------------
// Brushes.

HBRUSH CreateSolidBrush(COLORREF Color) {
    return HBRUSH{QBrush(ColorToQColor(TColor(Color)))};
}

// The hatch number indexes the style table directly, so the order of the table is part of the
// interface. A number outside 0 to 5 gives a solid brush of the same colour, not a failure.
HBRUSH CreateHatchBrush(int Hatch, COLORREF Color) {
    static const Qt::BrushStyle styles[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                            Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    const Qt::BrushStyle s = Hatch >= 0 && Hatch < 6 ? styles[Hatch] : Qt::SolidPattern;
    return HBRUSH{QBrush(ColorToQColor(TColor(Color)), s)};
}

// A null or empty bitmap gives a default HBRUSH, so the caller gets a brush value in either case
// and has no error to test.
HBRUSH CreatePatternBrush(TBitmap *Bitmap) {
    if (!Bitmap || Bitmap->Empty())
        return HBRUSH{};
    return HBRUSH{QBrush(Bitmap->Image())};
}

HBRUSH GetSysColorBrush(int Index) {
    return HBRUSH{QBrush(ColorToQColor(TColor(GetSysColor(Index))))};
}

// The result is built from the brush's current QBrush at the time of the call, and a null Brush
// gives a default HBRUSH.
HBRUSH BrushHandle(const TBrush *Brush) {
    return Brush ? HBRUSH{Brush->QtBrush()} : HBRUSH{};
}

// An HBRUSH holds its QBrush by value and cleans up with its own destructor, so there is nothing
// to free here. The call exists so that Win32-style create and delete pairs keep working, and it
// succeeds for every brush.
bool DeleteObject(const HBRUSH &) {
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Rectangles.

Integer FillRect(HDC DC, const TRect &Rect, const HBRUSH &Brush) {
    if (!DC || !DC->Painter())
        return 0;
    DC->FillQRect(RectToQRect(Rect), Brush.Brush);
    return 1;
}

// Draws a frame one pixel thick just inside the rectangle, from up to four fills. An empty or
// reversed rectangle draws nothing and returns 0.
Integer FrameRect(HDC DC, const TRect &Rect, const HBRUSH &Brush) {
    if (!DC || !DC->Painter() || Rect.Right <= Rect.Left || Rect.Bottom <= Rect.Top)
        return 0;
    const int w = Rect.Right - Rect.Left, h = Rect.Bottom - Rect.Top;
    DC->FillQRect(QRect(Rect.Left, Rect.Top, w, 1), Brush.Brush);
    // A frame one pixel high has the same row at top and bottom, so the second fill is left out.
    if (h > 1)
        DC->FillQRect(QRect(Rect.Left, Rect.Bottom - 1, w, 1), Brush.Brush);
    // The sides skip the top and bottom rows, so no pixel is filled twice, which would show with a
    // translucent brush. A 5 by 4 frame takes 5 + 5 pixels for the rows and 2 + 2 for the sides.
    if (h > 2) {
        DC->FillQRect(QRect(Rect.Left, Rect.Top + 1, 1, h - 2), Brush.Brush);
        if (w > 1)
            DC->FillQRect(QRect(Rect.Right - 1, Rect.Top + 1, 1, h - 2), Brush.Brush);
    }
    return 1;
}

bool InvertRect(HDC DC, const TRect &Rect) {
    if (!DC || !DC->Painter())
        return false;
    // The inversion comes from the mode pmNot. The white brush is there because the fill needs
    // one.
    DC->FillQRect(NormalRectToQRect(Rect), QBrush(Qt::white), pmNot);
    return true;
}

bool DrawFocusRect(HDC DC, const TRect &Rect) {
    if (!DC)
        return false;
    DC->DrawFocusRect(Rect);
    return true;
}

bool PatBlt(HDC DC, Integer X, Integer Y, Integer Width, Integer Height, Cardinal Rop) {
    if (!DC || !DC->Painter())
        return false;
    // A negative Width or Height puts the far corner before X or Y, which is why this goes through
    // NormalRectToQRect and not RectToQRect as in FillRect.
    const QRect r = NormalRectToQRect(TRect{X, Y, X + Width, Y + Height});
    // Handles the raster operations that need no source picture. Any other code returns false with
    // nothing drawn.
    switch (Rop) {
    case PATCOPY:
        DC->FillQRect(r, DC->Brush()->QtBrush());
        return true;
    case PATINVERT:
        DC->FillQRect(r, DC->Brush()->QtBrush(), pmXor);
        return true;
    case DSTINVERT:
        DC->FillQRect(r, QBrush(Qt::white), pmNot);
        return true;
    case BLACKNESS:
        DC->FillQRect(r, QBrush(Qt::black));
        return true;
    case WHITENESS:
        DC->FillQRect(r, QBrush(Qt::white));
        return true;
    default:
        return false;
    }
}

bool StretchBlt(HDC Dest, Integer X, Integer Y, Integer Width, Integer Height, HDC Src, Integer XSrc, Integer YSrc,
                Integer WidthSrc, Integer HeightSrc, Cardinal Rop) {
    if (!Dest || !Dest->Painter())
        return false;
    // The raster operation travels as the canvas's copy mode, which is a lasting property, so the
    // old value is put back after the copy. Otherwise later copies by the program would use this
    // operation.
    const TCopyMode old = Dest->CopyMode();
    Dest->SetCopyMode(TCopyMode(Rop));
    // Without a source canvas the destination serves as its own source, so the source rectangle is
    // then read from Dest.
    Dest->CopyRect(TRect{X, Y, X + Width, Y + Height}, Src ? Src : Dest,
                   TRect{XSrc, YSrc, XSrc + WidthSrc, YSrc + HeightSrc});
    Dest->SetCopyMode(old);
    return true;
}

bool BitBlt(HDC Dest, Integer X, Integer Y, Integer Width, Integer Height, HDC Src, Integer XSrc, Integer YSrc,
            Cardinal Rop) {
    // Source and destination get the same size, so the shared code copies without scaling.
    return StretchBlt(Dest, X, Y, Width, Height, Src, XSrc, YSrc, Width, Height, Rop);
}

// ---------------------------------------------------------------------------------------------------------------
// Clipping.

namespace {
// Gives the area that can be painted, in the painter's logical coordinates. A painter with no clip
// must count as fully visible, so the device's rectangle is mapped back through the inverse
// transform. With a 100 by 50 device and an origin moved by (10, 20), the result starts at (-10,
// -20) and is 100 by 50. A missing device gives an empty region.
QRegion CurrentClip(QPainter *P) {
    if (P->hasClipping())
        return P->clipRegion();
    const QPaintDevice *d = P->device();
    return QRegion(P->deviceTransform().inverted().mapRect(QRect(0, 0, d ? d->width() : 0, d ? d->height() : 0)));
}
// Translates a region to the Win32 result codes: no area, exactly one rectangle, or several.
Integer RegionKind(const QRegion &R) {
    if (R.isEmpty())
        return NULLREGION;
    return R.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
} // namespace

bool RectVisible(HDC DC, const TRect &Rect) {
    QPainter *p = DC ? DC->Painter() : nullptr;
    if (!p)
        return false;
    return CurrentClip(p).intersects(NormalRectToQRect(Rect));
}

Integer ExcludeClipRect(HDC DC, Integer Left, Integer Top, Integer Right, Integer Bottom) {
    QPainter *p = DC ? DC->Painter() : nullptr;
    if (!p)
        return RGN_ERROR;
    // Right and Bottom are exclusive, but a QRect made of two points includes its second point,
    // hence the minus one. Left 10 and Right 20 exclude the columns 10 to 19.
    const QRegion r = CurrentClip(p).subtracted(QRegion(QRect(QPoint(Left, Top), QPoint(Right - 1, Bottom - 1))));
    // The new region already contains the effect of the old clip, so it replaces it. This also
    // switches clipping on for a painter that had none.
    p->setClipRegion(r);
    return RegionKind(r);
}

Integer IntersectClipRect(HDC DC, Integer Left, Integer Top, Integer Right, Integer Bottom) {
    QPainter *p = DC ? DC->Painter() : nullptr;
    if (!p)
        return RGN_ERROR;
    // This QRect form takes a size, so the exclusive right and bottom need no correction here,
    // unlike in ExcludeClipRect.
    const QRegion r = CurrentClip(p).intersected(QRegion(QRect(Left, Top, Right - Left, Bottom - Top)));
    p->setClipRegion(r);
    return RegionKind(r);
}

Integer GetClipBox(HDC DC, TRect &Rect) {
    QPainter *p = DC ? DC->Painter() : nullptr;
    if (!p)
        return RGN_ERROR;
    const QRegion r = CurrentClip(p);
    // Rect is written only when there is a painter, so after RGN_ERROR the caller's value is
    // unchanged.
    Rect = QRectToRect(r.boundingRect());
    return RegionKind(r);
}

Integer SelectClipRect(HDC DC, const TRect *Rect) {
    QPainter *p = DC ? DC->Painter() : nullptr;
    if (!p)
        return RGN_ERROR;
    // A null rectangle switches clipping off, making the whole device paintable again. That is
    // reported as one simple region.
    if (!Rect) {
        p->setClipping(false);
        return SIMPLEREGION;
    }
    // Replaces the clip in force and does not intersect with it, so this call can widen the
    // paintable area. IntersectClipRect can only narrow it.
    p->setClipRect(RectToQRect(*Rect));
    return RegionKind(QRegion(RectToQRect(*Rect)));
}

namespace {
// One saved level of a canvas. It holds the attributes that live in the canvas and its pen, which
// QPainter's own save knows nothing about. The painter's state is saved beside it on the painter's
// stack.
struct SavedState {
    HDC DC;
    TColor TextColor, BkColor;
    int BkMode;
    QPoint BrushOrigin;
    TPenMode Mode;
    // The painter generation at the time of saving. RestoreDC compares it to tell whether the
    // canvas still paints with the painter on which save was called.
    Integer Generation;
};
// One list for all canvases, in order of saving, with the entries of different canvases mixed.
// Code that uses it must therefore filter by DC. An entry stays until RestoreDC removes it.
std::vector<SavedState> &SavedStates() {
    static std::vector<SavedState> s;
    return s;
}
} // namespace

Integer SaveDC(HDC DC) {
    QPainter *p = DC ? DC->Painter() : nullptr;
    if (!p)
        return 0;
    // The painter's save and the list entry belong together: RestoreDC undoes one for the other. A
    // return before this point leaves both untouched.
    p->save();
    SavedStates().push_back({DC, DC->TextColor(), DC->BkColor(), DC->BkMode(), DC->BrushOrigin(), DC->Pen()->Mode(),
                             DC->PainterGeneration()});
    // The returned number is the depth for this canvas alone, counted from 1, and is what
    // RestoreDC accepts as a positive level. If A is saved, then B, then A again, the results are
    // 1, 1 and 2.
    int n = 0;
    for (const SavedState &s : SavedStates())
        if (s.DC == DC)
            ++n;
    return n;
}

bool RestoreDC(HDC DC, Integer SavedDC) {
    QPainter *p = DC ? DC->Painter() : nullptr;
    if (!p)
        return false;
    auto &all = SavedStates();
    // Positions of this canvas's entries in the shared list, in rising order, so the last one is
    // its latest save.
    std::vector<size_t> mine;
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].DC == DC)
            mine.push_back(i);
    if (mine.empty())
        return false;
    // -1 is the latest; a positive number names the level to return to (that level and later ones are dropped).
    size_t keep = SavedDC < 0 ? mine.size() - std::min<size_t>(mine.size(), size_t(-SavedDC)) : size_t(SavedDC - 1);
    // keep is the position in mine of the oldest level to undo. With three levels, -1 and 3 both
    // give 2 and undo one level, while 1 gives 0 and undoes all three. -5 is capped at three
    // levels and also gives 0. Level 4 gives 3 and is refused, and 0 is refused by its own test.
    if (SavedDC == 0 || keep >= mine.size())
        return false;
    // Runs from the latest level down, because the painter's stack must be popped in reverse
    // order. It also means that each erase touches only list positions above those still to be
    // visited, so the remaining indices in mine stay valid. The decrement inside the test lets the
    // loop reach 0 with an unsigned counter.
    for (size_t k = mine.size(); k-- > keep;) {
        const SavedState s = all[mine[k]];
        all.erase(all.begin() + std::ptrdiff_t(mine[k]));
        // A painter begun after the save has no matching entry on its stack, and popping it would
        // undo a save made by someone else or none at all. The attributes below belong to the
        // canvas and are restored in either case.
        if (s.Generation == DC->PainterGeneration())
            p->restore();
        // Each level overwrites what the previous one set, so the values that remain are those of
        // the oldest level undone.
        DC->SetTextColor(s.TextColor);
        DC->SetBkColor(s.BkColor);
        DC->SetBkMode(s.BkMode);
        DC->SetBrushOrigin(s.BrushOrigin);
        DC->Pen()->SetMode(s.Mode);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Text.

TTextMetric FontTextMetrics(const TFont *Font) {
    // Without a font the caller receives a default-constructed record.
    TTextMetric tm;
    if (!Font)
        return tm;
    const QFont &f = Font->QtFont();
    const QFontMetrics fm(f);
    tm.tmAscent = fm.ascent();
    tm.tmDescent = fm.descent();
    // The height is ascent plus descent and leaves out the gap between lines, which is reported
    // separately as external leading.
    tm.tmHeight = fm.ascent() + fm.descent();
    // The part of the height beyond the font's pixel size: ascent 13, descent 3 and pixel size 13
    // give 3. This counts on the font being sized in pixels, as QFont reports -1 for one sized in
    // points.
    tm.tmInternalLeading = std::max(0, tm.tmHeight - f.pixelSize());
    tm.tmExternalLeading = std::max(0, fm.leading());
    tm.tmAveCharWidth = fm.averageCharWidth();
    tm.tmMaxCharWidth = fm.maxWidth();
    // Only two weights are reported, following the bold style.
    tm.tmWeight = Font->Style().Contains(fsBold) ? 700 : 400;
    tm.tmOverhang = 0;
    tm.tmItalic = Font->Style().Contains(fsItalic) ? 1 : 0;
    tm.tmUnderlined = Font->Style().Contains(fsUnderline) ? 1 : 0;
    tm.tmStruckOut = Font->Style().Contains(fsStrikeOut) ? 1 : 0;
    // TMPF_FIXED_PITCH is set for variable-pitch fonts (the Win32 naming is reversed); TMPF_TRUETYPE 4.
    tm.tmPitchAndFamily = Byte((QFontInfo(f).fixedPitch() ? 0 : 1) | 4);
    tm.tmCharSet = Font->Charset();
    return tm;
}

bool GetTextMetrics(HDC DC, TTextMetric &Metrics) {
    if (!DC)
        return false;
    Metrics = FontTextMetrics(DC->Font());
    return true;
}

bool GetTextExtentPoint32(HDC DC, const QString &Text, Integer Count, TSize &Size) {
    if (!DC)
        return false;
    // A negative Count means the whole text. A Count beyond the end is harmless, as QString::left
    // then returns everything.
    Size = DC->TextExtent(Count < 0 ? Text : Text.left(Count));
    return true;
}

bool TextOut(HDC DC, Integer X, Integer Y, const QString &Text, Integer Count) {
    if (!DC || !DC->Painter())
        return false;
    // The null argument means no clip rectangle. The last argument asks for the background behind
    // the text, following the canvas's background mode.
    DC->DrawTextAt(X, Y, Count < 0 ? Text : Text.left(Count), nullptr, DC->BkMode() == OPAQUE);
    return true;
}

bool ExtTextOut(HDC DC, Integer X, Integer Y, Cardinal Options, const TRect *Rect, const QString &Text, Integer Count) {
    QPainter *p = DC ? DC->Painter() : nullptr;
    if (!p)
        return false;
    const QString s = Count < 0 ? Text : Text.left(Count);
    QRect r;
    if (Rect) {
        r = RectToQRect(*Rect);
        // The rectangle is filled before the text and whether or not there is any text, so an
        // empty string with ETO_OPAQUE works as a plain colour fill.
        if (Options & ETO_OPAQUE) {
            // The fill must cover what is below whatever raster mode the painter was left in, so
            // the composition mode is set for this fill only and then put back.
            p->save();
            p->setCompositionMode(QPainter::CompositionMode_SourceOver);
            p->fillRect(r, ColorToQColor(DC->BkColor()));
            p->restore();
        }
    }
    // U+202B and U+202C are the Unicode marks that open and close a right-to-left embedding. They
    // order the text from right to left without changing the painter's layout direction.
    const QString shown = (Options & ETO_RTLREADING) ? QChar(0x202B) + s + QChar(0x202C) : s;
    // The clip applies only when a rectangle is given together with ETO_CLIPPED. The background
    // behind the characters is left out when the rectangle has just been filled with the same
    // colour.
    DC->DrawTextAt(X, Y, shown, Rect && (Options & ETO_CLIPPED) ? &r : nullptr,
                   DC->BkMode() == OPAQUE && !(Rect && (Options & ETO_OPAQUE)));
    return true;
}

Integer SetBkMode(HDC DC, Integer Mode) {
    if (!DC)
        return 0;
    // The old mode is read before it is overwritten, as the caller gets it back to restore it
    // later. A missing canvas gives 0.
    const Integer old = DC->BkMode();
    DC->SetBkMode(Mode);
    return old;
}

Integer GetBkMode(HDC DC) {
    return DC ? DC->BkMode() : 0;
}

COLORREF SetTextColor(HDC DC, COLORREF Color) {
    if (!DC)
        return CLR_INVALID;
    // The previous colour is returned as a plain RGB value, so a symbolic system colour set on the
    // canvas comes back as the colour it stands for now.
    const COLORREF old = COLORREF(ColorToRGB(DC->TextColor()));
    DC->SetTextColor(TColor(Color));
    return old;
}

COLORREF GetTextColor(HDC DC) {
    return DC ? COLORREF(ColorToRGB(DC->TextColor())) : CLR_INVALID;
}

COLORREF SetBkColor(HDC DC, COLORREF Color) {
    if (!DC)
        return CLR_INVALID;
    const COLORREF old = COLORREF(ColorToRGB(DC->BkColor()));
    DC->SetBkColor(TColor(Color));
    return old;
}

COLORREF GetBkColor(HDC DC) {
    return DC ? COLORREF(ColorToRGB(DC->BkColor())) : CLR_INVALID;
}

// Removes the ampersands that mark a shortcut letter and reports where the marked letter lands in
// the result, or -1 if there is none. A doubled ampersand becomes one literal character, and a
// single one at the very end is dropped. If several letters are marked, the last wins: "Save &As
// && &Quit" becomes "Save As & Quit" with position 10. Underlined may be null.
QString StripMnemonics(const QString &Text, int *Underlined) {
    QString out;
    out.reserve(Text.size());
    int under = -1;
    for (int i = 0; i < Text.size(); ++i) {
        if (Text[i] == QLatin1Char('&')) {
            if (i + 1 < Text.size() && Text[i + 1] == QLatin1Char('&')) {
                out += QLatin1Char('&');
                ++i;
            } else if (i + 1 < Text.size()) {
                // The length so far is the index the next character will get, so the position is
                // right in the stripped text and not in the source.
                under = int(out.size());
            }
            continue;
        }
        out += Text[i];
    }
    if (Underlined)
        *Underlined = under;
    return out;
}

namespace {

// One line ready to draw. Whenever a step cuts or splits Text, the index must be moved with it or
// reset to -1, which means no underline.
struct TextLine {
    QString Text;
    int Underline = -1; // index into Text
};

// Replaces each tab with enough spaces to reach the next multiple of TabWidth pixels. TabWidth
// must be at least 1, as it is a divisor; DrawText makes sure of that.
QString ExpandTabs(const QString &S, const QFontMetrics &Fm, int TabWidth) {
    if (!S.contains(QLatin1Char('\t')))
        return S;
    QString out;
    for (QChar c : S) {
        if (c == QLatin1Char('\t')) {
            // The whole line so far is measured, including spaces already put in for earlier tabs,
            // so rounding to whole spaces does not add up from stop to stop.
            const int w = Fm.horizontalAdvance(out);
            // A position exactly on a stop moves on to the following one. With TabWidth 56, a
            // width of 30 goes to 56 and a width of 56 goes to 112.
            const int next = (w / TabWidth + 1) * TabWidth;
            // Filled with spaces up to the stop (to the nearest space width).
            const int space = std::max(1, Fm.horizontalAdvance(QLatin1Char(' ')));
            // Half a space is added so that the division rounds to the nearest count: from 30 to
            // 56 with spaces 7 wide it is (26 + 3) / 7 = 4. At least one space is used, so words
            // around a tab never join.
            int n = std::max(1, (next - w + space / 2) / space);
            out += QString(n, QLatin1Char(' '));
        } else {
            out += c;
        }
    }
    return out;
}

// Cuts Text to fit Width with "..." at the end.
QString EndEllipsis(const QString &Text, const QFontMetrics &Fm, int Width) {
    if (Fm.horizontalAdvance(Text) <= Width)
        return Text;
    const QString dots = QStringLiteral("...");
    // Drops one character at a time from the end until the rest and the dots fit. With 7-pixel
    // characters, "Document" in 40 pixels fails at three letters (42) and fits at two (35), giving
    // "Do...".
    for (int n = int(Text.size()) - 1; n > 0; --n) {
        const QString s = Text.left(n) + dots;
        if (Fm.horizontalAdvance(s) <= Width)
            return s;
    }
    // Not even one letter fits beside the dots, so the dots stand alone, even if they are wider
    // than Width.
    return dots;
}

} // namespace

// Works in stages: split the text into logical lines, strip shortcut marks and expand tabs, wrap,
// shorten with dots, then either measure or draw. Each stage takes the lines left by the one
// before, so DT_CALCRECT reports the size of exactly what would be drawn. The result is a height
// in pixels, and 0 for empty text or no canvas.
Integer DrawText(HDC DC, const QString &Text, Integer Count, TRect &Rect, Cardinal Format) {
    if (!DC)
        return 0;
    const QString src = Count < 0 ? Text : Text.left(Count);
    const QFontMetrics fm(DC->Font()->QtFont());
    const int lineH = fm.height() + ((Format & DT_EXTERNALLEADING) ? std::max(0, fm.leading()) : 0);
    // Can be zero or negative, as for a caller that only wants the size. Wrapping and shortening
    // are then both skipped.
    const int width = Rect.Right - Rect.Left;
    const bool prefix = !(Format & DT_NOPREFIX);

    // Logical lines.
    std::vector<QString> raw;
    // In single-line mode breaks are deleted with nothing in their place, so "a", a break and "b"
    // become "ab".
    if (Format & DT_SINGLELINE) {
        QString s = src;
        s.remove(QLatin1Char('\r'));
        s.remove(QLatin1Char('\n'));
        raw.push_back(s);
    } else {
        QString s = src;
        // A CR/LF pair in either order is one break.
        s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        s.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
        // Lone carriage returns are converted last. Done first, each CR/LF pair would turn into
        // two breaks.
        s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        raw = [&] {
            std::vector<QString> v;
            for (const QString &part : s.split(QLatin1Char('\n')))
                v.push_back(part);
            return v;
        }();
    }
    // Splitting an empty string gives one empty part, which would count as a line. Clearing the
    // list gives empty text a height of 0.
    if (src.isEmpty())
        raw.clear();

    // Looked up only for texts whose tabs are expanded (it reads the font's tables).
    const int tabWidth = (Format & DT_EXPANDTABS) ? std::max(1, 8 * fm.averageCharWidth()) : 1;
    std::vector<TextLine> lines;
    for (const QString &r0 : raw) {
        TextLine whole;
        if (prefix && !(Format & DT_PREFIXONLY))
            whole.Text = StripMnemonics(r0, &whole.Underline);
        else
            whole.Text = r0;
        // The ampersand has been removed from the text by now. Only the underline is suppressed.
        if (Format & DT_HIDEPREFIX)
            whole.Underline = -1;
        // Tabs are expanded after the shortcut marks are gone, so an ampersand that is not drawn
        // does not shift the tab stops.
        if (Format & DT_EXPANDTABS)
            whole.Text = ExpandTabs(whole.Text, fm, tabWidth);
        // Wrapping starts only if the line is too wide, so a line that fits keeps its spaces as
        // they are.
        if ((Format & DT_WORDBREAK) && !(Format & DT_SINGLELINE) && width > 0 && DC->TextWidth(whole.Text) > width) {
            // Break at spaces; a word wider than the rectangle keeps a line of its own.
            int start = 0;
            const QString &t = whole.Text;
            while (start < t.size()) {
                // Moves end from one break position to the next and keeps in lastFit the last one
                // where the piece still fits. With room for 10 equal characters, "one two three"
                // can break at 3, 7 and 13; 13 is too wide, so the line is "one two".
                int end = start, lastFit = -1;
                while (end <= t.size()) {
                    const bool atBreak = end == t.size() || t[end] == QLatin1Char(' ');
                    if (atBreak) {
                        // The first break found is accepted even if it is too wide. This gives an
                        // overlong word its own line and ensures that lastFit is set before it is
                        // used.
                        if (DC->TextWidth(t.mid(start, end - start)) <= width || lastFit < 0)
                            lastFit = end;
                        else
                            break;
                        if (end == t.size())
                            break;
                    }
                    ++end;
                }
                TextLine part;
                part.Text = t.mid(start, lastFit - start);
                // The underline goes to the one part that contains its letter, counted from the
                // start of that part. The other parts keep -1.
                if (whole.Underline >= start && whole.Underline < lastFit)
                    part.Underline = whole.Underline - start;
                lines.push_back(part);
                start = lastFit;
                // Spaces at the break belong to neither line. Skipping them also moves start
                // forward when the accepted piece was empty, so the loop always ends.
                while (start < t.size() && t[start] == QLatin1Char(' '))
                    ++start;
            }
        } else {
            lines.push_back(whole);
        }
    }
    if ((Format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)) && width > 0)
        for (TextLine &l : lines) {
            const QString cut = EndEllipsis(l.Text, fm, width);
            if (cut != l.Text) {
                // The last three characters of a shortened line are the dots, so an index from
                // there on points at a letter that was cut away. In "Do..." an underline at 1
                // stays and one at 2 or later is dropped.
                if (l.Underline >= int(cut.size()) - 3)
                    l.Underline = -1;
                l.Text = cut;
            }
        }

    const int totalH = int(lines.size()) * lineH;

    // Measuring comes before the painter is looked at, so it works on a canvas with no active
    // painter. Only the right and bottom of Rect change, and nothing is drawn.
    if (Format & DT_CALCRECT) {
        int maxW = 0;
        for (const TextLine &l : lines)
            maxW = std::max(maxW, DC->TextWidth(l.Text));
        if (lines.empty()) {
            Rect.Right = Rect.Left;
            Rect.Bottom = Rect.Top;
            return 0;
        }
        // Wrapped or not, the width becomes the widest line's: narrower text narrows it, a longer word widens it.
        Rect.Right = Rect.Left + maxW;
        Rect.Bottom = Rect.Top + totalH;
        return totalH;
    }

    // Without a painter nothing can be drawn, but the caller still gets the height of the lines.
    QPainter *p = DC->Painter();
    if (!p)
        return totalH;
    int y = Rect.Top;
    // Vertical placement applies to single-line text only. A rectangle from 0 to 30 with a line
    // height of 16 starts at 7 when centred and at 14 at the bottom.
    if (Format & DT_SINGLELINE) {
        if (Format & DT_VCENTER)
            y = (Rect.Top + Rect.Bottom - lineH) / 2;
        else if (Format & DT_BOTTOM)
            y = Rect.Bottom - lineH;
    }
    const QRect clip = RectToQRect(Rect);
    const bool clipped = !(Format & DT_NOCLIP);
    const bool opaque = DC->BkMode() == OPAQUE;
    const bool rtl = Format & DT_RTLREADING;
    const int startY = y;
    const bool measured = Format & (DT_CENTER | DT_RIGHT);
    for (const TextLine &l : lines) {
        // Left-aligned text needs no width (shaping a text for its width costs as much as drawing it).
        const int w = measured || l.Underline >= 0 ? DC->TextWidth(l.Text) : 0;
        int x = Rect.Left;
        if (Format & DT_CENTER)
            x = (Rect.Left + Rect.Right - w) / 2;
        else if (Format & DT_RIGHT)
            x = Rect.Right - w;
        // The direction marks are added only to the string that is drawn. Measuring and the
        // underline index use the line without them, as the extra character in front would shift
        // every index by one.
        const QString shown = rtl ? QChar(0x202B) + l.Text + QChar(0x202C) : l.Text;
        DC->DrawTextAt(x, y, shown, clipped ? &clip : nullptr, opaque);
        if (l.Underline >= 0 && l.Underline < l.Text.size()) {
            // The underline spans the difference between two prefix widths, not the width of the
            // letter alone, so it follows the spacing the letter gets within the line.
            const int a = fm.horizontalAdvance(l.Text.left(l.Underline));
            const int b = fm.horizontalAdvance(l.Text.left(l.Underline + 1));
            // Mirrored layout keeps the text readable, so the character's place inside the cell turns round.
            const int ux = DC->Mirrored() ? x + w - b : x + a;
            // Placed below the baseline at the font's own underline position, but at least one
            // pixel down, so that it does not touch the letters in very small fonts.
            const int uy = y + fm.ascent() + std::max(1, fm.underlinePos());
            p->save();
            p->setCompositionMode(QPainter::CompositionMode_SourceOver);
            // Intersected with the clip in force, so the underline cannot appear outside an area
            // the program has already limited. The painter's state was saved just before, so the
            // narrowing ends with this fill.
            if (clipped)
                p->setClipRect(clip, Qt::IntersectClip);
            p->fillRect(QRect(ux, uy, std::max(1, b - a), std::max(1, fm.lineWidth())), ColorToQColor(DC->TextColor()));
            p->restore();
        }
        y += lineH;
    }
    // For centred or bottom text the height counts from the top of the rectangle, including the
    // space above. The centred line that starts at 7 with height 16 returns 23, where an unaligned
    // one returns 16.
    if ((Format & DT_SINGLELINE) && (Format & (DT_VCENTER | DT_BOTTOM)))
        return y - Rect.Top;
    return y - startY;
}

// ---------------------------------------------------------------------------------------------------------------
// Edges.

namespace {

// Colour indices by (edge & 0xF): rows are the inner bits (none, raised, sunken, both), columns the outer bits.
constexpr signed char LTInnerNormal[] = {
    -1, -1, -1, -1, -1, COLOR_BTNHIGHLIGHT, COLOR_BTNHIGHLIGHT, -1, -1, COLOR_3DDKSHADOW, COLOR_3DDKSHADOW,
    -1, -1, -1, -1, -1};
// An entry of -1 means that no line is drawn for that ring. For EDGE_RAISED the index is 5, giving
// COLOR_3DLIGHT outside and COLOR_BTNHIGHLIGHT inside at top and left. EDGE_SUNKEN is 10, giving
// COLOR_BTNSHADOW outside and COLOR_3DDKSHADOW inside.
constexpr signed char LTOuterNormal[] = {-1,
                                         COLOR_3DLIGHT,
                                         COLOR_BTNSHADOW,
                                         -1,
                                         COLOR_BTNHIGHLIGHT,
                                         COLOR_3DLIGHT,
                                         COLOR_BTNSHADOW,
                                         -1,
                                         COLOR_3DDKSHADOW,
                                         COLOR_3DLIGHT,
                                         COLOR_BTNSHADOW,
                                         -1,
                                         -1,
                                         COLOR_3DLIGHT,
                                         COLOR_BTNSHADOW,
                                         -1};
// The bottom and right counterparts, dark where top and left are light. At index 5 the inner ring
// is COLOR_BTNSHADOW and the outer COLOR_3DDKSHADOW, which together make the edge look raised.
constexpr signed char RBInnerNormal[] = {
    -1, -1, -1, -1, -1, COLOR_BTNSHADOW, COLOR_BTNSHADOW, -1, -1, COLOR_3DLIGHT, COLOR_3DLIGHT, -1, -1, -1, -1, -1};
constexpr signed char RBOuterNormal[] = {-1,
                                         COLOR_3DDKSHADOW,
                                         COLOR_BTNHIGHLIGHT,
                                         -1,
                                         COLOR_BTNSHADOW,
                                         COLOR_3DDKSHADOW,
                                         COLOR_BTNHIGHLIGHT,
                                         -1,
                                         COLOR_3DLIGHT,
                                         COLOR_3DDKSHADOW,
                                         COLOR_BTNHIGHLIGHT,
                                         -1,
                                         -1,
                                         COLOR_3DDKSHADOW,
                                         COLOR_BTNHIGHLIGHT,
                                         -1};
// For the four full two-ring edges, the soft look swaps the inner and outer colours of the top and
// left sides. At 5 the outer ring is COLOR_BTNHIGHLIGHT and the inner COLOR_3DLIGHT. Bottom and
// right have no soft tables and use the normal ones.
constexpr signed char LTInnerSoft[] = {
    -1, -1, -1, -1, -1, COLOR_3DLIGHT, COLOR_3DLIGHT, -1, -1, COLOR_BTNSHADOW, COLOR_BTNSHADOW, -1, -1, -1, -1, -1};
constexpr signed char LTOuterSoft[] = {-1,
                                       COLOR_BTNHIGHLIGHT,
                                       COLOR_3DDKSHADOW,
                                       -1,
                                       COLOR_3DLIGHT,
                                       COLOR_BTNHIGHLIGHT,
                                       COLOR_3DDKSHADOW,
                                       -1,
                                       COLOR_BTNSHADOW,
                                       COLOR_BTNHIGHLIGHT,
                                       COLOR_3DDKSHADOW,
                                       -1,
                                       -1,
                                       COLOR_BTNHIGHLIGHT,
                                       COLOR_3DDKSHADOW,
                                       -1};
// The mono tables serve all four sides, so there is no light and dark pair. DrawEdge also uses
// them to count the rings of an edge in any style, so whether an entry is -1 matters beyond the
// mono look.
constexpr signed char LTRBOuterMono[] = {-1,           COLOR_WINDOWFRAME, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME,
                                         COLOR_WINDOW, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME,
                                         COLOR_WINDOW, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME,
                                         COLOR_WINDOW, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME};
constexpr signed char LTRBInnerMono[] = {
    -1, -1,           -1,           -1,           -1, COLOR_WINDOW, COLOR_WINDOW, COLOR_WINDOW,
    -1, COLOR_WINDOW, COLOR_WINDOW, COLOR_WINDOW, -1, COLOR_WINDOW, COLOR_WINDOW, COLOR_WINDOW};
// The flat look likewise has one table for all sides: a shadow-coloured ring outside and a
// face-coloured one inside.
constexpr signed char LTRBOuterFlat[] = {-1,
                                         COLOR_BTNSHADOW,
                                         COLOR_BTNSHADOW,
                                         COLOR_BTNSHADOW,
                                         COLOR_BTNFACE,
                                         COLOR_BTNSHADOW,
                                         COLOR_BTNSHADOW,
                                         COLOR_BTNSHADOW,
                                         COLOR_BTNFACE,
                                         COLOR_BTNSHADOW,
                                         COLOR_BTNSHADOW,
                                         COLOR_BTNSHADOW,
                                         COLOR_BTNFACE,
                                         COLOR_BTNSHADOW,
                                         COLOR_BTNSHADOW,
                                         COLOR_BTNSHADOW};
constexpr signed char LTRBInnerFlat[] = {-1,
                                         -1,
                                         -1,
                                         -1,
                                         -1,
                                         COLOR_BTNFACE,
                                         COLOR_BTNFACE,
                                         COLOR_BTNFACE,
                                         -1,
                                         COLOR_BTNFACE,
                                         COLOR_BTNFACE,
                                         COLOR_BTNFACE,
                                         -1,
                                         COLOR_BTNFACE,
                                         COLOR_BTNFACE,
                                         COLOR_BTNFACE};

// A horizontal or vertical one-pixel line from (X1, Y1) to (X2, Y2), the end left out, in a system colour.
void EdgeLine(HDC DC, int X1, int Y1, int X2, int Y2, int ColorIndex) {
    // This is where the -1 of the colour tables takes effect, so DrawEdge can ask for every line
    // without testing its colour.
    if (ColorIndex < 0)
        return;
    // The line is a one-pixel fill and not a pen stroke, so it does not depend on the canvas's pen
    // and its end pixel is reliably left out. Equal Y values select the horizontal form, and a
    // line with no length draws nothing.
    QRect r;
    if (Y1 == Y2) {
        if (X2 <= X1)
            return;
        r = QRect(X1, Y1, X2 - X1, 1);
    } else {
        if (Y2 <= Y1)
            return;
        r = QRect(X1, Y1, 1, Y2 - Y1);
    }
    DC->FillQRect(r, QBrush(ColorToQColor(TColor(GetSysColor(ColorIndex)))));
}

void DiagonalEdge(HDC DC, const TRect &R, Cardinal Flags, int LT, int RB) {
    // A diagonal: the outer colour along the line from one corner to the other.
    const int c = (Flags & (BF_BOTTOM | BF_RIGHT)) == (BF_BOTTOM | BF_RIGHT) || (Flags & BF_TOP) ? RB : LT;
    if (c < 0)
        return;
    int phase = 0;
    QPoint a, b;
    // The line runs at 45 degrees, so it is limited by the shorter side. A 10 by 6 rectangle gives
    // w 9, h 5 and n 5, and the end point is set six steps from the start.
    const int w = R.Right - R.Left - 1, h = R.Bottom - R.Top - 1;
    const int n = std::min(w, h);
    // The top-right and bottom-left pairs rise from the lower left corner. Other combinations fall
    // from the upper left.
    if ((Flags & BF_TOPRIGHT) == BF_TOPRIGHT || (Flags & BF_BOTTOMLEFT) == BF_BOTTOMLEFT) {
        a = QPoint(R.Left, R.Bottom - 1);
        b = QPoint(R.Left + n + 1, R.Bottom - 1 - n - 1);
    } else {
        a = QPoint(R.Left, R.Top);
        b = QPoint(R.Left + n + 1, R.Top + n + 1);
    }
    DC->DrawThinLine(a, b, ColorToQColor(TColor(GetSysColor(c))), psSolid, pmCopy, phase);
}

} // namespace

bool DrawEdge(HDC DC, TRect &Rect, Cardinal Edge, Cardinal Flags) {
    if (!DC || !DC->Painter())
        return false;
    // Masking to the four ring bits keeps the index within the 16 entries of the tables, whatever
    // else Edge contains.
    const int type = int(Edge & (BDR_INNER | BDR_OUTER));
    int ltInner, ltOuter, rbInner, rbOuter;
    // If several style flags are set, mono wins over flat and flat over soft. ButtonFace depends
    // on this when it passes the flat and soft flags together.
    if (Flags & BF_MONO) {
        ltInner = rbInner = LTRBInnerMono[type];
        ltOuter = rbOuter = LTRBOuterMono[type];
    } else if (Flags & BF_FLAT) {
        ltInner = rbInner = LTRBInnerFlat[type];
        ltOuter = rbOuter = LTRBOuterFlat[type];
        if (ltInner != -1)
            ltInner = rbInner = COLOR_BTNFACE;
    } else if (Flags & BF_SOFT) {
        ltInner = LTInnerSoft[type];
        ltOuter = LTOuterSoft[type];
        rbInner = RBInnerNormal[type];
        rbOuter = RBOuterNormal[type];
    } else {
        ltInner = LTInnerNormal[type];
        ltOuter = LTOuterNormal[type];
        rbInner = RBInnerNormal[type];
        rbOuter = RBOuterNormal[type];
    }
    // Drawing works on a copy. The caller's rectangle changes only with BF_ADJUST.
    TRect r = Rect;
    if (Flags & BF_DIAGONAL) {
        DiagonalEdge(DC, r, Flags, ltOuter, rbOuter);
        if (Flags & BF_ADJUST) {
            // The diagonal takes one pixel off the sides it touches.
            if (Flags & BF_LEFT)
                ++Rect.Left;
            if (Flags & BF_TOP)
                ++Rect.Top;
            if (Flags & BF_RIGHT)
                --Rect.Right;
            if (Flags & BF_BOTTOM)
                --Rect.Bottom;
        }
        return true;
    }
    // Each value is 1 when both sides meeting at that corner are drawn. The inner lines are
    // shortened there so that they do not run over the outer ring of the neighbouring side. With
    // all four sides, the inner top line goes from Left + 1 up to but not including Right - 1.
    const int lbPlus = (Flags & BF_BOTTOMLEFT) == BF_BOTTOMLEFT ? 1 : 0;
    const int rtPlus = (Flags & BF_TOPRIGHT) == BF_TOPRIGHT ? 1 : 0;
    const int rbPlus = (Flags & BF_BOTTOMRIGHT) == BF_BOTTOMRIGHT ? 1 : 0;
    const int ltPlus = (Flags & BF_TOPLEFT) == BF_TOPLEFT ? 1 : 0;

    // Outer: top and left first, then bottom and right over the corners.
    if (Flags & BF_TOP)
        EdgeLine(DC, r.Left, r.Top, r.Right, r.Top, ltOuter);
    if (Flags & BF_LEFT)
        EdgeLine(DC, r.Left, r.Top, r.Left, r.Bottom, ltOuter);
    if (Flags & BF_BOTTOM)
        EdgeLine(DC, r.Left, r.Bottom - 1, r.Right, r.Bottom - 1, rbOuter);
    if (Flags & BF_RIGHT)
        EdgeLine(DC, r.Right - 1, r.Top, r.Right - 1, r.Bottom, rbOuter);
    // Inner, one pixel in.
    if (Flags & BF_TOP)
        EdgeLine(DC, r.Left + ltPlus, r.Top + 1, r.Right - rtPlus, r.Top + 1, ltInner);
    if (Flags & BF_LEFT)
        EdgeLine(DC, r.Left + 1, r.Top + ltPlus, r.Left + 1, r.Bottom - lbPlus, ltInner);
    if (Flags & BF_BOTTOM)
        EdgeLine(DC, r.Left + lbPlus, r.Bottom - 2, r.Right - rbPlus, r.Bottom - 2, rbInner);
    if (Flags & BF_RIGHT)
        EdgeLine(DC, r.Right - 2, r.Top + rtPlus, r.Right - 2, r.Bottom - rbPlus, rbInner);

    if (Flags & (BF_MIDDLE | BF_ADJUST)) {
        // Counts the rings present, 0 to 2. The mono tables are used because they have an entry
        // for every ring requested, while the normal ones hold -1 for some combinations.
        // EDGE_RAISED gives 2, and an outer ring alone gives 1.
        const int add = (LTRBInnerMono[type] != -1 ? 1 : 0) + (LTRBOuterMono[type] != -1 ? 1 : 0);
        if (Flags & BF_LEFT)
            r.Left += add;
        if (Flags & BF_RIGHT)
            r.Right -= add;
        if (Flags & BF_TOP)
            r.Top += add;
        if (Flags & BF_BOTTOM)
            r.Bottom -= add;
        // The middle is filled after the shrinking, so it does not cover the lines just drawn. On
        // a side without its flag it reaches the edge of the rectangle.
        if (Flags & BF_MIDDLE)
            DC->FillQRect(RectToQRect(r),
                          QBrush(ColorToQColor(TColor(GetSysColor((Flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE)))));
        if (Flags & BF_ADJUST)
            Rect = r;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Frame controls.

namespace {

QColor Sys(int Index) {
    return ColorToQColor(TColor(GetSysColor(Index)));
}

// A push-button face: raised, or sunken when pushed.
void ButtonFace(HDC DC, TRect &R, Cardinal State) {
    // Only the mono branch changes R, shrinking it to the inside of the edge. The other branch
    // uses a copy, so callers should not count on R afterwards; those here pass a copy or reset
    // theirs.
    const Cardinal edge = (State & DFCS_PUSHED) ? EDGE_SUNKEN : EDGE_RAISED;
    if (State & DFCS_MONO) {
        DrawEdge(DC, R, edge, BF_MONO | BF_RECT | BF_ADJUST);
        DC->FillQRect(RectToQRect(R), QBrush(Sys(COLOR_BTNFACE)));
    } else {
        TRect r = R;
        DrawEdge(DC, r, edge, ((State & DFCS_FLAT) ? BF_FLAT : 0) | BF_MIDDLE | BF_RECT | BF_SOFT);
    }
}

// A filled triangle pointing Dir (0 up, 1 down, 2 left, 3 right) centred in R.
void Arrow(HDC DC, const TRect &R, int Dir, const QColor &Color, int Dx, int Dy) {
    QPainter *p = DC->Painter();
    const int w = R.Right - R.Left, h = R.Bottom - R.Top;
    const int s = std::min(w, h);
    // The base is about 7/16 of the shorter side and is made odd, so that the rows shrink by two
    // to a tip of one pixel. A side of 16 gives base 7 and rows of 7, 5, 3 and 1; a side of 13
    // gives base 5 and three rows.
    int base = std::max(1, ((s * 7) / 16) | 1);
    const int tall = (base + 1) / 2;
    // Dx and Dy shift the whole arrow. A sideways arrow with an even number of columns has no
    // middle column, so its centre is moved one pixel to the left.
    const int cx = R.Left + w / 2 + Dx - ((Dir >= 2) ? (tall % 2 ? 0 : 1) : 0);
    const int cy = R.Top + h / 2 + Dy;
    p->save();
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (int i = 0; i < tall; ++i) {
        const int len = base - 2 * i;
        if (len <= 0)
            break;
        QRect line;
        switch (Dir) {
        case 0: // up: the widest row at the bottom
            line = QRect(cx - len / 2, cy - tall / 2 + (tall - 1 - i), len, 1);
            break;
        case 1: // down
            line = QRect(cx - len / 2, cy - tall / 2 + i, len, 1);
            break;
        case 2: // left: the widest column on the right
            line = QRect(cx - tall / 2 + (tall - 1 - i), cy - len / 2, 1, len);
            break;
        default: // right
            line = QRect(cx - tall / 2 + i, cy - len / 2, 1, len);
            break;
        }
        p->fillRect(line, Color);
    }
    p->restore();
}

bool ScrollControl(HDC DC, TRect &Rect, Cardinal State) {
    TRect r = Rect;
    // With no state flag other than DFCS_ADJUSTRECT, a plain raised edge is enough. Any other flag
    // in the upper byte, such as pushed or flat, goes to ButtonFace.
    if (!(State & 0xFF00 & ~DFCS_ADJUSTRECT)) {
        DrawEdge(DC, r, EDGE_RAISED, BF_MIDDLE | BF_RECT | (State & DFCS_ADJUSTRECT ? BF_ADJUST : 0));
        // Hands the inner rectangle back to the caller. The arrow or grip is then placed within
        // this reduced area.
        if (State & DFCS_ADJUSTRECT)
            Rect = r;
        r = Rect;
    } else {
        ButtonFace(DC, r, State);
        // ButtonFace may have shrunk r, so the arrow is again placed by the full rectangle.
        r = Rect;
    }
    const int kind = int(State & 0xFF);
    if (kind == int(DFCS_SCROLLSIZEGRIP)) {
        // Three diagonal ridges in the bottom-right corner.
        QPainter *p = DC->Painter();
        p->save();
        // The ridges are 12, 8 and 4 pixels long, each starting four pixels lower than the one
        // before and running down to the left. Every step puts one highlight pixel above two
        // shadow pixels.
        for (int k = 0; k < 3; ++k) {
            const int o = 4 * k;
            for (int i = 0; i < 12 - o; ++i) {
                p->fillRect(QRect(r.Right - 1 - i, r.Bottom - 12 + o + i, 1, 1), Sys(COLOR_BTNHIGHLIGHT));
                p->fillRect(QRect(r.Right - 1 - i, r.Bottom - 11 + o + i, 1, 2), Sys(COLOR_BTNSHADOW));
            }
        }
        p->restore();
        return true;
    }
    int dir;
    switch (kind) {
    case DFCS_SCROLLUP:
        dir = 0;
        break;
    case DFCS_SCROLLDOWN:
    case DFCS_SCROLLCOMBOBOX:
        dir = 1;
        break;
    case DFCS_SCROLLLEFT:
        dir = 2;
        break;
    case DFCS_SCROLLRIGHT:
        dir = 3;
        break;
    // The background has already been drawn when an unknown kind is refused here.
    default:
        return false;
    }
    const int shift = (State & DFCS_PUSHED) ? 1 : 0;
    // The highlight copy, one pixel down and to the right, is drawn first and the shadow copy over
    // it. This leaves a light rim that makes the arrow look engraved. The reverse order would hide
    // the darker arrow.
    if (State & DFCS_INACTIVE) {
        Arrow(DC, r, dir, Sys(COLOR_BTNHIGHLIGHT), 1, 1);
        Arrow(DC, r, dir, Sys(COLOR_BTNSHADOW), 0, 0);
    } else {
        Arrow(DC, r, dir, Sys(COLOR_BTNTEXT), shift, shift);
    }
    return true;
}

// The 13 x 13 box (or circle) of check and radio buttons, centred vertically at the left of Rect.
TRect GlyphBox(const TRect &R) {
    // The box is centred in both directions and shrinks with a rectangle smaller than 13. A 20 by
    // 30 rectangle gives a side of 13, starting 3 pixels from the left and 8 from the top.
    const int s = std::min(13, std::min(R.Right - R.Left, R.Bottom - R.Top));
    const int top = R.Top + (R.Bottom - R.Top - s) / 2;
    const int left = R.Left + (R.Right - R.Left - s) / 2;
    return TRect{left, top, left + s, top + s};
}

bool CheckControl(HDC DC, const TRect &Rect, Cardinal State) {
    TRect box = GlyphBox(Rect);
    const Cardinal flat = (State & DFCS_MONO) ? BF_MONO : (State & DFCS_FLAT) ? BF_FLAT : 0;
    // BF_ADJUST shrinks box to the inside of the edge, and the fill and the mark below depend on
    // that. A 13-pixel box becomes 9, so the 7-pixel mark starts one pixel in.
    DrawEdge(DC, box, EDGE_SUNKEN, BF_RECT | BF_ADJUST | flat);
    const bool dim = State & (DFCS_INACTIVE | DFCS_PUSHED);
    DC->FillQRect(RectToQRect(box), QBrush(Sys(dim ? COLOR_BTNFACE : COLOR_WINDOW)));
    if (State & DFCS_CHECKED) {
        // The classic 7 x 7 check mark.
        static const char *const mark[7] = {"......X", ".....XX", "X...XXX", "XX.XXX.",
                                            "XXXXX..", ".XXX...", "..X...."};
        const QColor c = Sys((State & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
        const int ox = box.Left + (box.Right - box.Left - 7) / 2, oy = box.Top + (box.Bottom - box.Top - 7) / 2;
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x)
                if (mark[y][x] == 'X')
                    DC->FillQRect(QRect(ox + x, oy + y, 1, 1), QBrush(c));
    }
    return true;
}

bool RadioControl(HDC DC, const TRect &Rect, Cardinal State) {
    const TRect box = GlyphBox(Rect);
    QPainter *p = DC->Painter();
    const QRectF r(box.Left, box.Top, box.Right - box.Left, box.Bottom - box.Top);
    // The pen, brush, composition mode and clip are all changed below, and the matching restore
    // returns them to the caller's values.
    p->save();
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->setPen(Qt::NoPen);
    // Fills a circle reduced by inset on each side. The button is built from the outside in, each
    // smaller disc covering the middle of the one before and leaving a ring visible, so the order
    // of the calls matters.
    auto disc = [&](qreal inset, const QColor &c) {
        p->setBrush(c);
        p->drawEllipse(r.adjusted(inset, inset, -inset, -inset));
    };
    if (State & DFCS_MONO) {
        disc(0, Sys(COLOR_WINDOWFRAME));
        disc(1, Sys(COLOR_WINDOW));
    } else {
        // Outer ring shadow over highlight, inner ring dark shadow over light, then the face.
        p->setBrush(Sys(COLOR_BTNHIGHLIGHT));
        p->drawEllipse(r);
        p->setClipRect(QRectF(r.left(), r.top(), r.width() * 0.6, r.height() * 0.6)
                           .united(QRectF(r.left(), r.top(), r.width(), r.height() * 0.45)));
        disc(0, Sys(COLOR_BTNSHADOW));
        p->setClipping(false);
        disc(1, Sys(COLOR_3DLIGHT));
        p->setClipRect(QRectF(r.left(), r.top(), r.width() * 0.6, r.height() * 0.6)
                           .united(QRectF(r.left(), r.top(), r.width(), r.height() * 0.45)));
        disc(1, Sys(COLOR_3DDKSHADOW));
        p->setClipping(false);
        disc(2, Sys((State & (DFCS_INACTIVE | DFCS_PUSHED)) ? COLOR_BTNFACE : COLOR_WINDOW));
    }
    // The dot comes last, over the face. An inset of 4.5 in a 13-pixel box leaves a dot 4 pixels
    // across.
    if (State & DFCS_CHECKED)
        disc(4.5, Sys((State & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
    p->restore();
    return true;
}

} // namespace

bool DrawFrameControl(HDC DC, TRect &Rect, Cardinal Type, Cardinal State) {
    // The one test for a canvas and painter on behalf of the helpers below, which use the painter
    // without checking it.
    if (!DC || !DC->Painter())
        return false;
    switch (Type) {
    case DFC_SCROLL:
        return ScrollControl(DC, Rect, State);
    case DFC_BUTTON: {
        // The low bits select the kind of button. The check box is the fallback because its Win32
        // kind value is 0 and cannot be tested as a bit.
        const Cardinal kind = State & 0x1F;
        if (kind & DFCS_BUTTONPUSH) {
            // The face is drawn from a copy, so the caller's rectangle changes only through the
            // adjustment below. That takes off two pixels a side, the width of a two-ring edge.
            TRect r = Rect;
            ButtonFace(DC, r, State);
            if (State & DFCS_ADJUSTRECT) {
                Rect.Left += 2;
                Rect.Top += 2;
                Rect.Right -= 2;
                Rect.Bottom -= 2;
            }
            return true;
        }
        if (kind & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE | DFCS_BUTTONRADIOMASK))
            return RadioControl(DC, Rect, State);
        return CheckControl(DC, Rect, State);
    }
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Pen state, layout, capabilities.

namespace {
// Indexed by the Win32 mode number, which starts at 1. Entry 0 is only a filler that makes the
// numbers match.
constexpr TPenMode RopModes[17] = {pmCopy,        pmBlack, pmNotMerge,    pmMaskNotPen, pmNotCopy, pmMaskPenNot,
                                   pmNot,         pmXor,   pmNotMask,     pmMask,       pmNotXor,  pmNop,
                                   pmMergeNotPen, pmCopy,  pmMergePenNot, pmMerge,      pmWhite};
} // namespace

Integer SetROP2(HDC DC, Integer Mode) {
    // Mode is checked before it is used as an index. A refused mode leaves the pen as it was and
    // returns 0, which is not a valid mode.
    if (!DC || Mode < 1 || Mode > 16)
        return 0;
    const Integer old = GetROP2(DC);
    DC->Pen()->SetMode(RopModes[Mode]);
    return old;
}

Integer GetROP2(HDC DC) {
    if (!DC)
        return 0;
    // Searches the table backwards from pen mode to number. It starts at 1 because pmCopy is also
    // in entry 0; starting there would return 0, the failure value, for an ordinary pen.
    for (int i = 1; i <= 16; ++i)
        if (RopModes[i] == DC->Pen()->Mode())
            return i;
    return R2_COPYPEN;
}

bool MoveToEx(HDC DC, Integer X, Integer Y, TPoint *Old) {
    if (!DC)
        return false;
    // Old is optional and receives the position before the move, so it must be read first.
    if (Old)
        *Old = DC->PenPos();
    DC->MoveTo(X, Y);
    return true;
}

bool LineTo(HDC DC, Integer X, Integer Y) {
    if (!DC)
        return false;
    DC->LineTo(X, Y);
    return true;
}

bool SetBrushOrgEx(HDC DC, Integer X, Integer Y, TPoint *Old) {
    if (!DC)
        return false;
    // As with MoveToEx, the previous origin must be read before the new one is set, and Old may be
    // null.
    if (Old)
        *Old = TPoint{DC->BrushOrigin().x(), DC->BrushOrigin().y()};
    DC->SetBrushOrigin(QPoint(X, Y));
    return true;
}

Cardinal SetLayout(HDC DC, Cardinal Layout) {
    if (!DC)
        return CLR_INVALID;
    // The old layout is read before the change and returned for later restoring. A missing canvas
    // gives CLR_INVALID, which differs from both layout values.
    const Cardinal old = GetLayout(DC);
    DC->SetMirrored(Layout & LAYOUT_RTL, DC->DeviceSize().width());
    return old;
}

Cardinal GetLayout(HDC DC) {
    return DC && DC->Mirrored() ? LAYOUT_RTL : 0;
}

// Only the size queries look at the canvas, so a null DC is allowed and describes the screen. An
// index not handled here returns 0.
Integer GetDeviceCaps(HDC DC, Integer Index) {
    switch (Index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
        return ScreenPixelsPerInch;
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    case NUMCOLORS:
        // Win32 reports -1 for devices with more than 8 bits per pixel, which fits the 32 bits
        // given above.
        return -1;
    case HORZRES:
        // A canvas without a usable width falls back to the screen's, so the caller does not
        // receive 0 as a page size.
        return DC && DC->DeviceSize().width() > 0 ? DC->DeviceSize().width() : GetSystemMetrics(SM_CXSCREEN);
    case VERTRES:
        return DC && DC->DeviceSize().height() > 0 ? DC->DeviceSize().height() : GetSystemMetrics(SM_CYSCREEN);
    default:
        return 0;
    }
}
