/*
 * Checks how a project is written to and read from its file: a version line, the options text and
 * a marker, then the modules by category, each a name, a form text and a script closed by markers.
 * The tests go from the parts to the whole: text normalisation, line splitting, the header and the
 * collector that builds records line by line, then the two readers. The designer's reader returns
 * modules by category, while the engine's returns one flat list with the main script set apart.
 * Files are CP1251 with CR LF line ends, and reading ends at a NUL.
 */
#include "shared/ProjectFile.h"

#include "platform/classes/Filer.h"
#include "platform/rtl/Cp1251.h"
#include "platform/rtl/Exceptions.h"
#include "platform/vcl/Graphics.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ProjectFile;

namespace {

// The form text ends with a line break and the two scripts below do not. The round trip relies on
// this: the form text comes back equal, the scripts with one CR LF added.
const QString MainFormText = QStringLiteral("object MainForm: TForm\r\n"
                                            "  Left = 10\r\n"
                                            "  Caption = 'Главная'\r\n"
                                            "end\r\n");
const QString MainScript = QStringLiteral("uses 'Главная_форма';\r\n\r\nbegin\r\n"
                                          "  MainForm := CreateForm(Application, 'MainForm');\r\nend.");
const QString FormScript =
    QStringLiteral("var MainForm: TForm;\r\n\r\n{@$-$@}\r\n\r\nbegin\r\n\r\nend.");

QStringList Lines(std::initializer_list<const char *> l) {
    QStringList out;
    for (const char *s : l)
        out << QString::fromUtf8(s);
    return out;
}

// Version, options and marker in front of the given module lines.
QStringList WithHeader(const QStringList &body) {
    // The empty line before the marker matches what the writer produces, so the options text a
    // reader hands over ends in two line breaks.
    return Lines({"4", "object TProjOptions", "end", "", "@@===@@"}) + body;
}

} // namespace

TEST(ModuleCategory, CaptionsInOrder) {
    const char *captions[] = {"Основные", "Справочники", "Документы", "Вспомогательные", "Отчеты"};
    // The enum values serve as positions from 0, so the captions must stay in the order of the
    // enum.
    for (int c = 0; c < ModuleCategoryCount; ++c)
        EXPECT_EQ(ModuleCategoryCaption(TModuleCategory(c)), QString::fromUtf8(captions[c]));
    EXPECT_EQ(GetEnumName(TypeInfoOf<TModuleCategory>(), mcReports), QStringLiteral("mcReports"));
}

TEST(ProjOptions, TextOfEmptyOptionsIsUnnamedAndHasNoProperties) {
    TProjOptions options;
    // The picture object exists from the start, yet while it is empty it adds no property to the
    // text.
    ASSERT_NE(options.Picture(), nullptr);
    EXPECT_EQ(OptionsText(&options), QStringLiteral("object TProjOptions\r\nend\r\n"));
    options.SetTitle(QStringLiteral("Склад: учёт"));
    EXPECT_EQ(OptionsText(&options),
              QStringLiteral("object TProjOptions\r\n  Title = 'Склад: учёт'\r\nend\r\n"));
}

TEST(ProjOptions, TitleWithColonReadsBackWithoutNamingTheObject) {
    TProjOptions written;
    written.SetTitle(QStringLiteral("Склад: учёт"));
    TProjOptions read;
    // The first line names just the class, and the only colon stands inside the quoted title. It
    // must not be taken for the colon that ends an object's name, so Name stays empty.
    ReadComponentFromText(OptionsText(&written), &read);
    EXPECT_EQ(read.Title(), QStringLiteral("Склад: учёт"));
    EXPECT_TRUE(read.Name().isEmpty());
}

