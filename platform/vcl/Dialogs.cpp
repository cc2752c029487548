/*
 * Asks the user a question in a box and returns the chosen button's result or the entered text.
 * MessageBox and MessageDlgPos each turn their arguments into a list of buttons, a default and a
 * TDialogRequest, while the other message functions go through MessageDlgPos. The answer comes
 * from the first source that applies: the hook, then the default result when the application is
 * headless, then a real window from DialogsShared. That window answers with a button's index, so
 * texts and results must stay in the same order. The hook and the stderr switch are shared by the
 * whole program.
 */
#include "platform/vcl/Dialogs.h"

#include "platform/vcl/DialogsShared.h"
#include "platform/vcl/Forms.h"

#include <cstdio>

namespace {

TDialogAnswerHook &Hook() {
    // A static inside the function is built on first use, so the hook can be set even while other
    // files' globals are still being initialised.
    static TDialogAnswerHook h;
    return h;
}

bool GBoxesToStderr = true;

void ToStderr(const QString &Caption, const QString &Text) {
    if (!GBoxesToStderr)
        return;
    // The byte arrays made here live until the end of the statement, which is long enough for the
    // pointers handed to fprintf.
    std::fprintf(stderr, "%s: %s\n", Caption.toLocal8Bit().constData(), Text.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace

bool SetBoxesToStderr(bool On) {
    const bool was = GBoxesToStderr;
    GBoxesToStderr = On;
    return was;
}

TDialogAnswerHook SetDialogAnswerHook(TDialogAnswerHook H) {
    TDialogAnswerHook old = Hook();
    Hook() = std::move(H);
    return old;
}

// Entry i here belongs to entry i of MessageBoxButtonResults, so a change to one switch needs the
// same change in the other.
QStringList MessageBoxButtonTexts(Cardinal Type) {
    // The mask removes the icon and default-button bits: MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2
    // still selects MB_YESNO.
    switch (Type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {QStringLiteral("ОК"), QStringLiteral("Отмена")};
    case MB_ABORTRETRYIGNORE: return {QStringLiteral("Прервать"), QStringLiteral("Повтор"), QStringLiteral("Пропустить")};
    case MB_YESNOCANCEL: return {QStringLiteral("Да"), QStringLiteral("Нет"), QStringLiteral("Отмена")};
    case MB_YESNO: return {QStringLiteral("Да"), QStringLiteral("Нет")};
    case MB_RETRYCANCEL: return {QStringLiteral("Повтор"), QStringLiteral("Отмена")};
    default: return {QStringLiteral("ОК")};
    }
}

std::vector<Integer> MessageBoxButtonResults(Cardinal Type) {
    switch (Type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
    }
}

Integer MessageBox(HWND, const QString &Text, const QString &Caption, Cardinal Type) {
    EnsureQtApplication();
    const QStringList texts = MessageBoxButtonTexts(Type);
    const std::vector<Integer> results = MessageBoxButtonResults(Type);
    // The default button's number sits in bits 8 and up: MB_DEFBUTTON2 is 0x100 and gives index 1,
    // which is IDNO in a MB_YESNO box.
    int def = int((Type & MB_DEFMASK) >> 8);
    // A number past the last button falls back to the first, such as MB_DEFBUTTON3 on a box with
    // two buttons. This also keeps the indexing below in range.
    if (def >= int(results.size()))
        def = 0;
    TDialogRequest req;
    req.DialogKind = TDialogRequest::MessageBox;
    req.Caption = Caption;
    req.Text = Text;
    req.Flags = Type;
    req.ButtonTexts = texts;
    req.DefaultResult = results[size_t(def)];
    const bool headless = QtApplicationIsHeadless();
    // Written before the hook is asked, so the text reaches stderr even when the hook supplies the
    // answer.
    if (headless)
        ToStderr(Caption, Text);
    if (Hook())
        return Hook()(req);
    if (headless)
        return req.DefaultResult;
    // The button that stands for cancelling: IDCANCEL, or the sole button of an OK box. It stays
    // -1 for Yes/No and Abort/Retry/Ignore.
    int cancel = -1;
    for (size_t i = 0; i < results.size(); ++i)
        if (results[i] == IDCANCEL || (results.size() == 1))
            cancel = int(i);
    int pressed = DialogsShared::RunBox(Caption, Text, Type, texts, def, cancel);
    // A negative index matches no button and is reported as IDCANCEL, also for kinds without such
    // a button.
    if (pressed < 0)
        return IDCANCEL;
    return results[size_t(pressed)];
}

namespace {

QString DlgCaption(TMsgDlgType T) {
    switch (T) {
    case mtWarning: return QStringLiteral("Предупреждение");
    case mtError: return QStringLiteral("Ошибка");
    case mtInformation: return QStringLiteral("Информация");
    case mtConfirmation: return QStringLiteral("Подтверждение");
    default: return Application->Title();
    }
}

// The & marks the shortcut letter. The marked letters all differ, so no two buttons shown together
// compete for a key; keep that when changing a text.
QString BtnText(TMsgDlgBtn B) {
    switch (B) {
    case mbYes: return QStringLiteral("&Да");
    case mbNo: return QStringLiteral("&Нет");
    case mbOK: return QStringLiteral("ОК");
    case mbCancel: return QStringLiteral("Отмена");
    case mbAbort: return QStringLiteral("&Прервать");
    case mbRetry: return QStringLiteral("П&овтор");
    case mbIgnore: return QStringLiteral("П&ропустить");
    case mbAll: return QStringLiteral("&Все");
    case mbNoToAll: return QStringLiteral("Н&ет для всех");
    case mbYesToAll: return QStringLiteral("Д&а для всех");
    case mbHelp: return QStringLiteral("&Справка");
    }
    return QString();
}

TModalResult BtnResult(TMsgDlgBtn B) {
    switch (B) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    case mbHelp: return mrNone;
    }
    return mrNone;
}

} // namespace

// The help context and the position are accepted but not used, which is why they have no names.
Integer MessageDlgPos(const QString &Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, Integer, Integer, Integer) {
    EnsureQtApplication();
    std::vector<TMsgDlgBtn> order;
    // Walks the enum from mbYes to mbHelp, so buttons appear in enum order and not as the caller
    // listed them: mbYesAllNoAllCancel becomes Yes, No, Cancel, NoToAll, YesToAll.
    for (int b = mbYes; b <= mbHelp; ++b)
        if (Buttons.Contains(TMsgDlgBtn(b)))
            order.push_back(TMsgDlgBtn(b));
    // An empty set still gets a button to press, and order[def] below stays valid.
    if (order.empty())
        order.push_back(mbOK);
    // The default button: OK, else Yes, else the first; the cancel button: Cancel, else No, else OK.
    auto pos = [&](TMsgDlgBtn b) {
        for (size_t i = 0; i < order.size(); ++i)
            if (order[i] == b)
                return int(i);
        return -1;
    };
    // For mbYesNoCancel this gives def 0 (Yes) and cancel 2. For mbAbortRetryIgnore def is 0 and
    // cancel is -1, as none of the candidates is there.
    int def = pos(mbOK) >= 0 ? pos(mbOK) : pos(mbYes) >= 0 ? pos(mbYes) : 0;
    int cancel = pos(mbCancel) >= 0 ? pos(mbCancel) : pos(mbNo) >= 0 ? pos(mbNo) : pos(mbOK);
    TDialogRequest req;
    req.DialogKind = TDialogRequest::MessageDlg;
    req.Caption = DlgCaption(DlgType);
    req.Text = Msg;
    req.DlgType = DlgType;
    req.Buttons = Buttons;
    for (TMsgDlgBtn b : order)
        req.ButtonTexts << BtnText(b);
    req.DefaultResult = BtnResult(order[size_t(def)]);
    const bool headless = QtApplicationIsHeadless();
    if (headless)
        ToStderr(req.Caption, Msg);
    if (Hook())
        return Hook()(req);
    if (headless)
        return req.DefaultResult;
    // Just the icon bits are passed on, since the button texts go to RunBox separately; mtCustom
    // gets no icon.
    const Cardinal icon = DlgType == mtWarning       ? MB_ICONEXCLAMATION
                          : DlgType == mtError        ? MB_ICONHAND
                          : DlgType == mtInformation  ? MB_ICONASTERISK
                          : DlgType == mtConfirmation ? MB_ICONQUESTION
                                                      : 0;
    int pressed = DialogsShared::RunBox(req.Caption, Msg, icon, req.ButtonTexts, def, cancel);
    if (pressed < 0)
        return mrCancel;
    return BtnResult(order[size_t(pressed)]);
}

Integer MessageDlg(const QString &Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, Integer HelpCtx) {
    return MessageDlgPos(Msg, DlgType, Buttons, HelpCtx, -1, -1);
}

void ShowMessage(const QString &Msg) { MessageDlgPos(Msg, mtCustom, TMsgDlgButtons{mbOK}, 0, -1, -1); }

void ShowMessageFmt(const QString &Msg, const QStringList &Args) {
    QString s = Msg;
    for (const QString &a : Args) {
        // Fills the %s marks from left to right, so "%s of %s" with 3 and 7 reads "3 of 7".
        // Surplus arguments are dropped and surplus marks stay in the text.
        int i = s.indexOf(QLatin1String("%s"));
        if (i < 0)
            break;
        s.replace(i, 2, a);
    }
    ShowMessage(s);
}

bool InputQuery(const QString &ACaption, const QString &APrompt, QString &Value) {
    EnsureQtApplication();
    TDialogRequest req;
    req.DialogKind = TDialogRequest::InputQuery;
    req.Caption = ACaption;
    req.Text = APrompt;
    req.ButtonTexts = QStringList{QStringLiteral("ОК"), QStringLiteral("Отмена")};
    req.DefaultResult = mrOk;
    // The window and the hook work on a copy, so Value keeps its old text when the user cancels.
    QString v = Value;
    req.Value = &v;
    const bool headless = QtApplicationIsHeadless();
    if (headless)
        ToStderr(ACaption, APrompt);
    Integer r;
    if (Hook())
        r = Hook()(req);
    else if (headless)
        r = mrOk;
    else
        r = DialogsShared::RunInputBox(ACaption, APrompt, v) ? mrOk : mrCancel;
    // A hook may answer with either family of constants, mr* or ID*.
    if (r == mrOk || r == IDOK) {
        Value = v;
        return true;
    }
    return false;
}

QString InputBox(const QString &ACaption, const QString &APrompt, const QString &ADefault) {
    QString v = ADefault;
    // The result can be ignored because a cancelled query leaves v at ADefault.
    InputQuery(ACaption, APrompt, v);
    return v;
}
