// The control set's grid unit and the class library's grid unit in one source: their like-named types and option
// names stay apart.
#include "controls/ExGrids.h"
#include "platform/vcl/ComCtrlsAnimate.h"
#include "platform/vcl/ComCtrlsCalendar.h"
#include "platform/vcl/ComCtrlsBars.h"
#include "platform/vcl/DialogsCommon.h"
#include "platform/vcl/ExtCtrlsShapes.h"
#include "platform/vcl/ExtCtrlsControlBar.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Grids.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace {
// Compares the coordinate and editor types of the two grid units at compile time, then creates a
// grid from each and sets an option through that unit's own set type. A second test goes through a
// table of class records and compares the unit name each one reports. There is no using directive
// for ExGrids here, so its like-named types and options need the qualifier.
class TBothGrid : public TExCustomGrid {
public:
    using TExCustomGrid::TExCustomGrid;
    void DrawCell(Integer, Integer, TRect, ExGrids::TGridDrawState) override {}
};
} // namespace

TEST(GridUnits, BothGridUnitsCompileSideBySide) {
    static_assert(!std::is_same_v<ExGrids::TGridCoord, ::TGridCoord>);
    static_assert(!std::is_same_v<ExGrids::TInplaceEdit, Grids::TInplaceEdit>);
    TStringGrid plain(nullptr);
    TBothGrid own(nullptr);
    // Unqualified, TGridOptions and goEditing mean the class library's; ExGrids names leaking into
    // the global scope would disturb this line.
    plain.SetOptions(plain.Options() + TGridOptions{goEditing});
    own.SetOptions(own.Options() + ExGrids::TExGridOptions{ExGrids::goRowSelect});
    EXPECT_TRUE(plain.Options().Contains(goEditing));
    EXPECT_TRUE(own.Options().Contains(ExGrids::goRowSelect));
    EXPECT_TRUE(ExGrids::TInplaceEditList::ClassInfo()->InheritsFrom(ExGrids::TInplaceEdit::ClassInfo()));
}

// A class reports the unit it is declared in, whatever file of the unit defines it.
TEST(GridUnits, ClassesReportTheirDeclaredUnit) {
    // TInplaceEdit stands here twice, once for each grid unit, so a lookup by the bare class name
    // would fail one of the rows.
    const struct {
        TClass Class;
        const char *Unit;
    } cases[] = {
        {TExCustomGrid::ClassInfo(), "ExGrids"},
        {ExGrids::TInplaceEdit::ClassInfo(), "ExGrids"},
        {ExGrids::TInplaceEditList::ClassInfo(), "ExGrids"},
        {ExGrids::TPopupListbox::ClassInfo(), "ExGrids"},
        {Grids::TInplaceEdit::ClassInfo(), "Grids"},
        {TImage::ClassInfo(), "ExtCtrls"},
        {TControlBar::ClassInfo(), "ExtCtrls"},
        {TPanel::ClassInfo(), "ExtCtrls"},
        {TMonthCalendar::ClassInfo(), "ComCtrls"},
        {TAnimate::ClassInfo(), "ComCtrls"},
        {THeaderControl::ClassInfo(), "ComCtrls"},
        {TOpenDialog::ClassInfo(), "Dialogs"},
        {TFindDialog::ClassInfo(), "Dialogs"},
        {TTimer::ClassInfo(), "ExtCtrls"},
        {TRadioGroup::ClassInfo(), "ExtCtrls"},
        {TCustomForm::ClassInfo(), "Forms"},
        {TScrollBox::ClassInfo(), "Forms"},
        {TWinControl::ClassInfo(), "Controls"},
        {TStringList::ClassInfo(), "Classes"},
    };
    // The class name goes into the message because all rows share one check.
    for (const auto &c : cases)
        EXPECT_EQ(c.Class->UnitName(), QString::fromLatin1(c.Unit)) << c.Class->ClassName().toStdString();
}
