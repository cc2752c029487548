// Form texts with the chart, the control bar and the Win32 bars and calendar: they load, show offscreen, render,
// and save back unchanged.
#include "platform/vcl/ComCtrlsAnimate.h"
#include "platform/vcl/ComCtrlsCalendar.h"
#include "platform/vcl/ComCtrlsBars.h"
#include "platform/vcl/ExtCtrlsControlBar.h"
#include "platform/vcl/Forms.h"
#include "platform/chart/Series.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The name includes the folder below the test data, because the two tests read from different
// ones. A missing file is reported and gives an empty text.
QString ReadFixture(const QString &Name) {
    QFile f(QStringLiteral(QORVEX_TEST_DATA "/") + Name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << Name.toStdString();
    return QString::fromUtf8(f.readAll());
}

// Looks a component up by name and class at once. The tests also use it to compare references by
// pointer, so a property must lead to the very component found in the form.
template <class T> T *Find(TComponent *Root, const char *Name) {
    return dynamic_cast<T *>(Root->FindComponent(QString::fromLatin1(Name)));
}

// Shows the form, checks it paints something, and returns the text it saves.
QString ShowAndSave(TForm *Form) {
    // Showing and handling events come before the grab, so that the controls are laid out and
    // painted. The text is written after all this, which also shows that painting changes no
    // stored property.
    Form->Show();
    QApplication::processEvents();
    const QImage img = Form->Handle()->grab().toImage();
    EXPECT_FALSE(img.isNull());
    int different = 0;
    for (int y = 0; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 3)
            if (img.pixel(x, y) != img.pixel(0, 0))
                ++different;
    EXPECT_GT(different, 100) << "the rendered form is blank";
    Form->Hide();
    return WriteComponentResToText(Form);
}

QString CrLf(QString Text) {
    // Goes through bare LF first, so line ends that are CRLF already aren't doubled: "a\r\nb\n"
    // becomes "a\nb\n" and then "a\r\nb\r\n". The text is passed by value, and the caller's copy
    // stays as it was.
    return Text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1String("\n"), QLatin1String("\r\n"));
}

TEST(PaletteBarsFormText, Win32BarsAndCalendar) {
    // Reading the text needs the classes by name, so both groups are registered first.
    RegisterStandardClasses();
    RegisterComCtrls2Classes();
    const QString text = ReadFixture(QStringLiteral("palette-win32/win32-bars.dfm.txt"));
    auto form = std::make_unique<TForm>(nullptr, 0);
    ReadComponentResFromText(text, form.get());

    auto *h = Find<THeaderControl>(form.get(), "HeaderControl1");
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->Sections()->Count(), 2);
    EXPECT_EQ(h->Sections()->Items(1)->Text(), QStringLiteral("Сумма"));
    // A section starts where the ones before it end, so this checks the width of the first section
    // as well.
    EXPECT_EQ(h->Sections()->Items(1)->Left(), 120);
    auto *cool = Find<TCoolBar>(form.get(), "CoolBar1");
    ASSERT_NE(cool, nullptr);
    ASSERT_EQ(cool->Bands()->Count(), 1);
    // The band must refer to the edit of this form itself, hence the comparison of pointers.
    EXPECT_EQ(cool->Bands()->Items(0)->Control(), Find<TEdit>(form.get(), "Edit1"));
    auto *anim = Find<TAnimate>(form.get(), "Animate1");
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->CommonAVI(), aviFindFile);
    EXPECT_FALSE(anim->Open()) << "there are no built-in clips";
    auto *cal = Find<TMonthCalendar>(form.get(), "MonthCalendar1");
    ASSERT_NE(cal, nullptr);
    // Dates count in days from 30 December 1899, so 46012 is 21 December 2025.
    EXPECT_DOUBLE_EQ(cal->Date(), 46012);
    EXPECT_TRUE(cal->WeekNumbers());
    auto *ps = Find<TPageScroller>(form.get(), "PageScroller1");
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(ps->Control(), Find<TPanel>(form.get(), "Panel1"));
    // The button at the far end is visible while part of the panel still lies beyond it.
    EXPECT_TRUE(ps->ButtonVisible(sbLast));

    EXPECT_EQ(ShowAndSave(form.get()).toStdString(), CrLf(text).toStdString());
}

// The series are checked from two sides: the chart counts them and is their parent, while the form
// owns them. That ownership is what lets Find reach them by name from the form.
TEST(PaletteBarsFormText, ChartAndControlBar) {
    RegisterStandardClasses();
    RegisterExtCtrls3Classes();
    RegisterChartClasses();
    const QString text = ReadFixture(QStringLiteral("palette/additional-bars.txt"));
    auto form = std::make_unique<TForm>(nullptr, 0);
    ReadComponentResFromText(text, form.get());

    auto *bar = Find<TControlBar>(form.get(), "ControlBar1");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->RowCount(), 1);
    auto *chart = Find<TChart>(form.get(), "Chart1");
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(chart->SeriesCount(), 2);
    auto *bars = Find<TBarSeries>(form.get(), "Series1");
    auto *line = Find<TLineSeries>(form.get(), "Series2");
    ASSERT_TRUE(bars && line);
    EXPECT_EQ(bars->ParentChart(), chart);
    EXPECT_EQ(bars->Owner(), form.get()) << "series belong to the form";
    EXPECT_EQ(chart->Title()->Text()->Get(0), QStringLiteral("Продажи"));
    EXPECT_EQ(chart->LeftAxis()->Title()->Caption(), QStringLiteral("Сумма"));
    EXPECT_FALSE(chart->View3D());
    EXPECT_EQ(bars->Marks()->ArrowLength(), 20);
    EXPECT_EQ(line->SeriesColor(), clGreen);
    auto *pie = Find<TPieSeries>(form.get(), "Series3");
    ASSERT_NE(pie, nullptr);
    EXPECT_EQ(pie->ParentChart(), Find<TChart>(form.get(), "Chart2"));

    // Values a program adds are drawn, not saved.
    for (int m = 0; m < 6; ++m) {
        bars->Add(10 + m * 3, QStringLiteral("М%1").arg(m + 1));
        line->Add(12 + m * 2);
        pie->Add(m + 1);
    }
    // The expected text was read before the values were added, so a single point written to the
    // output would make the two differ.
    EXPECT_EQ(ShowAndSave(form.get()).toStdString(), CrLf(text).toStdString());
}

} // namespace
