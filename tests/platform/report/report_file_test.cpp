// The report template: model, variables, dictionary ownership and the file format.
#include "platform/classes/Filer.h"
#include "platform/report/Report.h"
#include "platform/vcl/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <sys/resource.h>
#include <gtest/gtest.h>

namespace {

// Serialises the report into a memory stream and hands back the bytes. The tests use the result as
// a fingerprint: two reports count as equal when their saved bytes match, and a refused load must
// leave these bytes unchanged.
QByteArray Saved(TfrReport &r) {
    TBytesStream s;
    r.SaveToStream(&s);
    return s.Bytes();
}

// Reads from a fresh stream positioned at the first byte. Nothing is caught here, so a refused
// template reaches the calling test as an exception.
void Load(TfrReport &r, const QByteArray &bytes) {
    TBytesStream s(bytes);
    r.LoadFromStream(&s);
}

// A template with every kind of band setting and view, and text that needs escaping.
void Fill(TfrReport &r) {
    // The angle brackets and the ampersand are markup characters in XML, so the title survives a
    // round trip only if it is escaped on writing.
    r.SetTitle(QStringLiteral("Заказы <за> месяц & год"));
    r.Dictionary()->Variables()->SetVariable(QStringLiteral("Итого"), QStringLiteral("SUM([Orders.\"AMOUNT\"])"));
    TfrPage *page = r.AddPage();
    page->SetName(QStringLiteral("Page1"));
    // The paper size is given as for portrait. Turning the page to landscape leaves PaperWidth at
    // 148 and makes PageWidth 210, which the round trip test checks separately.
    page->SetPaperSize(148, 210);
    page->SetOrientation(poLandscape);
    // Four different values, so that margins written or read in the wrong order would show up in
    // the comparison.
    page->SetMargins(5, 6, 7, 8);
    TfrBand *header = page->AddBand(new TfrBand(btPageHeader));
    header->SetName(QStringLiteral("PageHeader1"));
    header->SetHeight(30);
    auto *memo = new TfrMemoView;
    memo->SetName(QStringLiteral("Memo1"));
    // Besides quotes and markup the text holds a line break followed by two spaces, which a reader
    // that trims or collapses white space would lose.
    memo->SetText(QStringLiteral("Страница [PAGE#] из [TOTALPAGES]\n  две строки \"в кавычках\" <&>"));
    memo->SetBounds(10, 2, 300, 18);
    memo->SetDisplayFormat(QStringLiteral("#,##0.00"));
    memo->SetAlignment(taCenter);
    memo->SetVAlignment(vaBottom);
    memo->SetWordWrap(false);
    memo->SetStretched(true);
    memo->SetFrame(TfrFrameSides{frLeft, frBottom});
    memo->SetFrameWidth(2);
    memo->SetFillColor(clWhite);
    // The top bit is set on purpose: a file format that kept just the low 24 bits of a colour
    // would bring back a different value.
    memo->SetFrameColor(TColor(0x80000000u | 5));
    memo->Font()->SetName(QStringLiteral("Arial"));
    memo->Font()->SetSize(14);
    memo->Font()->SetStyle(TFontStyles{fsBold, fsItalic});
    header->AddView(memo);
    TfrBand *group = page->AddBand(new TfrBand(btGroupHeader));
    group->SetCondition(QStringLiteral("[Orders.\"CUSTOMER\"]"));
    TfrBand *data = page->AddBand(new TfrBand(btMasterData));
    data->SetDataSet(QStringLiteral("frDBDataSet1"));
    data->SetTop(80);
    data->SetStretched(true);
    auto *pic = new TfrPictureView;
    // The length is passed explicitly because the data contains zero bytes. Without the 16 the
    // array would end at the first zero, after 8 bytes, and binary safety would go untested.
    pic->SetImageData(QByteArray("\x89PNG\r\n\x1a\n\0\0binary", 16));
    pic->SetDataField(QStringLiteral("[Orders.\"PHOTO\"]"));
    pic->SetKeepAspect(false);
    data->AddView(pic);
    auto *line = new TfrLineView;
    // A height of zero is valid for a line view and has to survive saving like other bounds.
    line->SetBounds(0, 19, 500, 0);
    data->AddView(line);
    auto *shape = new TfrShapeView;
    shape->SetShapeType(skEllipse);
    shape->SetVisible(false);
    data->AddView(shape);
    page->AddBand(new TfrBand(btPageFooter));
    // A second page left at its defaults, with one band that has no name or views, covers settings
    // that were not touched.
    r.AddPage()->AddBand(new TfrBand(btReportSummary));
}

// Saves, loads into an empty report and saves again. Equal bytes alone would not reveal a setting
// that the writer leaves out, since it would be missing both times, so the loaded objects are also
// checked one property at a time.
TEST(ReportFile, RoundTripKeepsEverySettingAndGivesTheSameBytes) {
    TfrReport a(nullptr);
    Fill(a);
    const QByteArray bytes = Saved(a);
    ASSERT_TRUE(bytes.startsWith("<?xml"));
    ASSERT_TRUE(bytes.contains("<QorvexReport version=\"1\""));

    TfrReport b(nullptr);
    Load(b, bytes);
    EXPECT_EQ(Saved(b), bytes);

    EXPECT_EQ(b.Title(), a.Title());
    ASSERT_EQ(b.PageCount(), 2);
    const TfrPage *page = b.Page(0);
    EXPECT_EQ(page->PaperWidth(), 148);
    EXPECT_EQ(page->PageWidth(), 210);
    EXPECT_EQ(page->Orientation(), poLandscape);
    EXPECT_EQ(page->BottomMargin(), 8);
    ASSERT_EQ(page->BandCount(), 4);
    EXPECT_EQ(page->Band(1)->BandType(), btGroupHeader);
    EXPECT_EQ(page->Band(1)->Condition(), QStringLiteral("[Orders.\"CUSTOMER\"]"));
    EXPECT_EQ(page->Band(2)->DataSet(), QStringLiteral("frDBDataSet1"));
    EXPECT_TRUE(page->Band(2)->Stretched());

    // The band was named PageHeader1; finding it in lower case shows that the lookup ignores case.
    // The cast yields null if the reader created another kind of view.
    auto *memo = dynamic_cast<TfrMemoView *>(page->FindBand(QStringLiteral("pageheader1"))->View(0));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->Text(), QStringLiteral("Страница [PAGE#] из [TOTALPAGES]\n  две строки \"в кавычках\" <&>"));
    EXPECT_EQ(memo->Alignment(), taCenter);
    EXPECT_EQ(memo->VAlignment(), vaBottom);
    EXPECT_FALSE(memo->WordWrap());
    EXPECT_TRUE(memo->Stretched());
    // The extra parentheses are required: the preprocessor does not treat braces as grouping, so
    // the comma inside them would otherwise split the macro's arguments.
    EXPECT_EQ(memo->Frame().Bits(), (TfrFrameSides{frLeft, frBottom}.Bits()));
    EXPECT_EQ(memo->FrameColor(), TColor(0x80000000u | 5));
    EXPECT_EQ(memo->Font()->Name(), QStringLiteral("Arial"));
    EXPECT_EQ(memo->Font()->Size(), 14);
    EXPECT_TRUE(memo->Font()->Style().Contains(fsItalic));

