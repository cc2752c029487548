// A form text with the Win32-page classes: it loads, shows offscreen, renders, and saves back unchanged.
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Gives an empty string when the file can't be opened, so a caller has to test the result before
// using it. Decoding as UTF-8 keeps the Cyrillic captions comparable with the literals below.
QString ReadFixture(const char *Name) {
    QFile f(QStringLiteral(QORVEX_TEST_DATA "/palette-win32/") + QLatin1String(Name));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

TEST(PalWin32Form, LoadsShowsRendersAndSavesBack) {
    // Both registrations come before the text is read, since the form's components are created
    // from the classes it names.
    RegisterStandardClasses();
    RegisterComCtrlsClasses();
    const QString text = ReadFixture("win32.dfm.txt");
    ASSERT_FALSE(text.isEmpty());
    auto *form = new TForm(nullptr, 0);
    ReadComponentResFromText(text, form);

    auto *pc = dynamic_cast<TPageControl *>(form->FindComponent(QStringLiteral("PageControl1")));
    ASSERT_NE(pc, nullptr);
    // An assertion rather than an expectation: a wrong count ends the test before the pages are
    // indexed.
    ASSERT_EQ(pc->PageCount(), 2);
    EXPECT_EQ(pc->ActivePage()->Name(), QStringLiteral("TabSheet2"));
    EXPECT_TRUE(pc->Pages(1)->Visible());
    EXPECT_FALSE(pc->Pages(0)->Visible());

    auto *tv = dynamic_cast<TTreeView *>(form->FindComponent(QStringLiteral("TreeView1")));
    ASSERT_NE(tv, nullptr);
    ASSERT_EQ(tv->Items()->Count(), 4);
    EXPECT_EQ(tv->Items()->Item(0)->Text(), QStringLiteral("Корень"));
    // Items are indexed flat, parents before children: 0 is the root, 1 its child, 2 lies at level
    // 2, and 3 is the next entry in that order.
    EXPECT_EQ(tv->Items()->Item(1)->Parent(), tv->Items()->Item(0));
    EXPECT_EQ(tv->Items()->Item(2)->Level(), 2);
    EXPECT_EQ(tv->Items()->Item(3)->Text(), QStringLiteral("Second"));
    EXPECT_EQ(tv->Items()->Item(1)->ImageIndex(), 1);

    auto *lv = dynamic_cast<TListView *>(form->FindComponent(QStringLiteral("ListView1")));
    ASSERT_NE(lv, nullptr);
    EXPECT_EQ(lv->ViewStyle(), vsReport);
    ASSERT_EQ(lv->Columns()->Count(), 2);
    EXPECT_EQ(lv->Columns()->Items(1)->Width(), 80);
    ASSERT_EQ(lv->Items()->Count(), 2);
    EXPECT_EQ(lv->Items()->Item(0)->Caption(), QStringLiteral("Один"));
    EXPECT_EQ(lv->Items()->Item(0)->SubItems()->Get(0), QStringLiteral("1"));

    auto *sb = dynamic_cast<TStatusBar *>(form->FindComponent(QStringLiteral("StatusBar1")));
    ASSERT_NE(sb, nullptr);
    EXPECT_EQ(sb->Panels()->Count(), 2);
    // Bottom edge on the client area's bottom and equal widths together show that the bar is
    // aligned, whatever its height.
    EXPECT_EQ(sb->Top() + sb->Height(), form->ClientHeight());
    EXPECT_EQ(sb->Width(), form->ClientWidth());

    auto *tb = dynamic_cast<TToolBar *>(form->FindComponent(QStringLiteral("ToolBar1")));
    ASSERT_NE(tb, nullptr);
    ASSERT_EQ(tb->ButtonCount(), 3);
    EXPECT_EQ(tb->Buttons(1)->Style(), tbsSeparator);
    EXPECT_EQ(tb->Buttons(2)->Left(), 31);

    form->Show();
    QApplication::processEvents();
    QImage img = form->Handle()->grab().toImage();
    ASSERT_FALSE(img.isNull());
    QRgb first = img.pixel(0, 0);
    int different = 0;
    // Samples every third pixel both ways and counts those unlike the top left corner. A form
    // filled with one colour gives 0, so more than 100 means that controls were drawn.
    for (int y = 0; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 3)
            if (img.pixel(x, y) != first)
                ++different;
    EXPECT_GT(different, 100) << "the rendered form is blank";

    form->Hide();
    const QString saved = WriteComponentResToText(form);
    QString expected = text;
    // Line ends are reduced to LF first and then widened to CRLF. Widening directly would turn an
    // existing CR LF into CR CR LF; this way a fixture checked out with either ending gives the
    // same expected text.
    expected.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1String("\n"), QLatin1String("\r\n"));
    EXPECT_EQ(saved.toStdString(), expected.toStdString());
    // The form was created without an owner, so the test deletes it.
    delete form;
}

} // namespace
