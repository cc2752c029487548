/*
 * Implements a text label, a scroll bar and a group box, each with the table of properties it
 * publishes. The label's setters store a value, then repaint or recompute the bounds; AdjustBounds
 * measures with the same text flags that Paint draws with, so the two must change together. The
 * scroll bar's own fields hold its state and UpdateWidget copies them to the QScrollBar, while
 * user movement arrives as scroll messages in Dispatch. The group box narrows the area in which
 * its aligned children are placed.
 */
#include "platform/vcl/StdCtrls.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/QtBridge.h"
#include "platform/vcl/StdPublish.h"
#include "platform/vcl/WinApi.h"
#include "platform/vcl/WinDraw.h"

#include <QScrollBar>

QV_UNIT(StdCtrls)

// ---------------------------------------------------------------------------------------------------------------
// TCustomLabel / TLabel.

QV_CLASS_IMPL(TCustomLabel)
QV_PUBLISHED(TLabel) {
    // The clBtnFace passed here is the colour the constructor stores in FColor, so a change to one
    // needs the same change to the other.
    PublishCommon(P, "Align Anchors BiDiMode Caption Color Constraints Enabled Font ParentBiDiMode ParentColor "
                     "ParentFont ParentShowHint PopupMenu ShowHint Visible OnClick OnContextPopup OnDblClick "
                     "OnMouseEnter OnMouseLeave " QV_COMMON_DRAG " " QV_COMMON_MOUSE,
                  clBtnFace,
                  TOwnProps{
        {"Alignment", [&] { P.Enum("Alignment", &TCustomLabel::Alignment, &TCustomLabel::SetAlignment, taLeftJustify); }},
        {"AutoSize", [&] { P.Bool("AutoSize", &TCustomLabel::AutoSize, &TCustomLabel::SetAutoSize, true); }},
        {"FocusControl", [&] { P.Object("FocusControl", &TCustomLabel::FocusControl, &TCustomLabel::SetFocusControl); }},
        {"Layout", [&] { P.Enum("Layout", &TCustomLabel::Layout, &TCustomLabel::SetLayout, tlTop); }},
        {"ShowAccelChar", [&] { P.Bool("ShowAccelChar", &TCustomLabel::ShowAccelChar, &TCustomLabel::SetShowAccelChar, true); }},
        {"Transparent", [&] { P.Bool("Transparent", &TCustomLabel::Transparent, &TCustomLabel::SetTransparent, false); }},
        {"WordWrap", [&] { P.Bool("WordWrap", &TCustomLabel::WordWrap, &TCustomLabel::SetWordWrap, false); }},
                  });
}

TCustomLabel::TCustomLabel(TComponent *AOwner) : TGraphicControl(AOwner) {
    // csOpaque says that the label fills its whole area. SetTransparent removes and restores it,
    // keeping the flag in step with the fill in Paint.
    FControlStyle.Include(csOpaque);
    FControlStyle.Include(csReplicatable);
    FColor = clBtnFace;
    FParentColor = true;
    FWidth = 65;
    FHeight = 17;
}

