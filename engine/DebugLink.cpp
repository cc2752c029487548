// The engine's side of the debugging link: the designer's commands, the breakpoints file and the line hook that
// pauses the script while the designer looks at it.
#include "engine/ScriptApp.h"

#include "platform/rtl/Cp1251.h"
#include "platform/script/ScriptRuntime.h"
#include "platform/vcl/DdeMan.h"
#include "platform/vcl/Forms.h"

#include <QDir>
#include <QFile>

void TScriptApp::DdeExecuteMacro(TObject *, TStrings *Msg) {
    if (!Msg || Msg->Count() == 0)
        return;
    const QString command = Msg->Strings(0);
    if (command == QLatin1String("NEXT")) {
        FStepMode = true;
        FRunToBreak = false;
        FPaused = false;
    } else if (command == QLatin1String("NEXTRUN")) {
        FRunToBreak = true;
        FStepMode = false;
        FPaused = false;
        Application->BringToFront();
    } else if (command == QLatin1String("RESET")) {
        EndDebugRun();
    } else if (command == QLatin1String("UPDBPOINT")) {
        LoadBreakPoints();
    }
}

void TScriptApp::EndDebugRun() {
    // Only stops things here: the engine and its interpreter are freed by the program once every call returned.
    FPaused = false;
    FDebugEnded = true;
    if (FScript)
        FScript->Terminate();
    Application->Terminate();
}

void TScriptApp::DesignerLinkClosed(TObject *) {
    // Nobody is left to send a command: the program goes on as an ordinary run.
    FDebugLinked = false;
    FPaused = false;
    FStepMode = false;
    FRunToBreak = false;
    if (FScript)
        FScript->SetOnRunLineAt(nullptr);
}

void TScriptApp::LoadBreakPoints() {
    for (const auto &m : FModules)
        m->BreakPoints.reset();
    QFile file(QDir(FStartDir).filePath(BreakPointsFile::FileName));
    QString text;
    if (file.open(QIODevice::ReadOnly))
        text = Cp1251Decode(file.readAll());
    if (text.isEmpty()) {
        FScript->SetOnRunLineAt(nullptr);
        return;
    }
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    std::vector<TNodeObject *> loaded;
    for (const QString &line : text.split(u'\n')) {
        QString name;
        std::vector<Integer> numbers;
        if (!BreakPointsFile::ParseLine(line, name, numbers))
            continue;
        TNodeObject *module = FindModuleByName(name);
        if (!module)
            continue; // the main program is no module: its lines never stop
        if (!module->BreakPoints)
            module->BreakPoints = std::make_unique<TBreakPointsList>();
        // Each line empties its module's list first, so a module's last line wins.
        BreakPointsFile::ApplyNumbers(*module->BreakPoints, numbers);
        if (!FScript->OnRunLineAt())
            FScript->SetOnRunLineAt([this](TfsScript *Sender, const QString &UnitName, int Row, int Col) {
                RunLineAt(Sender, UnitName, Row, Col);
            });
        FRunToBreak = true;
    }
}

void TScriptApp::RunLineAt(TfsScript *Sender, const QString &UnitName, int Row, int Col) {
    // The hook meets every line: most pass here, before any position text is made.
    if (UnitName.isEmpty() || !FDebugLinked || FDebugEnded)
        return;
    if (FRunToBreak) {
        if (FLastDebugUnit.Module && UnitName == FLastDebugUnit.UnitName) {
            const TBreakPointsList *list = FLastDebugUnit.Module->BreakPoints.get();
            if (!list || !list->Contains(Row))
                return;
        } // another unit: the full hook looks it up
    } else if (!FStepMode) {
        return;
    }
    ScriptRunLine(Sender, UnitName, fsPosText(Row, Col));
}

void TScriptApp::ScriptRunLine(TfsScript *, const QString &UnitName, const QString &SourcePos) {
    if (UnitName.isEmpty() || !FDebugLinked || FDebugEnded)
        return; // the main program never stops
    if (FRunToBreak) {
        TBreakPointsList *list = nullptr;
        if (FLastDebugUnit.Module && UnitName == FLastDebugUnit.UnitName) {
            list = FLastDebugUnit.Module->BreakPoints.get();
        } else if (TNodeObject *module = FindModuleByName(UnitName)) {
            FLastDebugUnit = {UnitName, module};
            list = module->BreakPoints.get();
        }
        bool ok = false;
        const Integer row = SourcePos.section(u':', 0, 0).toInt(&ok);
        if (!list || !ok || !list->Contains(row))
            return;
        FPaused = true;
    } else if (FStepMode) {
        FPaused = true;
    } else {
        return;
    }
    SendToDesigner(QStringLiteral("0|") + UnitName + u'|' + SourcePos + QStringLiteral("|-"));
    // The designer's commands, timers and the program's own windows are served while waiting; an event may run a
    // script procedure that pauses again inside this loop. The wait sleeps in the event loop between messages.
    while (FPaused) {
        if (Application->Terminated()) {
            // Told to end from one of its own windows (or by a signal): no command will come.
            EndDebugRun();
            break;
        }
        Application->HandleMessage();
    }
}
