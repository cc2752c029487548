/*
 * Translates Qt keyboard and mouse input into the values Windows messages carry: virtual keys, key
 * data bits, characters and mouse flags. VirtualKey looks at the physical key first and at Qt's
 * key code second, so shortcuts keep working under a non-Latin layout. Its result is what IsSysKey
 * and CharCode expect as vk. The functions keep no state between calls apart from constant lookup
 * tables. In KeyData, IsSysKey and CharCode, Alt together with Ctrl is treated as AltGr, which
 * types characters, and not as Alt.
 */
#include "platform/vcl/KeyMap.h"

#include <QKeyEvent>

#include <array>

namespace KeyMap {
namespace {

// X11/evdev key codes (evdev + 8) of the keys whose meaning depends on the layout, by their US position.
Word VirtualKeyOfX11Code(quint32 code) {
    // Built once, on the first call. Virtual keys of letters and digits equal their upper-case
    // ASCII codes, so the rows can be copied from strings: code 38 gives 'A'. Entries left at 0
    // tell VirtualKey to go on with Qt's key code.
    static const std::array<Word, 256> table = [] {
        std::array<Word, 256> t{};
        const char *row1 = "1234567890"; // codes 10..19
        for (int i = 0; i < 10; ++i)
            t[10 + i] = Word(row1[i]);
        t[20] = VK_OEM_MINUS;
        t[21] = VK_OEM_PLUS;
        const char *rowQ = "QWERTYUIOP"; // 24..33
        for (int i = 0; i < 10; ++i)
            t[24 + i] = Word(rowQ[i]);
        t[34] = VK_OEM_4;
        t[35] = VK_OEM_6;
        const char *rowA = "ASDFGHJKL"; // 38..46
        for (int i = 0; i < 9; ++i)
            t[38 + i] = Word(rowA[i]);
        t[47] = VK_OEM_1;
        t[48] = VK_OEM_7;
        t[49] = VK_OEM_3;
        t[51] = VK_OEM_5;
        const char *rowZ = "ZXCVBNM"; // 52..58
        for (int i = 0; i < 7; ++i)
            t[52 + i] = Word(rowZ[i]);
        t[59] = VK_OEM_COMMA;
        t[60] = VK_OEM_PERIOD;
        t[61] = VK_OEM_2;
        // The extra key beside the left Shift on ISO keyboards.
        t[94] = VK_OEM_102;
        return t;
    }();
    // Codes of 256 and above lie outside the table and count as unknown.
    return code < table.size() ? table[code] : 0;
}

// Cyrillic letters at their place on the standard Russian layout.
Word VirtualKeyOfCyrillic(QChar c) {
    // The letters and keys run in parallel, 33 of each, so a change to one needs the same change
    // in the other. Ф is at index 12, where keys holds 'A'.
    static const QString letters = QStringLiteral("ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮЁ");
    static const Word keys[] = {'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', VK_OEM_4, VK_OEM_6,
                                'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K', 'L', VK_OEM_1, VK_OEM_7,
                                'Z', 'X', 'C', 'V', 'B', 'N', 'M', VK_OEM_COMMA, VK_OEM_PERIOD, VK_OEM_3};
    int i = letters.indexOf(c.toUpper());
    return i >= 0 ? keys[i] : 0;
}

} // namespace

// Takes the first answer from three sources: the key's position, Qt's key code, then the character
// itself. Position wins, so X11 code 24 gives 'Q' whatever letter the layout puts there. Events
// without a scan code (0) start at the second source. Returns 0 when nothing matches.
Word VirtualKey(int k, quint32 scan, Qt::KeyboardModifiers mods) {
    if (Word vk = VirtualKeyOfX11Code(scan))
        return vk;
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return Word('A' + (k - Qt::Key_A));
    if (k >= Qt::Key_0 && k <= Qt::Key_9) {
        // Keypad keys are not in the position table, so they get here and are told apart by the
        // modifier: Key_5 gives VK_NUMPAD5 with it and '5' without.
        if (mods & Qt::KeypadModifier)
            return Word(VK_NUMPAD0 + (k - Qt::Key_0));
        return Word('0' + (k - Qt::Key_0));
    }
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return Word(VK_F1 + (k - Qt::Key_F1));
    switch (k) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as a key of its own; Windows sees Tab with Shift held.
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Clear: return VK_CLEAR;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Select: return VK_SELECT;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Execute: return VK_EXECUTE;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Help: return VK_HELP;
    case Qt::Key_Meta:
    case Qt::Key_Super_L: return VK_LWIN;
    case Qt::Key_Super_R: return VK_RWIN;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    // The keypad has separate virtual keys for its operators. On the main block the character is
    // traced to its US key, which for * is Shift+8.
    case Qt::Key_Asterisk: return (mods & Qt::KeypadModifier) ? VK_MULTIPLY : Word('8');
    case Qt::Key_Plus: return (mods & Qt::KeypadModifier) ? VK_ADD : VK_OEM_PLUS;
    case Qt::Key_Minus: return (mods & Qt::KeypadModifier) ? VK_SUBTRACT : VK_OEM_MINUS;
    case Qt::Key_Slash: return (mods & Qt::KeypadModifier) ? VK_DIVIDE : VK_OEM_2;
    case Qt::Key_Period: return (mods & Qt::KeypadModifier) ? VK_DECIMAL : VK_OEM_PERIOD;
    case Qt::Key_Comma: return VK_OEM_COMMA;
    case Qt::Key_Equal: return VK_OEM_PLUS;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return VK_OEM_1;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return VK_OEM_7;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return VK_OEM_3;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return VK_OEM_4;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return VK_OEM_6;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return VK_OEM_5;
    case Qt::Key_Less:
    case Qt::Key_Greater: return (mods & Qt::ShiftModifier) ? VK_OEM_PERIOD : VK_OEM_COMMA;
    case Qt::Key_Question: return VK_OEM_2;
    case Qt::Key_Underscore: return VK_OEM_MINUS;
    default: break;
    }
    // Keys reported by their character (a Cyrillic layout, shifted digits).
    if (k > 0 && k < 0x10000) {
        // Below 0x10000 a Qt key code is the Unicode character; special keys such as arrows start
        // at 0x01000000.
        const QChar c = QChar(char16_t(k));
        if (Word vk = VirtualKeyOfCyrillic(c))
            return vk;
        // The index is the digit: % is at index 5 and gives '5'.
        static const QString shiftedDigits = QStringLiteral(")!@#$%^&*(");
        int i = shiftedDigits.indexOf(c);
        if (i >= 0)
            return Word('0' + i);
    }
    return 0;
}

