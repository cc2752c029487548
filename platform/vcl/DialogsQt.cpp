// The boxes' windows: the message box with its icon and buttons, and the line-of-text input box, each run modal
// and giving the window they came from back its activation. What a box asks and answers is in Dialogs.cpp.
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/DialogsShared.h"

#include "platform/vcl/Forms.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace {

QMessageBox::Icon IconOf(Cardinal Type) {
    switch (Type & MB_ICONMASK) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

} // namespace

int DialogsShared::RunBox(const QString &Caption, const QString &Text, Cardinal IconType, const QStringList &Buttons,
                          int DefaultIndex, int CancelIndex) {
    if (TControl *cap = GetCaptureControl())
        cap->Perform(WM_CANCELMODE);
    QMessageBox box;
    box.setWindowTitle(Caption);
    box.setText(Text);
    box.setIcon(IconOf(IconType));
    std::vector<QPushButton *> buttons;
    for (const QString &t : Buttons)
        buttons.push_back(box.addButton(t, QMessageBox::ActionRole));
    if (DefaultIndex >= 0 && DefaultIndex < int(buttons.size()))
        box.setDefaultButton(buttons[size_t(DefaultIndex)]);
    if (CancelIndex >= 0 && CancelIndex < int(buttons.size()))
        box.setEscapeButton(buttons[size_t(CancelIndex)]);
    // The window the box came from is active again when it closes, as its owner is on Win32.
    const QPointer<QWidget> owner = QApplication::activeWindow();
    Application->ModalStarted();
    box.exec();
    Application->ModalFinished();
    if (owner && owner->isVisible())
        owner->activateWindow();
    for (size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i])
            return int(i);
    return CancelIndex;
}

bool DialogsShared::RunInputBox(const QString &Caption, const QString &Prompt, QString &Value) {
    QInputDialog dlg;
    dlg.setWindowTitle(Caption);
    dlg.setLabelText(Prompt);
    dlg.setTextValue(Value);
    dlg.setOkButtonText(QStringLiteral("ОК"));
    dlg.setCancelButtonText(QStringLiteral("Отмена"));
    Application->ModalStarted();
    const bool ok = dlg.exec() == QDialog::Accepted;
    Application->ModalFinished();
    Value = dlg.textValue();
    return ok;
}
