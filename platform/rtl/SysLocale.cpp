#include "platform/rtl/SysLocale.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

TSysLocale SysLocale() {
    // The first variable set decides, as for the messages of every other program on the desktop.
    std::string_view name;
    for (const char *var : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char *v = std::getenv(var); v && *v) {
            name = v;
            break;
        }
    // "ko_KR.UTF-8", "ja_JP@..." : the language is what stands before the territory, code set and modifier.
    name = name.substr(0, name.find_first_of("_.@"));
    struct Lang {
        std::string_view Code;
        Word Id;
    };
    static constexpr Lang langs[] = {{"zh", LANG_CHINESE},  {"en", LANG_ENGLISH}, {"ja", LANG_JAPANESE},
                                     {"ko", LANG_KOREAN},   {"ru", LANG_RUSSIAN}};
    TSysLocale result;
    for (const Lang &l : langs)
        if (name == l.Code)
            result.PriLangID = l.Id;
    result.FarEast = result.PriLangID == LANG_CHINESE || result.PriLangID == LANG_JAPANESE ||
                     result.PriLangID == LANG_KOREAN;
    return result;
}
