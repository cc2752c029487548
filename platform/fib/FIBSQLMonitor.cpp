/*
 * Keeps a process-wide list of live monitors and passes each traced line to those that are active
 * and subscribed to its flag. Monitors join the list when constructed and leave it when destroyed,
 * and a mutex guards it. The file logger owns a private monitor whose handler appends the lines to
 * a file.
 */
#include "platform/fib/FIBSQLMonitor.h"

#include "platform/rtl/DateUtils.h"

#include <QDateTime>
#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

QV_UNIT(FIBSQLMonitor)

namespace {

std::mutex gMutex;
std::vector<TFIBSQLMonitor *> gMonitors;
// Mirrors the size of gMonitors so that the trace functions can return without taking the mutex
// while no monitor exists; inactive monitors count too.
std::atomic<int> gCount{0};

} // namespace

bool FIBTraceWanted(TTraceFlag Flag) {
    if (gCount.load(std::memory_order_relaxed) == 0)
        return false;
    std::lock_guard<std::mutex> l(gMutex);
    for (TFIBSQLMonitor *m : gMonitors)
        if (m->Active() && m->TraceFlags().Contains(Flag))
            return true;
    return false;
}

void FIBTrace(TTraceFlag Flag, const QString &Text) {
    if (gCount.load(std::memory_order_relaxed) == 0)
        return;
    // The targets are copied under the lock but called outside it. A handler that traces, creates
    // or frees a monitor takes gMutex itself and would deadlock if it were still held here.
    std::vector<TFIBSQLMonitor *> monitors;
    {
        std::lock_guard<std::mutex> l(gMutex);
        for (TFIBSQLMonitor *m : gMonitors)
            if (m->Active() && m->TraceFlags().Contains(Flag))
                monitors.push_back(m);
    }
    // Taken once, so every monitor gets the same time for the same line.
    const TDateTime when = Now();
    for (TFIBSQLMonitor *m : monitors) {
        {
            // A handler may free another monitor.
            std::lock_guard<std::mutex> l(gMutex);
            if (std::find(gMonitors.begin(), gMonitors.end(), m) == gMonitors.end())
                continue;
        }
        m->Deliver(Flag, Text, when);
    }
}

QV_PUBLISHED(TFIBSQLMonitor) {
    P.Bool("Active", &TFIBSQLMonitor::Active, &TFIBSQLMonitor::SetActive, true);
    P.Set("TraceFlags", &TFIBSQLMonitor::TraceFlags, &TFIBSQLMonitor::SetTraceFlags,
          TTraceFlags{tfQPrepare, tfQExecute, tfQFetch, tfConnect, tfTransact});
    P.Event("OnSQL", &TFIBSQLMonitor::OnSQL);
}

TFIBSQLMonitor::TFIBSQLMonitor(TComponent *AOwner) : TComponent(AOwner) {
    std::lock_guard<std::mutex> l(gMutex);
    gMonitors.push_back(this);
    ++gCount;
}

TFIBSQLMonitor::~TFIBSQLMonitor() {
    std::lock_guard<std::mutex> l(gMutex);
    gMonitors.erase(std::remove(gMonitors.begin(), gMonitors.end(), this), gMonitors.end());
    --gCount;
}

void TFIBSQLMonitor::Deliver(TTraceFlag, const QString &Text, TDateTime When) { OnSQL(Text, When); }

QV_PUBLISHED(TFIBSQLLogger) {
    P.Bool("ActiveLogging", &TFIBSQLLogger::ActiveLogging, &TFIBSQLLogger::SetActiveLogging, false);
    P.Set("LogFlags", &TFIBSQLLogger::LogFlags, &TFIBSQLLogger::SetLogFlags,
          TTraceFlags{tfQPrepare, tfQExecute, tfConnect, tfTransact, tfError});
    P.Str("LogFileName", &TFIBSQLLogger::LogFileName, &TFIBSQLLogger::SetLogFileName);
}

TFIBSQLLogger::TFIBSQLLogger(TComponent *AOwner) : TComponent(AOwner), FMonitor(std::make_unique<TFIBSQLMonitor>()) {
    // Runs for each delivered line. The file is opened and closed again every time, and a line is
    // dropped silently when logging is off, no name is set or the file won't open.
    FMonitor->OnSQL = [this](const QString &text, TDateTime) {
        if (!FActive || FLogFileName.isEmpty())
            return;
        QFile f(FLogFileName);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            return;
        QTextStream out(&f);
        out << QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss.zzz")) << ' ' << text
            << '\n';
    };
    // The inner monitor starts with its own default flags, so the logger's must be copied over;
    // SetLogFlags keeps the two equal afterwards.
    FMonitor->SetTraceFlags(FLogFlags);
}

TFIBSQLLogger::~TFIBSQLLogger() = default;

void TFIBSQLLogger::SetLogFlags(TTraceFlags v) {
    FLogFlags = v;
    FMonitor->SetTraceFlags(v);
}
