#pragma once
// Message boxes and the simple input dialogs. A program-wide answer hook lets tests answer every box; under the
// offscreen platform a box answers at once with its default button; with no display every box also writes its
// caption and text to stderr, so a headless run never blocks and never hides an error.
#include "platform/vcl/Controls.h"

#include <functional>

QV_ENUM(TMsgDlgType, mtWarning, mtError, mtInformation, mtConfirmation, mtCustom)
QV_ENUM(TMsgDlgBtn, mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp)
QV_SET(TMsgDlgButtons, TMsgDlgBtn)
inline const TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline const TMsgDlgButtons mbYesAllNoAllCancel{mbYes, mbYesToAll, mbNo, mbNoToAll, mbCancel};
inline const TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline const TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};

// What a box shows: the hook sees it and answers with a result (ID* for MessageBox, mr* for MessageDlg).
struct TDialogRequest {
    enum Kind { MessageBox, MessageDlg, InputQuery } DialogKind = MessageBox;
    QString Caption;
    QString Text;
    Cardinal Flags = 0;               // MessageBox: MB_*
    TMsgDlgType DlgType = mtCustom;   // MessageDlg
    TMsgDlgButtons Buttons;           // MessageDlg
    QStringList ButtonTexts;          // in order
    Integer DefaultResult = 0;        // what the default button answers
    QString *Value = nullptr;         // InputQuery: the text, may be changed by the hook
};
using TDialogAnswerHook = std::function<Integer(TDialogRequest &)>;
// Sets the hook (an empty function removes it); returns the previous one.
TDialogAnswerHook SetDialogAnswerHook(TDialogAnswerHook Hook);
// Whether a message box writes its caption and text to stderr when there is no display (on by default), for a
// caller that has written the text there itself; returns the previous setting.
bool SetBoxesToStderr(bool On);

Integer MessageBox(HWND Wnd, const QString &Text, const QString &Caption, Cardinal Type);
Integer MessageDlg(const QString &Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, Integer HelpCtx);
Integer MessageDlgPos(const QString &Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, Integer HelpCtx, Integer X,
                      Integer Y);
void ShowMessage(const QString &Msg);
void ShowMessageFmt(const QString &Msg, const QStringList &Args);
QString InputBox(const QString &ACaption, const QString &APrompt, const QString &ADefault);
bool InputQuery(const QString &ACaption, const QString &APrompt, QString &Value);

// The texts of the buttons of a MB_* button kind, and the ID* result of each.
QStringList MessageBoxButtonTexts(Cardinal Type);
std::vector<Integer> MessageBoxButtonResults(Cardinal Type);
