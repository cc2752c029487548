/*
 * Puts a designer form around a live TfrReport: tool bars, a property list, page tabs and a
 * scrolled pane that draws the current page and turns mouse presses into edits. The form holds the
 * state both sides share (page index, selection, armed tool, modified flag), and the pane reads it
 * back through the form when it paints or is clicked. Template edits go straight into the report
 * and are followed by MarkModified and usually UpdateAll, which refreshes tabs, pane size,
 * properties and status. The selection is a bare pointer, so code that deletes objects or changes
 * pages must clear it before the next refresh.
 */
#include "platform/report/ReportDesigner.h"

#include "platform/classes/Colors.h"
#include "platform/db/DataSet.h"
#include "platform/report/ReportData.h"
#include "platform/report/ReportPrepared.h"
#include "platform/report/ReportPreview.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/DialogsCommon.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/WinApi.h"

#include <QFileInfo>
#include <QTimer>
#include <algorithm>

QV_UNIT(FR_Desgn)

const QString frReportFileExt = QStringLiteral(".qrp");
// Pairs of caption and mask separated by bars, as the open and save dialogs take them. The
// extension is spelled out here again, so a change of frReportFileExt has to be repeated in this
// string.
const QString frReportFileFilter = QStringLiteral("Отчеты (*.qrp)|*.qrp|Все файлы (*.*)|*.*");

// The enum value is the index into the table, so the captions must stay in the order of
// TfrBandType. A value outside the table gives an empty string.
QString frBandTypeCaption(TfrBandType Type) {
    static const char16_t *const names[] = {u"Заголовок отчета",  u"Итог отчета",           u"Верхний колонтитул",
                                            u"Нижний колонтитул", u"Заголовок данных",      u"Данные",
                                            u"Итог данных",       u"Заголовок подчиненных", u"Подчиненные данные",
                                            u"Итог подчиненных",  u"Заголовок группы",      u"Итог группы"};
    const int i = int(Type);
    return i >= 0 && i < int(std::size(names)) ? QString::fromUtf16(names[i]) : QString();
}

namespace {

// Where the paper starts in the pane, and the strip left of the bands that carries their captions.
constexpr Integer PaperX = 16, PaperY = 16;
// A handle is drawn 6 pixels wide, 3 to each side of the corner, but MouseDown accepts a press up
// to 6 pixels from the corner on both axes, so the target is larger than the mark.
constexpr Integer HandleSize = 6;

// Paper sizes and margins go through this conversion. Band and view coordinates are added to the
// result as they are, so they already count in pane pixels.
Integer PagePx(Integer MM) {
    return frMMToPixels(MM);
}

// A view moved or sized below its band's bottom grows the band.
void FitBand(TfrBand *Band, const TfrView *View) {
    // Adding half a step before Snap pushes the result past the view's bottom. With a grid of 8,
    // bottoms from 40 to 47 all give a height of 48. The band grows but does not shrink here, and
    // a null band (a dialog control has none) is accepted.
    if (Band && View->Top() + View->Height() > Band->Height())
        Band->SetHeight(TfrDesignerForm::Snap(View->Top() + View->Height() + TfrDesignerForm::GridSize / 2));
}

// A name of the form Prefix + the smallest free number on the report's pages.
QString UniqueName(TfrReport *R, const QString &Prefix) {
    // Each candidate is checked against the bands and views of all pages, so a number freed by a
    // deletion is used again: with Band1 and Band3 present the result is Band2. Controls of dialog
    // pages are not looked at; PlaceControl numbers those itself, page by page.
    for (Integer n = 1;; ++n) {
        const QString name = Prefix + QString::number(n);
        bool taken = false;
        for (Integer p = 0; p < R->PageCount() && !taken; ++p) {
            TfrPage *page = R->Page(p);
            if (page->FindBand(name))
                taken = true;
            for (Integer b = 0; b < page->BandCount() && !taken; ++b)
                taken = page->Band(b)->FindView(name) != nullptr;
        }
        if (!taken)
            return name;
    }
}

} // namespace

// The scroll box around the page wants the arrow keys: they move and size the selection (through the form's key
// preview) instead of moving the focus.
class TfrDesignScroll : public TScrollBox {
    QV_OBJECT(TfrDesignScroll, TScrollBox)
public:
    using TScrollBox::TScrollBox;
    void Dispatch(TMessage &M) override {
        // This answer replaces the one of the base class and claims the arrows alone. All other
        // messages take the usual way.
        if (M.Msg == WM_GETDLGCODE) {
            M.Result = DLGC_WANTARROWS;
            return;
        }
        TScrollBox::Dispatch(M);
    }
};
QV_CLASS_IMPL(TfrDesignScroll)

// The page being designed at its real size: paper, margins, bands with their captions, views, the grid and the
// selection's handles. The mouse selects, places, moves and sizes.
class TfrDesignPane : public TCustomControl {
    QV_OBJECT(TfrDesignPane, TCustomControl)
public:
    TfrDesignPane(TComponent *AOwner, TfrDesignerForm *Form) : TCustomControl(AOwner), FForm(Form) {}
    TRect PaperRect() const;
    TRect BandRect(const TfrBand *Band) const;
    TRect ViewRect(const TfrBand *Band, const TfrView *View) const;
    // A dialog page: its window, the window's client area and a control on it.
    bool DialogPage() const { return FForm->CurPage() && FForm->CurPage()->PageType() == ptDialog; }
    TRect DialogRect() const;
    TPoint DialogOrigin() const;
    TRect ControlRect(const TfrView *Control) const;
    TfrDialogControl *ControlAt(Integer X, Integer Y) const;
    // Where a view or control of the current page lies; empty when it is not there.
    TRect RectOf(const TfrView *View) const;
    void PaintDialog(TCanvas *C, const TfrPage *Page);
    // The band under a pane point (nil: none), and the point inside it.
    TfrBand *BandAt(Integer X, Integer Y) const;
    TfrView *ViewAt(Integer X, Integer Y, TfrBand **Band = nullptr) const;
    void Measure(Integer &W, Integer &H) const;

    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void DblClick() override;
    // One wheel notch is 120 units and scrolls six increments. A delta of -240 gives -240 / 120 *
    // 6 = -12, which is subtracted, so the page moves 12 increments further down. Returning true
    // reports the wheel as handled.
    bool DoMouseWheel(TShiftState, Integer WheelDelta, TPoint) override {
        TControlScrollBar *bar = FForm->FScroll->VertScrollBar();
        bar->SetPosition(bar->Position() - WheelDelta / 120 * 6 * bar->Increment());
        return true;
    }

protected:
    void Paint() override;

private:
    // What the pressed left button is doing. MouseDown chooses the value, MouseMove applies it,
    // and MouseUp and DblClick put it back to None.
    enum class Drag { None, MoveView, SizeView, SizeBand, MoveBand };
    // Not owned. The pane keeps no page, selection or tool of its own and asks the form each time,
    // so the form must outlive it.
    TfrDesignerForm *FForm;
    Drag FDrag = Drag::None;
    // The point of the press, in pane pixels. Moves are measured from here and not from the
    // previous mouse position, so rounding to the grid does not add up during a drag.
    TPoint FStart{0, 0};
    // The object's bounds at the press, in its own coordinates (inside the band or dialog, or
    // below the top margin for a band). A band fills in Top and Bottom only.
    TRect FOrig{0, 0, 0, 0};
    // Set once the mouse has gone 3 pixels from the press. It separates a plain click, which must
    // not mark the report modified, from a drag.
    bool FMoved = false;
    TPoint FLastDown{0, 0};
};
QV_CLASS_IMPL(TfrDesignPane)

TRect TfrDesignPane::PaperRect() const {
    // Without a page the result is an empty rectangle at the paper's corner, so Measure still gets
    // usable numbers.
    const TfrPage *p = FForm->CurPage();
    if (!p)
        return TRect(PaperX, PaperY, PaperX, PaperY);
    return TRect(PaperX, PaperY, PaperX + PagePx(p->PageWidth()), PaperY + PagePx(p->PageHeight()));
}

// Needs a current page. Band->Top() counts from the top margin, and the width is whatever the side
// margins leave. A band with Top 20 and Height 40 starts at PaperY + the top margin in pixels + 20
// and ends 40 pixels lower.
TRect TfrDesignPane::BandRect(const TfrBand *Band) const {
    const TfrPage *p = FForm->CurPage();
    const TRect paper = PaperRect();
    const Integer left = paper.Left + PagePx(p->LeftMargin());
    const Integer right = paper.Right - PagePx(p->RightMargin());
    const Integer top = paper.Top + PagePx(p->TopMargin()) + Band->Top();
    return TRect(left, top, right, top + Band->Height());
}

// Views are stored relative to their band, so moving a band carries its views along without
// touching them. Nothing is clipped: a view may reach outside the band's rectangle.
TRect TfrDesignPane::ViewRect(const TfrBand *Band, const TfrView *View) const {
    const TRect b = BandRect(Band);
    return TRect(b.Left + View->Left(), b.Top + View->Top(), b.Left + View->Left() + View->Width(),
                 b.Top + View->Top() + View->Height());
}

// Height of the drawn title strip. DialogRect and DialogOrigin both add it, so the frame and the
// controls shift together when it changes.
constexpr Integer DialogTitle = 22;

