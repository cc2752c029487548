#pragma once
// What the dialogs unit's source files share and no user of the unit needs: the boxes' windows.
#include "platform/rtl/Types.h"

#include <QString>
#include <QStringList>

namespace DialogsShared {
// Shows a box with the given buttons and the icon of an MB_ICON* type; returns the index of the button pressed
// (Escape: CancelIndex, -1 none).
int RunBox(const QString &Caption, const QString &Text, Cardinal IconType, const QStringList &Buttons,
           int DefaultIndex, int CancelIndex);
// Asks for a line of text; Value holds what the window held when it closed. True when it closed with OK.
bool RunInputBox(const QString &Caption, const QString &Prompt, QString &Value);
} // namespace DialogsShared
