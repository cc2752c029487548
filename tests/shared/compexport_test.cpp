#include "shared/CompExport.h"

#include <gtest/gtest.h>

TEST(CompExport, PagesAreFoundIgnoringCaseAndListsEndWithNil) {
    const char *pages[] = {"ATHERCLASS", "Standard", "additional", "Win32", "DataControl",
                           "FIBPlus",    "FASTREPORT", "ExControl", "dialogs"};
    for (const char *page : pages)
        EXPECT_NE(FindPaletteClassList(QString::fromLatin1(page)), nullptr) << page;
    EXPECT_EQ(FindPaletteClassList(QString()), nullptr);
    EXPECT_EQ(FindPaletteClassList(QStringLiteral("Samples")), nullptr);
    EXPECT_EQ(FindPaletteClassList(QStringLiteral("STANDARD")), &GetStandardClass);

    for (TPaletteClassFunc fn : {&GetAtherClass, &GetStandardClass, &GetAdditionalClass, &GetWin32Class}) {
        EXPECT_EQ(fn(0), nullptr);
        EXPECT_EQ(fn(-1), nullptr);
        int n = 1;
        while (n <= 99 && fn(n))
            ++n;
        EXPECT_EQ(fn(n), nullptr);
        EXPECT_LT(n, 99);
    }
}

TEST(CompExport, ListsKeepThePageOrder) {
    EXPECT_EQ(GetAtherClass(1)->ClassName(), QStringLiteral("TAction"));
    EXPECT_EQ(GetAtherClass(2)->ClassName(), QStringLiteral("TField"));
    EXPECT_EQ(GetStandardClass(1)->ClassName(), QStringLiteral("TMainMenu"));
    EXPECT_EQ(GetStandardClass(3)->ClassName(), QStringLiteral("TLabel"));
    EXPECT_EQ(GetStandardClass(6)->ClassName(), QStringLiteral("TButton"));
    QStringList standard;
    for (int i = 1; GetStandardClass(i); ++i)
        standard << GetStandardClass(i)->ClassName();
    EXPECT_EQ(standard.last(), QStringLiteral("TActionList"));
}