Word VirtualKey(const QKeyEvent &e) { return VirtualKey(e.key(), e.nativeScanCode(), e.modifiers()); }

// Builds the lParam of a key message: repeat count in the low word, scan code in bits 16 to 23,
// flags above. For the A key, X11 code 38 becomes 30 (0x1E), so pressing gives 0x001E0001, an
// auto-repeat 0x401E0001 and releasing 0xC01E0001.
LongInt KeyData(const QKeyEvent &e, bool keyUp) {
    // Codes below 8, such as 0 for an event without one, are kept as they are, since the unsigned
    // subtraction would wrap around.
    quint32 scan = e.nativeScanCode();
    // X11 codes are evdev + 8; evdev codes are the PC set-1 scan codes for the main block.
    quint32 pcScan = scan >= 8 ? scan - 8 : scan;
    // The count stays 1 because a repeat arrives as a separate event.
    LongInt data = 1 | LongInt((pcScan & 0xFF) << 16);
    // Bit 24 is the extended-key flag, by which Windows tells the navigation keys and right Alt
    // from keys sharing their scan codes.
    switch (e.key()) {
    case Qt::Key_Insert: case Qt::Key_Delete: case Qt::Key_Home: case Qt::Key_End: case Qt::Key_PageUp:
    case Qt::Key_PageDown: case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
    case Qt::Key_AltGr:
        data |= LongInt(0x01000000);
        break;
    // Enter and / exist twice; the extended flag belongs to the keypad ones.
    case Qt::Key_Enter:
    case Qt::Key_Slash:
        if (e.modifiers() & Qt::KeypadModifier)
            data |= LongInt(0x01000000);
        break;
    default: break;
    }
    if ((e.modifiers() & Qt::AltModifier) && !(e.modifiers() & Qt::ControlModifier))
        data |= AltMask;
    // Bit 30 says the key was already down, which holds for a release as well as for a repeat.
    if (keyUp || e.isAutoRepeat())
        data |= LongInt(0x40000000);
    // Bit 31 marks the release. It is set in unsigned arithmetic because it is the sign bit of
    // LongInt, so the result is negative.
    if (keyUp)
        data = LongInt(Cardinal(data) | 0x80000000u);
    return data;
}

