/*
 * Checks that a formatted database error puts the component name before its text and belongs to
 * the "Exception" family, and that the plain call throws the same class.
 */
#include "platform/db/DBErrors.h"

#include <QStringList>
#include <gtest/gtest.h>

TEST(DBErrorsTest, ComponentNameLeadsTheText) {
    try {
        DatabaseErrorFmt(DBConsts::SFieldNotFound, {QStringLiteral("NAME")}, QStringLiteral("Query1"));
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Query1: Field 'NAME' not found"));
        EXPECT_TRUE(e.InheritsFrom(QStringLiteral("Exception")));
    }
    EXPECT_THROW(DatabaseError(QString::fromUtf8(DBConsts::SDataSetClosed)), EDatabaseError);
}
