// The picture dialog and the picture and graphic property editors, headless: the preview's geometry on a rendered
// image, the value texts, loading, saving, clearing and what reaches the component.
#include "designer/InspectEditors.h"
#include "designer/PictEdit.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/DialogsCommon.h"
#include "platform/vcl/ExtCtrlsShapes.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace {

// This also serves after the modal loop to show that the dialog has gone, as a closed dialog must
// no longer be found among the visible forms.
template <class T> T *ShownForm() {
    for (Integer i = 0; i < Screen->FormCount(); ++i)
        if (auto *f = dynamic_cast<T *>(Screen->Forms(i)); f && f->Visible())
            return f;
    return nullptr;
}

// Runs Body on the dialog once the modal loop that Open starts is running.
template <class T> void WithModal(const std::function<void(T *)> &Body, const std::function<void()> &Open) {
    bool ran = false;
    // The lambda refers to locals of this function. That holds because Open stays in the modal
    // loop until the body has run and closed the dialog.
    QTimer::singleShot(0, [&] {
        T *d = ShownForm<T>();
        ran = true;
        if (!d) {
            ADD_FAILURE() << "no dialog shown";
            return;
        }
        Body(d);
    });
    Open();
    EXPECT_TRUE(ran);
}

// The size is set before painting, since the canvas can only fill pixels that exist. The caller
// owns the bitmap.
std::unique_ptr<TBitmap> Filled(Integer W, Integer H, TColor Colour) {
    auto b = std::make_unique<TBitmap>();
    b->SetSize(W, H);
    b->Canvas()->Brush()->SetColor(Colour);
    b->Canvas()->FillRect(TRect{0, 0, W, H});
    return b;
}

struct PictureDialogs : ::testing::Test {
    TInspectorBase *Inspector = nullptr;
    TForm *Form = nullptr;
    TImage *Image = nullptr;
    TBitBtn *BitBtn = nullptr;
    // The directory and the files in it are removed when the fixture is destroyed, so the tests
    // need not delete what they write.
    QTemporaryDir Dir;
    TCommonDialogAnswerHook PreviousHook;

    void SetUp() override {
        Inspector = new TInspectorBase;
        Form = new TForm(nullptr);
        Form->SetName(QStringLiteral("Form1"));
        Image = Construct<TImage>(Form);
        Image->SetName(QStringLiteral("Image1"));
        Image->SetParent(Form);
        BitBtn = Construct<TBitBtn>(Form);
        BitBtn->SetName(QStringLiteral("BitBtn1"));
        BitBtn->SetParent(Form);
    }
    void TearDown() override {
        // The installed hook captures the fixture, so it must be replaced before the fixture goes
        // away.
        SetCommonDialogAnswerHook(PreviousHook);
        Form->Free();
        delete Inspector;
    }
    // The caller names the property because these tests edit two kinds: a picture, which can hold
    // several graphic classes, and a glyph, which holds a bitmap.
    std::unique_ptr<TPropertyEditor> Editor(TPersistent *Object, const QString &Name) {
        PPropInfo info = GetPropInfo(Object, Name);
        EXPECT_NE(info, nullptr);
        std::unique_ptr<TPropertyEditor> e(DefaultEditorClassFor(info)(Inspector, 1));
        e->BindEntry(0, Object, info);
        return e;
    }
    // The file dialogs answer with this file name (accepted) and record their title, extension and options.
    QString Titles, DefaultExts;
    void AnswerFiles(const QString &FileName) {
        // Returning false leaves a dialog that is no file dialog unanswered. The cast matches save
        // dialogs too, as they derive from the open dialog, so one hook answers both.
        PreviousHook = SetCommonDialogAnswerHook([this, FileName](TCommonDialog *D) {
            auto *o = dynamic_cast<TOpenDialog *>(D);
            if (!o)
                return false;
            // The closing bar after each entry keeps the calls apart, so a test can pick out the
            // answer of a given call by its position.
            Titles += o->Title() + QLatin1Char('|');
            DefaultExts += o->DefaultExt() + QLatin1Char('|');
            o->SetFileName(FileName);
            return true;
        });
    }
    QString PathOf(const char *Name) const { return Dir.filePath(QString::fromLatin1(Name)); }
};

