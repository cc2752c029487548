/*
 * Shows database activity as it happens in a stay-on-top text window. The constructor builds the
 * text area and the monitor in code, and FIBSQLMonitor1SQL turns each traced event into a line and
 * appends it, going through the application's thread when the event comes from another one. A
 * single pointer for the process holds the open window: Open fills it, and destruction clears it,
 * so queued lines can tell whether their window is still there.
 */
#include "engine/SQLMon.h"

#include "platform/fib/FIBSQLMonitor.h"
#include "platform/rtl/DateUtils.h"
#include "platform/vcl/RichEdit.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

QV_UNIT(SQLMon)

namespace {
TSQLMonForm *SQLMonForm = nullptr;
}

TSQLMonForm::TSQLMonForm(TComponent *AOwner) : TForm(AOwner, 0) {
    SetName(QStringLiteral("SQLMonForm"));
    SetCaption(QStringLiteral("SQLMonForm"));
    SetWidth(696);
    SetHeight(480);
    SetFormStyle(fsStayOnTop);
    Font()->SetName(QStringLiteral("MS Sans Serif"));
    // The text area and the monitor are both owned by the form and go away with it.
    RichEdit1 = new TRichEdit(this);
    RichEdit1->SetName(QStringLiteral("RichEdit1"));
    RichEdit1->SetParent(this);
    RichEdit1->SetAlign(alClient);
    RichEdit1->SetScrollBars(ssBoth);
    RichEdit1->Lines()->Clear();
    FIBSQLMonitor1 = new TFIBSQLMonitor(this);
    FIBSQLMonitor1->SetName(QStringLiteral("FIBSQLMonitor1"));
    FIBSQLMonitor1->SetTraceFlags(TTraceFlags{tfQPrepare, tfQExecute, tfQFetch, tfConnect, tfTransact});
    FIBSQLMonitor1->OnSQL.Bind<&TSQLMonForm::FIBSQLMonitor1SQL>(this);
    OnClose.Bind<&TSQLMonForm::FormClose>(this);
    OnDestroy.Bind<&TSQLMonForm::FormDestroy>(this);
}

TSQLMonForm::~TSQLMonForm() {
    // Whatever frees the window, the next open must make a new one.
    if (SQLMonForm == this)
        SQLMonForm = nullptr;
}

TSQLMonForm *TSQLMonForm::Open() {
    if (!SQLMonForm)
        SQLMonForm = Construct<TSQLMonForm>(static_cast<TComponent *>(Application));
    SQLMonForm->Show();
    return SQLMonForm;
}

TSQLMonForm *TSQLMonForm::Current() {
    return SQLMonForm;
}

void TSQLMonForm::FormClose(TObject *, TCloseAction &Action) {
    // A VCL form is only hidden on closing by default; caFree destroys it, which also ends the
    // tracing by its monitor.
    Action = caFree;
}

void TSQLMonForm::FormDestroy(TObject *) {
    if (SQLMonForm == this)
        SQLMonForm = nullptr;
}

void TSQLMonForm::FIBSQLMonitor1SQL(const QString &EventText, TDateTime EventTime) {
    const QString line = EventText + QStringLiteral(": ") + DateTimeToStr(EventTime);
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        // Statements traced on another thread reach the window on its own thread, if it is still open then.
        QMetaObject::invokeMethod(
            app,
            [this, line] {
                // Only the pointer values are compared, so the test itself does not touch a window
                // that is already gone.
                if (SQLMonForm == this)
                    RichEdit1->Lines()->Add(line);
            },
            Qt::QueuedConnection);
        // Without this return the line would be added a second time, from the wrong thread.
        return;
    }
    RichEdit1->Lines()->Add(line);
}

QV_CLASS_IMPL(TSQLMonForm)
