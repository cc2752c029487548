// The environment options dialog and the file "options.xml".
#include "designer/FormDesignr.h"
#include "ide/DesignerSettings.h"
#include "ide/OptForm.h"
#include "ide/OptionsXml.h"
#include "platform/rtl/Exceptions.h"
#include "platform/vcl/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {
// Elements in document order, each with its attributes in order: "Name a=v b=v".
QStringList Elements(const QByteArray &Xml) {
    // Nesting is flattened away, and text, comments and closing tags are skipped. On malformed XML
    // the reader reports its end, so the list then holds just the elements met before the error.
    QXmlStreamReader r(Xml);
    QStringList out;
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        QString line = r.name().toString();
        for (const QXmlStreamAttribute &a : r.attributes())
            line += QLatin1Char(' ') + a.name().toString() + QLatin1Char('=') + a.value().toString();
        out << line;
    }
    return out;
}
QByteArray ReadAll(const QString &Path) {
    QFile f(Path);
    // A file that cannot be opened gives the same empty array as an empty file, so a test that
    // expects an empty file must check separately that it exists.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void WriteAll(const QString &Path, const QByteArray &Data) {
    QFile f(Path);
    // A failed assertion leaves just this helper, not the calling test, and it compiles only
    // because the function returns void.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Data);
}
const char *const kStyleAttrs = " FontColor=%1 BackgroundColor=clWindow Bold=%2 Italic=%3 Underline=False";
// Builds a line in the format of Elements. The arguments fill %1 to %3 in order, so
// Style("KeyWordStyle", "clNavy", true) gives "KeyWordStyle FontColor=clNavy
// BackgroundColor=clWindow Bold=True Italic=False Underline=False".
QString Style(const char *Name, const char *Color, bool Bold = false, bool Italic = false) {
    return QString::fromLatin1(Name) + QString::fromLatin1(kStyleAttrs)
                                           .arg(QLatin1String(Color))
                                           .arg(Bold ? QLatin1String("True") : QLatin1String("False"))
                                           .arg(Italic ? QLatin1String("True") : QLatin1String("False"));
}
} // namespace

// Runs the options dialog against its own temporary folder, environment values and styler. The
// dialog gets pointers to Env and Styler, so tests see its edits there at once, and a form from
// Open must go through CloseForm before these members are destroyed.
struct Options : ::testing::Test {
    QTemporaryDir Dir;
    TEnvironmentValues Env;
    std::unique_ptr<TScriptMemoStyler> Styler;
    TDialogAnswerHook OldHook;
    std::vector<TDialogRequest> Boxes;
    QString Answer;
    void SetUp() override {
        Styler = std::make_unique<TScriptMemoStyler>(nullptr);
        Styler->ApplyScriptDefaults();
        OldHook = SetDialogAnswerHook([this](TDialogRequest &r) {
            Boxes.push_back(r);
            if (r.Value)
                *r.Value = Answer;
            // Input queries are confirmed with OK even when Answer is empty, so an empty answer
            // tests accepted blank text, not a cancelled box.
            return r.DialogKind == TDialogRequest::InputQuery ? Integer(mrOk) : r.DefaultResult;
        });
    }
    void TearDown() override {
        QApplication::processEvents();
        SetDialogAnswerHook(OldHook);
    }
    QString Path(const char *Name) const { return Dir.path() + QLatin1Char('/') + QLatin1String(Name); }
    TOption__Form *Open() {
        auto *f = new TOption__Form(nullptr, &Env, Styler.get(), Dir.path());
        f->Show();
        QApplication::processEvents();
        return f;
    }
    void CloseForm(TOption__Form *F) {
        F->Close();
        QApplication::processEvents();
        // The second pass lets work queued during the first one run before the caller reads files
        // or ends the test.
        QApplication::processEvents();
    }
};

