/*
 * An exception caught by reference to its base is cloned, and the clone must keep its class name
 * and ancestry and raise as its own type.
 */
#include "platform/rtl/Exceptions.h"
#include <gtest/gtest.h>

TEST(Exceptions, RaiseKeepsDynamicTypeThroughBase) {
    std::unique_ptr<Exception> saved;
    try {
        throw EReadError(QStringLiteral("bad stream"));
    } catch (const Exception &e) {
        saved = e.Clone();
    }
    EXPECT_EQ(saved->ClassName(), QStringLiteral("EReadError"));
    // Ancestor names are matched without regard to case.
    EXPECT_TRUE(saved->InheritsFrom(QStringLiteral("efilererror")));
    EXPECT_FALSE(saved->InheritsFrom(QStringLiteral("EConvertError")));
    EXPECT_THROW(saved->Raise(), EReadError);
}
