// A form text with every Standard-page class: it loads, shows offscreen, renders, and saves back unchanged.
#include "platform/vcl/ActnList.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Serves both as the input and as the expected output, so its lines must stand in the order and
// spelling the writer uses, and a property the writer leaves out must not be added. It also names
// objects before they appear, such as ActiveControl = Edit1, Menu = MainMenu1 and Action =
// Action1; these links can be completed only after the named object has been read.
const char *const StandardForm = R"(object Form1: TForm
  Left = 192
  Top = 114
  Width = 480
  Height = 360
  ActiveControl = Edit1
  Caption = 'Все стандартные'
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  Menu = MainMenu1
  OldCreateOrder = False
  PixelsPerInch = 96
  TextHeight = 13
  object Label1: TLabel
    Left = 8
    Top = 8
    Width = 32
    Height = 13
    AutoSize = False
    Caption = '&Имя:'
    FocusControl = Edit1
  end
  object Edit1: TEdit
    Left = 8
    Top = 24
    Width = 121
    Height = 21
    MaxLength = 20
    TabOrder = 0
    Text = 'Edit1'
  end
  object Memo1: TMemo
    Left = 8
    Top = 56
    Width = 185
    Height = 89
    Lines.Strings = (
      'Первая'
      'Вторая')
    ScrollBars = ssVertical
    TabOrder = 1
  end
  object Button1: TButton
    Left = 208
    Top = 24
    Width = 75
    Height = 25
    Caption = 'OK'
    Default = True
    ModalResult = 1
    TabOrder = 2
  end
  object CheckBox1: TCheckBox
    Left = 208
    Top = 56
    Width = 97
    Height = 17
    Caption = 'Флажок'
    Checked = True
    State = cbChecked
    TabOrder = 3
  end
  object RadioButton1: TRadioButton
    Left = 208
    Top = 80
    Width = 113
    Height = 17
    Caption = 'Переключатель'
    TabOrder = 4
  end
  object ListBox1: TListBox
    Left = 8
    Top = 152
    Width = 121
    Height = 97
    ItemHeight = 13
    Items.Strings = (
      'один'
      'два'
      'три')
    TabOrder = 5
  end
  object ComboBox1: TComboBox
    Left = 136
    Top = 152
    Width = 145
    Height = 21
    ItemHeight = 13
    ItemIndex = 1
    Items.Strings = (
      'alpha'
      'beta')
    Style = csDropDownList
    TabOrder = 6
    Text = 'beta'
  end
  object ScrollBar1: TScrollBar
    Left = 136
    Top = 184
    Width = 145
    Height = 17
    PageSize = 0
    Position = 30
    TabOrder = 7
  end
  object GroupBox1: TGroupBox
    Left = 296
    Top = 112
    Width = 169
    Height = 73
    Caption = 'Группа'
    TabOrder = 8
    object CheckBox2: TCheckBox
      Left = 8
      Top = 24
      Width = 97
      Height = 17
      Caption = 'Внутри'
      TabOrder = 0
    end
  end
  object RadioGroup1: TRadioGroup
    Left = 296
    Top = 192
    Width = 169
    Height = 81
    Caption = 'Выбор'
    Columns = 2
    ItemIndex = 0
    Items.Strings = (
      'A'
      'B'
      'C')
    TabOrder = 9
  end
  object Panel1: TPanel
    Left = 0
    Top = 273
    Width = 472
    Height = 41
    Align = alBottom
    BevelInner = bvLowered
    Caption = 'Панель'
    TabOrder = 10
  end
  object MainMenu1: TMainMenu
    Left = 352
    Top = 8
    object File1: TMenuItem
      Caption = '&Файл'
      object Open1: TMenuItem
        Action = Action1
      end
      object N1: TMenuItem
        Caption = '-'
      end
      object Exit1: TMenuItem
        Caption = 'В&ыход'
        ShortCut = 32883
      end
    end
  end
  object PopupMenu1: TPopupMenu
    Left = 384
    Top = 8
    object Copy1: TMenuItem
      Caption = 'Копировать'
      ShortCut = 16451
    end
  end
  object ActionList1: TActionList
    Left = 416
    Top = 8
    object Action1: TAction
      Caption = '&Открыть'
      Hint = 'Открыть|Открыть файл'
      ShortCut = 16463
    end
  end
  object Timer1: TTimer
    Enabled = False
    Interval = 250
    Left = 448
    Top = 8
  end
end
)";

