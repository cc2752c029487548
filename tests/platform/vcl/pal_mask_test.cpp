// The edit-mask dialect and the masked edit: layouts, typing through real key events, errors, form text.
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Mask.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

// Checks the edit-mask language through its free functions first, then through a masked edit on a
// live form. A mask has up to three fields split by semicolons: the pattern, whether literals are
// kept in the text, and the character shown for an empty position. Table rows drive the layout and
// typing tests, each row as a test of its own. In the edit, EditText is the displayed form and
// Text is what the program reads. Typing tests set the mask, move the focus in and then send key
// events to the Qt widget. The last test loads edits from form text and saves them back.
struct DialectCase {
    const char *Mask;
    // Second field of the mask: 0 gives false, and a mask without that field gives true.
    bool Save;
    // Third field of the mask, or '_' when it is left out.
    char16_t Blank;
    // Length of the edit text. Directives and escapes take no room: ">LL<ll" has six characters
    // but gives 4.
    Integer MaxChars;
    // Index of the first separating semicolon, counted from 0, or -1 when the mask has only a
    // pattern. "!000-000;0;_" gives 8.
    Integer FldSeparator;
    const char *Value;     // FormatMaskText input
    const char *Formatted; // its result
};

class MaskDialect : public ::testing::TestWithParam<DialectCase> {};

TEST_P(MaskDialect, FieldsAndLayout) {
    const DialectCase &c = GetParam();
    const QString mask = QString::fromUtf8(c.Mask);
    EXPECT_EQ(MaskGetMaskSave(mask), c.Save);
    EXPECT_EQ(MaskGetMaskBlank(mask), QChar(c.Blank));
    // Converting the offset at the very end of the mask yields the number of edit characters
    // before it, which is the full length of the edit text.
    EXPECT_EQ(MaskOffsetToOffset(mask, Integer(mask.size())), c.MaxChars);
    EXPECT_EQ(MaskGetFldSeparator(mask), c.FldSeparator);
    EXPECT_EQ(FormatMaskText(mask, QString::fromUtf8(c.Value)), QString::fromUtf8(c.Formatted));
}

// Without '!' the value fills from the left, so "1234" in 000-000 gives "123-4  "; with it the
// value fills from the right and gives "  1-234". When literals are kept, a separator in the value
// closes its group: "1.2.2003" pads each short group on its own. Empty positions come out as
// spaces whatever the blank character is, and an empty mask leaves the value alone.
INSTANTIATE_TEST_SUITE_P(Masks, MaskDialect,
                         ::testing::Values(
                             // The date and time placeholders take the format settings' separators ('.' and ':').
                             DialectCase{"!99/99/0000;1;_", true, u'_', 10, 11, "1.2.2003", " 1. 2.2003"},
                             DialectCase{"99/99/0000;1;_", true, u'_', 10, 10, "1.2.2003", "1 .2 .2003"},
                             DialectCase{"000-000;0;_", false, u'_', 7, 7, "1234", "123-4  "},
                             DialectCase{"!000-000;0;_", false, u'_', 7, 8, "1234", "  1-234"},
                             DialectCase{"00:00;1;*", true, u'*', 5, 5, "12:3", "12:3 "},
                             DialectCase{"(999)_000;0", false, u'_', 9, 9, "495123", "(495) 123"},
                             DialectCase{"\\L\\0-00", true, u'_', 5, -1, "L0-12", "L0-12"},
                             DialectCase{">LL<ll", true, u'_', 4, -1, "abcd", "abcd"},
                             DialectCase{"", true, u'_', 0, -1, "abc", "abc"}));

