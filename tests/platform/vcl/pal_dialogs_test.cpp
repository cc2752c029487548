// The Dialogs page: its form text round-trips, and each dialog is answered by the test hook without blocking.
#include "platform/vcl/DialogsCommon.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Runs the common dialogs with no person at the screen. One hook takes the user's part: it fills
// in the dialog object and returns whether it was accepted. A second one answers the message boxes
// a dialog raises while checking that choice. HookScope installs both before Execute and puts the
// former ones back, so it must stay alive for each Execute that depends on it, and whatever the
// hooks capture by reference is declared before it. The remaining tests compare form text with a
// fixture file, translate filters and press the buttons of the non-modal find and replace windows.
QString ReadFixture(const char *Name) {
    QFile f(QStringLiteral(QORVEX_TEST_DATA "/palette/") + QString::fromLatin1(Name));
    // A file that does not open is recorded as a failure, but the helper goes on and returns an
    // empty string.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << Name;
    return QString::fromUtf8(f.readAll());
}

// Installs both hooks for one test and removes them after.
struct HookScope {
    // Each setter hands back the hook it replaces, and these are kept for the destructor. When Box
    // is left out, an empty hook is still installed, so one set earlier does not answer by
    // accident.
    explicit HookScope(TCommonDialogAnswerHook H, TDialogAnswerHook Box = {}) {
        OldDialog = SetCommonDialogAnswerHook(std::move(H));
        OldBox = SetDialogAnswerHook(std::move(Box));
    }
    // Restores the former hooks instead of clearing them, so scopes can nest. As a destructor it
    // also runs when a failed ASSERT leaves the test early.
    ~HookScope() {
        SetCommonDialogAnswerHook(OldDialog);
        SetDialogAnswerHook(OldBox);
    }
    TCommonDialogAnswerHook OldDialog;
    TDialogAnswerHook OldBox;
};

TEST(PaletteDialogs, FormTextLoadsShowsAndSavesBack) {
    RegisterStandardClasses();
    RegisterDialogsClasses();
    const QString text = ReadFixture("dialogs.txt");
    auto form = std::make_unique<TForm>(nullptr, 0);
    ReadComponentResFromText(text, form.get());
    auto *open = dynamic_cast<TOpenDialog *>(form->FindComponent(QStringLiteral("OpenDialog1")));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->DefaultExt(), QStringLiteral("xmd"));
    EXPECT_TRUE(open->Options().Contains(ofFileMustExist));
    auto *pic = dynamic_cast<TOpenPictureDialog *>(form->FindComponent(QStringLiteral("OpenPictureDialog1")));
    ASSERT_NE(pic, nullptr);
    EXPECT_TRUE(pic->Filter().contains(QStringLiteral("*.bmp")));
    auto *rep = dynamic_cast<TReplaceDialog *>(form->FindComponent(QStringLiteral("ReplaceDialog1")));
    ASSERT_NE(rep, nullptr);
    EXPECT_EQ(rep->ReplaceText(), QStringLiteral("новое"));
    // The whole set is compared, so an extra option would fail as well as a missing one.
    EXPECT_EQ(rep->Options(), TFindOptions{frDown});

    form->Show();
    QApplication::processEvents();
    EXPECT_FALSE(form->Handle()->grab().toImage().isNull());
    form->Hide();
    const QString saved = WriteComponentResToText(form.get());
    // The fixture must have plain \n line ends, since the writer produces \r\n and each \n is
    // widened here. The replacement works in place, so it is done on a copy of the constant text.
    EXPECT_EQ(saved.toStdString(), QString(text).replace(QLatin1String("\n"), QLatin1String("\r\n")).toStdString());
}

TEST(PaletteDialogs, FiltersBecomeCaseInsensitiveQtFilters) {
    // Each letter of a mask becomes a pair of both cases, so *.xmd turns into *.[xX][mM][dD] and
    // matches names in either case.
    EXPECT_EQ(FilterToQt(QStringLiteral("Файлы конфигурации|*.xmd")),
              QStringList{QStringLiteral("Файлы конфигурации (*.[xX][mM][dD])")});
    // The filter is a row of name and mask pairs split by |. Semicolons between masks become
    // spaces, and *.* has no letters, so it passes unchanged. The outer parentheses keep the
    // commas of the list from being read as macro arguments.
    EXPECT_EQ(FilterToQt(QStringLiteral("Текст|*.txt;*.ini|Все|*.*")),
              (QStringList{QStringLiteral("Текст (*.[tT][xX][tT] *.[iI][nN][iI])"), QStringLiteral("Все (*.*)")}));
    // Filter indexes count from 1, so 2 picks the second pair with both of its masks.
    EXPECT_EQ(FilterMasks(QStringLiteral("A|*.a|B|*.b;*.c"), 2), QStringLiteral("*.b;*.c"));
    EXPECT_TRUE(MatchesMask(QStringLiteral("PROJECT.XMD"), QStringLiteral("*.xmd")));
    EXPECT_TRUE(MatchesMask(QStringLiteral("проект.Txt"), QStringLiteral("*.xmd;*.txt")));
    // The mask must cover the whole name: the extra x after xmd is enough to refuse it.
    EXPECT_FALSE(MatchesMask(QStringLiteral("project.xmdx"), QStringLiteral("*.xmd")));
}

