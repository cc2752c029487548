/*
 * Converts between RTF bytes and a QTextDocument in both directions. Reading goes through a
 * TReader, which parses the whole text into paragraphs of formatted runs plus font and colour
 * tables, and only then clears and refills the document. Writing walks the document's blocks and
 * fragments, emits control words where the character state changes, and puts the tables it
 * gathered on the way in front of the body. Both directions share TCharState and the same custom
 * properties, so a font keeps its requested name and charset even when Qt displays another family.
 */
#include "platform/vcl/RtfText.h"

#include "platform/rtl/Cp1251.h"
#include "platform/vcl/Graphics.h"

#include <QColor>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QVariant>

#include <map>
#include <vector>

namespace Rtf {

namespace {

// Dynamic properties set on the QTextDocument itself, so the default font's name and charset stay
// with the document and survive its clear().
const char *const DefaultNameKey = "qvFontName";
const char *const DefaultCharsetKey = "qvFontCharset";

// Lets TFont translate the name, so the family Qt is given is the one a control with that font
// would use.
QString DisplayFamily(const QString &Name) {
    TFont f;
    f.SetName(Name);
    return f.QtFont().family();
}

// Character formatting in RTF units. Font -1 means that no \f was seen and the \deff font applies;
// HalfPoints 24 is 12 points; Color 0 is the automatic colour. These defaults are also what \plain
// restores.
struct TCharState {
    int Font = -1;
    int HalfPoints = 24;
    bool Bold = false, Italic = false, Underline = false, Strike = false;
    int Color = 0;
    // Emit starts a new run when this reports a difference, so a field added to the struct must be
    // compared here too, or runs that differ in it would be merged.
    bool operator==(const TCharState &o) const {
        return Font == o.Font && HalfPoints == o.HalfPoints && Bold == o.Bold && Italic == o.Italic &&
               Underline == o.Underline && Strike == o.Strike && Color == o.Color;
    }
};

// Paragraph formatting in force, with indents and tab stops in twips (1/20 point). A
// default-constructed value is what \pard means.
struct TParaState {
    Qt::Alignment Align = Qt::AlignLeft;
    int Li = 0, Fi = 0, Ri = 0;
    bool Bullet = false;
    std::vector<int> Tabs;
};

struct TRun {
    QString Text;
    TCharState State;
};

struct TPara {
    TParaState State;
    std::vector<TRun> Runs;
};

// Where the characters of a group go: into the text, a font name, or the colour table's
// separators. Under dSkip and dPn they are dropped.
enum TDest { dText, dFontTable, dColorTable, dSkip, dPn };

struct TGroup {
    TCharState Char;
    TDest Dest = dText;
    int Uc = 1;
};

struct TFontEntry {
    QString Name;
    int Charset = 1;
    int Pitch = 0; // \fprq: 0 default, 1 fixed, 2 variable
};

// Parser for one RTF text. Its position, stack and tables are consumed by Run, so each text needs
// a reader of its own. Character state lives in the group stack, but paragraph state does not: a
// closing brace leaves FPara as it is, which is how a bullet found in a \pn group reaches the
// paragraph around it.
class TReader {
public:
    explicit TReader(const QByteArray &Text) : FText(Text) {}

    bool Run(QTextDocument *Doc);

private:
    void ControlWord(const QByteArray &Word, bool HasParam, int Param);
    void Emit(QChar C);
    void Text(QChar C);
    void EndParagraph();
    // The current group. Run keeps at least one group on the stack, so back() is valid throughout
    // the parse.
    TGroup &G() { return FStack.back(); }

