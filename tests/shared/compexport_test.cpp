/*
 * Checks the palette's class lists, which are functions from a position, counted from 1, to a
 * class, with null outside the list. One test looks lists up by page name and probes their bounds.
 * The others walk a list from 1 until null and compare the class names with the expected page, so
 * they depend on that null end to stop.
 */
#include "shared/CompExport.h"

#include <gtest/gtest.h>

TEST(CompExport, PagesAreFoundIgnoringCaseAndListsEndWithNil) {
    const char *pages[] = {"ATHERCLASS", "Standard", "additional", "Win32", "DataControl",
                           "FIBPlus",    "FASTREPORT", "ExControl", "dialogs"};
    for (const char *page : pages)
        EXPECT_NE(FindPaletteClassList(QString::fromLatin1(page)), nullptr) << page;
    // A null page name is no error: it finds nothing, just like a page that has no list.
    EXPECT_EQ(FindPaletteClassList(QString()), nullptr);
    EXPECT_EQ(FindPaletteClassList(QStringLiteral("Samples")), nullptr);
    // Comparing with the function's address shows that the lookup chose the right list, not merely
    // some list.
    EXPECT_EQ(FindPaletteClassList(QStringLiteral("STANDARD")), &GetStandardClass);

    for (TPaletteClassFunc fn : {&GetAtherClass, &GetStandardClass, &GetAdditionalClass, &GetWin32Class}) {
        // Counting starts at 1, so 0 is already outside the list and must give null like a
        // negative index.
        EXPECT_EQ(fn(0), nullptr);
        EXPECT_EQ(fn(-1), nullptr);
        int n = 1;
        // The cap keeps the loop finite if a list never ends: n would then stop at 100 and the
        // checks below would fail. Otherwise n stops at the first free position, one past the last
        // class.
        while (n <= 99 && fn(n))
            ++n;
        EXPECT_EQ(fn(n), nullptr);
        EXPECT_LT(n, 99);
    }
}

// Every list holds the classes the platform has, in the page's order: a subsequence of the whole page.
TEST(CompExport, CompletePagesHoldExactlyTheirClasses) {
    // Adjacent literals join into one string, so each piece but the last must end with a space;
    // without it two class names would run together and the comparison would fail.
    const struct {
        TPaletteClassFunc Fn;
        const char *Page;
    } pages[] = {
        {&GetAtherClass,
         "TAction TToolButton TField TStringField TWideStringField TGuidField TNumericField TIntegerField "
         "TSmallintField TLargeintField TWordField TAutoIncField TFloatField TCurrencyField TBCDField TBooleanField "
         "TDateTimeField TDateField TTimeField TBinaryField TBytesField TVarBytesField TBlobField TMemoField "
         "TGraphicField TObjectField TADTField TArrayField TDataSetField TReferenceField TVariantField "
         "TInterfaceField TIDispatchField TAggregateField TFIBStringField TFIBWideStringField TFIBGuidField "
         "TFIBIntegerField TFIBSmallIntField TFIBLargeIntField TFIBFloatField TFIBBCDField TFIBBooleanField "
         "TFIBDateTimeField TFIBDateField TFIBTimeField TFIBBlobField TFIBMemoField TFIBArrayField TTabSheet "
         "TWindowTileHorizontal TWindowTileVertical TWindowCascade"},
        {&GetStandardClass, "TMainMenu TPopupMenu TLabel TEdit TMemo TButton TCheckBox TRadioButton TListBox "
                            "TComboBox TScrollBar TGroupBox TRadioGroup TPanel TActionList"},
        {&GetWin32Class, "TTabControl TPageControl TImageList TRichEdit TTrackBar TProgressBar TUpDown THotKey "
                         "TAnimate TDateTimePicker TMonthCalendar TTreeView TListView THeaderControl TStatusBar "
                         "TToolBar TCoolBar TPageScroller TComboBoxEx"},
        {&GetDataControlClass, "TDataSource TDbf TDBEdit TDBText TDBCheckBox TDBComboBox TDBListBox TDBRadioGroup "
                               "TDBMemo TDBImage TDBNavigator TDBLookupListBox TDBLookupComboBox TDBRichEdit"},
        {&GetFIBPlusClass, "TpFIBDatabase TpFIBDataSet TpFIBTransaction TpFIBQuery TpFIBStoredProc "
                           "TpFIBUpdateObject TDataSetsContainer TpFibErrorHandler TpFIBScripter TFIBSQLLogger "
                           "TSIBfibEventAlerter"},
        {&GetFastReportClass, "TfrReport TfrCompositeReport TfrDBDataSet TfrUserDataset TfrOLEExcelExport "
                              "TfrRtfAdvExport TfrHTML2Export"},
    };
    // These pages are complete: each holds exactly the page's classes in its order.
    for (const auto &p : pages) {
        // Joining the names into one string checks content, order and count in one comparison: a
        // missing, extra or swapped class changes the text.
        QStringList got;
        for (int i = 1; p.Fn(i); ++i)
            got << p.Fn(i)->ClassName();
        EXPECT_EQ(got.join(QLatin1Char(' ')), QString::fromLatin1(p.Page));
    }
    // TActionList is the fifteenth and last name of the Standard page, which ties the positions to
    // counting from 1.
    EXPECT_EQ(GetStandardClass(15)->ClassName(), QStringLiteral("TActionList"));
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
    // Taking the first element needs a list that is not empty, so at least one class must have
    // been found.
    EXPECT_EQ(additional.first(), QStringLiteral("TBitBtn"));
    // indexOf gives -1 for an absent name, so these two lines speak about order alone; the
    // complete comparison in the next test shows that the names are present.
    EXPECT_LT(additional.indexOf(QStringLiteral("TStringGrid")), additional.indexOf(QStringLiteral("TDrawGrid")));
    EXPECT_LT(additional.indexOf(QStringLiteral("TBevel")), additional.indexOf(QStringLiteral("TScrollBox")));
    EXPECT_EQ(names(&GetAtherClass).last(), QStringLiteral("TWindowCascade"));
}

// The Additional and Win32 pages hold every class of the page, in its order.
TEST(CompExport, AdditionalAndWin32PagesAreComplete) {
    auto names = [](TPaletteClassFunc Fn) {
        QStringList l;
        for (int i = 1; Fn(i); ++i)
            l << Fn(i)->ClassName();
        return l.join(QLatin1Char(' '));
    };
    EXPECT_EQ(names(&GetAdditionalClass),
              QStringLiteral("TBitBtn TSpeedButton TMaskEdit TStringGrid TDrawGrid TImage TShape TBevel TScrollBox "
                             "TCheckListBox TSplitter TStaticText TControlBar TColorBox TChart"));
    // The same Win32 names stand in the table of CompletePagesHoldExactlyTheirClasses, so a change
    // to that page has to be made in both places.
    EXPECT_EQ(names(&GetWin32Class),
              QStringLiteral("TTabControl TPageControl TImageList TRichEdit TTrackBar TProgressBar TUpDown THotKey "
                             "TAnimate TDateTimePicker TMonthCalendar TTreeView TListView THeaderControl TStatusBar "
                             "TToolBar TCoolBar TPageScroller TComboBoxEx"));
}
