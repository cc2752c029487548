/*
 * Turns an edit mask into a list of slots, one for each character of the edit text, and builds on
 * it the format functions and an edit control that types, deletes and pastes by slot. The control
 * stores the laid-out text, literals and blanks included; EditText returns that form, while Text
 * strips or refills it as the mask's save field asks. Keys arrive through KeyDown and KeyPress,
 * clipboard and focus messages through Dispatch, and leaving a modified text with unfilled
 * required slots raises an error. FMaxChars, FMaskBlank and FMaskSave are derived from FEditMask
 * in ReformatText and must change together with it.
 */
#include "platform/vcl/Mask.h"

#include "platform/rtl/FormatSettings.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdPublish.h"
#include "platform/vcl/WinApi.h"

#include <algorithm>
#include <vector>

QV_UNIT(Mask)

PTypeInfo TypeInfo_TEditMask() {
    static const PTypeInfo info = MakeStringTypeInfo("TEditMask", tkLString);
    return info;
}
PTypeInfo TypeInfo_TMaskedText() {
    static const PTypeInfo info = MakeStringTypeInfo("TMaskedText", tkLString);
    return info;
}

// ---------------------------------------------------------------------------------------------------------------
// The dialect.

namespace {

// Two literal directives in a row stand for one literal character: the second is escaped by the
// first, and the character after the pair is not escaped.
bool Escaped(const QString &Mask, Integer Offset) {
    return Offset > 0 && Mask[Offset - 1] == QChar(mDirLiteral) &&
           !(Offset > 1 && Mask[Offset - 2] == QChar(mDirLiteral));
}

// The mask part ends at the first field separator.
Integer MaskEnd(const QString &Mask) {
    const Integer sep = MaskGetFldSeparator(Mask);
    return sep < 0 ? Integer(Mask.size()) : sep;
}

// One edit-text position: what the mask asks there.
struct TSlot {
    TMaskCharType Type;
    QChar MaskChar;
    QChar Literal; // for literals: the character shown
    Integer MaskOffset;
};

// Directives and the save and blank fields produce no slot, so an index into the result is an
// offset in the edit text and its size is the length of a filled layout. MaskOffset leads back
// from a slot to its mask character.
std::vector<TSlot> Slots(const QString &Mask) {
    std::vector<TSlot> out;
    const Integer end = MaskEnd(Mask);
    for (Integer i = 0; i < end; ++i) {
        const TMaskCharType t = MaskGetCharType(Mask, i);
        const QChar c = Mask[i];
        switch (t) {
        case mcLiteral:
            // A bare mMskBlank shows as a space; an escaped one shows as itself.
            out.push_back({t, c, c == QChar(mMskBlank) && !Escaped(Mask, i) ? QChar(u' ') : c, i});
            break;
        case mcIntlLiteral:
            out.push_back({t, c, MaskIntlLiteralToChar(c), i});
            break;
        case mcMask:
        case mcMaskOpt:
            out.push_back({t, c, QChar(), i});
            break;
        default:
            break;
        }
    }
    return out;
}

bool IsInput(const TSlot &S) {
    return S.Type == mcMask || S.Type == mcMaskOpt;
}

bool Reverse(const QString &Mask) {
    return MaskGetCurrentDirectives(Mask, 0).Contains(mdReverseDir);
}

} // namespace

// The order of the tests matters. An escaped character is a literal whatever it is, and separators
// and fields are recognised before the switch sees them. With ';' as separator, "00-00;1;_" has 9
// characters, so only offsets 5 to 8 can be fields: 5 and 7 are separators, 6 and 8 the save and
// blank fields. A ';' further left is a plain literal.
TMaskCharType MaskGetCharType(const QString &EditMask, Integer MaskOffset) {
    const Integer n = Integer(EditMask.size());
    if (MaskOffset < 0 || MaskOffset >= n)
        return mcNone;
    if (Escaped(EditMask, MaskOffset))
        return mcLiteral;
    const QChar c = EditMask[MaskOffset];
    // The save and blank fields live in the last four characters.
    if (c == QChar(MaskFieldSeparator) && n >= 4 && MaskOffset >= n - 4)
        return mcFieldSeparator;
    if (n >= 4 && MaskOffset >= n - 4 && MaskOffset > 0 &&
        MaskGetCharType(EditMask, MaskOffset - 1) == mcFieldSeparator)
        return mcField;
    switch (c.unicode()) {
    case mMskTimeSeparator:
    case mMskDateSeparator:
        return mcIntlLiteral;
    case mDirReverse:
    case mDirUpperCase:
    case mDirLowerCase:
    case mDirLiteral:
        return mcDirective;
    case mMskAlphaOpt:
    case mMskAlphaNumOpt:
    case mMskAsciiOpt:
    case mMskNumSymOpt:
    case mMskNumericOpt:
        return mcMaskOpt;
    case mMskAlpha:
    case mMskAlphaNum:
    case mMskAscii:
    case mMskNumeric:
        return mcMask;
    default:
        return mcLiteral;
    }
}

