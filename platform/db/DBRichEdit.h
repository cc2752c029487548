#pragma once
// TDBRichEdit: a rich edit over a memo or blob field; the field holds RTF (or plain text with PlainText).
#include "platform/db/DBCtrls.h"
#include "platform/vcl/RichEdit.h"

class TDBRichEdit : public TCustomRichEdit {
    QV_OBJECT(TDBRichEdit, TCustomRichEdit)
    QV_DB_FIELD_CONTROL
public:
    explicit TDBRichEdit(TComponent *AOwner);
    ~TDBRichEdit() override;
    bool ReadOnly() const { return FDataLink->ReadOnly(); }
    void SetReadOnly(bool Value);
    // Off: the text is read from the field only on a double click or Enter (LoadMemo).
    bool AutoDisplay() const { return FAutoDisplay; }
    void SetAutoDisplay(bool Value);
    void LoadMemo();
    void Change() override;

protected:
    void KeyDown(Word &Key, TShiftState Shift) override;
    void KeyPress(QChar &Key) override;
    void DoExit() override;
    void DblClick() override;

private:
    void DataChange();
    void EditingChange();
    void UpdateData();
    bool FAutoDisplay = true, FMemoLoaded = false;
};
