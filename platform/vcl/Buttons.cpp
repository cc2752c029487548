/*
 * Implements two buttons that show a picture beside their caption, and the helpers that draw, cut
 * and place that picture. A TBitBtn takes caption, modal result and glyph from its kind until one
 * of them is replaced, and rebuilds its icon through UpdateIcon. A TSpeedButton paints itself: the
 * mouse handlers and SetDown move FState, and Paint hands it to GlyphPart for the picture and to
 * LayoutButtonGlyph for the positions. Speed buttons with the same nonzero GroupIndex under one
 * parent keep their down state in step through UpdateExclusive.
 */
#include "platform/vcl/Buttons.h"

#include "platform/vcl/Menus.h"
#include "platform/vcl/QtBridge.h"
#include "platform/vcl/StdPublish.h"
#include "platform/vcl/SysMetrics.h"
#include "platform/vcl/WinDraw.h"

#include <QPainter>
#include <QPainterPath>

QV_UNIT(Buttons)

PTypeInfo TypeInfo_TNumGlyphs() {
    // Built once on the first call and shared from then on. The range 1 to 4 is the one that the
    // SetNumGlyphs methods clamp to.
    static const PTypeInfo info = MakeOrdTypeInfo("TNumGlyphs", otSByte, 1, 4);
    return info;
}

// ---------------------------------------------------------------------------------------------------------------
// Kind glyphs and captions.

QString BitBtnKindCaption(TBitBtnKind Kind) {
    // IsCustomCaption compares against these texts, so changing one also changes which captions
    // count as custom. An ampersand marks the shortcut letter.
    switch (Kind) {
    case bkOK:
        return QStringLiteral("OK");
    case bkCancel:
        return QStringLiteral("Cancel");
    case bkHelp:
        return QStringLiteral("&Help");
    case bkYes:
        return QStringLiteral("&Yes");
    case bkNo:
        return QStringLiteral("&No");
    case bkClose:
        return QStringLiteral("&Close");
    case bkAbort:
        return QStringLiteral("Abort");
    case bkRetry:
        return QStringLiteral("&Retry");
    case bkIgnore:
        return QStringLiteral("&Ignore");
    case bkAll:
        return QStringLiteral("&All");
    default:
        return QString();
    }
}

// bkHelp, bkClose and bkCustom fall to mrNone. TBitBtn::Click depends on this for bkClose, as it
// closes the form only when there is no modal result.
TModalResult BitBtnKindModalResult(TBitBtnKind Kind) {
    switch (Kind) {
    case bkOK:
        return mrOk;
    case bkCancel:
        return mrCancel;
    case bkYes:
        return mrYes;
    case bkNo:
        return mrNo;
    case bkAbort:
        return mrAbort;
    case bkRetry:
        return mrRetry;
    case bkIgnore:
        return mrIgnore;
    case bkAll:
        return mrAll;
    default:
        return mrNone;
    }
}

