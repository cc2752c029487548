/*
 * Serves component classes page by page, so that a caller can walk a page by counting an index up
 * from 1 until it gets null. FindPaletteClassList turns a page name into the address of one
 * getter. The getter builds its list on the first call, keeps it in a function-local static and
 * passes it to At for the bounds check. The longer data lists come from builder functions in the
 * unnamed namespace. RegisterNonPaletteClasses stands apart from the lists and registers classes
 * that form texts need but no page offers.
 */
#include "shared/CompExport.h"

#include "controls/ExDBCtrls.h"
#include "controls/ExDDBGrid.h"
#include "controls/ExStdCtrls.h"
#include "controls/IntDBRadioGroup.h"

#include "platform/classes/Classes.h"
#include "platform/db/DBCtrls.h"
#include "platform/db/DBImage.h"
#include "platform/db/DBRichEdit.h"
#include "platform/db/DBLookup.h"
#include "platform/db/DataLinks.h"
#include "platform/dbf/Dbf.h"
#include "platform/db/Fields.h"
#include "platform/fib/FIBDataSet.h"
#include "platform/fib/FIBDataSetsContainer.h"
#include "platform/fib/FIBDatabase.h"
#include "platform/fib/FIBQuery.h"
#include "platform/fib/FIBSQLMonitor.h"
#include "platform/fib/SIBEventAlerter.h"
#include "platform/fib/pFIBErrorHandler.h"
#include "platform/fib/pFIBScripter.h"
#include "platform/fib/pFIBUpdateObject.h"
#include "platform/report/Report.h"
#include "platform/report/ReportData.h"
#include "platform/report/ReportExport.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Buttons.h"
#include "platform/chart/Chart.h"
#include "platform/vcl/CheckLst.h"
#include "platform/vcl/ColorBox.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ComCtrlsAnimate.h"
#include "platform/vcl/ComCtrlsCalendar.h"
#include "platform/vcl/ComCtrlsBars.h"
#include "platform/vcl/ComboBoxEx.h"
#include "platform/vcl/DialogsCommon.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ExtCtrlsShapes.h"
#include "platform/vcl/ExtCtrlsControlBar.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Mask.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/RichEdit.h"
#include "platform/chart/Series.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/WinActions.h"

#include <initializer_list>
#include <vector>

namespace {

// Each list holds, in the page's order, the classes of it that the platform provides.
TClass At(const std::vector<TClass> &List, int Index) {
    // The test is done on signed ints, so zero and negative values are turned away before the cast
    // to size_t could make them huge. With 15 classes, 1 gives the first, 15 the last, and 0 or 16
    // gives null.
    if (Index < 1 || Index > int(List.size()))
        return nullptr;
    return List[size_t(Index - 1)];
}

// These 32 classes form one unbroken run of the ATHERCLASS numbering. A class put in the middle
// moves the number of each class after it, including the FIB fields and window actions that
// GetAtherClass adds behind this run. The unnamed namespace makes the builder local, so the
// getters below use it and not the function of the same name in CompExportData.cpp.
std::vector<TClass> CompExportDataFieldClasses() {
    return {TField::ClassInfo(),         TStringField::ClassInfo(),    TWideStringField::ClassInfo(),
            TGuidField::ClassInfo(),     TNumericField::ClassInfo(),   TIntegerField::ClassInfo(),
            TSmallintField::ClassInfo(), TLargeintField::ClassInfo(),  TWordField::ClassInfo(),
            TAutoIncField::ClassInfo(),  TFloatField::ClassInfo(),     TCurrencyField::ClassInfo(),
            TBCDField::ClassInfo(),      TBooleanField::ClassInfo(),   TDateTimeField::ClassInfo(),
            TDateField::ClassInfo(),     TTimeField::ClassInfo(),      TBinaryField::ClassInfo(),
            TBytesField::ClassInfo(),    TVarBytesField::ClassInfo(),  TBlobField::ClassInfo(),
            TMemoField::ClassInfo(),     TGraphicField::ClassInfo(),   TObjectField::ClassInfo(),
            TADTField::ClassInfo(),      TArrayField::ClassInfo(),     TDataSetField::ClassInfo(),
            TReferenceField::ClassInfo(), TVariantField::ClassInfo(),  TInterfaceField::ClassInfo(),
            TIDispatchField::ClassInfo(), TAggregateField::ClassInfo()};
}

// The 15 classes follow straight after the dataset fields, so adding one shifts the four classes
// that GetAtherClass puts last.
std::vector<TClass> CompExportFIBFieldClasses() {
    return {TFIBStringField::ClassInfo(),   TFIBWideStringField::ClassInfo(), TFIBGuidField::ClassInfo(),
            TFIBIntegerField::ClassInfo(),  TFIBSmallIntField::ClassInfo(),   TFIBLargeIntField::ClassInfo(),
            TFIBFloatField::ClassInfo(),    TFIBBCDField::ClassInfo(),        TFIBBooleanField::ClassInfo(),
            TFIBDateTimeField::ClassInfo(), TFIBDateField::ClassInfo(),       TFIBTimeField::ClassInfo(),
            TFIBBlobField::ClassInfo(),     TFIBMemoField::ClassInfo(),       TFIBArrayField::ClassInfo()};
}

// With 14 classes the page answers indices 1 to 14, from TDataSource to TDBRichEdit. A class added
// at the end leaves the existing numbers as they are.
std::vector<TClass> CompExportDataControlClasses() {
    return {TDataSource::ClassInfo(),      TDbf::ClassInfo(),          TDBEdit::ClassInfo(),
            TDBText::ClassInfo(),          TDBCheckBox::ClassInfo(),   TDBComboBox::ClassInfo(),
            TDBListBox::ClassInfo(),       TDBRadioGroup::ClassInfo(), TDBMemo::ClassInfo(),
            TDBImage::ClassInfo(),         TDBNavigator::ClassInfo(),     TDBLookupListBox::ClassInfo(), TDBLookupComboBox::ClassInfo(),
            TDBRichEdit::ClassInfo()};
}

// The page has 11 entries. TDataSetsContainer is number 7, so the error handler, scripter, logger
// and event alerter are 8 to 11.
std::vector<TClass> CompExportFIBPlusClasses() {
    return {TpFIBDatabase::ClassInfo(),     TpFIBDataSet::ClassInfo(),      TpFIBTransaction::ClassInfo(),
            TpFIBQuery::ClassInfo(),        TpFIBStoredProc::ClassInfo(),   TpFIBUpdateObject::ClassInfo(),
            TDataSetsContainer::ClassInfo(), TpFibErrorHandler::ClassInfo(), TpFIBScripter::ClassInfo(),     TFIBSQLLogger::ClassInfo(),
            TSIBfibEventAlerter::ClassInfo()};
}

} // namespace