// Where the preview puts pictures in its 221 x 221 box.
TEST(PicturePreview, SmallPicturesAreCentredLargeOnesShrunkFromTheTopLeft) {
    const TRect box{0, 0, 221, 221};
    struct Row {
        Integer W, H;
        TRect Expected;
    };
    // A picture that fits is centred and the half pixel is dropped: (221 - 100) / 2 = 60.5 gives
    // 60, and (221 - 50) / 2 = 85.5 gives 85. One that is too large in either direction is scaled
    // by its longer side and placed at the top left: for 222 x 10 the height 10 * 221 / 222 = 9.95
    // rounds back to 10.
    const Row rows[] = {
        {100, 50, {60, 85, 160, 135}},  // fits: own size, centred
        {221, 221, {0, 0, 221, 221}},   // exactly fits
        {400, 200, {0, 0, 221, 111}},   // wider: 200 * 221 / 400 = 110.5 rounds to 111
        {200, 400, {0, 0, 111, 221}},   // taller
        {300, 300, {0, 0, 221, 221}},   // square, larger
        {222, 10, {0, 0, 221, 10}},     // one pixel too wide
    };
    for (const Row &r : rows) {
        const TRect got = TPictureEditorDlg::PreviewRect(r.W, r.H, box);
        EXPECT_EQ(got, r.Expected) << r.W << "x" << r.H;
    }
    // The box's own origin counts.
    EXPECT_EQ(TPictureEditorDlg::PreviewRect(10, 10, TRect{5, 5, 25, 25}), (TRect{10, 10, 20, 20}));
}

TEST_F(PictureDialogs, DialogLayoutAndRenderedPreview) {
    struct Case {
        Integer W, H;
        Integer DrawnW, DrawnH;
        bool Centred;
    };
    // One picture fits and the other is too large, so both branches of the preview geometry are
    // seen in real pixels and not only as a computed rectangle.
    for (const Case k : {Case{100, 50, 100, 50, true}, Case{400, 200, 221, 111, false}}) {
        auto red = Filled(k.W, k.H, clRed);
        Image->Picture()->SetGraphic(red.get());
        auto e = Editor(Image, QStringLiteral("Picture"));
        WithModal<TPictureEditorDlg>(
            [&](TPictureEditorDlg *d) {
                EXPECT_EQ(d->Caption(), QStringLiteral("Picture Editor"));
                EXPECT_EQ(d->ClientWidth(), 357);
                EXPECT_EQ(d->ClientHeight(), 306);
                EXPECT_EQ(d->ImagePaintBox->Width(), 221);
                EXPECT_EQ(d->ImagePaintBox->Height(), 221);
                EXPECT_TRUE(d->Save->Enabled());
                EXPECT_TRUE(d->Clear->Enabled());
                // The whole form is rendered to an image without needing a screen shot, so the
                // paint box has to be located inside it.
                const QImage shot = d->Handle()->grab().toImage();
                const TPoint origin = d->ImagePaintBox->ClientToScreen(TPoint{0, 0});
                const TPoint formOrigin = d->ClientToScreen(TPoint{0, 0});
                // Both points are in screen coordinates, so their difference is the paint box's
                // offset within the form, however deeply the box is nested.
                const Integer ox = origin.X - formOrigin.X, oy = origin.Y - formOrigin.Y;
                // The rectangle grows by each pure red pixel and ends up as the bounding box of
                // the picture as drawn. The alpha byte is masked off before comparing.
                QRect ink;
                for (int y = 0; y < 221; ++y)
                    for (int x = 0; x < 221; ++x)
                        if ((shot.pixel(ox + x, oy + y) & 0xFFFFFF) == 0xFF0000)
                            ink |= QRect(x, y, 1, 1);
                EXPECT_EQ(ink.width(), k.DrawnW);
                EXPECT_EQ(ink.height(), k.DrawnH);
                if (k.Centred)
                    EXPECT_EQ(ink.topLeft(), QPoint((221 - k.W) / 2, (221 - k.H) / 2));
                else
                    EXPECT_EQ(ink.topLeft(), QPoint(0, 0));
                // The paint box's ground is the window colour around the picture.
                EXPECT_EQ(shot.pixel(ox + 220, oy + 220) & 0xFFFFFF, 0xFFFFFFu);
                d->CancelButton->Click();
            },
            [&] { e->PerformEdit(); });
    }
}

