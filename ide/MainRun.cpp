// The designer's end of the debugging link: starting the engine on the saved project, the commands it is sent
// (step, run on, reset, reload the breakpoints), the breakpoints file, and the messages it sends back (pauses,
// compile errors, message lines, watched values), which go to the code editor.
#include "ide/Main.h"
#include "ide/ScriptEditor.h"
#include "platform/classes/Streams.h"
#include "platform/rtl/Cp1251.h"
#include "platform/vcl/DdeMan.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ShellApi.h"
#include "shared/BreakPointsList.h"

namespace {
const QString kEngineService = QStringLiteral("RUNVALE");
const QString kEngineTopic = QStringLiteral("RUNVALE");
const QString kRunCaption = QStringLiteral("Запуск");
} // namespace

QString TMainIDEDesForm::EngineProgramName() { return QStringLiteral("runvale"); }

// The path in double quotes with its inner quotes doubled (the command-line splitter reads "" inside quotes as one
// quote, so a path holding a quote stays one argument), then "D", the debugging switch.
QString TMainIDEDesForm::EngineParameters(const QString &ProjectPath) {
    QString inner = ProjectPath;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QStringLiteral("\" \"D\"");
}

// The configuration manager's texts for a failed start, with the engine's file name.
QString TMainIDEDesForm::EngineStartErrorText(Integer Result) {
    const QString name = EngineProgramName();
    switch (Result) {
    case 0: return QStringLiteral("The operating system is out of memory or resources");
    case SE_ERR_FNF: return QStringLiteral("Файл %1 не найден").arg(name);
    case SE_ERR_PNF: return QStringLiteral("Путь до %1 не найден").arg(name);
    case SE_ERR_ACCESSDENIED: return QStringLiteral("Невозможно получить доступ к файлу %1").arg(name);
    case SE_ERR_BADFORMAT: return QStringLiteral("Exe файл не является файлом Win32");
    default: return QStringLiteral("Неудачная попытка запуска");
    }
}

void TMainIDEDesForm::BuildEngineLink() {
    if (!Engine) {
        Engine = new TDdeServerConv(this);
        Engine->OnOpen = [this](TObject *s) { EngineOpen(s); };
        Engine->OnClose = [this](TObject *s) { EngineClose(s); };
        Engine->OnExecuteMacro = [this](TObject *s, TStrings *m) { EngineExecuteMacro(s, m); };
        // Naming it serves the topic.
        Engine->SetName(QStringLiteral("Engine"));
    }
    if (!DdeClient) {
        DdeClient = new TDdeClientConv(this);
        DdeClient->SetName(QStringLiteral("DdeClient"));
    }
    FEngineLinks = 0;
}

void TMainIDEDesForm::Act__RunExecute() {
    if (FEngineConnected) {
        SendEngineCommand(QStringLiteral("NEXTRUN"));
        return;
    }
    // Only a modified project is written; the editor's pages are not stored into it first.
    if (FProjectLink && FProjectLink->ProjectOpen() && FProjectLink->ProjectModified()) {
        FProjectLink->WriteProjectFile();
        if (FProjectLink->ProjectModified())
            return;
    }
    if (FProjectFile.isEmpty()) {
        MessageBox(nullptr, QStringLiteral("Проект не сохранен, перед запуском сохраните проект на диск"),
                   QStringLiteral("Проект"), MB_ICONWARNING);
        return;
    }
    if (ScriptIDEEditor)
        ScriptIDEEditor->ClearErrorMark();
    SaveBreakPoints();
    const Integer result = StartProgramFile(FExeDir + EngineProgramName(), EngineParameters(FProjectFile), FExeDir);
    if (result <= 32) {
        MessageBox(nullptr, EngineStartErrorText(result), kRunCaption, MB_ICONERROR);
        return;
    }
    // The engine just started has rarely served its commands yet: the link is opened again when it links back.
    DdeClient->SetLink(kEngineService, kEngineTopic);
}

void TMainIDEDesForm::Act__RunCursorExecute() {
    if (FEngineConnected && FProjectLink && FProjectLink->ProjectOpen())
        SendEngineCommand(QStringLiteral("NEXT"));
}

void TMainIDEDesForm::Act__ProgResExecute() {
    if (FEngineConnected)
        SendEngineCommand(QStringLiteral("RESET"));
}

void TMainIDEDesForm::NSetDelBreakPointsExecute() {
    if (!ScriptIDEEditor || EditTarget() != TEditTarget::Editor)
        return;
    ScriptIDEEditor->ToggleCaretBreakPoint();
    if (FEngineConnected) {
        SaveBreakPoints();
        SendEngineCommand(QStringLiteral("UPDBPOINT"));
    }
}

void TMainIDEDesForm::SaveBreakPoints() {
    TStringList lines;
    if (ScriptIDEEditor)
        ScriptIDEEditor->GetBreakPointLines(&lines);
    QString text;
    for (Integer i = 0; i < lines.Count(); ++i)
        text += lines.Strings(i) + QStringLiteral("\r\n");
    SaveBytesToFile(FExeDir + BreakPointsFile::FileName, Cp1251Encode(text));
}

void TMainIDEDesForm::SendEngineCommand(const QString &Command) {
    const bool linked = DdeClient->Connected() || DdeClient->SetLink(kEngineService, kEngineTopic);
    if (!linked || !DdeClient->ExecuteMacro(Command, false))
        MessageBox(nullptr, QStringLiteral("Нет связи с прикладной подсистемой: команда не передана"), kRunCaption,
                   MB_ICONWARNING);
}

void TMainIDEDesForm::EngineOpen(TObject *) {
    ++FEngineLinks;
    FEngineConnected = true;
    // The engine serves its commands before it links back, so the link is opened anew now: the one made right after
    // the start may have reached another engine that served the name then (one run without the designer, say).
    DdeClient->SetLink(kEngineService, kEngineTopic);
    UpdateCaption();
}

void TMainIDEDesForm::EngineClose(TObject *) {
    // One engine's end leaves the flag on while another is still linked.
    if (FEngineLinks > 0)
        --FEngineLinks;
    FEngineConnected = FEngineLinks > 0;
    if (!FEngineConnected)
        DdeClient->CloseLink();
    UpdateCaption();
}

void TMainIDEDesForm::EngineExecuteMacro(TObject *, TStrings *Msg) {
    if (!Msg || Msg->Count() == 0)
        return;
    // Split at every "|": the engine never quotes, so a text beginning with a quote is taken as sent.
    const QStringList fields = Msg->Strings(0).split(QLatin1Char('|'));
    if (FMessageFields) {
        FMessageFields->Clear();
        for (const QString &f : fields)
            FMessageFields->Add(f);
    }
    if (FProjectLink)
        FProjectLink->EnsureCodeEditor();
    if (!ScriptIDEEditor)
        return;
    try {
        ScriptIDEEditor->ShowEngineMessage(fields);
    } catch (Exception &) {
        // A first field that is no message code: nothing to show.
        return;
    }
    ScriptIDEEditor->Show();
}
