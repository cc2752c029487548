// Filter expressions on the dataset layer: what a text lets through, its options, errors, Find* navigation.
#include "platform/db/DB.h"
#include "platform/db/MemDataSet.h"
#include "platform/rtl/DateUtils.h"

#include <QDate>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Runs filter texts against five fixed in-memory records and checks which IDs stay visible. The
// fixture builds a new dataset for each test; Filtered installs options and a text, switches
// filtering on and returns what Ids collects on a walk from First to Eof. Both helpers move the
// cursor of the shared dataset, so a test that cares about the current record reads it before
// calling them. Later tests call the dataset directly to check rejected texts, a closed dataset,
// Find navigation and a deleted field object.
TDateTime Day(int y, int m, int d) { return EncodeDate(Word(y), Word(m), Word(d)); }

// The expected ID lists lean on the gaps in these rows: record 3 has no AMOUNT and no LAST NAME,
// record 4 has no NAME, BORN or ACTIVE. Changing a row means rechecking the whole table of cases.
class FilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ds = std::make_unique<TInMemoryDataSet>(nullptr);
        ds->SetName(QStringLiteral("People"));
        ds->FieldDefs().Add(QStringLiteral("ID"), ftInteger);
        ds->FieldDefs().Add(QStringLiteral("NAME"), ftString, 30);
        ds->FieldDefs().Add(QStringLiteral("AMOUNT"), ftFloat);
        ds->FieldDefs().Add(QStringLiteral("BORN"), ftDate);
        ds->FieldDefs().Add(QStringLiteral("ACTIVE"), ftBoolean);
        ds->FieldDefs().Add(QStringLiteral("LAST NAME"), ftString, 30);
        ds->Open();
        // Values are matched to fields by position, so they follow the order of the definitions
        // above.
        ds->AppendRecord({1, QStringLiteral("Smith"), 10.5, Day(1980, 1, 15), true, QStringLiteral("Иванов")});
        ds->AppendRecord({2, QStringLiteral("smithers"), 20.0, Day(1990, 6, 1), false, QStringLiteral("Петров")});
        ds->AppendRecord({3, QStringLiteral("Jones"), QVariant(), Day(2000, 12, 31), true, QVariant()});
        ds->AppendRecord({4, QVariant(), 5.0, QVariant(), QVariant(), QStringLiteral("O'Brien")});
        ds->AppendRecord({5, QStringLiteral("Brown"), 100.0, Day(1975, 3, 3), false, QStringLiteral("Smith")});
        // Appending leaves the cursor at the end; tests that navigate without rewinding count on
        // starting at ID 1.
        ds->First();
    }
    // The IDs the dataset shows, in order.
    QList<int> Ids() {
        QList<int> out;
        ds->First();
        while (!ds->Eof()) {
            out << ds->FieldByName(QStringLiteral("ID"))->AsInteger();
            ds->Next();
        }
        return out;
    }
    QList<int> Filtered(const QString &text, TFilterOptions options = TFilterOptions()) {
        // Filtering goes off first because a change of text takes effect at once on a filtered
        // dataset. This way the previous text is not run under the new options.
        ds->SetFiltered(false);
        ds->SetFilterOptions(options);
        ds->SetFilter(text);
        ds->SetFiltered(true);
        return Ids();
    }
    std::unique_ptr<TInMemoryDataSet> ds;
};

} // namespace