TEST(MaskDialectHelpers, CharTypesDirectivesAndOffsets) {
    // The backslash sits at index 4 and makes the 9 behind it a literal, while the l at 3 and the
    // # at 6 are optional positions. The pattern ends at the semicolon at index 8.
    const QString mask = QStringLiteral(">L<l\\9#:;0;_");
    const TMaskCharType expected[] = {mcDirective,      mcMask,    mcDirective,      mcMaskOpt,
                                      mcDirective,      mcLiteral, mcMaskOpt,        mcIntlLiteral,
                                      mcFieldSeparator, mcField,   mcFieldSeparator, mcField};
    for (Integer i = 0; i < Integer(mask.size()); ++i)
        EXPECT_EQ(MaskGetCharType(mask, i), expected[i]) << i;
    // An offset past the end gives mcNone and no error.
    EXPECT_EQ(MaskGetCharType(mask, 99), mcNone);
    EXPECT_TRUE(MaskGetCurrentDirectives(mask, 1).Contains(mdUpperCase));
    EXPECT_TRUE(MaskGetCurrentDirectives(mask, 3).Contains(mdLowerCase));
    EXPECT_FALSE(MaskGetCurrentDirectives(mask, 3).Contains(mdUpperCase));
    // The pair <> ends the case conversion, but the '!' before it stays in force up to the last
    // position.
    EXPECT_TRUE(MaskGetCurrentDirectives(QStringLiteral("!<>a"), 3).Contains(mdReverseDir));
    // With < and > side by side neither case is forced, although each of them alone would set one.
    EXPECT_FALSE(MaskGetCurrentDirectives(QStringLiteral("<>a"), 2).Contains(mdUpperCase));
    EXPECT_FALSE(MaskGetCurrentDirectives(QStringLiteral("<>a"), 2).Contains(mdLowerCase));
    // Edit text "Ll9#:" : the literal '9' is at offset 2, ':' at 4.
    EXPECT_EQ(MaskOffsetToOffset(mask, 5), 2);
    EXPECT_EQ(OffsetToMaskOffset(mask, 2), 5);
    // The edit text has offsets 0 to 4, so 5 has no counterpart in the mask.
    EXPECT_EQ(OffsetToMaskOffset(mask, 5), -1);
    EXPECT_TRUE(IsLiteralChar(mask, 2));
    EXPECT_FALSE(IsLiteralChar(mask, 3));
    EXPECT_TRUE(IsLiteralChar(mask, 4));
    // Here the empty positions take the blank character passed in, unlike FormatMaskText, which
    // leaves spaces. Three digits fill five positions from the right, so two blanks stand in
    // front.
    EXPECT_EQ(MaskDoFormatText(QStringLiteral("!000-00"), QStringLiteral("123"), QChar(u'_')),
              QStringLiteral("__1-23"));
    // The dash in the input closes the first group, so each group of two is padded separately.
    EXPECT_EQ(PadInputLiterals(QStringLiteral("99-99"), QStringLiteral("1-2"), QChar(u'*')), QStringLiteral("1*-2*"));
}

// Keystrokes: plain characters, and {BS} {DEL} {LEFT} {RIGHT} {HOME} {END} {ESC}.
struct MaskEditFixture : ::testing::Test {
    TForm *Form = nullptr;
    TMaskEdit *Edit = nullptr;
    void SetUp() override {
        Form = new TForm(nullptr, 0);
        Form->SetBounds(0, 0, 300, 200);
        Other = new TEdit(Form);
        Other->SetParent(Form);
        Other->SetTop(100);
        Edit = new TMaskEdit(Form);
        Edit->SetParent(Form);
        // The form is shown and its events are handled first, so that the later focus changes
        // reach live widgets.
        Form->Show();
        QApplication::processEvents();
    }
    void TearDown() override { delete Form; }
    // The focus comes to the edit from another control, as by Tab.
    void Focus() {
        // Going through the other control first makes the edit's arrival a real focus change, even
        // if it already had the focus.
        Other->SetFocus();
        Edit->SetFocus();
        QApplication::processEvents();
    }
    TEdit *Other = nullptr;
    // sendEvent delivers at once, so the effect of a key can be checked as soon as this returns.
    // The events go straight to the widget of whatever Edit points to at that moment, which lets a
    // test swap in another edit.
    void Key(int QtKey, const QString &Text, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, QtKey, Mods, Text);
        QApplication::sendEvent(Edit->Handle(), &press);
        QKeyEvent release(QEvent::KeyRelease, QtKey, Mods, Text);
        QApplication::sendEvent(Edit->Handle(), &release);
    }
    // At each position the special names are tried first; if none fits, one character is typed.
    // "1x2{BS}" thus gives three characters and one Backspace. A name in braces that is not in the
    // table is typed out character by character.
    void Type(const QString &Keys) {
        static const struct {
            const char *Name;
            int QtKey;
            // Backspace and Escape carry their control character as a real keyboard would, and the
            // others carry no text.
            const char *Text;
        } specials[] = {{"{BS}", Qt::Key_Backspace, "\b"}, {"{DEL}", Qt::Key_Delete, ""}, {"{LEFT}", Qt::Key_Left, ""},
                        {"{RIGHT}", Qt::Key_Right, ""},    {"{HOME}", Qt::Key_Home, ""},  {"{END}", Qt::Key_End, ""},
                        {"{ESC}", Qt::Key_Escape, "\x1b"}};
        for (qsizetype i = 0; i < Keys.size();) {
            bool special = false;
            for (const auto &s : specials)
                if (Keys.mid(i).startsWith(QLatin1String(s.Name))) {
                    Key(s.QtKey, QString::fromLatin1(s.Text));
                    // Skips the whole name, 4 characters for {BS}, so its letters are not typed as
                    // well.
                    i += qsizetype(qstrlen(s.Name));
                    special = true;
                    break;
                }
            if (special)
                continue;
            const QChar c = Keys[i++];
            // Qt's key codes for Latin letters are the upper-case ones, so 'a' is sent with the
            // code of 'A' while the text keeps its case. Characters beyond ASCII, such as ж, have
            // no code here and arrive through the text alone.
            Key(c.unicode() < 128 ? int(c.toUpper().unicode()) : int(Qt::Key_unknown), QString(c));
        }
    }
};

