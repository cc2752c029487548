// The data-aware rich edit: RTF and plain memo values shown, AutoDisplay, an edit posted back as RTF or text.
#include "platform/db/DB.h"
#include "platform/db/DBRichEdit.h"
#include "platform/db/MemDataSet.h"
#include "platform/vcl/Forms.h"

#include <gtest/gtest.h>
#include <memory>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

struct DBRichEditFixture : ::testing::Test {
    TForm *Form = nullptr;
    std::unique_ptr<TInMemoryDataSet> ds;
    std::unique_ptr<TDataSource> src;
    TDBRichEdit *Edit = nullptr;

    void SetUp() override {
        EnsureQtApplication();
        Form = new TForm(nullptr, 0);
        ds = std::make_unique<TInMemoryDataSet>(nullptr);
        ds->FieldDefs().Add(QStringLiteral("ID"), ftInteger);
        ds->FieldDefs().Add(QStringLiteral("DOC"), ftBlob);
        ds->Open();
        // The three rows are an RTF document, plain words without an RTF header, and NULL. The
        // control has to tell the first two apart by content, since both come from the same blob
        // field.
        ds->AppendRecord({1, QByteArray("{\\rtf1\\ansi {\\b Bold} text\\par}")});
        ds->AppendRecord({2, QByteArray("just words")});
        ds->AppendRecord({3, QVariant()});
        ds->First();
        src = std::make_unique<TDataSource>(nullptr);
        src->SetDataSet(ds.get());
        Edit = new TDBRichEdit(Form);
        Edit->SetParent(Form);
        Edit->SetDataSource(src.get());
        Edit->SetDataField(QStringLiteral("DOC"));
    }
    void TearDown() override {
        delete Form;
        src.reset();
        ds.reset();
    }
    // Trimmed because a rich text may end with a line break that is not part of the words being
    // compared.
    QString Shown() const { return Edit->Lines()->Text().trimmed(); }
};

} // namespace

TEST_F(DBRichEditFixture, ShowsRtfAndPlainValues) {
    EXPECT_EQ(Shown(), QStringLiteral("Bold text"));
    ds->Next();
    EXPECT_EQ(Shown(), QStringLiteral("just words"));
    ds->Next();
    EXPECT_EQ(Shown(), QString());
    Edit->SetAutoDisplay(false);
    ds->First();
    // With AutoDisplay off the field name in parentheses stands in for the document until LoadMemo
    // is called.
    EXPECT_EQ(Shown(), QStringLiteral("(DOC)"));
    Edit->LoadMemo();
    EXPECT_EQ(Shown(), QStringLiteral("Bold text"));
}

TEST_F(DBRichEditFixture, AnEditIsPostedAsRtfOrAsPlainText) {
    ds->Edit();
    Edit->Lines()->SetText(QStringLiteral("Новый текст"));
    // The text was set from code and not typed, so the test marks the link as modified itself.
    // That tells Post there is something to collect from the control.
    Edit->DataLink()->Modified();
    ds->Post();
    const QByteArray stored = ds->FieldByName(QStringLiteral("DOC"))->Value().toByteArray();
    EXPECT_TRUE(stored.startsWith("{\\rtf"));
    // Leaving the record and returning reads the stored RTF back, which shows that the Cyrillic
    // letters survive both writing and parsing.
    ds->Next();
    ds->Prior();
    EXPECT_EQ(Shown(), QStringLiteral("Новый текст"));

    // From here the same steps must store the bare text. The field is read directly this time,
    // since the control would show "plain" for either format.
    Edit->SetPlainText(true);
    ds->Edit();
    Edit->Lines()->SetText(QStringLiteral("plain"));
    Edit->DataLink()->Modified();
    ds->Post();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("DOC"))->AsString().trimmed(), QStringLiteral("plain"));
}
