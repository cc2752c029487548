// One form text per page with every class of the Additional and Win32 pages: it loads, shows offscreen, renders,
// and saves back unchanged.
#include "platform/vcl/Buttons.h"
#include "platform/vcl/CheckLst.h"
#include "platform/vcl/ColorBox.h"
#include "platform/vcl/ComCtrlsAnimate.h"
#include "platform/vcl/ComCtrlsCalendar.h"
#include "platform/vcl/ComCtrlsBars.h"
#include "platform/vcl/ComboBoxEx.h"
#include "platform/vcl/ExtCtrlsShapes.h"
#include "platform/vcl/ExtCtrlsControlBar.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Mask.h"
#include "platform/vcl/RichEdit.h"
#include "platform/chart/Series.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Registers the component classes that the form texts name, then runs one test per palette page.
// The reader creates components by class name, so RegisterPages has to run before a form text is
// read. Each run goes full circle: fixture text to a live TForm, a check of the classes found on
// it, an offscreen picture of the shown form, and the form written back to text. The fixture is
// both the input and the expected output, so a property lost or added on the way fails the last
// comparison.
void RegisterPages() {
    RegisterStandardClasses();
    RegisterButtonsClasses();
    RegisterGridsClasses();
    RegisterExtCtrls2Classes();
    RegisterExtCtrls3Classes();
    RegisterColorBoxClasses();
    RegisterChartClasses();
    RegisterMaskClasses();
    RegisterCheckLstClasses();
    RegisterComCtrlsClasses();
    RegisterComCtrls2Classes();
    RegisterImgListClasses();
    RegisterRichEditClasses();
    RegisterComboBoxExClasses();
}

struct Page {
    const char *Fixture;
    const char *Classes; // the page's classes, in its order
};

class PageFormText : public ::testing::TestWithParam<Page> {};

TEST_P(PageFormText, EveryClassLoadsShowsRendersAndSavesBack) {
    // Runs once per page, so when both pages run in one process the classes are registered twice;
    // registering again must do no harm.
    RegisterPages();
    QFile f(QStringLiteral(QORVEX_TEST_DATA "/") + QLatin1String(GetParam().Fixture));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    auto form = std::make_unique<TForm>(nullptr, 0);
    ReadComponentResFromText(text, form.get());

    QSet<QString> present;
    for (Integer i = 0; i < form->ComponentCount(); ++i)
        present.insert(form->Components(i)->ClassName());
    for (const QString &cls : QString::fromLatin1(GetParam().Classes).split(QLatin1Char(' ')))
        EXPECT_TRUE(present.contains(cls)) << cls.toStdString() << " is not on the page's form";

    form->Show();
    QApplication::processEvents();
    const QImage img = form->Handle()->grab().toImage();
    ASSERT_FALSE(img.isNull());
    int different = 0;
    // Every third pixel each way is compared with the corner pixel, which stands for the
    // background.
    for (int y = 0; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 3)
            if (img.pixel(x, y) != img.pixel(0, 0))
                ++different;
    EXPECT_GT(different, 100) << "the rendered form is blank";
    form->Hide();

    QString expected = text;
    // Line ends go to \n first and only then to \r\n, so a fixture stored with either kind
    // compares alike and an existing \r\n does not become \r\r\n.
    expected.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1String("\n"), QLatin1String("\r\n"));
    EXPECT_EQ(WriteComponentResToText(form.get()).toStdString(), expected.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PageFormText,
    ::testing::Values(
        Page{"palette/additional-page.txt",
             "TBitBtn TSpeedButton TMaskEdit TStringGrid TDrawGrid TImage TShape TBevel TScrollBox TCheckListBox "
             "TSplitter TStaticText TControlBar TColorBox TChart"},
        Page{"palette-win32/win32-page.dfm.txt",
             "TTabControl TPageControl TImageList TRichEdit TTrackBar TProgressBar TUpDown THotKey TAnimate "
             "TDateTimePicker TMonthCalendar TTreeView TListView THeaderControl TStatusBar TToolBar TCoolBar "
             "TPageScroller TComboBoxEx"}));

} // namespace