TEST_F(PictureDialogs, AnEmptyPreviewSaysNoneInItsMiddle) {
    auto e = Editor(Image, QStringLiteral("Picture"));
    WithModal<TPictureEditorDlg>(
        [&](TPictureEditorDlg *d) {
            EXPECT_FALSE(d->Save->Enabled());
            EXPECT_FALSE(d->Clear->Enabled());
            const QImage shot = d->Handle()->grab().toImage();
            const TPoint origin = d->ImagePaintBox->ClientToScreen(TPoint{0, 0});
            const TPoint formOrigin = d->ClientToScreen(TPoint{0, 0});
            const Integer ox = origin.X - formOrigin.X, oy = origin.Y - formOrigin.Y;
            // Text may be smoothed at its edges, so dark means a grey value below 128 and not one
            // exact colour.
            QRect ink;
            for (int y = 0; y < 221; ++y)
                for (int x = 0; x < 221; ++x)
                    if (qGray(shot.pixel(ox + x, oy + y)) < 128)
                        ink |= QRect(x, y, 1, 1);
            // An empty rectangle has no meaningful centre, so the checks below need at least one
            // dark pixel.
            ASSERT_FALSE(ink.isEmpty());
            // The middle of a 221 pixel box is at 110. The tolerance of 3 allows for letters that
            // do not fill their text cell evenly.
            EXPECT_NEAR(ink.center().x(), 110, 3);
            EXPECT_NEAR(ink.center().y(), 110, 3);
            EXPECT_LT(ink.width(), 80); // a short text, not a frame
            d->CancelButton->Click();
        },
        [&] { e->PerformEdit(); });
}

TEST_F(PictureDialogs, PictureValueTextsClearingAndOkVersusCancel) {
    auto e = Editor(Image, QStringLiteral("Picture"));
    EXPECT_EQ(e->EditorFlags(), 4);
    EXPECT_EQ(e->ValueToText(), QStringLiteral("(None)"));
    auto blue = Filled(20, 10, clBlue);
    Image->Picture()->SetGraphic(blue.get());
    // The picture was set directly on the component after the editor was bound, so the text has to
    // be read from the object each time and not remembered.
    EXPECT_EQ(e->ValueToText(), QStringLiteral("(TBitmap)"));
    e->TextToValue(QStringLiteral("(None)")); // any other text changes nothing
    EXPECT_EQ(e->ValueToText(), QStringLiteral("(TBitmap)"));
    const Integer before = Inspector->ModifiedCount;
    // The empty text is the only one that clears the picture, and clearing counts as a change in
    // the inspector.
    e->TextToValue(QString());
    EXPECT_EQ(Image->Picture()->Graphic(), nullptr);
    EXPECT_GT(Inspector->ModifiedCount, before);

    // Clear in the dialog: with Cancel the picture stays, with OK it goes.
    for (const bool ok : {false, true}) {
        // The picture is set again in each round, so both begin with something to clear.
        Image->Picture()->SetGraphic(blue.get());
        WithModal<TPictureEditorDlg>(
            [&](TPictureEditorDlg *d) {
                d->Clear->Click();
                EXPECT_FALSE(d->Save->Enabled());
                EXPECT_FALSE(d->Clear->Enabled());
                // The dialog clears its own working picture. The component's picture is touched
                // only once OK is pressed, which is why Cancel can keep it.
                EXPECT_EQ(d->WorkPicture->Graphic(), nullptr);
                (ok ? d->OKButton : d->CancelButton)->Click();
            },
            [&] { e->PerformEdit(); });
        // The picture is gone exactly when OK was pressed.
        EXPECT_EQ(Image->Picture()->Graphic() == nullptr, ok);
        EXPECT_EQ(ShownForm<TPictureEditorDlg>(), nullptr); // freed with its editor
    }
}

