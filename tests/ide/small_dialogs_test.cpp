// The project options dialog, the align palette, the form wizard and the about box.
#include "controls/ExDDBGrid.h"
#include "ide/AboutBx.h"
#include "ide/AlgnPallet.h"
#include "ide/FormsMas.h"
#include "ide/Proj_Option_Form.h"
#include "mardelle_fixture.h"
#include "shared/PrjOptClass.h"
#include "shared/ProjectFile.h"
#include "platform/vcl/WinApi.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// Drives four small dialogs of the designer without a modal loop: a test builds the fixture,
// constructs the dialog on the main window, calls its handlers directly and then checks the
// project, the designed form or the dialog. Closing is imitated by setting the modal result first
// and then calling FormClose, which reads it to decide between storing and dropping. The project
// options tests share the helper below, which gives the options an 8 x 6 picture, so a width of 8
// later means that this picture is still there. The align palette is opened through the main
// window, since its lifetime is part of what is tested.
void GivePicture(TProjOptions *Options) {
    QImage img(8, 6, QImage::Format_RGB32);
    img.fill(qRgb(10, 20, 30));
    TBitmap bmp;
    bmp.SetImage(img);
    Options->Picture()->SetBitmap(&bmp);
}

// The dialog edits its own copy of the title and picture. Typing marks the project modified at
// once, but the options themselves are written only when the form closes with mrOk.
TEST(ProjectOptions, CancelKeepsTitleAndPictureAndShowingIsNoChange) {
    TMardelleFixture f;
    f.Start();
    TProjOptions *o = f.Project->FOptions;
    o->SetTitle(QStringLiteral("Склад"));
    GivePicture(o);
    // Cleared after the setup so that the check following FormShow measures the showing alone:
    // filling Edit1 from code must not count as an edit by the user.
    f.Project->FModified = false;
    TProj_Opt_Form dialog(f.Main, f.Main->ProjectLink());
    dialog.FormShow(&dialog);
    EXPECT_EQ(dialog.Edit1->Text(), QStringLiteral("Склад"));
    EXPECT_EQ(dialog.Image1->Picture()->Width(), 8);
    EXPECT_FALSE(f.Project->FModified);
    dialog.Edit1->SetText(QStringLiteral("Другое"));
    EXPECT_TRUE(f.Project->FModified);
    // Removes the picture in the dialog only; the options still report width 8 after the cancelled
    // close.
    dialog.Button2Click(&dialog);
    dialog.SetModalResult(mrCancel);
    TCloseAction a = caHide;
    dialog.FormClose(&dialog, a);
    EXPECT_EQ(o->Title(), QStringLiteral("Склад"));
    EXPECT_EQ(o->Picture()->Width(), 8);
}

TEST(ProjectOptions, DeleteThenOkLeavesNoPictureInTheOptionsText) {
    TMardelleFixture f;
    f.Start();
    TProjOptions *o = f.Project->FOptions;
    GivePicture(o);
    // Proves that the text names a picture to begin with; otherwise its absence after OK would
    // show nothing.
    ASSERT_TRUE(ProjectFile::OptionsText(o).contains(QStringLiteral("Picture")));
    TProj_Opt_Form dialog(f.Main, f.Main->ProjectLink());
    dialog.FormShow(&dialog);
    dialog.Edit1->SetText(QStringLiteral("Касса"));
    dialog.Button2Click(&dialog);
    EXPECT_TRUE(f.Project->FModified);
    dialog.SetModalResult(mrOk);
    TCloseAction a = caHide;
    dialog.FormClose(&dialog, a);
    EXPECT_EQ(o->Title(), QStringLiteral("Касса"));
    EXPECT_FALSE(ProjectFile::OptionsText(o).contains(QStringLiteral("Picture")));
    // "Загрузить" puts the chosen picture in.
    QImage img(5, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(f.Path(QStringLiteral("splash.bmp")), "BMP"));
    // The path has to be queued before the click, because Button1Click takes its file from here.
    // The width of 5 differs from the 8 of the first picture, so the two can't be confused.
    f.Files.push_back(f.Path(QStringLiteral("splash.bmp")));
    dialog.Button1Click(&dialog);
    EXPECT_EQ(dialog.Image1->Picture()->Width(), 5);
}

