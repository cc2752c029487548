// Report variables, the process-wide list and who owns a report's dictionary.
#include "platform/report/Report.h"

#include <gtest/gtest.h>

namespace {

TEST(ReportVariables, NamesIgnoreCaseAndAMissingNameIsAdded) {
    TfrVariables v;
    v.SetVariable(QStringLiteral("Сумма"), 10);
    // The second call finds the entry despite the different case and replaces its value; the
    // spelling first given, checked at the end, stays.
    v.SetVariable(QStringLiteral("СУММА"), 12);
    ASSERT_EQ(v.Count(), 1);
    EXPECT_EQ(v.IndexOf(QStringLiteral("сумма")), 0);
    EXPECT_EQ(v.Value(0).AsInteger(), 12);
    EXPECT_TRUE(v.Variable(QStringLiteral("нет")).IsEmpty());
    // Reading an unknown name gives an empty value and does not add an entry, unlike SetVariable.
    EXPECT_EQ(v.IndexOf(QStringLiteral("нет")), -1);
    v.Insert(0, QStringLiteral("Первая"));
    EXPECT_EQ(v.Name(0), QStringLiteral("Первая"));
    EXPECT_EQ(v.Count(), 2);
    // An index beyond the end appends: with two entries present, 99 becomes 2.
    v.Insert(99, QStringLiteral("Последняя"));
    EXPECT_EQ(v.Name(2), QStringLiteral("Последняя"));
    v.Delete(0);
    EXPECT_EQ(v.Name(0), QStringLiteral("Сумма"));
}

TEST(ReportVariables, ASortedListKeepsItsOrder) {
    TfrVariables v;
    for (const char *n : {"b", "C", "a"})
        v.SetVariable(QString::fromLatin1(n), 1);
    // Sorting ignores case, giving a, b, C; by character code C would come first.
    v.SetSorted(true);
    EXPECT_EQ(v.Name(0), QStringLiteral("a"));
    EXPECT_EQ(v.Name(2), QStringLiteral("C"));
    // The index is not honoured in a sorted list: bb lands between b and C, at 2 and not at 0.
    v.Insert(0, QStringLiteral("bb"));
    EXPECT_EQ(v.Name(2), QStringLiteral("bb"));
    // Renaming moves the entry as well: a becomes z and goes from the front to the end, leaving b,
    // bb, C, z.
    v.SetName(0, QStringLiteral("z"));
    EXPECT_EQ(v.Name(3), QStringLiteral("z"));
}

TEST(ReportVariables, IndexesOutOfRangeRaiseTheListError) {
    TfrVariables v;
    v.SetVariable(QStringLiteral("a"), 1);
    // Wrapping each call in a lambda delays it until EXPECT_THROW runs it. With one entry the
    // valid index is 0, so 1 is the first one past the end.
    const std::function<void()> calls[] = {
        [&] { v.Value(1); },   [&] { v.Value(-1); },   [&] { v.SetValue(1, 2); },
        [&] { v.Name(5); },    [&] { v.SetName(1, QStringLiteral("x")); },
        [&] { v.Delete(1); },
    };
    for (const auto &call : calls)
        EXPECT_THROW(call(), EListError);
    EXPECT_EQ(v.Count(), 1);
}

TEST(ReportVariables, TheProcessListCannotBeFreed) {
    TfrVariables *list = frVariables();
    list->SetVariable(QStringLiteral("Остаётся"), 1);
    EXPECT_THROW(list->Free(), Exception);
    EXPECT_EQ(frVariables(), list);
    EXPECT_EQ(list->Variable(QStringLiteral("Остаётся")).AsInteger(), 1);
    // The list outlives this test, so the entry is removed to keep it from other users of the same
    // list.
    list->Delete(list->IndexOf(QStringLiteral("Остаётся")));
}

TEST(ReportDictionary, AnAssignedDictionaryIsNotOwnedAndIsForgottenWhenFreed) {
    TfrReport r(nullptr);
    TfrDataDictionary *own = r.Dictionary();
    // Marks the report's own dictionary, so that the last check can tell that its contents
    // survived the time another one was assigned.
    own->Variables()->SetVariable(QStringLiteral("Своя"), QStringLiteral("1"));

    auto *shared = new TfrDataDictionary;
    {
        TfrReport other(nullptr);
        r.SetDictionary(shared);
        other.SetDictionary(shared);
        EXPECT_EQ(r.Dictionary(), shared);
    } // a report going away frees only its own dictionary
    // Reading shared here relies on the destructor of other having left it alive.
    EXPECT_TRUE(shared->Variables()->Count() == 0);
    // r still uses shared at this point, so freeing it must make r fall back to its own dictionary
    // instead of keeping a dangling pointer.
    shared->Free();
    EXPECT_EQ(r.Dictionary(), own);
    EXPECT_TRUE(r.Dictionary()->IsVariable(QStringLiteral("своя")));

    // Assigning nil gives the report its own again; the one it used lives on.
    auto *another = new TfrDataDictionary;
    r.SetDictionary(another);
    r.SetDictionary(nullptr);
    EXPECT_EQ(r.Dictionary(), own);
    // The report gave another up without freeing it, so the test has to.
    another->Free();
    EXPECT_EQ(r.Dictionary(), own);
}

} // namespace

namespace {

TEST(ReportComposite, HoldsReportsWithoutOwningThemAndForgetsFreedOnes) {
    auto *composite = new TfrCompositeReport(nullptr);
    auto *first = new TfrReport(nullptr);
    TfrReport second(nullptr);
    composite->AddReport(first);
    composite->AddReport(&second);
    composite->AddReport(first);
    composite->AddReport(composite);
    // Four calls leave two entries: a report already held and the composite itself are not added.
    ASSERT_EQ(composite->ReportCount(), 2);
    first->Free();
    // Freeing a held report takes it out of the list, and second moves down from index 1 to 0.
    ASSERT_EQ(composite->ReportCount(), 1);
    EXPECT_EQ(composite->Report(0), &second);
    EXPECT_THROW(composite->Report(1), EListError);
    // The composite going first leaves the report it held alive and free of notices to it.
    composite->Free();
    EXPECT_EQ(second.Dictionary()->Variables()->Count(), 0);
}

TEST(ReportComposite, ADerivedReportHasTheDictionaryOfAPlainOne) {
    TfrCompositeReport composite(nullptr);
    TfrDataDictionary shared;
    composite.SetDictionary(&shared);
    EXPECT_EQ(composite.Dictionary(), &shared);
    // shared is declared after composite and so is destroyed before it; this call detaches it
    // while both still exist.
    composite.SetDictionary(nullptr);
    EXPECT_NE(composite.Dictionary(), &shared);
}

} // namespace
