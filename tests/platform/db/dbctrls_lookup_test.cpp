// The lookup list and combo: the key of the data field chooses the list record, a choice writes the key back.
#include "platform/db/DB.h"
#include "platform/db/DBLookup.h"
#include "platform/db/MemDataSet.h"
#include "platform/vcl/Forms.h"

#include <gtest/gtest.h>
#include <memory>

inline void PrintTo(const QString &s, std::ostream *os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Two datasets play separate roles: orders is the data side whose CITY is edited, and cities is
// the list side that turns a code into a title.
struct LookupFixture : ::testing::Test {
    TForm *Form = nullptr;
    std::unique_ptr<TInMemoryDataSet> orders, cities;
    std::unique_ptr<TDataSource> ordersSrc, citiesSrc;

    void SetUp() override {
        EnsureQtApplication();
        Form = new TForm(nullptr, 0);
        Form->Show();
        cities = std::make_unique<TInMemoryDataSet>(nullptr);
        cities->FieldDefs().Add(QStringLiteral("CODE"), ftInteger);
        cities->FieldDefs().Add(QStringLiteral("TITLE"), ftString, 20);
        cities->Open();
        cities->AppendRecord({10, QStringLiteral("Казань")});
        cities->AppendRecord({20, QStringLiteral("Омск")});
        cities->AppendRecord({30, QStringLiteral("Тверь")});
        cities->First();
        orders = std::make_unique<TInMemoryDataSet>(nullptr);
        orders->FieldDefs().Add(QStringLiteral("ID"), ftInteger);
        orders->FieldDefs().Add(QStringLiteral("CITY"), ftInteger);
        orders->Open();
        orders->AppendRecord({1, 20});
        // No city has code 99, so record 2 tests a key without a list record.
        orders->AppendRecord({2, 99});
        orders->First();
        ordersSrc = std::make_unique<TDataSource>(nullptr);
        ordersSrc->SetDataSet(orders.get());
        citiesSrc = std::make_unique<TDataSource>(nullptr);
        citiesSrc->SetDataSet(cities.get());
    }
    // Only the form needs deleting by hand. The members follow in reverse order of declaration, so
    // the sources go before the datasets they point to.
    void TearDown() override { delete Form; }
    // Binds a lookup control of either class on both sides. CITY of the order is looked up in
    // CODE, and the TITLE of that city is shown, so 20 shows as "Омск".
    template <class C> C *Make() {
        auto *c = new C(Form);
        c->SetParent(Form);
        c->SetDataSource(ordersSrc.get());
        c->SetDataField(QStringLiteral("CITY"));
        c->SetListSource(citiesSrc.get());
        c->SetKeyField(QStringLiteral("CODE"));
        c->SetListField(QStringLiteral("TITLE"));
        return c;
    }
};

TEST_F(LookupFixture, ListBoxShowsTheKeysRecordAndWritesTheChosenKey) {
    auto *l = Make<TDBLookupListBox>();
    ASSERT_EQ(l->Items()->Count(), 3);
    EXPECT_EQ(l->KeyValue().toInt(), 20);
    EXPECT_EQ(l->SelectedText(), QStringLiteral("Омск"));
    // Filling the list means reading all three cities, yet the dataset must still be on its first
    // record afterwards.
    EXPECT_EQ(cities->FieldByName(QStringLiteral("CODE"))->AsInteger(), 10) << "the list keeps its position";
    orders->Next();
    EXPECT_EQ(l->ItemIndex(), -1) << "a key the list does not have";
    orders->First();
    // Index 2 is the third city, so the click writes its code 30 to the order and not its title.
    l->SetItemIndex(2);
    l->Click();
    EXPECT_EQ(orders->State(), dsEdit);
    orders->Post();
    EXPECT_EQ(orders->FieldByName(QStringLiteral("CITY"))->AsInteger(), 30);
    l->SetRowCount(4);
    EXPECT_EQ(l->RowCount(), 4);
}

TEST_F(LookupFixture, ComboFollowsKeyValueAndTheListDataSet) {
    auto *c = Make<TDBLookupComboBox>();
    EXPECT_EQ(c->SelectedText(), QStringLiteral("Омск"));
    // Without a data source the combo has no field to follow, and KeyValue alone selects the
    // record.
    c->SetDataSource(nullptr);
    c->SetKeyValue(30);
    EXPECT_EQ(c->SelectedText(), QStringLiteral("Тверь"));
    // The last city is the one selected, code 30. Posting its new title must refresh the text
    // already shown, while the key stays the same.
    cities->Last();
    cities->Edit();
    cities->FieldByName(QStringLiteral("TITLE"))->SetAsString(QStringLiteral("Тула"));
    cities->Post();
    EXPECT_EQ(c->SelectedText(), QStringLiteral("Тула"));
    c->SetItemIndex(0);
    c->Select();
    EXPECT_EQ(c->KeyValue().toInt(), 10) << "without a data field the choice only sets KeyValue";
    cities->Close();
    EXPECT_EQ(c->Items()->Count(), 0);
}

} // namespace