TEST(AlignPalette, ButtonsSendTheirCodesAndEqualSpacingNeedsThreeControls) {
    // Indexed by button: 0 to 4 work horizontally and 5 to 9 are their vertical counterparts, so
    // button 3 (daHSpaceEqually) pairs with button 8 (daVSpaceEqually).
    const Integer codes[10] = {daLefts, daHCenters, daHSpan, daHSpaceEqually, daRights,
                               daTops,  daVCenters, daVSpan, daVSpaceEqually, daBottoms};
    for (Integer i = 0; i < 10; ++i)
        EXPECT_EQ(TDesAlgnPaletForm::AlignCode(i), codes[i]) << i;
    TMardelleFixture f;
    f.Start();
    TDesForm *form = f.DesignedForm(QStringLiteral("MainForm"));
    ASSERT_TRUE(form);
    // Picks a component on the first palette page, then clicks the form to drop it there. The two
    // calls produce Button1 and Button2, the names looked up below.
    auto place = [&](Integer X, Integer Y) {
        f.Main->PaletteButtons(0)[6]->Click();
        TMardelleFixture::Click(form, X, Y);
    };
    place(20, 20);
    place(120, 60);
    auto *b1 = static_cast<TControl *>(form->FindComponent(QStringLiteral("Button1")));
    auto *b2 = static_cast<TControl *>(form->FindComponent(QStringLiteral("Button2")));
    ASSERT_TRUE(b1 && b2);
    f.Project->FormsDesigner->FocusComponent(b1);
    // Shift and a click add the second button.
    SetKeyDown(VK_SHIFT, true);
    // Shift is given both as key state and in the message flags, and the key is released again
    // afterwards so that later clicks are not taken as shifted.
    TMardelleFixture::Mouse(b2, WM_LBUTTONDOWN, 3, 3, MK_LBUTTON | MK_SHIFT);
    TMardelleFixture::Mouse(b2, WM_LBUTTONUP, 3, 3, MK_SHIFT);
    SetKeyDown(VK_SHIFT, false);
    TDesignerHook *hook = TFormDesigner::HookOf(form);
    ASSERT_TRUE(hook->FSelection);
    ASSERT_EQ(hook->FSelection->Count(), 2);
    f.Main->ShowAlignPalette();
    ASSERT_TRUE(f.Main->FAlignPalette);
    EXPECT_EQ(f.Main->FAlignPalette->Caption(), QStringLiteral("Align"));
    const TPoint p1{b1->Left(), b1->Top()}, p2{b2->Left(), b2->Top()};
    // Equal spacing moves the controls between the outer two; with just two selected there are
    // none, so both must stay where they were.
    f.Main->FAlignPalette->SpeedButtons[3]->Click();
    EXPECT_EQ(b1->Left(), p1.X);
    EXPECT_EQ(b2->Left(), p2.X);
    EXPECT_EQ(b2->Top(), p2.Y);
    // Button 1 lines the lefts up.
    f.Main->FAlignPalette->SpeedButtons[0]->Click();
    EXPECT_EQ(b1->Left(), b2->Left());
    // Closing frees the palette; the next command makes a new one.
    TDesAlgnPaletForm *first = f.Main->FAlignPalette;
    first->Close();
    // The palette is gone once the messages have run, so the main window's pointer is checked
    // after this, and `first` must not be used any more.
    Pump();
    EXPECT_EQ(f.Main->FAlignPalette, nullptr);
    f.Main->ShowAlignPalette();
    EXPECT_TRUE(f.Main->FAlignPalette);
}

struct TWizardCase {
    const char *Name;
    std::vector<bool> Checks; // CheckBox1 .. CheckBox5
};