TEST(ProjectFileWriter, NewProjectLineByLine) {
    TCategoryModules categories;
    categories[mcBasic].push_back({QStringLiteral("Main"), QString(), MainScript});
    categories[mcBasic].push_back({QStringLiteral("Главная_форма"), MainFormText, FormScript});
    TProjOptions options;
    const QStringList items = WriteProjectItems(OptionsText(&options), categories);
    // An item may hold a text of several lines. Joining and splitting again turns the items into
    // single lines that can be compared one by one.
    const QStringList lines = SplitLines(JoinLines(items));
    // Each record closes its name, form text and script with a marker of its own, and the empty
    // form text of Main still takes a line. The five category markers at the end close all five
    // categories, the empty ones too.
    const QStringList expected =
        Lines({"4", "object TProjOptions", "end", "", "@@===@@", "Main", "@_$-$_@", "", "@_$-$_@",
               "uses 'Главная_форма';", "", "begin", "  MainForm := CreateForm(Application, 'MainForm');", "end.",
               "@_$-$_@", "Главная_форма", "@_$-$_@", "object MainForm: TForm", "  Left = 10",
               "  Caption = 'Главная'", "end", "@_$-$_@", "var MainForm: TForm;", "", "{@$-$@}", "", "begin", "",
               "end.", "@_$-$_@", "@@***@@@", "@@***@@@", "@@***@@@", "@@***@@@", "@@***@@@"});
    EXPECT_EQ(lines, expected);
    // On disk: CP1251, every line (the last one too) ended by CR LF.
    const QByteArray bytes = JoinLines(items);
    EXPECT_TRUE(bytes.startsWith("4\r\nobject TProjOptions\r\nend\r\n\r\n@@===@@\r\n"));
    EXPECT_TRUE(bytes.endsWith("@@***@@@\r\n"));
    EXPECT_TRUE(bytes.contains(Cp1251Encode(QStringLiteral("Главная_форма"))));
    // Equal counts mean that no LF stands without its CR.
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
    // The records were normalised in place: the form text lost its final line break.
    EXPECT_EQ(categories[mcBasic][1].FormText, MainFormText.chopped(2));
}

TEST(ProjectFileWriter, Normalisation) {
    struct Case {
        const char *In;
        bool Form;
        const char *Out;
    };
    // Stripping stops at two characters, so a script of three line breaks keeps one of them. A
    // form text that begins with a line break becomes empty even when an object follows, as the
    // row with "object X" shows.
    const Case cases[] = {
        {"abc\r\n\r\n\r\n", false, "abc"},  // trailing empty lines go
        {"abc\r\n", false, "abc"},
        {"\r\n", false, "\r\n"},            // two characters: kept
        {"\r\n\r\n\r\n", false, "\r\n"},
        {"\r\n\r\n\r\n", true, ""},         // a form text of line breaks only becomes empty
        {"\r\nobject X: TForm\r\nend\r\n", true, ""},
        {"a\nb\n", false, "a\nb\n"},        // only CR LF pairs are stripped
        {"", true, ""},
    };
    for (const Case &c : cases) {
        QString text = QString::fromUtf8(c.In);
        NormalizeText(text, c.Form);
        EXPECT_EQ(text, QString::fromUtf8(c.Out)) << c.In;
    }
}

TEST(ProjectFileWriter, EmptyTextsWriteOneEmptyLine) {
    TCategoryModules categories;
    categories[mcCatalogs].push_back({QStringLiteral("U"), QStringLiteral("\r\n\r\n"), QString()});
    const QStringList lines = SplitLines(JoinLines(WriteProjectItems(QStringLiteral("object TProjOptions\r\nend\r\n"), categories)));
    // One category marker comes before U because the basic category is empty, and four follow it:
    // one closes U's own category and three the rest. Both the form text of line breaks and the
    // null script come out as a single empty line.
    const QStringList expected = Lines({"4", "object TProjOptions", "end", "", "@@===@@", "@@***@@@", "U", "@_$-$_@",
                                        "", "@_$-$_@", "", "@_$-$_@", "@@***@@@", "@@***@@@", "@@***@@@", "@@***@@@"});
    EXPECT_EQ(lines, expected);
}

TEST(ProjectFileReader, LineSplitting) {
    // CR LF, a lone CR and a lone LF each end a line, and the last line needs no end.
    EXPECT_EQ(SplitLines(QByteArray("a\r\nb\rc\nd")), Lines({"a", "b", "c", "d"}));
    // A line end closes a line and does not open another, so two of them after "a" give two lines,
    // not three.
    EXPECT_EQ(SplitLines(QByteArray("a\r\n\r\n")), Lines({"a", ""}));
    // The explicit size carries the bytes after the NUL into the array. Without it the array
    // itself would stop at the NUL and the row would say nothing about SplitLines.
    EXPECT_EQ(SplitLines(QByteArray("a\r\nb\0c\r\n", 9)), Lines({"a", "b"})); // a NUL ends the text
    EXPECT_TRUE(SplitLines(QByteArray()).isEmpty());
    EXPECT_EQ(SplitLines(Cp1251Encode(QStringLiteral("Форма"))), QStringList{QStringLiteral("Форма")});
}

