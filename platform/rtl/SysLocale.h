#pragma once
// The system's locale as programs ask for it: its primary language and whether it is a far-eastern one. Taken
// from the desktop locale (LC_ALL, then LC_MESSAGES, then LANG) on every call, so a changed environment counts.
#include "platform/rtl/Types.h"

// Primary language identifiers.
constexpr Word LANG_NEUTRAL = 0x00;
constexpr Word LANG_CHINESE = 0x04;
constexpr Word LANG_ENGLISH = 0x09;
constexpr Word LANG_JAPANESE = 0x11;
constexpr Word LANG_KOREAN = 0x12;
constexpr Word LANG_RUSSIAN = 0x19;

struct TSysLocale {
    Word PriLangID = LANG_NEUTRAL; // LANG_NEUTRAL for "C", "POSIX" and languages not listed above
    bool FarEast = false;          // Chinese, Japanese or Korean
};

TSysLocale SysLocale();