// Draws the picture of a kind in code, 18 by 18 pixels on a transparent ground. bkCustom has none
// and gives a null image, which callers have to check for.
QImage BitBtnKindGlyph(TBitBtnKind Kind) {
    if (Kind == bkCustom)
        return QImage();
    QImage img(18, 18, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    auto pen = [&](QColor c, qreal w) { p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin)); };
    const QColor green(0, 128, 0), red(192, 0, 0), blue(0, 0, 160), olive(128, 128, 0);
    // The offset dx lets bkAll draw the same tick twice, four pixels apart.
    auto check = [&](QColor c, qreal dx) {
        pen(c, 2.5);
        p.drawPolyline(QPolygonF({QPointF(3 + dx, 9), QPointF(7 + dx, 13), QPointF(14 + dx, 4)}));
    };
    switch (Kind) {
    case bkOK:
    case bkYes:
        check(green, 0);
        break;
    case bkAll:
        check(green, -2);
        check(green, 2);
        break;
    case bkCancel:
        pen(red, 2.5);
        p.drawLine(QPointF(4, 4), QPointF(14, 14));
        p.drawLine(QPointF(14, 4), QPointF(4, 14));
        break;
    case bkNo:
        pen(red, 2.0);
        p.drawEllipse(QRectF(3, 3, 12, 12));
        p.drawLine(QPointF(5, 13), QPointF(13, 5));
        break;
    case bkAbort:
        p.setPen(Qt::NoPen);
        p.setBrush(red);
        p.drawEllipse(QRectF(2, 2, 14, 14));
        pen(Qt::white, 2.0);
        p.drawLine(QPointF(6, 6), QPointF(12, 12));
        p.drawLine(QPointF(12, 6), QPointF(6, 12));
        break;
    case bkHelp: {
        pen(blue, 2.0);
        QPainterPath path;
        path.moveTo(5.5, 6.5);
        path.cubicTo(5.5, 2.5, 12.5, 2.5, 12.5, 6.5);
        path.cubicTo(12.5, 9, 9, 9, 9, 12);
        p.drawPath(path);
        p.setBrush(blue);
        p.drawEllipse(QRectF(8, 14, 2, 2));
        break;
    }
    case bkClose:
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(olive);
        p.drawRect(QRectF(4.5, 2.5, 9, 13));
        p.setBrush(Qt::yellow);
        p.drawEllipse(QRectF(10, 8, 2, 2));
        break;
    case bkRetry: {
        pen(green, 2.0);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock: the
        // arc starts at 30 degrees and spans 300, leaving a gap of 60 on the right for the
        // arrowhead.
        p.drawArc(QRectF(3, 3, 12, 12), 30 * 16, 300 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(green);
        p.drawPolygon(QPolygonF({QPointF(15, 2), QPointF(15, 8), QPointF(9.5, 5.5)}));
        break;
    }
    case bkIgnore:
        pen(blue, 2.0);
        p.drawLine(QPointF(3, 9), QPointF(15, 9));
        p.drawPolyline(QPolygonF({QPointF(11, 5), QPointF(15, 9), QPointF(11, 13)}));
        break;
    default:
        break;
    }
    return img;
}

// Cuts the piece for one button state out of a bitmap that holds NumGlyphs pieces side by side. A
// missing or empty bitmap gives a null image.
QImage GlyphPart(TBitmap *Glyph, TNumGlyphs NumGlyphs, TButtonState State) {
    if (!Glyph || Glyph->Empty())
        return QImage();
    const int n = std::clamp(NumGlyphs, 1, 4);
    const QImage all = Glyph->MaskedImage();
    // Whole division: columns left over at the right edge belong to no piece.
    const int w = all.width() / n;
    int index = int(State);
    // A state without a piece of its own falls back to the first one, except that bsExclusive
    // takes the third when there are three.
    if (index >= n) {
        if (State == bsExclusive)
            index = n > 2 ? 2 : 0;
        else
            index = 0;
    }
    QImage part = all.copy(w * index, 0, w, all.height()).convertToFormat(QImage::Format_ARGB32);
    if (State == bsDisabled && n < 2) {
        // Embossed: every non-transparent pixel as a highlight one pixel down-right, then shadow.
        QImage out(part.size(), QImage::Format_ARGB32);
        out.fill(Qt::transparent);
        // Light pixels, with a grey value of 192 or more, are left out of the embossing, so a pale
        // fill vanishes and the dark outline remains.
        const QRgb hi = ColorToQColor(clBtnHighlight).rgb(), sh = ColorToQColor(clBtnShadow).rgb();
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x)
                if (qAlpha(part.pixel(x, y)) > 0 && qGray(part.pixel(x, y)) < 192) {
                    if (x + 1 < out.width() && y + 1 < out.height())
                        out.setPixel(x + 1, y + 1, hi);
                }
        // The shadow is laid over the finished highlight, so it wins where the two overlap.
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x)
                if (qAlpha(part.pixel(x, y)) > 0 && qGray(part.pixel(x, y)) < 192)
                    out.setPixel(x, y, sh);
        return out;
    }
    return part;
}

