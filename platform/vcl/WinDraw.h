#pragma once
// The Win32 drawing calls the system's code uses, with their flags and pixel conventions, drawing on a canvas
// (HDC is the canvas). Colours are the classic palette of SysMetrics.
#include "platform/rtl/Types.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/SysMetrics.h"

#include <QBrush>
#include <QString>

using COLORREF = Cardinal;
constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;
constexpr COLORREF CLR_NONE = 0xFFFFFFFFu;
constexpr COLORREF CLR_DEFAULT = 0xFF000000u;

// A brush handle is a value: nothing to delete (DeleteObject accepts it for symmetry).
struct HBRUSH {
    QBrush Brush;
    bool IsNull() const { return Brush.style() == Qt::NoBrush; }
};
HBRUSH CreateSolidBrush(COLORREF Color);
HBRUSH CreateHatchBrush(int Hatch, COLORREF Color);
HBRUSH CreatePatternBrush(TBitmap *Bitmap);
HBRUSH GetSysColorBrush(int Index);
// The canvas brush as a handle (what `Canvas->Brush->Handle` gives in the class library).
HBRUSH BrushHandle(const TBrush *Brush);
bool DeleteObject(const HBRUSH &Brush);

constexpr int HS_HORIZONTAL = 0;
constexpr int HS_VERTICAL = 1;
constexpr int HS_FDIAGONAL = 2;
constexpr int HS_BDIAGONAL = 3;
constexpr int HS_CROSS = 4;
constexpr int HS_DIAGCROSS = 5;

// DrawText formats.
constexpr Cardinal DT_TOP = 0x0;
constexpr Cardinal DT_LEFT = 0x0;
constexpr Cardinal DT_CENTER = 0x1;
constexpr Cardinal DT_RIGHT = 0x2;
constexpr Cardinal DT_VCENTER = 0x4;
constexpr Cardinal DT_BOTTOM = 0x8;
constexpr Cardinal DT_WORDBREAK = 0x10;
constexpr Cardinal DT_SINGLELINE = 0x20;
constexpr Cardinal DT_EXPANDTABS = 0x40;
constexpr Cardinal DT_TABSTOP = 0x80;
constexpr Cardinal DT_NOCLIP = 0x100;
constexpr Cardinal DT_EXTERNALLEADING = 0x200;
constexpr Cardinal DT_CALCRECT = 0x400;
constexpr Cardinal DT_NOPREFIX = 0x800;
constexpr Cardinal DT_INTERNAL = 0x1000;
constexpr Cardinal DT_EDITCONTROL = 0x2000;
constexpr Cardinal DT_PATH_ELLIPSIS = 0x4000;
constexpr Cardinal DT_END_ELLIPSIS = 0x8000;
constexpr Cardinal DT_MODIFYSTRING = 0x10000;
constexpr Cardinal DT_RTLREADING = 0x20000;
constexpr Cardinal DT_WORD_ELLIPSIS = 0x40000;
constexpr Cardinal DT_HIDEPREFIX = 0x100000;
constexpr Cardinal DT_PREFIXONLY = 0x200000;

// Text into Rect (Count -1: all of Text). Returns the height of the text; DT_CALCRECT only measures, setting
// Rect's Right and Bottom. '&' underlines the next character, "&&" is one '&' (unless DT_NOPREFIX).
Integer DrawText(HDC DC, const QString &Text, Integer Count, TRect &Rect, Cardinal Format);

// DrawEdge.
constexpr Cardinal BDR_RAISEDOUTER = 0x1;
constexpr Cardinal BDR_SUNKENOUTER = 0x2;
constexpr Cardinal BDR_RAISEDINNER = 0x4;
constexpr Cardinal BDR_SUNKENINNER = 0x8;
constexpr Cardinal BDR_OUTER = 0x3;
constexpr Cardinal BDR_INNER = 0xC;
constexpr Cardinal BDR_RAISED = 0x5;
constexpr Cardinal BDR_SUNKEN = 0xA;
constexpr Cardinal EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr Cardinal EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
constexpr Cardinal EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
constexpr Cardinal EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
constexpr Cardinal BF_LEFT = 0x1;
constexpr Cardinal BF_TOP = 0x2;
constexpr Cardinal BF_RIGHT = 0x4;
constexpr Cardinal BF_BOTTOM = 0x8;
constexpr Cardinal BF_TOPLEFT = BF_TOP | BF_LEFT;
constexpr Cardinal BF_TOPRIGHT = BF_TOP | BF_RIGHT;
constexpr Cardinal BF_BOTTOMLEFT = BF_BOTTOM | BF_LEFT;
constexpr Cardinal BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT;
constexpr Cardinal BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
constexpr Cardinal BF_DIAGONAL = 0x10;
constexpr Cardinal BF_DIAGONAL_ENDTOPRIGHT = BF_DIAGONAL | BF_TOP | BF_RIGHT;
constexpr Cardinal BF_DIAGONAL_ENDTOPLEFT = BF_DIAGONAL | BF_TOP | BF_LEFT;
constexpr Cardinal BF_DIAGONAL_ENDBOTTOMLEFT = BF_DIAGONAL | BF_BOTTOM | BF_LEFT;
constexpr Cardinal BF_DIAGONAL_ENDBOTTOMRIGHT = BF_DIAGONAL | BF_BOTTOM | BF_RIGHT;
constexpr Cardinal BF_MIDDLE = 0x800;
constexpr Cardinal BF_SOFT = 0x1000;
constexpr Cardinal BF_ADJUST = 0x2000;
constexpr Cardinal BF_FLAT = 0x4000;
constexpr Cardinal BF_MONO = 0x8000;