TEST(FormWizard, AllFiveBoxesStackTheFrameFromTheTop) {
    TMardelleFixture f;
    f.Start();
    TForm__Mas w(f.Main, f.Main->ProjectLink());
    // The blanks around the name are deliberate: the form must come out as "Orders", trimmed.
    w.Edit1->SetText(QStringLiteral("  Orders  "));
    w.Edit2->SetText(QStringLiteral("Заказы"));
    for (TCheckBox *c : {w.CheckBox1, w.CheckBox2, w.CheckBox3, w.CheckBox4, w.CheckBox5})
        c->SetChecked(true);
    TDesForm *form = w.BuildForm();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->Name(), QStringLiteral("Orders"));
    EXPECT_EQ(form->Caption(), QStringLiteral("Заказы"));
    EXPECT_EQ(form->FormStyle(), fsNormal);
    EXPECT_EQ(form->BorderStyle(), bsDialog);
    EXPECT_EQ(form->Position(), poDesktopCenter);
    // The division comes first and drops the remainder: a screen 1001 wide gives 333 * 2 = 666,
    // while multiplying first would give 667.
    EXPECT_EQ(form->Width(), Screen->Width() / 3 * 2);
    // From the top, in the order made: the tool bar, the band between its spacers, the panel, a spacer, the grid.
    QStringList top;
    std::vector<TControl *> stacked;
    for (Integer i = 0; i < form->ControlCount(); ++i)
        if (form->Controls(i)->Align() == alTop)
            stacked.push_back(form->Controls(i));
    // Sorted by position because the order of the controls in the form need not be their order on
    // screen.
    std::sort(stacked.begin(), stacked.end(), [](TControl *a, TControl *b) { return a->Top() < b->Top(); });
    for (TControl *c : stacked)
        top << c->Name() + QLatin1Char(':') + QString::number(c->Height());
    // The tool bar's height is read from the control itself, so only its name and place are fixed
    // here; the panels are held to exact heights.
    EXPECT_EQ(top, (QStringList{QStringLiteral("ToolBar1:") + QString::number(stacked[0]->Height()),
                                QStringLiteral("Panel1:3"), QStringLiteral("Panel2:21"), QStringLiteral("Panel3:3"),
                                QStringLiteral("Panel4:100"), QStringLiteral("Panel5:3")}));
    auto *band = static_cast<TPanel *>(form->FindComponent(QStringLiteral("Panel2")));
    EXPECT_EQ(band->Color(), clGray);
    EXPECT_EQ(band->BevelOuter(), bvLowered);
    EXPECT_EQ(band->Font()->Color(), clWhite);
    EXPECT_EQ(band->Caption(), QString());
    auto *grid = dynamic_cast<TExDDBGrid *>(form->FindComponent(QStringLiteral("ExDDBGrid1")));
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->Align(), alClient);
    EXPECT_FALSE(grid->ShowTitleCaptions());
    auto *group = dynamic_cast<TGroupBox *>(form->FindComponent(QStringLiteral("GroupBox1")));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->Align(), alBottom);
    EXPECT_EQ(group->Height(), 40);
    auto *cancel = dynamic_cast<TBitBtn *>(form->FindComponent(QStringLiteral("BitBtn2")));
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->Caption(), QStringLiteral("Отмена"));
    EXPECT_EQ(cancel->Width(), 99);
    // The form got a page with its script and an "Окно" entry; it is no module until stored.
    ASSERT_TRUE(ScriptIDEEditor);
    TScriptModule *page = ScriptIDEEditor->FindPageByObject(form);
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->Memo->Text().startsWith(QStringLiteral("var Orders: TForm;")));
    EXPECT_FALSE(f.Project->FindModuleNode(QStringLiteral("Orders")));
}

TEST(FormWizard, OnlyThePanelFillsTheFormAndAnEmptyNameKeepsTheDesignersName) {
    TMardelleFixture f;
    f.Start();
    TForm__Mas w(f.Main, f.Main->ProjectLink());
    // With no other box ticked the panel takes the whole client area, instead of the 100 pixel
    // strip at the top that it gets when a grid follows.
    w.CheckBox3->SetChecked(true);
    TDesForm *form = w.BuildForm();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->Name().startsWith(QStringLiteral("Form")));
    bool ok = false;
    // Skips the four letters of "Form" and requires a number behind them, as in "Form1"; a bare
    // "Form" fails too, since an empty text does not convert.
    form->Name().mid(4).toInt(&ok);
    EXPECT_TRUE(ok) << form->Name().toStdString();
    auto *panel = dynamic_cast<TPanel *>(form->FindComponent(QStringLiteral("Panel1")));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->Align(), alClient);
    // Exactly one component, so no spacer was added beside the panel.
    EXPECT_EQ(form->ComponentCount(), 1);
}

TEST(FormWizard, ANameThatIsNoIdentifierFreesTheFormAndKeepsTheWizardOpen) {
    TMardelleFixture f;
    f.Start();
    const size_t modules = f.Project->FormsDesigner->Modules().size();
    TForm__Mas w(f.Main, f.Main->ProjectLink());
    // Breaks the identifier rules twice: it starts with a digit and contains a blank.
    w.Edit1->SetText(QStringLiteral("1 bad"));
    w.SetModalResult(mrOk);
    // Starts as caHide so that caNone afterwards can only come from FormClose refusing to close.
    TCloseAction a = caHide;
    w.FormClose(&w, a);
    EXPECT_EQ(a, caNone);
    EXPECT_FALSE(f.Boxes.empty());
    // The form made for the attempt must not stay behind among the designer's modules, so the
    // count is back to the one taken at the start.
    EXPECT_EQ(f.Project->FormsDesigner->Modules().size(), modules);
    EXPECT_EQ(w.CreatedForm(), nullptr);
}

TEST(AboutBox, ShowsTheVersionAndItsLinkOpensTheProgramFolder) {
    TMardelleFixture f;
    f.Create();
    TAbout__Box box(f.Main, f.Main->FExeDir);
    EXPECT_EQ(box.Caption(), QStringLiteral("О программе"));
    EXPECT_EQ(box.ProductName->Caption(), QStringLiteral("Qorvex"));
    EXPECT_EQ(box.Version->Caption(), QStringLiteral("Версия 4.7 от 30.10.2008"));
    EXPECT_EQ(box.OKButton->Caption(), QStringLiteral("Закрыть"));
    EXPECT_EQ(box.OKButton->ModalResult(), mrOk);
    // Only the link's target is compared with the folder passed to the constructor; nothing is
    // opened.
    EXPECT_EQ(box.LinkTarget(), f.Main->FExeDir);
}

} // namespace
