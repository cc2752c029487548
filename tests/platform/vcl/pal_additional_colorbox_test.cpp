// The colour box lists its colours by style and asks the colour dialog for a custom one.
#include "platform/vcl/ColorBox.h"
#include "platform/vcl/DialogsCommon.h"
#include "platform/vcl/Forms.h"

#include <gtest/gtest.h>

namespace {

// Checks how a colour box builds its list from its style flags and finds the selection by colour
// value, then how its custom entry takes a colour from a dialog answered by a hook.
TEST(ColorBox, ListsColoursByStyleAndSelectsByValue) {
    auto form = std::make_unique<TForm>(nullptr, 0);
    auto *box = new TColorBox(form.get());
    box->SetParent(form.get());
    // Standard 16, extended 4, then the system colours.
    ASSERT_GT(box->ColorCount(), 20);
    EXPECT_EQ(box->Colors(0), clBlack);
    EXPECT_EQ(box->ColorNames(0), QStringLiteral("clBlack"));
    EXPECT_EQ(box->Colors(16), clMoneyGreen);
    // System colours are told apart by a high byte of 0x80; the unsigned cast keeps the mask free
    // of sign trouble.
    EXPECT_EQ(Cardinal(box->Colors(20)) & 0xFF000000u, 0x80000000u);
    box->SetSelected(clRed);
    EXPECT_EQ(box->Selected(), clRed);
    EXPECT_EQ(box->Items()->Get(box->ItemIndex()), QStringLiteral("clRed"));
    box->SetColorBoxStyle(TColorBoxStyle{cbStandardColors, cbPrettyNames, cbIncludeNone});
    // 16 standard colours plus clNone, which comes last at index 16. The selection is still red
    // after the list is rebuilt.
    EXPECT_EQ(box->ColorCount(), 17);
    EXPECT_EQ(box->ColorNames(9), QStringLiteral("Red"));
    EXPECT_EQ(box->Selected(), clRed);
    EXPECT_EQ(box->Colors(16), clNone);
}

TEST(ColorBox, CustomEntryTakesTheColourDialogsAnswer) {
    // The hook answers in place of a user, and true means accepted. It outlives the test unless
    // put back, hence the saved old one.
    auto old = SetCommonDialogAnswerHook([](TCommonDialog *D) {
        static_cast<TColorDialog *>(D)->SetColor(TColor(0x123456));
        return true;
    });
    auto form = std::make_unique<TForm>(nullptr, 0);
    auto *box = new TColorBox(form.get());
    box->SetParent(form.get());
    box->SetColorBoxStyle(TColorBoxStyle{cbStandardColors, cbCustomColor});
    int changes = 0;
    box->OnSelect = [&](TObject *) { ++changes; };
    // The custom entry is at index 0; Select then acts as the user's choice and brings up the
    // dialog.
    box->SetItemIndex(0);
    box->Select();
    EXPECT_EQ(box->Selected(), TColor(0x123456));
    EXPECT_EQ(changes, 1);
    // A colour outside the list is shown as the custom entry.
    box->SetSelected(TColor(0x010203));
    EXPECT_EQ(box->ItemIndex(), 0);
    EXPECT_EQ(box->Selected(), TColor(0x010203));
    SetCommonDialogAnswerHook(old);
}

} // namespace