// Outer lines on the rectangle's edges (top row T, bottom row B-1, columns L and R-1; the right and bottom lines
// drawn last, so they own the corners), inner lines one pixel in. BF_ADJUST shrinks Rect by the lines drawn.
bool DrawEdge(HDC DC, TRect &Rect, Cardinal Edge, Cardinal Flags);

// DrawFrameControl.
constexpr Cardinal DFC_CAPTION = 1;
constexpr Cardinal DFC_MENU = 2;
constexpr Cardinal DFC_SCROLL = 3;
constexpr Cardinal DFC_BUTTON = 4;
constexpr Cardinal DFCS_SCROLLUP = 0x0;
constexpr Cardinal DFCS_SCROLLDOWN = 0x1;
constexpr Cardinal DFCS_SCROLLLEFT = 0x2;
constexpr Cardinal DFCS_SCROLLRIGHT = 0x3;
constexpr Cardinal DFCS_SCROLLCOMBOBOX = 0x5;
constexpr Cardinal DFCS_SCROLLSIZEGRIP = 0x8;
constexpr Cardinal DFCS_BUTTONCHECK = 0x0;
constexpr Cardinal DFCS_BUTTONRADIOIMAGE = 0x1;
constexpr Cardinal DFCS_BUTTONRADIOMASK = 0x2;
constexpr Cardinal DFCS_BUTTONRADIO = 0x4;
constexpr Cardinal DFCS_BUTTON3STATE = 0x8;
constexpr Cardinal DFCS_BUTTONPUSH = 0x10;
constexpr Cardinal DFCS_INACTIVE = 0x100;
constexpr Cardinal DFCS_PUSHED = 0x200;
constexpr Cardinal DFCS_CHECKED = 0x400;
constexpr Cardinal DFCS_TRANSPARENT = 0x800;
constexpr Cardinal DFCS_HOT = 0x1000;
constexpr Cardinal DFCS_ADJUSTRECT = 0x2000;
constexpr Cardinal DFCS_FLAT = 0x4000;
constexpr Cardinal DFCS_MONO = 0x8000;

// Scroll arrows (the combo box's drop-down arrow too), check boxes, radio buttons and push buttons.
bool DrawFrameControl(HDC DC, TRect &Rect, Cardinal Type, Cardinal State);

// Rectangles with a brush (PATCOPY, whatever the pen mode), one-pixel frames, inversion.
Integer FillRect(HDC DC, const TRect &Rect, const HBRUSH &Brush);
Integer FrameRect(HDC DC, const TRect &Rect, const HBRUSH &Brush);
bool InvertRect(HDC DC, const TRect &Rect);
bool DrawFocusRect(HDC DC, const TRect &Rect);

// Raster operations of PatBlt / BitBlt.
constexpr Cardinal SRCCOPY = 0x00CC0020;
constexpr Cardinal SRCPAINT = 0x00EE0086;
constexpr Cardinal SRCAND = 0x008800C6;
constexpr Cardinal SRCINVERT = 0x00660046;
constexpr Cardinal SRCERASE = 0x00440328;
constexpr Cardinal NOTSRCCOPY = 0x00330008;
constexpr Cardinal NOTSRCERASE = 0x001100A6;
constexpr Cardinal MERGECOPY = 0x00C000CA;
constexpr Cardinal MERGEPAINT = 0x00BB0226;
constexpr Cardinal PATCOPY = 0x00F00021;
constexpr Cardinal PATPAINT = 0x00FB0A09;
constexpr Cardinal PATINVERT = 0x005A0049;
constexpr Cardinal DSTINVERT = 0x00550009;
constexpr Cardinal BLACKNESS = 0x00000042;
constexpr Cardinal WHITENESS = 0x00FF0062;

// With the canvas's brush (its origin from SetBrushOrgEx).
bool PatBlt(HDC DC, Integer X, Integer Y, Integer Width, Integer Height, Cardinal Rop);
bool BitBlt(HDC Dest, Integer X, Integer Y, Integer Width, Integer Height, HDC Src, Integer XSrc, Integer YSrc,
            Cardinal Rop);
bool StretchBlt(HDC Dest, Integer X, Integer Y, Integer Width, Integer Height, HDC Src, Integer XSrc, Integer YSrc,
                Integer WidthSrc, Integer HeightSrc, Cardinal Rop);