// The reverse directive counts wherever it stands in the mask part, which is why Reverse can ask
// with offset 0. Case directives count only when they stand before MaskOffset, the later one
// replacing the earlier.
TMaskDirectives MaskGetCurrentDirectives(const QString &EditMask, Integer MaskOffset) {
    TMaskDirectives r;
    const Integer end = MaskEnd(EditMask);
    for (Integer i = 0; i < end; ++i) {
        if (MaskGetCharType(EditMask, i) != mcDirective)
            continue;
        const QChar c = EditMask[i];
        if (c == QChar(mDirReverse))
            r.Include(mdReverseDir);
        else if (c == QChar(mDirUpperCase) && i < MaskOffset) {
            // In "<>" the '<' has just put lower case into the set; '>' takes it out here and,
            // directly behind '<', adds nothing, so neither case is left.
            r.Exclude(mdLowerCase);
            // "<>" switches case conversion off.
            if (!(i > 0 && EditMask[i - 1] == QChar(mDirLowerCase) && MaskGetCharType(EditMask, i - 1) == mcDirective))
                r.Include(mdUpperCase);
        } else if (c == QChar(mDirLowerCase) && i < MaskOffset) {
            r.Exclude(mdUpperCase);
            r.Include(mdLowerCase);
        }
    }
    if (MaskOffset >= 0 && MaskOffset < Integer(EditMask.size()) && Escaped(EditMask, MaskOffset))
        r.Include(mdLiteralChar);
    return r;
}

QChar MaskIntlLiteralToChar(QChar IChar) {
    if (IChar == QChar(mMskTimeSeparator))
        return FormatSettings.TimeSeparator;
    if (IChar == QChar(mMskDateSeparator))
        return FormatSettings.DateSeparator;
    return IChar;
}

Integer MaskGetFldSeparator(const QString &EditMask) {
    for (Integer i = 0; i < Integer(EditMask.size()); ++i)
        if (MaskGetCharType(EditMask, i) == mcFieldSeparator)
            return i;
    return -1;
}

// Literals are saved unless the mask says otherwise: a missing save field, or a separator with
// nothing behind it, gives true.
bool MaskGetMaskSave(const QString &EditMask) {
    const Integer sep = MaskGetFldSeparator(EditMask);
    if (sep < 0 || sep + 1 >= Integer(EditMask.size()))
        return true;
    return EditMask[sep + 1] != QChar(MaskNoSave);
}

QChar MaskGetMaskBlank(const QString &EditMask) {
    // "00-00;1;_" has separators at 7 (n - 2) and 5 (n - 4), so its last character is the blank.
    // "00-00;1" has one at n - 2 but a '0' at n - 4, so the default blank is used.
    const Integer n = Integer(EditMask.size());
    // A blank field needs the save field before it.
    if (n >= 4 && MaskGetCharType(EditMask, n - 2) == mcFieldSeparator &&
        MaskGetCharType(EditMask, n - 4) == mcFieldSeparator)
        return EditMask[n - 1];
    return QChar(DefaultBlank);
}

// In "!00-00" the '!' has no slot, so mask offset 3, the '-', becomes text offset 2, and
// OffsetToMaskOffset turns 2 back into 3. The offset of a directive yields the position of the
// next slot.
Integer MaskOffsetToOffset(const QString &EditMask, Integer MaskOffset) {
    Integer r = 0;
    for (const TSlot &s : Slots(EditMask))
        if (s.MaskOffset < MaskOffset)
            ++r;
    return r;
}

Integer OffsetToMaskOffset(const QString &EditMask, Integer Offset) {
    const std::vector<TSlot> slots = Slots(EditMask);
    if (Offset < 0 || Offset >= Integer(slots.size()))
        return -1;
    return slots[size_t(Offset)].MaskOffset;
}

bool IsLiteralChar(const QString &EditMask, Integer Offset) {
    const std::vector<TSlot> slots = Slots(EditMask);
    return Offset >= 0 && Offset < Integer(slots.size()) && !IsInput(slots[size_t(Offset)]);
}