TEST_F(Options, DefaultFileElementByElement) {
    TOption__Form *f = Open();
    EXPECT_EQ(f->Caption(), QStringLiteral("Опции"));
    EXPECT_EQ(f->ClientWidth(), 542);
    EXPECT_EQ(f->ClientHeight(), 282);
    EXPECT_EQ(f->PageControl1->PageCount(), 4);
    EXPECT_EQ(f->ScriptMemo1->Lines()->Count(), 10);
    EXPECT_EQ(f->ScriptMemo1->Lines()->Get(5), QStringLiteral("  I := 1245.34;  //Комментарий "));
    // Closing the dialog is what writes options.xml; nothing else in this test does.
    CloseForm(f);
    // The lists are compared whole, so a change in the order of elements or attributes fails as
    // surely as a changed value.
    const QStringList want = {
        QStringLiteral("Options"),
        QStringLiteral("Inspector BackGrColor=clWindow SelectedColor=clInactiveCaptionText SelectedFrameColor=clBackground"),
        QStringLiteral("Designer GridStep=4 GridColor=clBlack DrawGrid=True RestrictLines=True RestrictLinesColor=clBlue"),
        QStringLiteral("Editor"),
        Style("CommentStyle", "clGreen", false, true),
        Style("KeyWordStyle", "clNavy", true),
        Style("StringStyle", "clTeal"),
        Style("ConstantStyle", "clPurple"),
        Style("NumberStyle", "clNavy"),
        Style("SymbolStyle", "clMaroon"),
        Style("IllegalCharStyle", "clRed"),
    };
    EXPECT_EQ(Elements(ReadAll(Path("options.xml"))), want);
}

TEST_F(Options, UnnamedColourRoundTripAndReaderRules) {
    // TColor holds blue, green, red from high to low, so this is blue C0, green 80, red 40. It has
    // no colour name and is written as $ with eight hex digits.
    Env.SetGridColor(TColor(0x00C08040));
    WriteOptionsXml(Path("options.xml"), Env, Styler.get());
    EXPECT_TRUE(ReadAll(Path("options.xml")).contains("GridColor=\"$00C08040\""));
    TEnvironmentValues back;
    // Starts from another colour, so the match below can only come from reading the file.
    back.SetGridColor(clRed);
    ReadOptionsXml(Path("options.xml"), back, Styler.get());
    EXPECT_EQ(back.GridColor(), TColor(0x00C08040));
    // Optional snap-line attributes; a comment and a processing instruction before the root are no root.
    WriteAll(Path("o2.xml"), "<?xml version=\"1.0\"?><!-- c --><?pi x?><Options>"
                             "<Inspector BackGrColor=\"clRed\" SelectedColor=\"$00000010\" SelectedFrameColor=\"clLime\"/>"
                             "<Designer GridStep=\"40\" GridColor=\"clBlue\" DrawGrid=\"False\"/>"
                             "<Editor><CommentStyle FontColor=\"clBlue\" BackgroundColor=\"clWindow\" Bold=\"True\" "
                             "Italic=\"False\" Underline=\"True\"/></Editor></Options>");
    TEnvironmentValues e;
    // Both values are set away from their defaults (True and clBlue), so the checks can tell an
    // absent attribute that leaves the value alone from one that resets it.
    e.SetRestrictLines(false);
    e.SetRestrictLinesColor(clYellow);
    ReadOptionsXml(Path("o2.xml"), e, Styler.get());
    EXPECT_EQ(e.InspectorColor(), clRed);
    EXPECT_EQ(e.InspectorSelectedColor(), TColor(0x10));
    // The file says 40, but the grid step is capped at 20.
    EXPECT_EQ(e.GridStep(), 20);
    EXPECT_FALSE(e.DrawGrid());
    EXPECT_FALSE(e.RestrictLines());
    EXPECT_EQ(e.RestrictLinesColor(), clYellow);
    EXPECT_EQ(Styler->CommentStyle()->FontColor, clBlue);
    EXPECT_TRUE(Styler->CommentStyle()->Underline);
    EXPECT_TRUE(Styler->KeyWordStyle()->Bold); // missing style elements stop the reading
    // A bad value stops the reading; what came before stays.
    WriteAll(Path("o3.xml"), "<Options><Inspector BackGrColor=\"clLime\" SelectedColor=\"nocolour\" "
                             "SelectedFrameColor=\"clRed\"/><Designer GridStep=\"9\"/></Options>");
    TEnvironmentValues b;
    // Values are stored one by one as they are read: clLime is already in place when "nocolour"
    // raises, SelectedColor keeps its default, and the step of 9 is never reached, so 4 remains.
    EXPECT_THROW(ReadOptionsXml(Path("o3.xml"), b, Styler.get()), EConvertError);
    EXPECT_EQ(b.InspectorColor(), clLime);
    EXPECT_EQ(b.InspectorSelectedColor(), clInactiveCaptionText);
    EXPECT_EQ(b.GridStep(), 4);
    // No file: nothing changes.
    TEnvironmentValues n;
    ReadOptionsXml(Path("missing.xml"), n, Styler.get());
    EXPECT_EQ(n.GridStep(), 4);
}

