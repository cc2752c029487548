// The designer's main window with its project window, as the program starts them: title, palette, recent
// projects, help, edit routing, the "Окно" menu, the options file at start, closing.
#include "ide/OptionsXml.h"
#include "mardelle_fixture.h"
#include "platform/classes/StringList.h"
#include "shared/CompExport.h"
#include "platform/rtl/FileUtils.h"
#include "shared/ProjectFile.h"

#include <QDesktopServices>
#include <QDir>
#include <QImage>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace {

// Goes one level deep only, in menu order. Separators come out as a dash, so the expected lists
// fix their places too.
QStringList MenuCaptions(TMenuItem *Item) {
    QStringList l;
    for (Integer i = 0; i < Item->Count(); ++i)
        l << Item->Items(i)->Caption();
    return l;
}

// The glyph as it shows: the transparent colour made transparent.
QRgb GlyphPixel(TSpeedButton *B, int X, int Y) { return B->Glyph()->MaskedImage().pixel(X, Y); }

// Measures both windows against the screen and against each other after a plain start. The sizes
// are worked out from Screen where the layout depends on it, so the test holds on any display.
TEST(MainWindow, StartShowsTheNewProjectUnderItsTitleInAStripOf81Pixels) {
    TMardelleFixture f;
    f.Start();
    EXPECT_EQ(f.Main->Caption(), QStringLiteral("Qorvex - NewProject"));
    EXPECT_EQ(f.Main->ClientHeight(), 81);
    // The height stays held when someone sizes the window.
    f.Main->SetHeight(f.Main->Height() + 50);
    EXPECT_EQ(f.Main->ClientHeight(), 81);
    EXPECT_EQ(f.Main->ActionMainMenuBar1->Height(), 25);
    EXPECT_EQ(f.Main->Left(), 0);
    EXPECT_EQ(f.Main->Top(), 0);
    EXPECT_EQ(f.Main->Width(), Screen->Width());
    // The project window sits 2 pixels under the strip. It follows the main window's full height
    // with its frame, not the 81 pixels of the client area.
    EXPECT_EQ(f.Project->Top(), f.Main->Height() + 2);
    EXPECT_EQ(f.Project->Height(), Screen->Height() - 132);
    EXPECT_TRUE(f.Project->Visible());
    EXPECT_EQ(f.Project->FCategoryNodes[0]->Text(), QStringLiteral("Основные(2)"));
    TDesForm *form = f.DesignedForm(QStringLiteral("MainForm"));
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->Visible());
    // A new project counts as unmodified, although the start has just made a form for it.
    // CloseProject further down can therefore close it without a question to answer.
    EXPECT_FALSE(f.Project->FModified);
    QStringList tops = MenuCaptions(f.Main->ActionMainMenuBar1->Items());
    EXPECT_EQ(tops, (QStringList{QStringLiteral("&Файл"), QStringLiteral("Правка"), QStringLiteral("Сервис"),
                                 QStringLiteral("Запуск"), QStringLiteral("Вид"), QStringLiteral("Опции"),
                                 QStringLiteral("Окно"), QStringLiteral("Справка")}));
    // Closing the project clears the name from the title.
    f.Project->CloseProject();
    EXPECT_EQ(f.Main->Caption(), QStringLiteral("Qorvex"));
}

