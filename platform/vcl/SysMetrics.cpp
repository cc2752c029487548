/*
 * Answers colour, metric and font questions from constants instead of asking the desktop; the
 * screen size alone is read live. A TColor passes through ColorToRGB, which looks system colours
 * up in the palette, before ColorToQColor splits it into channels for Qt. Metrics come from one
 * switch, and font faces are matched by name to a list of families in order of preference.
 */
#include "platform/vcl/SysMetrics.h"

#include "platform/rtl/SysUtils.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

namespace {

// The classic Windows scheme, as $00BBGGRR, by system colour index.
constexpr Cardinal ClassicPalette[] = {
    0xC0C0C0, // COLOR_SCROLLBAR
    0x808000, // COLOR_BACKGROUND (teal desktop)
    0x800000, // COLOR_ACTIVECAPTION
    0x808080, // COLOR_INACTIVECAPTION
    0xC0C0C0, // COLOR_MENU
    0xFFFFFF, // COLOR_WINDOW
    0x000000, // COLOR_WINDOWFRAME
    0x000000, // COLOR_MENUTEXT
    0x000000, // COLOR_WINDOWTEXT
    0xFFFFFF, // COLOR_CAPTIONTEXT
    0xC0C0C0, // COLOR_ACTIVEBORDER
    0xC0C0C0, // COLOR_INACTIVEBORDER
    0x808080, // COLOR_APPWORKSPACE
    0x800000, // COLOR_HIGHLIGHT
    0xFFFFFF, // COLOR_HIGHLIGHTTEXT
    0xC0C0C0, // COLOR_BTNFACE
    0x808080, // COLOR_BTNSHADOW
    0x808080, // COLOR_GRAYTEXT
    0x000000, // COLOR_BTNTEXT
    0xC0C0C0, // COLOR_INACTIVECAPTIONTEXT
    0xFFFFFF, // COLOR_BTNHIGHLIGHT
    0x000000, // COLOR_3DDKSHADOW
    0xDFDFDF, // COLOR_3DLIGHT
    0x000000, // COLOR_INFOTEXT
    0xE1FFFF, // COLOR_INFOBK
    0xB5B5B5, // 25, unused
    0x800000, // COLOR_HOTLIGHT
    0xF0CAA6, // COLOR_GRADIENTACTIVECAPTION
    0xC0C0C0, // COLOR_GRADIENTINACTIVECAPTION
    0x800000, // COLOR_MENUHILIGHT
    0xC0C0C0, // COLOR_MENUBAR
};

QSize ScreenSize() {
    // The cast yields null when there is no application object or just a console QCoreApplication,
    // and primaryScreen may be null too; both cases fall through to the fixed size.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        if (QScreen *s = QGuiApplication::primaryScreen())
            return s->geometry().size();
    return QSize(1024, 768);
}

} // namespace

Cardinal GetSysColor(int Index) {
    // The table is indexed by position, so its rows must stay in COLOR_ order, including the
    // unused row 25. The result 0 for a bad index looks the same as black.
    if (Index < 0 || Index >= int(std::size(ClassicPalette)))
        return 0;
    return ClassicPalette[Index];
}

Integer ColorToRGB(TColor Color) {
    // A negative TColor marks a system colour and carries the index in its low byte: $8000000F
    // gives 15, COLOR_BTNFACE, hence $C0C0C0. Other values are returned unchanged.
    if (Color < 0)
        return Integer(GetSysColor(Color & 0xFF));
    return Color;
}

QColor ColorToQColor(TColor Color) {
    const Integer c = ColorToRGB(Color);
    // Red sits in the lowest byte, the reverse of the usual RGB notation: $808000 becomes red 0,
    // green 128, blue 128.
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Alpha is dropped, and the result is a plain colour: a system colour converted to QColor and back
// does not regain its index.
TColor QColorToColor(const QColor &Color) {
    return RGB(Color.red(), Color.green(), Color.blue());
}

int GetSystemMetrics(int Index) {
    switch (Index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CXMAXIMIZED:
        // A maximised window is 8 pixels larger than the screen, 1032 for a width of 1024.
        return ScreenSize().width() + (Index == SM_CXMAXIMIZED ? 8 : 0);
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN:
    case SM_CYMAXIMIZED:
        return ScreenSize().height() + (Index == SM_CYMAXIMIZED ? 8 : 0);
    case SM_CYFULLSCREEN:
        // Just the height is reduced, so a 768-pixel screen gives 749, while SM_CXFULLSCREEN above
        // returns the full width.
        return ScreenSize().height() - 19;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
        return 17;
    case SM_CYCAPTION:
        return 18;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
    case SM_CXEDGE:
    case SM_CYEDGE:
        // Four metrics share this line: the edges are 2 pixels, the dialog frames 3.
        return SM_CXEDGE == Index || SM_CYEDGE == Index ? 2 : 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 4;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
    case SM_CXICONSPACING:
    case SM_CYICONSPACING:
        return Index == SM_CXICONSPACING || Index == SM_CYICONSPACING ? 75 : 32;
    case SM_CYMENU:
        return 19;
    case SM_CXMIN:
        return 112;
    case SM_CYMIN:
        return 27;
    case SM_CXSIZE:
    case SM_CYSIZE:
        return 18;
    case SM_CXMINTRACK:
        return 112;
    case SM_CYMINTRACK:
        return 27;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CYSMCAPTION:
        return 15;
    case SM_CXSMSIZE:
    case SM_CYSMSIZE:
        return 12;
    case SM_CXMENUSIZE:
    case SM_CYMENUSIZE:
        return 18;
    case SM_CXDRAG:
    case SM_CYDRAG:
        return 4;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK:
        return 13;
    case SM_CMONITORS:
        return 1;
    default:
        // An index without a case gives 0, so a caller cannot tell it from a real zero.
        return 0;
    }
}

QStringList MapFontFace(const QString &Face) {
    const QString f = Face.trimmed();
    // Faces are compared without regard to case and after trimming, so " tahoma " matches Tahoma.
    auto is = [&](const char *n) { return f.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
    if (f.isEmpty() || is("MS Sans Serif") || is("Tahoma") || is("Arial") || is("Microsoft Sans Serif") ||
        is("MS Shell Dlg") || is("MS Shell Dlg 2") || is("Verdana") || is("Helvetica") || is("System") ||
        is("Small Fonts") || is("Segoe UI"))
        return {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
    if (is("Courier New") || is("Courier") || is("Fixedsys") || is("Terminal") || is("Lucida Console") ||
        is("Consolas"))
        return {QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")};
    if (is("Times New Roman") || is("Times") || is("MS Serif") || is("Georgia"))
        return {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")};
    return {f, QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
}

// A point is 1/72 inch, so 9 points at 96 pixels per inch give 9 * 96 / 72 = 12, returned as -12.
int FontSizeToHeight(int Size, int PixelsPerInch) {
    return -MulDiv(Size, PixelsPerInch, 72);
}
// The inverse: -12 at 96 gives 9. A positive height comes back as a negative size.
int FontHeightToSize(int Height, int PixelsPerInch) {
    return -MulDiv(Height, 72, PixelsPerInch);
}
