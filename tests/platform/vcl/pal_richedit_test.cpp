// The rich edit: its lines and selection, attributes, the RTF reader and writer, events and form text.
#include "platform/classes/Streams.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/RichEdit.h"
#include "platform/vcl/RtfText.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

// Exercises TRichEdit through its lines, selection, attributes, streams and widget. The fixture
// gives each test a form with one edit on it, and the helpers move bytes in and out through Lines,
// the same route the RTF reader and writer take. Most checks set a selection first, because the
// attribute objects act on whatever is selected at the moment of the call. Positions count from
// zero over the whole text, with a paragraph break as one character. The last test uses no fixture
// and takes a form text through loading, painting and saving.
struct RichFixture : ::testing::Test {
    TForm *Form = nullptr;
    TRichEdit *Edit = nullptr;
    void SetUp() override {
        Form = new TForm(nullptr, 0);
        Form->SetBounds(0, 0, 400, 300);
        Edit = New();
    }
    void TearDown() override { delete Form; }
    // The form is the owner as well as the parent, so deleting it in TearDown also frees the
    // second edits that some tests create.
    TRichEdit *New() {
        auto *e = new TRichEdit(Form);
        e->SetParent(Form);
        e->SetBounds(8, 8, 300, 200);
        return e;
    }
    // What comes out depends on the edit's mode: RTF by default, plain text once
    // SetPlainText(true) has been called.
    static QByteArray Save(TRichEdit *E) {
        TMemoryStream s;
        E->Lines()->SaveToStream(&s);
        return s.Bytes();
    }
    static void Load(TRichEdit *E, const QByteArray &Bytes) {
        TMemoryStream s(Bytes);
        E->Lines()->LoadFromStream(&s);
    }
    // The start goes first, because setting it collapses the selection; a length set before it
    // would be lost.
    void Select(TRichEdit *E, Integer Start, Integer Length) {
        E->SetSelStart(Start);
        E->SetSelLength(Length);
    }
};

TEST_F(RichFixture, LinesAreTheParagraphs) {
    TStrings *l = Edit->Lines();
    EXPECT_EQ(l->Count(), 0);
    l->Add(QStringLiteral("один"));
    l->Add(QStringLiteral("три"));
    l->Insert(1, QStringLiteral("два"));
    ASSERT_EQ(l->Count(), 3);
    EXPECT_EQ(l->Get(1), QStringLiteral("два"));
    // The list is один, два, три here. Replacing index 2 and deleting index 0 leaves два and 3.
    l->Put(2, QStringLiteral("3"));
    l->Delete(0);
    // The list's text ends every line with a break, the last one too, while the control's own text
    // has breaks only between paragraphs.
    EXPECT_EQ(l->Text(), QStringLiteral("два\r\n3\r\n"));
    EXPECT_EQ(Edit->Text(), QStringLiteral("два\r\n3"));
    l->Delete(1);
    EXPECT_EQ(l->Count(), 1);
    EXPECT_THROW(l->Get(5), EStringListError);
    Edit->SetText(QStringLiteral("a\r\nb\r\nc"));
    EXPECT_EQ(l->Count(), 3);
    l->Clear();
    EXPECT_EQ(l->Count(), 0);
}

TEST_F(RichFixture, SelectionCountsAParagraphBreakAsOneCharacter) {
    Edit->SetText(QStringLiteral("abc\r\ndef"));
    // In abc, break, def the break sits at 3 and d at 4, so three characters from 2 are c, the
    // break and d. SelText gives the break as a lone \r, although Text gives it as \r\n.
    Select(Edit, 2, 3);
    EXPECT_EQ(Edit->SelText(), QStringLiteral("c\rd"));
    Edit->SetSelText(QStringLiteral("X"));
    EXPECT_EQ(Edit->Text(), QStringLiteral("abXef"));
    // The caret ends up behind the inserted text: start 2 plus one character is 3.
    EXPECT_EQ(Edit->SelStart(), 3);
    EXPECT_EQ(Edit->SelLength(), 0);
}

