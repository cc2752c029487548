// The new-field dialog: a name is needed, a string needs a positive whole size, other types none; the field is made
// with the dataset's owner, named like the fields editor names them; a name the dataset has is refused.
#include "mardelle_fixture.h"
#include "ide/Add_NewField_Form.h"
#include "controls/ExStdCtrls.h"
#include "platform/db/DBErrors.h"
#include "platform/db/Fields.h"
#include "platform/db/MemDataSet.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/platform/vcl/ShownDialog.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace {

struct TAnswer {
    Integer Kind, Type;
    const char *Size, *Name;
};

// Fills the dialog when it is up and presses OK; a refused OK is followed by Cancel. Returns whether OK closed it.
bool Answer(TAnswer A, bool &Refused, TColor *LabelColor = nullptr) {
    Refused = false;
    QTimer::singleShot(0, [=, &Refused] {
        if (auto *d = ShownDialog<TAdd_New_Field_Form>()) {
            d->ComboBox1->SetItemIndex(A.Kind);
            d->ComboBox2->SetItemIndex(A.Type);
            d->ComboBox2Change(d->ComboBox2);
            d->ExEdit1->SetText(QString::fromLatin1(A.Size));
            d->Edit1->SetText(QString::fromLatin1(A.Name));
            if (LabelColor)
                *LabelColor = d->Label4->Font()->Color();
            d->Button1->Click();
            // The modal loop asks the form before it closes; a refusal leaves it up, so Cancel then.
            if (!d->CloseQuery()) {
                Refused = true;
                d->Button2->Click();
            }
        }
    });
    return true;
}

TEST(NewFieldDialog, RulesForNameAndSizeAndTheFieldMade) {
    TMardelleFixture f;
    f.Start();
    TForm owner(nullptr);
    auto *data = new TInMemoryDataSet(&owner);
    data->SetName(QStringLiteral("DS"));
    bool refused = false;
    struct Case {
        TAnswer A;
        bool Made;
    };
    for (const Case &c : {Case{{2, 0, "", "S1"}, false}, Case{{2, 0, "-5", "S1"}, false}, Case{{2, 0, "2.5", "S1"}, false},
                          Case{{2, 0, "0", "S1"}, false}, Case{{2, 2, "", ""}, false}}) {
        Answer(c.A, refused);
        EXPECT_FALSE(ExecuteNewFieldDialog(data)) << c.A.Size << "/" << c.A.Name;
        EXPECT_TRUE(refused) << c.A.Size << "/" << c.A.Name;
    }
    EXPECT_EQ(data->FieldCount(), 0);
    // "Integer" needs no size; "String" takes one; the kind follows the first list.
    TColor color = clNone;
    Answer({2, 2, "", "QTY"}, refused, &color);
    EXPECT_TRUE(ExecuteNewFieldDialog(data));
    EXPECT_EQ(color, clBlack);
    Answer({0, 0, "20", "TITLE"}, refused);
    EXPECT_TRUE(ExecuteNewFieldDialog(data));
    ASSERT_EQ(data->FieldCount(), 2);
    TField *qty = data->Fields()[0];
    TField *title = data->Fields()[1];
    EXPECT_TRUE(dynamic_cast<TIntegerField *>(qty));
    EXPECT_EQ(qty->FieldKind(), fkData);
    EXPECT_EQ(qty->Name(), QStringLiteral("DSQTY"));
    EXPECT_EQ(qty->Owner(), &owner);
    EXPECT_TRUE(dynamic_cast<TStringField *>(title));
    EXPECT_EQ(title->Size(), 20);
    EXPECT_EQ(title->FieldKind(), fkCalculated);
    // A name the dataset has is refused with its error, and nothing is left behind.
    Answer({2, 2, "", "QTY"}, refused);
    const Integer components = owner.ComponentCount();
    EXPECT_THROW(ExecuteNewFieldDialog(data), EDatabaseError);
    EXPECT_EQ(data->FieldCount(), 2);
    EXPECT_EQ(owner.ComponentCount(), components);
    // Cancel makes nothing.
    QTimer::singleShot(0, [] {
        if (auto *d = ShownDialog<TAdd_New_Field_Form>()) {
            EXPECT_EQ(d->Caption(), QStringLiteral("NewField"));
            EXPECT_EQ(d->ClientWidth(), 282);
            EXPECT_EQ(d->ClientHeight(), 141);
            EXPECT_EQ(d->Label4->Font()->Color(), clMaroon);
            EXPECT_EQ(d->ComboBox2->Items()->Count(), 7);
            d->Button2->Click();
        }
    });
    EXPECT_FALSE(ExecuteNewFieldDialog(data));
}

} // namespace
