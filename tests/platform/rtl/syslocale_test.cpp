// The system's primary language, as the desktop locale gives it.
#include "platform/rtl/SysLocale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// One setup of the three variables with the language expected from it.
struct Env {
    const char *LcAll, *LcMessages, *Lang; // nullptr: unset
    Word Want;
    bool FarEast;
};

void Set(const char *Name, const char *Value) {
    if (Value)
        setenv(Name, Value, 1);
    else
        unsetenv(Name);
}

TEST(SysLocale, PrimaryLanguageFromTheFirstLocaleVariableSet) {
    // The optional tells an unset variable from an empty one, so both can be restored exactly.
    std::optional<std::string> saved[3];
    const char *names[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (int i = 0; i < 3; ++i)
        if (const char *v = std::getenv(names[i]))
            saved[i] = v;
    // The first non-empty variable decides, even when it names no known language: "C" gives
    // neutral although LANG is Korean. The language is the whole part before the underscore or
    // other suffix, so "kok" does not match "ko".
    const Env cases[] = {
        {"ko_KR.UTF-8", nullptr, nullptr, LANG_KOREAN, true},
        {nullptr, nullptr, "ko", LANG_KOREAN, true},
        {nullptr, "ja_JP.eucJP", "ru_RU.UTF-8", LANG_JAPANESE, true}, // messages before the general setting
        {"zh_TW@stroke", nullptr, nullptr, LANG_CHINESE, true},
        {"", nullptr, "ru_RU.UTF-8", LANG_RUSSIAN, false},              // an empty variable counts as unset
        {"en_GB.UTF-8", nullptr, "ko_KR.UTF-8", LANG_ENGLISH, false},
        {"kok_IN", nullptr, nullptr, LANG_NEUTRAL, false},              // Konkani, not Korean
        {"C", nullptr, "ko_KR.UTF-8", LANG_NEUTRAL, false},
        {nullptr, nullptr, nullptr, LANG_NEUTRAL, false},
    };
    for (const Env &e : cases) {
        Set("LC_ALL", e.LcAll);
        Set("LC_MESSAGES", e.LcMessages);
        Set("LANG", e.Lang);
        // Asked again for each row, so the answer has to follow the environment and not an earlier
        // result.
        const TSysLocale l = SysLocale();
        EXPECT_EQ(l.PriLangID, e.Want) << (e.LcAll ? e.LcAll : "-") << " " << (e.Lang ? e.Lang : "-");
        EXPECT_EQ(l.FarEast, e.FarEast) << (e.LcAll ? e.LcAll : "-") << " " << (e.Lang ? e.Lang : "-");
    }
    // The environment belongs to the whole process, so later tests would otherwise see the last
    // row.
    for (int i = 0; i < 3; ++i)
        Set(names[i], saved[i] ? saved[i]->c_str() : nullptr);
}

} // namespace