TEST_F(Options, FailedWriteKeepsTheOldFileAndRaises) {
    WriteOptionsXml(Path("options.xml"), Env, Styler.get());
    const QByteArray old = ReadAll(Path("options.xml"));
    EXPECT_THROW(WriteOptionsXml(Path("no/such/folder/options.xml"), Env, Styler.get()), EFCreateError);
    EXPECT_EQ(ReadAll(Path("options.xml")), old);
    // Replacing goes through a file beside it; nothing is left over.
    Env.SetGridStep(7);
    WriteOptionsXml(Path("options.xml"), Env, Styler.get());
    EXPECT_TRUE(ReadAll(Path("options.xml")).contains("GridStep=\"7\""));
    // The whole folder is listed, so a leftover temporary file under whatever name would fail
    // here.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("options.xml")});
}

TEST_F(Options, IllegalCharactersBoldLive) {
    TOption__Form *f = Open();
    TScriptMemo *m = f->ScriptMemo1;
    f->PageControl1->SetActivePageIndex(1);
    QApplication::processEvents();
    // Renders the memo afresh on each call and counts pure red pixels, the colour of illegal
    // characters, in the text line with index 7. The gutter is left out, so marks there do not
    // count.
    auto redPixels = [&] {
        const QImage img = m->Handle()->grab().toImage();
        const QPoint o = m->ClientOriginQ() - m->Handle()->mapToGlobal(QPoint(0, 0));
        int n = 0;
        const int y0 = o.y() + 7 * m->LineHeight();
        for (int y = y0; y < y0 + m->LineHeight(); ++y)
            for (int x = o.x() + m->GutterWidth(); x < img.width(); ++x)
                if ((img.pixel(x, y) & 0xFFFFFF) == 0xFF0000u)
                    ++n;
        return n;
    };
    const int thin = redPixels();
    // The index follows the order of the styles in the file, from 0 for CommentStyle to 6 for
    // IllegalCharStyle. The change handler is then called directly to load that style into the
    // check boxes.
    f->WordType->SetItemIndex(6);
    f->WordTypeChange(f->WordType);
    EXPECT_FALSE(f->Bold->Checked());
    f->Bold->SetChecked(true);
    EXPECT_TRUE(Styler->IllegalSymbolStyle()->Bold);
    EXPECT_FALSE(Styler->CommentStyle()->Bold);
    QApplication::processEvents();
    // Bold strokes cover more pixels. The margin of 20 keeps a few stray pixels from passing as
    // bold.
    EXPECT_GT(redPixels(), thin + 20);
    CloseForm(f);
    // The styler's IllegalSymbolStyle is stored under the element name IllegalCharStyle.
    EXPECT_TRUE(Elements(ReadAll(Path("options.xml"))).contains(Style("IllegalCharStyle", "clRed", true)));
}