    auto *pic = dynamic_cast<TfrPictureView *>(page->Band(2)->View(0));
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->ImageData(), QByteArray("\x89PNG\r\n\x1a\n\0\0binary", 16));
    EXPECT_FALSE(pic->KeepAspect());
    EXPECT_NE(dynamic_cast<TfrLineView *>(page->Band(2)->View(1)), nullptr);
    auto *shape = dynamic_cast<TfrShapeView *>(page->Band(2)->View(2));
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->ShapeType(), skEllipse);
    EXPECT_FALSE(shape->Visible());
    // The variable was stored with a capital letter, so the lookup must fold case for Cyrillic as
    // well. What comes back is the expression text, not a computed sum.
    EXPECT_EQ(VarToStr(b.Dictionary()->Variables()->Variable(QStringLiteral("итого"))),
              QStringLiteral("SUM([Orders.\"AMOUNT\"])"));
}

// Each of these is refused with the pack's error, and the report loaded before stays as it was.
TEST(ReportFile, DamagedOrForeignDataRaisesAndKeepsTheReport) {
    // The cases fail at different stages: parsing, the root element and its version, the nesting
    // of elements, and finally attribute values. Several break off after valid pages or bands have
    // begun, which is where a half-built result could leak into the report.
    const struct {
        const char *What;
        QByteArray Bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"not xml", QByteArray("TPF0\x0bTfrReport\0\x01", 16)},
        {"another root", "<?xml version=\"1.0\"?><Report version=\"1\"/>"},
        {"no version", "<QorvexReport/>"},
        {"newer version", "<QorvexReport version=\"2\"/>"},
        {"cut off", "<QorvexReport version=\"1\"><Page><Band type=\"MasterData\">"},
        {"unknown element", "<QorvexReport version=\"1\"><Page><Bogus/></Page></QorvexReport>"},
        {"unknown view", "<QorvexReport version=\"1\"><Page><Band type=\"MasterData\"><Gauge/></Band></Page>"
                         "</QorvexReport>"},
        {"unknown band type", "<QorvexReport version=\"1\"><Page><Band type=\"Side\"/></Page></QorvexReport>"},
        {"bad number", "<QorvexReport version=\"1\"><Page paperWidth=\"wide\"/></QorvexReport>"},
        {"huge coordinate", "<QorvexReport version=\"1\"><Page><Band type=\"MasterData\"><Memo left=\"99999999999\"/>"
                            "</Band></Page></QorvexReport>"},
        {"margins beyond the paper", "<QorvexReport version=\"1\"><Page margins=\"200 0 20 0\"/></QorvexReport>"},
        {"paper too small for the page's own margins",
         "<QorvexReport version=\"1\"><Page paperWidth=\"15\"/></QorvexReport>"},
        {"bad picture data", "<QorvexReport version=\"1\"><Page><Band type=\"MasterData\"><Picture>@@@</Picture>"
                             "</Band></Page></QorvexReport>"},
        {"element inside a memo", "<QorvexReport version=\"1\"><Page><Band type=\"MasterData\"><Memo>a<b/></Memo>"
                                  "</Band></Page></QorvexReport>"},
        {"entity definitions", "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaa\">]>"
                               "<QorvexReport version=\"1\" title=\"&a;\"/>"},
        {"a second root", "<QorvexReport version=\"1\"/><QorvexReport version=\"1\"/>"},
    };
    TfrReport r(nullptr);
    Fill(r);
    // Taken once, before the loop, and the same report goes through all cases. If one case alters
    // it, the later ones fail too, so the first trace in the output points at the cause.
    const QByteArray before = Saved(r);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        try {
            Load(r, c.Bytes);
            // Reached only when the load did not throw. A non-fatal failure is used so that the
            // remaining cases still run.
            ADD_FAILURE() << "loaded";
        } catch (const EfrError &e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Не удалось прочитать отчет"))) << e.what();
        }
        EXPECT_EQ(Saved(r), before);
    }
}