TEST(ProjectFileReader, HeaderErrorsAndVersions) {
    int first = 0;
    struct Case {
        QStringList Lines;
        const char *Designer; // nullptr: accepted
        const char *Engine;
    };
    // The version is compared as it stands, without trimming: "4" passes, but " 4" and "4 " are
    // refused. In these rows both readers accept and refuse the same input and differ in the
    // wording of the error.
    const Case cases[] = {
        {{}, "Файл пуст", "Файл конфигурации пуст"},
        {Lines({"5", "@@===@@"}), "Невозможно открыть конфигурацию, несоответствует версия",
         "Невозможно загрузить конфигурацию, неизвестная версия"},
        {Lines({" 4", "@@===@@"}), "Невозможно открыть конфигурацию, несоответствует версия",
         "Невозможно загрузить конфигурацию, неизвестная версия"},
        {Lines({"4 ", "@@===@@"}), "Невозможно открыть конфигурацию, несоответствует версия",
         "Невозможно загрузить конфигурацию, неизвестная версия"},
        {Lines({"3", "@@===@@"}), nullptr, nullptr},
        {Lines({"4", "@@===@@"}), nullptr, nullptr},
    };
    for (const Case &c : cases) {
        for (auto reader : {TProjectReader::Designer, TProjectReader::Engine}) {
            const char *text = reader == TProjectReader::Designer ? c.Designer : c.Engine;
            if (!text) {
                EXPECT_NO_THROW(ReadHeader(c.Lines, reader, first));
                continue;
            }
            // The error is caught by hand because its message must be compared, and that depends
            // on the reader; reaching the line after the call means that nothing was raised.
            try {
                ReadHeader(c.Lines, reader, first);
                ADD_FAILURE() << "no error for " << c.Lines.join(u'|').toStdString();
            } catch (const Exception &e) {
                EXPECT_EQ(e.Message(), QString::fromUtf8(text));
            }
        }
    }
}

TEST(ProjectFileReader, OptionsTextWithoutMarkerTakesEverything) {
    int first = 0;
    const QStringList lines = Lines({"4", "object TProjOptions", "end", "Main", "@_$-$_@"});
    // Without the marker nothing tells where the options end, so each line after the version goes
    // into their text, even those that look like a module. The output index then equals the line
    // count, which leaves no lines for modules.
    EXPECT_EQ(ReadHeader(lines, TProjectReader::Engine, first),
              QStringLiteral("object TProjOptions\r\nend\r\nMain\r\n@_$-$_@\r\n"));
    EXPECT_EQ(first, lines.size());
    const TDesignerProject p = ReadDesignerProject(lines, {});
    for (const auto &c : p.Categories)
        EXPECT_TRUE(c.empty());
}

TEST(RecordCollector, Quirks) {
    // Two names before the first marker (the last wins, a blank line is a name too); a record without a name
    // takes the previous one's; category markers inside texts are lost; an unfinished record is dropped.
    const QStringList lines = Lines({"First", "Second", "@_$-$_@", "object A: TForm", "@@***@@@", "end", "@_$-$_@",
                                     "s1", "", "@_$-$_@", "@_$-$_@", "@_$-$_@", "x", "@_$-$_@", "Last", "@_$-$_@",
                                     "unfinished"});
    TRecordCollector collector;
    std::vector<TModuleRecord> records;
    int categoryEnds = 0;
    for (const QString &line : lines) {
        switch (collector.Feed(line)) {
        case TRecordCollector::lkRecordDone:
            // The record is copied as soon as it is reported complete, since the collector goes on
            // to gather the next one.
            records.push_back(collector.Record());
            break;
        case TRecordCollector::lkCategoryEnd:
            ++categoryEnds;
            break;
        default:
            break;
        }
    }
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].Name, QStringLiteral("Second"));
    // The category marker stood between these two lines. It is reported as a category end even
    // inside a form text and does not become part of it.
    EXPECT_EQ(records[0].FormText, QStringLiteral("object A: TForm\r\nend\r\n"));
    EXPECT_EQ(records[0].Script, QStringLiteral("s1\r\n\r\n"));
    EXPECT_EQ(records[1].Name, QStringLiteral("Second")); // no name line
    EXPECT_EQ(records[1].FormText, QString());            // no line between the first two markers
    EXPECT_EQ(records[1].Script, QStringLiteral("x\r\n"));
    EXPECT_EQ(categoryEnds, 1);
    // The counter holds the markers seen in the open record. Seven were fed: the two finished
    // records took three each, and the one after "Last" remains.
    EXPECT_EQ(collector.Counter(), 1);

    TRecordCollector blank;
    for (const QString &line : Lines({"", "@_$-$_@", "", "@_$-$_@", "@_$-$_@"}))
        blank.Feed(line);
    EXPECT_EQ(blank.Record().Name, QString()); // a blank name line names the module ""
    // An empty line between two markers is still a line and gives one line break, unlike the
    // second record above, where the markers follow each other directly.
    EXPECT_EQ(blank.Record().FormText, QStringLiteral("\r\n"));
}