// Places glyph and text along the axis given by Layout and centres them on the other. A Margin of
// -1 centres the pair, and a Spacing of -1 shares out the free room. Positions are worked out from
// zero, and the client's origin is added at the end.
void LayoutButtonGlyph(const TRect &Client, QSize GlyphSize, QSize TextSize, TButtonLayout Layout, Integer Margin,
                       Integer Spacing, TPoint &GlyphPos, TRect &TextBounds) {
    const int cw = Client.Right - Client.Left, ch = Client.Bottom - Client.Top;
    const bool horizontal = Layout == blGlyphLeft || Layout == blGlyphRight;
    const int gw = GlyphSize.width(), gh = GlyphSize.height();
    const int tw = TextSize.width(), th = TextSize.height();
    // Centre on the cross axis.
    TPoint gp{0, 0}, tp{0, 0};
    if (horizontal) {
        gp.Y = (ch - gh + 1) / 2;
        tp.Y = (ch - th + 1) / 2;
    } else {
        gp.X = (cw - gw + 1) / 2;
        tp.X = (cw - tw + 1) / 2;
    }
    const int total = horizontal ? cw : ch;
    const int glyphLen = horizontal ? gw : gh, textLen = horizontal ? tw : th;
    int spacing = Spacing;
    // With nothing on one side there is no gap to keep, so the other part can be centred exactly.
    // This also switches off a spacing of -1.
    if (glyphLen == 0 || textLen == 0)
        spacing = 0;
    int margin = Margin;
    if (margin == -1) {
        if (spacing == -1) {
            // With both left open, the room is split in three. For a width of 100, glyph 16 and
            // text 40, the room is 44, so margin and spacing are 14 and the text starts at 44.
            const int room = total - (glyphLen + textLen);
            margin = room / 3;
            spacing = margin;
        } else {
            // With a fixed spacing the pair is centred as one block. For a width of 100, glyph 16,
            // spacing 4 and text 40, the block is 60 long, the margin 20 and the text starts at
            // 40.
            const int len = glyphLen + spacing + textLen;
            margin = (total - len + 1) / 2;
        }
    } else if (spacing == -1) {
        // With only the margin fixed, the text is centred in what is left beside the glyph.
        const int room = total - (margin + glyphLen + textLen);
        spacing = room / 2;
    }
    int gpos = 0, tpos = 0;
    switch (Layout) {
    case blGlyphLeft:
    case blGlyphTop:
        gpos = margin;
        tpos = gpos + glyphLen + spacing;
        break;
    default:
        // Right and bottom layouts measure from the far edge. With a width of 100, margin 20,
        // glyph 16, spacing 4 and text 40, the glyph lands at 64 and the text at 20.
        gpos = total - margin - glyphLen;
        tpos = gpos - spacing - textLen;
        break;
    }
    if (horizontal) {
        gp.X = gpos;
        tp.X = tpos;
    } else {
        gp.Y = gpos;
        tp.Y = tpos;
    }
    GlyphPos = TPoint{gp.X + Client.Left, gp.Y + Client.Top};
    TextBounds = TRect{tp.X + Client.Left, tp.Y + Client.Top, tp.X + Client.Left + tw, tp.Y + Client.Top + th};
}

// ---------------------------------------------------------------------------------------------------------------
// TBitBtn.