TEST_F(PictureDialogs, LoadingAndSavingThroughTheFileDialogs) {
    auto green = Filled(30, 20, clLime);
    green->SaveToFile(PathOf("green.bmp"));
    AnswerFiles(PathOf("green.bmp"));
    auto e = Editor(Image, QStringLiteral("Picture"));
    WithModal<TPictureEditorDlg>(
        [&](TPictureEditorDlg *d) {
            EXPECT_FALSE(d->Save->Enabled()); // nothing to save yet
            d->Load->Click();
            EXPECT_EQ(d->WorkPicture->Width(), 30);
            EXPECT_TRUE(d->Save->Enabled());
            EXPECT_TRUE(d->Clear->Enabled());
            // The hook is emptied before the next one is installed. Otherwise AnswerFiles would
            // store the test's own first hook as the previous one, and TearDown would put back a
            // hook that refers to a destroyed fixture.
            SetCommonDialogAnswerHook(nullptr);
            AnswerFiles(PathOf("copy.bmp"));
            d->Save->Click();
            EXPECT_EQ(d->OpenDialog->Options(), (TOpenOptions{ofHideReadOnly, ofShowHelp, ofFileMustExist}));
            // Saving goes to a new file: the save dialog does not ask for an existing one.
            EXPECT_EQ(d->SaveDialog->Options(), (TOpenOptions{ofHideReadOnly, ofShowHelp}));
            d->OKButton->Click();
        },
        [&] { e->PerformEdit(); });
    // The recorded titles also prove the order and number of file dialogs: one for loading, then
    // one for saving.
    EXPECT_EQ(Titles, QStringLiteral("Load Picture|Save Picture As|"));
    // The second entry belongs to the save dialog, whose extension has to fit the bitmap that was
    // loaded.
    EXPECT_EQ(DefaultExts.section(QLatin1Char('|'), 1, 1), QStringLiteral("bmp"));
    ASSERT_NE(Image->Picture()->Graphic(), nullptr);
    EXPECT_EQ(Image->Picture()->Width(), 30);
    // The saved copy is read back from disk into a separate picture, so this checks the file
    // itself and not what the dialog holds.
    TPicture back;
    back.LoadFromFile(PathOf("copy.bmp"));
    EXPECT_EQ(back.Width(), 30);
    EXPECT_EQ(back.Height(), 20);
}

