/*
 * Implements a rich-text edit control on a QTextDocument that the control itself owns, so text,
 * formatting and defaults can be read and changed whether or not a window exists. While there is a
 * window, its QTextEdit shows that document and holds the live cursor; otherwise FCursor stands
 * in. The character, paragraph and line objects work by fetching a cursor or block, editing the
 * document through Programmatic and, where the cursor matters, putting it back with SetTextCursor.
 * A document signal turns other edits into an EN_CHANGE notification, skipping those made while
 * FSyncing is set. Before a window or the control goes away, the document has to be taken from the
 * widget.
 */
#include "platform/vcl/RichEdit.h"

#include "platform/classes/Streams.h"
#include "platform/rtl/Cp1251.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/QtBridge.h"
#include "platform/vcl/RtfText.h"
#include "platform/vcl/StdCtrlsShared.h"
#include "platform/vcl/StdPublish.h"
#include "platform/vcl/SysMetrics.h"

#include <QFile>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>

#include <algorithm>
#include <cmath>

QV_UNIT(ComCtrls)

namespace {

// Packs red into the low byte and blue into the third: red 255, green 128, blue 0 gives 0x0080FF.
TColor ToColor(const QColor &C) {
    return TColor(C.red() | (C.green() << 8) | (C.blue() << 16));
}

// Points and the document's pixels (96 per inch).
double PointsToPixels(Integer Points) {
    // The floating-point factor keeps fractions: 36 points are 48 pixels, and 10 points are 13.33
    // rather than 13.
    return Points * 96.0 / 72.0;
}
// Rounding to nearest lets whole points survive the trip through pixels: 10 points are stored as
// 13.33 pixels, which come back as 10, where truncation could lose a point.
Integer PixelsToPoints(double Pixels) {
    return Integer(std::lround(Pixels * 72.0 / 96.0));
}

// U+2029 is what Qt puts between paragraphs in a cursor's selected text.
QString JoinParagraphs(QString Text, const QString &Sep) {
    Text.replace(QChar(0x2029), Sep);
    return Text;
}

// "\r\n", "\r" and "\n" all break a paragraph.
QString ToDocumentText(QString Text) {
    // The pair has to be replaced first. If the lone "\r" went first, "a\r\nb" would become
    // "a\n\nb" and gain an empty paragraph.
    Text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    Text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return Text;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// TTextAttributes.

QV_PUBLISHED(TTextAttributes) {
    P.Ord("Charset", TypeInfo_TFontCharset(), &TTextAttributes::Charset, &TTextAttributes::SetCharset);
    P.Ord("Color", TypeInfo_TColor(), &TTextAttributes::Color, &TTextAttributes::SetColor);
    P.Str("Name", &TTextAttributes::Name, &TTextAttributes::SetName, TypeInfo_TFontName());
    P.Enum("Pitch", &TTextAttributes::Pitch, &TTextAttributes::SetPitch);
    P.Bool("Protected", &TTextAttributes::Protected, &TTextAttributes::SetProtected);
    P.Int("Size", &TTextAttributes::Size, &TTextAttributes::SetSize);
    P.Set("Style", &TTextAttributes::Style, &TTextAttributes::SetStyle);
    P.Int("Height", &TTextAttributes::Height, &TTextAttributes::SetHeight);
}

TTextAttributes::TTextAttributes(TCustomRichEdit *AOwner, TAttributeType AType) : FRichEdit(AOwner), FType(AType) {}

// Returns the effective format: for atSelected, that of the first selected character or, without a
// selection, of the cursor; for atDefaultText, an empty format. Gaps in font name, charset, size
// and style are then filled from the document's defaults. A missing colour stays missing, and
// Color() deals with it.
QTextCharFormat TTextAttributes::Format() const {
    if (!FRichEdit)
        return QTextCharFormat();
    QTextDocument *doc = FRichEdit->Document();
    QTextCharFormat f;
    if (FType == atSelected) {
        const QTextCursor c = FRichEdit->TextCursor();
        if (c.hasSelection()) {
            // A cursor reports the format of the character before it, so the first selected
            // character is read from one position further on: for a selection from 4 to 9,
            // position 5 describes the character at 4.
            QTextCursor first(doc);
            first.setPosition(c.selectionStart() + 1);
            f = first.charFormat();
        } else
            f = c.charFormat();
    }
    // What the format leaves open comes from the default text.
    const QFont def = doc->defaultFont();
    if (!f.hasProperty(Rtf::FontNameProperty))
        f.setProperty(Rtf::FontNameProperty, Rtf::DefaultFontName(doc));
    if (!f.hasProperty(Rtf::CharsetProperty))
        f.setProperty(Rtf::CharsetProperty, Rtf::DefaultCharset(doc));
    // pointSizeF() is not positive when the font was sized in pixels. The pixel size is converted
    // then: 16 pixels become 12 points.
    if (!f.hasProperty(QTextFormat::FontPointSize))
        f.setFontPointSize(def.pointSizeF() > 0 ? def.pointSizeF() : def.pixelSize() * 72.0 / 96.0);
    if (!f.hasProperty(QTextFormat::FontWeight))
        f.setFontWeight(def.weight());
    if (!f.hasProperty(QTextFormat::FontItalic))
        f.setFontItalic(def.italic());
    // An underline can be recorded under either property, and one that is present but says "none"
    // is still a choice, so the default must not replace it.
    if (!f.hasProperty(QTextFormat::FontUnderline) && !f.hasProperty(QTextFormat::TextUnderlineStyle))
        f.setFontUnderline(def.underline());
    if (!f.hasProperty(QTextFormat::FontStrikeOut))
        f.setFontStrikeOut(def.strikeOut());
    return f;
}

// Applies just the properties that F carries and leaves the others as they are, so each setter can
// pass a format with a single property. The target depends on FType: the selection, or the
// document-wide defaults.
void TTextAttributes::Merge(const QTextCharFormat &F) {
    if (!FRichEdit)
        return;
    QTextDocument *doc = FRichEdit->Document();
    FRichEdit->Programmatic([&] {
        if (FType == atSelected) {
            // TextCursor() hands out a copy, so the changed cursor must be put back. With no
            // selection, the merged format lives in the cursor itself and applies to the text
            // typed next; it would be lost without SetTextCursor.
            QTextCursor c = FRichEdit->TextCursor();
            c.mergeCharFormat(F);
            FRichEdit->SetTextCursor(c);
            return;
        }
        // The default text: the document's default font, and the colour of text that sets none.
        QFont def = doc->defaultFont();
        // The name is kept twice: as the document's default name, which Format() reads back, and
        // as the font families Qt draws with.
        if (F.hasProperty(Rtf::FontNameProperty)) {
            Rtf::SetDefaultFontName(doc, F.stringProperty(Rtf::FontNameProperty));
            def.setFamilies(F.fontFamilies().toStringList());
        }
        if (F.hasProperty(Rtf::CharsetProperty))
            Rtf::SetDefaultCharset(doc, F.intProperty(Rtf::CharsetProperty));
        if (F.hasProperty(QTextFormat::FontPointSize))
            def.setPointSizeF(F.fontPointSize());
        // The default font knows just bold or not here: weights from DemiBold up become bold,
        // lighter ones normal.
        if (F.hasProperty(QTextFormat::FontWeight))
            def.setBold(F.fontWeight() >= QFont::DemiBold);
        if (F.hasProperty(QTextFormat::FontItalic))
            def.setItalic(F.fontItalic());
        if (F.hasProperty(QTextFormat::FontUnderline))
            def.setUnderline(F.fontUnderline());
        if (F.hasProperty(QTextFormat::FontStrikeOut))
            def.setStrikeOut(F.fontStrikeOut());
        doc->setDefaultFont(def);
        if (F.hasProperty(QTextFormat::ForegroundBrush)) {
            // The original TColor travels beside the brush when the setter supplied it. It is
            // preferred because the brush holds only the converted colour, from which ToColor
            // rebuilds a plain RGB value.
            FRichEdit->FDefColor = F.hasProperty(Rtf::ColorProperty) ? TColor(F.intProperty(Rtf::ColorProperty))
                                                                     : ToColor(F.foreground().color());
            // Text without a colour of its own is drawn with the widget's palette, so the palette
            // must follow. Without a window, only FDefColor changes.
            if (QTextEdit *t = FRichEdit->RichWidget()) {
                QPalette pal = t->palette();
                pal.setColor(QPalette::Text, F.foreground().color());
                t->setPalette(pal);
            }
        }
    });
}

// Gathers everything into one format so that the document is changed by a single Merge. Sources
// other than a font or another attribute object go to the base class.
void TTextAttributes::Assign(TPersistent *Source) {
    if (auto *font = dynamic_cast<TFont *>(Source)) {
        QTextCharFormat f;
        Rtf::SetFormatFontName(f, font->Name());
        f.setProperty(Rtf::CharsetProperty, int(font->Charset()));
        f.setProperty(Rtf::PitchProperty, int(font->Pitch()));
        f.setFontPointSize(font->Size());
        const TFontStyles s = font->Style();
        f.setFontWeight(s.Contains(fsBold) ? QFont::Bold : QFont::Normal);
        f.setFontItalic(s.Contains(fsItalic));
        f.setFontUnderline(s.Contains(fsUnderline));
        f.setFontStrikeOut(s.Contains(fsStrikeOut));
        f.setForeground(ColorToQColor(font->Color()));
        f.setProperty(Rtf::ColorProperty, int(font->Color()));
        Merge(f);
        return;
    }
    if (auto *other = dynamic_cast<TTextAttributes *>(Source)) {
        // Format() may leave the colour open, so it is taken from Color(), which falls back to the
        // source's FDefColor. The target thus gets an explicit colour even where the source had
        // none.
        QTextCharFormat f = other->Format();
        Rtf::SetFormatFontName(f, other->Name());
        f.setForeground(ColorToQColor(other->Color()));
        f.setProperty(Rtf::ColorProperty, int(other->Color()));
        Merge(f);
        return;
    }
    TPersistent::Assign(Source);
}

void TTextAttributes::AssignTo(TPersistent *Dest) {
    if (auto *font = dynamic_cast<TFont *>(Dest)) {
        font->SetName(Name());
        font->SetCharset(Charset());
        font->SetPitch(Pitch());
        font->SetSize(Size());
        font->SetStyle(Style());
        font->SetColor(Color());
        return;
    }
    TPersistent::AssignTo(Dest);
}

TFontCharset TTextAttributes::Charset() const {
    return TFontCharset(Format().intProperty(Rtf::CharsetProperty));
}
void TTextAttributes::SetCharset(TFontCharset v) {
    QTextCharFormat f;
    f.setProperty(Rtf::CharsetProperty, int(v));
    Merge(f);
}
// For the selection, the stored TColor wins, then the brush colour, then the default. The default
// text goes straight to FDefColor, and without an editor the answer is clWindowText.
TColor TTextAttributes::Color() const {
    const QTextCharFormat f = Format();
    if (FType == atSelected && f.hasProperty(Rtf::ColorProperty))
        return TColor(f.intProperty(Rtf::ColorProperty));
    if (FType == atSelected && f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        return ToColor(f.foreground().color());
    return FRichEdit ? FRichEdit->FDefColor : clWindowText;
}
// Stores the colour twice: the brush is what Qt draws, and the property lets Color() return
// exactly the value that was set.
void TTextAttributes::SetColor(TColor v) {
    QTextCharFormat f;
    f.setForeground(ColorToQColor(v));
    f.setProperty(Rtf::ColorProperty, int(v));
    Merge(f);
}
QString TTextAttributes::Name() const {
    return Format().stringProperty(Rtf::FontNameProperty);
}
void TTextAttributes::SetName(const QString &v) {
    QTextCharFormat f;
    Rtf::SetFormatFontName(f, v);
    Merge(f);
}
TFontPitch TTextAttributes::Pitch() const {
    return TFontPitch(Format().intProperty(Rtf::PitchProperty));
}
void TTextAttributes::SetPitch(TFontPitch v) {
    QTextCharFormat f;
    f.setProperty(Rtf::PitchProperty, int(v));
    Merge(f);
}
// Fractional sizes are rounded, halves upwards: 10.5 points are reported as 11.
Integer TTextAttributes::Size() const {
    return Integer(std::lround(Format().fontPointSize()));
}
void TTextAttributes::SetSize(Integer v) {
    QTextCharFormat f;
    // Qt fonts need a positive point size, so zero and negative values become 1. SetHeight passes
    // through here and gets the same lower bound.
    f.setFontPointSize(std::max(v, 1));
    Merge(f);
}
// Derived from Size() rather than stored: at 96 pixels per inch, 12 points give a height of 16.
// SetHeight does the reverse, so a height that matches no whole point size reads back slightly
// changed.
Integer TTextAttributes::Height() const {
    return MulDivInt(Size(), ScreenPixelsPerInch, 72);
}
void TTextAttributes::SetHeight(Integer v) {
    SetSize(MulDivInt(v, 72, ScreenPixelsPerInch));
}
// Uses the same DemiBold threshold as Merge, so a semi-bold weight reads as fsBold.
TFontStyles TTextAttributes::Style() const {
    const QTextCharFormat f = Format();
    TFontStyles s;
    if (f.fontWeight() >= QFont::DemiBold)
        s.Include(fsBold);
    if (f.fontItalic())
        s.Include(fsItalic);
    if (f.fontUnderline())
        s.Include(fsUnderline);
    if (f.fontStrikeOut())
        s.Include(fsStrikeOut);
    return s;
}
// All four properties are written, set or not, so a style absent from v is switched off instead of
// being left as it was.
void TTextAttributes::SetStyle(TFontStyles v) {
    QTextCharFormat f;
    f.setFontWeight(v.Contains(fsBold) ? QFont::Bold : QFont::Normal);
    f.setFontItalic(v.Contains(fsItalic));
    f.setFontUnderline(v.Contains(fsUnderline));
    f.setFontStrikeOut(v.Contains(fsStrikeOut));
    Merge(f);
}

// Starts with the full set and drops each attribute that differs somewhere in the selection from
// its first character. The default text, a missing editor and an empty selection have nothing to
// compare and return the full set.
TConsistentAttributes TTextAttributes::ConsistentAttributes() const {
    TConsistentAttributes all{caBold, caColor, caFace, caItalic, caSize, caStrikeOut, caUnderline, caProtected};
    if (FType != atSelected || !FRichEdit)
        return all;
    const QTextCursor c = FRichEdit->TextCursor();
    if (!c.hasSelection())
        return all;
    const QTextCharFormat first = Format();
    QTextDocument *doc = FRichEdit->Document();
    // Position p describes the character before it, and Format() has already covered start + 1.
    // For a selection from 4 to 7, the loop looks at 6 and 7; for a single character it does not
    // run at all.
    for (Integer p = c.selectionStart() + 2; p <= c.selectionEnd(); ++p) {
        QTextCursor at(doc);
        at.setPosition(p);
        const QTextCharFormat f = at.charFormat();
        if (f.fontWeight() != first.fontWeight())
            all.Exclude(caBold);
        if (f.foreground() != first.foreground())
            all.Exclude(caColor);
        if (Rtf::FormatFontName(doc, f) != first.stringProperty(Rtf::FontNameProperty))
            all.Exclude(caFace);
        if (f.fontItalic() != first.fontItalic())
            all.Exclude(caItalic);
        if (f.hasProperty(QTextFormat::FontPointSize) && f.fontPointSize() != first.fontPointSize())
            all.Exclude(caSize);
        if (f.fontStrikeOut() != first.fontStrikeOut())
            all.Exclude(caStrikeOut);
        if (f.fontUnderline() != first.fontUnderline())
            all.Exclude(caUnderline);
    }
    return all;
}

// ---------------------------------------------------------------------------------------------------------------
// TParaAttributes.

QV_PUBLISHED(TParaAttributes) {
    P.Enum("Alignment", &TParaAttributes::Alignment, &TParaAttributes::SetAlignment);
    P.Int("FirstIndent", &TParaAttributes::FirstIndent, &TParaAttributes::SetFirstIndent);
    P.Int("LeftIndent", &TParaAttributes::LeftIndent, &TParaAttributes::SetLeftIndent);
    P.Enum("Numbering", &TParaAttributes::Numbering, &TParaAttributes::SetNumbering);
    P.Int("RightIndent", &TParaAttributes::RightIndent, &TParaAttributes::SetRightIndent);
    P.Int("TabCount", &TParaAttributes::TabCount, &TParaAttributes::SetTabCount);
}

// Copies through the setters, so the values reach the selected paragraphs of this editor. A source
// of another type is passed to the base class.
void TParaAttributes::Assign(TPersistent *Source) {
    auto *other = dynamic_cast<TParaAttributes *>(Source);
    if (!other) {
        TPersistent::Assign(Source);
        return;
    }
    SetAlignment(other->Alignment());
    // Both indents go in together because the left margin is their sum; set singly, each call
    // would have to read the other one back first.
    SetIndents(other->FirstIndent(), other->LeftIndent());
    SetRightIndent(other->RightIndent());
    SetNumbering(other->Numbering());
    // The count is set before the positions: it drops surplus stops and adds missing ones, and the
    // loop then overwrites every position.
    SetTabCount(other->TabCount());
    for (Integer i = 0; i < other->TabCount(); ++i)
        SetTab(Byte(i), other->Tab(Byte(i)));
}

// The format of the paragraph the cursor is in. Getters therefore report one paragraph even when
// several are selected, while the setters' mergeBlockFormat reaches every selected one. Without an
// editor, an empty format yields Qt's defaults.
#define QV_PARA_BLOCK (FRichEdit ? FRichEdit->TextCursor().blockFormat() : QTextBlockFormat())

// Anything that is neither centred nor right-aligned, justified text included, is reported as
// taLeftJustify.
TAlignment TParaAttributes::Alignment() const {
    const Qt::Alignment a = QV_PARA_BLOCK.alignment();
    if (a & Qt::AlignHCenter)
        return taCenter;
    if (a & (Qt::AlignRight | Qt::AlignTrailing))
        return taRightJustify;
    return taLeftJustify;
}

void TParaAttributes::SetAlignment(TAlignment v) {
    if (!FRichEdit)
        return;
    // Only the alignment is set in this format, so merging it leaves indents and tabs of the
    // selected paragraphs alone.
    QTextBlockFormat f;
    f.setAlignment(v == taCenter ? Qt::AlignHCenter : v == taRightJustify ? Qt::AlignRight : Qt::AlignLeft);
    FRichEdit->Programmatic([&] {
        QTextCursor c = FRichEdit->TextCursor();
        c.mergeBlockFormat(f);
        FRichEdit->SetTextCursor(c);
    });
}

// In the block: left margin = FirstIndent + LeftIndent, first-line indent = -LeftIndent.
Integer TParaAttributes::FirstIndent() const {
    const QTextBlockFormat b = QV_PARA_BLOCK;
    return PixelsToPoints(b.leftMargin() + b.textIndent());
}
Integer TParaAttributes::LeftIndent() const {
    // The text indent is stored negated, hence the sign: -48 pixels mean a left indent of 36
    // points.
    return PixelsToPoints(-QV_PARA_BLOCK.textIndent());
}
// The left margin depends on both indents, so changing one means reading the other back and
// writing both.
void TParaAttributes::SetFirstIndent(Integer v) {
    SetIndents(v, LeftIndent());
}
void TParaAttributes::SetLeftIndent(Integer v) {
    SetIndents(FirstIndent(), v);
}
// With First 18 and Left 36, the margin is 54 points (72 pixels) and the text indent -36 points
// (-48 pixels). The first line then starts at 72 - 48 = 24 pixels, which FirstIndent() reads back
// as 18, and the following lines start at 72.
void TParaAttributes::SetIndents(Integer First, Integer Left) {
    if (!FRichEdit)
        return;
    QTextBlockFormat f;
    f.setLeftMargin(PointsToPixels(First + Left));
    f.setTextIndent(-PointsToPixels(Left));
    FRichEdit->Programmatic([&] {
        QTextCursor c = FRichEdit->TextCursor();
        c.mergeBlockFormat(f);
        FRichEdit->SetTextCursor(c);
    });
}
Integer TParaAttributes::RightIndent() const {
    return PixelsToPoints(QV_PARA_BLOCK.rightMargin());
}
void TParaAttributes::SetRightIndent(Integer v) {
    if (!FRichEdit)
        return;
    QTextBlockFormat f;
    f.setRightMargin(PointsToPixels(v));
    FRichEdit->Programmatic([&] {
        QTextCursor c = FRichEdit->TextCursor();
        c.mergeBlockFormat(f);
        FRichEdit->SetTextCursor(c);
    });
}

// Membership in a list of whatever style counts as a bullet.
TNumberingStyle TParaAttributes::Numbering() const {
    if (!FRichEdit)
        return nsNone;
    return FRichEdit->TextCursor().currentList() ? nsBullet : nsNone;
}

void TParaAttributes::SetNumbering(TNumberingStyle v) {
    // Leaving early when nothing changes keeps a repeated nsBullet from starting another list for
    // paragraphs that already have one.
    if (!FRichEdit || v == Numbering())
        return;
    FRichEdit->Programmatic([&] {
        QTextCursor c = FRichEdit->TextCursor();
        if (v == nsBullet) {
            QTextListFormat lf;
            lf.setStyle(QTextListFormat::ListDisc);
            // Qt's list format has an indent of 1 by default, which would push the text further
            // in; zero leaves the position to the paragraph's own margins.
            lf.setIndent(0);
            c.createList(lf);
        } else if (QTextList *list = c.currentList()) {
            QTextDocument *doc = FRichEdit->Document();
            // Walks the paragraphs from the one holding the start of the selection to the one
            // holding its end, both included. With no selection they are the same, and just the
            // cursor's paragraph leaves the list.
            QTextBlock b = doc->findBlock(c.selectionStart());
            const QTextBlock last = doc->findBlock(c.selectionEnd());
            for (; b.isValid(); b = b.next()) {
                list->remove(b);
                if (b == last)
                    break;
            }
        }
        FRichEdit->SetTextCursor(c);
    });
}

Integer TParaAttributes::TabCount() const {
    return Integer(QV_PARA_BLOCK.tabPositions().size());
}
Integer TParaAttributes::Tab(Byte Index) const {
    const QList<QTextOption::Tab> tabs = QV_PARA_BLOCK.tabPositions();
    // An index past the last stop gives 0 instead of failing.
    return Index < tabs.size() ? PixelsToPoints(tabs[Index].position) : 0;
}
void TParaAttributes::SetTab(Byte Index, Integer v) {
    if (!FRichEdit)
        return;
    QList<QTextOption::Tab> tabs = QV_PARA_BLOCK.tabPositions();
    // Missing stops are filled in at position 0 so that Index exists: SetTab(2, 72) on a paragraph
    // without tabs yields stops at 0, 0 and 72 points.
    while (tabs.size() <= Index)
        tabs.append(QTextOption::Tab(0, QTextOption::LeftTab));
    tabs[Index].position = PointsToPixels(v);
    QTextBlockFormat f;
    f.setTabPositions(tabs);
    FRichEdit->Programmatic([&] {
        QTextCursor c = FRichEdit->TextCursor();
        c.mergeBlockFormat(f);
        FRichEdit->SetTextCursor(c);
    });
}
void TParaAttributes::SetTabCount(Integer v) {
    if (!FRichEdit)
        return;
    QList<QTextOption::Tab> tabs = QV_PARA_BLOCK.tabPositions();
    // The count is kept between 0 and 32; a value outside is adjusted silently.
    v = std::clamp(v, 0, 32);
    while (tabs.size() > v)
        tabs.removeLast();
    // New stops fall on multiples of 36 points according to their place in the list: going from
    // one stop to three adds 72 and 108. Existing stops keep their positions.
    while (tabs.size() < v)
        tabs.append(QTextOption::Tab(PointsToPixels(36 * (Integer(tabs.size()) + 1)), QTextOption::LeftTab));
    QTextBlockFormat f;
    f.setTabPositions(tabs);
    FRichEdit->Programmatic([&] {
        QTextCursor c = FRichEdit->TextCursor();
        c.mergeBlockFormat(f);
        FRichEdit->SetTextCursor(c);
    });
}

#undef QV_PARA_BLOCK

// ---------------------------------------------------------------------------------------------------------------
// TRichEditStrings.

QV_CLASS_IMPL(TRichEditStrings)

// An empty document has no lines; otherwise every paragraph is one (as the memo counts them).
Integer TRichEditStrings::Count() const {
    QTextDocument *doc = FRichEdit->Document();
    // A block's length includes its separator, so an empty one has length 1.
    if (doc->blockCount() == 1 && doc->firstBlock().length() <= 1)
        return 0;
    return doc->blockCount();
}

QString TRichEditStrings::Get(Integer Index) const {
    if (Index < 0 || Index >= Count())
        Error(QStringLiteral("List index out of bounds (%d)"), Index);
    return FRichEdit->Document()->findBlockByNumber(Index).text();
}

// Selects the paragraph's text without its closing break, so inserting S replaces the content and
// the following paragraph stays separate.
void TRichEditStrings::Put(Integer Index, const QString &S) {
    if (Index < 0 || Index >= Count())
        Error(QStringLiteral("List index out of bounds (%d)"), Index);
    FRichEdit->Programmatic([&] {
        const QTextBlock b = FRichEdit->Document()->findBlockByNumber(Index);
        QTextCursor c(b);
        c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        c.insertText(S);
    });
}

// Index may equal the count, which appends. The count is taken before the edit, since inserting
// changes it.
void TRichEditStrings::Insert(Integer Index, const QString &S) {
    const Integer n = Count();
    if (Index < 0 || Index > n)
        Error(QStringLiteral("List index out of bounds (%d)"), Index);
    FRichEdit->Programmatic([&] {
        QTextDocument *doc = FRichEdit->Document();
        // Carriage returns are dropped and line feeds become paragraph separators, so "a\r\nb" is
        // inserted as two paragraphs. A "\r" on its own disappears without breaking the line.
        const QString text = QString(S).remove(QLatin1Char('\r')).replace(QLatin1Char('\n'), QChar(0x2029));
        // An empty document already has one empty paragraph. Filling it, rather than adding a
        // block, keeps an empty first line from appearing.
        if (n == 0) {
            QTextCursor(doc).insertText(text);
            return;
        }
        // After the last paragraph there is no block to insert in front of, so the break comes
        // first and the text follows it.
        if (Index == n) {
            QTextCursor c(doc->lastBlock());
            c.movePosition(QTextCursor::EndOfBlock);
            c.insertBlock();
            c.insertText(text);
            return;
        }
        // The text goes in at the start of the old paragraph, and the break after it pushes that
        // paragraph down by one.
        QTextCursor c(doc->findBlockByNumber(Index));
        c.insertText(text);
        c.insertBlock();
    });
}

void TRichEditStrings::Delete(Integer Index) {
    const Integer n = Count();
    if (Index < 0 || Index >= n)
        Error(QStringLiteral("List index out of bounds (%d)"), Index);
    FRichEdit->Programmatic([&] {
        QTextDocument *doc = FRichEdit->Document();
        const QTextBlock b = doc->findBlockByNumber(Index);
        QTextCursor c(b);
        // Selecting up to the start of the next paragraph removes the break together with the
        // text, so no empty line remains.
        if (b.next().isValid()) {
            c.setPosition(b.next().position(), QTextCursor::KeepAnchor);
        } else {
            // The last paragraph takes the break before it along.
            if (b.previous().isValid())
                c.setPosition(b.previous().position() + b.previous().length() - 1);
            // In "ab" and "cd" the blocks start at 0 and 3, each 3 long with its separator.
            // Deleting the last one selects from 0 + 3 - 1 = 2 to 3 + 3 - 1 = 5, which is the
            // break plus "cd". A sole paragraph loses just its text, and Count() becomes 0.
            c.setPosition(b.position() + b.length() - 1, QTextCursor::KeepAnchor);
        }
        c.removeSelectedText();
    });
}

// Removing the text leaves one paragraph that keeps its formatting, so the block and character
// formats are reset too; otherwise the next text would inherit alignment, indents or font.
void TRichEditStrings::Clear() {
    FRichEdit->Programmatic([&] {
        QTextCursor c(FRichEdit->Document());
        c.select(QTextCursor::Document);
        c.removeSelectedText();
        c.setBlockFormat(QTextBlockFormat());
        c.setCharFormat(QTextCharFormat());
    });
}

void TRichEditStrings::SetText(const QString &Value) {
    QString text = ToDocumentText(Value);
    // One final break ends the last line instead of opening another: "a\r\nb\r\n" gives two lines.
    // Only one is dropped, so a further trailing break still makes an empty line.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    FRichEdit->Programmatic([&] {
        // Clear() enters Programmatic a second time, so that wrapper has to tolerate nesting.
        Clear();
        QTextCursor(FRichEdit->Document()).insertText(text);
    });
}

// RTF is read as such only when PlainText is off. With PlainText on, the same bytes are shown as
// source text, decoded as code page 1251.
void TRichEditStrings::LoadBytes(const QByteArray &Bytes) {
    if (!FRichEdit->PlainText() && Rtf::IsRtf(Bytes)) {
        FRichEdit->Programmatic([&] { Rtf::ReadRtf(Bytes, FRichEdit->Document()); });
        // A fresh cursor stands at position 0, so the caret goes to the top after an RTF load.
        FRichEdit->SetTextCursor(QTextCursor(FRichEdit->Document()));
        return;
    }
    SetText(Cp1251Decode(Bytes));
}

// The counterpart of LoadBytes: PlainText picks the format in both directions, so saving with it
// on drops the formatting from the output.
QByteArray TRichEditStrings::SaveBytes() const {
    if (FRichEdit->PlainText())
        return Cp1251Encode(Text());
    return Rtf::WriteRtf(FRichEdit->Document());
}

void TRichEditStrings::LoadFromFile(const QString &FileName) {
    QFile f(FileName);
    // A failed open throws before LoadBytes is reached, so the current text stays untouched.
    if (!f.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, f.errorString()));
    LoadBytes(f.readAll());
}