TEST(PaletteDialogs, WithoutHookHeadlessDialogsCancelAtOnce) {
    // With an empty hook nobody answers, so Execute has to return false by itself; a dialog that
    // waited for input would hang the test run.
    HookScope scope{TCommonDialogAnswerHook{}};
    TOpenDialog open(nullptr);
    EXPECT_FALSE(open.Execute());
    TColorDialog color(nullptr);
    EXPECT_FALSE(color.Execute());
}

TEST(PaletteDialogs, OpenDialogChecksTheHooksChoiceLikeAPersons) {
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("a.xmd"));
    // The temporary QFile creates an empty file and closes it again at the end of the statement.
    QFile(existing).open(QIODevice::WriteOnly);
    QString answer;
    QStringList boxes;
    // Both hooks capture by reference, so changing answer between two calls of Execute changes
    // what the next one chooses. The second hook records the text of each box and gives its
    // default reply.
    HookScope scope(
        [&](TCommonDialog *D) {
            static_cast<TOpenDialog *>(D)->SetFileName(answer);
            return true;
        },
        [&](TDialogRequest &R) {
            boxes << R.Text;
            return R.DefaultResult;
        });
    TOpenDialog open(nullptr);
    open.SetDefaultExt(QStringLiteral("xmd"));
    open.SetOptions(TOpenOptions{ofFileMustExist});
    // The default extension is added to a name without one.
    answer = dir.filePath(QStringLiteral("a"));
    // The hook chooses "a", which becomes a.xmd through the default extension. That file exists,
    // so the must-exist check passes without a box.
    ASSERT_TRUE(open.Execute());
    EXPECT_EQ(open.FileName(), existing);
    ASSERT_EQ(open.Files()->Count(), 1);
    EXPECT_EQ(open.Files()->Get(0), existing);
    EXPECT_TRUE(boxes.isEmpty());
    // A file that must exist and does not: a warning, and the dialog is not accepted.
    answer = dir.filePath(QStringLiteral("missing.xmd"));
    // The hook returned true here as well, so the refusal comes from the dialog's own check after
    // the choice.
    EXPECT_FALSE(open.Execute());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("Файл не найден")));
}

TEST(PaletteDialogs, SaveDialogAsksBeforeOverwriting) {
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("out.txt"));
    QFile(existing).open(QIODevice::WriteOnly);
    Integer boxAnswer = IDNO;
    int asked = 0;
    HookScope scope(
        [&](TCommonDialog *D) {
            static_cast<TSaveDialog *>(D)->SetFileName(existing);
            return true;
        },
        [&](TDialogRequest &R) {
            ++asked;
            EXPECT_TRUE(R.Text.contains(QStringLiteral("уже существует")));
            EXPECT_EQ(R.DefaultResult, IDNO); // "No" is the default: nothing is lost by a stray Enter
            return boxAnswer;
        });
    TSaveDialog save(nullptr);
    save.SetOptions(TOpenOptions{ofOverwritePrompt});
    // The answer is No, so the dialog counts as cancelled although the hook accepted the name.
    // With Yes the same choice goes through, which makes two questions in total.
    EXPECT_FALSE(save.Execute());
    boxAnswer = IDYES;
    EXPECT_TRUE(save.Execute());
    EXPECT_EQ(asked, 2);
    // Without the option nobody is asked.
    save.SetOptions(TOpenOptions{});
    // Execute only chooses a name and the file is still there, so the missing option alone
    // explains why the count stays at 2.
    EXPECT_TRUE(save.Execute());
    EXPECT_EQ(asked, 2);
}

