#pragma once
// The edit-mask dialect and the masked edit.
//
// A mask is "<mask>[;<save literals>[;<blank>]]". Mask characters: L letter, l optional letter, A letter or digit,
// a optional letter or digit, C any character, c optional any character, 0 digit, 9 optional digit, # optional
// digit or sign; ':' and '/' stand for the time and date separators of the format settings; '_' shows a space; any
// other character is a literal ('\' makes the next one literal). Directives: '!' keeps optional blanks at the left
// (the input is right-aligned), '>' upper case, '<' lower case, "<>" no case change. A save-literals field of '0'
// keeps the literals out of Text; the blank character (default '_') marks an empty position in EditText.
// Offsets are 0-based: "mask offsets" count the characters of the mask, "offsets" those of the edit text.
#include "platform/rtl/Exceptions.h"
#include "platform/vcl/StdCtrls.h"

#include <QString>

QV_DECLARE_EXCEPTION(EDBEditError, Exception)

QV_ENUM(TMaskCharType, mcNone, mcLiteral, mcIntlLiteral, mcDirective, mcMask, mcMaskOpt, mcFieldSeparator, mcField)
QV_ENUM(TMaskDirective, mdReverseDir, mdUpperCase, mdLowerCase, mdLiteralChar)
QV_SET(TMaskDirectives, TMaskDirective)
QV_ENUM(TMaskedStateItem, msMasked, msReEnter, msDBSetText)
QV_SET(TMaskedState, TMaskedStateItem)

using TEditMask = QString;
using TMaskedText = QString;
PTypeInfo TypeInfo_TEditMask();
PTypeInfo TypeInfo_TMaskedText();

inline constexpr char16_t mDirReverse = u'!';
inline constexpr char16_t mDirUpperCase = u'>';
inline constexpr char16_t mDirLowerCase = u'<';
inline constexpr char16_t mDirLiteral = u'\\';
inline constexpr char16_t MaskFieldSeparator = u';';
inline constexpr char16_t MaskNoSave = u'0';
inline constexpr char16_t mMskBlank = u'_';
inline constexpr char16_t DefaultBlank = u'_';
inline constexpr char16_t mMskAlpha = u'L';
inline constexpr char16_t mMskAlphaOpt = u'l';
inline constexpr char16_t mMskAlphaNum = u'A';
inline constexpr char16_t mMskAlphaNumOpt = u'a';
inline constexpr char16_t mMskAscii = u'C';
inline constexpr char16_t mMskAsciiOpt = u'c';
inline constexpr char16_t mMskNumeric = u'0';
inline constexpr char16_t mMskNumericOpt = u'9';
inline constexpr char16_t mMskNumSymOpt = u'#';
inline constexpr char16_t mMskTimeSeparator = u':';
inline constexpr char16_t mMskDateSeparator = u'/';

// The text laid out by the mask with spaces for the empty positions; Value holds literals when the mask saves them.
QString FormatMaskText(const QString &EditMask, const QString &Value);
TMaskCharType MaskGetCharType(const QString &EditMask, Integer MaskOffset);
TMaskDirectives MaskGetCurrentDirectives(const QString &EditMask, Integer MaskOffset);
// The ':' and '/' placeholders as the format settings' separators; other characters unchanged.
QChar MaskIntlLiteralToChar(QChar IChar);
// The mask offset of the first field separator; -1 without one.
Integer MaskGetFldSeparator(const QString &EditMask);
bool MaskGetMaskSave(const QString &EditMask);
QChar MaskGetMaskBlank(const QString &EditMask);
// The edit-text offset of a mask offset (the number of edit characters before it).
Integer MaskOffsetToOffset(const QString &EditMask, Integer MaskOffset);
// The mask offset of an edit-text offset; -1 past the end.
Integer OffsetToMaskOffset(const QString &EditMask, Integer Offset);
// Whether the edit-text character at Offset is a literal of the mask.
bool IsLiteralChar(const QString &EditMask, Integer Offset);
// Lays out a text that contains the literals: each part between literals fills its field (at the right with '!').
QString PadInputLiterals(const QString &EditMask, const QString &Value, QChar Blank);
// Lays out the input characters (no literals) by the mask, Blank for the positions left over.
QString MaskDoFormatText(const QString &EditMask, const QString &Value, QChar Blank);

