// The standard modules are listed before any test asks for the global unit, as the engine does at start.
#include "platform/scriptlib/ScriptModules.h"

#include <gtest/gtest.h>

namespace {
class StandardModulesEnvironment : public ::testing::Environment {
public:
    void SetUp() override { fsRegisterStandardModules(); }
};
[[maybe_unused]] ::testing::Environment *const GEnvironment =
    ::testing::AddGlobalTestEnvironment(new StandardModulesEnvironment);
} // namespace