    QByteArray FText;
    qsizetype FPos = 0;
    std::vector<TGroup> FStack;
    TParaState FPara;
    // Starts with one open paragraph, so Emit can use back() before any \par has been read.
    std::vector<TPara> FParas{TPara{}};
    std::map<int, TFontEntry> FFonts;
    // The font entry being defined, -1 until the table's first \f.
    int FCurFont = -1;
    QString FFontName;
    std::vector<QColor> FColors;
    int FRed = -1, FGreen = -1, FBlue = -1;
    int FDefFont = 0;
    int FSkipChars = 0;
    // Set by \* and consumed by the next control word, which decides whether the group is skipped.
    bool FIgnorable = false;
    bool FPnBullet = false;
    // Count of open groups that were not pushed because the stack was at MaxDepth. Their closing
    // braces are matched against this count first, so the real groups still close in step.
    size_t FFlattened = 0;
    static constexpr size_t MaxDepth = 256;
};

// Routes one character by the current destination. In the font table ';' completes a name; in the
// colour table it completes a colour and other characters are ignored.
void TReader::Emit(QChar C) {
    if (G().Dest == dFontTable) {
        if (C == QLatin1Char(';')) {
            if (FCurFont >= 0)
                FFonts[FCurFont].Name = FFontName.trimmed();
            FFontName.clear();
        } else
            FFontName += C;
        return;
    }
    if (G().Dest == dColorTable) {
        if (C == QLatin1Char(';')) {
            // No \red since the last ';' gives an invalid colour, meaning automatic. For
            // "{\colortbl ;\red255\green0\blue0;}" entry 0 is invalid and entry 1 is red, so \cf1
            // selects red.
            FColors.push_back(FRed < 0 ? QColor() : QColor(FRed, std::max(FGreen, 0), std::max(FBlue, 0)));
            FRed = FGreen = FBlue = -1;
        }
        return;
    }
    if (G().Dest != dText)
        return;
    TPara &p = FParas.back();
    if (p.Runs.empty() || !(p.Runs.back().State == G().Char))
        p.Runs.push_back(TRun{QString(), G().Char});
    p.Runs.back().Text += C;
}

void TReader::Text(QChar C) {
    if (FSkipChars > 0) {
        --FSkipChars;
        return;
    }
    Emit(C);
}

void TReader::EndParagraph() {
    if (G().Dest != dText)
        return;
    // A paragraph takes the properties in force at its end.
    FParas.back().State = FPara;
    // The next paragraph is opened at once, and FPara is kept, so its formatting carries on until
    // \pard or another paragraph word changes it.
    FParas.push_back(TPara{});
}

// Applies one control word to the current group, the paragraph state or the tables. Unknown words
// have no effect, except after \*, where they make the group skipped.
void TReader::ControlWord(const QByteArray &W, bool HasParam, int Param) {
    // A toggle such as \b turns on when it has no number or a nonzero one, and \b0 turns it off.
    const bool on = !HasParam || Param != 0;
    // The reference stays valid through the method because only Run pushes and pops groups.
    TGroup &g = G();
    if (FIgnorable) {
        FIgnorable = false;
        // \*\pn is the one starred destination that is read, since it carries the bullet. After
        // setting dPn the word falls through to the dPn branch below and ends there.
        if (W == "pn")
            g.Dest = dPn;
        else {
            g.Dest = dSkip;
            return;
        }
    }
    if (g.Dest == dSkip)
        return;
    if (g.Dest == dPn) {
        if (W == "pnlvlblt")
            FPnBullet = true;
        return;
    }
    if (W == "fonttbl")
        g.Dest = dFontTable;
    else if (W == "colortbl")
        g.Dest = dColorTable;
    else if (W == "stylesheet" || W == "info" || W == "pict" || W == "object" || W == "header" || W == "footer" ||
             W == "headerl" || W == "headerr" || W == "headerf" || W == "footerl" || W == "footerr" || W == "footerf" ||
             W == "fldinst" || W == "pntext" || W == "listtext" || W == "xe" || W == "tc" || W == "themedata" ||
             W == "colorschememapping" || W == "latentstyles")
        g.Dest = dSkip;
    else if (W == "pn")
        g.Dest = dPn;
    else if (W == "f") {
        // The same word defines an entry inside the font table and selects a font elsewhere.
        if (g.Dest == dFontTable) {
            FCurFont = Param;
            // Creates the entry even if no name follows, so \fcharset and \fprq have somewhere to
            // go.
            FFonts[Param];
            FFontName.clear();
        } else
            g.Char.Font = Param;
    } else if (W == "fcharset") {
        if (g.Dest == dFontTable && FCurFont >= 0)
            FFonts[FCurFont].Charset = Param;
    } else if (W == "fprq") {
        if (g.Dest == dFontTable && FCurFont >= 0)
            FFonts[FCurFont].Pitch = Param;
    } else if (W == "red")
        FRed = Param;
    else if (W == "green")
        FGreen = Param;
    else if (W == "blue")
        FBlue = Param;
    else if (W == "deff")
        FDefFont = Param;
    else if (W == "uc")
        g.Uc = std::max(Param, 0);
    else if (W == "u") {
        Emit(QChar(char16_t(Param < 0 ? Param + 65536 : Param)));
        FSkipChars = g.Uc;
    } else if (W == "par" || W == "line")
        EndParagraph();
    else if (W == "pard")
        FPara = TParaState{};
    else if (W == "plain")
        g.Char = TCharState{}; // the default font, 12 points, no styles, the automatic colour
    else if (W == "b")
        g.Char.Bold = on;
    else if (W == "i")
        g.Char.Italic = on;
    else if (W == "ul")
        g.Char.Underline = on;
    else if (W == "ulnone")
        g.Char.Underline = false;
    else if (W == "strike")
        g.Char.Strike = on;
    else if (W == "fs")
        g.Char.HalfPoints = std::max(Param, 1);
    else if (W == "cf")
        g.Char.Color = Param;
    else if (W == "ql")
        FPara.Align = Qt::AlignLeft;
    else if (W == "qc")
        FPara.Align = Qt::AlignHCenter;
    else if (W == "qr")
        FPara.Align = Qt::AlignRight;
    else if (W == "qj")
        FPara.Align = Qt::AlignJustify;
    else if (W == "li")
        FPara.Li = Param;
    else if (W == "fi")
        FPara.Fi = Param;
    else if (W == "ri")
        FPara.Ri = Param;
    else if (W == "tx")
        FPara.Tabs.push_back(Param);
    else if (W == "tab")
        Text(QLatin1Char('\t'));
    else if (W == "emdash")
        Text(QChar(0x2014));
    else if (W == "endash")
        Text(QChar(0x2013));
    else if (W == "bullet")
        Text(QChar(0x2022));
    else if (W == "lquote")
        Text(QChar(0x2018));
    else if (W == "rquote")
        Text(QChar(0x2019));
    else if (W == "ldblquote")
        Text(QChar(0x201C));
    else if (W == "rdblquote")
        Text(QChar(0x201D));
}

// Returns false with Doc untouched when the text is not RTF. Otherwise the bytes are parsed first
// and the document rebuilt afterwards. Text that breaks off early is accepted: open groups need
// not be closed, and what was read is kept.
bool TReader::Run(QTextDocument *Doc) {
    if (!IsRtf(FText))
        return false;
    // A base group beneath the text's own outer brace. It is never popped, so surplus closing
    // braces cannot empty the stack.
    FStack.push_back(TGroup{});
    const qsizetype n = FText.size();
    while (FPos < n) {
        const char c = FText[FPos++];
        if (c == '{') {
            // Groups nested past any real document's depth are taken as one, so no input grows the stack unbounded.
            if (FStack.size() >= MaxDepth)
                ++FFlattened;
            else
                FStack.push_back(FStack.back());
            continue;
        }
        if (c == '}' && FFlattened > 0) {
            --FFlattened;
            continue;
        }
        if (c == '}') {
            // The destination must be read before the pop. Nested groups inherit it, so a \pntxtb
            // group inside \pn also counts as dPn, and clearing FPnBullet makes the first of them
            // to close set the bullet once.
            const TDest closing = G().Dest;
            if (closing == dPn && FPnBullet) {
                FPara.Bullet = true;
                FPnBullet = false;
            }
            // A font entry may end without its ';'; the groups inside one (\*\panose, \*\falt) keep its name.
            if (closing == dFontTable) {
                if (FCurFont >= 0 && !FFontName.trimmed().isEmpty())
                    FFonts[FCurFont].Name = FFontName.trimmed();
                FFontName.clear();
            }
            if (FStack.size() > 1)
                FStack.pop_back();
            FSkipChars = 0;
            FIgnorable = false;
            continue;
        }
        // Raw line breaks only lay out the file; paragraphs come from \par, \line or a backslash
        // before the break.
        if (c == '\r' || c == '\n')
            continue;
        if (c != '\\') {
            Text(QChar(char16_t(uchar(c))));
            continue;
        }
        if (FPos >= n)
            break;
        const char d = FText[FPos];
        if ((d >= 'a' && d <= 'z') || (d >= 'A' && d <= 'Z')) {
            const qsizetype start = FPos;
            while (FPos < n &&
                   ((FText[FPos] >= 'a' && FText[FPos] <= 'z') || (FText[FPos] >= 'A' && FText[FPos] <= 'Z')))
                ++FPos;
            const QByteArray word = FText.mid(start, FPos - start);
            bool hasParam = false;
            int param = 0;
            bool negative = false;
            if (FPos < n && FText[FPos] == '-') {
                negative = true;
                ++FPos;
            }
            long long value = 0;
            while (FPos < n && FText[FPos] >= '0' && FText[FPos] <= '9') {
                hasParam = true;
                // Capped at 2^30, so a long digit string can overflow neither the sum nor the int
                // it is converted to, negated or not.
                value = std::min<long long>(value * 10 + (FText[FPos] - '0'), 1 << 30);
                ++FPos;
            }
            param = int(negative ? -value : value);
            if (FPos < n && FText[FPos] == ' ')
                ++FPos;
            if (word != "u" && word != "bin")
                FSkipChars = 0;
            if (word == "bin") {
                // Binary data: its bytes are skipped whole.
                FPos = std::min<qsizetype>(n, FPos + std::max(param, 0));
                continue;
            }
            ControlWord(word, hasParam, param);
            continue;
        }
        ++FPos;
        switch (d) {
        case '\'': {
            const QByteArray hex = FText.mid(FPos, 2);
            FPos += hex.size();
            bool ok = false;
            const int code = hex.toInt(&ok, 16);
            if (ok)
                Text(Cp1251Char(code));
            break;
        }
        case '*':
            FIgnorable = true;
            break;
        case '~':
            Text(QChar(0x00A0));
            break;
        case '_':
            Text(QLatin1Char('-'));
            break;
        case '-':
            break;
        // A backslash before a line break acts as \par. With "\r\n" the '\r' ends the paragraph
        // and the '\n' is then ignored as a raw break, so one paragraph ends, not two.
        case '\r':
        case '\n':
            EndParagraph();
            break;
        default:
            Text(QChar(char16_t(uchar(d))));
            break; // \\ \{ \} and others stand for themselves
        }
    }
    // The text ends with the mark of its last paragraph.
    if (FParas.size() > 1 && FParas.back().Runs.empty())
        FParas.pop_back();
    else if (!FParas.back().Runs.empty())
        FParas.back().State = FPara;

    // If the \deff font is missing from the table or has no name, the document keeps the default
    // name and charset it already had.
    const QString defName = FFonts.count(FDefFont) ? FFonts[FDefFont].Name : QString();
    Doc->clear();
    if (!defName.isEmpty()) {
        SetDefaultFontName(Doc, defName);
        SetDefaultCharset(Doc, FFonts[FDefFont].Charset);
    }
    QTextCursor cur(Doc);
    // The list that the previous paragraph belongs to, or null. Neighbouring bulleted paragraphs
    // join one list, and a plain paragraph between them ends it.
    QTextList *list = nullptr;
    for (size_t i = 0; i < FParas.size(); ++i) {
        const TPara &p = FParas[i];
        QTextBlockFormat bf;
        bf.setAlignment(p.State.Align);
        // The first-line indent is relative to the left indent.
        bf.setLeftMargin(TwipsToPixels(p.State.Li));
        // A negative value gives a hanging indent: with \li720\fi-360 the first line starts at 360
        // twips and the others at 720.
        bf.setTextIndent(TwipsToPixels(p.State.Fi));
        bf.setRightMargin(TwipsToPixels(p.State.Ri));
        QList<QTextOption::Tab> tabs;
        for (int t : p.State.Tabs)
            tabs.append(QTextOption::Tab(TwipsToPixels(t), QTextOption::LeftTab));
        bf.setTabPositions(tabs);
        // A cleared document already holds one block, so the first paragraph formats that one;
        // inserting would leave an empty line at the top.
        if (i == 0)
            cur.setBlockFormat(bf);
        else
            cur.insertBlock(bf);
        if (p.State.Bullet) {
            if (list)
                list->add(cur.block());
            else {
                QTextListFormat lf;
                lf.setStyle(QTextListFormat::ListDisc);
                // Qt's list indent defaults to 1, which would shift the paragraph on top of the
                // margin taken from \li.
                lf.setIndent(0);
                list = cur.createList(lf);
            }
        } else
            list = nullptr;
        for (const TRun &r : p.Runs) {
            QTextCharFormat cf;
            // Runs with no \f of their own use the \deff font; if that is not in the table either,
            // the run gets no font properties.
            const int font = r.State.Font >= 0 ? r.State.Font : FDefFont;
            if (FFonts.count(font)) {
                SetFormatFontName(cf, FFonts[font].Name);
                cf.setProperty(CharsetProperty, FFonts[font].Charset);
                const int pitch = FFonts[font].Pitch;
                cf.setProperty(PitchProperty, pitch == 1   ? int(fpFixed)
                                              : pitch == 2 ? int(fpVariable)
                                                           : int(fpDefault));
            }
            cf.setFontPointSize(r.State.HalfPoints / 2.0);
            cf.setFontWeight(r.State.Bold ? QFont::Bold : QFont::Normal);
            cf.setFontItalic(r.State.Italic);
            cf.setFontUnderline(r.State.Underline);
            cf.setFontStrikeOut(r.State.Strike);
            // Color 0, an index beyond the table and an automatic entry all leave the foreground
            // unset, so the text takes the colour of the widget that shows it.
            if (r.State.Color > 0 && size_t(r.State.Color) < FColors.size() && FColors[size_t(r.State.Color)].isValid())
                cf.setForeground(FColors[size_t(r.State.Color)]);
            cur.insertText(r.Text, cf);
        }
    }
    return true;
}

// Writer ------------------------------------------------------------------------------------------------------

void AppendText(QByteArray &Out, const QString &Text) {
    for (QChar c : Text) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            Out += '\\';
            Out += char(u);
        } else if (u == '\t')
            Out += "\\tab ";
        else if (u == 0x2029 || u == 0x2028 || u == '\n')
            Out += "\\line ";
        else if (u >= 0x20 && u < 0x80)
            Out += char(u);
        else if (u < 0x20)
            continue;
        else if (u == 0x00A0)
            Out += "\\~";
        else if (Cp1251Representable(c))
            Out += "\\'" + QByteArray::number(Cp1251Code(c), 16).rightJustified(2, '0');
        else
            Out += "\\u" + QByteArray::number(int(u) > 32767 ? int(u) - 65536 : int(u)) + '?';
    }
}

} // namespace