// Fixes the texts exactly as they are shown, down to the spelling, because each is compared with a
// literal. Menus are compared as whole lists, so an entry that is added, lost or moved makes the
// test fail.
TEST(MainWindow, CommandsKeepTheirCaptionsShortcutsHintsAndMenuPlaces) {
    TMardelleFixture f;
    f.Create();
    // One command with the texts and key it must have. ShortCut holds the key code joined with
    // scCtrl where Ctrl is needed, and 0 means no key.
    struct Row {
        TAction *Action;
        const char16_t *Caption;
        Word ShortCut;
        const char16_t *Hint;
    };
    TMainIDEDesForm *m = f.Main;
    const Row rows[] = {
        {m->NOpen, u"Открыть", Word('O' | scCtrl), u"Открыть"},
        {m->NewUnit, u"Новый моуль", 0, u"Новый моуль"},
        {m->Act__Run, u"Вполнить", VK_F9, u"Выполнить"},
        {m->Act__RunCursor, u"До курсора", VK_F8, u"Выполнять до курсора"},
        {m->Act__ProgRes, u"Сбросить", Word(VK_F2 | scCtrl), u"Завершить выполнение программы"},
        {m->TogleFormUnit, u"Сменить Форму/Модуль", VK_F12, u"Сменить Форму/Модуль"},
        {m->ActViewInspect, u"Инспектор", VK_F11, u"Показать инспектор"},
        {m->ActVeiwAlgnPalet, u"Align Palette", 0, u"Открыть панель выравнивания"},
        {m->Act__Sprav, u"Справка", VK_F1, u""},
        {m->NSetDelBreakPoints, u"Поставить/удалить точку останова", VK_F5, u""},
        {m->Action1, u"Модули", Word(VK_F12 | scCtrl), u""},
        {m->FileExit1, u"Выход", 0, u"Выход|Закрыть приложение"},
        {m->Add_FormFromFile_Act, u"Добавить объект из файла", 0, u""},
    };
    for (const Row &r : rows) {
        // A failure inside the loop names the action, since the line number is the same for every
        // row.
        SCOPED_TRACE(r.Action->Name().toStdString());
        EXPECT_EQ(r.Action->Caption(), QString::fromUtf16(r.Caption));
        EXPECT_EQ(r.Action->ShortCut(), r.ShortCut);
        EXPECT_EQ(r.Action->Hint(), QString::fromUtf16(r.Hint));
    }
    // "&Файл" in order, with the separators and the recent-projects entry after "Открыть".
    TMenuItem *file = m->TopMenu(QStringLiteral("&Файл"));
    ASSERT_TRUE(file);
    EXPECT_EQ(MenuCaptions(file),
              (QStringList{QStringLiteral("Создать"), QStringLiteral("Открыть"), QStringLiteral("Последние файлы"),
                           QStringLiteral("-"), QStringLiteral("Добавить объект из файла"),
                           QStringLiteral("Сохранить объект в файл"), QStringLiteral("-"), QStringLiteral("Сохранить"),
                           QStringLiteral("Сохранить как"), QStringLiteral("Сохранить модули"),
                           QStringLiteral("Сохранить проект"), QStringLiteral("-"), QStringLiteral("Закрыть"),
                           QStringLiteral("Закрыть всё"), QStringLiteral("-"), QStringLiteral("Выход")}));
    // The recent-projects entry is kept in a member and filled at run time, so it has to be this
    // very item at place 2, not another with the same caption.
    EXPECT_EQ(m->FRecentMenu, file->Items(2));
    EXPECT_EQ(MenuCaptions(file->Items(0)), (QStringList{QStringLiteral("Новый проект"), QStringLiteral("-"),
                                                         QStringLiteral("Новая форма"),
                                                         QStringLiteral("Новый модуль данных"),
                                                         QStringLiteral("Новый моуль")}));
    EXPECT_EQ(MenuCaptions(m->TopMenu(QStringLiteral("Правка"))),
              (QStringList{QStringLiteral("Вырезать"), QStringLiteral("Копировать"), QStringLiteral("Вставить"),
                           QStringLiteral("-"), QStringLiteral("Удалить"), QStringLiteral("-"),
                           QStringLiteral("Отменить"), QStringLiteral("-"), QStringLiteral("Переместить вперед"),
                           QStringLiteral("Переместить назад")}));
    EXPECT_EQ(MenuCaptions(m->TopMenu(QStringLiteral("Запуск"))),
              (QStringList{QStringLiteral("Вполнить"), QStringLiteral("До курсора"), QStringLiteral("-"),
                           QStringLiteral("Сбросить")}));
    // The entry for the alignment palette has an accelerator mark here that the action's own
    // caption in the table above lacks, so the two texts are checked separately.
    EXPECT_EQ(MenuCaptions(m->TopMenu(QStringLiteral("Вид"))),
              (QStringList{QStringLiteral("Сменить Форму/Модуль"), QStringLiteral("Инспектор"),
                           QStringLiteral("&Align Palette")}));
    // The tool bars hold the documented commands.
    ASSERT_EQ(m->ToolBar1->ButtonCount(), 6);
    // The buttons are compared by their action and not by a caption, so the button and the menu
    // run the same command.
    EXPECT_EQ(m->ToolBar1->Buttons(0)->Action(), m->NOpen);
    EXPECT_EQ(m->ToolBar3->Buttons(5)->Action(), m->Act__Run);
    EXPECT_EQ(m->Panel1->Width(), 161);
}

