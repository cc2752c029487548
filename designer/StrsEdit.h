#pragma once
// StrsEdit: the string-list dialog of the inspector: a plain-text memo with a line count, OK and Cancel.
#include "platform/vcl/Forms.h"

class TGroupBox;
class TLabel;
class TRichEdit;
class TButton;
class TStrings;

class TStrsEditDlg : public TForm {
    QV_OBJECT(TStrsEditDlg, TForm)
public:
    explicit TStrsEditDlg(TComponent *AOwner);

    TGroupBox *GroupBox1 = nullptr;
    TLabel *LineCount = nullptr;
    TRichEdit *Memo = nullptr;
    TButton *OKButton = nullptr;
    TButton *CancelButton = nullptr;
    QString LineWord;
    QString LinesWord;

    // Published handlers.
    void FormCreate(TObject *Sender);
    void UpdateStatus(TObject *Sender);
    void Memo1KeyDown(TObject *Sender, Word &Key, TShiftState Shift);

    void LoadLines(TStrings *Lines);
    TStrings *EditedLines() const;

    static const QString &FormText();
};