// The window is the client area plus a border of 3 pixels on each side and the title. A client
// area of 300 x 200 gives a window from (16, 16) to (322, 244), while the client area itself runs
// from (19, 41) to (319, 241).
TRect TfrDesignPane::DialogRect() const {
    const TfrPage *p = FForm->CurPage();
    return TRect(PaperX, PaperY, PaperX + p->DialogWidth() + 6, PaperY + DialogTitle + p->DialogHeight() + 6);
}

// ControlRect adds this point and MouseDown subtracts it, which is what makes a new control appear
// under the mouse.
TPoint TfrDesignPane::DialogOrigin() const {
    return TPoint(PaperX + 3, PaperY + DialogTitle + 3);
}

TRect TfrDesignPane::ControlRect(const TfrView *Control) const {
    const TPoint o = DialogOrigin();
    return TRect(o.X + Control->Left(), o.Y + Control->Top(), o.X + Control->Left() + Control->Width(),
                 o.Y + Control->Top() + Control->Height());
}

// Goes from the last control to the first, because PaintDialog draws them in index order and the
// last one drawn lies on top. Needs a current page; ViewAt calls it after checking for a dialog
// page.
TfrDialogControl *TfrDesignPane::ControlAt(Integer X, Integer Y) const {
    const TfrPage *p = FForm->CurPage();
    for (Integer i = p->ControlCount() - 1; i >= 0; --i) {
        const TRect r = ControlRect(p->Control(i));
        if (X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom)
            return p->Control(i);
    }
    return nullptr;
}

// The view is looked up by address on the current page before its bounds are read. An object that
// belongs to another page therefore yields the empty rectangle.
TRect TfrDesignPane::RectOf(const TfrView *View) const {
    if (DialogPage()) {
        const TfrPage *p = FForm->CurPage();
        for (Integer i = 0; i < p->ControlCount(); ++i)
            if (p->Control(i) == View)
                return ControlRect(View);
        return TRect(0, 0, 0, 0);
    }
    if (TfrBand *b = FForm->BandOf(View))
        return ViewRect(b, View);
    return TRect(0, 0, 0, 0);
}

void TfrDesignPane::PaintDialog(TCanvas *C, const TfrPage *Page) {
    const TRect w = DialogRect();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clBtnFace);
    C->Pen()->SetColor(clGray);
    C->Rectangle(w);
    C->Brush()->SetColor(clNavy);
    C->FillRect(TRect(w.Left + 3, w.Top + 3, w.Right - 3, w.Top + DialogTitle));
    C->Brush()->SetStyle(bsClear);
    C->Font()->SetName(QStringLiteral("Arial"));
    C->Font()->SetSize(8);
    C->Font()->SetColor(clWhite);
    C->Font()->SetStyle(TFontStyles{fsBold});
    // An empty caption shows the same text that AddDialogPage gives to a new dialog.
    C->TextOut(w.Left + 8, w.Top + 6, Page->Caption().isEmpty() ? QStringLiteral("Параметры отчета") : Page->Caption());
    C->Font()->SetStyle(TFontStyles());
    const TPoint o = DialogOrigin();
    // The dots start at the client origin, so they mark the positions to which Snap rounds a
    // control's Left and Top.
    for (Integer y = o.Y; y < w.Bottom - 3; y += TfrDesignerForm::GridSize)
        for (Integer x = o.X; x < w.Right - 3; x += TfrDesignerForm::GridSize)
            C->SetPixels(x, y, TColor(0x909090));
    for (Integer i = 0; i < Page->ControlCount(); ++i) {
        const TfrDialogControl *c = Page->Control(i);
        const TRect r = ControlRect(c);
        C->Font()->SetColor(clBlack);
        // The previous control may have left the brush clear, so each one starts solid. The cases
        // switch to a clear brush before writing text, or the text would paint its own background
        // over the box.
        C->Brush()->SetStyle(bsSolid);
        switch (c->ControlKind()) {
        case dcLabel:
            C->Brush()->SetStyle(bsClear);
            C->TextRect(r, r.Left, r.Top + 2, c->Caption());
            break;
        case dcEdit:
        case dcComboBox:
            C->Brush()->SetColor(clWindow);
            C->Pen()->SetColor(clGray);
            C->Rectangle(r);
            C->Brush()->SetStyle(bsClear);
            // The text stops 18 pixels before the right edge because the drop-down button of a
            // combo box takes the strip from Right - 17 to Right - 1. Plain edits share this
            // limit.
            C->TextRect(TRect(r.Left + 2, r.Top, r.Right - 18, r.Bottom), r.Left + 3, r.Top + 3, c->Text());
            if (c->ControlKind() == dcComboBox) {
                C->Brush()->SetStyle(bsSolid);
                C->Brush()->SetColor(clBtnFace);
                C->Rectangle(TRect(r.Right - 17, r.Top + 1, r.Right - 1, r.Bottom - 1));
                const Integer cx = r.Right - 9, cy = (r.Top + r.Bottom) / 2;
                C->Brush()->SetColor(clBlack);
                C->Polygon({TPoint(cx - 4, cy - 2), TPoint(cx + 4, cy - 2), TPoint(cx, cy + 2)});
            }
            break;
        case dcCheckBox: {
            // The box is 13 x 13 pixels, centred on the control's height. A control from 100 to
            // 124 has cy = 112 and a box from 106 to 119. The caption starts 17 pixels in, clear
            // of the box.
            const Integer cy = (r.Top + r.Bottom) / 2;
            C->Brush()->SetColor(clWindow);
            C->Pen()->SetColor(clGray);
            C->Rectangle(TRect(r.Left, cy - 6, r.Left + 13, cy + 7));
            if (c->Checked()) {
                C->Pen()->SetColor(clBlack);
                C->MoveTo(r.Left + 3, cy);
                C->LineTo(r.Left + 6, cy + 3);
                C->LineTo(r.Left + 10, cy - 3);
            }
            C->Brush()->SetStyle(bsClear);
            C->TextRect(TRect(r.Left + 16, r.Top, r.Right, r.Bottom), r.Left + 17, cy - 7, c->Caption());
            break;
        }
        case dcButton:
            C->Brush()->SetColor(clBtnFace);
            C->Pen()->SetColor(clBlack);
            C->Rectangle(r);
            C->Pen()->SetColor(clWhite);
            C->MoveTo(r.Left + 1, r.Bottom - 2);
            C->LineTo(r.Left + 1, r.Top + 1);
            C->LineTo(r.Right - 2, r.Top + 1);
            C->Brush()->SetStyle(bsClear);
            // Centres the caption, taking 14 pixels as the text height. On an 80 x 24 button a
            // caption 50 pixels wide starts 15 pixels in and 5 pixels down.
            C->TextRect(r, r.Left + (r.Right - r.Left - C->TextWidth(c->Caption())) / 2,
                        r.Top + (r.Bottom - r.Top - 14) / 2, c->Caption());
            break;
        }
        // All four corners get a mark to show the selection, though only the bottom-right one
        // sizes the control in MouseDown.
        if (FForm->Selected() == c) {
            C->Brush()->SetStyle(bsSolid);
            C->Brush()->SetColor(clNavy);
            for (const TPoint &pt :
                 {TPoint(r.Left, r.Top), TPoint(r.Right, r.Top), TPoint(r.Left, r.Bottom), TPoint(r.Right, r.Bottom)})
                C->FillRect(
                    TRect(pt.X - HandleSize / 2, pt.Y - HandleSize / 2, pt.X + HandleSize / 2, pt.Y + HandleSize / 2));
        }
    }
    C->Brush()->SetStyle(bsSolid);
}

// Answers for report pages only: dialogs have no bands, and MouseDown relies on the null result
// there.
TfrBand *TfrDesignPane::BandAt(Integer X, Integer Y) const {
    const TfrPage *p = FForm->CurPage();
    if (!p || DialogPage())
        return nullptr;
    // Bands may overlap. Paint draws them in index order, so the search runs backwards to find the
    // one on top.
    for (Integer i = p->BandCount() - 1; i >= 0; --i) {
        TfrBand *b = p->Band(i);
        const TRect r = BandRect(b);
        // The band also answers up to 120 pixels left of its edge, so a press in the paper's left
        // margin still picks it.
        if (Y >= r.Top && Y < r.Bottom && X >= r.Left - 120 && X < r.Right)
            return b;
    }
    return nullptr;
}

// Views are searched in the reverse of the painting order. A view is tested by its own rectangle
// and not by its band's, so one that hangs out of its band can still be picked. Band is filled in
// only when a view on a report page is hit.
TfrView *TfrDesignPane::ViewAt(Integer X, Integer Y, TfrBand **Band) const {
    const TfrPage *p = FForm->CurPage();
    if (!p)
        return nullptr;
    if (DialogPage())
        return ControlAt(X, Y);
    for (Integer i = p->BandCount() - 1; i >= 0; --i) {
        TfrBand *b = p->Band(i);
        for (Integer j = b->ViewCount() - 1; j >= 0; --j) {
            TRect r = ViewRect(b, b->View(j));
            // Thin lines are still hit near them.
            if (r.Right - r.Left < 6) {
                r.Left -= 3;
                r.Right += 3;
            }
            // A horizontal line has height 0, so its top equals its bottom and the test below
            // could not succeed. Widened by 3 on each side, a line at y = 100 answers from 97 to
            // 102.
            if (r.Bottom - r.Top < 6) {
                r.Top -= 3;
                r.Bottom += 3;
            }
            if (X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom) {
                if (Band)
                    *Band = b;
                return b->View(j);
            }
        }
    }
    return nullptr;
}