TEST_F(PictureDialogs, AFileThatFailsToDecodeShowsTheErrorAndKeepsThePreviousPicture) {
    auto blue = Filled(40, 40, clBlue);
    Image->Picture()->SetGraphic(blue.get());
    struct Bad {
        const char *Name;
        QByteArray Bytes;
    };
    // Two different failures are tried: a known extension whose content starts like a bitmap but
    // cannot be decoded, and an extension that belongs to no graphic class.
    for (const Bad &b : {Bad{"broken.bmp", QByteArray("BM not a bitmap at all")},
                         Bad{"picture.xyz", QByteArray("whatever")}}) {
        QFile f(PathOf(b.Name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b.Bytes);
        f.close();
        // The loop installs a hook in each round, so the old one is removed first to keep it from
        // being stored as the one to restore.
        SetCommonDialogAnswerHook(nullptr);
        AnswerFiles(PathOf(b.Name));
        QStringList errors;
        // The click handler's exception ends up here instead of leaving the modal loop, so the
        // dialog can stay open.
        Application->OnException = [&](TObject *, Exception *E) { errors << E->Message(); };
        auto e = Editor(Image, QStringLiteral("Picture"));
        WithModal<TPictureEditorDlg>(
            [&](TPictureEditorDlg *d) {
                d->Load->Click();
                EXPECT_TRUE(d->Visible()); // still open
                // The old picture is replaced only by a successful load, so the working copy still
                // holds the 40 x 40 bitmap and Save stays enabled.
                ASSERT_NE(d->WorkPicture->Graphic(), nullptr);
                EXPECT_EQ(d->WorkPicture->Width(), 40);
                EXPECT_TRUE(d->Save->Enabled());
                d->OKButton->Click();
            },
            [&] { e->PerformEdit(); });
        Application->OnException = nullptr;
        EXPECT_EQ(errors.size(), 1) << b.Name;
        // OK after a failed load writes back the picture that was there before.
        EXPECT_EQ(Image->Picture()->Width(), 40);
    }
}

TEST_F(PictureDialogs, GraphicPropertyRefusesAnotherGraphicClass) {
    auto e = Editor(BitBtn, QStringLiteral("Glyph"));
    EXPECT_EQ(e->EditorFlags(), 4);
    EXPECT_EQ(e->ValueToText(), QStringLiteral("(None)"));
    auto glyph = Filled(16, 16, clRed);
    BitBtn->SetGlyph(glyph.get());
    EXPECT_EQ(e->ValueToText(), QStringLiteral("(TBitmap)"));

    TIcon icon;
    // The icon is green and the glyph red, so a pixel tells later which of the two the button
    // holds.
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(Qt::green);
    icon.SetImage(img);
    icon.SaveToFile(PathOf("green.ico"));
    AnswerFiles(PathOf("green.ico"));
    QString error;
    WithModal<TPictureEditorDlg>(
        [&](TPictureEditorDlg *d) {
            d->Load->Click();
            // The dialog itself accepts the icon, as its working picture can hold any graphic
            // class. The refusal comes later, when the result is assigned to the bitmap property.
            EXPECT_NE(dynamic_cast<TIcon *>(d->WorkPicture->Graphic()), nullptr);
            d->OKButton->Click();
        },
        [&] {
            // The assignment runs after the modal loop has ended, so the exception leaves
            // PerformEdit and has to be caught around it, not in the dialog's body.
            try {
                e->PerformEdit();
            } catch (const Exception &X) {
                error = X.Message();
            }
        });
    EXPECT_EQ(error, QStringLiteral("Invalid graphic format"));
    EXPECT_EQ(BitBtn->Glyph()->Width(), 16);
    // The assignment must fail before it changes anything: the pixel is still the red of the old
    // glyph.
    EXPECT_EQ(BitBtn->Glyph()->Image().pixel(3, 3) & 0xFFFFFF, 0xFF0000u); // the old glyph stays
    // The bitmap filter only: the dialog offers what the property can hold.
    EXPECT_EQ(DefaultExts.section(QLatin1Char('|'), 0, 0), QStringLiteral("bmp"));

    // Cleared through the dialog (OK) or by an empty text, the glyph goes.
    WithModal<TPictureEditorDlg>(
        [&](TPictureEditorDlg *d) {
            d->Clear->Click();
            d->OKButton->Click();
        },
        [&] { e->PerformEdit(); });
    EXPECT_EQ(e->ValueToText(), QStringLiteral("(None)"));
    BitBtn->SetGlyph(glyph.get());
    e->TextToValue(QString());
    // A cleared glyph is still a bitmap object, only an empty one, whereas a cleared picture has a
    // null graphic.
    EXPECT_TRUE(BitBtn->Glyph()->Empty());
}

} // namespace
