// Each run of the engine tests gets a runtime folder of its own: the conversations' socket names ("MARDELLE.ENGINE",
// "RUNVALE.RUNVALE") are fixed, so two test runs at once on one machine would otherwise take each other's over.
#include <QByteArray>
#include <QDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {
class PrivateRuntimeEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        std::string pattern = QDir::tempPath().toStdString() + "/qorvex-engine-test-XXXXXX";
        if (char *dir = mkdtemp(pattern.data()))
            setenv("XDG_RUNTIME_DIR", dir, 1);
    }
};
[[maybe_unused]] ::testing::Environment *const GEnvironment =
    ::testing::AddGlobalTestEnvironment(new PrivateRuntimeEnvironment);
} // namespace