// Joins four runs into one numbering: 1 and 2 are the action and the tool button, 3 to 34 the
// dataset fields, 35 to 49 the FIB fields, and 50 to 53 the tab sheet and the window actions.
// Index 36, for example, is the second FIB field class, TFIBWideStringField.
TClass GetAtherClass(int Index) {
    // The lambda runs once, when the static is initialised on the first call. C++ makes that step
    // thread-safe, and later calls go straight to the lookup.
    static const std::vector<TClass> list = [] {
        std::vector<TClass> l{TAction::ClassInfo(), TToolButton::ClassInfo()};
        // The braced list keeps both temporary vectors alive until the loop ends, so the reference
        // stays valid while the elements are copied.
        for (const std::vector<TClass> &part : {CompExportDataFieldClasses(), CompExportFIBFieldClasses()})
            l.insert(l.end(), part.begin(), part.end());
        for (TClass c : {TTabSheet::ClassInfo(), TWindowTileHorizontal::ClassInfo(), TWindowTileVertical::ClassInfo(),
                         TWindowCascade::ClassInfo()})
            l.push_back(c);
        return l;
    }();
    return At(list, Index);
}

// Indices 1 to 15. The two menu classes are here, while TMenuItem has no number and is left to
// RegisterNonPaletteClasses.
TClass GetStandardClass(int Index) {
    static const std::vector<TClass> list = {
        TMainMenu::ClassInfo(),   TPopupMenu::ClassInfo(),  TLabel::ClassInfo(),       TEdit::ClassInfo(),
        TMemo::ClassInfo(),       TButton::ClassInfo(),     TCheckBox::ClassInfo(),    TRadioButton::ClassInfo(),
        TListBox::ClassInfo(),    TComboBox::ClassInfo(),   TScrollBar::ClassInfo(),   TGroupBox::ClassInfo(),
        TRadioGroup::ClassInfo(), TPanel::ClassInfo(),      TActionList::ClassInfo()};
    return At(list, Index);
}

// Indices 1 to 15, with TChart last; the series inside a chart are registered separately by
// RegisterChartClasses.
TClass GetAdditionalClass(int Index) {
    static const std::vector<TClass> list = {
        TBitBtn::ClassInfo(),    TSpeedButton::ClassInfo(),  TMaskEdit::ClassInfo(),   TStringGrid::ClassInfo(),
        TDrawGrid::ClassInfo(),  TImage::ClassInfo(),        TShape::ClassInfo(),      TBevel::ClassInfo(),
        TScrollBox::ClassInfo(), TCheckListBox::ClassInfo(), TSplitter::ClassInfo(),   TStaticText::ClassInfo(),
        TControlBar::ClassInfo(), TColorBox::ClassInfo(),    TChart::ClassInfo()};
    return At(list, Index);
}

