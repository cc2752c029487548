#pragma once
// The SQL trace window: while it is open, every statement, fetch, connection and transaction event the data-access
// layer traces in this process is appended to its text, one line per event with its time.
#include "platform/vcl/Forms.h"

class TRichEdit;
class TFIBSQLMonitor;

class TSQLMonForm : public TForm {
    QV_OBJECT(TSQLMonForm, TForm)
public:
    explicit TSQLMonForm(TComponent *AOwner);
    ~TSQLMonForm() override;

    // The window of the process, creating it (owned by the application) when there is none, then shown.
    static TSQLMonForm *Open();
    // The window that is open now; nil when none.
    static TSQLMonForm *Current();

    TRichEdit *RichEdit1 = nullptr;
    TFIBSQLMonitor *FIBSQLMonitor1 = nullptr;

private:
    void FormClose(TObject *Sender, TCloseAction &Action);
    void FormDestroy(TObject *Sender);
    void FIBSQLMonitor1SQL(const QString &EventText, TDateTime EventTime);
};