void TRichEditStrings::SaveToFile(const QString &FileName) const {
    SaveBytesToFile(FileName, SaveBytes());
}

// Reads from the stream's current position to its end, not from the beginning. A null stream is
// ignored, while an exhausted one still loads an empty byte array.
void TRichEditStrings::LoadFromStream(TStream *Stream) {
    if (!Stream)
        return;
    const Int64 size = Stream->Size() - Stream->Position();
    QByteArray bytes;
    if (size > 0) {
        bytes.resize(qsizetype(size));
        const Int64 got = Stream->Read(bytes.data(), size);
        // Trims the buffer to what was really read, so a short read leaves no unfilled tail; a
        // negative result counts as nothing read.
        bytes.resize(qsizetype(std::max<Int64>(got, 0)));
    }
    LoadBytes(bytes);
}

void TRichEditStrings::SaveToStream(TStream *Stream) const {
    if (!Stream)
        return;
    const QByteArray bytes = SaveBytes();
    Stream->WriteBuffer(bytes.constData(), bytes.size());
}

// ---------------------------------------------------------------------------------------------------------------
// TCustomRichEdit / TRichEdit.

QV_CLASS_IMPL(TCustomRichEdit)
QV_PUBLISHED(TRichEdit) {
    // The entries in TOwnProps describe the properties this class publishes in its own way.
    // HideSelection and ReadOnly name the setters of TCustomRichEdit, because those also recreate
    // or update the window.
    PublishCommon(
        P, "Align Color ParentColor OnChange OnClick OnDblClick " QV_COMMON_WIN, clWindow,
        TOwnProps{
            {"Alignment",
             [&] { P.Enum("Alignment", &TCustomMemo::Alignment, &TCustomMemo::SetAlignment, taLeftJustify); }},
            {"BorderStyle",
             [&] {
                 P.Prop("BorderStyle", TypeInfo_TBorderStyle(), &TCustomEdit::BorderStyle, &TCustomEdit::SetBorderStyle)
                     .Default(bsSingle);
             }},
            {"BorderWidth", [&] { P.Int("BorderWidth", &TWinControl::BorderWidth, &TWinControl::SetBorderWidth, 0); }},
            {"HideScrollBars",
             [&] {
                 P.Bool("HideScrollBars", &TCustomRichEdit::HideScrollBars, &TCustomRichEdit::SetHideScrollBars, true);
             }},
            {"HideSelection",
             [&] { P.Bool("HideSelection", &TCustomEdit::HideSelection, &TCustomRichEdit::SetHideSelection, true); }},
            {"Lines", [&] { P.Object("Lines", &TCustomRichEdit::Lines, &TCustomRichEdit::SetLines); }},
            {"MaxLength", [&] { P.Int("MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength, 0); }},
            {"PlainText",
             [&] { P.Bool("PlainText", &TCustomRichEdit::PlainText, &TCustomRichEdit::SetPlainText, false); }},
            {"ReadOnly", [&] { P.Bool("ReadOnly", &TCustomRichEdit::ReadOnly, &TCustomRichEdit::SetReadOnly, false); }},
            {"ScrollBars",
             [&] { P.Enum("ScrollBars", &TCustomMemo::ScrollBars, &TCustomMemo::SetScrollBars, ssNone); }},
            {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true); }},
            {"WantReturns",
             [&] { P.Bool("WantReturns", &TCustomMemo::WantReturns, &TCustomMemo::SetWantReturns, true); }},
            {"WantTabs", [&] { P.Bool("WantTabs", &TCustomMemo::WantTabs, &TCustomMemo::SetWantTabs, false); }},
            {"WordWrap", [&] { P.Bool("WordWrap", &TCustomMemo::WordWrap, &TCustomMemo::SetWordWrap, true); }},
            {"OnChange", [&] { P.Event("OnChange", &TCustomEdit::OnChange); }},
            {"OnSelectionChange", [&] { P.Event("OnSelectionChange", &TCustomRichEdit::OnSelectionChange); }},
        },
        false);
}

TCustomRichEdit::TCustomRichEdit(TComponent *AOwner)
    : TCustomMemo(AOwner), FDocument(std::make_unique<QTextDocument>()),
      FRichLines(std::make_unique<TRichEditStrings>(this)),
      FSelAttributes(std::make_unique<TTextAttributes>(this, atSelected)),
      FDefAttributes(std::make_unique<TTextAttributes>(this, atDefaultText)),
      FParagraph(std::make_unique<TParaAttributes>(this)) {
    // A narrower margin than Qt's default for documents, so the text begins close to the edge.
    FDocument->setDocumentMargin(1);
    FCursor = QTextCursor(FDocument.get());
    // The typing of the user is a change; what the program does is not.
    QObject::connect(FDocument.get(), &QTextDocument::contentsChange, FDocument.get(),
                     [this](int, int removed, int added) {
                         // Nothing is sent for the program's own edits, for reports without any
                         // change, or while there is no window whose handle could go into the
                         // message. Guard keeps an exception from a change handler from passing
                         // through Qt's signal code.
                         if (FSyncing || (removed == 0 && added == 0) || !HandleAllocated())
                             return;
                         QtBridge::Guard([this] { Perform(CN_COMMAND, MAKEWPARAM(0, EN_CHANGE), LPARAM(FHandle)); });
                     });
    // Comes last because it writes through FDefAttributes into the document, so both must exist.
    // No window is there yet, so the handler above stays silent.
    ApplyDefaultFont();
}

TCustomRichEdit::~TCustomRichEdit() {
    // The widget must not outlive the document it shows.
    if (QTextEdit *t = RichWidget()) {
        // Signals are blocked first, so that swapping the document does not raise notifications on
        // a control that is being destroyed.
        t->blockSignals(true);
        t->setDocument(nullptr);
    }
    // The connected lambda uses this object, so it must not run while the members are being
    // destroyed.
    FDocument->disconnect();
}

// Null while there is no window; callers have to check the result.
QTextEdit *TCustomRichEdit::RichWidget() const {
    return qobject_cast<QTextEdit *>(FHandle);
}

// While a window exists its cursor is the true one, since the user moves it; FCursor can be out of
// date until DestroyWnd refreshes it. The result is a copy, so changes to it need SetTextCursor.
QTextCursor TCustomRichEdit::TextCursor() const {
    if (QTextEdit *t = RichWidget())
        return t->textCursor();
    return FCursor;
}

void TCustomRichEdit::SetTextCursor(const QTextCursor &C) {
    FCursor = C;
    if (QTextEdit *t = RichWidget())
        t->setTextCursor(C);
}

TStrings *TCustomRichEdit::Lines() const {
    return FRichLines.get();
}
void TCustomRichEdit::SetLines(TStrings *v) {
    FRichLines->Assign(v);
}

// Changes the defaults only: text with its own font or colour keeps them.
void TCustomRichEdit::ApplyDefaultFont() {
    FDefAttributes->Assign(FFont.get());
}

void TCustomRichEdit::DestroyWnd() {
    if (QTextEdit *t = RichWidget()) {
        // The cursor is saved before the document is detached, because the widget's cursor does
        // not stay in this document afterwards. Selection and position thus outlive the window.
        FCursor = t->textCursor();
        const QSignalBlocker block(t);
        t->setDocument(nullptr);
    }
    TCustomMemo::DestroyWnd();
}

QString TCustomRichEdit::GetText() const {
    return NativeText();
}
void TCustomRichEdit::SetText_(const QString &v) {
    SetNativeText(v);
}

void TCustomRichEdit::SetPlainText(bool v) {
    FPlainText = v;
    // The widget flag concerns pasted and dropped content; formatting already in the document is
    // not removed.
    if (QTextEdit *t = RichWidget())
        t->setAcceptRichText(!v);
}

void TCustomRichEdit::SetHideScrollBars(bool v) {
    if (v == FHideScrollBars)
        return;
    FHideScrollBars = v;
    // The text survives a new window because the document belongs to the control, and DestroyWnd
    // keeps the cursor.
    RecreateWnd();
}

void TCustomRichEdit::SetHideSelection(bool v) {
    if (v == FHideSelection)
        return;
    FHideSelection = v;
    RecreateWnd();
}

void TCustomRichEdit::SetReadOnly(bool v) {
    TCustomEdit::SetReadOnly(v);
    if (QTextEdit *t = RichWidget())
        t->setReadOnly(v);
}

bool TCustomRichEdit::Modified() const {
    return FDocument->isModified();
}
void TCustomRichEdit::SetModified(bool v) {
    FDocument->setModified(v);
}

void TCustomRichEdit::SelectAll() {
    QTextCursor c = TextCursor();
    c.select(QTextCursor::Document);
    SetTextCursor(c);
}

Integer TCustomRichEdit::SelStart() const {
    return TextCursor().selectionStart();
}

void TCustomRichEdit::SetSelStart(Integer v) {
    QTextCursor c = TextCursor();
    // characterCount() includes the final paragraph separator, so the last valid position is one
    // less: "abc" counts 4 and allows 0 to 3. Moving without KeepAnchor also drops the selection.
    c.setPosition(std::clamp(v, 0, FDocument->characterCount() - 1));
    SetTextCursor(c);
}

Integer TCustomRichEdit::SelLength() const {
    const QTextCursor c = TextCursor();
    return c.selectionEnd() - c.selectionStart();
}

void TCustomRichEdit::SetSelLength(Integer v) {
    QTextCursor c = TextCursor();
    const int start = c.selectionStart();
    // Anchors at the start of the old selection, then moves the end. The end is limited to the
    // document: from 3, a length of 100 in a text of 10 characters stops at 10.
    c.setPosition(start);
    c.setPosition(std::clamp(start + v, 0, FDocument->characterCount() - 1), QTextCursor::KeepAnchor);
    SetTextCursor(c);
}

QString TCustomRichEdit::SelText() const {
    // Each paragraph break becomes a single "\r", not a pair, so the string is as long as
    // SelLength() says.
    return JoinParagraphs(TextCursor().selectedText(), QStringLiteral("\r"));
}

void TCustomRichEdit::SetSelText(const QString &v) {
    QTextCursor c = TextCursor();
    // Inserting replaces the selection and leaves the cursor behind the new text. It runs inside
    // Programmatic, so it does not count as typing by the user.
    Programmatic([&] { c.insertText(ToDocumentText(v).replace(QLatin1Char('\n'), QChar(0x2029))); });
    SetTextCursor(c);
}

Integer TCustomRichEdit::GetSelTextBuf(QChar *Buffer, Integer BufSize) const {
    if (!Buffer || BufSize <= 0)
        return 0;
    // BufSize includes the terminator: with 5, at most 4 characters are copied and the null
    // follows. The returned count leaves the null out.
    const QString s = SelText().left(BufSize - 1);
    std::copy(s.begin(), s.end(), Buffer);
    Buffer[s.size()] = QChar();
    return Integer(s.size());
}

// Returns the position of the first match lying wholly between StartPos and StartPos + Length, or
// -1. An empty search string finds nothing.
Integer TCustomRichEdit::FindText(const QString &SearchStr, Integer StartPos, Integer Length,
                                  TSearchTypes Options) const {
    if (SearchStr.isEmpty())
        return -1;
    const QString text = FDocument->toPlainText();
    const Integer from = std::max<Integer>(StartPos, 0);
    // The sum is made in 64 bits so that a huge Length cannot overflow, then cut to the text: from
    // 5 with length 10 in 12 characters ends at 12.
    const Integer to = Integer(std::min<Int64>(Int64(from) + std::max<Integer>(Length, 0), text.size()));
    const Qt::CaseSensitivity cs = Options.Contains(stMatchCase) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    auto wordChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    for (Integer at = from; at + Integer(SearchStr.size()) <= to;) {
        const Integer found = Integer(text.indexOf(SearchStr, at, cs));
        if (found < 0 || found + Integer(SearchStr.size()) > to)
            return -1;
        const Integer end = found + Integer(SearchStr.size());
        // The neighbours are looked up in the whole text, even outside the searched range.
        // Searching "cat" in "concat cat" rejects the match at 3, because an "n" precedes it, and
        // returns 7.
        if (!Options.Contains(stWholeWord) ||
            ((found == 0 || !wordChar(text[found - 1])) && (end >= text.size() || !wordChar(text[end]))))
            return found;
        // Advances by one character, not by the length of the match, so an overlapping candidate
        // is still tried.
        at = found + 1;
    }
    return -1;
}

void TCustomRichEdit::Print(const QString &Caption) {
    // Nothing to print on: nothing is printed (and nothing blocks).
    if (QPrinterInfo::availablePrinters().isEmpty())
        return;
    // Without a default printer, the first available one is used; the check above guarantees that
    // the list has one.
    QPrinter printer(QPrinterInfo::defaultPrinter().isNull() ? QPrinterInfo::availablePrinters().first()
                                                             : QPrinterInfo::defaultPrinter());
    printer.setDocName(Caption);
    FDocument->print(&printer);
}

void TCustomRichEdit::SelectionChange() {
    if (!IsDesigning())
        OnSelectionChange(this);
}

void TCustomRichEdit::Dispatch(TMessage &M) {
    switch (M.Msg) {
    case CM_FONTCHANGED:
        // The base class handles the change first, and FFont is then copied into the default text.
        TCustomMemo::Dispatch(M);
        ApplyDefaultFont();
        return;
    default:
        break;
    }
    TCustomMemo::Dispatch(M);
}

// Answers the edit messages from the document and cursor instead of a native edit control.
// RichWidget() may be null here, so most cases use TextCursor() and FDocument, which work without
// a window.
void TCustomRichEdit::DefaultHandler(TMessage &M) {
    QTextEdit *t = RichWidget();
    if (StdCtrlsShared::TextClipboardMessage(t, FReadOnly, M))
        return;
    switch (M.Msg) {
    case WM_CHAR:
        if (!StdCtrlsShared::TextCharConsumed(this, M))
            TWinControl::DefaultHandler(M);
        return;
    case WM_CLEAR:
        if (!FReadOnly) {
            // This edit is made outside Programmatic, unlike the one in SetSelText.
            QTextCursor c = TextCursor();
            c.removeSelectedText();
            SetTextCursor(c);
        }
        return;
    case EM_GETMODIFY:
        M.Result = FDocument->isModified() ? 1 : 0;
        return;
    case EM_SETMODIFY:
        FDocument->setModified(M.WParam != 0);
        return;
    case EM_GETLINECOUNT:
        // Counts paragraphs, not wrapped lines. An empty document gives 1 here, whereas
        // TRichEditStrings::Count() gives 0.
        M.Result = FDocument->blockCount();
        return;
    case EM_SETSEL: {
        QTextCursor c = TextCursor();
        const int len = FDocument->characterCount() - 1;
        const int a = std::clamp(int(M.WParam), 0, len);
        // A negative LParam means the end of the text, so 0 and -1 select everything. WParam
        // becomes the anchor and LParam the caret end.
        const int b = M.LParam < 0 ? len : std::clamp(int(M.LParam), 0, len);
        c.setPosition(a);
        c.setPosition(b, QTextCursor::KeepAnchor);
        SetTextCursor(c);
        return;
    }
    case EM_REPLACESEL:
        // LParam carries a pointer to a QString, not to a character buffer; senders must follow
        // that. Null is ignored.
        if (M.LParam)
            SetSelText(*reinterpret_cast<const QString *>(M.LParam));
        return;
    case EM_SCROLLCARET:
        if (t)
            t->ensureCursorVisible();
        return;
    default:
        break;
    }
    // Goes to TCustomEdit directly, passing over TCustomMemo.
    TCustomEdit::DefaultHandler(M);
}

void RegisterRichEditClasses() {
    // The flag makes repeated calls harmless: the class is registered once per process.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterClasses({TRichEdit::ClassInfo()});
}
