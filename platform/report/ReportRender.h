#pragma once
// The one renderer of prepared pages: the preview, the printer and the exports' pictures all paint through it, so
// what is printed is what was previewed.
#include "platform/report/ReportPrepared.h"
#include "platform/vcl/Graphics.h"

#include <QImage>

// Inner margin of a memo's text inside its bounds (report pixels).
constexpr Integer frTextInsetX = 2;
constexpr Integer frTextInsetY = 1;

// Paints the page on Canvas (which must be painting), its report pixels scaled into Dest (the canvas's
// coordinates). The paper is filled white first.
void frRenderPage(const TfrPreparedReport &Doc, Integer PageIndex, TCanvas *Canvas, const TRect &Dest);
// One item, in report pixels, on a canvas already scaled to them.
void frRenderItem(const TfrPreparedReport &Doc, const TfrPreparedItem &Item, TCanvas *Canvas);
// The page as a picture of Scale device pixels per report pixel.
QImage frPageImage(const TfrPreparedReport &Doc, Integer PageIndex, double Scale = 1.0);

// The height in report pixels the text takes in a memo of the given width, with the renderer's layout and inset
// (preparation stretches memos by it).
Integer frTextHeight(const TFont *Font, const QString &Text, Integer Width, bool WordWrap);