TEST(RecordCollector, ModuleMarkerInsideAScriptShiftsTheRest) {
    // Six module markers make two records of three, whatever the lines between them were meant to
    // be, so after the second record the count is in step again.
    const QStringList lines = WithHeader(Lines({"A", "@_$-$_@", "", "@_$-$_@", "line", "@_$-$_@", "more", "@_$-$_@",
                                                "B", "@_$-$_@", "@_$-$_@", "@@***@@@"}));
    const TEngineProject p = ReadEngineProject(lines, {});
    // The marker line ends A's script early: "more" names the next record, whose form text takes B's name line.
    ASSERT_EQ(p.Modules.size(), 2u);
    EXPECT_EQ(p.Modules[0].Script, QStringLiteral("line\r\n"));
    EXPECT_EQ(p.Modules[1].Name, QStringLiteral("more"));
    EXPECT_EQ(p.Modules[1].FormText, QStringLiteral("B\r\n"));
    EXPECT_EQ(p.Modules[1].Script, QString());
}

TEST(DesignerReader, CategoriesSortAndImages) {
    // The basic category is out of order, the catalogs and auxiliary ones are empty, the reports
    // run R2 before R1, and Extra follows the fifth category marker.
    const QStringList lines = WithHeader(Lines({
        "Zeta", "@_$-$_@", "object Zeta: TForm", "end", "@_$-$_@", "z", "@_$-$_@",     //
        "alpha", "@_$-$_@", "", "@_$-$_@", "a", "@_$-$_@",                              //
        "Beta", "@_$-$_@", "object DM: TDataModule", "end", "@_$-$_@", "b", "@_$-$_@", //
        "@@***@@@", "@@***@@@",                                                         //
        "Doc", "@_$-$_@", "@_$-$_@", "@_$-$_@", "@@***@@@", "@@***@@@",                 //
        "R2", "@_$-$_@", "@_$-$_@", "@_$-$_@", "R1", "@_$-$_@", "@_$-$_@", "@_$-$_@",   //
        "@@***@@@", "Extra", "@_$-$_@", "@_$-$_@", "@_$-$_@"}));
    QString options;
    const TDesignerProject p = ReadDesignerProject(lines, [&](const QString &t) { options = t; });
    EXPECT_EQ(options, QStringLiteral("object TProjOptions\r\nend\r\n\r\n"));
    auto names = [&](int c) {
        QStringList n;
        for (const auto &m : p.Categories[c])
            n << m.Name;
        return n;
    };
    // An order by character code would put Beta and Zeta before alpha, since capitals come first
    // there.
    EXPECT_EQ(names(mcBasic), Lines({"alpha", "Beta", "Zeta"})); // case-insensitive order
    EXPECT_TRUE(names(mcCatalogs).isEmpty());
    EXPECT_EQ(names(mcDocuments), Lines({"Doc"}));
    EXPECT_TRUE(names(mcAuxiliary).isEmpty());
    EXPECT_EQ(names(mcReports), Lines({"R2", "R1", "Extra"})); // file order; records past the fifth marker stay
    EXPECT_EQ(p.Categories[mcBasic][0].FormText, QString()); // one empty line reads as a unit
    // The image follows from the form text: alpha has none and gets 4, while Zeta's form gets 3.
    // The positions count the sorted list, so 0 is alpha, 1 is Beta with the data module and 2 is
    // Zeta.
    EXPECT_EQ(p.Categories[mcBasic][0].ImageIndex, 4);
    EXPECT_EQ(p.Categories[mcBasic][2].ImageIndex, 3);
    EXPECT_TRUE(IsDataModuleText(p.Categories[mcBasic][1].FormText));
    EXPECT_FALSE(IsDataModuleText(p.Categories[mcBasic][2].FormText));
}