// Value holds input characters only, no literals. For a layout ##-## (# an input slot) and blank
// '_', "123" becomes "12-3_", or "_1-23" when the mask is reversed and filled from the right. With
// too much input, "12345" becomes "12-345", or "123-45" reversed, so callers that need the
// layout's length have to cut it.
QString MaskDoFormatText(const QString &EditMask, const QString &Value, QChar Blank) {
    const std::vector<TSlot> slots = Slots(EditMask);
    QString out;
    if (!Reverse(EditMask)) {
        Integer v = 0;
        for (const TSlot &s : slots)
            out += IsInput(s) ? (v < Value.size() ? Value[v++] : Blank) : s.Literal;
        // Input beyond the mask stays after it, as the class library leaves it.
        out += Value.mid(v);
    } else {
        Integer v = Integer(Value.size()) - 1;
        for (auto it = slots.rbegin(); it != slots.rend(); ++it)
            out.prepend(IsInput(*it) ? (v >= 0 ? Value[v--] : Blank) : it->Literal);
        out.prepend(Value.left(v + 1));
    }
    return out;
}

// Value is expected to contain the literals, which mark where each field ends. For ##-## and blank
// '_', "1-23" becomes "1_-23", or "_1-23" reversed. When a literal is absent, the whole rest
// counts as the current field and is cut to its length: "1234" becomes "12-__". The result has
// exactly one character per slot, unless the mask has no slots and Value comes back unchanged.
QString PadInputLiterals(const QString &EditMask, const QString &Value, QChar Blank) {
    const std::vector<TSlot> slots = Slots(EditMask);
    if (slots.empty())
        return Value;
    const bool reverse = Reverse(EditMask);
    QString out;
    Integer pos = 0;
    size_t i = 0;
    while (i < slots.size()) {
        // One field: the input positions up to the next literal.
        Integer len = 0;
        while (i + size_t(len) < slots.size() && IsInput(slots[i + size_t(len)]))
            ++len;
        const size_t lit = i + size_t(len);
        QString piece;
        if (lit < slots.size()) {
            const Integer at = Integer(Value.indexOf(slots[lit].Literal, pos));
            piece = at < 0 ? Value.mid(pos) : Value.mid(pos, at - pos);
            pos = at < 0 ? Integer(Value.size()) : at + 1;
        } else {
            piece = Value.mid(pos);
            pos = Integer(Value.size());
        }
        if (piece.size() > len)
            piece = reverse ? piece.right(len) : piece.left(len);
        const QString pad(len - piece.size(), QChar(u' '));
        piece = reverse ? pad + piece : piece + pad;
        // Spaces from the value and from the padding alike become the blank character, so an
        // unfilled position looks the same whichever way it arose.
        for (QChar &c : piece)
            if (c == QChar(u' '))
                c = Blank;
        out += piece;
        if (lit < slots.size())
            out += slots[lit].Literal;
        i = lit + 1;
    }
    return out;
}

QString FormatMaskText(const QString &EditMask, const QString &Value) {
    // A mask that saves literals has them in its value already, so they can delimit the fields;
    // otherwise the value is a bare run of input characters.
    if (MaskGetMaskSave(EditMask))
        return PadInputLiterals(EditMask, Value, QChar(u' '));
    return MaskDoFormatText(EditMask, Value, QChar(u' '));
}

// ---------------------------------------------------------------------------------------------------------------
// TCustomMaskEdit / TMaskEdit.

QV_CLASS_IMPL(TCustomMaskEdit)
QV_PUBLISHED(TMaskEdit) {
    PublishCommon(
        P, "Color ParentColor OnChange OnClick OnDblClick " QV_COMMON_WIN, clWindow,
        TOwnProps{
            {"AutoSelect", [&] { P.Bool("AutoSelect", &TCustomEdit::AutoSelect, &TCustomEdit::SetAutoSelect, true); }},
            {"AutoSize", [&] { P.Bool("AutoSize", &TCustomEdit::AutoSize, &TCustomEdit::SetAutoSize, true); }},
            {"BorderStyle",
             [&] {
                 P.Prop("BorderStyle", TypeInfo_TBorderStyle(), &TCustomEdit::BorderStyle, &TCustomEdit::SetBorderStyle)
                     .Default(bsSingle);
             }},
            {"CharCase", [&] { P.Enum("CharCase", &TCustomEdit::CharCase, &TCustomEdit::SetCharCase, ecNormal); }},
            // The class library declares EditMask right after Enabled.
            {"Enabled",
             [&] {
                 P.Bool("Enabled", &TControl::Enabled, &TControl::SetEnabled, true).Stored(&TControl::IsActionFree);
                 P.Str("EditMask", &TCustomMaskEdit::EditMask, &TCustomMaskEdit::SetEditMask, TypeInfo_TEditMask());
             }},
            {"MaxLength", [&] { P.Int("MaxLength", &TCustomMaskEdit::MaxLength, &TCustomMaskEdit::SetMaxLength, 0); }},
            {"PasswordChar",
             [&] {
                 P.Prop("PasswordChar", TypeInfo_Char(), &TCustomEdit::PasswordChar, &TCustomEdit::SetPasswordChar)
                     .Default(0);
             }},
            {"ReadOnly", [&] { P.Bool("ReadOnly", &TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly, false); }},
            {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true); }},
            {"Text", [&] { P.Str("Text", &TCustomMaskEdit::Text, &TCustomMaskEdit::SetText, TypeInfo_TMaskedText()); }},
            {"OnChange", [&] { P.Event("OnChange", &TCustomEdit::OnChange); }},
        },
        false);
}

