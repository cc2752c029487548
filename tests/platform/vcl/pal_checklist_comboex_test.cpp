// The check list box and the extended combo box: item states, clicks and keys, ItemsEx and images, form text.
#include "platform/vcl/CheckLst.h"
#include "platform/vcl/ComboBoxEx.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QListWidget>

#include <gtest/gtest.h>

namespace {

// Drives a check list box and an extended combo box through their own calls, through window
// messages and through focus changes, and compares what they report with what the Qt widgets
// beneath them hold. Each fixture builds a fresh form that owns its controls, so deleting the form
// in TearDown frees them too. The list tests start from banana, apple, cherry in that order, and
// their indexes rely on it. The combo tests start from an empty combo and an image list that is
// not connected to it yet. The last test loads both controls from form text and expects the same
// text back.
struct ListFixture : ::testing::Test {
    TForm *Form = nullptr;
    TCheckListBox *List = nullptr;
    void SetUp() override {
        Form = new TForm(nullptr, 0);
        Form->SetBounds(0, 0, 300, 240);
        List = new TCheckListBox(Form);
        List->SetParent(Form);
        List->SetBounds(8, 8, 150, 120);
        for (const char *s : {"banana", "apple", "cherry"})
            List->Items()->Add(QString::fromLatin1(s));
    }
    void TearDown() override { delete Form; }
    // X counts from the left edge of the line, and the height is fixed at 3 pixels below its top,
    // so an X of 4 lands on the check box and 100 on the text. Press and release carry the same
    // packed point, as a click without a drag.
    void Click(Integer Index, Integer X) {
        const TRect r = List->ItemRect(Index);
        const LPARAM at = MAKELPARAM(Word(r.Left + X), Word(r.Top + 3));
        List->Perform(WM_LBUTTONDOWN, MK_LBUTTON, at);
        List->Perform(WM_LBUTTONUP, 0, at);
    }
    // The cast is unchecked, so it holds only while the list is built on a QListWidget.
    QListWidget *Widget() { return static_cast<QListWidget *>(List->Handle()); }
};

TEST_F(ListFixture, StatesStayWithTheirItems) {
    TObject marker;
    // The object goes in before the states are set, so a state written over the same slot would
    // lose it and the check below would notice.
    List->Items()->PutObject(2, &marker);
    List->SetChecked(0, true);
    List->SetState(2, cbGrayed);
    List->SetItemEnabled(1, false);
    EXPECT_TRUE(List->Checked(0));
    EXPECT_FALSE(List->Checked(1));
    EXPECT_EQ(List->Items()->Objects(2), &marker) << "the user's object is kept beside the state";
    // Sorting moves the states along: apple, banana, cherry.
    List->SetSorted(true);
    // Apple moves from 1 to 0 and banana from 0 to 1, while cherry stays at 2. The disabled flag
    // is therefore expected at 0 and the check mark at 1.
    EXPECT_EQ(List->Items()->Get(0), QStringLiteral("apple"));
    EXPECT_FALSE(List->ItemEnabled(0));
    EXPECT_TRUE(List->Checked(1));
    EXPECT_EQ(List->State(2), cbGrayed);
    EXPECT_EQ(List->Items()->Objects(2), &marker);
    // Removing apple shifts banana to 0 and cherry to 1, and their states have to shift with them.
    List->Items()->Delete(0);
    EXPECT_TRUE(List->Checked(0));
    EXPECT_EQ(List->State(1), cbGrayed);
    List->Items()->Add(QStringLiteral("date"));
    // The list is sorted, so the new line is looked up by its text instead of being assumed last.
    // It must start unchecked and not take over the state of a neighbour.
    EXPECT_EQ(List->State(List->Items()->IndexOf(QStringLiteral("date"))), cbUnchecked);
    // An index past the end raises an error instead of returning a default state.
    EXPECT_THROW(List->State(9), EListError);
    // At this point banana is checked, cherry grayed and date unchecked, so with grayed lines left
    // alone only date, at index 2, changes.
    List->CheckAll(cbChecked, false);
    EXPECT_EQ(List->State(1), cbGrayed) << "grayed items are left when AllowGrayed is off";
    EXPECT_TRUE(List->Checked(2));
}

// The check box of the selected line looks like that of any other line: a mark in the highlight's text colour
// on a white box would leave a checked line looking unchecked.
TEST_F(ListFixture, TheSelectedLineShowsItsCheckBoxAsTheOthers) {
    Form->Show();
    List->SetChecked(0, true);
    List->SetChecked(1, true);
    List->SetItemIndex(0);
    QApplication::processEvents();
    const QImage view = Widget()->viewport()->grab().toImage();
    // The box without the focus frame that may run around the selected line.
    auto box = [&](Integer Index) {
        // Cuts 3 pixels off each side of the check box area, hence the 6 taken from width and
        // height. The lambda always crops the picture held in view, even after the list has
        // changed.
        const TRect r = List->ItemRect(Index);
        return view.copy(QRect(r.Left + 3, r.Top + 3, List->CheckWidth() - 6, r.Bottom - r.Top - 6));
    };
    // Two null images compare equal, so the crop must be shown to hold something before the
    // comparison means anything.
    ASSERT_FALSE(box(0).isNull());
    EXPECT_EQ(box(0), box(1));
    List->SetChecked(1, false);
    QApplication::processEvents();
    const QImage after = Widget()->viewport()->grab().toImage();
    const TRect r = List->ItemRect(1);
    EXPECT_NE(after.copy(QRect(r.Left + 3, r.Top + 3, List->CheckWidth() - 6, r.Bottom - r.Top - 6)), box(1));
}

TEST_F(ListFixture, ClickOnTheCheckBoxTogglesAndReports) {
    Form->Show();
    QApplication::processEvents();
    int clicks = 0;
    // Counts the reports, so the test can tell a toggle made by the user from one made by the
    // program.
    List->OnClickCheck = [&](TObject *) { ++clicks; };
    Click(0, 4);
    EXPECT_TRUE(List->Checked(0));
    EXPECT_EQ(Widget()->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(clicks, 1);
    Click(0, 100); // on the text: selects only
    EXPECT_TRUE(List->Checked(0));
    EXPECT_EQ(clicks, 1);
    List->SetAllowGrayed(true);
    Click(1, 4);
    EXPECT_EQ(List->State(1), cbGrayed);
    Click(1, 4);
    EXPECT_EQ(List->State(1), cbChecked);
    EXPECT_EQ(Widget()->item(1)->checkState(), Qt::Checked);
    // A disabled line ignores the click: its state stays as it was and no report is sent.
    List->SetItemEnabled(2, false);
    Click(2, 4);
    EXPECT_FALSE(List->Checked(2));
    List->SetHeader(2, true);
    // The role is absent, not set to unchecked: Qt would still draw an empty box for an unchecked
    // value.
    EXPECT_FALSE(Widget()->item(2)->data(Qt::CheckStateRole).isValid()) << "a header shows no check box";
    EXPECT_FALSE(Widget()->item(2)->flags() & Qt::ItemIsSelectable);
    // The space bar toggles the current item.
    List->SetItemIndex(0);
    List->Perform(WM_CHAR, ' ', 0);
    EXPECT_FALSE(List->Checked(0));
    EXPECT_EQ(clicks, 4);
    // The program's changes are not clicks.
    List->SetChecked(0, true);
    EXPECT_EQ(clicks, 4);
}

struct ComboFixture : ::testing::Test {
    TForm *Form = nullptr;
    TComboBoxEx *Combo = nullptr;
    TImageList *Images = nullptr;
    void SetUp() override {
        Form = new TForm(nullptr, 0);
        Form->SetBounds(0, 0, 300, 200);
        Images = new TImageList(Form);
        Combo = new TComboBoxEx(Form);
        Combo->SetParent(Form);
        Combo->SetBounds(8, 8, 150, 22);
        // The left half is red and the right half blue, each the size of one 16 by 16 picture, so
        // image index 0 has to appear red.
        auto bmp = std::make_unique<TBitmap>();
        bmp->SetSize(32, 16);
        bmp->Canvas()->Brush()->SetColor(clRed);
        bmp->Canvas()->FillRect(Rect(0, 0, 16, 16));
        bmp->Canvas()->Brush()->SetColor(clBlue);
        bmp->Canvas()->FillRect(Rect(16, 0, 32, 16));
        Images->Add(bmp.get(), nullptr);
    }
    void TearDown() override { delete Form; }
    QComboBox *Widget() { return static_cast<QComboBox *>(Combo->Handle()); }
};

TEST_F(ComboFixture, ItemsExAndItemsKeepInStep) {
    Combo->ItemsEx()->AddItem(QStringLiteral("Один"), 0, 0, -1, 0, nullptr);
    // The fifth argument, 2, is the indent that is read back after the list has been changed
    // through Items.
    Combo->ItemsEx()->AddItem(QStringLiteral("Два"), 1, -1, -1, 2, nullptr);
    ASSERT_EQ(Combo->Items()->Count(), 2);
    EXPECT_EQ(Combo->Items()->Get(1), QStringLiteral("Два"));
    Combo->ItemsEx()->Items(0)->SetCaption(QStringLiteral("Первый"));
    EXPECT_EQ(Combo->Items()->Get(0), QStringLiteral("Первый"));
    // The link works in the other direction too: a string added through Items gets an entry of its
    // own in ItemsEx.
    Combo->Items()->Add(QStringLiteral("Три"));
    ASSERT_EQ(Combo->ItemsEx()->Count(), 3);
    EXPECT_EQ(Combo->ItemsEx()->Items(2)->Caption(), QStringLiteral("Три"));
    EXPECT_EQ(Combo->ItemsEx()->Items(1)->Indent(), 2) << "items in place keep their data";
    Combo->Items()->Delete(0);
    EXPECT_EQ(Combo->ItemsEx()->Count(), 2);
    // Два and Три are left, so the Qt combo must have dropped its first row as well and show Три
    // at index 1.
    ASSERT_EQ(Widget()->count(), 2);
    EXPECT_EQ(Widget()->itemText(1), QStringLiteral("Три"));
}

TEST_F(ComboFixture, ImagesShowAsItemIconsAndStyleMapsToTheCombo) {
    Combo->ItemsEx()->AddItem(QStringLiteral("red"), 0, -1, -1, -1, nullptr);
    Combo->ItemsEx()->AddItem(QStringLiteral("none"), -1, -1, -1, -1, nullptr);
    // The item already names image 0, but without an image list there is nothing to draw.
    EXPECT_TRUE(Widget()->itemIcon(0).isNull());
    Combo->SetImages(Images);
    ASSERT_FALSE(Widget()->itemIcon(0).isNull());
    const QImage icon = Widget()->itemIcon(0).pixmap(16, 16).toImage();
    // The middle of the icon is sampled, away from any edge that scaling or a mask could alter.
    EXPECT_EQ(QColor(icon.pixel(8, 8)), QColor(Qt::red));
    // An image index of -1 means no picture, even with a list connected.
    EXPECT_TRUE(Widget()->itemIcon(1).isNull());
    // The form owns the image list, and deleting it early takes it off the form's list, so
    // TearDown does not free it twice. The combo must drop both its pointer and the icons made
    // from it.
    delete Images; // the combo hears of it
    Images = nullptr;
    EXPECT_EQ(Combo->Images(), nullptr);
    EXPECT_TRUE(Widget()->itemIcon(0).isNull());
    Form->Show();
    QApplication::processEvents();
    Combo->SetStyle(csExDropDownList);
    // The qualified call reaches the base class's Style, which the extended combo hides with its
    // own set of values. It shows that csExDropDownList was passed down as csDropDownList.
    EXPECT_EQ(static_cast<TCustomComboBox *>(Combo)->TCustomComboBox::Style(), csDropDownList);
    EXPECT_FALSE(Widget()->isEditable());
}

TEST_F(ComboFixture, EditBeginsAndEndsWithTheFocus) {
    auto *other = new TEdit(Form);
    other->SetParent(Form);
    other->SetTop(100);
    Form->Show();
    QApplication::processEvents();
    // The focus is parked on the other control before the handlers are attached, so the counts
    // include just one arrival at the combo and one departure.
    other->SetFocus();
    int begins = 0, ends = 0;
    Combo->OnBeginEdit = [&](TObject *) { ++begins; };
    Combo->OnEndEdit = [&](TObject *) { ++ends; };
    Combo->SetFocus();
    other->SetFocus();
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
}

// This text is both the input and the expected output, so property order, indentation and the \r\n
// line ends must match what the writer produces. ComboBoxEx1 names ImageList1 before that object
// appears, so the reference can be settled only after the later object has been read.
const char *const ListsFormText = "object Form1: TForm\r\n"
                                  "  Left = 192\r\n"
                                  "  Top = 114\r\n"
                                  "  Width = 320\r\n"
                                  "  Height = 240\r\n"
                                  "  ActiveControl = CheckListBox1\r\n"
                                  "  Caption = 'Списки'\r\n"
                                  "  Color = clBtnFace\r\n"
                                  "  Font.Charset = DEFAULT_CHARSET\r\n"
                                  "  Font.Color = clWindowText\r\n"
                                  "  Font.Height = -11\r\n"
                                  "  Font.Name = 'MS Sans Serif'\r\n"
                                  "  Font.Style = []\r\n"
                                  "  OldCreateOrder = False\r\n"
                                  "  PixelsPerInch = 96\r\n"
                                  "  TextHeight = 13\r\n"
                                  "  object CheckListBox1: TCheckListBox\r\n"
                                  "    Left = 8\r\n"
                                  "    Top = 8\r\n"
                                  "    Width = 121\r\n"
                                  "    Height = 97\r\n"
                                  "    AllowGrayed = True\r\n"
                                  "    Flat = False\r\n"
                                  "    Items.Strings = (\r\n"
                                  "      'Первый'\r\n"
                                  "      'Второй')\r\n"
                                  "    TabOrder = 0\r\n"
                                  "  end\r\n"
                                  "  object ComboBoxEx1: TComboBoxEx\r\n"
                                  "    Left = 8\r\n"
                                  "    Top = 120\r\n"
                                  "    Width = 145\r\n"
                                  "    Height = 21\r\n"
                                  "    ItemsEx = <\r\n"
                                  "      item\r\n"
                                  "        Caption = 'Один'\r\n"
                                  "        ImageIndex = 0\r\n"
                                  "        SelectedImageIndex = 0\r\n"
                                  "      end\r\n"
                                  "      item\r\n"
                                  "        Caption = 'Два'\r\n"
                                  "        ImageIndex = 1\r\n"
                                  "        Indent = 1\r\n"
                                  "      end>\r\n"
                                  "    Style = csExDropDownList\r\n"
                                  "    TabOrder = 1\r\n"
                                  "    Images = ImageList1\r\n"
                                  "  end\r\n"
                                  "  object ImageList1: TImageList\r\n"
                                  "    Left = 200\r\n"
                                  "    Top = 16\r\n"
                                  "  end\r\n"
                                  "end\r\n";

TEST(ListsForm, LoadsShowsRendersAndSavesBack) {
    // The classes are registered before reading, because the reader has to create each object from
    // the class name in the text.
    RegisterStandardClasses();
    RegisterImgListClasses();
    RegisterCheckLstClasses();
    RegisterComboBoxExClasses();
    const QString text = QString::fromUtf8(ListsFormText);
    auto *form = new TForm(nullptr, 0);
    ReadComponentResFromText(text, form);
    auto *list = dynamic_cast<TCheckListBox *>(form->FindComponent(QStringLiteral("CheckListBox1")));
    auto *combo = dynamic_cast<TComboBoxEx *>(form->FindComponent(QStringLiteral("ComboBoxEx1")));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(list->AllowGrayed());
    EXPECT_FALSE(list->Flat());
    ASSERT_EQ(combo->ItemsEx()->Count(), 2);
    EXPECT_EQ(combo->ItemsEx()->Items(1)->Indent(), 1);
    EXPECT_EQ(combo->Items()->Get(0), QStringLiteral("Один"));
    // Confirms that the forward reference to the image list was resolved to the object itself.
    EXPECT_EQ(combo->Images(), form->FindComponent(QStringLiteral("ImageList1")));
    // This mark is set after loading, and the text compared at the end has no line for it: check
    // states are not part of the saved form.
    list->SetChecked(1, true);
    form->Show();
    QApplication::processEvents();
    EXPECT_EQ(static_cast<QListWidget *>(list->Handle())->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(static_cast<QComboBox *>(combo->Handle())->count(), 2);
    const QImage img = form->Handle()->grab().toImage();
    // Compares a point inside the list, (68, 48), with one on the bare form at (2, 2). Equal
    // colours would mean that the list left no trace in the picture.
    EXPECT_NE(img.pixel(list->Left() + 60, list->Top() + 40), img.pixel(2, 2)) << "the list is not painted";
    // The form is hidden again before saving, as the expected text has no line for a visible form.
    form->Hide();
    EXPECT_EQ(WriteComponentResToText(form).toStdString(), text.toStdString());
    delete form;
}

} // namespace