// The file and print dialogs are Qt's own: they speak Russian as the program's own dialogs do.
TEST(PaletteDialogs, QtsOwnDialogsSpeakTheProgramsLanguage) {
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ru.qm")))
        GTEST_SKIP() << "Qt's translations are not installed";
    // translate returns the English source text when no loaded translation has the entry, so these
    // checks fail unless the Russian texts are really in use.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Перейти к:"));
}

TEST(PaletteDialogs, FontAndColorDialogsTakeTheHooksAnswer) {
    // One hook serves four kinds of dialog and sorts them out by dynamic_cast. The print and page
    // setup dialogs match neither cast and are simply accepted.
    HookScope scope([](TCommonDialog *D) {
        if (auto *c = dynamic_cast<TColorDialog *>(D))
            c->SetColor(clBlue);
        if (auto *f = dynamic_cast<TFontDialog *>(D))
            f->Font()->SetName(QStringLiteral("Arial"));
        return true;
    });
    TColorDialog color(nullptr);
    ASSERT_TRUE(color.Execute());
    EXPECT_EQ(color.Color(), clBlue);
    TFontDialog font(nullptr);
    int shown = 0, closed = 0;
    font.OnShow = [&](TObject *) { ++shown; };
    font.OnClose = [&](TObject *) { ++closed; };
    ASSERT_TRUE(font.Execute());
    EXPECT_EQ(font.Font()->Name(), QStringLiteral("Arial"));
    // The show and close events each fire once even when the hook answers in place of a window.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(closed, 1);
    TPrintDialog print(nullptr);
    EXPECT_TRUE(print.Execute());
    TPageSetupDialog page(nullptr);
    EXPECT_TRUE(page.Execute());
}

TEST(PaletteDialogs, FindAndReplaceFireTheirEventsFromHookAndButtons) {
    QStringList events;
    TReplaceDialog rep(nullptr);
    // The text is read at the moment the event fires, so the log also proves that the dialog was
    // up to date by then.
    rep.OnFind = [&](TObject *) { events << QStringLiteral("find:") + rep.FindText(); };
    rep.OnReplace = [&](TObject *) {
        // Replace and Replace All share this event, and only frReplaceAll in the options tells
        // them apart.
        events << (rep.Options().Contains(frReplaceAll) ? QStringLiteral("all:") : QStringLiteral("one:")) +
                      rep.ReplaceText();
    };
    {
        HookScope scope([&](TCommonDialog *) {
            rep.SetFindText(QStringLiteral("begin"));
            return true;
        });
        // An accepting hook counts as one press of Find Next: frFindNext is set and OnFind fires
        // once with the text the hook supplied.
        EXPECT_TRUE(rep.Execute());
        EXPECT_TRUE(rep.Options().Contains(frFindNext));
    }
    EXPECT_EQ(events, QStringList{QStringLiteral("find:begin")});
    events.clear();

    // Non-modal: Execute shows the window and returns; its buttons fire the events.
    {
        HookScope scope{TCommonDialogAnswerHook{}};
        // Here true means that the window was opened, not that the user has finished, so the
        // checks below run while it is showing.
        EXPECT_TRUE(rep.Execute());
        ASSERT_NE(rep.Window(), nullptr);
        EXPECT_TRUE(rep.Showing());
        EXPECT_EQ(rep.Window()->windowTitle(), QStringLiteral("Заменить"));
        // Set while the window is open, and the later events must already report it. The search
        // text "begin" is still the one left by the hook in the first run.
        rep.SetReplaceText(QStringLiteral("start"));
        // Buttons are found by object name, so renaming one in the dialog breaks this test. A
        // failed ASSERT leaves only the lambda, and the test itself goes on.
        auto click = [&](const char *Name) {
            auto *b = rep.Window()->findChild<QPushButton *>(QString::fromLatin1(Name));
            ASSERT_NE(b, nullptr) << Name;
            b->click();
        };
        click("FindNext");
        click("Replace");
        click("ReplaceAll");
        click("Cancel");
        // Cancel closes the window and fires no event, which is why four clicks leave three
        // entries in the log.
        EXPECT_FALSE(rep.Showing());
    }
    EXPECT_EQ(events,
              (QStringList{QStringLiteral("find:begin"), QStringLiteral("one:start"), QStringLiteral("all:start")}));
    TFindDialog find(nullptr);
    find.Execute();
    ASSERT_NE(find.Window(), nullptr);
    EXPECT_EQ(find.Window()->windowTitle(), QStringLiteral("Найти"));
    // Execute has returned with the window still open, so it is closed explicitly before the
    // dialog object goes away.
    find.CloseDialog();
}

} // namespace