// Gives the size the pane needs, with the same gap right and below as before the paper. Bands can
// reach below the paper's end; the height follows the lowest one, or it could not be scrolled into
// view.
void TfrDesignPane::Measure(Integer &W, Integer &H) const {
    if (DialogPage()) {
        const TRect d = DialogRect();
        W = d.Right + PaperX;
        H = d.Bottom + PaperY;
        return;
    }
    const TRect paper = PaperRect();
    W = paper.Right + PaperX;
    H = paper.Bottom + PaperY;
    if (const TfrPage *p = FForm->CurPage())
        for (Integer i = 0; i < p->BandCount(); ++i)
            H = std::max(H, BandRect(p->Band(i)).Bottom + PaperY);
}

void TfrDesignPane::Paint() {
    TCanvas *c = Canvas();
    c->Brush()->SetColor(clAppWorkSpace);
    c->FillRect(GetClientRect());
    const TfrPage *p = FForm->CurPage();
    if (!p)
        return;
    if (p->PageType() == ptDialog)
        return PaintDialog(c, p);
    // Drawing goes from back to front: paper, grid, margins, then each band followed by its views.
    // BandAt and ViewAt search the other way round, so a change of order here must be matched
    // there.
    const TRect paper = PaperRect();
    c->Brush()->SetColor(clWhite);
    c->FillRect(paper);
    // The grid over the printable area.
    const TRect area(paper.Left + PagePx(p->LeftMargin()), paper.Top + PagePx(p->TopMargin()),
                     paper.Right - PagePx(p->RightMargin()), paper.Bottom - PagePx(p->BottomMargin()));
    // The grid starts at the margins' corner, from which band positions count. Snapped bands and
    // the snapped views inside them therefore fall on the dots.
    for (Integer y = area.Top; y < area.Bottom; y += TfrDesignerForm::GridSize)
        for (Integer x = area.Left; x < area.Right; x += TfrDesignerForm::GridSize)
            c->SetPixels(x, y, TColor(0xC0C0C0));
    c->Pen()->SetColor(TColor(0xE0A0A0));
    c->Pen()->SetStyle(psDot);
    c->Brush()->SetStyle(bsClear);
    c->Rectangle(area);
    c->Pen()->SetStyle(psSolid);
    c->Font()->SetName(QStringLiteral("Arial"));
    c->Font()->SetSize(8);
    for (Integer i = 0; i < p->BandCount(); ++i) {
        const TfrBand *b = p->Band(i);
        const TRect r = BandRect(b);
        const bool selected = FForm->Selected() == b;
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(selected ? TColor(0xF0D8C0) : TColor(0xF4F4F4));
        c->Pen()->SetColor(clGray);
        c->Rectangle(r);
        c->Brush()->SetStyle(bsClear);
        c->Font()->SetColor(clGray);
        QString caption = frBandTypeCaption(b->BandType());
        if (!b->DataSet().isEmpty())
            caption += QStringLiteral(": ") + b->DataSet();
        c->TextOut(r.Left + 2, r.Top + 1, caption);
        for (Integer j = 0; j < b->ViewCount(); ++j) {
            const TfrView *v = b->View(j);
            const TRect vr = ViewRect(b, v);
            // clNone stands for a view without a fill; the band's colour then shows through.
            if (v->FillColor() != clNone) {
                c->Brush()->SetStyle(bsSolid);
                c->Brush()->SetColor(v->FillColor());
                c->FillRect(vr);
                c->Brush()->SetStyle(bsClear);
            }
            c->Pen()->SetColor(v->FrameColor());
            // A frame width of 0 is still drawn one pixel wide, so the view stays visible in the
            // designer.
            c->Pen()->SetWidth(std::max<Integer>(1, v->FrameWidth()));
            if (auto *m = dynamic_cast<const TfrMemoView *>(v)) {
                // The memo writes in its own font. Arial 8 is put back after it, because band
                // captions and picture labels use the canvas font without setting it.
                c->Font()->Assign(m->Font());
                c->TextRect(vr, vr.Left + 2, vr.Top + 1, m->Text());
                // A memo without frame sides gets a pale dotted outline, which lets an empty one
                // be found. With at least one side set the whole rectangle is drawn; the designer
                // does not show the sides separately.
                c->Pen()->SetColor(v->Frame().Bits() ? v->FrameColor() : TColor(0xB0B0B0));
                c->Pen()->SetWidth(1);
                if (!v->Frame().Bits())
                    c->Pen()->SetStyle(psDot);
                c->Rectangle(vr);
                c->Pen()->SetStyle(psSolid);
                c->Font()->SetName(QStringLiteral("Arial"));
                c->Font()->SetSize(8);
            } else if (dynamic_cast<const TfrLineView *>(v)) {
                c->MoveTo(vr.Left, vr.Top);
                // A width of at most 1 draws a vertical line, a height of at most 1 a horizontal
                // one, and anything else the diagonal to the bottom-right corner. A line fresh
                // from PlaceView is 96 x 0 and so runs horizontally.
                c->LineTo(v->Width() <= 1 ? vr.Left : vr.Right, v->Height() <= 1 ? vr.Top : vr.Bottom);
            } else if (auto *s = dynamic_cast<const TfrShapeView *>(v)) {
                if (s->ShapeType() == skEllipse)
                    c->Ellipse(vr);
                else if (s->ShapeType() == skRoundRectangle)
                    c->RoundRect(vr.Left, vr.Top, vr.Right, vr.Bottom, 10, 10);
                else if (s->ShapeType() == skTriangle)
                    c->Polygon({TPoint((vr.Left + vr.Right) / 2, vr.Top), TPoint(vr.Right, vr.Bottom),
                                TPoint(vr.Left, vr.Bottom)});
                else
                    c->Rectangle(vr);
            } else if (auto *pic = dynamic_cast<const TfrPictureView *>(v)) {
                c->Pen()->SetWidth(1);
                c->Pen()->SetColor(clGray);
                c->Rectangle(vr);
                // The picture is decoded again at each paint and stretched to the view, one pixel
                // inside its frame, without keeping its proportions. When there is no data or it
                // cannot be decoded, the data field's name is shown, or a plain word when that is
                // empty too.
                QImage img;
                if (!pic->ImageData().isEmpty() && img.loadFromData(pic->ImageData()) && c->Painter())
                    c->Painter()->drawImage(
                        QRect(vr.Left + 1, vr.Top + 1, vr.Right - vr.Left - 2, vr.Bottom - vr.Top - 2), img);
                else
                    c->TextOut(vr.Left + 2, vr.Top + 1,
                               pic->DataField().isEmpty() ? QStringLiteral("Рисунок") : pic->DataField());
            }
            // Back to one pixel, or the frame width of this view would carry over to the outline
            // of the next band.
            c->Pen()->SetWidth(1);
            if (FForm->Selected() == v) {
                c->Brush()->SetStyle(bsSolid);
                c->Brush()->SetColor(clNavy);
                for (const TPoint &pt : {TPoint(vr.Left, vr.Top), TPoint(vr.Right, vr.Top), TPoint(vr.Left, vr.Bottom),
                                         TPoint(vr.Right, vr.Bottom)})
                    c->FillRect(TRect(pt.X - HandleSize / 2, pt.Y - HandleSize / 2, pt.X + HandleSize / 2,
                                      pt.Y + HandleSize / 2));
                c->Brush()->SetStyle(bsClear);
            }
        }
    }
    // Paint fills the background without setting a brush style first, so both drawing paths, this
    // one and PaintDialog, finish by putting the solid style back.
    c->Brush()->SetStyle(bsSolid);
}

void TfrDesignPane::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    // The pane takes no focus: a focused child of the scroll box would be scrolled into view, and the form's key
    // preview serves the keys anyway. The panel's controls give the keys back to the page.
    if (!FForm->FScroll->Focused() && FForm->FScroll->CanFocus())
        FForm->FScroll->SetFocus();
    if (Button != mbLeft)
        return;
    // The drag state is reset before the branches below, so a press that starts no drag leaves
    // None and MouseMove ignores it.
    FStart = TPoint(X, Y);
    FMoved = false;
    FDrag = Drag::None;
    TfrBand *band = nullptr;
    // The first match wins: an armed tool, the sizing handle of the selected view, a view, a band,
    // and at last empty space.
    if (FForm->Tool() != dtSelect) {
        if (DialogPage()) {
            const TPoint o = DialogOrigin();
            const TRect d = DialogRect();
            // The tools take coordinates relative to the dialog's client area or to the band,
            // hence the subtraction of the origin here and of the band's corner below.
            if (X >= o.X && X < d.Right && Y >= o.Y && Y < d.Bottom)
                FForm->PlaceControl(FForm->Tool(), X - o.X, Y - o.Y);
        } else if (TfrBand *b = BandAt(X, Y)) {
            const TRect r = BandRect(b);
            FForm->PlaceView(FForm->Tool(), b, X - r.Left, Y - r.Top);
        }
        // A tool serves one press. It is put away even when the press hit no band or dialog and
        // nothing was placed.
        FForm->SetTool(dtSelect);
        return;
    }
    // The selected view's bottom-right handle sizes it.
    if (auto *sel = dynamic_cast<TfrView *>(FForm->Selected())) {
        // Tested before ViewAt, because the handle reaches outside the view and may lie over
        // another one. RectOf returns all zeros for a view that is not on the page, and the size
        // check keeps that from acting as a handle at (0, 0). One non-zero side is enough, since a
        // line has height 0.
        const TRect r = RectOf(sel);
        if ((r.Right > r.Left || r.Bottom > r.Top) && std::abs(X - r.Right) <= HandleSize &&
            std::abs(Y - r.Bottom) <= HandleSize) {
            FDrag = Drag::SizeView;
            // Taken from the view itself, not from r: MouseMove writes band coordinates back,
            // while r is in pane pixels.
            FOrig = TRect(sel->Left(), sel->Top(), sel->Left() + sel->Width(), sel->Top() + sel->Height());
            return;
        }
    }
    if (TfrView *v = ViewAt(X, Y, &band)) {
        FForm->Select(v);
        FDrag = Drag::MoveView;
        FOrig = TRect(v->Left(), v->Top(), v->Left() + v->Width(), v->Top() + v->Height());
        return;
    }
    if (TfrBand *b = BandAt(X, Y)) {
        FForm->Select(b);
        const TRect r = BandRect(b);
        // BandAt has already ensured Y < r.Bottom, so the sizing zone is the last three pixel
        // rows: 97 to 99 for a band that ends at 100. A press higher up moves the band.
        FDrag = std::abs(Y - r.Bottom) <= 3 || Y >= r.Bottom - 3 ? Drag::SizeBand : Drag::MoveBand;
        FOrig = TRect(0, b->Top(), 0, b->Top() + b->Height());
        return;
    }
    // With nothing selected the property list shows the page itself.
    FForm->Select(nullptr);
}

