#pragma once
// The bitmap button and the speed button.
#include "platform/vcl/StdCtrls.h"

QV_ENUM(TBitBtnKind, bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll)
QV_ENUM(TButtonLayout, blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom)
QV_ENUM(TButtonStyle, bsAutoDetect, bsWin31, bsNew)
QV_ENUM(TButtonState, bsUp, bsDisabled, bsDown, bsExclusive)
using TNumGlyphs = Integer;
PTypeInfo TypeInfo_TNumGlyphs();

// The glyph of a kind, drawn by us (18 x 18, transparent background); a null image for bkCustom.
QImage BitBtnKindGlyph(TBitBtnKind Kind);
// The caption and modal result a kind gives its button.
QString BitBtnKindCaption(TBitBtnKind Kind);
TModalResult BitBtnKindModalResult(TBitBtnKind Kind);

// Lays out glyph and caption inside Client as the class library's buttons do: with Margin -1 the pair is
// centred; Spacing -1 centres the caption in the room beside the glyph.
void LayoutButtonGlyph(const TRect &Client, QSize GlyphSize, QSize TextSize, TButtonLayout Layout, Integer Margin,
                       Integer Spacing, TPoint &GlyphPos, TRect &TextBounds);

// A push button with a glyph. A kind other than bkCustom supplies the glyph, caption, modal result and the
// Default/Cancel flags; those are written to a form text only when they differ from the kind's.
class TBitBtn : public TButton {
    QV_OBJECT(TBitBtn, TButton)
public:
    explicit TBitBtn(TComponent *AOwner);
    ~TBitBtn() override;
    TBitmap *Glyph() const { return FGlyph.get(); }
    void SetGlyph(TBitmap *v);
    TBitBtnKind Kind() const;
    void SetKind(TBitBtnKind v);
    TButtonLayout Layout() const { return FLayout; }
    void SetLayout(TButtonLayout v);
    Integer Margin() const { return FMargin; }
    void SetMargin(Integer v);
    TNumGlyphs NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(TNumGlyphs v);
    TButtonStyle Style() const { return FStyle; }
    void SetStyle(TButtonStyle v) { FStyle = v; }
    Integer Spacing() const { return FSpacing; }
    void SetSpacing(Integer v);

    bool IsCustom() const { return Kind() == bkCustom; }
    bool IsCustomCaption() const;
    bool IsModalResultStored() const;
    void Click() override;
    QWidget *CreateWidget(const TCreateParams &Params) override;
    void Dispatch(TMessage &M) override;

    // The image shown for a state: the glyph's part for that state (NumGlyphs parts side by side) or the kind's.
    QImage GlyphImage(TButtonState State) const;

private:
    void GlyphChanged(TObject *Sender);
    void UpdateIcon();
    std::unique_ptr<TBitmap> FGlyph;
    TBitBtnKind FKind = bkCustom;
    TButtonLayout FLayout = blGlyphLeft;
    TButtonStyle FStyle = bsAutoDetect;
    Integer FMargin = -1, FSpacing = 4;
    TNumGlyphs FNumGlyphs = 1;
    bool FModifiedGlyph = false;
};

// A button without a window, often on tool bars. With a GroupIndex it stays down; the buttons of one parent
// sharing the index form a group of which at most one is down (none only with AllowAllUp).
class TSpeedButton : public TGraphicControl {
    QV_OBJECT(TSpeedButton, TGraphicControl)
public:
    explicit TSpeedButton(TComponent *AOwner);
    ~TSpeedButton() override;
    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool v);
    Integer GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(Integer v);
    bool Down() const { return FDown; }
    void SetDown(bool v);
    bool Flat() const { return FFlat; }
    void SetFlat(bool v);
    TBitmap *Glyph() const { return FGlyph.get(); }
    void SetGlyph(TBitmap *v);
    TButtonLayout Layout() const { return FLayout; }
    void SetLayout(TButtonLayout v);
    Integer Margin() const { return FMargin; }
    void SetMargin(Integer v);
    TNumGlyphs NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(TNumGlyphs v);
    Integer Spacing() const { return FSpacing; }
    void SetSpacing(Integer v);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool v);
    TButtonState State() const { return FState; }
    bool MouseInControl() const { return FMouseInControl; }

    void Click() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void Dispatch(TMessage &M) override;
    void Loaded() override;

protected:
    void Paint() override;

private:
    void GlyphChanged(TObject *Sender);
    // Tells the other buttons of the group that this one went down.
    void UpdateExclusive();
    std::unique_ptr<TBitmap> FGlyph;
    Integer FGroupIndex = 0, FMargin = -1, FSpacing = 4;
    TNumGlyphs FNumGlyphs = 1;
    TButtonLayout FLayout = blGlyphLeft;
    bool FAllowAllUp = false, FDown = false, FFlat = false, FTransparent = true;
    bool FDragging = false, FMouseInControl = false;
    TButtonState FState = bsUp;
};

// The part of a strip of NumGlyphs glyphs that shows a state (up, disabled, down, exclusive); a disabled state
// without its own part is drawn embossed from the up part.
QImage GlyphPart(TBitmap *Glyph, TNumGlyphs NumGlyphs, TButtonState State);

// Registers the bitmap and speed buttons for streaming.
void RegisterButtonsClasses();
