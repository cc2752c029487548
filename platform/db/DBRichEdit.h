#pragma once
// TDBRichEdit: a rich edit over a memo or blob field; the field holds RTF (or plain text with PlainText).
#include "platform/db/DBCtrls.h"
#include "platform/vcl/RichEdit.h"

class TDBRichEdit : public TDBMemoBase<TCustomRichEdit> {
    QV_OBJECT(TDBRichEdit, TCustomRichEdit)
    QV_DB_FIELD_CONTROL
public:
    explicit TDBRichEdit(TComponent *AOwner);
    ~TDBRichEdit() override;
    void LoadMemo() override;
    void Change() override;

protected:
    TFieldDataLink &MemoLink() const override { return *FDataLink; }
    void EditingChange() override;

private:
    void DataChange();
    void UpdateData();
};