void TfrDesignPane::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    TCustomControl::MouseMove(Shift, X, Y);
    if (FDrag == Drag::None)
        return;
    const Integer dx = X - FStart.X, dy = Y - FStart.Y;
    // Moves of less than 3 pixels on both axes are ignored until the drag has begun. After that
    // they count, so an object can be dragged back to where it started.
    if (!FMoved && std::abs(dx) < 3 && std::abs(dy) < 3)
        return;
    FMoved = true;
    if (auto *v = dynamic_cast<TfrView *>(FForm->Selected())) {
        if (FDrag == Drag::MoveView) {
            // The offset is added to the position at the press and then rounded: with a grid of 8,
            // Left 16 and dx 13 give 29, which becomes 32. Positions stop at 0 on the left and
            // top; the right and bottom are not limited.
            v->SetLeft(std::max<Integer>(0, TfrDesignerForm::Snap(FOrig.Left + dx)));
            v->SetTop(std::max<Integer>(0, TfrDesignerForm::Snap(FOrig.Top + dy)));
        } else if (FDrag == Drag::SizeView) {
            // The size stays at least one grid step, so a view cannot be dragged down to nothing
            // and leave no area to pick.
            v->SetWidth(
                std::max<Integer>(TfrDesignerForm::GridSize, TfrDesignerForm::Snap(FOrig.Right - FOrig.Left + dx)));
            v->SetHeight(
                std::max<Integer>(TfrDesignerForm::GridSize, TfrDesignerForm::Snap(FOrig.Bottom - FOrig.Top + dy)));
        }
    } else if (auto *b = dynamic_cast<TfrBand *>(FForm->Selected())) {
        if (FDrag == Drag::SizeBand)
            b->SetHeight(
                std::max<Integer>(TfrDesignerForm::GridSize, TfrDesignerForm::Snap(FOrig.Bottom - FOrig.Top + dy)));
        else if (FDrag == Drag::MoveBand)
            b->SetTop(std::max<Integer>(0, TfrDesignerForm::Snap(FOrig.Top + dy)));
    }
    // Only the picture follows the mouse. The property list and the status line wait for MouseUp.
    Invalidate();
}

void TfrDesignPane::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TCustomControl::MouseUp(Button, Shift, X, Y);
    // A press without movement reaches this point with FMoved false and leaves the report
    // unmodified.
    if (FDrag != Drag::None && FMoved) {
        // The band is fitted once, at the final position, so it does not grow for places the view
        // merely passed. BandOf finds no band for a dialog control, and FitBand then does nothing.
        if (auto *v = dynamic_cast<TfrView *>(FForm->Selected()))
            FitBand(FForm->BandOf(v), v);
        FForm->MarkModified();
        FForm->UpdateProperties();
    }
    FDrag = Drag::None;
    FLastDown = TPoint(X, Y);
}

void TfrDesignPane::DblClick() {
    TCustomControl::DblClick();
    // The press that belongs to the double click may have started a drag. It is dropped before the
    // modal editor opens, or mouse moves after closing it could still drag the memo.
    FDrag = Drag::None;
    if (auto *m = dynamic_cast<TfrMemoView *>(FForm->Selected()))
        FForm->EditMemo(m);
}

// ---------------------------------------------------------------------------------------------------------------
QV_CLASS_IMPL(TfrDesignerForm)

Integer TfrDesignerForm::Snap(Integer V) {
    // Rounds to the nearest grid step, halves away from zero. With a step of 8, 11 gives 15 / 8 *
    // 8 = 8 and 12 gives 16. Integer division truncates towards zero, so negative values are
    // mirrored, and -12 gives -16.
    const Integer g = GridSize;
    return V >= 0 ? (V + g / 2) / g * g : -((-V + g / 2) / g * g);
}

TfrDesignerForm::TfrDesignerForm(TComponent *AOwner, TfrReport *Report) : TForm(AOwner, 0), FReport(Report) {
    SetCaption(QStringLiteral("Дизайнер отчета"));
    SetBounds(40, 30, 1100, 800);
    SetPosition(poScreenCenter);
    SetKeyPreview(true);
    // The designer works on a current page, so an empty report gets one at once. This does not
    // count as a modification.
    if (FReport->PageCount() == 0)
        FReport->AddPage();
    // The order matters: UpdateAll uses the tabs, pane, property list and status bar that
    // BuildControls creates, and the scroll box can become the active control only when it exists.
    BuildControls();
    UpdateAll();
    OnCloseQuery = [this](TObject *, bool &CanClose) { CanClose = CloseQueryInner(); };
    SetActiveControl(FScroll);
}

TfrDesignerForm::~TfrDesignerForm() = default;

TSpeedButton *TfrDesignerForm::AddButton(TPanel *Bar, const QString &Caption, Integer Width, TNotifyEvent Click) {
    return frAddBarButton(Bar, Caption, Width, 3, std::move(Click));
}

void TfrDesignerForm::BuildControls() {
    FToolBar = new TPanel(this);
    FToolBar->SetAlign(alTop);
    FToolBar->SetHeight(31);
    FToolBar->SetCaption(QString());
    FToolBar->SetParent(this);
    AddButton(FToolBar, QStringLiteral("Открыть..."), 80, [this](TObject *) { OpenFile(); });
    AddButton(FToolBar, QStringLiteral("Сохранить"), 80, [this](TObject *) { SaveFile(); });
    AddButton(FToolBar, QStringLiteral("Сохранить как..."), 110, [this](TObject *) { SaveFileAs(); });
    AddButton(FToolBar, QStringLiteral("Просмотр"), 80, [this](TObject *) { Preview(); });
    AddButton(FToolBar, QStringLiteral("Словарь..."), 80, [this](TObject *) { EditDictionary(); });
    AddButton(FToolBar, QStringLiteral("Новая страница"), 110, [this](TObject *) { AddPage(); });
    AddButton(FToolBar, QStringLiteral("Новый диалог"), 100, [this](TObject *) { AddDialogPage(); });
    AddButton(FToolBar, QStringLiteral("Удалить страницу"), 120, [this](TObject *) { DeleteCurPage(); });
    AddButton(FToolBar, QStringLiteral("Закрыть"), 80, [this](TObject *) { Close(); });

    FToolBar2 = new TPanel(this);
    FToolBar2->SetAlign(alTop);
    // Controls aligned to the top stack in the order of their Top. The value 40 lies below the
    // first bar, which is 31 high, and so puts this bar second.
    FToolBar2->SetTop(40);
    FToolBar2->SetHeight(31);
    FToolBar2->SetCaption(QString());
    FToolBar2->SetParent(this);
    FBandKind = new TComboBox(this);
    FBandKind->SetStyle(csDropDownList);
    FBandKind->SetBounds(4, 4, 170, 23);
    FBandKind->SetParent(FToolBar2);
    // Items are added in enum order from btReportTitle, so an item's index is its band type. The
    // preset below and the insert button both cast between the two.
    for (int t = btReportTitle; t <= btGroupFooter; ++t)
        FBandKind->Items()->Add(frBandTypeCaption(TfrBandType(t)));
    FBandKind->SetItemIndex(btMasterData);
    // An index of -1 (no item chosen) becomes 0, the first band type.
    AddButton(FToolBar2, QStringLiteral("Вставить бэнд"), 100,
              [this](TObject *) { InsertBand(TfrBandType(std::max<Integer>(0, FBandKind->ItemIndex()))); });
    // The entries must stay in the order of TfrDesignTool: SetTool uses the tool's value as an
    // index into FToolButtons, which is filled from this table. The shared group index makes the
    // buttons release each other.
    const struct {
        const char16_t *Caption;
        TfrDesignTool Tool;
    } tools[] = {{u"Выбор", dtSelect},    {u"Текст", dtMemo},    {u"Рисунок", dtPicture}, {u"Линия", dtLine},
                 {u"Фигура", dtShape},    {u"Надпись", dtLabel}, {u"Поле", dtEdit},       {u"Флажок", dtCheckBox},
                 {u"Список", dtComboBox}, {u"Кнопка", dtButton}};
    for (const auto &t : tools) {
        const TfrDesignTool tool = t.Tool;
        TSpeedButton *b =
            AddButton(FToolBar2, QString::fromUtf16(t.Caption), 62, [this, tool](TObject *) { SetTool(tool); });
        b->SetGroupIndex(1);
        b->SetDown(tool == dtSelect);
        FToolButtons.push_back(b);
    }
    AddButton(FToolBar2, QStringLiteral("Удалить"), 70, [this](TObject *) { DeleteSelected(); });

    FStatus = new TStatusBar(this);
    FStatus->SetSimplePanel(true);
    FStatus->SetParent(this);

    FRight = new TPanel(this);
    FRight->SetAlign(alRight);
    FRight->SetWidth(260);
    FRight->SetCaption(QString());
    FRight->SetParent(this);
    auto *label = new TLabel(this);
    label->SetBounds(6, 4, 240, 16);
    label->SetAlign(alTop);
    label->SetCaption(QStringLiteral("Свойства"));
    label->SetParent(FRight);
    FPropValue = new TEdit(this);
    FPropValue->SetAlign(alBottom);
    FPropValue->SetParent(FRight);
    FPropValue->OnKeyDown = [this](TObject *, Word &Key, TShiftState) {
        if (Key != VK_RETURN)
            return;
        Key = 0;
        // The name is the part of the chosen row before the equals sign: a row "Left=16" sets
        // Left. With no row chosen the name is empty and Enter changes nothing.
        const QString line = FProps->ItemIndex() >= 0 ? FProps->Items()->Strings(FProps->ItemIndex()) : QString();
        const QString name = line.section(u'=', 0, 0);
        if (!name.isEmpty())
            SetProperty(name, FPropValue->Text());
    };
    FProps = new TListBox(this);
    FProps->SetBounds(2, 22, 256, 500);
    FProps->SetAlign(alClient);
    FProps->SetParent(FRight);
    FProps->OnClick = [this](TObject *) {
        // Takes everything after the first equals sign, so a value that contains one is kept
        // whole: "Text=a=b" puts "a=b" into the edit.
        const Integer i = FProps->ItemIndex();
        if (i >= 0)
            FPropValue->SetText(FProps->Items()->Strings(i).section(u'=', 1));
    };

    FTabs = new TTabControl(this);
    FTabs->SetAlign(alClient);
    FTabs->SetParent(this);
    FTabs->OnChange = [this](TObject *) { SetPageIndex(FTabs->TabIndex()); };
    FScroll = new TfrDesignScroll(this);
    FScroll->SetAlign(alClient);
    FScroll->SetAutoScroll(true);
    FScroll->SetParent(FTabs);
    FPane = new TfrDesignPane(this, this);
    // A provisional size. UpdateAll fits the pane to the page and the scroll box.
    FPane->SetBounds(0, 0, 900, 1200);
    FPane->SetParent(FScroll);
}