// Clipping. Region results:
constexpr Integer RGN_ERROR = 0;
constexpr Integer NULLREGION = 1;
constexpr Integer SIMPLEREGION = 2;
constexpr Integer COMPLEXREGION = 3;
bool RectVisible(HDC DC, const TRect &Rect);
Integer ExcludeClipRect(HDC DC, Integer Left, Integer Top, Integer Right, Integer Bottom);
Integer IntersectClipRect(HDC DC, Integer Left, Integer Top, Integer Right, Integer Bottom);
Integer GetClipBox(HDC DC, TRect &Rect);
// Clears the clip (whole device) when Rect is null.
Integer SelectClipRect(HDC DC, const TRect *Rect);
// Painter state and device-context state saved together; RestoreDC(-1) undoes the latest SaveDC.
Integer SaveDC(HDC DC);
bool RestoreDC(HDC DC, Integer SavedDC);

// Text.
struct TTextMetric {
    LongInt tmHeight = 0;
    LongInt tmAscent = 0;
    LongInt tmDescent = 0;
    LongInt tmInternalLeading = 0;
    LongInt tmExternalLeading = 0;
    LongInt tmAveCharWidth = 0;
    LongInt tmMaxCharWidth = 0;
    LongInt tmWeight = 400;
    LongInt tmOverhang = 0;
    LongInt tmDigitizedAspectX = 96;
    LongInt tmDigitizedAspectY = 96;
    QChar tmFirstChar = QChar(0x20);
    QChar tmLastChar = QChar(0xFFFC);
    QChar tmDefaultChar = QChar('?');
    QChar tmBreakChar = QChar(0x20);
    Byte tmItalic = 0;
    Byte tmUnderlined = 0;
    Byte tmStruckOut = 0;
    Byte tmPitchAndFamily = 0;
    Byte tmCharSet = 0;
};
using TEXTMETRIC = TTextMetric;
bool GetTextMetrics(HDC DC, TTextMetric &Metrics);
// Metrics of a font without a device.
TTextMetric FontTextMetrics(const TFont *Font);
bool GetTextExtentPoint32(HDC DC, const QString &Text, Integer Count, TSize &Size);
bool TextOut(HDC DC, Integer X, Integer Y, const QString &Text, Integer Count = -1);
constexpr Cardinal ETO_OPAQUE = 0x2;
constexpr Cardinal ETO_CLIPPED = 0x4;
constexpr Cardinal ETO_RTLREADING = 0x80;
bool ExtTextOut(HDC DC, Integer X, Integer Y, Cardinal Options, const TRect *Rect, const QString &Text,
                Integer Count = -1);
Integer SetBkMode(HDC DC, Integer Mode);
Integer GetBkMode(HDC DC);
COLORREF SetTextColor(HDC DC, COLORREF Color);
COLORREF GetTextColor(HDC DC);
COLORREF SetBkColor(HDC DC, COLORREF Color);
COLORREF GetBkColor(HDC DC);

// Pen and brush state of the device context.
constexpr Integer R2_BLACK = 1;
constexpr Integer R2_NOTMERGEPEN = 2;
constexpr Integer R2_MASKNOTPEN = 3;
constexpr Integer R2_NOTCOPYPEN = 4;
constexpr Integer R2_MASKPENNOT = 5;
constexpr Integer R2_NOT = 6;
constexpr Integer R2_XORPEN = 7;
constexpr Integer R2_NOTMASKPEN = 8;
constexpr Integer R2_MASKPEN = 9;
constexpr Integer R2_NOTXORPEN = 10;
constexpr Integer R2_NOP = 11;
constexpr Integer R2_MERGENOTPEN = 12;
constexpr Integer R2_COPYPEN = 13;
constexpr Integer R2_MERGEPENNOT = 14;
constexpr Integer R2_MERGEPEN = 15;
constexpr Integer R2_WHITE = 16;
Integer SetROP2(HDC DC, Integer Mode);
Integer GetROP2(HDC DC);
bool MoveToEx(HDC DC, Integer X, Integer Y, TPoint *Old = nullptr);
bool LineTo(HDC DC, Integer X, Integer Y);
bool SetBrushOrgEx(HDC DC, Integer X, Integer Y, TPoint *Old = nullptr);

// Right-to-left layout of the device context: figures mirrored by a transform, text kept readable.
constexpr Cardinal LAYOUT_RTL = 0x1;
Cardinal SetLayout(HDC DC, Cardinal Layout);
Cardinal GetLayout(HDC DC);

// Device capabilities (fixed: 96 pixels per inch, 32 bits per pixel).
constexpr Integer HORZRES = 8;
constexpr Integer VERTRES = 10;
constexpr Integer BITSPIXEL = 12;
constexpr Integer PLANES = 14;
constexpr Integer NUMCOLORS = 24;
constexpr Integer LOGPIXELSX = 88;
constexpr Integer LOGPIXELSY = 90;
Integer GetDeviceCaps(HDC DC, Integer Index);

// The text DrawText shows for a caption with mnemonics: "&File" -> "File" (and the index of the underlined
// character, -1 when none).
QString StripMnemonics(const QString &Text, int *Underlined = nullptr);