TEST_F(Options, GridStepInput) {
    TOption__Form *f = Open();
    QChar letter('a'), digit('7'), back(8);
    // The handler takes the character by reference and rejects it by setting it to null. The
    // letter is swallowed, while the digit and backspace (8) come back unchanged.
    f->GridStepKeyPress(f->GridStep, letter);
    f->GridStepKeyPress(f->GridStep, digit);
    f->GridStepKeyPress(f->GridStep, back);
    EXPECT_TRUE(letter.isNull());
    EXPECT_EQ(digit, QLatin1Char('7'));
    EXPECT_EQ(back, QChar(8));
    f->GridStep->SetText(QStringLiteral("8"));
    f->GridStepChange(f->GridStep);
    EXPECT_EQ(Env.GridStep(), 8);
    f->GridStep->SetText(QString());
    // Empty text is no step, so the handler puts the last accepted value, 8, back into the box and
    // leaves Env alone.
    f->GridStepChange(f->GridStep);
    EXPECT_EQ(f->GridStep->Text(), QStringLiteral("8"));
    EXPECT_EQ(Env.GridStep(), 8);
    f->DrawGrid->SetChecked(false);
    EXPECT_FALSE(Env.DrawGrid());
    CloseForm(f);
}

TEST_F(Options, WordLists) {
    TOption__Form *f = Open();
    // An empty keyword list saves an empty file; editors given the styler again highlight no keyword.
    f->Memo1->Lines()->Clear();
    f->Button1Click(f->Button1);
    // Existence is checked first, because ReadAll would also return an empty array for a missing
    // file.
    EXPECT_TRUE(QFile::exists(Path("Pascal.txt")));
    EXPECT_EQ(ReadAll(Path("Pascal.txt")), QByteArray());
    EXPECT_EQ(Styler->KeyWordList()->Count(), 0);
    f->Memo2->Lines()->SetText(QStringLiteral("True\r\nFalse"));
    f->Button2Click(f->Button2);
    // Each line is saved with its own CRLF, so the last one gains a line break that the memo text
    // did not have.
    EXPECT_EQ(ReadAll(Path("Const.txt")), QByteArray("True\r\nFalse\r\n"));
    // "Добавить" with an empty answer adds nothing; with text it adds; "Редактировать" replaces in place.
    const int before = f->ListBox1->Items()->Count();
    Answer.clear();
    f->Button4Click(f->Button4);
    EXPECT_EQ(f->ListBox1->Items()->Count(), before);
    ASSERT_FALSE(Boxes.empty());
    EXPECT_EQ(Boxes.back().Caption, QStringLiteral("Новая строка"));
    Answer = QStringLiteral("Строка;");
    f->Button4Click(f->Button4);
    EXPECT_EQ(f->ListBox1->Items()->Count(), before + 1);
    f->Button3Click(f->Button3);
    // The six letters of Answer take one byte each, as in the Windows-1251 code page; UTF-8 would
    // need twelve bytes. The saved lists must therefore be compared as raw bytes.
    EXPECT_TRUE(ReadAll(Path("HelpList.txt")).contains("\xD1\xF2\xF0\xEE\xEA\xE0;\r\n"));
    // Saving also hands the list to the styler, so its count matches the list box, including the
    // one added line.
    EXPECT_EQ(Styler->HelpStringList()->Count(), before + 1);
    CloseForm(f);
}

TEST_F(Options, DesignerSettingsAndWordListsAtStart) {
    TFormDesigner designer(nullptr);
    TDesignerSettings s(&designer);
    EXPECT_EQ(s.GridStep(), 4);
    s.SetGridStep(33);
    // The settings object passes values through to the designer, where 33 ends up as the cap of
    // 20.
    EXPECT_EQ(designer.GridStep(), 20);
    s.SetRestrictLinesColor(clRed);
    EXPECT_EQ(designer.RestrictLinesColor(), clRed);
    // An empty file is not the same as a missing one: it clears the keywords set by
    // ApplyScriptDefaults, whereas a missing file leaves its list untouched.
    WriteAll(Path("Pascal.txt"), QByteArray());
    WriteAll(Path("HelpList.txt"), "\xCF\xF0\xE8\xE2\xE5\xF2;\r\nx\r\n");
    LoadEditorWordLists(Dir.path(), Styler.get());
    EXPECT_EQ(Styler->KeyWordList()->Count(), 0);
    // The single-byte Cyrillic text written above must come back as Unicode, with its line breaks
    // kept.
    EXPECT_EQ(Styler->HelpStringList()->Text(), QStringLiteral("Привет;\r\nx\r\n"));
    EXPECT_EQ(Styler->ConstantList()->Count(), 0); // no "Const.txt": kept as it was
}