// Captions number the pages by position, whatever the pages are called. Reports and dialogs share
// one count, so a dialog after one report page is number 2.
void TfrDesignerForm::UpdateTabs() {
    QStringList names;
    for (Integer i = 0; i < FReport->PageCount(); ++i)
        names << (FReport->Page(i)->PageType() == ptDialog ? QStringLiteral("Диалог %1")
                                                           : QStringLiteral("Страница %1"))
                     .arg(i + 1);
    // The tabs are rebuilt only when a caption or the number of pages differs. The stored text has
    // a line break after its last line too, hence the one appended to the joined names.
    if (FTabs->Tabs()->Count() != names.size() || FTabs->Tabs()->Text() != names.join(QStringLiteral("\n")) + u'\n') {
        FTabs->Tabs()->Clear();
        for (const QString &n : names)
            FTabs->Tabs()->Add(n);
    }
    // FPageIndex decides which page is current, and the tab control is made to follow it.
    if (FTabs->TabIndex() != FPageIndex)
        FTabs->SetTabIndex(FPageIndex);
}

void TfrDesignerForm::UpdateAll() {
    // Brings the index back into range after a deletion: index 2 with two pages left becomes 1.
    // The inner maximum keeps the upper bound at 0 for a report without pages, since std::clamp
    // needs bounds in order.
    FPageIndex = std::clamp<Integer>(FPageIndex, 0, std::max<Integer>(0, FReport->PageCount() - 1));
    UpdateTabs();
    Integer w = 0, h = 0;
    FPane->Measure(w, h);
    TControlScrollBar *hb = FScroll->HorzScrollBar(), *vb = FScroll->VertScrollBar();
    const Integer hx = hb->Position(), vy = vb->Position();
    // The pane's position counts from the scrolled corner, so it is placed with both bars at 0 and
    // the old positions are restored afterwards. UpdateScrollBars comes in between, because the
    // bars need their new range before they can take a position.
    hb->SetPosition(0);
    vb->SetPosition(0);
    // The pane is at least as large as the visible area, so the space around a small page is
    // painted by it and takes clicks, which clear the selection.
    FPane->SetBounds(0, 0, std::max(w, FScroll->ClientWidth()), std::max(h, FScroll->ClientHeight()));
    FScroll->UpdateScrollBars();
    hb->SetPosition(hx);
    vb->SetPosition(vy);
    FPane->Invalidate();
    UpdateProperties();
    UpdateStatus();
}

void TfrDesignerForm::UpdateStatus() {
    QString what = QStringLiteral("Ничего не выбрано");
    // Dialog controls are views as well, so this branch describes them too.
    if (auto *v = dynamic_cast<TfrView *>(FSelected))
        what = QStringLiteral("%1: %2, %3; %4 x %5")
                   .arg(v->Name())
                   .arg(v->Left())
                   .arg(v->Top())
                   .arg(v->Width())
                   .arg(v->Height());
    else if (auto *b = dynamic_cast<TfrBand *>(FSelected))
        what = QStringLiteral("%1 (%2): высота %3").arg(b->Name(), frBandTypeCaption(b->BandType())).arg(b->Height());
    const QString file = FReport->FileName().isEmpty() ? QStringLiteral("(новый отчет)") : FReport->FileName();
    FStatus->SetSimpleText(what + QStringLiteral("    ") + file + (FModified ? QStringLiteral(" *") : QString()));
}

// The page is looked up by index at each call, so no page pointer is kept that a deletion or a
// load could leave dangling.
TfrPage *TfrDesignerForm::CurPage() const {
    return FPageIndex >= 0 && FPageIndex < FReport->PageCount() ? FReport->Page(FPageIndex) : nullptr;
}

// Ignores an index outside the report, such as -1 for no tab. The selection belongs to the page
// being left and goes with it.
void TfrDesignerForm::SetPageIndex(Integer Index) {
    if (Index < 0 || Index >= FReport->PageCount())
        return;
    FPageIndex = Index;
    FSelected = nullptr;
    UpdateAll();
}

TfrPage *TfrDesignerForm::AddPage() {
    TfrPage *p = FReport->AddPage();
    // The count already includes the new page, so the third page is called Page3. The index below
    // takes the new page to be the last one.
    p->SetName(QStringLiteral("Page%1").arg(FReport->PageCount()));
    FPageIndex = FReport->PageCount() - 1;
    FSelected = nullptr;
    MarkModified();
    UpdateAll();
    return p;
}

TfrPage *TfrDesignerForm::AddDialogPage() {
    TfrPage *p = FReport->AddPage();
    p->SetName(QStringLiteral("Dialog%1").arg(FReport->PageCount()));
    p->SetPageType(ptDialog);
    p->SetCaption(QStringLiteral("Параметры отчета"));
    FPageIndex = FReport->PageCount() - 1;
    FSelected = nullptr;
    MarkModified();
    UpdateAll();
    return p;
}

TfrDialogControl *TfrDesignerForm::PlaceControl(TfrDesignTool Tool, Integer X, Integer Y) {
    TfrPage *p = CurPage();
    // Controls go on dialog pages only, and the control tools are those from dtLabel on. The bound
    // also keeps the table index below from going negative.
    if (!p || p->PageType() != ptDialog || Tool < dtLabel)
        return nullptr;
    static const struct {
        TfrDialogControlKind Kind;
        const char *Prefix;
        const char16_t *Caption;
        Integer W, H;
    } kinds[] = {{dcLabel, "Label", u"Надпись", 96, 16},
                 {dcEdit, "Edit", u"", 144, 24},
                 {dcCheckBox, "CheckBox", u"Флажок", 120, 24},
                 {dcComboBox, "ComboBox", u"", 144, 24},
                 {dcButton, "Button", u"Кнопка", 80, 24}};
    // The rows must follow the order of the control tools in TfrDesignTool, with dtLabel at index
    // 0.
    const auto &k = kinds[Tool - dtLabel];
    auto *c = new TfrDialogControl(k.Kind);
    // Names unique among the page's controls: they name the values in frVariables.
    for (Integer n = 1;; ++n)
        if (!p->FindControl(QString::fromLatin1(k.Prefix) + QString::number(n))) {
            c->SetName(QString::fromLatin1(k.Prefix) + QString::number(n));
            break;
        }
    c->SetCaption(QString::fromUtf16(k.Caption));
    c->SetBounds(std::max<Integer>(0, Snap(X)), std::max<Integer>(0, Snap(Y)), k.W, k.H);
    p->AddControl(c);
    // A control that reaches past the dialog's edge enlarges the dialog with one grid step to
    // spare. In a dialog 200 wide, a button at 160 with width 80 makes the width 240 + GridSize.
    if (c->Left() + c->Width() > p->DialogWidth())
        p->SetDialogWidth(c->Left() + c->Width() + GridSize);
    if (c->Top() + c->Height() > p->DialogHeight())
        p->SetDialogHeight(c->Top() + c->Height() + GridSize);
    MarkModified();
    FSelected = c;
    UpdateAll();
    return c;
}