TEST(DesignerReader, FewerMarkersLeaveLaterCategoriesEmpty) {
    // One marker closes the basic category, so M belongs to the second one. Input that ends
    // without the other markers is accepted.
    const TDesignerProject p =
        ReadDesignerProject(WithHeader(Lines({"@@***@@@", "M", "@_$-$_@", "@_$-$_@", "@_$-$_@"})), {});
    ASSERT_EQ(p.Categories[mcCatalogs].size(), 1u);
    for (int c : {mcBasic, mcDocuments, mcAuxiliary, mcReports})
        EXPECT_TRUE(p.Categories[c].empty());
}

TEST(DesignerReader, RoundTripThroughAFile) {
    TCategoryModules categories;
    // The three extra line breaks are stripped on writing, and reading puts one back, so this
    // script does not come back character for character.
    categories[mcBasic].push_back({QStringLiteral("Main"), QString(), MainScript + QStringLiteral("\r\n\r\n\r\n")});
    categories[mcBasic].push_back({QStringLiteral("Главная_форма"), MainFormText, FormScript});
    categories[mcCatalogs].push_back({QStringLiteral("Клиенты"), QStringLiteral("object DM: TDataModule\r\nend\r\n"),
                                      QString()});
    categories[mcReports].push_back({QStringLiteral("Z"), QString(), QStringLiteral("x")});
    categories[mcReports].push_back({QStringLiteral("A"), QString(), QStringLiteral("y")});
    TProjOptions options;
    options.SetTitle(QStringLiteral("Учёт"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.xmd"));
    SaveLines(path, WriteProjectItems(OptionsText(&options), categories));

    TProjOptions read;
    // The options go straight from the reader's callback into the component, so the title passes
    // through the component text and CP1251 on its way back.
    const TDesignerProject p =
        ReadDesignerProject(LoadLines(path), [&](const QString &t) { ReadComponentFromText(t, &read); });
    EXPECT_EQ(read.Title(), QStringLiteral("Учёт"));
    ASSERT_EQ(p.Categories[mcBasic].size(), 2u);
    EXPECT_EQ(p.Categories[mcBasic][0].Name, QStringLiteral("Main"));
    // Every text comes back with exactly one final line break.
    EXPECT_EQ(p.Categories[mcBasic][0].Script, MainScript + QStringLiteral("\r\n"));
    // The empty form text was written as one empty line, and the designer's reader turns that back
    // into empty. A script gets no such treatment, as the catalogs record below shows.
    EXPECT_EQ(p.Categories[mcBasic][0].FormText, QString());
    EXPECT_EQ(p.Categories[mcBasic][1].FormText, MainFormText);
    EXPECT_EQ(p.Categories[mcBasic][1].Script, FormScript + QStringLiteral("\r\n"));
    ASSERT_EQ(p.Categories[mcCatalogs].size(), 1u);
    EXPECT_EQ(p.Categories[mcCatalogs][0].Script, QStringLiteral("\r\n")); // an empty script: one empty line
    ASSERT_EQ(p.Categories[mcReports].size(), 2u);
    // Z was added before A and stays there: reading does not sort the reports as it does the basic
    // category.
    EXPECT_EQ(p.Categories[mcReports][0].Name, QStringLiteral("Z"));
    // A missing file raises an error of its own instead of reading as an empty project.
    EXPECT_THROW(LoadLines(dir.filePath(QStringLiteral("missing.xmd"))), EFOpenError);
}

TEST(EngineReader, MainObjectNamesAndCategories) {
    // The first record is the main module, spelled in capitals and given a form text. It adds no
    // entry to the module list, so the four modules are Form, Unit, Short and the second Form.
    const QStringList lines = WithHeader(Lines({
        "MAIN", "@_$-$_@", "object Ignored: TForm", "@_$-$_@", "begin", "@@***@@@", "end.", "@_$-$_@", //
        "@@***@@@",                                                                                       //
        "Form", "@_$-$_@", "object Form1: TForm", "end", "@_$-$_@", "s", "@_$-$_@",                     //
        "Unit", "@_$-$_@", "", "@_$-$_@", "@_$-$_@",                                                     //
        "Short", "@_$-$_@", "object:", "@_$-$_@", "@_$-$_@",                                             //
        "Form", "@_$-$_@", "object Form1: TForm", "@_$-$_@", "@_$-$_@", "@@***@@@"}));
    QString options;
    const TEngineProject p = ReadEngineProject(lines, [&](const QString &t) { options = t; });
    EXPECT_FALSE(options.isEmpty());
    EXPECT_TRUE(p.HasMain);
    EXPECT_EQ(p.MainScript, QStringLiteral("begin\r\nend.\r\n")); // the category marker inside is lost
    ASSERT_EQ(p.Modules.size(), 4u);                              // duplicates are kept
    EXPECT_EQ(p.Modules[0].ObjectName, QStringLiteral("Form1"));
    EXPECT_EQ(p.Modules[1].ObjectName, QString());
    EXPECT_EQ(p.Modules[1].FormText, QStringLiteral("\r\n")); // the engine keeps a lone line break
    // "object:" has its colon where the space after "object" would be, so no name can be cut out.
    EXPECT_EQ(p.Modules[2].ObjectName, QString());
    EXPECT_EQ(p.Modules[3].Name, QStringLiteral("Form"));

    // Together with MAIN above, these spellings show that the main module is found regardless of
    // case. With no other record the module list stays empty.
    for (const char *main : {"Main", "main"}) {
        const TEngineProject q = ReadEngineProject(WithHeader(Lines({main, "@_$-$_@", "@_$-$_@", "x", "@_$-$_@"})), {});
        EXPECT_TRUE(q.HasMain) << main;
        EXPECT_TRUE(q.Modules.empty());
    }
}

TEST(EngineReader, ExtractFormObjectName) {
    struct Case {
        const char *Line;
        const char *Name;
    };
    // The name is what lies between the seventh character and the first colon, and the leading
    // word is not checked. "object " is seven long, so "object DM: TDataModule" gives "DM", while
    // "inherited F: TForm" loses "inherit" and gives "ed F". Without a colon the result is empty.
    const Case cases[] = {{"object MainForm: TForm", "MainForm"}, {"object DM: TDataModule", "DM"},
                          {"object X:", "X"},                     {"object :", ""},
                          {"object TProjOptions", ""},           {"", ""},
                          {"inherited F: TForm", "ed F"}};
    for (const Case &c : cases)
        EXPECT_EQ(ExtractFormObjectName(QString::fromUtf8(c.Line)), QString::fromUtf8(c.Name)) << c.Line;
}

TEST(EngineReader, WholeTextReadingMatchesLineReading) {
    // CR LF, LF and CR line ends, a category marker inside a script, an empty part, a last line without line end.
    const QString texts[] = {
        QStringLiteral("4\r\nobject TProjOptions\r\nend\r\n\r\n@@===@@\r\nMain\r\n@_$-$_@\r\n\r\n@_$-$_@\r\nbegin\r\n"
                       "@@***@@@\r\nend.\r\n@_$-$_@\r\nF\r\n@_$-$_@\r\nobject F1: TForm\r\nend\r\n@_$-$_@\r\n@_$-$_@"
                       "\r\n@@***@@@\r\n"),
        QStringLiteral("4\nobject TProjOptions\nend\n@@===@@\nU\n@_$-$_@\n\n@_$-$_@\na\r\nb\rc\n@_$-$_@\nV\n@_$-$_@\n"
                       "x\n@_$-$_@\ny\n@_$-$_@"),
        QStringLiteral("3\r\n@@===@@\r\nA\r\n@_$-$_@\r\nl1\r\nl2\r\n@_$-$_@\r\ns\r\n@_$-$_@\r\nB\r\n@_$-$_@\r\n@_$-$_@"),
    };
    // Read straight from a file too: Cyrillic names and texts, and a NUL that ends the text.
    const QString withNul = QStringLiteral("4\r\n@@===@@\r\nФорма\r\n@_$-$_@\r\nobject Ф: TForm\r\nend\r\n@_$-$_@"
                                           "\r\nтекст\n@_$-$_@\r\nB\r\n@_$-$_@\r\n@_$-$_@\r\n@_$-$_@\r\n") +
                            QChar(0) + QStringLiteral("C\r\n@_$-$_@\r\n@_$-$_@\r\nx\r\n@_$-$_@\r\n");
    QTemporaryDir dir;
    int n = 0;
    for (const QString &text : {texts[0], texts[1], texts[2], withNul}) {
        // The files are numbered from 1 in the order of the list, so the text with the NUL becomes
        // p4.xmd, which is read again after the loop.
        const QString path = dir.filePath(QStringLiteral("p%1.xmd").arg(++n));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(Cp1251Encode(text));
        // Closing writes out what the file object still buffers; the readers below open the same
        // path and need all of it.
        out.close();
        QString optionsA, optionsC;
        // The same content is read in three ways: split into lines first, as one loaded text, and
        // straight from the file. The line reading is the reference that the other two are
        // compared with.
        const TEngineProject a =
            ReadEngineProject(SplitLines(Cp1251Encode(text)), [&](const QString &o) { optionsA = o; });
        const TEngineProject b = ReadEngineProjectText(LoadText(path), {});
        const TEngineProject c = ReadEngineProjectFile(path, [&](const QString &o) { optionsC = o; });
        EXPECT_EQ(optionsA, optionsC);
        for (const TEngineProject *other : {&b, &c}) {
            EXPECT_EQ(a.HasMain, other->HasMain);
            EXPECT_EQ(a.MainScript, other->MainScript);
            // The sizes must match before the loop, which indexes both lists by the length of the
            // first. The assertion ends the test here instead of reading past the end.
            ASSERT_EQ(a.Modules.size(), other->Modules.size()) << text.toStdString();
            for (size_t i = 0; i < a.Modules.size(); ++i) {
                EXPECT_EQ(a.Modules[i].Name, other->Modules[i].Name);
                EXPECT_EQ(a.Modules[i].ObjectName, other->Modules[i].ObjectName);
                EXPECT_EQ(a.Modules[i].FormText, other->Modules[i].FormText) << text.toStdString();
                EXPECT_EQ(a.Modules[i].Script, other->Modules[i].Script) << text.toStdString();
            }
        }
    }
    const TEngineProject cyrillic = ReadEngineProjectFile(dir.filePath(QStringLiteral("p4.xmd")), {});
    // C stands after the NUL and would be a third module if reading went on.
    ASSERT_EQ(cyrillic.Modules.size(), 2u);
    EXPECT_EQ(cyrillic.Modules[0].Name, QStringLiteral("Форма"));
    EXPECT_EQ(cyrillic.Modules[0].ObjectName, QStringLiteral("Ф"));
    // This line ended in a bare LF in the file. The collected text ends its lines with CR LF
    // whatever the file used.
    EXPECT_EQ(cyrillic.Modules[0].Script, QStringLiteral("текст\r\n"));
    // Empty, wrong version, missing: the engine's messages.
    for (const auto &[bytes, message] : {std::pair{QByteArray(), "Файл конфигурации пуст"},
                                         std::pair{QByteArray("5\r\n@@===@@\r\n"),
                                                   "Невозможно загрузить конфигурацию, неизвестная версия"}}) {
        // Both rounds use the same path, so the file is truncated before the next bytes are
        // written.
        const QString path = dir.filePath(QStringLiteral("bad.xmd"));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();
        try {
            ReadEngineProjectFile(path, {});
            ADD_FAILURE() << message;
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(message));
        }
    }
    EXPECT_THROW(ReadEngineProjectFile(dir.filePath(QStringLiteral("none.xmd")), {}), EFOpenError);
    // The loop above compares the readings with one another; these checks tie the result to fixed
    // values. The category marker inside the main script is gone here too.
    const TEngineProject first = ReadEngineProjectText(texts[0], {});
    EXPECT_EQ(first.MainScript, QStringLiteral("begin\r\nend.\r\n"));
    EXPECT_EQ(first.Modules[0].FormText, QStringLiteral("object F1: TForm\r\nend\r\n"));
}