// A repaint is enough, as the measured size does not depend on the alignment. AdjustBounds uses
// the new value the next time the text or font changes.
void TCustomLabel::SetAlignment(TAlignment v) {
    if (v != FAlignment) {
        FAlignment = v;
        Invalidate();
    }
}
void TCustomLabel::SetAutoSize(bool v) {
    if (v != FAutoSize) {
        FAutoSize = v;
        // When AutoSize is switched off, this call returns at once and the label keeps its last
        // size.
        AdjustBounds();
    }
}
void TCustomLabel::SetLayout(TTextLayout v) {
    if (v != FLayout) {
        FLayout = v;
        Invalidate();
    }
}
void TCustomLabel::SetWordWrap(bool v) {
    if (v != FWordWrap) {
        FWordWrap = v;
        AdjustBounds();
        // Needed besides AdjustBounds, which does nothing without AutoSize although the line
        // breaks still change.
        Invalidate();
    }
}
void TCustomLabel::SetTransparent(bool v) {
    if (v != FTransparent) {
        FTransparent = v;
        if (v)
            FControlStyle.Exclude(csOpaque);
        else
            FControlStyle.Include(csOpaque);
        Invalidate();
    }
}
void TCustomLabel::SetShowAccelChar(bool v) {
    if (v != FShowAccelChar) {
        FShowAccelChar = v;
        Invalidate();
    }
}
void TCustomLabel::SetFocusControl(TWinControl *v) {
    FFocusControl = v;
    // Asks the other control to announce its destruction, so that Notification can clear the
    // pointer before it dangles.
    if (v)
        v->FreeNotification(this);
}
void TCustomLabel::Notification(TComponent *AComponent, TOperation Operation) {
    TGraphicControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FFocusControl)
        FFocusControl = nullptr;
}
void TCustomLabel::Loaded() {
    TGraphicControl::Loaded();
    // AdjustBounds refuses to work while the component is loading, so the size is worked out here
    // once, after the inherited Loaded and with the properties read.
    AdjustBounds();
}

// AutoSize: the text's rectangle (word-wrapped at the current width), anchored at the side of the alignment.
void TCustomLabel::AdjustBounds() {
    if (ComponentState().Contains(csReading) || ComponentState().Contains(csLoading) || !FAutoSize)
        return;
    // The current width is the wrapping limit; DT_CALCRECT then replaces the right and bottom
    // edges with the measured ones.
    TRect r = Rect(0, 0, FWidth, 0);
    // A one-pixel bitmap supplies a drawing handle for measuring, so the label's own canvas is not
    // needed.
    TBitmap bmp;
    bmp.SetSize(1, 1);
    bmp.Canvas()->SetFont(FFont.get());
    QString text = FText;
    // An empty text, or a lone & that would only mark an accelerator, is measured as a space so
    // that the label keeps the height of one line.
    if (text.isEmpty() || (FShowAccelChar && text.startsWith(QLatin1Char('&')) && text.size() == 1))
        text = QStringLiteral(" ");
    Cardinal flags = DT_CALCRECT | DT_EXPANDTABS | (FWordWrap ? DT_WORDBREAK : 0) | (FShowAccelChar ? 0 : DT_NOPREFIX);
    DrawText(bmp.Canvas()->Handle(), text, -1, r, flags);
    // Example: at left 10 and width 65, a text 45 wide moves a right-justified label to 30,
    // keeping its right edge at 75. A centred one moves to 20, and a left-justified one stays at
    // 10.
    Integer x = FLeft;
    if (FAlignment == taRightJustify)
        x += FWidth - r.Right;
    else if (FAlignment == taCenter)
        x += (FWidth - r.Right) / 2;
    SetBounds(x, FTop, r.Right, r.Bottom);
}

void TCustomLabel::Paint() {
    TCanvas *c = Canvas();
    TRect r = ClientRect();
    if (!FTransparent) {
        c->Brush()->SetColor(FColor);
        c->Brush()->SetStyle(bsSolid);
        c->FillRect(r);
    }
    // The clear brush keeps the text from painting a background of its own, which matters when the
    // label is transparent.
    c->Brush()->SetStyle(bsClear);
    c->SetFont(FFont.get());
    Cardinal flags = DT_EXPANDTABS | (FWordWrap ? DT_WORDBREAK : 0) | (FShowAccelChar ? 0 : DT_NOPREFIX);
    flags |= FAlignment == taRightJustify ? DT_RIGHT : FAlignment == taCenter ? DT_CENTER : DT_LEFT;
    // The text is measured first because wrapping decides its height. With a client height of 50
    // and a text height of 20, it starts at 30 for tlBottom and at 15 for centred layout.
    if (FLayout != tlTop) {
        TRect calc = r;
        DrawText(c->Handle(), FText, -1, calc, flags | DT_CALCRECT);
        Integer h = calc.Height();
        if (FLayout == tlBottom)
            r.Top = r.Bottom - h;
        else
            r.Top = (r.Bottom - h) / 2;
    }
    // Must come after SetFont, which would bring back the label's own text colour.
    if (!FEnabled)
        c->Font()->SetColor(clGrayText);
    DrawText(c->Handle(), FText, -1, r, flags);
}