TCustomMaskEdit::TCustomMaskEdit(TComponent *AOwner) : TCustomEdit(AOwner) {}

QString TCustomMaskEdit::EditText() const {
    return TControl::Text();
}

void TCustomMaskEdit::SetEditText(const QString &Value) {
    // A text of exactly FMaxChars characters is taken as already laid out. The result is stored
    // through TControl::SetText, since the SetText of this class would format it again and call
    // back here.
    QString v = Value;
    // A text that does not fill the layout is laid out by the mask.
    if (IsMasked() && v.size() != FMaxChars)
        v = PadInputLiterals(FEditMask, v, FMaskBlank);
    if (EditText() != v) {
        TControl::SetText(v);
        CheckCursor();
    }
}

QString TCustomMaskEdit::Text() const {
    if (!IsMasked())
        return TControl::Text();
    // For ##-## and blank '_', the edit text "12-3_" strips to "123"; with FMaskSave it is laid
    // out again with spaces, giving "12-3 ". An empty field that saves literals therefore reads as
    // "  -  ", not as an empty string.
    QString r = RemoveEditFormat(EditText());
    if (FMaskSave)
        r = AddEditFormat(r, false);
    return r;
}

void TCustomMaskEdit::SetText(const QString &Value) {
    if (!IsMasked()) {
        TControl::SetText(Value);
        return;
    }
    QString v;
    if (FMaskSave)
        v = PadInputLiterals(FEditMask, Value, FMaskBlank);
    else {
        // Without saved literals the value is placed by position and anything beyond the layout is
        // cut. Spaces in input slots then become blanks, so an inner gap that Text returned as a
        // space shows as a gap again.
        v = MaskDoFormatText(FEditMask, Value, FMaskBlank).left(FMaxChars);
        const std::vector<TSlot> slots = Slots(FEditMask);
        for (Integer i = 0; i < Integer(v.size()) && i < Integer(slots.size()); ++i)
            if (IsInput(slots[size_t(i)]) && v[i] == QChar(u' '))
                v[i] = FMaskBlank;
    }
    SetEditText(v);
}

void TCustomMaskEdit::SetMaxLength(Integer v) {
    TCustomEdit::SetMaxLength(IsMasked() ? FMaxChars : v);
}

void TCustomMaskEdit::SetEditMask(const QString &Value) {
    if (Value == FEditMask)
        return;
    // A mask chosen in the designer starts from an empty text.
    if (IsDesigning() && !Value.isEmpty() && !ComponentState().Contains(csLoading))
        TControl::SetText(QString());
    ReformatText(Value);
    if (IsMasked())
        TCustomEdit::SetMaxLength(FMaxChars);
}

void TCustomMaskEdit::ReformatText(const QString &NewMask) {
    // The old input has to be read first, because RemoveEditFormat works with the mask and blank
    // that the next lines replace. Only the bare characters pass from one mask to the other, so
    // old literals do not end up in new input slots.
    const QString old = IsMasked() ? RemoveEditFormat(EditText()) : EditText();
    FEditMask = NewMask;
    FMaxChars = Integer(Slots(NewMask).size());
    FMaskBlank = MaskGetMaskBlank(NewMask);
    FMaskSave = MaskGetMaskSave(NewMask);
    if (IsMasked()) {
        FMaskState.Include(msMasked);
        TCustomEdit::SetMaxLength(FMaxChars);
        TControl::SetText(AddEditFormat(old, true).left(FMaxChars));
    } else {
        FMaskState.Exclude(msMasked);
        TControl::SetText(old);
    }
}