// Goes through the first palette page button by button. The arrow takes index 0, which shifts the
// classes by one: the button at index i stands for GetStandardClass(i), counted from 1. Other
// tests here rely on this order when they take index 6 for TButton.
TEST(MainWindow, StandardPageHasTheArrowThenFifteenButtonsEvery28Pixels) {
    TMardelleFixture f;
    f.Create();
    EXPECT_EQ(f.Main->TabControl1->Tabs()->Count(), 8);
    const std::vector<TComponentButton *> b = f.Main->PaletteButtons(0);
    ASSERT_EQ(b.size(), 16u);
    // A null class marks the arrow, the button that places nothing.
    EXPECT_EQ(b[0]->ComponentClass, nullptr);
    EXPECT_EQ(b[0]->Left(), 0);
    for (size_t i = 0; i < b.size(); ++i) {
        SCOPED_TRACE(i);
        if (i > 0) {
            // The first class button starts at 35, which leaves a gap of 7 after the 28 pixel
            // arrow. The next is at 63, and the last, index 15, is at 427.
            EXPECT_EQ(b[i]->Left(), Integer(35 + 28 * (i - 1)));
            EXPECT_EQ(b[i]->ComponentClass, GetStandardClass(Integer(i)));
            // The hint is the class name without its first letter, so TButton shows as Button.
            EXPECT_EQ(b[i]->Hint(), b[i]->ComponentClass->ClassName().mid(1));
        }
        EXPECT_EQ(b[i]->Top(), 0);
        EXPECT_EQ(b[i]->Width(), 28);
        EXPECT_EQ(b[i]->Height(), 28);
        EXPECT_TRUE(b[i]->Flat());
        // All the buttons, the arrow included, share one group, so pressing one releases the one
        // that was down.
        EXPECT_EQ(b[i]->GroupIndex(), 1);
    }
    EXPECT_EQ(b[6]->ComponentClass, TButton::ClassInfo());
    EXPECT_EQ(b[6]->Hint(), QStringLiteral("Button"));
    // Every page's classes are registered for reading form texts.
    EXPECT_TRUE(FindClass(QStringLiteral("TButton")));
}

// Runs the same checks with and without a picture file. The label's button has no file in either
// pass, which shows that a file for one class does not touch another.
TEST(MainWindow, AGlyphFileOfAClassShowsOnItsButtonAndTheOthersKeepTheDefault) {
    for (const bool withFile : {true, false}) {
        SCOPED_TRACE(withFile);
        TMardelleFixture f;
        if (withFile) {
            // The picture is looked for under the program's folder by page and class name. It is
            // written before Create, so that it is already there when the palette is built.
            QDir(f.Dir.path()).mkpath(QStringLiteral("Bmp/Standard"));
            QImage img(24, 24, QImage::Format_RGB32);
            img.fill(QColor(255, 0, 255));
            // Fills the square from 4 to 19 each way with green and leaves a fuchsia rim of 4
            // pixels. Pixel (12, 12) is then inside the picture and (1, 1) in the rim.
            for (int y = 4; y < 20; ++y)
                for (int x = 4; x < 20; ++x)
                    img.setPixel(x, y, qRgb(0, 200, 0));
            ASSERT_TRUE(img.save(f.Path(QStringLiteral("Bmp/Standard/TButton.bmp")), "BMP"));
        }
        f.Create();
        const std::vector<TComponentButton *> b = f.Main->PaletteButtons(0);
        TComponentButton *button = b[6], *label = b[3];
        const QRgb centre = GlyphPixel(button, 12, 12);
        if (withFile) {
            EXPECT_EQ(centre, qRgb(0, 200, 0));
            // The fuchsia around the picture is transparent.
            EXPECT_EQ(qAlpha(GlyphPixel(button, 1, 1)), 0);
        }
        // The default glyph of the image list.
        const QImage def = f.Main->ImageList1->Image(1);
        // The expected colour is read from the image list itself, so the default picture can be
        // redrawn without touching this test.
        EXPECT_EQ(GlyphPixel(label, 12, 12), def.pixel(12, 12));
        if (!withFile) {
            EXPECT_EQ(centre, def.pixel(12, 12));
        }
    }
}