// Indices 1 to 19, from TTabControl to TComboBoxEx.
TClass GetWin32Class(int Index) {
    static const std::vector<TClass> list = {
        TTabControl::ClassInfo(),     TPageControl::ClassInfo(),   TImageList::ClassInfo(),  TRichEdit::ClassInfo(),
        TTrackBar::ClassInfo(),       TProgressBar::ClassInfo(),   TUpDown::ClassInfo(),     THotKey::ClassInfo(),
        TAnimate::ClassInfo(),        TDateTimePicker::ClassInfo(), TMonthCalendar::ClassInfo(), TTreeView::ClassInfo(),
        TListView::ClassInfo(),       THeaderControl::ClassInfo(), TStatusBar::ClassInfo(),  TToolBar::ClassInfo(),
        TCoolBar::ClassInfo(),        TPageScroller::ClassInfo(),  TComboBoxEx::ClassInfo()};
    return At(list, Index);
}

TClass GetDataControlClass(int Index) {
    static const std::vector<TClass> list = CompExportDataControlClasses();
    return At(list, Index);
}

TClass GetFIBPlusClass(int Index) {
    static const std::vector<TClass> list = CompExportFIBPlusClasses();
    return At(list, Index);
}

// Reports are 1 and 2, their datasets 3 and 4, and the export filters 5 to 7.
TClass GetFastReportClass(int Index) {
    static const std::vector<TClass> list = {TfrReport::ClassInfo(),         TfrCompositeReport::ClassInfo(),
                                             TfrDBDataSet::ClassInfo(),      TfrUserDataset::ClassInfo(),
                                             TfrOLEExcelExport::ClassInfo(), TfrRtfAdvExport::ClassInfo(),
                                             TfrHTML2Export::ClassInfo()};
    return At(list, Index);
}
TClass GetExControlClass(int Index) {
    static const std::vector<TClass> list = {TExEdit::ClassInfo(), TButtonEdit::ClassInfo(), TButtonDBEdit::ClassInfo(),
                                             TExDDBGrid::ClassInfo(), TIntDBRadioGroup::ClassInfo()};
    return At(list, Index);
}
TClass GetDialogsClass(int Index) {
    static const std::vector<TClass> list = {
        TOpenDialog::ClassInfo(),  TSaveDialog::ClassInfo(),         TOpenPictureDialog::ClassInfo(),
        TSavePictureDialog::ClassInfo(), TFontDialog::ClassInfo(),   TColorDialog::ClassInfo(),
        TPrintDialog::ClassInfo(), TPrinterSetupDialog::ClassInfo(), TFindDialog::ClassInfo(),
        TReplaceDialog::ClassInfo(), TPageSetupDialog::ClassInfo()};
    return At(list, Index);
}

// The result is a getter still to be called with an index: "win32" gives GetWin32Class, and
// calling that with 1 gives TTabControl. A caller has to test for null before making that call.
TPaletteClassFunc FindPaletteClassList(const QString &PageName) {
    struct Page {
        const char *Name;
        TPaletteClassFunc Fn;
    };
    // A new page needs an entry here besides its getter, or it cannot be found by name.
    static const Page pages[] = {
        {"ATHERCLASS", GetAtherClass},   {"STANDARD", GetStandardClass},       {"ADDITIONAL", GetAdditionalClass},
        {"WIN32", GetWin32Class},        {"DATACONTROL", GetDataControlClass}, {"FIBPLUS", GetFIBPlusClass},
        {"FastReport", GetFastReportClass}, {"ExControl", GetExControlClass},  {"Dialogs", GetDialogsClass},
    };
    for (const Page &p : pages)
        if (CompareText(PageName, QLatin1String(p.Name)) == 0)
            return p.Fn;
    return nullptr;
}

// Has to run before a form text holding one of these classes is read, since walking the pages and
// registering what they return would leave these classes out.
void RegisterNonPaletteClasses() {
    RegisterClasses({TForm::ClassInfo(), TDataModule::ClassInfo(), TMenuItem::ClassInfo()});
    // Chart series are written inside their chart in form texts but have no palette button of their own.
    RegisterChartClasses();
    // So is the report pack's FIBPlus query, a report dataset of its own.
    RegisterClass(TfrFIBQuery::ClassInfo());
}