void TCustomLabel::Dispatch(TMessage &M) {
    switch (M.Msg) {
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
        AdjustBounds();
        Invalidate();
        break;
    case CM_DIALOGCHAR:
        // The label passes its accelerator on to FFocusControl. Result 1 marks the key as handled,
        // and the return keeps it from the inherited handler; if any condition fails, the message
        // goes on as usual.
        if (FFocusControl && FEnabled && FShowAccelChar && IsAccel(M.WParamLo(), FText) && FFocusControl->CanFocus()) {
            FFocusControl->SetFocus();
            M.Result = 1;
            return;
        }
        break;
    default: break;
    }
    TGraphicControl::Dispatch(M);
}

// ---------------------------------------------------------------------------------------------------------------
// TScrollBar.

QV_PUBLISHED(TScrollBar) {
    PublishCommon(P, "Align " QV_COMMON_WIN, clWindow,
                  TOwnProps{
        {"Kind", [&] { P.Enum("Kind", &TScrollBar::Kind, &TScrollBar::SetKind, sbHorizontal); }},
        {"LargeChange", [&] { P.Ord("LargeChange", TypeInfo_SmallInt(), &TScrollBar::LargeChange, &TScrollBar::SetLargeChange, 1); }},
        {"Max", [&] { P.Int("Max", &TScrollBar::Max, &TScrollBar::SetMax, 100); }},
        {"Min", [&] { P.Int("Min", &TScrollBar::Min, &TScrollBar::SetMin, 0); }},
        {"PageSize", [&] { P.Int("PageSize", &TScrollBar::PageSize, &TScrollBar::SetPageSize); }},
        {"Position", [&] { P.Int("Position", &TScrollBar::Position, &TScrollBar::SetPosition, 0); }},
        {"SmallChange", [&] { P.Ord("SmallChange", TypeInfo_SmallInt(), &TScrollBar::SmallChange, &TScrollBar::SetSmallChange, 1); }},
        {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true); }},
        {"OnChange", [&] { P.Event("OnChange", &TScrollBar::OnChange); }},
        {"OnScroll", [&] { P.Event("OnScroll", &TScrollBar::OnScroll); }},
                  }, false);
}

TScrollBar::TScrollBar(TComponent *AOwner) : TWinControl(AOwner) {
    // Assigns the whole set instead of adding to it, so inherited style flags do not remain.
    FControlStyle = TControlStyle{csFramed, csDoubleClicks, csOpaque};
    FWidth = 121;
    FHeight = 17;
    FTabStop = true;
}

void TScrollBar::UpdateWidget() {
    // The cast gives null while there is no QScrollBar; the setters then change just the fields.
    if (auto *b = qobject_cast<QScrollBar *>(FHandle)) {
        // Without the blocker, these calls would emit the widget's change signals as if the user
        // had moved the slider.
        const QSignalBlocker block(b);
        b->setOrientation(FKind == sbHorizontal ? Qt::Horizontal : Qt::Vertical);
        // Qt's maximum is the last start of a page, not the end of the range. With 0 to 100 and a
        // page of 10 it is 91; with a page of 0 or 1 it stays 100. The outer max keeps the range
        // from turning over when the page is larger than it.
        b->setRange(FMin, std::max(FMin, FMax - std::max(0, FPageSize - 1)));
        b->setPageStep(std::max(1, FPageSize));
        b->setSingleStep(FSmallChange);
        // Set after the range, because Qt limits the slider to the range in force at that moment.
        b->setSliderPosition(FPosition);
    }
}

void TScrollBar::SetKind(TScrollBarKind v) {
    if (v == FKind)
        return;
    FKind = v;
    // Turning the bar swaps its sides, so 121 by 17 becomes 17 by 121. During loading the bounds
    // are left as they are, since the stored ones already suit the kind.
    if (!ComponentState().Contains(csLoading))
        SetBounds(FLeft, FTop, FHeight, FWidth);
    UpdateWidget();
}