// Follows one placement from end to end: a click on the palette sets the designer's InsertClass, a
// click on the form uses it up, and the palette goes back to the arrow. The palette and the
// designer must agree after each step.
TEST(MainWindow, ThePaletteArmsTheDesignerAndTheArrowComesBackAfterAPlacement) {
    TMardelleFixture f;
    f.Start();
    const std::vector<TComponentButton *> b = f.Main->PaletteButtons(0);
    EXPECT_TRUE(b[0]->Down());
    TMardelleFixture::Click(b[6], 5, 5);
    EXPECT_TRUE(b[6]->Down());
    EXPECT_EQ(f.Project->FormsDesigner->InsertClass, TButton::ClassInfo());
    TDesForm *form = f.DesignedForm(QStringLiteral("MainForm"));
    ASSERT_TRUE(form);
    // The designer names the new component after its class with a number, so the first button on
    // the form is Button1.
    TMardelleFixture::Click(form, 41, 43);
    EXPECT_TRUE(form->FindComponent(QStringLiteral("Button1")));
    // One click on the palette places one component. If InsertClass stayed set, the next click on
    // the form would place another one.
    EXPECT_EQ(f.Project->FormsDesigner->InsertClass, nullptr);
    EXPECT_TRUE(b[0]->Down());
    EXPECT_FALSE(b[6]->Down());
    // The proxy of a non-visual component takes its palette glyph.
    TBitmap glyph;
    f.Main->GetPaletteGlyph(form->FindComponent(QStringLiteral("Button1")), &glyph);
    EXPECT_EQ(glyph.Width(), 24);
    // Another tab shows its own page with its arrow down.
    f.Main->TabControl1->SetTabIndex(2);
    // The handler is called by hand once the new index is set, because it is the one that brings
    // up the page for that tab.
    f.Main->TabControl1Change(f.Main->TabControl1);
    EXPECT_EQ(f.Main->FCurrentPalette, f.Main->FPalettePanels[2]);
    EXPECT_TRUE(f.Main->PaletteButtons(2)[0]->Down());
}