// The masked edit. Typing overwrites one position at a time and skips literals; Backspace and Delete blank
// positions without moving the others; a paste goes through the mask character by character. Text drops the
// literals when the mask does not save them; EditText is what the window shows.
class TCustomMaskEdit : public TCustomEdit {
    QV_OBJECT(TCustomMaskEdit, TCustomEdit)
public:
    explicit TCustomMaskEdit(TComponent *AOwner);

    QString EditMask() const { return FEditMask; }
    virtual void SetEditMask(const QString &Value);
    bool IsMasked() const { return !FEditMask.isEmpty(); }
    QString EditText() const;
    void SetEditText(const QString &Value);
    // Text as the class library's masked edit gives it (hides TControl's, which is the window text).
    QString Text() const;
    void SetText(const QString &Value);
    Integer MaxLength() const { return TCustomEdit::MaxLength(); }
    void SetMaxLength(Integer v);
    QChar MaskBlank() const { return FMaskBlank; }
    bool MaskSave() const { return FMaskSave; }
    Integer MaxChars() const { return FMaxChars; }
    TMaskedState MaskState() const { return FMaskState; }

    // Raises EDBEditError (through ValidateError) when a required position is empty; only after a change.
    virtual void ValidateEdit();
    virtual void ValidateError();
    // Whether every required position holds a character; Pos is the first that does not.
    virtual bool Validate(const QString &Value, Integer &Pos);
    // Esc: back to the text the edit had when it took the focus.
    virtual void Reset();
    // An empty selection becomes the one-character block at the caret.
    virtual void CheckCursor();
    // Asked before every change the user makes.
    virtual bool EditCanModify();

    // The caret at an edit offset with the character there selected (overwrite look); at the end, no selection.
    void SetCursor(Integer Pos);
    Integer GetNextEditChar(Integer Offset) const;
    Integer GetPriorEditChar(Integer Offset) const;

    void KeyDown(Word &Key, TShiftState Shift) override;
    void KeyUp(Word &Key, TShiftState Shift) override;
    void KeyPress(QChar &Key) override;
    void Dispatch(TMessage &M) override;
    void Loaded() override;

protected:
    void SetMaskState(TMaskedState v) { FMaskState = v; }
    void ReformatText(const QString &NewMask);
    QString RemoveEditFormat(const QString &Value) const;
    QString AddEditFormat(const QString &Value, bool Active) const;
    virtual bool DoInputChar(QChar &NewChar, Integer MaskOffset);
    bool InputChar(QChar &NewChar, Integer &Offset);
    Integer FindLiteralChar(Integer MaskOffset, QChar InChar) const;
    void CharKeys(QChar &CharCode);
    void DeleteKeys(Word CharCode);
    void ArrowKeys(Word CharCode, TShiftState Shift);
    void HomeEndKeys(Word CharCode, TShiftState Shift);
    void PasteText(const QString &Value);
    void GetSel(Integer &SelStart, Integer &SelStop) const;
    // Puts a text the user made into the window, marked modified, and reports the change.
    void ApplyUserText(const QString &Value);
    // The edit text filled out to the whole layout; the positions [From, To) blanked, literals kept.
    QString LaidOutEditText() const;
    void BlankRange(QString &Text, Integer From, Integer To) const;

    QString FEditMask;
    QChar FMaskBlank = QChar(DefaultBlank);
    bool FMaskSave = true;
    Integer FMaxChars = 0;
    TMaskedState FMaskState;
    QString FOldValue;
    bool FSettingCursor = false;
};

class TMaskEdit : public TCustomMaskEdit {
    QV_OBJECT(TMaskEdit, TCustomMaskEdit)
public:
    explicit TMaskEdit(TComponent *AOwner) : TCustomMaskEdit(AOwner) {}
};

void RegisterMaskClasses();
