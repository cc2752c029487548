// The masked edit's window: the caret and selection placed on the line edit as the mask steps them, and a text
// the user typed set with the widget's modified flag. The class library's side is in Mask.cpp.
#include "platform/vcl/Mask.h"

#include "platform/vcl/WinApi.h"

#include <QLineEdit>

#include <algorithm>

void TCustomMaskEdit::SetCursor(Integer Pos) {
    QLineEdit *e = LineEdit();
    if (!e || !IsMasked())
        return;
    FSettingCursor = true;
    Pos = std::max<Integer>(Pos, 0);
    if (Pos >= FMaxChars)
        e->setCursorPosition(FMaxChars);
    else
        e->setSelection(Pos + 1, -1); // the character at Pos selected, the caret before it
    FSettingCursor = false;
}
void TCustomMaskEdit::ApplyUserText(const QString &Value) {
    if (QLineEdit *e = LineEdit()) {
        e->setText(Value);
        e->setModified(true);
        Change();
    } else {
        TControl::SetText(Value); // reports the change itself
        FModified = true;
    }
}
void TCustomMaskEdit::HomeEndKeys(Word CharCode, TShiftState Shift) {
    QLineEdit *e = LineEdit();
    if (!e)
        return;
    Integer a, b;
    GetSel(a, b);
    if (Shift.Contains(ssShift)) {
        if (CharCode == VK_HOME)
            e->setSelection(b, -b);
        else
            e->setSelection(a, FMaxChars - a);
        return;
    }
    SetCursor(CharCode == VK_HOME ? GetNextEditChar(0) : FMaxChars);
}