struct TypingCase {
    const char *Mask;
    const char *Keys;
    const char *EditText;
    // Without kept literals and without '!', trailing blanks are dropped and earlier ones become
    // spaces: "_23-456" reads as " 23456" and "12_-___" as "12". With literals kept, trailing
    // blanks stay as spaces too.
    const char *Text;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second Test base
// beside the one from the fixture.
class MaskTyping : public MaskEditFixture, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(MaskTyping, KeystrokesGiveEditTextAndText) {
    const TypingCase &c = GetParam();
    Edit->SetEditMask(QString::fromUtf8(c.Mask));
    Focus();
    Type(QString::fromUtf8(c.Keys));
    EXPECT_EQ(Edit->EditText(), QString::fromUtf8(c.EditText)) << c.Mask << " " << c.Keys;
    EXPECT_EQ(Edit->Text(), QString::fromUtf8(c.Text)) << c.Mask << " " << c.Keys;
}

// Typed characters overwrite the position under the caret. In "123{LEFT}{LEFT}{BS}7" the caret
// waits behind the dash, steps left to the 3 and then the 2, and Backspace blanks the 1 for the 7
// to fill. In "1.5" the dot leaves the second position empty and jumps to the next group. A digit
// typed after the last position is refused.
INSTANTIATE_TEST_SUITE_P(
    Keys, MaskTyping,
    ::testing::Values(TypingCase{"!99/99/0000;1;_", "12052003", "12.05.2003", "12.05.2003"},
                      TypingCase{"000-000;0;_", "123456", "123-456", "123456"},
                      TypingCase{"000-000;0;_", "12", "12_-___", "12"},
                      TypingCase{">LL-00;1;_", "ab12", "AB-12", "AB-12"}, TypingCase{"<LL;0;*", "AB", "ab", "ab"},
                      // What the position does not take is refused; a literal typed early moves behind it.
                      TypingCase{"000;0;_", "1a2", "12_", "12"}, TypingCase{"99/99;1;_", "1.5", "1_.5_", "1 .5 "},
                      TypingCase{"000-000;0;_", "1234567", "123-456", "123456"},
                      // Backspace and Delete blank positions and keep the layout.
                      TypingCase{"000-000;0;_", "1234{BS}{BS}", "12_-___", "12"},
                      TypingCase{"000-000;0;_", "123456{HOME}{DEL}", "_23-456", " 23456"},
                      TypingCase{"000-000;0;_", "123456{LEFT}{LEFT}9", "123-496", "123496"},
                      TypingCase{"000-000;0;_", "123{LEFT}{LEFT}{BS}7", "723-___", "723"},
                      TypingCase{"000-000;0;_", "12345{END}{BS}{BS}", "123-4__", "1234"},
                      TypingCase{"aaa;0;_", "x{RIGHT}z", "x_z", "x z"},
        TypingCase{"(999) 000;0;_", "4951234", "(495) 123", "495123"},
        TypingCase{">LLL;0;_", "жук", "ЖУК", "ЖУК"}));

TEST_F(MaskEditFixture, CaretSitsOnOneCharacterAndSkipsLiterals) {
    Edit->SetEditMask(QStringLiteral("00-00;1;_"));
    Focus();
    Type(QStringLiteral("12"));
    // The digits fill offsets 0 and 1, and the caret jumps over the dash at 2 to wait at 3 with
    // that one character selected.
    EXPECT_EQ(Edit->SelStart(), 3);
    EXPECT_EQ(Edit->SelLength(), 1);
    Type(QStringLiteral("{LEFT}"));
    // Moving left from 3 skips the dash again and lands on the 2, which the next key replaces.
    EXPECT_EQ(Edit->SelStart(), 1);
    Type(QStringLiteral("34"));
    EXPECT_EQ(Edit->SelStart(), 4);
    EXPECT_EQ(Edit->SelLength(), 1);
    Type(QStringLiteral("5"));
    // After the last position the caret stands behind the text, where no character is left to
    // select.
    EXPECT_EQ(Edit->SelStart(), 5);
    EXPECT_EQ(Edit->SelLength(), 0);
    EXPECT_EQ(Edit->EditText(), QStringLiteral("13-45"));
    // The maximum length follows from the mask; the test never sets it.
    EXPECT_EQ(Edit->MaxLength(), 5);
}

TEST_F(MaskEditFixture, TextSetByProgramFollowsTheMask) {
    Edit->SetEditMask(QStringLiteral("!999;0;_"));
    Edit->SetText(QStringLiteral("12"));
    EXPECT_EQ(Edit->EditText(), QStringLiteral("_12"));
    // With '!' the blanks gather on the left, and they are dropped from Text in the same way as
    // trailing ones are without it.
    EXPECT_EQ(Edit->Text(), QStringLiteral("12"));
    Edit->SetEditMask(QStringLiteral("(000) 000;1;_"));
    Edit->SetText(QStringLiteral("(495) 12"));
    EXPECT_EQ(Edit->EditText(), QStringLiteral("(495) 12_"));
    // Literals are kept by this mask, so the empty last position is reported as a space and not
    // cut off.
    EXPECT_EQ(Edit->Text(), QStringLiteral("(495) 12 "));
    // Changing the mask keeps the input characters.
    Edit->SetEditMask(QStringLiteral("000-000;0;_"));
    // Only the digits move over: 495 and 12 leave the old brackets behind and are laid out again
    // around the new dash.
    EXPECT_EQ(Edit->EditText(), QStringLiteral("495-12_"));
    Edit->SetEditMask(QString());
    EXPECT_FALSE(Edit->IsMasked());
    // Without a mask there is nothing to add literals, so the bare input characters remain.
    EXPECT_EQ(Edit->Text(), QStringLiteral("49512"));
}

TEST_F(MaskEditFixture, PasteGoesThroughTheMask) {
    Edit->SetEditMask(QStringLiteral("000-000;0;_"));
    Focus();
    Clipboard()->SetAsText(QStringLiteral("123-456"));
    // The paste overwrites from the caret on, so the caret is put at the start for the result to
    // be predictable.
    Edit->SetCursor(0);
    Edit->PasteFromClipboard();
    EXPECT_EQ(Edit->EditText(), QStringLiteral("123-456"));
    Clipboard()->SetAsText(QStringLiteral("98x7"));
    Edit->SetCursor(0);
    Edit->PasteFromClipboard();
    // The paste ends at the first character that the mask refuses. 9 and 8 replace 1 and 2, the x
    // stops it, so the old 3 stays and the 7 is never entered.
    EXPECT_EQ(Edit->EditText(), QStringLiteral("983-456"));
    EXPECT_TRUE(Edit->Modified());
    Edit->SetReadOnly(true);
    Clipboard()->SetAsText(QStringLiteral("000"));
    Edit->PasteFromClipboard();
    EXPECT_EQ(Edit->EditText(), QStringLiteral("983-456"));
}

TEST_F(MaskEditFixture, ValidateRaisesOnlyForAChangedIncompleteText) {
    Edit->SetEditMask(QStringLiteral("000;1;_"));
    // The required digits are missing, but nothing has been changed yet, so the check lets the
    // text pass.
    EXPECT_NO_THROW(Edit->ValidateEdit()); // untouched
    Focus();
    Type(QStringLiteral("12"));
    try {
        Edit->ValidateEdit();
        ADD_FAILURE() << "no error for a missing required digit";
    } catch (const EDBEditError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid input value.  Use escape key to abandon changes"));
    }
    // Offsets 0 and 1 are filled, so the first required position still empty is 2.
    EXPECT_EQ(Edit->SelStart(), 2) << "the caret goes to the empty position";
    Type(QStringLiteral("3"));
    EXPECT_NO_THROW(Edit->ValidateEdit());
    // Optional positions may stay empty.
    Edit->SetEditMask(QStringLiteral("0999;1;_"));
    Edit->SetEditText(QStringLiteral("1___"));
    // Text set by the program is marked as changed by hand; an untouched text would pass without
    // being examined. Only the first of the four positions is required, so the blanks are
    // accepted.
    Edit->SetModified(true);
    EXPECT_NO_THROW(Edit->ValidateEdit());
}

TEST_F(MaskEditFixture, EscapeRestoresTheTextOfTheFocus) {
    Edit->SetEditMask(QStringLiteral("000;0;_"));
    // Set before the focus arrives, so this is the text that Escape has to bring back.
    Edit->SetText(QStringLiteral("5"));
    Focus();
    // The caret starts at the first position, so the 1 overwrites the 5 and the 2 fills the next
    // blank.
    Type(QStringLiteral("{HOME}12"));
    EXPECT_EQ(Edit->EditText(), QStringLiteral("12_"));
    Type(QStringLiteral("{ESC}"));
    EXPECT_EQ(Edit->EditText(), QStringLiteral("5__"));
    // Going back to the old text also clears the changed mark, so a later validation has nothing
    // to object to.
    EXPECT_FALSE(Edit->Modified());
}

TEST_F(MaskEditFixture, ChangeFiresPerKeystrokeAndReadOnlyRefusesTyping) {
    Edit->SetEditMask(QStringLiteral("000;0;_"));
    int changes = 0;
    Edit->OnChange = [&](TObject *) { ++changes; };
    Focus();
    Type(QStringLiteral("1x2{BS}"));
    // The 1, the 2 and the Backspace count; the x is refused and changes nothing.
    EXPECT_EQ(changes, 3);
    Edit->SetReadOnly(true);
    Type(QStringLiteral("9{BS}"));
    // This is still the result of the first round: read-only stops both the digit and the
    // Backspace.
    EXPECT_EQ(Edit->EditText(), QStringLiteral("1__"));
}

// A subclass's hook refuses every change (the grid's in-place editor asks its grid).
TEST_F(MaskEditFixture, EditCanModifyIsAskedBeforeEveryChange) {
    struct TLocked : TMaskEdit {
        using TMaskEdit::TMaskEdit;
        bool EditCanModify() override { return false; }
    };
    auto *e = new TLocked(Form);
    e->SetParent(Form);
    e->SetEditMask(QStringLiteral("000;0;_"));
    // The program's own assignment gets through although the hook refuses; only what the user
    // types is held back.
    e->SetText(QStringLiteral("123"));
    // Focus and Type work through this pointer, so it is turned to the new edit. The form still
    // owns the former one and frees both.
    Edit = e;
    Focus();
    Type(QStringLiteral("{HOME}9{DEL}{BS}"));
    EXPECT_EQ(e->EditText(), QStringLiteral("123"));
}

// The text is compared character by character after saving, so order and line ends matter.
// EditMask comes before Text, so the mask is in place when the text is read. The first mask keeps
// literals and stores '12.05.2003'; the second does not and stores '1234'.
const char *const MaskFormText = "object Form1: TForm\r\n"
                                 "  Left = 192\r\n"
                                 "  Top = 114\r\n"
                                 "  Width = 320\r\n"
                                 "  Height = 160\r\n"
                                 "  ActiveControl = MaskEdit1\r\n"
                                 "  Caption = 'Маски'\r\n"
                                 "  Color = clBtnFace\r\n"
                                 "  Font.Charset = DEFAULT_CHARSET\r\n"
                                 "  Font.Color = clWindowText\r\n"
                                 "  Font.Height = -11\r\n"
                                 "  Font.Name = 'MS Sans Serif'\r\n"
                                 "  Font.Style = []\r\n"
                                 "  OldCreateOrder = False\r\n"
                                 "  PixelsPerInch = 96\r\n"
                                 "  TextHeight = 13\r\n"
                                 "  object MaskEdit1: TMaskEdit\r\n"
                                 "    Left = 8\r\n"
                                 "    Top = 8\r\n"
                                 "    Width = 121\r\n"
                                 "    Height = 21\r\n"
                                 "    EditMask = '!99/99/0000;1;_'\r\n"
                                 "    MaxLength = 10\r\n"
                                 "    TabOrder = 0\r\n"
                                 "    Text = '12.05.2003'\r\n"
                                 "  end\r\n"
                                 "  object MaskEdit2: TMaskEdit\r\n"
                                 "    Left = 8\r\n"
                                 "    Top = 40\r\n"
                                 "    Width = 121\r\n"
                                 "    Height = 21\r\n"
                                 "    EditMask = '000-000;0;_'\r\n"
                                 "    MaxLength = 7\r\n"
                                 "    TabOrder = 1\r\n"
                                 "    Text = '1234'\r\n"
                                 "  end\r\n"
                                 "  object MaskEdit3: TMaskEdit\r\n"
                                 "    Left = 8\r\n"
                                 "    Top = 72\r\n"
                                 "    Width = 121\r\n"
                                 "    Height = 21\r\n"
                                 "    CharCase = ecUpperCase\r\n"
                                 "    TabOrder = 2\r\n"
                                 "    Text = 'PLAIN'\r\n"
                                 "  end\r\n"
                                 "end\r\n";

TEST(MaskEditForm, LoadsShowsRendersAndSavesBack) {
    RegisterStandardClasses();
    RegisterMaskClasses();
    const QString text = QString::fromUtf8(MaskFormText);
    auto *form = new TForm(nullptr, 0);
    ReadComponentResFromText(text, form);
    auto *m1 = dynamic_cast<TMaskEdit *>(form->FindComponent(QStringLiteral("MaskEdit1")));
    auto *m2 = dynamic_cast<TMaskEdit *>(form->FindComponent(QStringLiteral("MaskEdit2")));
    ASSERT_NE(m1, nullptr);
    ASSERT_NE(m2, nullptr);
    EXPECT_EQ(m1->EditText(), QStringLiteral("12.05.2003"));
    // The stored digits are laid out again on loading: three before the dash, one behind it and
    // two blanks.
    EXPECT_EQ(m2->EditText(), QStringLiteral("123-4__"));
    EXPECT_EQ(m2->Text(), QStringLiteral("1234"));
    form->Show();
    QApplication::processEvents();
    // The Qt widget must hold the displayed form with dash and blanks, not the shorter text the
    // program reads.
    EXPECT_EQ(static_cast<QLineEdit *>(m2->Handle())->text(), QStringLiteral("123-4__"));
    const QImage img = form->Handle()->grab().toImage();
    // The first point, (13, 18), lies inside the first edit and the second on the bare form, so
    // equal colours would mean that nothing was drawn there.
    EXPECT_NE(img.pixel(m1->Left() + 5, m1->Top() + 10), img.pixel(2, 2)) << "the edit is not painted";
    // Saving a form that is still showing could add a line that the expected text lacks.
    form->Hide();
    EXPECT_EQ(WriteComponentResToText(form).toStdString(), text.toStdString());
    delete form;
}

} // namespace