QV_PUBLISHED(TBitBtn) {
    P.Bool("Cancel", &TButton::Cancel, &TButton::SetCancel, false).Stored(&TBitBtn::IsCustom);
    // The storage test compares with the kind's own caption, which SetKind can supply again while
    // loading as long as the caption is empty.
    P.Str("Caption", &TControl::Caption, &TControl::SetCaption, TypeInfo_TCaption()).Stored(&TBitBtn::IsCustomCaption);
    P.Bool("Default", &TButton::Default, &TButton::SetDefault, false).Stored(&TBitBtn::IsCustom);
    P.Ord("ModalResult", TypeInfo_TModalResult(), &TButton::ModalResult, &TButton::SetModalResult, 0)
        .Stored(&TBitBtn::IsModalResultStored);
    P.Object("Glyph", &TBitBtn::Glyph, &TBitBtn::SetGlyph).Stored(&TBitBtn::IsCustom);
    P.Enum("Kind", &TBitBtn::Kind, &TBitBtn::SetKind, bkCustom);
    P.Enum("Layout", &TBitBtn::Layout, &TBitBtn::SetLayout, blGlyphLeft);
    P.Int("Margin", &TBitBtn::Margin, &TBitBtn::SetMargin, -1);
    P.Ord("NumGlyphs", TypeInfo_TNumGlyphs(), &TBitBtn::NumGlyphs, &TBitBtn::SetNumGlyphs, 1);
    P.Enum("Style", &TBitBtn::Style, &TBitBtn::SetStyle, bsAutoDetect);
    P.Int("Spacing", &TBitBtn::Spacing, &TBitBtn::SetSpacing, 4);
}

TBitBtn::TBitBtn(TComponent *AOwner) : TButton(AOwner), FGlyph(std::make_unique<TBitmap>()) {
    // The callback holds a plain pointer to this button, so the destructor has to take it off
    // again.
    FGlyph->OnChange = [this](TObject *s) { GlyphChanged(s); };
}

TBitBtn::~TBitBtn() {
    // The bitmap is destroyed after this body has run; with the handler gone it can no longer call
    // into a button that is half destroyed.
    FGlyph->OnChange = nullptr;
}

// A changed bitmap turns a predefined kind into a modified one, except during loading, when the
// glyph comes from the form and is no edit.
void TBitBtn::GlyphChanged(TObject *) {
    if (!ComponentState().Contains(csLoading))
        FModifiedGlyph = FKind != bkCustom;
    UpdateIcon();
}

void TBitBtn::SetGlyph(TBitmap *v) {
    FGlyph->Assign(v);
    // Two glyphs side by side of square images are the usual up/disabled pair.
    if (v && !v->Empty() && v->Height() > 0 && v->Width() % v->Height() == 0) {
        // A bitmap of 32 by 16 gives 2 pieces and one of 16 by 16 gives 1. More than four, as with
        // 80 by 16, leaves the count as it was.
        const int n = v->Width() / v->Height();
        if (n >= 1 && n <= 4)
            FNumGlyphs = n;
    }
    if (!ComponentState().Contains(csLoading))
        FModifiedGlyph = true;
    UpdateIcon();
}

// A predefined kind whose glyph was replaced reports itself as bkCustom, while FKind keeps the
// kind that was set. The storage tests and GlyphImage go by this answer.
TBitBtnKind TBitBtn::Kind() const {
    if (FKind != bkCustom && FModifiedGlyph)
        return bkCustom;
    return FKind;
}

// Choosing the current kind again is a no-op only while its glyph is untouched; otherwise it
// brings the kind's settings and picture back.
void TBitBtn::SetKind(TBitBtnKind v) {
    if (v == FKind && !FModifiedGlyph)
        return;
    if (v != bkCustom) {
        // OK and Yes become the default button, Cancel and No the cancel button; every other
        // predefined kind turns both off.
        SetDefault(v == bkOK || v == bkYes);
        SetCancel(v == bkCancel || v == bkNo);
        // While loading, a caption already read from the form is kept, and only an empty one is
        // filled in.
        if (!ComponentState().Contains(csLoading) || Caption().isEmpty())
            SetCaption(BitBtnKindCaption(v));
        SetModalResult(BitBtnKindModalResult(v));
        // The handler is off while the bitmap is emptied, so that GlyphChanged does not take this
        // for an edit. With an empty bitmap GlyphImage draws the kind's own picture.
        FGlyph->OnChange = nullptr;
        FGlyph->Assign(nullptr);
        FGlyph->OnChange = [this](TObject *s) { GlyphChanged(s); };
        FModifiedGlyph = false;
    }
    // Changing to bkCustom comes straight here, so caption, modal result and bitmap stay as they
    // are.
    FKind = v;
    UpdateIcon();
}

