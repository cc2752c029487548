#pragma once
// An in-memory dataset for tests of data-aware code: field definitions set by the caller, records kept in memory
// (also while closed), bookmarks, sequenced or not, unidirectional on request, object fields.
#include "platform/db/DataSet.h"

#include <vector>

class TInMemoryDataSet : public TDataSet {
    QV_OBJECT(TInMemoryDataSet, TDataSet)
public:
    explicit TInMemoryDataSet(TComponent *AOwner = nullptr);

    Integer RecNo() const override;
    void SetRecNo(Integer Value) override;
    Integer RecordCount() const override;
    bool IsSequenced() const override { return FSequenced; }
    void SetSequenced(bool v) { FSequenced = v; }
    void SetUnidirectionalMode(bool v) { SetUnidirectional(v); }
    bool BookmarkValid(const TBookmark &Value) const override;
    Integer CompareBookmarks(const TBookmark &A, const TBookmark &B) const override;
    // Removes every record.
    void EmptyDataSet();
    // Number of records stored, ignoring any filter.
    Integer StoredCount() const { return Integer(FRecords.size()); }

protected:
    void InternalOpen() override;
    void InternalClose() override;
    bool IsCursorOpen() const override { return FOpen; }
    void InternalInitFieldDefs() override {}
    TGetResult GetRecord(TRecBuf &Buffer, TGetMode GetMode, bool DoCheck) override;
    void InternalFirst() override { FCursor = -1; }
    void InternalLast() override { FCursor = Integer(FRecords.size()); }
    void InternalSetToRecord(const TRecBuf &Buffer) override;
    void InternalGotoBookmark(const TBookmark &Bookmark) override;
    void InternalPost() override;
    void InternalDelete() override;

private:
    struct Record {
        qint64 Id;
        std::vector<TFieldValue> Values;
    };
    Integer IndexOfBookmark(const TBookmark &b) const;
    static TBookmark MakeBookmark(qint64 id);
    bool Accept(Integer index, TRecBuf &Buffer);
    void Fill(Integer index, TRecBuf &Buffer) const;

    std::vector<Record> FRecords;
    qint64 FNextId = 1;
    Integer FCursor = -1;
    bool FOpen = false, FSequenced = true;
};
