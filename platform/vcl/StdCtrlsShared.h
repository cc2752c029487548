#pragma once
// What the standard controls' source files share and no user of the unit needs.
#include "platform/vcl/Controls.h"
#include "platform/vcl/Messages.h"

class QFrame;
class QLineEdit;

namespace StdCtrlsShared {
// The classic frame of a border style: the 2-pixel sunken edge with Ctl3D, else a 1-pixel line.
void ApplyClassicFrame(QFrame *F, const TCreateParams &Params);
// The glyph a password edit shows for each character (none: the text shows).
void ApplyPasswordChar(QLineEdit *E, QChar Glyph);
// The widget's limit never cuts a text the program set; a new limit keeps the text, caret, selection and
// modified flag (QLineEdit sets its text again when the limit changes).
void ApplyTextLimit(QLineEdit *E, Integer Limit);

// The message a control character typed into a multi-line text stands for (Ctrl+C, V, X, Z), or 0.
inline Cardinal ClipboardMessageOfChar(Word CharCode) {
    switch (CharCode) {
    case 3: return WM_COPY;
    case 22: return WM_PASTE;
    case 24: return WM_CUT;
    case 26: return WM_UNDO;
    default: return 0;
    }
}

// A character typed into a multi-line text: the clipboard keys send their messages and the other control
// characters but Backspace, Enter and Tab are dropped; false when the character is still to be typed.
inline bool TextCharConsumed(TControl *Control, const TMessage &M) {
    if (const Cardinal msg = ClipboardMessageOfChar(M.CharCode())) {
        Control->Perform(msg);
        return true;
    }
    return M.CharCode() < 32 && M.CharCode() != 8 && M.CharCode() != 13 && M.CharCode() != 9;
}

// The clipboard and undo messages on a multi-line text window (plain or rich); false for any other message.
template <class TTextWidget> bool TextClipboardMessage(TTextWidget *Text, bool ReadOnly, const TMessage &M) {
    switch (M.Msg) {
    case WM_PASTE:
        if (Text && !ReadOnly)
            Text->paste();
        return true;
    case WM_CUT:
        if (Text && !ReadOnly)
            Text->cut();
        return true;
    case WM_COPY:
        if (Text)
            Text->copy();
        return true;
    case WM_UNDO:
    case EM_UNDO:
        if (Text && !ReadOnly)
            Text->undo();
        return true;
    default:
        return false;
    }
}
} // namespace StdCtrlsShared
