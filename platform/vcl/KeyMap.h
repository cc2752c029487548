#pragma once
// Translation of Qt key events into the virtual keys, key data and characters of the key messages.
// Virtual keys do not depend on the keyboard layout: Ctrl+C is 'C' under a Russian layout too.
#include "platform/rtl/Types.h"
#include "platform/vcl/Messages.h"

#include <QString>
#include <Qt>

class QKeyEvent;

namespace KeyMap {

// The virtual key of a Qt key: from the hardware key code when the platform reports one (X11, Wayland),
// else from the key itself, Cyrillic letters taken at their place on the standard Russian layout.
Word VirtualKey(int qtKey, quint32 nativeScanCode, Qt::KeyboardModifiers mods);
Word VirtualKey(const QKeyEvent &e);

// Key data of WM_KEYDOWN/WM_KEYUP/WM_CHAR: repeat count 1, scan code, extended-key bit, Alt bit 29,
// previous-state bit 30 (auto-repeat or key up), transition bit 31 (key up).
LongInt KeyData(const QKeyEvent &e, bool keyUp);

// True when the key goes as WM_SYSKEYDOWN/WM_SYSKEYUP: Alt held (without Ctrl, which makes AltGr), or F10.
bool IsSysKey(Word vk, Qt::KeyboardModifiers mods);

// The character a key produces as WM_CHAR, or 0 for none: #8, #9, #13, #27, #10 for Ctrl+Enter, Ctrl+letter
// 1..26, Ctrl+Space ' ', nothing for Alt+letter, the typed text otherwise (AltGr characters included).
QChar CharCode(Word vk, const QString &text, Qt::KeyboardModifiers mods);
QChar CharCode(const QKeyEvent &e, Word vk);

// MK_* bits of the mouse messages from Qt buttons and modifiers.
WPARAM MouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods);

// The Qt key that a virtual key stands for (for events made from messages); 0 when none.
int QtKeyOfVirtualKey(Word vk);

} // namespace KeyMap