TEST_F(FilterTest, ExpressionsSelectTheRightRecords) {
    // A NULL operand drops a record from a comparison and from its opposite: NAME <> 'S*' gives 2,
    // 3 and 5, since 'Smith' matches the pattern, 'smithers' differs in case and record 4 has no
    // name. Comparing with the word NULL acts as IS NULL instead. NOT binds looser than a
    // comparison but tighter than AND: NOT ID > 2 leaves 1 and 2, then ID <> 1 leaves 2.
    const struct {
        const char *Text;
        QList<int> Expected;
        TFilterOptions Options;
    } cases[] = {
        {"ID = 3", {3}, {}},
        {"ID <> 3", {1, 2, 4, 5}, {}},
        {"ID >= 2 AND ID < 4", {2, 3}, {}},
        {"ID = 1 OR ID = 5", {1, 5}, {}},
        {"NOT (ID > 2)", {1, 2}, {}},
        {"NOT ID > 2 AND ID <> 1", {2}, {}},
        {"ID = 1 OR ID = 2 AND ID = 3", {1}, {}}, // AND binds tighter than OR
        {"AMOUNT > 10", {1, 2, 5}, {}},          // NULL amount is not greater than anything
        {"AMOUNT IS NULL", {3}, {}},
        {"AMOUNT IS NOT NULL", {1, 2, 4, 5}, {}},
        {"NAME = NULL", {4}, {}},
        {"NAME <> NULL", {1, 2, 3, 5}, {}},
        {"NOT (AMOUNT > 10)", {4}, {}}, // unknown stays unknown under NOT
        {"NAME = 'Smith'", {1}, {}},
        {"NAME = 'smith'", {1}, {foCaseInsensitive}},
        {"NAME = 'Smi*'", {1}, {}},
        {"NAME = 'smi*'", {1, 2}, {foCaseInsensitive}},
        {"NAME = 'Smi*'", {}, {foNoPartialCompare}},
        {"NAME <> 'S*'", {2, 3, 5}, {}},
        {"NAME LIKE '%o%'", {3, 5}, {}},
        {"NAME LIKE '_mith%'", {1, 2}, {}},
        {"NAME NOT LIKE 'S%'", {2, 3, 5}, {}},
        {"NAME > 'K'", {1, 2}, {}},
        {"[LAST NAME] = 'Иванов'", {1}, {}},
        {"[LAST NAME] = 'O''Brien'", {4}, {}},
        {"[LAST NAME] = \"Smith\"", {5}, {}},
        {"BORN > '1985-01-01'", {2, 3}, {}},
        {"BORN = '1980-01-15'", {1}, {}},
        {"BORN < '15.01.1980'", {5}, {}},
        {"ACTIVE = TRUE", {1, 3}, {}},
        {"ACTIVE = 'False'", {2, 5}, {}},
        {"AMOUNT * 2 > 30", {2, 5}, {}},
        {"AMOUNT + 1 = 6", {4}, {}},
        {"ID IN (2, 4, 9)", {2, 4}, {}},
        {"ID NOT IN (2, 4)", {1, 3, 5}, {}},
        {"UPPER(NAME) = 'SMITHERS'", {2}, {}},
        {"id = 2", {2}, {}}, // field names are case-insensitive
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        // The texts hold Cyrillic literals, so they are decoded as UTF-8.
        EXPECT_EQ(Filtered(QString::fromUtf8(c.Text), c.Options), c.Expected);
    }
}

TEST_F(FilterTest, FilterTextAndOnFilterRecordBothDecide) {
    ds->OnFilterRecord = [](TDataSet *d, bool &accept) {
        accept = d->FieldByName(QStringLiteral("ID"))->AsInteger() % 2 == 1;
    };
    // The text keeps 1, 2, 4 and 5, and the handler then keeps the odd ones. With an empty text
    // the handler decides alone, and with filtering off neither applies.
    EXPECT_EQ(Filtered(QStringLiteral("AMOUNT IS NOT NULL")), (QList<int>{1, 5}));
    EXPECT_EQ(Filtered(QString()), (QList<int>{1, 3, 5}));
    ds->SetFiltered(false);
    EXPECT_EQ(Ids(), (QList<int>{1, 2, 3, 4, 5}));
}

TEST_F(FilterTest, ChangingTheTextWhileFilteredRefetches) {
    Filtered(QStringLiteral("ID > 3"));
    ds->SetFilter(QStringLiteral("ID < 3"));
    // Read before Ids rewinds: the earlier walk ended at Eof, so standing on ID 1 shows that
    // SetFilter itself refetched and moved to the first match.
    EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), 1);
    EXPECT_EQ(Ids(), (QList<int>{1, 2}));
    ds->SetFilterOptions(TFilterOptions{foCaseInsensitive});
    // Matches 'Jones' only because the case option, set while the former text was still active,
    // also holds for the new text.
    ds->SetFilter(QStringLiteral("NAME = 'JONES'"));
    EXPECT_EQ(Ids(), (QList<int>{3}));
}

TEST_F(FilterTest, BadTextRaisesAndLeavesTheFilterAsItWas) {
    Filtered(QStringLiteral("ID > 3"));
    // Covers an expression cut short, an unclosed quote, bracket and parenthesis, an unknown
    // field, leftover words, an unknown operator, a literal that is no date, and NOT without LIKE
    // or IN.
    const char *bad[] = {"ID >", "NAME = 'open", "[NAME = 1", "NOPE = 1", "ID = 1 ID", "(ID = 1", "ID # 2",
                         "BORN = 'not a date'", "NAME NOT = 1"};
    for (const char *text : bad) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ds->SetFilter(QString::fromUtf8(text)), EDatabaseError);
        EXPECT_EQ(ds->Filter(), QStringLiteral("ID > 3"));
        // The text alone could be restored while the working filter was lost, so the records are
        // walked again too.
        EXPECT_EQ(Ids(), (QList<int>{4, 5}));
    }
    try {
        ds->SetFilter(QStringLiteral("NOPE = 1"));
    } catch (EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("People: Field 'NOPE' not found"));
    }
}