void TfrDesignerForm::DeleteCurPage() {
    // The last page stays, so the form keeps a page to show.
    if (FReport->PageCount() <= 1)
        return;
    FReport->DeletePage(FPageIndex);
    // The selected object may have gone with the page. The pointer must be cleared before
    // MarkModified, whose status refresh reads it.
    FSelected = nullptr;
    MarkModified();
    UpdateAll();
}

// Refreshes the picture, the properties and the status without measuring the pane, as a selection
// changes no sizes. A null Obj selects the page itself.
void TfrDesignerForm::Select(TfrObject *Obj) {
    FSelected = Obj;
    FPane->Invalidate();
    UpdateProperties();
    UpdateStatus();
}

// Compares addresses on the current page only. Dialog controls and views of other pages give
// nullptr, which FitBand accepts.
TfrBand *TfrDesignerForm::BandOf(const TfrView *View) const {
    if (const TfrPage *p = CurPage())
        for (Integer i = 0; i < p->BandCount(); ++i)
            for (Integer j = 0; j < p->Band(i)->ViewCount(); ++j)
                if (p->Band(i)->View(j) == View)
                    return p->Band(i);
    return nullptr;
}

void TfrDesignerForm::SetTool(TfrDesignTool Tool) {
    FTool = Tool;
    // The armed tool's button stays down (the tool buttons are one group).
    if (size_t(Tool) < FToolButtons.size())
        FToolButtons[size_t(Tool)]->SetDown(true);
    FPane->SetCursor(Tool == dtSelect ? crDefault : crCross);
}

TfrBand *TfrDesignerForm::InsertBand(TfrBandType Type) {
    TfrPage *p = CurPage();
    if (!p || p->PageType() == ptDialog)
        return nullptr;
    // The new band goes one grid step below the lowest bottom edge, whatever the order of the
    // bands. With a grid of 8 and bands that end at 24 and 64 it lands at 72; on an empty page it
    // starts at 0.
    Integer top = 0;
    for (Integer i = 0; i < p->BandCount(); ++i)
        top = std::max(top, p->Band(i)->Top() + p->Band(i)->Height());
    auto *b = new TfrBand(Type);
    b->SetName(UniqueName(FReport, QStringLiteral("Band")));
    b->SetTop(Snap(top + (p->BandCount() ? GridSize : 0)));
    b->SetHeight(Type == btMasterData || Type == btDetailData ? 24 : 40);
    p->AddBand(b);
    MarkModified();
    FSelected = b;
    UpdateAll();
    return b;
}

TfrView *TfrDesignerForm::PlaceView(TfrDesignTool Tool, TfrBand *Band, Integer X, Integer Y) {
    // Refuses the selection tool and the control tools, which leaves dtShape as the only one for
    // the default case below.
    if (!Band || Tool == dtSelect || Tool >= dtLabel)
        return nullptr;
    TfrView *v = nullptr;
    QString prefix;
    switch (Tool) {
    case dtMemo:
        v = new TfrMemoView;
        prefix = QStringLiteral("Memo");
        break;
    case dtPicture:
        v = new TfrPictureView;
        prefix = QStringLiteral("Picture");
        break;
    case dtLine:
        v = new TfrLineView;
        prefix = QStringLiteral("Line");
        break;
    default:
        v = new TfrShapeView;
        prefix = QStringLiteral("Shape");
        break;
    }
    v->SetName(UniqueName(FReport, prefix));
    // A line starts 96 wide and 0 high, which Paint draws as a horizontal one.
    const Integer w = Tool == dtLine ? 96 : Tool == dtMemo ? 96 : 64;
    const Integer h = Tool == dtLine ? 0 : Tool == dtMemo ? 16 : 48;
    v->SetBounds(std::max<Integer>(0, Snap(X)), std::max<Integer>(0, Snap(Y)), w, h);
    // A view placed beyond the band's bottom grows the band.
    Band->AddView(v);
    // Same rule as FitBand. A memo of height 16 placed at Y = 40 in a band of height 24 ends at
    // 56, and with a grid of 8 the band becomes 64 high.
    if (v->Top() + v->Height() > Band->Height())
        Band->SetHeight(Snap(v->Top() + v->Height() + GridSize / 2));
    MarkModified();
    FSelected = v;
    UpdateAll();
    return v;
}

// DX and DY count grid steps, not pixels. The result is snapped, so an object off the grid lands
// on it: with a grid of 8, a view at 13 moved one step right gives 21 and then 24. Bands move up
// and down only.
void TfrDesignerForm::MoveSelected(Integer DX, Integer DY) {
    if (auto *v = dynamic_cast<TfrView *>(FSelected)) {
        v->SetLeft(std::max<Integer>(0, Snap(v->Left() + DX * GridSize)));
        v->SetTop(std::max<Integer>(0, Snap(v->Top() + DY * GridSize)));
        FitBand(BandOf(v), v);
    } else if (auto *b = dynamic_cast<TfrBand *>(FSelected)) {
        b->SetTop(std::max<Integer>(0, Snap(b->Top() + DY * GridSize)));
    } else {
        return;
    }
    MarkModified();
    UpdateAll();
}

// Takes the new size in pixels, not a difference. Bands ignore Width, since the margins set it.
void TfrDesignerForm::ResizeSelected(Integer Width, Integer Height) {
    if (auto *v = dynamic_cast<TfrView *>(FSelected)) {
        v->SetWidth(std::max<Integer>(GridSize, Snap(Width)));
        // A line may have height 0, which is what keeps it horizontal; other views keep at least
        // one grid step.
        v->SetHeight(dynamic_cast<TfrLineView *>(v) ? std::max<Integer>(0, Snap(Height))
                                                    : std::max<Integer>(GridSize, Snap(Height)));
        FitBand(BandOf(v), v);
    } else if (auto *b = dynamic_cast<TfrBand *>(FSelected)) {
        b->SetHeight(std::max<Integer>(GridSize, Snap(Height)));
    } else {
        return;
    }
    MarkModified();
    UpdateAll();
}

void TfrDesignerForm::DeleteSelected() {
    TfrPage *p = CurPage();
    if (!p || !FSelected)
        return;
    for (Integer i = 0; i < p->ControlCount(); ++i)
        if (p->Control(i) == FSelected) {
            // The pointer is cleared before the object is deleted, since the refresh that follows
            // reads it. The method then returns at once because the loop's index no longer fits
            // the list. The two branches below work the same way.
            FSelected = nullptr;
            p->DeleteControl(i);
            MarkModified();
            UpdateAll();
            return;
        }
    for (Integer i = 0; i < p->BandCount(); ++i) {
        TfrBand *b = p->Band(i);
        if (b == FSelected) {
            FSelected = nullptr;
            p->DeleteBand(i);
            MarkModified();
            UpdateAll();
            return;
        }
        for (Integer j = 0; j < b->ViewCount(); ++j)
            if (b->View(j) == FSelected) {
                FSelected = nullptr;
                b->DeleteView(j);
                MarkModified();
                UpdateAll();
                return;
            }
    }
}

QStringList TfrDesignerForm::PropertyLines() const {
    QStringList lines;
    // With nothing selected the page is the object shown. SetProperty makes the same choice and
    // must keep doing so, or an edit would reach another object than the one listed.
    TObject *obj = FSelected ? static_cast<TObject *>(FSelected) : static_cast<TObject *>(CurPage());
    if (!obj)
        return lines;
    for (PPropInfo pi : GetPropList(obj)) {
        // Events and object properties have no value that fits a line of text, so they are left
        // out.
        if (!pi->PropType || pi->PropType->Kind == tkMethod || pi->PropType->Kind == tkClass)
            continue;
        // A report page has no window: its dialog settings are not shown.
        if (auto *page = dynamic_cast<TfrPage *>(obj);
            page && page->PageType() == ptReport &&
            (pi->Name.startsWith(QLatin1String("Dialog")) || pi->Name == QLatin1String("Caption")))
            continue;
        // Colours are listed by name where they have one, in the form SetProperty reads back
        // through IdentToColor.
        if (pi->PropType == TypeInfo_TColor())
            lines << pi->Name + u'=' + ColorToString(TColor(GetOrdProp(obj, pi)));
        else
            lines << pi->Name + u'=' + GetPropValue(obj, pi, true).AsString();
    }
    return lines;
}