bool TBitBtn::IsCustomCaption() const {
    return Kind() == bkCustom || Caption() != BitBtnKindCaption(Kind());
}

bool TBitBtn::IsModalResultStored() const {
    return Kind() == bkCustom || ModalResult() != BitBtnKindModalResult(Kind());
}

void TBitBtn::SetLayout(TButtonLayout v) {
    FLayout = v;
    UpdateIcon();
}
void TBitBtn::SetMargin(Integer v) {
    // -1 is the lowest value with a meaning, that of centring, so anything below it is raised to
    // it.
    if (v < -1)
        v = -1;
    FMargin = v;
    Invalidate();
}
void TBitBtn::SetNumGlyphs(TNumGlyphs v) {
    FNumGlyphs = std::clamp(v, 1, 4);
    UpdateIcon();
}
void TBitBtn::SetSpacing(Integer v) {
    FSpacing = v;
    Invalidate();
}

// A bitmap of the button's own goes before the picture drawn for the kind. The result is null when
// there is neither.
QImage TBitBtn::GlyphImage(TButtonState State) const {
    if (!FGlyph->Empty())
        return GlyphPart(FGlyph.get(), FNumGlyphs, State);
    QImage kind = BitBtnKindGlyph(Kind());
    // GlyphPart embosses only a TBitmap, so the drawing is flattened onto white, and white is then
    // declared transparent to get its outline back.
    if (State == bsDisabled && !kind.isNull()) {
        TBitmap b;
        QImage opaque(kind.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        // The unnamed painter ends with this statement, so drawing is finished before the image is
        // passed on.
        QPainter(&opaque).drawImage(0, 0, kind);
        b.SetImage(opaque);
        b.SetTransparent(true);
        b.SetTransparentColor(clWhite);
        return GlyphPart(&b, 1, bsDisabled);
    }
    return kind;
}

void TBitBtn::Click() {
    // A Close button closes its form when it gives no modal result.
    if (Kind() == bkClose && ModalResult() == mrNone && !IsDesigning())
        if (TCustomForm *f = GetParentForm(this)) {
            // The form is closed first, and the click then goes to TButtonControl, past TButton's
            // own handling.
            f->Close();
            TButtonControl::Click();
            return;
        }
    TButton::Click();
}

void TBitBtn::Dispatch(TMessage &M) {
    // The base class runs first, so the icon is rebuilt after it has dealt with the change.
    TButton::Dispatch(M);
    if (M.Msg == CM_ENABLEDCHANGED)
        UpdateIcon();
}

// ---------------------------------------------------------------------------------------------------------------
// TSpeedButton.

// In the class library's order (GroupIndex and Down before Caption), as its form texts list them.
QV_PUBLISHED(TSpeedButton) {
    // The shared properties are published in small portions, because one call with all the names
    // could not put this class's own properties between them.
    auto common = [&](const char *Names) { PublishCommon(P, Names, clBtnFace); };
    common("Action");
    common("Align");
    P.Bool("AllowAllUp", &TSpeedButton::AllowAllUp, &TSpeedButton::SetAllowAllUp, false);
    common("Anchors BiDiMode Constraints");
    // GroupIndex has to stand before Down: SetDown turns true into false while the group is still
    // 0, so a form read in the opposite order would lose the down state.
    P.Int("GroupIndex", &TSpeedButton::GroupIndex, &TSpeedButton::SetGroupIndex, 0);
    P.Bool("Down", &TSpeedButton::Down, &TSpeedButton::SetDown, false);
    common("Caption Enabled");
    P.Bool("Flat", &TSpeedButton::Flat, &TSpeedButton::SetFlat, false);
    common("Font");
    P.Object("Glyph", &TSpeedButton::Glyph, &TSpeedButton::SetGlyph);
    P.Enum("Layout", &TSpeedButton::Layout, &TSpeedButton::SetLayout, blGlyphLeft);
    P.Int("Margin", &TSpeedButton::Margin, &TSpeedButton::SetMargin, -1);
    P.Ord("NumGlyphs", TypeInfo_TNumGlyphs(), &TSpeedButton::NumGlyphs, &TSpeedButton::SetNumGlyphs, 1);
    common("ParentFont");
    common("ParentShowHint");
    common("ParentBiDiMode");
    common("PopupMenu ShowHint");
    P.Int("Spacing", &TSpeedButton::Spacing, &TSpeedButton::SetSpacing, 4);
    P.Bool("Transparent", &TSpeedButton::Transparent, &TSpeedButton::SetTransparent, true);
    common("Visible OnClick OnDblClick OnMouseDown OnMouseMove OnMouseUp");
}

TSpeedButton::TSpeedButton(TComponent *AOwner) : TGraphicControl(AOwner), FGlyph(std::make_unique<TBitmap>()) {
    // Capturing the mouse keeps move and release messages coming when the pointer leaves a pressed
    // button, and MouseMove and MouseUp count on that. The set replaces the inherited style rather
    // than adding to it.
    FControlStyle = TControlStyle{csCaptureMouse, csDoubleClicks};
    FWidth = 23;
    FHeight = 22;
    FColor = clBtnFace;
    FParentColor = false;
    FGlyph->OnChange = [this](TObject *s) { GlyphChanged(s); };
}

TSpeedButton::~TSpeedButton() {
    FGlyph->OnChange = nullptr;
}

void TSpeedButton::GlyphChanged(TObject *) {
    Invalidate();
}

void TSpeedButton::SetGlyph(TBitmap *v) {
    FGlyph->Assign(v);
    if (v && !v->Empty() && v->Height() > 0 && v->Width() % v->Height() == 0) {
        // Same rule as in TBitBtn: 64 by 16 gives four pieces, and a count above four changes
        // nothing.
        const int n = v->Width() / v->Height();
        if (n >= 1 && n <= 4)
            FNumGlyphs = n;
    }
    Invalidate();
}

void TSpeedButton::SetAllowAllUp(bool v) {
    if (FAllowAllUp == v)
        return;
    FAllowAllUp = v;
    // The setting belongs to the whole group, so it is passed on to the other members.
    UpdateExclusive();
}

void TSpeedButton::SetGroupIndex(Integer v) {
    if (FGroupIndex == v)
        return;
    FGroupIndex = v;
    UpdateExclusive();
}

// Pressing in puts the rest of the group up; letting go touches only this button. A button outside
// any group, with index 0, cannot stay down, so true is treated as false.
void TSpeedButton::SetDown(bool v) {
    if (FGroupIndex == 0)
        v = false;
    if (v == FDown)
        return;
    // The last button down of a group stays down unless the group allows all up.
    if (FDown && !FAllowAllUp)
        return;
    FDown = v;
    if (v) {
        if (FState == bsUp)
            Invalidate();
        FState = bsExclusive;
    } else {
        FState = bsUp;
        Repaint();
    }
    // This call needs FDown already set, since UpdateExclusive puts the others up only if this
    // button is down.
    if (v)
        UpdateExclusive();
    Invalidate();
}

// Goes through the parent's controls and brings the speed buttons of the same group in line with
// this one. Without a group or a parent there is nothing to do.
void TSpeedButton::UpdateExclusive() {
    if (FGroupIndex == 0 || !FParent)
        return;
    for (Integer i = 0; i < FParent->ControlCount(); ++i) {
        auto *b = dynamic_cast<TSpeedButton *>(FParent->Controls(i));
        if (!b || b == this || b->FGroupIndex != FGroupIndex)
            continue;
        if (FDown && b->FDown) {
            // The fields are written directly: SetDown would refuse to release a button when the
            // group does not allow all up, and would also start further rounds of updates.
            b->FDown = false;
            b->FState = bsUp;
            b->Invalidate();
        }
        b->FAllowAllUp = FAllowAllUp;
    }
}

void TSpeedButton::SetFlat(bool v) {
    FFlat = v;
    Invalidate();
}
void TSpeedButton::SetLayout(TButtonLayout v) {
    FLayout = v;
    Invalidate();
}
void TSpeedButton::SetMargin(Integer v) {
    FMargin = v < -1 ? -1 : v;
    Invalidate();
}
void TSpeedButton::SetNumGlyphs(TNumGlyphs v) {
    FNumGlyphs = std::clamp(v, 1, 4);
    Invalidate();
}
void TSpeedButton::SetSpacing(Integer v) {
    FSpacing = v;
    Invalidate();
}
void TSpeedButton::SetTransparent(bool v) {
    FTransparent = v;
    Invalidate();
}

void TSpeedButton::Loaded() {
    TGraphicControl::Loaded();
    // Works the state out afresh now that all properties have been read. Down goes before disabled
    // here; Paint switches a disabled button to bsDisabled later.
    FState = FDown ? bsExclusive : FEnabled ? bsUp : bsDisabled;
}

// A button that is already down keeps its look, but the press is still recorded in FDragging,
// without which MouseMove and MouseUp would ignore it.
void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    if (Button == mbLeft && FEnabled) {
        if (!FDown) {
            FState = bsDown;
            Invalidate();
        }
        FDragging = true;
    }
}

