// The Qt application the grid tests need, made before the first test runs.
#include "platform/vcl/Forms.h"

#include <gtest/gtest.h>

namespace {
class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override { EnsureQtApplication(); }
};
[[maybe_unused]] ::testing::Environment *const GEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);
} // namespace