// Tests for the "{\rtf" signature after leading blanks, tabs and line breaks. The match is
// case-sensitive and the version number is not checked; empty or shorter text gives false.
bool IsRtf(const QByteArray &Text) {
    qsizetype i = 0;
    while (i < Text.size() && (Text[i] == ' ' || Text[i] == '\r' || Text[i] == '\n' || Text[i] == '\t'))
        ++i;
    return Text.mid(i, 5) == "{\\rtf";
}

// False means Doc was null or the text is not RTF, and nothing was changed, so the caller can
// still load the same bytes another way.
bool ReadRtf(const QByteArray &Text, QTextDocument *Doc) {
    if (!Doc)
        return false;
    TReader r(Text);
    return r.Run(Doc);
}

// The recorded name wins over the family of the document's default font, which serves only when
// none was recorded.
QString DefaultFontName(const QTextDocument *Doc) {
    const QVariant v = Doc->property(DefaultNameKey);
    return v.isValid() ? v.toString() : Doc->defaultFont().family();
}
// Records the name alone; the document's default QFont is not changed.
void SetDefaultFontName(QTextDocument *Doc, const QString &Name) {
    Doc->setProperty(DefaultNameKey, Name);
}
// Falls back to 1, the same charset a font table entry has before its \fcharset.
int DefaultCharset(const QTextDocument *Doc) {
    const QVariant v = Doc->property(DefaultCharsetKey);
    return v.isValid() ? v.toInt() : 1;
}
void SetDefaultCharset(QTextDocument *Doc, int Charset) {
    Doc->setProperty(DefaultCharsetKey, Charset);
}