void TScrollBar::SetPageSize(Integer v) {
    FPageSize = std::max(0, v);
    UpdateWidget();
}

void TScrollBar::SetParams(Integer APosition, Integer AMin, Integer AMax) {
    // Checked before any field is written, so a refused call leaves the bar as it was. It also
    // ensures AMin <= AMax, which std::clamp requires.
    if (AMax < AMin || AMax < FPageSize)
        throw EInvalidOperation(QStringLiteral("Scroll bar property out of range"));
    APosition = std::clamp(APosition, AMin, AMax);
    // Compared after clamping: asking for 120 in a range of 0 to 100 while already at 100 raises
    // no event, but a new range that pushes the position does.
    bool changed = APosition != FPosition;
    FMin = AMin;
    FMax = AMax;
    FPosition = APosition;
    UpdateWidget();
    // Runs last, so that the handler finds the fields and the widget already updated.
    if (changed)
        Change();
}

void TScrollBar::Change() {
    if (!IsDesigning())
        OnChange(this);
}

// ScrollPos is passed by reference, so a handler can replace the position before Dispatch applies
// it.
void TScrollBar::Scroll(TScrollCode ScrollCode, Integer &ScrollPos) {
    if (!IsDesigning())
        OnScroll(this, ScrollCode, ScrollPos);
}

void TScrollBar::Dispatch(TMessage &M) {
    if (M.Msg == CN_HSCROLL || M.Msg == CN_VSCROLL) {
        Integer pos = FPosition;
        // Codes above 8 are cut to 8 before the cast to the enumeration; the switch below still
        // looks at the original code.
        TScrollCode code = TScrollCode(std::min<Word>(M.WParamLo(), 8));
        switch (M.WParamLo()) {
        case SB_LINEUP: pos -= FSmallChange; break;
        case SB_LINEDOWN: pos += FSmallChange; break;
        case SB_PAGEUP: pos -= FLargeChange; break;
        case SB_PAGEDOWN: pos += FLargeChange; break;
        case SB_THUMBPOSITION:
        // The cast to SmallInt restores the sign of a 16-bit position: 0xFFF6 becomes -10.
        case SB_THUMBTRACK: pos = SmallInt(M.WParamHi()); break;
        case SB_TOP: pos = FMin; break;
        case SB_BOTTOM: pos = FMax; break;
        default: break;
        }
        // Paging down by 10 from 95 with a maximum of 100 gives 105, which is cut to 100 before
        // the handler sees it.
        pos = std::clamp(pos, FMin, FMax);
        Scroll(code, pos);
        SetPosition(pos);
        return;
    }
    TWinControl::Dispatch(M);
}

// ---------------------------------------------------------------------------------------------------------------
// TCustomGroupBox / TGroupBox.

QV_CLASS_IMPL(TCustomGroupBox)
QV_PUBLISHED(TGroupBox) {
    PublishCommon(P, "Align Caption Color ParentColor OnClick OnDblClick " QV_COMMON_WIN, clBtnFace,
                  TOwnProps{
        {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, false); }},
                  });
}

TCustomGroupBox::TCustomGroupBox(TComponent *AOwner) : TWinControl(AOwner) {
    // csAcceptsControls is what lets the box act as a parent for controls placed in the form
    // designer.
    FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks,
                                  csReplicatable};
    FWidth = 185;
    FHeight = 105;
    FColor = clBtnFace;
    FParentColor = true;
}

// Aligned children stay inside the frame, below the caption.
void TCustomGroupBox::AlignControls(TControl *AControl, TRect &Rect) {
    // Example: with a text height of 13, an area of 185 by 105 shrinks to left 2, top 13, right
    // 183 and bottom 103. Rect is changed in place before the inherited method lays out the
    // children, so the order matters.
    TTextMetric tm = FontTextMetrics(FFont.get());
    Rect.Left += 2;
    Rect.Right -= 2;
    Rect.Bottom -= 2;
    Rect.Top += tm.tmHeight;
    TWinControl::AlignControls(AControl, Rect);
}