// The input characters of an edit text: literals out, the unfilled end (the start with '!') trimmed, blanks as
// spaces.
QString TCustomMaskEdit::RemoveEditFormat(const QString &Value) const {
    // For ##-## and blank '_', "12-3_" becomes "123_" and then "123". Blanks are trimmed at one
    // end only: an inner one stays as a space, "1_-34" giving "1 34", so the later characters keep
    // their slots when the text is laid out again.
    const std::vector<TSlot> slots = Slots(FEditMask);
    QString r;
    for (Integer i = 0; i < Integer(Value.size()); ++i)
        if (i >= Integer(slots.size()) || IsInput(slots[size_t(i)]))
            r += Value[i];
    if (Reverse(FEditMask)) {
        Integer k = 0;
        while (k < r.size() && r[k] == FMaskBlank)
            ++k;
        r.remove(0, k);
    } else {
        while (!r.isEmpty() && r.back() == FMaskBlank)
            r.chop(1);
    }
    if (FMaskBlank != QChar(u' '))
        r.replace(FMaskBlank, QChar(u' '));
    return r;
}

// Active asks for the form shown in the edit, with the blank character in unfilled slots; the
// inactive form carries spaces and serves as the saved value.
QString TCustomMaskEdit::AddEditFormat(const QString &Value, bool Active) const {
    QString r = MaskDoFormatText(FEditMask, Value, Active ? FMaskBlank : QChar(u' '));
    if (Active) {
        const std::vector<TSlot> slots = Slots(FEditMask);
        for (Integer i = 0; i < Integer(r.size()) && i < Integer(slots.size()); ++i)
            if (IsInput(slots[size_t(i)]) && r[i] == QChar(u' '))
                r[i] = FMaskBlank;
    }
    return r;
}

void TCustomMaskEdit::Loaded() {
    TCustomEdit::Loaded();
    if (IsMasked())
        TCustomEdit::SetMaxLength(FMaxChars);
}

// Returns Offset itself when that is an input slot. With none left the result is FMaxChars, the
// caret position behind the last character, so callers must test it before using it as an index.
Integer TCustomMaskEdit::GetNextEditChar(Integer Offset) const {
    const std::vector<TSlot> slots = Slots(FEditMask);
    Integer i = std::max<Integer>(Offset, 0);
    while (i < Integer(slots.size()) && !IsInput(slots[size_t(i)]))
        ++i;
    return std::min<Integer>(i, FMaxChars);
}

// Returns -1 when no input slot lies at or before Offset, also for an Offset that is already
// negative.
Integer TCustomMaskEdit::GetPriorEditChar(Integer Offset) const {
    const std::vector<TSlot> slots = Slots(FEditMask);
    Integer i = std::min<Integer>(Offset, Integer(slots.size()) - 1);
    while (i >= 0 && !IsInput(slots[size_t(i)]))
        --i;
    return i;
}

void TCustomMaskEdit::GetSel(Integer &SelStart, Integer &SelStop) const {
    SelStart = this->SelStart();
    SelStop = SelStart + SelLength();
}

void TCustomMaskEdit::CheckCursor() {
    if (!HandleAllocated() || !IsMasked())
        return;
    Integer a, b;
    GetSel(a, b);
    // An existing selection is left alone; only a bare caret is moved off a literal.
    if (a == b)
        SetCursor(a < FMaxChars ? GetNextEditChar(a) : a);
}

bool TCustomMaskEdit::EditCanModify() {
    return true;
}

// NewChar is changed in place: a literal position replaces it with the literal, and letter,
// alphanumeric and ASCII positions convert its case by the directives standing before them. A
// refused character is left as it was.
bool TCustomMaskEdit::DoInputChar(QChar &NewChar, Integer MaskOffset) {
    const TMaskCharType type = MaskGetCharType(FEditMask, MaskOffset);
    if (type == mcLiteral || type == mcIntlLiteral) {
        NewChar = MaskIntlLiteralToChar(FEditMask[MaskOffset]);
        return true;
    }
    const TMaskDirectives dir = MaskGetCurrentDirectives(FEditMask, MaskOffset);
    auto applyCase = [&] {
        if (dir.Contains(mdUpperCase))
            NewChar = NewChar.toUpper();
        else if (dir.Contains(mdLowerCase))
            NewChar = NewChar.toLower();
    };
    const QChar m = FEditMask[MaskOffset];
    switch (m.unicode()) {
    case mMskNumeric:
    case mMskNumericOpt:
        return NewChar >= QChar(u'0') && NewChar <= QChar(u'9');
    case mMskNumSymOpt:
        return (NewChar >= QChar(u'0') && NewChar <= QChar(u'9')) || NewChar == QChar(u' ') || NewChar == QChar(u'+') ||
               NewChar == QChar(u'-');
    case mMskAscii:
    case mMskAsciiOpt:
        applyCase();
        return true;
    case mMskAlpha:
    case mMskAlphaOpt:
        if (!NewChar.isLetter())
            return false;
        applyCase();
        return true;
    case mMskAlphaNum:
    case mMskAlphaNumOpt:
        if (!NewChar.isLetterOrNumber())
            return false;
        applyCase();
        return true;
    default:
        return false;
    }
}

