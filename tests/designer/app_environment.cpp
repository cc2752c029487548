// The Qt application and the classes the designer tests read, made before the first test runs.
#include "platform/db/DataLinks.h"
#include "platform/vcl/Forms.h"

#include <gtest/gtest.h>

namespace {
class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        EnsureQtApplication();
        RegisterClass(TDataSource::ClassInfo());
    }
};
[[maybe_unused]] ::testing::Environment *const GEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);
} // namespace