// Each project that is opened closes the one before it, and a closed project goes to the top of
// the recent list. The closing order is p00, p01 and so on up to p16, and 14 entries are kept: p16
// down to p03. The second half starts the windows again in the same folder and uses the entries.
TEST(MainWindow, SixteenOpenedProjectsLeaveTheFourteenLastClosedNewestFirstAfterARestart) {
    TMardelleFixture f;
    f.Start();
    // One saved project, copied under sixteen names.
    const QString first = f.Path(QStringLiteral("p00.xmd"));
    // Queues the answer for the save dialog, which SaveProject opens because the new project has
    // no file yet.
    f.Files.push_back(first);
    f.Project->SaveProject();
    ASSERT_TRUE(QFileInfo::exists(first));
    QStringList paths;
    for (int i = 1; i <= 16; ++i) {
        // The number is padded to two digits, from p01 to p16. In the list p01 has index 0, so
        // project number n is at paths.at(n - 1).
        const QString p = f.Path(QStringLiteral("p%1.xmd").arg(i, 2, 10, QLatin1Char('0')));
        ASSERT_TRUE(QFile::copy(first, p));
        paths << p;
    }
    for (const QString &p : paths)
        f.Project->OpenProjectFile(p);
    // Quitting closes the last one too.
    bool canClose = true;
    // The two handlers are called by hand in the order in which a closing window runs them. The
    // query closes p16 and so puts it on the list, and the history file is read only after
    // FormClose.
    f.Main->FormCloseQuery(f.Main, canClose);
    EXPECT_TRUE(canClose);
    TCloseAction action = caHide;
    f.Main->FormClose(f.Main, action);
    TStringList lines;
    lines.LoadFromFile(f.Path(QStringLiteral("HistoryList.txt")));
    ASSERT_EQ(lines.Count(), 14);
    for (Integer i = 0; i < 14; ++i)
        EXPECT_EQ(lines.Strings(i), paths.at(15 - i)) << i;
    // Stop ends the windows but leaves the fixture's folder alone, so the next Create finds the
    // history file that was just written.
    f.Stop();
    // A restart reads them back in the same order.
    f.Create();
    ASSERT_EQ(f.Main->HistActList->ActionCount(), 14);
    ASSERT_EQ(f.Main->FRecentMenu->Count(), 14);
    EXPECT_EQ(f.Main->FRecentMenu->Items(0)->Caption(), paths.at(15));
    EXPECT_EQ(static_cast<TCustomAction *>(f.Main->HistActList->Actions(13))->Caption(), paths.at(2));
    // Opening an entry takes it off the list; a missing one says so and stays.
    f.Main->Show();
    Pump();
    // Entry 1 of the list is p15, or paths.at(14). Its file is taken away so that choosing it has
    // to fail.
    QFile::remove(paths.at(14));
    f.Main->HistoryItemExecute(f.Main->HistActList->Actions(1));
    EXPECT_EQ(f.BoxTexts().last(), paths.at(14) + QStringLiteral("\n\rФайл не найден"));
    // The count is unchanged, so the failed entry was not dropped.
    EXPECT_EQ(f.Main->HistActList->ActionCount(), 14);
    f.Main->HistoryItemExecute(f.Main->HistActList->Actions(0));
    EXPECT_EQ(f.Project->FProjectName, QStringLiteral("p16"));
    // With p16 open and off the list, p15 moves up to the top, still listed although its file is
    // gone.
    EXPECT_EQ(f.Main->FRecentMenu->Items(0)->Caption(), paths.at(14));
}

// Runs the same command twice. First the folder has no help file and a warning appears; then the
// file is there and its address goes to the desktop service.
TEST(MainWindow, HelpOpensTheHelpFileThroughTheDesktopOrWarnsWhenItIsMissing) {
    TMardelleFixture f;
    f.Create();
    f.Main->Act__Sprav->Execute();
    ASSERT_EQ(f.Boxes.size(), 1u);
    EXPECT_EQ(f.Boxes[0].Text, QStringLiteral("Файл справки Qorvex.chm не найден"));
    EXPECT_EQ(f.Boxes[0].Caption, QStringLiteral("Справка"));
    // The desktop's opener stands in a URL handler.
    WriteBytes(f.Path(QStringLiteral("Qorvex.chm")), QByteArray("help"));
    QTextBrowser opener;
    // While this is set, Qt hands every file address to the browser's setSource and starts no
    // outside program. Only the address is compared, so the file's content does not matter.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "setSource");
    f.Main->Act__Sprav->Execute();
    // The handler is global and points at a local object. It has to be taken off before opener is
    // destroyed, or a later test that opens a file would call into it.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // Still the one box from the first run, so the second gave no warning.
    EXPECT_EQ(f.Boxes.size(), 1u);
    EXPECT_EQ(opener.source(), QUrl::fromLocalFile(f.Path(QStringLiteral("Qorvex.chm"))));
}