bool TfrDesignerForm::SetProperty(const QString &Name, const QString &Value) {
    TObject *obj = FSelected ? static_cast<TObject *>(FSelected) : static_cast<TObject *>(CurPage());
    PPropInfo pi = obj ? GetPropInfo(obj, Name) : nullptr;
    if (!pi)
        return false;
    try {
        const TTypeKind k = pi->PropType ? pi->PropType->Kind : tkUnknown;
        // Tested before the integer branch, so that a colour can be typed as a name such as clRed
        // as well as a decimal number.
        if (pi->PropType == TypeInfo_TColor()) {
            Integer c = 0;
            if (!IdentToColor(Value.trimmed(), c)) {
                bool ok = false;
                c = Integer(Value.trimmed().toLongLong(&ok));
                if (!ok)
                    throw EConvertError(QStringLiteral("\"%1\" не является цветом").arg(Value));
            }
            SetOrdProp(obj, pi, c);
        } else if (k == tkInteger || k == tkInt64) {
            bool ok = false;
            const qlonglong n = Value.trimmed().toLongLong(&ok);
            // Text that is not a whole number is refused here, so the property keeps its old
            // value.
            if (!ok)
                throw EConvertError(QStringLiteral("\"%1\" не является целым числом").arg(Value));
            SetPropValue(obj, pi, Variant(n));
        } else {
            // Strings and the remaining kinds go in as text, and SetPropValue converts them to the
            // property's type.
            SetPropValue(obj, pi, Variant(Value));
        }
    } catch (const Exception &e) {
        MessageBox(nullptr, e.Message(), QStringLiteral("Свойство ") + Name, MB_OK | MB_ICONERROR);
        // Refills the list so that the edit shows the stored value again in place of the refused
        // one. The report is not marked modified.
        UpdateProperties();
        return false;
    }
    MarkModified();
    UpdateAll();
    return true;
}

void TfrDesignerForm::UpdateProperties() {
    if (!FProps)
        return;
    // The chosen row is kept by its index, not by its name. After a refill the edit gets that
    // row's current value, which replaces text typed there but not yet applied.
    const Integer keep = FProps->ItemIndex();
    const QStringList lines = PropertyLines();
    FProps->Items()->Clear();
    for (const QString &l : lines)
        FProps->Items()->Add(l);
    if (keep >= 0 && keep < FProps->Items()->Count()) {
        FProps->SetItemIndex(keep);
        FPropValue->SetText(lines[keep].section(u'=', 1));
    } else {
        FPropValue->SetText(QString());
    }
}

void TfrDesignerForm::MarkModified() {
    FModified = true;
    UpdateStatus();
}

QStringList TfrDesignerForm::FieldNames() const {
    QStringList names;
    // The report datasets beside the report, with the fields their data has now (or would have when opened).
    TComponent *owner = FReport->Owner();
    // A report without an owner has no datasets beside it, and the loop does not start. Components
    // that are not report datasets, or have no data behind them, are skipped.
    for (Integer i = 0; owner && i < owner->ComponentCount(); ++i) {
        auto *d = dynamic_cast<TfrDataset *>(owner->Components(i));
        TDataSet *data = d ? d->DataSetObject() : nullptr;
        if (!data)
            continue;
        QStringList fields;
        data->GetFieldNames(fields);
        // A dataset that lists no fields, such as a closed one, is described by its field
        // definitions instead.
        if (fields.isEmpty())
            for (Integer f = 0; f < data->FieldDefs().Count(); ++f)
                fields << data->FieldDefs().Items(f).Name();
        // The name takes the form Orders."NAME". EditMemo adds the square brackets when it inserts
        // it.
        for (const QString &f : fields)
            names << QStringLiteral("%1.\"%2\"").arg(d->Name(), f);
    }
    return names;
}

QStringList TfrDesignerForm::VariableNames() const {
    QStringList names;
    const TfrVariables *dict = FReport->Dictionary()->Variables();
    for (Integer i = 0; i < dict->Count(); ++i)
        names << dict->Name(i);
    // The dictionary's names come first. A global variable of the same name, in whatever case, is
    // not listed a second time.
    const TfrVariables *global = frVariables();
    for (Integer i = 0; i < global->Count(); ++i)
        if (!names.contains(global->Name(i), Qt::CaseInsensitive))
            names << global->Name(i);
    // What the dialog pages will have entered.
    for (Integer p = 0; p < FReport->PageCount(); ++p)
        for (Integer i = 0; i < FReport->Page(p)->ControlCount(); ++i) {
            // Labels and buttons hold no value a report could print, so they are left out.
            const TfrDialogControl *c = FReport->Page(p)->Control(i);
            if (c->ControlKind() == dcEdit || c->ControlKind() == dcCheckBox || c->ControlKind() == dcComboBox)
                names << c->Name();
        }
    for (const char *s : {"PAGE#", "TOTALPAGES", "LINE#", "DATE", "TIME"})
        names << QString::fromLatin1(s);
    return names;
}

bool TfrDesignerForm::EditMemo(TfrMemoView *Memo) {
    if (!Memo)
        return false;
    // The dialog lives on the stack and owns the controls created below, so they go with it on
    // each way out. Memo is the view in the report and memo the edit control; the view stays
    // untouched until OK.
    TForm dlg(nullptr, 0);
    dlg.SetCaption(QStringLiteral("Текст ") + Memo->Name());
    dlg.SetBorderStyle(bsDialog);
    dlg.SetPosition(poScreenCenter);
    dlg.SetClientWidth(640);
    dlg.SetClientHeight(400);
    auto *memo = new TMemo(&dlg);
    memo->SetName(QStringLiteral("MemoText"));
    memo->SetBounds(8, 8, 380, 344);
    memo->SetScrollBars(ssBoth);
    memo->SetParent(&dlg);
    memo->Lines()->SetText(Memo->Text());
    auto addList = [&dlg](const QString &Name, const QString &Caption, Integer Top, const QStringList &Items) {
        auto *l = new TLabel(&dlg);
        l->SetBounds(396, Top, 236, 16);
        l->SetCaption(Caption);
        l->SetParent(&dlg);
        auto *box = new TListBox(&dlg);
        box->SetName(Name);
        box->SetBounds(396, Top + 18, 236, 140);
        box->SetParent(&dlg);
        for (const QString &s : Items)
            box->Items()->Add(s);
        return box;
    };
    TListBox *fields = addList(QStringLiteral("FieldList"), QStringLiteral("Поля"), 4, FieldNames());
    TListBox *vars = addList(QStringLiteral("VariableList"), QStringLiteral("Переменные"), 168, VariableNames());
    auto insert = [memo](TListBox *From) {
        const Integer i = From->ItemIndex();
        // Puts the name in brackets at the caret, in place of selected text if there is some.
        if (i >= 0)
            memo->SetSelText(u'[' + From->Items()->Strings(i) + u']');
    };
    // The list box reports one double click both as a mouse double click and as its item's: one insert per turn
    // of the event loop.
    auto once = std::make_shared<bool>(false);
    auto insertOnce = [insert, once](TListBox *From) {
        if (*once)
            return;
        *once = true;
        QTimer::singleShot(0, [once] { *once = false; });
        insert(From);
    };
    fields->OnDblClick = [insertOnce, fields](TObject *) { insertOnce(fields); };
    vars->OnDblClick = [insertOnce, vars](TObject *) { insertOnce(vars); };
    auto *ins = new TButton(&dlg);
    ins->SetName(QStringLiteral("InsertButton"));
    ins->SetBounds(396, 336, 120, 25);
    ins->SetCaption(QStringLiteral("Вставить"));
    // A chosen variable goes before a chosen field. With neither chosen nothing is inserted.
    ins->OnClick = [insert, fields, vars](TObject *) { insert(vars->ItemIndex() >= 0 ? vars : fields); };
    ins->SetParent(&dlg);
    auto *ok = new TButton(&dlg);
    ok->SetBounds(470, 368, 80, 25);
    ok->SetCaption(QStringLiteral("ОК"));
    // OK is not the default button, so Enter stays with the memo as a line break.
    ok->SetDefault(false);
    ok->SetModalResult(mrOk);
    ok->SetParent(&dlg);
    auto *cancel = new TButton(&dlg);
    cancel->SetBounds(554, 368, 80, 25);
    cancel->SetCaption(QStringLiteral("Отмена"));
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
    cancel->SetParent(&dlg);
    dlg.SetActiveControl(memo);
    if (dlg.ShowModal() != mrOk)
        return false;
    // The lines' text ends with a line break that the memo's own text did not have. One is
    // removed, first the line feed and then the carriage return, so "a\r\nb\r\n" becomes "a\r\nb".
    // Otherwise the text would grow by an empty line at each edit.
    QString text = memo->Lines()->Text();
    if (text.endsWith(u'\n'))
        text.chop(1);
    if (text.endsWith(u'\r'))
        text.chop(1);
    Memo->SetText(text);
    MarkModified();
    UpdateAll();
    return true;
}