TEST(FormText, StandardPageLoadsShowsRendersAndSavesBack) {
    auto *form = new TForm(nullptr, 0);
    const QString text = QString::fromUtf8(StandardForm);
    // Fills the form passed in rather than making a new one; the objects in the text become its
    // components and are found by name below.
    ReadComponentResFromText(text, form);
    EXPECT_EQ(form->Name(), QStringLiteral("Form1"));
    // 360 - 27 - 19 leaves 314 pixels of client height.
    EXPECT_EQ(form->ClientHeight(), 360 - 27 - 19); // frame, caption and menu bar
    // The cast gives null both for a missing component and for one of another class. The assertion
    // after it ends the test before the pointer is used.
    auto *edit = dynamic_cast<TEdit *>(form->FindComponent(QStringLiteral("Edit1")));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->Text(), QStringLiteral("Edit1"));
    EXPECT_EQ(edit->MaxLength(), 20);
    auto *memo = dynamic_cast<TMemo *>(form->FindComponent(QStringLiteral("Memo1")));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->Lines()->Count(), 2);
    auto *label = dynamic_cast<TLabel *>(form->FindComponent(QStringLiteral("Label1")));
    ASSERT_NE(label, nullptr);
    // The label comes before the edit in the text, so this checks that a forward reference was
    // resolved to the very same object.
    EXPECT_EQ(label->FocusControl(), edit);
    auto *rg = dynamic_cast<TRadioGroup *>(form->FindComponent(QStringLiteral("RadioGroup1")));
    ASSERT_NE(rg, nullptr);
    // The group makes one button for each line of Items, and ItemIndex = 0 checks the first.
    EXPECT_EQ(rg->ButtonCount(), 3);
    EXPECT_TRUE(rg->Buttons(0)->Checked());
    auto *menu = dynamic_cast<TMainMenu *>(form->FindComponent(QStringLiteral("MainMenu1")));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(form->Menu(), menu);
    // The single top-level item is File1; its three children are Open1, the separator N1 and
    // Exit1.
    ASSERT_EQ(menu->Items()->Count(), 1);
    EXPECT_EQ(menu->Items()->Items(0)->Count(), 3);
    // The action's caption reaches the menu item that uses it.
    EXPECT_EQ(menu->Items()->Items(0)->Items(0)->Caption(), QStringLiteral("&Открыть"));
    auto *panel = dynamic_cast<TPanel *>(form->FindComponent(QStringLiteral("Panel1")));
    ASSERT_NE(panel, nullptr);
    // The bottom-aligned panel must end where the client area ends: 273 + 41 = 314, the height
    // found above. A change in the caption or menu height would break the stored Top as well.
    EXPECT_EQ(panel->Top() + panel->Height(), form->ClientHeight());

    form->Show();
    QApplication::processEvents();
    QImage img = form->Handle()->grab().toImage();
    ASSERT_FALSE(img.isNull());
    // The corner pixel stands for the background. Every third pixel in both directions is compared
    // with it, and more than 100 that differ show that the controls were drawn, without tying the
    // test to an exact picture.
    QRgb first = img.pixel(0, 0);
    int different = 0;
    for (int y = 0; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 3)
            if (img.pixel(x, y) != first)
                ++different;
    EXPECT_GT(different, 100) << "the rendered form is blank";

    // Showing the form changed its visible state, and the text has no line for that, so the form
    // is hidden again before it is written.
    form->Hide();
    const QString saved = WriteComponentResToText(form);
    // The writer ends its lines with CR LF while the literal has bare LF, so the expected text is
    // converted first. The replacement works on a copy because QString::replace changes the string
    // in place. The comparison covers every line, so a lost property, an extra one or a changed
    // order fails it.
    EXPECT_EQ(saved.toStdString(), QString(text).replace(QLatin1String("\n"), QLatin1String("\r\n")).toStdString());
    delete form;
}

} // namespace

// A caption left out of a form text stays empty: names read from the text are no new names to follow.
TEST(FormText, AControlWithoutItsCaptionInTheTextKeepsItEmpty) {
    auto *form = new TForm(nullptr, 0);
    // The button has a name but no caption line, while the form's caption is written out as empty.
    // Both must come out empty.
    ReadComponentResFromText(QStringLiteral("object Form7: TForm\n  Caption = ''\n  object Button1: TButton\n"
                                            "    Left = 8\n    Top = 8\n  end\nend\n"),
                             form);
    auto *button = dynamic_cast<TButton *>(form->FindComponent(QStringLiteral("Button1")));
    ASSERT_NE(button, nullptr);
    // A button that took its caption from its name would show "Button1" here.
    EXPECT_EQ(button->Caption(), QString());
    EXPECT_EQ(form->Caption(), QString());
    delete form;
}
