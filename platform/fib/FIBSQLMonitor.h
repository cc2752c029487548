#pragma once
// The process-wide SQL trace bus and the components that listen to it (monitor, file logger).
#include "platform/classes/Classes.h"
#include "platform/rtl/Types.h"

#include <QString>
#include <memory>

QV_ENUM(TTraceFlag, tfQPrepare, tfQExecute, tfQFetch, tfError, tfStmt, tfConnect, tfTransact, tfBlob, tfService,
        tfMisc)
QV_SET(TTraceFlags, TTraceFlag)

// True when anyone listens for the flag (callers skip building the text otherwise).
bool FIBTraceWanted(TTraceFlag Flag);
// Sends one line to every listener whose flags include Flag. Callers never pass connection secrets.
void FIBTrace(TTraceFlag Flag, const QString &Text);

QV_EVENT(TSQLEvent, void(const QString &, TDateTime), "procedure(EventText: String; EventTime: TDateTime)")

class TFIBSQLMonitor : public TComponent {
    QV_OBJECT(TFIBSQLMonitor, TComponent)
public:
    explicit TFIBSQLMonitor(TComponent *AOwner = nullptr);
    ~TFIBSQLMonitor() override;
    TTraceFlags TraceFlags() const { return FTraceFlags; }
    void SetTraceFlags(TTraceFlags v) { FTraceFlags = v; }
    bool Active() const { return FActive; }
    void SetActive(bool v) { FActive = v; }
    // Called on the thread that traced.
    TSQLEvent OnSQL;
    void Deliver(TTraceFlag Flag, const QString &Text, TDateTime When);

private:
    TTraceFlags FTraceFlags{tfQPrepare, tfQExecute, tfQFetch, tfConnect, tfTransact};
    bool FActive = true;
};

// Appends the trace to a text file (UTF-8), one line per event with its time.
class TFIBSQLLogger : public TComponent {
    QV_OBJECT(TFIBSQLLogger, TComponent)
public:
    explicit TFIBSQLLogger(TComponent *AOwner = nullptr);
    ~TFIBSQLLogger() override;
    const QString &LogFileName() const { return FLogFileName; }
    void SetLogFileName(const QString &v) { FLogFileName = v; }
    TTraceFlags LogFlags() const { return FLogFlags; }
    void SetLogFlags(TTraceFlags v);
    bool ActiveLogging() const { return FActive; }
    void SetActiveLogging(bool v) { FActive = v; }

private:
    std::unique_ptr<TFIBSQLMonitor> FMonitor;
    QString FLogFileName;
    TTraceFlags FLogFlags{tfQPrepare, tfQExecute, tfConnect, tfTransact, tfError};
    bool FActive = false;
};