bool TfrDesignerForm::EditDictionary() {
    // The buttons below change this copy. The report's dictionary is written only after OK, so
    // cancelling needs no undo.
    TfrVariables work;
    work.Assign(FReport->Dictionary()->Variables());
    TForm dlg(nullptr, 0);
    dlg.SetCaption(QStringLiteral("Словарь данных"));
    dlg.SetBorderStyle(bsDialog);
    dlg.SetPosition(poScreenCenter);
    dlg.SetClientWidth(520);
    dlg.SetClientHeight(330);
    auto *list = new TListBox(&dlg);
    list->SetName(QStringLiteral("VariableList"));
    list->SetBounds(8, 8, 200, 280);
    list->SetParent(&dlg);
    auto label = [&dlg](const QString &Caption, Integer Top) {
        auto *l = new TLabel(&dlg);
        l->SetBounds(216, Top, 290, 16);
        l->SetCaption(Caption);
        l->SetParent(&dlg);
    };
    label(QStringLiteral("Имя переменной"), 8);
    auto *name = new TEdit(&dlg);
    name->SetName(QStringLiteral("NameEdit"));
    name->SetBounds(216, 26, 296, 23);
    name->SetParent(&dlg);
    label(QStringLiteral("Выражение"), 56);
    auto *expr = new TEdit(&dlg);
    expr->SetName(QStringLiteral("ExpressionEdit"));
    expr->SetBounds(216, 74, 296, 23);
    expr->SetParent(&dlg);
    auto refill = [list, &work] {
        const Integer keep = list->ItemIndex();
        list->Items()->Clear();
        for (Integer i = 0; i < work.Count(); ++i)
            list->Items()->Add(work.Name(i));
        // Keeps the chosen row, or takes the new last one: after deleting row 2 of 0 to 2, row 1
        // is chosen. An empty list gives -1, which means no row.
        list->SetItemIndex(std::min<Integer>(keep, work.Count() - 1));
    };
    list->OnClick = [list, name, expr, &work](TObject *) {
        const Integer i = list->ItemIndex();
        if (i < 0)
            return;
        name->SetText(work.Name(i));
        expr->SetText(work.Value(i).AsString());
    };
    auto button = [&dlg](const QString &Name, const QString &Caption, Integer Left, Integer Top) {
        auto *b = new TButton(&dlg);
        b->SetName(Name);
        b->SetBounds(Left, Top, 92, 25);
        b->SetCaption(Caption);
        b->SetParent(&dlg);
        return b;
    };
    button(QStringLiteral("SetButton"), QStringLiteral("Записать"), 216, 106)->OnClick = [name, expr, &work, refill,
                                                                                          list](TObject *) {
        const QString n = name->Text().trimmed();
        if (n.isEmpty())
            return;
        work.SetVariable(n, Variant(expr->Text()));
        refill();
        // The row is looked up again by name, because the refill kept the old index, which may
        // belong to another variable.
        list->SetItemIndex(work.IndexOf(n));
    };
    button(QStringLiteral("DeleteButton"), QStringLiteral("Удалить"), 312, 106)->OnClick = [list, &work,
                                                                                            refill](TObject *) {
        const Integer i = list->ItemIndex();
        if (i >= 0) {
            work.Delete(i);
            refill();
        }
    };
    button(QStringLiteral("OKButton"), QStringLiteral("ОК"), 324, 298)->SetModalResult(mrOk);
    TButton *cancel = button(QStringLiteral("CancelButton"), QStringLiteral("Отмена"), 420, 298);
    cancel->SetModalResult(mrCancel);
    cancel->SetCancel(true);
    refill();
    if (dlg.ShowModal() != mrOk)
        return false;
    // OK counts as a modification even if nothing was changed. UpdateAll is not needed, since
    // neither the pane nor the property list shows the dictionary.
    FReport->Dictionary()->Variables()->Assign(&work);
    MarkModified();
    return true;
}

bool TfrDesignerForm::OpenFile() {
    TOpenDialog dlg(nullptr);
    dlg.SetTitle(QStringLiteral("Открыть отчет"));
    dlg.SetFilter(frReportFileFilter);
    if (!dlg.Execute())
        return false;
    return OpenFile(dlg.FileName());
}

bool TfrDesignerForm::OpenFile(const QString &FileName) {
    try {
        if (!FReport->LoadFromFile(FileName))
            return false;
    } catch (const Exception &e) {
        MessageBox(nullptr, e.Message(), QStringLiteral("Загрузка отчета"), MB_OK | MB_ICONERROR);
        return false;
    }
    if (FReport->PageCount() == 0)
        FReport->AddPage();
    // The earlier pages were replaced by the load, so the index and selection are reset before
    // UpdateAll reads them. The report now matches its file, hence the cleared flag.
    FPageIndex = 0;
    FSelected = nullptr;
    FModified = false;
    UpdateAll();
    return true;
}

bool TfrDesignerForm::SaveFile() {
    if (FReport->FileName().isEmpty())
        return SaveFileAs();
    return SaveFileAs(FReport->FileName());
}

bool TfrDesignerForm::SaveFileAs() {
    TSaveDialog dlg(nullptr);
    dlg.SetTitle(QStringLiteral("Сохранить отчет"));
    dlg.SetFilter(frReportFileFilter);
    // The dialog takes the extension without its dot: "qrp".
    dlg.SetDefaultExt(frReportFileExt.mid(1));
    dlg.SetFileName(FReport->FileName());
    TOpenOptions options = dlg.Options();
    options.Include(ofOverwritePrompt);
    dlg.SetOptions(options);
    if (!dlg.Execute())
        return false;
    QString path = dlg.FileName();
    // The extension is added only to a name that has none: "sales" becomes "sales.qrp", while
    // "sales.txt" stays as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += frReportFileExt;
    return SaveFileAs(path);
}

bool TfrDesignerForm::SaveFileAs(const QString &FileName) {
    try {
        FReport->SaveToFile(FileName);
    } catch (const Exception &e) {
        MessageBox(nullptr, e.Message(), QStringLiteral("Сохранение отчета"), MB_OK | MB_ICONERROR);
        return false;
    }
    // Reached only when the file was written. After a failure the flag stays set and the false
    // result keeps CloseQueryInner from closing the form.
    FModified = false;
    UpdateStatus();
    return true;
}

void TfrDesignerForm::Preview() {
    try {
        // Runs the report as it stands in memory, unsaved edits included. An error while running
        // is shown as a message, and the designer stays open.
        FReport->ShowReport();
    } catch (const Exception &e) {
        MessageBox(nullptr, e.Message(), QStringLiteral("Просмотр отчета"), MB_OK | MB_ICONERROR);
    }
}

bool TfrDesignerForm::CloseQueryInner() {
    // Only a template that came from a file or went to one is asked about: any other lives in its report (a form's
    // report is kept with its form).
    if (!FModified || FReport->FileName().isEmpty())
        return true;
    switch (MessageBox(nullptr, QStringLiteral("Отчет изменен. Сохранить изменения?"),
                       QStringLiteral("Дизайнер отчета"), MB_YESNOCANCEL | MB_ICONQUESTION)) {
    // Yes closes the form only if saving succeeded. No closes it without writing, but the edits
    // remain in the report object, as it is edited in place. Cancel, or closing the box, keeps the
    // designer open.
    case IDYES:
        return SaveFile();
    case IDNO:
        return true;
    default:
        return false;
    }
}

void TfrDesignerForm::KeyDown(Word &Key, TShiftState Shift) {
    // Keys typed into the property panel's edits stay there.
    if (FPropValue->Focused() || FProps->Focused() || FBandKind->Focused())
        return TForm::KeyDown(Key, Shift);
    const bool size = Shift.Contains(ssShift);
    auto *v = dynamic_cast<TfrView *>(FSelected);
    switch (Key) {
    case VK_DELETE:
        DeleteSelected();
        break;
    case VK_ESCAPE:
        // The first Escape puts an armed tool away and the next one clears the selection.
        if (FTool != dtSelect)
            SetTool(dtSelect);
        else
            Select(nullptr);
        break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: {
        // Plain arrows move the selection by one grid step. With Shift they change the size from
        // its bottom-right corner: Shift+Right widens a view by GridSize. For a band only the
        // height counts, so its width is passed as 0.
        const Integer dx = Key == VK_LEFT ? -1 : Key == VK_RIGHT ? 1 : 0;
        const Integer dy = Key == VK_UP ? -1 : Key == VK_DOWN ? 1 : 0;
        if (size && v)
            ResizeSelected(v->Width() + dx * GridSize, v->Height() + dy * GridSize);
        else if (size)
            if (auto *b = dynamic_cast<TfrBand *>(FSelected))
                ResizeSelected(0, b->Height() + dy * GridSize);
            else
                return;
        else
            MoveSelected(dx, dy);
        break;
    }
    case VK_RETURN:
        // Enter opens the text editor for a selected memo. For other selections the key goes on to
        // the form.
        if (auto *m = dynamic_cast<TfrMemoView *>(FSelected))
            EditMemo(m);
        else
            return TForm::KeyDown(Key, Shift);
        break;
    default:
        // Letter keys arrive as the codes of their capital letters, so these comparisons do not
        // depend on Shift or Caps Lock.
        if (Key == 'S' && Shift.Contains(ssCtrl))
            SaveFile();
        else if (Key == 'O' && Shift.Contains(ssCtrl))
            OpenFile();
        else
            return TForm::KeyDown(Key, Shift);
    }
    // A zeroed key counts as used up, and later handlers skip it. The branches that return earlier
    // leave the key as it was.
    Key = 0;
}

void TfrDesignerForm::DoShow() {
    TForm::DoShow();
    // The pane is sized by the scroll box's client area, which may have changed since the
    // constructor measured it, so it is measured again once the form is shown.
    UpdateAll();
}

// The pane's class is defined in this source only, so callers get it as its base class.
TCustomControl *TfrDesignerForm::DesignPane() const {
    return FPane;
}

// The result is in pane coordinates, and bands are placed by the margins of the current page. A
// null object, or a view that is not on this page, gives the empty rectangle.
TRect TfrDesignerForm::ObjectRect(TfrObject *Obj) const {
    if (auto *b = dynamic_cast<TfrBand *>(Obj))
        return FPane->BandRect(b);
    if (auto *v = dynamic_cast<TfrView *>(Obj))
        return FPane->RectOf(v);
    return TRect(0, 0, 0, 0);
}

// ---------------------------------------------------------------------------------------------------------------
Integer TfrReport::DesignReport() {
    // The form has no owner and lives for this call, which returns once it is closed. The caller
    // gets the modal result, but edits are already in the report whatever that result is.
    TfrDesignerForm form(nullptr, this);
    return form.ShowModal();
}