void TSpeedButton::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    TGraphicControl::MouseMove(Shift, X, Y);
    if (!FDragging)
        return;
    // Outside the button the pressed look is taken back, so the user sees that a release there
    // will not click. A button that is down shows bsExclusive either way.
    TButtonState s = FDown ? bsExclusive : bsUp;
    if (X >= 0 && X < ClientWidth() && Y >= 0 && Y < ClientHeight())
        s = FDown ? bsExclusive : bsDown;
    if (s != FState) {
        FState = s;
        Invalidate();
    }
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    const bool wasDragging = FDragging;
    // Cleared before the inherited call, so that code run from there already finds the press
    // finished.
    FDragging = false;
    TGraphicControl::MouseUp(Button, Shift, X, Y);
    if (!wasDragging || Button != mbLeft)
        return;
    const bool inside = X >= 0 && X < ClientWidth() && Y >= 0 && Y < ClientHeight();
    if (FGroupIndex == 0) {
        FState = bsUp;
        Invalidate();
    } else if (inside) {
        // SetDown may refuse, as for the last button down in a group, so the state is read back
        // from FDown instead of being taken from the request.
        SetDown(!FDown);
        FState = FDown ? bsExclusive : bsUp;
        Invalidate();
    } else {
        // Released outside: nothing is toggled and the look returns to what FDown says.
        FState = FDown ? bsExclusive : bsUp;
        Invalidate();
    }
    // The click comes last, when FDown and FState are settled, so a handler reads the new state of
    // the button.
    if (inside)
        Click();
}