// Enabled states depend on which window FActiveWindow names, so the test sets it directly instead
// of moving the focus. It goes through the form without and with a selected component, the code
// editor, and no window at all.
TEST(MainWindow, EditCommandsFollowTheActiveWindow) {
    TMardelleFixture f;
    f.Start();
    TDesForm *form = f.DesignedForm(QStringLiteral("MainForm"));
    ASSERT_TRUE(form);
    // The enabled state is worked out again only when an action is updated, so this has to run
    // after each change and before the checks.
    auto update = [&] {
        for (TAction *a : {f.Main->ActUndo, f.Main->ActCopy, f.Main->ActBringToFront, f.Main->NSaveAll})
            a->Update();
    };
    f.Project->FActiveWindow = form;
    f.Project->FormsDesigner->SetActiveRoot(form);
    ScriptIDEEditor->ActiveMemo()->InsertText(QStringLiteral("x"));
    update();
    // The code editor does have something to undo after the inserted text, but the form is the
    // target, so the command stays off.
    EXPECT_FALSE(f.Main->ActUndo->Enabled());
    EXPECT_FALSE(f.Main->ActCopy->Enabled());
    EXPECT_TRUE(f.Main->NSaveAll->Enabled());
    // Placing a button through the palette leaves it selected, and that gives Copy and Bring to
    // front something to work on.
    f.Main->PaletteButtons(0)[6]->Click();
    TMardelleFixture::Click(form, 20, 20);
    update();
    EXPECT_TRUE(f.Main->ActCopy->Enabled());
    EXPECT_TRUE(f.Main->ActBringToFront->Enabled());
    EXPECT_FALSE(f.Main->ActUndo->Enabled());
    // The code editor as the target: its undo, its selection.
    f.Project->FActiveWindow = ScriptIDEEditor;
    update();
    // The letter inserted earlier can be undone now that the editor is the target. Copy goes by
    // the selected text here, so it is off although a component is still selected on the form.
    EXPECT_TRUE(f.Main->ActUndo->Enabled());
    EXPECT_FALSE(f.Main->ActBringToFront->Enabled());
    EXPECT_FALSE(f.Main->ActCopy->Enabled());
    // No target is an ordinary state, and the updates must cope with the null pointer.
    f.Project->FActiveWindow = nullptr;
    update();
    EXPECT_FALSE(f.Main->ActUndo->Enabled());
    EXPECT_FALSE(f.Main->ActCopy->Enabled());
}

// Entries are found by their caption, which is the window's name. Renaming and removing go through
// the same text, so the removal below only works with the new name.
TEST(MainWindow, WindowMenuListsTheInspectorAndEveryDesignedWindow) {
    TMardelleFixture f;
    f.Start();
    TMenuItem *windows = f.Main->FWindowsMenuItem;
    ASSERT_TRUE(windows);
    QStringList items = MenuCaptions(windows);
    EXPECT_EQ(items.first(), QStringLiteral("Инспектор"));
    EXPECT_TRUE(items.contains(QStringLiteral("MainForm")));
    EXPECT_TRUE(items.contains(QStringLiteral("Редактор")));
    // Only the menu entry is renamed; the form itself keeps its name.
    f.Main->RenameWindowItem(QStringLiteral("MainForm"), QStringLiteral("Form7"));
    items = MenuCaptions(windows);
    EXPECT_TRUE(items.contains(QStringLiteral("Form7")));
    f.Main->RemoveWindowItem(QStringLiteral("Form7"));
    EXPECT_FALSE(MenuCaptions(windows).contains(QStringLiteral("Form7")));
    // "Инспектор" shows the project window.
    f.Project->Hide();
    // The window was hidden on the line before, so it can only have become visible through this
    // click.
    windows->Items(0)->Click();
    EXPECT_TRUE(f.Project->Visible());
}