// All 1001 pages are valid on their own, so it is their number that gets the file refused. The
// count of 0 afterwards shows that pages read before the refusal are not kept.
TEST(ReportFile, ReaderLimitsTheNumberOfPages) {
    QByteArray many = "<QorvexReport version=\"1\">";
    for (int i = 0; i < 1001; ++i)
        many += "<Page/>";
    many += "</QorvexReport>";
    TfrReport r(nullptr);
    EXPECT_THROW(Load(r, many), EfrError);
    EXPECT_EQ(r.PageCount(), 0);
}

// Gives each test its own temporary directory and replaces the dialogs with a recorder, so message
// boxes are answered at once with their default result and can be examined in Boxes.
class ReportFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        Previous = SetDialogAnswerHook([this](TDialogRequest &q) {
            Boxes.push_back(q);
            return q.DefaultResult;
        });
    }
    // The hook captures the fixture, so it has to be replaced before the fixture is destroyed.
    void TearDown() override { SetDialogAnswerHook(Previous); }
    QString Path(const char *Name) const { return Dir.filePath(QString::fromUtf8(Name)); }
    // The bytes of the file at Path; none when it cannot be read.
    static QByteArray FileBytes(const QString &Path) {
        QFile f(Path);
        // A file that cannot be opened and an empty one both give an empty array. Callers
        // therefore assert that the first snapshot is not empty before comparing against it.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir Dir;
    std::vector<TDialogRequest> Boxes;
    TDialogAnswerHook Previous;
};

// A missing file is reported by a box and a false result, whereas a damaged one raises an
// exception. In both cases the report loaded earlier stays.
TEST_F(ReportFiles, LoadFromFileOfAMissingFileWarnsAndReturnsFalse) {
    TfrReport r(nullptr);
    Fill(r);
    const QString path = Path("нет.xfr");
    EXPECT_FALSE(r.LoadFromFile(path));
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, QStringLiteral("Файл ") + path + QStringLiteral(" не найден"));
    EXPECT_EQ(Boxes[0].Caption, QStringLiteral("Загрузка отчета"));
    // The mask keeps the icon part of the message box flags and leaves the button bits out of the
    // comparison.
    EXPECT_EQ(Boxes[0].Flags & 0xF0, Cardinal(MB_ICONWARNING));
    EXPECT_EQ(r.PageCount(), 2);
}

TEST_F(ReportFiles, SaveThenLoadFromFile) {
    TfrReport a(nullptr);
    Fill(a);
    const QString path = Path("orders.xfr");
    a.SaveToFile(path);
    TfrReport b(nullptr);
    EXPECT_TRUE(b.LoadFromFile(path));
    EXPECT_TRUE(Boxes.empty());
    EXPECT_EQ(Saved(b), Saved(a));
    EXPECT_EQ(b.FileName(), path);
}

