/*
 * Checks a breakpoint list that toggling adds line numbers to or removes them from, and the text
 * line that carries one module's breakpoints from designer to engine. The list tests compare whole
 * contents, because entries keep the order of adding and Items, Delete and IndexOf work on
 * positions. The line tests take each direction separately: writing adds an offset, while parsing
 * returns plain numbers that are then toggled into a list.
 */
#include "shared/BreakPointsList.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

namespace {

std::vector<Integer> Entries(const TBreakPointsList &L) {
    std::vector<Integer> v;
    for (Integer i = 0; i < L.Count(); ++i)
        v.push_back(L.Items(i));
    return v;
}

TEST(BreakPointsList, ToggleFindContainsClear) {
    TBreakPointsList L;
    EXPECT_EQ(L.IndexOf(3), -1);
    L.Toggle(5);
    L.Toggle(2);
    L.Toggle(9);
    EXPECT_EQ(Entries(L), (std::vector<Integer>{5, 2, 9})); // order of adding, not sorted
    EXPECT_EQ(L.IndexOf(9), 2);
    EXPECT_TRUE(L.Contains(2));
    L.Toggle(2);
    EXPECT_FALSE(L.Contains(2));
    EXPECT_EQ(Entries(L), (std::vector<Integer>{5, 9}));
    L.Delete(0);
    EXPECT_EQ(Entries(L), (std::vector<Integer>{9}));
    L.Clear();
    EXPECT_EQ(L.Count(), 0);
}

TEST(BreakPointsList, ToggleTwiceLeavesEmpty) {
    TBreakPointsList L;
    L.Toggle(5);
    L.Toggle(5);
    EXPECT_EQ(L.Count(), 0);
}

TEST(BreakPointsList, ShiftMovesEntriesFromALine) {
    TBreakPointsList L;
    for (Integer n : {3, 10, 12})
        L.Toggle(n);
    // The start line itself moves: 10 becomes 9 and 12 becomes 11, while 3 lies before it and
    // stays.
    L.Shift(10, -1);
    EXPECT_EQ(Entries(L), (std::vector<Integer>{3, 9, 11}));
    L.Shift(0, -2); // may make entries equal: 1, 7, 9
    // 7 becomes 1 and 9 becomes 3, so 1 is held twice: Shift does not merge equal entries, and
    // IndexOf reports the first.
    L.Shift(7, -6);
    EXPECT_EQ(Entries(L), (std::vector<Integer>{1, 1, 3}));
    EXPECT_EQ(L.IndexOf(1), 0);
}

TEST(BreakPointsList, BadIndexRaises) {
    TBreakPointsList L;
    EXPECT_THROW(L.Items(0), EListError);
    EXPECT_THROW(L.Delete(-1), EListError);
}

TEST(BreakPointsFile, DesignerWritesOneBasedLines) {
    TBreakPointsList L;
    L.Toggle(4);
    L.Toggle(0);
    EXPECT_EQ(BreakPointsFile::ModuleLine(QStringLiteral("Unit1"), L, 1), QStringLiteral("Unit1:5,1"));
    TBreakPointsList empty;
    EXPECT_TRUE(BreakPointsFile::ModuleLine(QStringLiteral("Unit1"), empty, 1).isEmpty());
}

TEST(BreakPointsFile, EngineSplitsAtLastColonAndToggles) {
    struct Case {
        const char *Line;
        bool Ok;
        const char *Module;
        std::vector<Integer> List;
    };
    const Case cases[] = {
        {"Unit1:5,1", true, "Unit1", {5, 1}},
        {"A:B:7", true, "A:B", {7}},
        {"Unit1:3,4,3", true, "Unit1", {4}}, // a number given twice cancels itself
        {"Unit1:", true, "Unit1", {}},
        {"Unit1:2,x,8", true, "Unit1", {2, 8}},
        {"no colon", false, "", {}},
    };
    for (const Case &c : cases) {
        QString module;
        std::vector<Integer> numbers;
        ASSERT_EQ(BreakPointsFile::ParseLine(QString::fromUtf8(c.Line), module, numbers), c.Ok) << c.Line;
        if (!c.Ok)
            continue;
        EXPECT_EQ(module, QString::fromUtf8(c.Module)) << c.Line;
        TBreakPointsList L;
        // 99 is in no expected list, so ApplyNumbers must drop the old entries before toggling the
        // new ones.
        L.Toggle(99);
        BreakPointsFile::ApplyNumbers(L, numbers);
        EXPECT_EQ(Entries(L), c.List) << c.Line;
    }
}

} // namespace