TEST_F(RichFixture, FindTextHonoursRangeCaseAndWholeWords) {
    // Word starts by position: Кот 0, котенок 4, кот 12, and КОТ 16 after the break at 15. Results
    // are positions in the whole text, not offsets from Start: a search from 13 reports 16. A
    // length of 100 runs past the end and is simply cut there, while a length of 2 cannot hold the
    // three letters and finds nothing. Whole-word search from 1 passes over котенок and stops at
    // 12; matching case from 13 rejects КОТ.
    Edit->SetText(QStringLiteral("Кот котенок кот\r\nКОТ"));
    const struct {
        Integer Start, Length;
        TSearchTypes Options;
        Integer Found;
    } cases[] = {
        {0, 100, {}, 0},
        {1, 100, {}, 4},
        {1, 100, {stWholeWord}, 12},
        {1, 100, {stMatchCase}, 4},
        {5, 100, {stMatchCase, stWholeWord}, 12},
        {13, 100, {stWholeWord}, 16},
        {13, 100, {stMatchCase}, -1},
        {0, 2, {}, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Edit->FindText(QStringLiteral("кот"), c.Start, c.Length, c.Options), c.Found) << c.Start;
    // An empty search text is not found, rather than matching at the start.
    EXPECT_EQ(Edit->FindText(QString(), 0, 10, {}), -1);
}

TEST_F(RichFixture, SelAttributesChangeOnlyTheSelection) {
    Edit->SetText(QStringLiteral("plain bold"));
    // The word bold occupies positions 6 to 9.
    Select(Edit, 6, 4);
    Edit->SelAttributes()->SetStyle(TFontStyles{fsBold, fsUnderline});
    Edit->SelAttributes()->SetColor(clRed);
    Edit->SelAttributes()->SetSize(16);
    Edit->SelAttributes()->SetName(QStringLiteral("Arial"));
    EXPECT_EQ(Edit->SelAttributes()->Style(), (TFontStyles{fsBold, fsUnderline}));
    // Height is the size in pixels at 96 dots per inch: 16 * 96 / 72 = 21.33, kept as 21.
    EXPECT_EQ(Edit->SelAttributes()->Height(), 21);
    Select(Edit, 0, 5);
    EXPECT_EQ(Edit->SelAttributes()->Style(), TFontStyles());
    EXPECT_EQ(Edit->SelAttributes()->Color(), clWindowText);
    // Positions 4 to 7 take in the n and the space, both plain, and the bold b and o. Bold
    // therefore differs within the selection, while italic is off throughout and so counts as
    // consistent.
    Select(Edit, 4, 4);
    EXPECT_FALSE(Edit->SelAttributes()->ConsistentAttributes().Contains(caBold));
    EXPECT_TRUE(Edit->SelAttributes()->ConsistentAttributes().Contains(caItalic));
    // The default text follows the control's font.
    Edit->Font()->SetName(QStringLiteral("Courier New"));
    Edit->Font()->SetSize(10);
    EXPECT_EQ(Edit->DefAttributes()->Name(), QStringLiteral("Courier New"));
    EXPECT_EQ(Edit->DefAttributes()->Size(), 10);
    auto font = std::make_unique<TFont>();
    // One character of the red Arial word is enough; AssignTo copies the attributes of the
    // selection, not those of the control's font.
    Select(Edit, 6, 1);
    Edit->SelAttributes()->AssignTo(font.get());
    EXPECT_EQ(font->Name(), QStringLiteral("Arial"));
    EXPECT_EQ(font->Color(), clRed);
}

TEST_F(RichFixture, ParagraphAttributes) {
    Edit->SetText(QStringLiteral("first\r\nsecond"));
    // The second paragraph starts at 6, so 8 is inside it. Paragraph attributes need only the
    // caret there, not a selected range.
    Select(Edit, 8, 0);
    // The same object serves both paragraphs: it looks up the selection on each call, so after the
    // caret moves to 1 it reports the first paragraph.
    TParaAttributes *p = Edit->Paragraph();
    p->SetAlignment(taCenter);
    p->SetFirstIndent(20);
    p->SetLeftIndent(10);
    p->SetRightIndent(5);
    p->SetNumbering(nsBullet);
    p->SetTabCount(2);
    p->SetTab(1, 100);
    EXPECT_EQ(p->Alignment(), taCenter);
    EXPECT_EQ(p->FirstIndent(), 20);
    EXPECT_EQ(p->LeftIndent(), 10);
    EXPECT_EQ(p->RightIndent(), 5);
    EXPECT_EQ(p->Numbering(), nsBullet);
    EXPECT_EQ(p->TabCount(), 2);
    // Only tab 1 was given a position. Tab 0 came into being through the count and reads 36
    // points, half an inch.
    EXPECT_EQ(p->Tab(0), 36);
    EXPECT_EQ(p->Tab(1), 100);
    Select(Edit, 1, 0);
    EXPECT_EQ(p->Alignment(), taLeftJustify);
    EXPECT_EQ(p->Numbering(), nsNone);
    Select(Edit, 8, 0);
    p->SetNumbering(nsNone);
    EXPECT_EQ(p->Numbering(), nsNone);
}

// What the attributes set survives the RTF writer and reader, and writing the read text gives the same bytes.
TEST_F(RichFixture, RtfRoundTrip) {
    // The texts are chosen for what the writer has to escape: braces and the backslash are RTF
    // syntax, the Cyrillic letters and € have codes in code page 1251, and Ω has none there and
    // needs a Unicode escape.
    Edit->Lines()->Add(QStringLiteral("Обычный {жирный} \\ €"));
    Edit->Lines()->Add(QStringLiteral("По центру"));
    Edit->Lines()->Add(QStringLiteral("Ω greek\tand tab"));
    // Nine characters from 8 cover the braced word and the space behind it.
    Select(Edit, 8, 9);
    Edit->SelAttributes()->SetStyle(TFontStyles{fsBold, fsItalic, fsStrikeOut});
    Edit->SelAttributes()->SetColor(TColor(0x336699));
    Edit->SelAttributes()->SetSize(14);
    Edit->SelAttributes()->SetName(QStringLiteral("Times New Roman"));
    Edit->SelAttributes()->SetPitch(fpVariable);
    // The first line has 20 characters and its break is at 20, so the second paragraph starts at
    // 21 and 22 is inside it.
    Select(Edit, 22, 0);
    Edit->Paragraph()->SetAlignment(taRightJustify);
    Edit->Paragraph()->SetFirstIndent(18);
    Edit->Paragraph()->SetLeftIndent(9);
    Edit->Paragraph()->SetNumbering(nsBullet);
    const QByteArray rtf = Save(Edit);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1251"));
    // The cast matters where char is signed: a byte such as 0xCF would be negative there and pass
    // the comparison.
    for (char c : rtf)
        EXPECT_LT(uchar(c), 0x80) << "RTF is 7-bit";

    TRichEdit *back = New();
    Load(back, rtf);
    ASSERT_EQ(back->Lines()->Count(), 3);
    for (Integer i = 0; i < 3; ++i)
        EXPECT_EQ(back->Lines()->Get(i), Edit->Lines()->Get(i));
    // A range strictly inside the formatted word, so its edges play no part in the result.
    Select(back, 9, 3);
    EXPECT_EQ(back->SelAttributes()->Style(), (TFontStyles{fsBold, fsItalic, fsStrikeOut}));
    EXPECT_EQ(back->SelAttributes()->Color(), TColor(0x336699));
    EXPECT_EQ(back->SelAttributes()->Size(), 14);
    EXPECT_EQ(back->SelAttributes()->Name(), QStringLiteral("Times New Roman"));
    EXPECT_EQ(back->SelAttributes()->Pitch(), fpVariable);
    Select(back, 2, 1);
    EXPECT_EQ(back->SelAttributes()->Style(), TFontStyles());
    Select(back, 23, 0);
    EXPECT_EQ(back->Paragraph()->Alignment(), taRightJustify);
    EXPECT_EQ(back->Paragraph()->FirstIndent(), 18);
    EXPECT_EQ(back->Paragraph()->LeftIndent(), 9);
    EXPECT_EQ(back->Paragraph()->Numbering(), nsBullet);
    // Equal bytes on the second save show that reading lost nothing the writer records.
    EXPECT_EQ(Save(back), rtf);
}

TEST_F(RichFixture, ReadsAHandWrittenDocument) {
    const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\froman\\fcharset204"
                           "{\\*\\panose 02020603050405020304}Times New Roman{\\*\\falt Times};}"
                           "{\\f1\\fswiss\\fcharset0 Arial;}}\r\n"
                           "{\\colortbl ;\\red0\\green0\\blue255;}\r\n"
                           "{\\*\\generator Hand 1.0;}{\\info{\\title Ignored}}\r\n"
                           "\\pard\\qc\\f0\\fs28 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 {\\b bold}\\par\r\n"
                           "\\pard\\li720\\fi-360\\f1\\fs20\\cf1 Blue \\u1046?x \\i italic\\i0\\par\r\n"
                           "\\pard\\plain last \\{\\}\\\\\r\n}";
    Load(Edit, rtf);
    ASSERT_EQ(Edit->Lines()->Count(), 3);
    EXPECT_EQ(Edit->Lines()->Get(0), QStringLiteral("Привет bold"));
    EXPECT_EQ(Edit->Lines()->Get(1), QStringLiteral("Blue Жx italic"));
    EXPECT_EQ(Edit->Lines()->Get(2), QStringLiteral("last {}\\"));
    Select(Edit, 1, 1);
    EXPECT_EQ(Edit->SelAttributes()->Name(), QStringLiteral("Times New Roman"));
    // RTF sizes are in half points: \fs28 is 14 and, further down, \fs20 is 10.
    EXPECT_EQ(Edit->SelAttributes()->Size(), 14);
    EXPECT_EQ(Edit->SelAttributes()->Style(), TFontStyles());
    EXPECT_EQ(Edit->Paragraph()->Alignment(), taCenter);
    // The first line holds 11 characters with bold at 7 to 10, so this range lies in the braced
    // group. Its bold ends with the group.
    Select(Edit, 8, 2);
    EXPECT_EQ(Edit->SelAttributes()->Style(), TFontStyles{fsBold});
    Select(Edit, 13, 2);
    EXPECT_EQ(Edit->SelAttributes()->Name(), QStringLiteral("Arial"));
    EXPECT_EQ(Edit->SelAttributes()->Size(), 10);
    EXPECT_EQ(Edit->SelAttributes()->Color(), TColor(0xFF0000)); // blue: $00BBGGRR
    // Indents are in twentieths of a point. \li720 puts the paragraph at 36 and \fi-360 pulls its
    // first line back by 18, so FirstIndent is 36 - 18 = 18. LeftIndent is the further offset of
    // the following lines, again 18.
    EXPECT_EQ(Edit->Paragraph()->FirstIndent(), 18);
    EXPECT_EQ(Edit->Paragraph()->LeftIndent(), 18);
    Select(Edit, 20, 3);
    EXPECT_EQ(Edit->SelAttributes()->Style(), TFontStyles{fsItalic});
    // The third paragraph starts at 27. Its \pard drops the centring and indents of the paragraphs
    // before it.
    Select(Edit, 28, 1);
    EXPECT_EQ(Edit->Paragraph()->Alignment(), taLeftJustify);
    EXPECT_EQ(Edit->Paragraph()->FirstIndent(), 0);
}

TEST_F(RichFixture, MalformedRtfLoadsWhatItCan) {
    // In turn: groups left open, surplus closing braces with text after them, a hex escape cut off
    // by the end, one with bad digits that is dropped whole, numbers out of range, and 100000
    // nested groups, which a reader that recursed once per group might not survive.
    const struct {
        QByteArray Rtf;
        const char *Text;
    } cases[] = {
        {"{\\rtf1 {\\b open", "open"},
        {"{\\rtf1 a}}} b", "a b"},
        {"{\\rtf1 x\\'", "x"},
        {"{\\rtf1 x\\'zz y}", "x y"},
        {"{\\rtf1 \\u99999999999? \\bin-5 \\fs-3 q}", nullptr},
        {"{\\rtf1 " + QByteArray(100000, '{') + "deep" + QByteArray(100000, '}') + "}", "deep"},
    };
    for (const auto &c : cases) {
        Load(Edit, c.Rtf);
        // A null text means the outcome is left open; the load only has to come back.
        if (c.Text) {
            EXPECT_EQ(Edit->Text(), QString::fromLatin1(c.Text)) << c.Rtf.left(40).constData();
        }
    }
}

TEST_F(RichFixture, PlainTextAndTextThatIsNotRtf) {
    // Without the RTF header the bytes are taken as text in code page 1251, where CF F0 E8 is При.
    Load(Edit, QByteArray("not rtf\r\n\xcf\xf0\xe8"));
    ASSERT_EQ(Edit->Lines()->Count(), 2);
    EXPECT_EQ(Edit->Lines()->Get(1), QStringLiteral("При"));
    Edit->SetPlainText(true);
    EXPECT_EQ(Save(Edit), QByteArray("not rtf\r\n\xcf\xf0\xe8\r\n"));
    // In plain-text mode an RTF text is just text.
    Load(Edit, QByteArray("{\\rtf1 x}"));
    EXPECT_EQ(Edit->Lines()->Get(0), QStringLiteral("{\\rtf1 x}"));
    // The reader reports data that is not RTF by returning false, and it leaves the document as it
    // was, which the next check proves.
    EXPECT_FALSE(Rtf::ReadRtf("plain", Edit->Document()));
    EXPECT_EQ(Edit->Lines()->Get(0), QStringLiteral("{\\rtf1 x}"));
}

TEST_F(RichFixture, FilesKeepTheFormat) {
    const QString path = QDir::tempPath() + QStringLiteral("/qv_richedit_test.rtf");
    Edit->SetText(QStringLiteral("file text"));
    Select(Edit, 0, 4);
    Edit->SelAttributes()->SetStyle(TFontStyles{fsUnderline});
    Edit->Lines()->SaveToFile(path);
    TRichEdit *back = New();
    back->Lines()->LoadFromFile(path);
    EXPECT_EQ(back->Text(), QStringLiteral("file text"));
    Select(back, 1, 1);
    EXPECT_EQ(back->SelAttributes()->Style(), TFontStyles{fsUnderline});
    // Removed before the last load, which needs the path to lead to no file.
    QFile::remove(path);
    EXPECT_THROW(back->Lines()->LoadFromFile(path), EFOpenError);
}

TEST_F(RichFixture, ChangeForTypingSelectionChangeForTheCaret) {
    Form->Show();
    Edit->SetFocus();
    QApplication::processEvents();
    // The two events are counted apart: adding a line from code must leave OnChange silent, while
    // moving the caret must fire OnSelectionChange.
    int changes = 0, selections = 0;
    Edit->OnChange = [&](TObject *) { ++changes; };
    Edit->OnSelectionChange = [&](TObject *) { ++selections; };
    Edit->Lines()->Add(QStringLiteral("by program"));
    EXPECT_EQ(changes, 0);
    Edit->SetSelStart(2);
    EXPECT_GT(selections, 0);
    // sendEvent does not take ownership, so the same press and release on the stack can be sent
    // again for the second letter.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
    QApplication::sendEvent(Edit->Handle(), &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
    QApplication::sendEvent(Edit->Handle(), &release);
    // The caret stood at 2, behind by, so the z lands there and the caret moves on to 3.
    EXPECT_EQ(Edit->Lines()->Get(0), QStringLiteral("byz program"));
    EXPECT_EQ(changes, 1);
    // Attributes set without a selection are what the next typing takes.
    Edit->SelAttributes()->SetStyle(TFontStyles{fsItalic});
    QApplication::sendEvent(Edit->Handle(), &press);
    QApplication::sendEvent(Edit->Handle(), &release);
    // The line is now byzz program. The second z, at 3, took the italic set at the caret; the
    // first, at 2, was typed before that and stays plain.
    Select(Edit, 3, 1);
    EXPECT_EQ(Edit->SelText(), QStringLiteral("z"));
    EXPECT_EQ(Edit->SelAttributes()->Style(), TFontStyles{fsItalic});
    Select(Edit, 2, 1);
    EXPECT_EQ(Edit->SelAttributes()->Style(), TFontStyles());
    Select(Edit, 5, 0);
    Edit->SelAttributes()->SetStyle(TFontStyles());
    Edit->Lines()->Delete(0);
    Edit->Lines()->Add(QStringLiteral("byz program"));
    EXPECT_TRUE(Edit->Modified());
    // The text outlives the window.
    Edit->SetScrollBars(ssBoth);
    EXPECT_EQ(Edit->Lines()->Get(0), QStringLiteral("byz program"));
    // The widget shows the control's own document, not a copy, so the text does not depend on
    // which widget is current.
    EXPECT_EQ(static_cast<QTextEdit *>(Edit->Handle())->document(), Edit->Document());
    Edit->SetReadOnly(true);
    EXPECT_TRUE(static_cast<QTextEdit *>(Edit->Handle())->isReadOnly());
    EXPECT_NO_THROW(Edit->Print(QStringLiteral("Документ")));
}

// Compared as a whole after saving, so the property order, the indentation and the omission of
// default values must all match what the writer produces. ActiveControl names an edit that appears
// only further down, so the reference can be resolved only once the children exist.
const char *const RichFormText = "object Form1: TForm\r\n"
                                 "  Left = 192\r\n"
                                 "  Top = 114\r\n"
                                 "  Width = 420\r\n"
                                 "  Height = 240\r\n"
                                 "  ActiveControl = RichEdit1\r\n"
                                 "  Caption = 'Текст'\r\n"
                                 "  Color = clBtnFace\r\n"
                                 "  Font.Charset = DEFAULT_CHARSET\r\n"
                                 "  Font.Color = clWindowText\r\n"
                                 "  Font.Height = -11\r\n"
                                 "  Font.Name = 'MS Sans Serif'\r\n"
                                 "  Font.Style = []\r\n"
                                 "  OldCreateOrder = False\r\n"
                                 "  PixelsPerInch = 96\r\n"
                                 "  TextHeight = 13\r\n"
                                 "  object RichEdit1: TRichEdit\r\n"
                                 "    Left = 8\r\n"
                                 "    Top = 8\r\n"
                                 "    Width = 185\r\n"
                                 "    Height = 89\r\n"
                                 "    Font.Charset = RUSSIAN_CHARSET\r\n"
                                 "    Font.Color = clWindowText\r\n"
                                 "    Font.Height = -11\r\n"
                                 "    Font.Name = 'MS Sans Serif'\r\n"
                                 "    Font.Style = []\r\n"
                                 "    Lines.Strings = (\r\n"
                                 "      'Первая строка'\r\n"
                                 "      'Second line')\r\n"
                                 "    ParentFont = False\r\n"
                                 "    ScrollBars = ssBoth\r\n"
                                 "    TabOrder = 0\r\n"
                                 "    WordWrap = False\r\n"
                                 "  end\r\n"
                                 "  object RichEdit2: TRichEdit\r\n"
                                 "    Left = 200\r\n"
                                 "    Top = 8\r\n"
                                 "    Width = 185\r\n"
                                 "    Height = 89\r\n"
                                 "    HideScrollBars = False\r\n"
                                 "    PlainText = True\r\n"
                                 "    ReadOnly = True\r\n"
                                 "    TabOrder = 1\r\n"
                                 "  end\r\n"
                                 "end\r\n";

TEST(RichEditForm, LoadsShowsRendersAndSavesBack) {
    RegisterStandardClasses();
    RegisterRichEditClasses();
    const QString text = QString::fromUtf8(RichFormText);
    auto *form = new TForm(nullptr, 0);
    ReadComponentResFromText(text, form);
    auto *r1 = dynamic_cast<TRichEdit *>(form->FindComponent(QStringLiteral("RichEdit1")));
    auto *r2 = dynamic_cast<TRichEdit *>(form->FindComponent(QStringLiteral("RichEdit2")));
    ASSERT_NE(r1, nullptr);
    ASSERT_NE(r2, nullptr);
    ASSERT_EQ(r1->Lines()->Count(), 2);
    EXPECT_EQ(r1->Lines()->Get(0), QStringLiteral("Первая строка"));
    EXPECT_EQ(r1->DefAttributes()->Charset(), RUSSIAN_CHARSET);
    EXPECT_TRUE(r2->PlainText());
    form->Show();
    QApplication::processEvents();
    // Qt joins paragraphs with a single \n, unlike the \r\n of the control's Text.
    EXPECT_EQ(static_cast<QTextEdit *>(r1->Handle())->toPlainText(), QStringLiteral("Первая строка\nSecond line"));
    EXPECT_TRUE(static_cast<QTextEdit *>(r2->Handle())->isReadOnly());
    const QImage img = form->Handle()->grab().toImage();
    int dark = 0;
    // Samples only the top left part of the first edit, where its two lines begin; dark pixels
    // there can be taken for letters.
    for (int y = r1->Top(); y < r1->Top() + 30; ++y)
        for (int x = r1->Left(); x < r1->Left() + 100; ++x)
            if (qGray(img.pixel(x, y)) < 100)
                ++dark;
    EXPECT_GT(dark, 20) << "the text is not painted";
    // Hidden before writing, because the source text has no Visible line and a form on show would
    // add one.
    form->Hide();
    EXPECT_EQ(WriteComponentResToText(form).toStdString(), text.toStdString());
    delete form;
}

} // namespace