void TSpeedButton::Click() {
    TGraphicControl::Click();
}

void TSpeedButton::Dispatch(TMessage &M) {
    switch (M.Msg) {
    case CM_MOUSEENTER:
        FMouseInControl = true;
        // Only a flat button is redrawn here, as its border appears and disappears with the
        // pointer.
        if (FFlat)
            Invalidate();
        break;
    case CM_MOUSELEAVE:
        FMouseInControl = false;
        if (FFlat)
            Invalidate();
        break;
    case CM_ENABLEDCHANGED:
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
        Invalidate();
        break;
    default:
        break;
    }
    TGraphicControl::Dispatch(M);
}

void TSpeedButton::Paint() {
    TCanvas *c = Canvas();
    TRect r = ClientRect();
    // The disabled state is caught up with at paint time. Disabling also ends a press in progress,
    // and enabling again returns the button to down or up according to FDown.
    if (!FEnabled) {
        FState = bsDisabled;
        FDragging = false;
    } else if (FState == bsDisabled)
        FState = FDown && FGroupIndex != 0 ? bsExclusive : bsUp;
    const bool pressed = FState == bsDown || FState == bsExclusive;
    // A flat, transparent button at rest is not filled, so whatever lies behind it shows through.
    if (!FFlat || !FTransparent || pressed || FMouseInControl || IsDesigning()) {
        c->Brush()->SetColor(FColor);
        c->Brush()->SetStyle(bsSolid);
        c->FillRect(r);
    }
    if (FFlat) {
        // A flat button gets an edge only while pressed, under the pointer when enabled, or in the
        // designer.
        if (pressed || (FMouseInControl && FEnabled) || IsDesigning())
            DrawEdge(c->Handle(), r, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    } else {
        // BF_ADJUST shrinks the rectangle it is given, so a copy is passed and r stays whole for
        // the layout below.
        TRect e = r;
        DrawEdge(c->Handle(), e, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_ADJUST);
    }
    if (FState == bsExclusive && !FMouseInControl) {
        // The down state of a group shows a dithered face.
        TRect in{r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2};
        // A plain fill two pixels in from each edge, which leaves the sunken border visible. It is
        // skipped while the pointer is over the button.
        c->Brush()->SetColor(cl3DLight);
        c->FillRect(in);
    }
    const QImage glyph = GlyphPart(FGlyph.get(), FNumGlyphs, FState);
    c->SetFont(FFont.get());
    QString text = FText;
    // No caption takes no room: a glyph alone sits in the middle.
    TRect calc{0, 0, 0, 0};
    if (!text.isEmpty()) {
        // DT_CALCRECT only measures and writes the text's size into calc. Without a caption calc
        // stays zero, which makes LayoutButtonGlyph drop the spacing.
        calc.Right = ClientWidth();
        DrawText(c->Handle(), text, -1, calc, DT_CALCRECT | DT_SINGLELINE);
    }
    TPoint gp;
    TRect tr;
    LayoutButtonGlyph(r, glyph.isNull() ? QSize() : glyph.size(), QSize(calc.Right, calc.Bottom), FLayout, FMargin,
                      FSpacing, gp, tr);
    // A pressed button moves glyph and caption one pixel right and down together.
    const int shift = pressed ? 1 : 0;
    if (!glyph.isNull())
        if (QPainter *p = c->Painter())
            p->drawImage(gp.X + shift, gp.Y + shift, glyph);
    if (!text.isEmpty()) {
        c->Brush()->SetStyle(bsClear);
        tr.Left += shift;
        tr.Right += shift;
        tr.Top += shift;
        tr.Bottom += shift;
        if (FState == bsDisabled) {
            // A disabled caption is embossed like the glyph: a highlight copy one pixel down-right
            // first, then the text itself in the shadow colour over it.
            TRect hi{tr.Left + 1, tr.Top + 1, tr.Right + 1, tr.Bottom + 1};
            c->Font()->SetColor(clBtnHighlight);
            DrawText(c->Handle(), text, -1, hi, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            c->Font()->SetColor(clBtnShadow);
        }
        DrawText(c->Handle(), text, -1, tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

// Registers both button classes. The flag makes repeated calls harmless, as only the first one
// gets through.
void RegisterButtonsClasses() {
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterClasses({TBitBtn::ClassInfo(), TSpeedButton::ClassInfo()});
}