// Tells whether a key belongs in a system key message. F10 and Alt itself count as system keys
// under any modifiers.
bool IsSysKey(Word vk, Qt::KeyboardModifiers mods) {
    if ((mods & Qt::AltModifier) && !(mods & Qt::ControlModifier))
        return true;
    return vk == VK_F10 || vk == VK_MENU;
}

// Gives the character for a WM_CHAR message, or a null QChar when the key types none.
QChar CharCode(Word vk, const QString &text, Qt::KeyboardModifiers mods) {
    const bool ctrl = mods & Qt::ControlModifier;
    const bool alt = mods & Qt::AltModifier;
    if (alt && !ctrl)
        return QChar(); // Alt+key is a system key: no character
    // These keys are answered from vk and not from the text, so the control codes do not depend on
    // what Qt put there.
    switch (vk) {
    case VK_BACK: return ctrl ? QChar(127) : QChar(8);
    case VK_TAB: return ctrl ? QChar() : QChar(9);
    case VK_RETURN: return ctrl ? QChar(10) : QChar(13);
    case VK_ESCAPE: return QChar(27);
    default: break;
    }
    if (ctrl && !alt) {
        // Ctrl+letter gives the control codes 1 to 26: Ctrl+C is 'C' - 'A' + 1 = 3. Going by vk
        // makes this work under a Cyrillic layout too.
        if (vk >= 'A' && vk <= 'Z')
            return QChar(vk - 'A' + 1);
        switch (vk) {
        case VK_SPACE: return QChar(' ');
        case VK_OEM_4: return QChar(27);
        case VK_OEM_5: return QChar(28);
        case VK_OEM_6: return QChar(29);
        default: return QChar();
        }
    }
    // Plain typing and AltGr (Ctrl+Alt) characters come as the text the layout produced.
    if (!text.isEmpty()) {
        // Takes the first UTF-16 unit. Control characters and 127 are filtered out, so a Delete
        // key whose text is 127 types nothing.
        QChar c = text.at(0);
        if (c.unicode() >= 32 && c.unicode() != 127)
            return c;
    }
    if (vk == VK_SPACE)
        return QChar(' ');
    return QChar();
}

QChar CharCode(const QKeyEvent &e, Word vk) { return CharCode(vk, e.text(), e.modifiers()); }

// Builds the key flags of a mouse message's wParam. Windows has no such flag for Alt, so Alt is
// left out.
WPARAM MouseKeys(Qt::MouseButtons b, Qt::KeyboardModifiers mods) {
    WPARAM k = 0;
    if (b & Qt::LeftButton)
        k |= MK_LBUTTON;
    if (b & Qt::RightButton)
        k |= MK_RBUTTON;
    if (b & Qt::MiddleButton)
        k |= MK_MBUTTON;
    if (mods & Qt::ShiftModifier)
        k |= MK_SHIFT;
    if (mods & Qt::ControlModifier)
        k |= MK_CONTROL;
    return k;
}

// Goes back from VirtualKey for the common keys, but is not a full inverse: keypad digits and
// punctuation give 0, and Qt::Key_Enter comes back as Qt::Key_Return because both share VK_RETURN.
int QtKeyOfVirtualKey(Word vk) {
    if (vk >= 'A' && vk <= 'Z')
        return Qt::Key_A + (vk - 'A');
    if (vk >= '0' && vk <= '9')
        return Qt::Key_0 + (vk - '0');
    if (vk >= VK_F1 && vk <= VK_F24)
        return Qt::Key_F1 + (vk - VK_F1);
    switch (vk) {
    case VK_BACK: return Qt::Key_Backspace;
    case VK_TAB: return Qt::Key_Tab;
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_SPACE: return Qt::Key_Space;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_END: return Qt::Key_End;
    case VK_HOME: return Qt::Key_Home;
    case VK_LEFT: return Qt::Key_Left;
    case VK_UP: return Qt::Key_Up;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_DOWN: return Qt::Key_Down;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_DELETE: return Qt::Key_Delete;
    case VK_SHIFT: return Qt::Key_Shift;
    case VK_CONTROL: return Qt::Key_Control;
    case VK_MENU: return Qt::Key_Alt;
    default: return 0;
    }
}

} // namespace KeyMap
