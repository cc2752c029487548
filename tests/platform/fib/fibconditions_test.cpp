// A dataset's conditions through its form text: every line read back is a condition again, the switched-off ones
// stay off, and only the enabled ones narrow the select.
#include "platform/classes/Filer.h"
#include "platform/fib/FIBDataSet.h"

#include <gtest/gtest.h>

namespace {

TEST(FIBConditionsText, LinesAndSwitchedOffConditionsSurviveTheFormText) {
    TComponent owner(nullptr);
    auto *ds = new TpFIBDataSet(&owner);
    ds->SetName(QStringLiteral("People"));
    ds->SelectSQL()->SetText(QStringLiteral("SELECT * FROM PEOPLE"));
    ds->Conditions()->AddCondition(QStringLiteral("BIG"), QStringLiteral("ID > 2"), true);
    ds->Conditions()->AddCondition(QStringLiteral("OFF"), QStringLiteral("ID = 1"), false);
    const QString text = WriteComponentToText(ds);
    EXPECT_TRUE(text.contains(QStringLiteral("'BIG=ID > 2'"))) << text.toStdString();
    EXPECT_TRUE(text.simplified().contains(QStringLiteral("Conditions.Disabled = ( 'OFF')"))) << text.toStdString();

    TComponent other(nullptr);
    auto *back = new TpFIBDataSet(&other);
    ReadComponentFromText(text, back);
    TConditions *c = back->Conditions();
    ASSERT_EQ(c->Count(), 2);
    ASSERT_TRUE(c->ByName(QStringLiteral("big")));
    ASSERT_TRUE(c->ByName(QStringLiteral("OFF")));
    EXPECT_TRUE(c->ByName(QStringLiteral("BIG"))->Enabled());
    EXPECT_FALSE(c->ByName(QStringLiteral("OFF"))->Enabled());
    EXPECT_EQ(c->ByName(QStringLiteral("BIG"))->Value(), QStringLiteral("ID > 2"));
    c->Apply();
    const QString sql = back->SelectSQL()->Text();
    EXPECT_TRUE(sql.contains(QStringLiteral("(ID > 2)"))) << sql.toStdString();
    EXPECT_FALSE(sql.contains(QStringLiteral("ID = 1"))) << sql.toStdString();

    // All enabled: no Disabled list is written. Lines set as text are conditions too.
    c->CancelApply();
    c->ByName(QStringLiteral("OFF"))->SetEnabled(true);
    EXPECT_FALSE(WriteComponentToText(back).contains(QStringLiteral("Disabled")));
    c->SetText(QStringLiteral("A=ID < 5\r\nB=NAME IS NULL"));
    ASSERT_TRUE(c->ByName(QStringLiteral("B")));
    EXPECT_EQ(c->ByName(QStringLiteral("B"))->Value(), QStringLiteral("NAME IS NULL"));
    EXPECT_TRUE(c->ByName(QStringLiteral("A"))->Enabled());
}

} // namespace
