// A form text with the classes of the Additional page: it loads, shows offscreen, renders, and saves back unchanged.
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrlsShapes.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Grids.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A file that can't be opened fails the test but doesn't end it: the check is an EXPECT, so the
// text then comes back empty. The bytes are decoded as UTF-8, which the Cyrillic captions depend
// on.
QString ReadFixture(const char *Name) {
    QFile f(QStringLiteral(QORVEX_TEST_DATA "/palette/") + QString::fromLatin1(Name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << Name;
    return QString::fromUtf8(f.readAll());
}

// Takes the top left pixel as background and counts the samples that differ from it. It looks at
// every third pixel in both directions, so a 300 x 200 image gives 100 x 67 samples. The image
// must not be null, as pixel (0, 0) is read first.
int DifferentPixels(const QImage &Img) {
    const QRgb first = Img.pixel(0, 0);
    int different = 0;
    for (int y = 0; y < Img.height(); y += 3)
        for (int x = 0; x < Img.width(); x += 3)
            if (Img.pixel(x, y) != first)
                ++different;
    return different;
}

// Gives null both for an unknown name and for a component of another class, so a null check on the
// result also checks the class the reader created.
template <class T> T *Find(TComponent *Root, const char *Name) {
    return dynamic_cast<T *>(Root->FindComponent(QString::fromLatin1(Name)));
}

TEST(PaletteAdditional, FormTextLoadsShowsRendersAndSavesBack) {
    // The classes are registered before the text is read, because the reader has to turn the class
    // names in it into components.
    RegisterStandardClasses();
    RegisterButtonsClasses();
    RegisterGridsClasses();
    RegisterExtCtrls2Classes();
    const QString text = ReadFixture("additional.txt");
    auto form = std::make_unique<TForm>(nullptr, 0);
    ReadComponentResFromText(text, form.get());

    auto *ok = Find<TBitBtn>(form.get(), "BitBtn1");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->Kind(), bkOK);
    EXPECT_EQ(ok->Caption(), QStringLiteral("OK"));
    EXPECT_EQ(ok->ModalResult(), mrOk);
    EXPECT_TRUE(ok->Default());
    auto *cancel = Find<TBitBtn>(form.get(), "BitBtn2");
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->Caption(), QStringLiteral("Отмена"));
    EXPECT_TRUE(cancel->Cancel());
    EXPECT_EQ(cancel->ModalResult(), mrCancel);

    auto *sb1 = Find<TSpeedButton>(form.get(), "SpeedButton1");
    auto *sb2 = Find<TSpeedButton>(form.get(), "SpeedButton2");
    // Both pointers are checked together and fatally, since the next lines dereference them.
    ASSERT_TRUE(sb1 && sb2);
    EXPECT_TRUE(sb1->Down());
    EXPECT_FALSE(sb2->Down());

    auto *grid = Find<TStringGrid>(form.get(), "StringGrid1");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->ColCount(), 3);
    EXPECT_EQ(grid->RowCount(), 4);
    EXPECT_EQ(grid->FixedCols(), 0);
    EXPECT_EQ(grid->ColWidths(1), 120);
    EXPECT_TRUE(grid->Options().Contains(goColMoving));
    auto *dg = Find<TDrawGrid>(form.get(), "DrawGrid1");
    ASSERT_NE(dg, nullptr);
    EXPECT_EQ(dg->DefaultRowHeight(), 18);
    EXPECT_EQ(dg->ColCount(), 5);

    auto *splitter = Find<TSplitter>(form.get(), "Splitter1");
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(splitter->Align(), alBottom);
    EXPECT_EQ(splitter->MinSize(), 19);
    EXPECT_EQ(splitter->Cursor(), crVSplit);
    EXPECT_EQ(Find<TShape>(form.get(), "Shape1")->Shape(), stCircle);
    EXPECT_EQ(Find<TBevel>(form.get(), "Bevel1")->Shape(), bsFrame);
    EXPECT_EQ(Find<TStaticText>(form.get(), "StaticText1")->BorderStyle(), sbsSunken);

    // The form has to be shown and its pending events handled before the grab, so that layout and
    // painting see the final state.
    form->Show();
    QApplication::processEvents();
    const QImage img = form->Handle()->grab().toImage();
    ASSERT_FALSE(img.isNull());
    EXPECT_GT(DifferentPixels(img), 200) << "the rendered form is blank";
    // The shape's red disc is painted.
    const QPoint centre = QPoint(360 + 32, 8 + 32);
    // The sampled point is (392, 40). Red alone would not prove the disc, as a white pixel also
    // has red 255; green at 0 rules that out.
    EXPECT_EQ(QColor(img.pixel(centre)).red(), 255);
    EXPECT_EQ(QColor(img.pixel(centre)).green(), 0);

    form->Hide();
    const QString saved = WriteComponentResToText(form.get());
    // The fixture has bare LF line ends while the writer produces CRLF, so the expected text is
    // converted first. The replacement works in place, hence the copy of the constant text.
    EXPECT_EQ(saved.toStdString(), QString(text).replace(QLatin1String("\n"), QLatin1String("\r\n")).toStdString());
}

} // namespace