// Stores the name as requested beside the family used for display. FormatFontName returns the
// former, so writing the document gives back the original name and not a substitute.
void SetFormatFontName(QTextCharFormat &Format, const QString &Name) {
    Format.setProperty(FontNameProperty, Name);
    Format.setFontFamilies(QStringList{DisplayFamily(Name)});
}

// A format without the recorded name counts as using the document's default font, even if it has a
// Qt family set.
QString FormatFontName(const QTextDocument *Doc, const QTextCharFormat &Format) {
    if (Format.hasProperty(FontNameProperty))
        return Format.stringProperty(FontNameProperty);
    return DefaultFontName(Doc);
}

// Returns the document as RTF in ASCII control words and escapes. The body is built first, because
// walking it fills the font and colour tables that must precede it in the output. Doc must not be
// null.
QByteArray WriteRtf(const QTextDocument *Doc) {
    struct TFontUse {
        QString Name;
        int Charset;
        int Pitch;
    };
    std::vector<TFontUse> fonts;
    std::vector<QColor> colors;
    // Finds or adds a font by name, ignoring case. The first use of a name fixes the charset and
    // pitch written for it.
    auto fontIndex = [&](const QString &Name, int Charset, int Pitch) {
        for (size_t i = 0; i < fonts.size(); ++i)
            if (fonts[i].Name.compare(Name, Qt::CaseInsensitive) == 0)
                return int(i);
        fonts.push_back({Name, Charset, Pitch});
        return int(fonts.size() - 1);
    };
    // Positions are one higher than in the vector because entry 0 of the written table is the
    // automatic colour. rgb() leaves alpha out of the comparison.
    auto colorIndex = [&](const QColor &C) {
        for (size_t i = 0; i < colors.size(); ++i)
            if (colors[i].rgb() == C.rgb())
                return int(i + 1);
        colors.push_back(C);
        return int(colors.size());
    };
    const QFont defFont = Doc->defaultFont();
    // A font sized in pixels reports no point size, so it is converted at 96 pixels to the inch:
    // 16 pixels are 12 points.
    const double defPoints = defFont.pointSizeF() > 0 ? defFont.pointSizeF() : defFont.pixelSize() * 72.0 / 96.0;
    // Turns a fragment's format into RTF state, registering its font and colour as a side effect.
    // A property the format does not set is taken from the document's default font, which the RTF
    // cannot otherwise express.
    auto charState = [&](const QTextCharFormat &f) {
        TCharState s;
        const int pitch = f.intProperty(PitchProperty);
        s.Font = fontIndex(FormatFontName(Doc, f),
                           f.hasProperty(CharsetProperty) ? f.intProperty(CharsetProperty) : DefaultCharset(Doc),
                           pitch == fpFixed      ? 1
                           : pitch == fpVariable ? 2
                                                 : 0);
        const double pts = f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : defPoints;
        // Rounds to the nearest half point: 11.3 points gives int(23.1) = 23, written as \fs23.
        s.HalfPoints = int(pts * 2 + 0.5);
        s.Bold = f.hasProperty(QTextFormat::FontWeight) ? f.fontWeight() >= QFont::DemiBold : defFont.bold();
        s.Italic = f.hasProperty(QTextFormat::FontItalic) ? f.fontItalic() : defFont.italic();
        // setFontUnderline stores TextUnderlineStyle, so testing FontUnderline alone would miss an
        // underline set that way.
        s.Underline = f.hasProperty(QTextFormat::FontUnderline) || f.hasProperty(QTextFormat::TextUnderlineStyle)
                          ? f.fontUnderline()
                          : defFont.underline();
        s.Strike = f.hasProperty(QTextFormat::FontStrikeOut) ? f.fontStrikeOut() : defFont.strikeOut();
        s.Color = f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush
                      ? colorIndex(f.foreground().color())
                      : 0;
        return s;
    };
    // The default font is the first of the table.
    fontIndex(DefaultFontName(Doc), DefaultCharset(Doc), 0);

    QByteArray body;
    TCharState cur;
    // Matches the reader's starting state under \deff0, so default-font text needs no \f. The
    // impossible size -1 forces an \fs on the first run.
    cur.Font = 0;
    cur.HalfPoints = -1;
    for (QTextBlock b = Doc->begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat bf = b.blockFormat();
        // \pard resets alignment, indents, tabs and bullet, so left alignment and zero indents
        // need no words, and the bullet group must come after it. It does not reset character
        // formatting, which is why cur carries over from one block to the next.
        body += "\\pard";
        if (b.textList() && b.textList()->format().style() == QTextListFormat::ListDisc)
            body += "{\\*\\pn\\pnlvlblt\\pnindent0{\\pntxtb\\'b7}}";
        const Qt::Alignment a = bf.alignment() & Qt::AlignHorizontal_Mask;
        if (a & Qt::AlignHCenter)
            body += "\\qc";
        else if (a & (Qt::AlignRight | Qt::AlignTrailing))
            body += "\\qr";
        else if (a & Qt::AlignJustify)
            body += "\\qj";
        const int li = PixelsToTwips(bf.leftMargin()), fi = PixelsToTwips(bf.textIndent()),
                  ri = PixelsToTwips(bf.rightMargin());
        if (li)
            body += "\\li" + QByteArray::number(li);
        if (fi)
            body += "\\fi" + QByteArray::number(fi);
        if (ri)
            body += "\\ri" + QByteArray::number(ri);
        for (const QTextOption::Tab &t : bf.tabPositions())
            body += "\\tx" + QByteArray::number(PixelsToTwips(t.position));
        bool first = true;
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid())
                continue;
            const TCharState s = charState(frag.charFormat());
            QByteArray words;
            if (s.Font != cur.Font)
                words += "\\f" + QByteArray::number(s.Font);
            if (s.HalfPoints != cur.HalfPoints)
                words += "\\fs" + QByteArray::number(s.HalfPoints);
            if (s.Bold != cur.Bold)
                words += s.Bold ? "\\b" : "\\b0";
            if (s.Italic != cur.Italic)
                words += s.Italic ? "\\i" : "\\i0";
            if (s.Underline != cur.Underline)
                words += s.Underline ? "\\ul" : "\\ulnone";
            if (s.Strike != cur.Strike)
                words += s.Strike ? "\\strike" : "\\strike0";
            if (s.Color != cur.Color)
                words += "\\cf" + QByteArray::number(s.Color);
            cur = s;
            body += words;
            // The paragraph's words, or the run's, end at the blank.
            if (first || !words.isEmpty())
                body += ' ';
            // Later runs with unchanged formatting get no blank, since there it would be read as
            // text.
            first = false;
            AppendText(body, frag.text());
        }
        // Each block, including the last, ends with \par. The reader drops the one empty paragraph
        // this leaves at the end, so the number of paragraphs survives a save and load.
        body += "\\par\r\n";
    }

    QByteArray out = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049{\\fonttbl";
    for (size_t i = 0; i < fonts.size(); ++i) {
        out += "{\\f" + QByteArray::number(int(i)) + "\\fnil\\fcharset" + QByteArray::number(fonts[i].Charset);
        if (fonts[i].Pitch)
            out += "\\fprq" + QByteArray::number(fonts[i].Pitch);
        // The blank ends the last control word; without it the font's name would be read as part
        // of that word or its number.
        out += ' ';
        AppendText(out, fonts[i].Name);
        out += ";}";
    }
    out += "}\r\n";
    if (!colors.empty()) {
        // The lone ';' is the automatic entry 0, which makes the numbers from colorIndex line up.
        // With no colours used the table is left out, and no \cf appears in the body.
        out += "{\\colortbl ;";
        for (const QColor &c : colors)
            out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
                   QByteArray::number(c.blue()) + ';';
        out += "}\r\n";
    }
    out += "\\viewkind4\\uc1";
    out += body;
    out += "}\r\n";
    return out;
}

} // namespace Rtf
