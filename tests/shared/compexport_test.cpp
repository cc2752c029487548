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

TEST(CompExport, AdditionalAndDialogsPagesInTheirOrder) {
    auto names = [](TPaletteClassFunc Fn) {
        QStringList l;
        for (int i = 1; Fn(i); ++i)
            l << Fn(i)->ClassName();
        return l;
    };
    EXPECT_EQ(names(&GetDialogsClass).join(QLatin1Char(' ')),
              QStringLiteral("TOpenDialog TSaveDialog TOpenPictureDialog TSavePictureDialog TFontDialog TColorDialog "
                             "TPrintDialog TPrinterSetupDialog TFindDialog TReplaceDialog TPageSetupDialog"));
    const QStringList additional = names(&GetAdditionalClass);
    EXPECT_EQ(additional.first(), QStringLiteral("TBitBtn"));
    EXPECT_LT(additional.indexOf(QStringLiteral("TStringGrid")), additional.indexOf(QStringLiteral("TDrawGrid")));
    EXPECT_LT(additional.indexOf(QStringLiteral("TBevel")), additional.indexOf(QStringLiteral("TScrollBox")));
    EXPECT_EQ(names(&GetAtherClass).last(), QStringLiteral("TWindowCascade"));
}