// Each part has a fixture of its own, because the options are read at the start and the file has
// to be in place before that.
TEST(MainWindow, TheOptionsFileIsAppliedAtStartAndAFaultyOneIsReported) {
    {
        TMardelleFixture f;
        TEnvironmentValues env;
        env.FGridStep = 8;
        env.FDrawGrid = false;
        // This styler exists only to be written to the file. The defaults are applied first and
        // the comment colour is changed afterwards, since the other order would overwrite the red.
        TScriptMemoStyler styler(nullptr);
        styler.ApplyScriptDefaults();
        styler.CommentStyle()->FontColor = clRed;
        WriteOptionsXml(f.Path(QStringLiteral("options.xml")), env, &styler);
        f.Start();
        // The values are read back from the designer and the project's styler, where they take
        // effect, and not from the file or an options record.
        EXPECT_EQ(f.Project->FormsDesigner->GridStep(), 8);
        EXPECT_FALSE(f.Project->FormsDesigner->DrawGrid());
        EXPECT_EQ(f.Project->Styler->CommentStyle()->FontColor, clRed);
        EXPECT_TRUE(f.Boxes.empty());
    }
    {
        TMardelleFixture f;
        WriteBytes(f.Path(QStringLiteral("options.xml")),
                   QByteArray("<?xml version=\"1.0\"?><Options><Inspector BackGrColor=\"nocolour\"/></Options>"));
        // The file is well-formed XML and only its colour name cannot be read, so the fault shows
        // up while the value is converted. Start must not let that error out.
        f.Start();
        // The start goes on: the project is there, the error was shown.
        EXPECT_EQ(f.Main->Caption(), QStringLiteral("Qorvex - NewProject"));
        // Only the fact that something was shown is checked, so the wording of the message is free
        // to change.
        EXPECT_FALSE(f.Boxes.empty());
    }
}

// Two separate reasons to stay open are tried in turn. The link to the engine is checked first,
// with an unmodified project, so just the engine's own message appears. After that the save
// question decides.
TEST(MainWindow, ClosingIsRefusedWhileTheEngineIsLinkedOrTheProjectStaysOpen) {
    TMardelleFixture f;
    f.Start();
    f.Main->FEngineConnected = true;
    // Setting the field does not touch the title, so it has to be built again by this call.
    f.Main->UpdateCaption();
    EXPECT_EQ(f.Main->Caption(), QStringLiteral("Qorvex - NewProject [Running]"));
    f.Main->Act__ProgRes->Update();
    EXPECT_TRUE(f.Main->Act__ProgRes->Enabled());
    // The refusal comes before the project is closed, as FProjectOpen shows below. Closing it
    // first would leave the designer running without its project.
    EXPECT_FALSE(f.Main->CloseQuery());
    ASSERT_EQ(f.Boxes.size(), 1u);
    EXPECT_EQ(f.Boxes[0].Text,
              QStringLiteral("Чтобы закрыть среду разработки, сперва остановите выполнение прикладной подсистемы"));
    EXPECT_EQ(f.Boxes[0].Caption, QStringLiteral("Выход из программы"));
    EXPECT_TRUE(f.Project->FProjectOpen);
    // With the link gone, the next CloseQuery gets as far as the save question.
    f.Main->FEngineConnected = false;
    // A modified project whose save question is cancelled stays, and so does the designer.
    f.Project->FModified = true;
    f.Answers.push_back(IDCANCEL);
    EXPECT_FALSE(f.Main->CloseQuery());
    EXPECT_TRUE(f.Project->FProjectOpen);
    // After the cancel the project is still open and modified, so the question comes again. No
    // closes it without saving, and the window may then go.
    f.Answers.push_back(IDNO);
    EXPECT_TRUE(f.Main->CloseQuery());
    EXPECT_FALSE(f.Project->FProjectOpen);
}