TEST_F(FilterTest, BadTextKeepsAClosedDataSetClosed) {
    ds->Close();
    // While the dataset is closed the text is stored unchecked, so this incomplete expression
    // raises nothing yet.
    ds->SetFilter(QStringLiteral("ID ="));
    ds->SetFiltered(true); // closed: checked when it opens
    EXPECT_THROW(ds->Open(), EDatabaseError);
    EXPECT_FALSE(ds->Active());
    ds->SetFilter(QStringLiteral("ID = 2"));
    // Filtered is still on from before the failed Open, so the corrected text applies as soon as
    // the dataset opens.
    ds->Open();
    EXPECT_EQ(Ids(), (QList<int>{2}));
}

TEST_F(FilterTest, FindMovesOverMatchingRecordsWhetherFilteredOrNot) {
    ds->SetFilter(QStringLiteral("AMOUNT >= 10"));
    ASSERT_FALSE(ds->Filtered());
    // The field object reads whatever record is current, so one pointer serves after every move
    // below.
    TField *id = ds->FieldByName(QStringLiteral("ID"));
    ASSERT_TRUE(ds->FindFirst());
    EXPECT_EQ(id->AsInteger(), 1);
    ASSERT_TRUE(ds->FindNext());
    EXPECT_EQ(id->AsInteger(), 2);
    ASSERT_TRUE(ds->FindNext());
    EXPECT_EQ(id->AsInteger(), 5);
    EXPECT_FALSE(ds->FindNext());
    EXPECT_FALSE(ds->Found());
    EXPECT_EQ(id->AsInteger(), 5); // stays on the last match
    ASSERT_TRUE(ds->FindPrior());
    EXPECT_EQ(id->AsInteger(), 2);
    ASSERT_TRUE(ds->FindLast());
    EXPECT_EQ(id->AsInteger(), 5);
    // Not filtered: plain navigation still sees every record.
    ds->Prior();
    // Record 4 has an AMOUNT of 5.0 and fails the text, so landing on it proves that Prior ignores
    // the unapplied filter.
    EXPECT_EQ(id->AsInteger(), 4);
    EXPECT_EQ(Ids(), (QList<int>{1, 2, 3, 4, 5}));
    ds->SetFilter(QStringLiteral("NAME = 'Nobody'"));
    ds->Last();
    EXPECT_FALSE(ds->FindFirst());
    // A search without a match leaves the cursor where it was, here on the last record.
    EXPECT_EQ(id->AsInteger(), 5);
}

TEST_F(FilterTest, FindOnAUnidirectionalDataSetGoesForwardOnly) {
    ds->SetUnidirectionalMode(true);
    ds->SetFilter(QStringLiteral("ID > 2"));
    EXPECT_TRUE(ds->FindNext());
    // The search starts from record 1 and passes over 2. Going back would need records already
    // left behind, so the backward searches raise.
    EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), 3);
    EXPECT_THROW(ds->FindPrior(), EDatabaseError);
    EXPECT_THROW(ds->FindLast(), EDatabaseError);
}

TEST_F(FilterTest, AFieldFreedWhileFilteredIsNotUsedAgain) {
    ds->Close();
    auto *id = new TIntegerField(ds.get());
    id->SetFieldName(QStringLiteral("ID"));
    id->SetDataSet(ds.get());
    auto *name = new TStringField(ds.get());
    name->SetFieldName(QStringLiteral("NAME"));
    name->SetSize(30);
    name->SetDataSet(ds.get());
    // The text refers to both attached fields: 'Jones' brings in ID 3 and the second condition ID
    // 1. With NAME deleted, the text can no longer be resolved and First must raise.
    ds->SetFilter(QStringLiteral("NAME = 'Jones' OR ID = 1"));
    ds->SetFiltered(true);
    ds->Open();
    EXPECT_EQ(Ids(), (QList<int>{1, 3}));
    delete name; // the filter names it: refetching must not reach the freed field
    EXPECT_THROW(ds->First(), EDatabaseError);
}