TEST_F(ReportFiles, ADamagedFileRaisesNamingItAndKeepsTheReport) {
    const QString path = Path("broken.xfr");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<QorvexReport version=\"1\"><Page>");
    // Closing flushes the bytes to disk before the report opens the same path.
    f.close();
    TfrReport r(nullptr);
    Fill(r);
    const QByteArray before = Saved(r);
    try {
        r.LoadFromFile(path);
        ADD_FAILURE() << "loaded";
    } catch (const EfrError &e) {
        EXPECT_TRUE(e.Message().contains(path)) << e.what();
    }
    EXPECT_EQ(Saved(r), before);
}

TEST_F(ReportFiles, AFailedSaveKeepsThePreviousFile) {
    const QString path = Path("kept.xfr");
    TfrReport a(nullptr);
    Fill(a);
    a.SaveToFile(path);
    const QByteArray before = FileBytes(path);
    ASSERT_FALSE(before.isEmpty());
    // The new template cannot be written whole: a file size limit (which binds root too) cuts the write short.
    a.SetTitle(QString(200000, QLatin1Char('x')));
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit small = previous;
    // The limit lies 100 bytes above the old file's size, far below what a title of 200000
    // characters needs, so the write fails part of the way through. Only the soft limit is
    // lowered, which lets the process raise it again afterwards.
    small.rlim_cur = rlim_t(before.size() + 100);
    // Exceeding the limit sends SIGXFSZ, whose default action ends the process. Ignoring it first
    // turns the overrun into an ordinary write error that the save can report.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool raised = false;
    try {
        a.SaveToFile(path);
    } catch (const EfrError &e) {
        raised = e.Message().contains(path);
    }
    // The limit and the signal handler are restored before anything is checked, so that the test's
    // own output is not subject to them. That is why the outcome was kept in a flag.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_TRUE(raised);
    EXPECT_EQ(FileBytes(path), before);
    // The directory must hold nothing but the old file, so a failed save may not leave a partial
    // or temporary file behind.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.xfr")});
}

// A text no file can hold, set by a program, is refused when saving, and the previous file stays.
TEST_F(ReportFiles, ATextTheFileCannotHoldIsRefusedAndThePreviousFileStays) {
    const QString path = Path("held.xfr");
    TfrReport a(nullptr);
    Fill(a);
    a.SaveToFile(path);
    const QByteArray before = FileBytes(path);
    ASSERT_FALSE(before.isEmpty());
    // XML 1.0 has no way to express the character U+0000, not even as a character reference, so
    // escaping cannot help and the save must refuse.
    a.SetTitle(QStringLiteral("до") + QChar(0) + QStringLiteral("после"));
    EXPECT_THROW(Saved(a), EfrError);
    EXPECT_THROW(a.SaveToFile(path), EfrError);
    EXPECT_EQ(FileBytes(path), before);
}

// A template kept in the form text goes out and comes back through the component's streaming.
TEST(ReportFormText, InnerTemplateRoundTripsAndForeignBytesComeBackUnchanged) {
    RegisterReportClasses();
    TfrReport a(nullptr);
    a.SetName(QStringLiteral("frReport1"));
    a.SetStoreInDFM(true);
    Fill(a);
    TMemoryStream s;
    s.WriteComponent(&a);
    s.SetPosition(0);
    TfrReport b(nullptr);
    s.ReadComponent(&b);
    EXPECT_TRUE(b.StoreInDFM());
    EXPECT_EQ(Saved(b), Saved(a));

    // Bytes another program wrote in the template's place: not read, written back as they were.
    QByteArray form = s.Bytes();
    const QByteArray inner = Saved(a);
    // Searching for the saved bytes also proves that the form carries the template exactly as
    // SaveToStream writes it.
    const qsizetype at = form.indexOf(inner);
    ASSERT_GE(at, 0);
    // The literal is split because a hex escape takes as many hex digits as follow, and the F
    // would become part of it. The length of 19 is explicit because the first byte is zero.
    QByteArray foreign("\x00\x01" "FRF2 other format", 19);
    // Padding to the length of the original template keeps the rest of the form data, including
    // any stored length, valid after the replacement.
    foreign = foreign.leftJustified(inner.size(), '\x7f');
    form.replace(at, inner.size(), foreign);
    TBytesStream in(form);
    TfrReport c(nullptr);
    in.ReadComponent(&c);
    EXPECT_EQ(c.PageCount(), 0);
    TMemoryStream out;
    out.WriteComponent(&c);
    EXPECT_EQ(out.Bytes(), form);

    // No pages and nothing foreign: no template is written at all.
    TfrReport d(nullptr);
    d.SetName(QStringLiteral("frReport1"));
    d.SetStoreInDFM(true);
    TMemoryStream empty;
    empty.WriteComponent(&d);
    EXPECT_EQ(empty.Bytes().indexOf("ReportForm"), -1);
}

} // namespace