// Looks up letters first and then sends a key message by hand, so no real keyboard or active
// window is needed. An entry is known by its index from the left, with 0 for the file menu.
TEST(MainWindow, MenuBarOpensByF10AndByAltWithTheMenuLetter) {
    TMardelleFixture f;
    f.Create();
    TMainMenuStrip *bar = f.Main->ActionMainMenuBar1;
    // The letter after the ampersand in the caption is the hot key, and here that is the first
    // one.
    EXPECT_EQ(bar->EntryOfHotkey(QChar(u'Ф')), 0);
    // The Russian layout's key of "Ф" is the Latin A key.
    EXPECT_EQ(bar->EntryOfHotkey(QLatin1Char('A')), 0);
    // -1 means that no entry answers to the key. The file menu is the only top entry with a marked
    // letter.
    EXPECT_EQ(bar->EntryOfHotkey(QLatin1Char('Q')), -1);
    f.Main->Show();
    Pump();
    // The braces clear the whole message, so only the two members set below carry anything. The
    // flag starts as false, and a true one can then only come from the handler.
    TMessage m{};
    m.Msg = CN_KEYDOWN;
    m.WParam = VK_F10;
    bool handled = false;
    f.Main->OnShortCut(m, handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(bar->LastOpened(), 0);
    // The dropped menu holds the entry's items and they come back to the entry.
    EXPECT_EQ(f.Main->TopMenu(QStringLiteral("&Файл"))->Count(), 16);
    // Entries sit side by side from the left.
    EXPECT_LT(bar->EntryRect(0).Right, bar->EntryRect(1).Left + 1);
    // The lookup takes a horizontal position. Two pixels in from the left edge of entry 2 is
    // inside that entry and clear of its neighbour.
    EXPECT_EQ(bar->EntryAt(bar->EntryRect(2).Left + 2), 2);
}

} // namespace

namespace {
// The program's first argument is the project opened at the start, in place of a new one.
TEST(MainWindow, TheFirstArgumentIsOpenedAtTheStart) {
    QString saved;
    {
        // This first run only makes a valid project file. It is stopped before the second run
        // starts, and the bytes travel through memory because each fixture has a folder of its
        // own.
        TMardelleFixture f;
        f.Start();
        saved = f.Path(QStringLiteral("orders.xmd"));
        f.Files.push_back(saved);
        f.Project->SaveProject();
        ASSERT_TRUE(QFileInfo::exists(saved));
        const QByteArray bytes = ReadBytes(saved);
        f.Stop();
        TMardelleFixture g;
        WriteBytes(g.Path(QStringLiteral("orders.xmd")), bytes);
        const QString path = g.Path(QStringLiteral("orders.xmd"));
        // The pointers in argv lead into these two arrays, so both must live as long as argv is in
        // use. Place 0 keeps the real program name, and the project's path becomes argument 1.
        const QByteArray exe = ParamStr(0).toLocal8Bit(), arg = path.toLocal8Bit();
        char *argv[] = {const_cast<char *>(exe.constData()), const_cast<char *>(arg.constData())};
        // The arguments have to be in place before Start, which is where they are looked at.
        // Afterwards they are cut back to the program name, so that later tests start with a new
        // project again.
        InitParams(2, argv);
        g.Start();
        InitParams(1, argv);
        // The project's name is the file name without folder and extension, while the main window
        // keeps the full path.
        EXPECT_EQ(g.Project->FProjectName, QStringLiteral("orders"));
        EXPECT_EQ(g.Main->FProjectFile, path);
        EXPECT_EQ(g.Main->Caption(), QStringLiteral("Qorvex - orders"));
        // Only the one project: no new project was made and closed before it.
        EXPECT_EQ(g.Main->HistActList->ActionCount(), 0);
    }
}
} // namespace

namespace {
// The main window's shortcuts answer keys of the other windows too: F1 in the project window's tree.
TEST(MainWindow, ItsShortcutsWorkFromTheProjectWindow) {
    // The key message goes straight to the tree, which has no use for F1 itself. The help warning
    // is the visible proof that the main window's command ran, and it appears because this folder
    // has no help file.
    TMardelleFixture f;
    f.Start();
    f.Project->TreeObj->Perform(CN_KEYDOWN, VK_F1, 0);
    ASSERT_EQ(f.Boxes.size(), 1u);
    EXPECT_EQ(f.Boxes[0].Text, QStringLiteral("Файл справки Qorvex.chm не найден"));
}
} // namespace
