// Enter and Escape on a combo box of a dialog: while its list is open they close the list only; with the list
// closed they press the dialog's default and cancel buttons as on any other control.
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

TEST(ComboDialogKeys, AnOpenListKeepsEnterAndEscapeFromTheDialogsButtons) {
    EnsureQtApplication();
    struct Case {
        const char *What;
        bool Open;
        int Key;
        int OkClicks, CancelClicks;
    };
    for (const Case &c :
         {Case{"Escape, list open", true, Qt::Key_Escape, 0, 0}, Case{"Enter, list open", true, Qt::Key_Return, 0, 0},
          Case{"Escape, list closed", false, Qt::Key_Escape, 0, 1},
          Case{"Enter, list closed", false, Qt::Key_Return, 1, 0}}) {
        auto form = std::make_unique<TForm>(nullptr, 0);
        form->SetBounds(10, 10, 300, 200);
        auto *combo = new TComboBox(form.get());
        combo->SetParent(form.get());
        combo->SetBounds(10, 10, 120, 21);
        combo->Items()->SetText(QStringLiteral("one\ntwo\nthree"));
        combo->SetItemIndex(1);
        int ok = 0, cancel = 0;
        auto *okButton = new TButton(form.get());
        okButton->SetParent(form.get());
        okButton->SetBounds(10, 100, 75, 25);
        okButton->SetDefault(true);
        okButton->OnClick = [&](TObject *) { ++ok; };
        auto *cancelButton = new TButton(form.get());
        cancelButton->SetParent(form.get());
        cancelButton->SetBounds(100, 100, 75, 25);
        cancelButton->SetCancel(true);
        cancelButton->OnClick = [&](TObject *) { ++cancel; };
        form->Show();
        combo->SetFocus();
        QApplication::processEvents();
        if (c.Open) {
            combo->SetDroppedDown(true);
            QApplication::processEvents();
            ASSERT_TRUE(combo->DroppedDown()) << c.What;
        }
        auto *native = qobject_cast<QComboBox *>(combo->Handle());
        ASSERT_TRUE(native);
        // The key goes where Qt sends it: to the open list, else to the combo box.
        QWidget *target = c.Open ? static_cast<QWidget *>(native->view()) : static_cast<QWidget *>(native);
        QKeyEvent press(QEvent::KeyPress, c.Key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, c.Key, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
        QApplication::processEvents();
        EXPECT_EQ(ok, c.OkClicks) << c.What;
        EXPECT_EQ(cancel, c.CancelClicks) << c.What;
        if (c.Open && c.Key == Qt::Key_Escape)
            EXPECT_FALSE(combo->DroppedDown()) << c.What << ": the key closes the list";
    }
}

} // namespace