// The search starts behind MaskOffset and yields a mask offset, so callers convert it with
// MaskOffsetToOffset before moving the caret.
Integer TCustomMaskEdit::FindLiteralChar(Integer MaskOffset, QChar InChar) const {
    for (const TSlot &s : Slots(FEditMask))
        if (s.MaskOffset > MaskOffset && !IsInput(s) && s.Literal == InChar)
            return s.MaskOffset;
    return -1;
}

// Whether NewChar goes into the position at Offset (moved past literals). A literal typed where it belongs, or
// further on, moves the caret behind it instead.
bool TCustomMaskEdit::InputChar(QChar &NewChar, Integer &Offset) {
    if (Offset >= FMaxChars) {
        MessageBeep(0);
        return false;
    }
    if (IsLiteralChar(FEditMask, Offset)) {
        const std::vector<TSlot> slots = Slots(FEditMask);
        if (slots[size_t(Offset)].Literal == NewChar) {
            SetCursor(GetNextEditChar(Offset + 1));
            return false;
        }
        Offset = GetNextEditChar(Offset);
        if (Offset >= FMaxChars) {
            MessageBeep(0);
            return false;
        }
    }
    // Offset is an input slot from here on, and the caller sees the moved value. Typing '-' at
    // position 1 of ##-## with digit slots is refused by DoInputChar; FindLiteralChar then finds
    // the '-' and the caret goes to position 3, leaving the text unchanged.
    const Integer mo = OffsetToMaskOffset(FEditMask, Offset);
    const QChar typed = NewChar;
    if (DoInputChar(NewChar, mo))
        return true;
    const Integer lit = FindLiteralChar(mo, typed);
    if (lit >= 0) {
        SetCursor(GetNextEditChar(MaskOffsetToOffset(FEditMask, lit) + 1));
        return false;
    }
    MessageBeep(0);
    return false;
}

void TCustomMaskEdit::CharKeys(QChar &CharCode) {
    if (CharCode == QChar(char16_t(VK_ESCAPE))) {
        Reset();
        return;
    }
    if (!EditCanModify() || ReadOnly() || CharCode.unicode() < 32)
        return;
    Integer a, b;
    GetSel(a, b);
    // Typing overwrites slots and does not shift the text. A selection of one character is treated
    // like a caret, since that character is simply replaced; the copy in before shows later
    // whether blanking a wider one changed anything.
    QString text = LaidOutEditText();
    const QString before = text;
    // A wider selection is blanked first, and stays blank when the character is refused.
    if (b - a > 1) {
        BlankRange(text, a, b);
        a = GetNextEditChar(a);
    }
    const bool blanked = text != before;
    if (InputChar(CharCode, a)) {
        // InputChar may have moved the index past literals, and on success it is below FMaxChars,
        // which is the length of the laid-out text.
        text[a] = CharCode;
        ApplyUserText(text);
        SetCursor(GetNextEditChar(a + 1));
    } else if (blanked) {
        ApplyUserText(text);
        SetCursor(a);
    }
}

// Guarantees one character per slot, which the callers rely on when they index the text by slot.
QString TCustomMaskEdit::LaidOutEditText() const {
    const QString text = EditText();
    return text.size() == FMaxChars ? text : PadInputLiterals(FEditMask, text, FMaskBlank);
}

// Literals inside the range are written back, not blanked, so the layout survives a deletion
// across several fields.
void TCustomMaskEdit::BlankRange(QString &Text, Integer From, Integer To) const {
    const std::vector<TSlot> slots = Slots(FEditMask);
    for (Integer i = std::max<Integer>(From, 0); i < To && i < Integer(slots.size()) && i < Integer(Text.size()); ++i)
        Text[i] = IsInput(slots[size_t(i)]) ? FMaskBlank : slots[size_t(i)].Literal;
}

void TCustomMaskEdit::DeleteKeys(Word CharCode) {
    if (ReadOnly())
        return;
    Integer a, b;
    GetSel(a, b);
    // Backspace treats one selected character as the caret and blanks the input slot before it,
    // passing over literals: in "12-34" with the caret at 3, slot 2 is the '-', so the '2' at 1
    // goes, giving "1_-34" with the caret at 1. Nothing moves up to fill the gap.
    if (b - a <= 1 && CharCode == VK_BACK) {
        const Integer p = GetPriorEditChar(a - 1);
        if (p < 0)
            return;
        a = p;
        b = p + 1;
    } else if (b == a) {
        if (a >= FMaxChars)
            return;
        b = a + 1;
    }
    QString text = LaidOutEditText();
    BlankRange(text, a, b);
    ApplyUserText(text);
    SetCursor(b - a > 1 ? GetNextEditChar(a) : a);
}

void TCustomMaskEdit::ArrowKeys(Word CharCode, TShiftState Shift) {
    if (Shift.Contains(ssShift) || Shift.Contains(ssCtrl))
        return; // the edit's own selection and word moves; KeyUp puts the block back
    Integer a, b;
    GetSel(a, b);
    if (CharCode == VK_LEFT) {
        const Integer p = GetPriorEditChar(a - 1);
        SetCursor(p < 0 ? GetNextEditChar(0) : p);
    } else {
        // A wider selection collapses to its end; otherwise the caret steps on from the start,
        // past any literals.
        SetCursor(GetNextEditChar(b - a > 1 ? b : a + 1));
    }
}

void TCustomMaskEdit::PasteText(const QString &Value) {
    Integer a, b;
    GetSel(a, b);
    QString text = LaidOutEditText();
    BlankRange(text, a, b);
    const std::vector<TSlot> slots = Slots(FEditMask);
    // Pasting "1234" or "12-34" at the start of an empty ##-## with digit slots gives "12-34" both
    // times: a matching literal is consumed, a missing one is stepped over. "1-34" gives "1_-34",
    // because the refused '-' at position 1 moves on behind the literal. Characters placed before
    // the paste stops are kept.
    Integer pos = a;
    for (QChar c : Value) {
        if (pos >= FMaxChars)
            break;
        if (!IsInput(slots[size_t(pos)])) {
            if (slots[size_t(pos)].Literal == c) {
                ++pos;
                continue;
            }
            pos = GetNextEditChar(pos);
            if (pos >= FMaxChars)
                break;
        }
        if (!DoInputChar(c, slots[size_t(pos)].MaskOffset)) {
            // A literal further on moves there, as typing it does; anything else ends the paste, since the rest
            // would land in the wrong positions.
            const Integer lit = FindLiteralChar(slots[size_t(pos)].MaskOffset, c);
            if (lit < 0) {
                MessageBeep(0);
                break;
            }
            pos = MaskOffsetToOffset(FEditMask, lit) + 1;
            continue;
        }
        text[pos++] = c;
    }
    ApplyUserText(text);
    SetCursor(GetNextEditChar(pos));
}

// Only required slots are checked; optional ones may stay blank. A space counts as unfilled too,
// except in an mMskAscii slot, where it is valid input as long as the blank is another character.
// Pos is set only on failure, to the first unfilled slot.
bool TCustomMaskEdit::Validate(const QString &Value, Integer &Pos) {
    const std::vector<TSlot> slots = Slots(FEditMask);
    for (Integer i = 0; i < Integer(slots.size()); ++i) {
        if (slots[size_t(i)].Type != mcMask)
            continue;
        const QChar c = i < Value.size() ? Value[i] : FMaskBlank;
        if (c == FMaskBlank || (c == QChar(u' ') && slots[size_t(i)].MaskChar != QChar(mMskAscii))) {
            Pos = i;
            return false;
        }
    }
    return true;
}

void TCustomMaskEdit::ValidateError() {
    MessageBeep(0);
    throw EDBEditError(QStringLiteral("Invalid input value.  Use escape key to abandon changes"));
}

void TCustomMaskEdit::ValidateEdit() {
    // An unmodified text passes without a check, so an incomplete value that was merely visited
    // does not hold the focus.
    if (!IsMasked() || !Modified())
        return;
    Integer pos = 0;
    if (Validate(EditText(), pos))
        return;
    if (!IsDesigning()) {
        // The flag must be set before SetFocus: the CM_ENTER that follows would otherwise store
        // the rejected text in FOldValue, and Esc could no longer bring back the value from before
        // the edit.
        FMaskState.Include(msReEnter);
        if (HandleAllocated() && Showing())
            SetFocus();
    }
    SetCursor(pos);
    ValidateError();
}

void TCustomMaskEdit::Reset() {
    if (!Modified())
        return;
    // FOldValue is the edit text as it was on entry. Clearing the modified flag afterwards lets
    // ValidateEdit pass and leaves the next Esc to the form.
    SetEditText(FOldValue);
    SetModified(false);
}

void TCustomMaskEdit::KeyDown(Word &Key, TShiftState Shift) {
    if (!FSettingCursor)
        TCustomEdit::KeyDown(Key, Shift);
    // The inherited call comes first so that its handlers see the key; a Key of 0 afterwards means
    // it has been used up. The cases below set it to 0 for the same reason, to keep the edit from
    // acting on it again.
    if (!IsMasked() || Key == 0 || Shift.Contains(ssAlt))
        return;
    switch (Key) {
    case VK_LEFT:
    case VK_RIGHT:
        ArrowKeys(Key, Shift);
        // With Shift or Ctrl the key stays alive, because ArrowKeys has left the move to the edit
        // itself.
        if (!Shift.Contains(ssShift) && !Shift.Contains(ssCtrl))
            Key = 0;
        return;
    case VK_UP:
    case VK_DOWN:
        Key = 0;
        return;
    case VK_HOME:
    case VK_END:
        HomeEndKeys(Key, Shift);
        Key = 0;
        return;
    case VK_BACK:
        if (EditCanModify())
            DeleteKeys(Key);
        Key = 0;
        return;
    case VK_DELETE:
        if (Shift.Contains(ssShift) || Shift.Contains(ssCtrl))
            break; // Shift+Delete cuts
        if (EditCanModify())
            DeleteKeys(Key);
        Key = 0;
        return;
    default:
        break;
    }
    CheckCursor();
}

void TCustomMaskEdit::KeyUp(Word &Key, TShiftState Shift) {
    TCustomEdit::KeyUp(Key, Shift);
    // A word move by Ctrl and an arrow may end on a literal, so the caret is put right once the
    // key is released.
    if (IsMasked() && Key != 0 && (Key == VK_LEFT || Key == VK_RIGHT) && Shift.Contains(ssCtrl))
        CheckCursor();
}

void TCustomMaskEdit::KeyPress(QChar &Key) {
    TCustomEdit::KeyPress(Key);
    // Ctrl+C, Ctrl+V and Ctrl+X go on to the clipboard messages.
    if (IsMasked() && !Key.isNull() && Key.unicode() != 3 && Key.unicode() != 22 && Key.unicode() != 24) {
        // CharKeys has stored the character or refused it; clearing Key then keeps the edit from
        // inserting it a second time.
        CharKeys(Key);
        Key = QChar();
    }
}

void TCustomMaskEdit::Dispatch(TMessage &M) {
    if (!IsMasked() || IsDesigning()) {
        TCustomEdit::Dispatch(M);
        return;
    }
    switch (M.Msg) {
    case CM_ENTER:
        // When focus returns after a failed validation, both the saved old value and the inherited
        // entry handling are skipped, since for the user the edit has not ended.
        if (!FMaskState.Contains(msReEnter)) {
            FOldValue = EditText();
            TCustomEdit::Dispatch(M);
        }
        FMaskState.Exclude(msReEnter);
        CheckCursor();
        return;
    case CM_EXIT:
        // ValidateEdit throws on an incomplete text, so in that case the inherited CM_EXIT
        // handling is not reached.
        ValidateEdit();
        CheckCursor();
        break;
    case CM_WANTSPECIALKEY:
        // Esc undoes the changes before it reaches the form.
        if (M.WParam == VK_ESCAPE && Modified()) {
            M.Result = 1;
            return;
        }
        break;
    case WM_PASTE:
        if (ReadOnly() || !EditCanModify())
            return;
        PasteText(Clipboard()->AsText());
        return;
    case WM_CUT:
        if (ReadOnly() || !EditCanModify())
            return;
        // The copy has to come first, while the selected characters are still in the text.
        Perform(WM_COPY);
        DeleteKeys(VK_DELETE);
        return;
    case WM_CLEAR:
        if (ReadOnly() || !EditCanModify())
            return;
        DeleteKeys(VK_DELETE);
        return;
    case WM_LBUTTONUP:
        // The inherited handling runs before the caret is checked, because a click can leave it on
        // a literal.
        TCustomEdit::Dispatch(M);
        CheckCursor();
        return;
    default:
        break;
    }
    TCustomEdit::Dispatch(M);
}

void RegisterMaskClasses() {
    // Further calls do nothing, so several callers may ask for the registration.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterClasses({TMaskEdit::ClassInfo()});
}
