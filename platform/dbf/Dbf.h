#pragma once
// TDbf: a dataset over a dBase III/IV table file (".dbf") with its memo file (".dbt"); text in code page 1251.
#include "platform/db/DataSet.h"

#include <QString>
#include <vector>

class TDbf : public TDataSet {
    QV_OBJECT(TDbf, TDataSet)
public:
    explicit TDbf(TComponent *AOwner = nullptr);
    ~TDbf() override;

    const QString &FilePath() const { return FFilePath; }
    void SetFilePath(const QString &Value);
    const QString &TableName() const { return FTableName; }
    void SetTableName(const QString &Value);
    bool Exclusive() const { return FExclusive; }
    void SetExclusive(bool Value);
    bool ShowDeleted() const { return FShowDeleted; }
    void SetShowDeleted(bool Value);
    // 3 or 4: the format CreateTable writes; an opened table reports its own.
    Integer TableLevel() const { return FTableLevel; }
    void SetTableLevel(Integer Value);

    // FilePath joined with TableName, ".dbf" added when the name has no extension.
    QString PhysicalTableName() const;
    // Writes a new empty table (and memo file when there are memo fields) from FieldDefs; replaces existing files.
    void CreateTable();
    // Removes the deleted records for good and compacts the memo file; needs the table open exclusively.
    void PackTable();
    // The field definitions of the table's file read from its header, without opening (an open table keeps its
    // own); raises as opening does when the file is missing or damaged.
    void UpdateFieldDefs();

    Integer RecNo() const override;
    void SetRecNo(Integer Value) override;
    Integer RecordCount() const override;
    bool CanModify() const override;
    bool BookmarkValid(const TBookmark &Value) const override;
    Integer CompareBookmarks(const TBookmark &A, const TBookmark &B) const override;

    // One column as stored in the file.
    struct TDbfColumn {
        QByteArray Name; // CP1251
        char Type = 'C';
        Integer Offset = 0, Length = 0, Decimals = 0;
    };

protected:
    void InternalOpen() override;
    void InternalClose() override;
    bool IsCursorOpen() const override { return FFd >= 0; }
    void InternalInitFieldDefs() override;
    TGetResult GetRecord(TRecBuf &Buffer, TGetMode GetMode, bool DoCheck) override;
    void InternalFirst() override { FCursor = -1; }
    void InternalLast() override { FCursor = Integer(FDeleted.size()); }
    void InternalSetToRecord(const TRecBuf &Buffer) override;
    void InternalGotoBookmark(const TBookmark &Bookmark) override;
    void InternalPost() override;
    void InternalDelete() override;

private:
    [[noreturn]] void Fail(const QString &Message) const;
    QString MemoFileName() const;
    void ReadHeader();
    void OpenMemo();
    void CloseFiles();
    QByteArray ReadRecordBytes(Integer Index) const;
    void WriteRecordBytes(Integer Index, const QByteArray &Bytes);
    void WriteHeaderCountAndDate();
    void PickUpAppendedRecords();
    bool Visible(Integer Index, TRecBuf &Buffer);
    void Fill(Integer Index, TRecBuf &Buffer);
    TFieldValue DecodeValue(const TDbfColumn &Col, const QByteArray &Raw) const;
    QByteArray EncodeValue(const TDbfColumn &Col, const TFieldValue &Value, const QString &FieldName);
    QByteArray ReadMemo(quint32 Block) const;
    quint32 AppendMemo(const QByteArray &Text);
    static Integer IndexOfBookmark(const TBookmark &B, Integer Count);

    QString FFilePath, FTableName;
    bool FExclusive = false, FShowDeleted = false, FWritable = false;
    Integer FTableLevel = 4;
    int FFd = -1, FMemoFd = -1;
    Integer FHeaderSize = 0, FRecordSize = 0;
    Integer FMemoBlockSize = 512;
    bool FMemoLevel4 = false;
    std::vector<TDbfColumn> FColumns;
    std::vector<char> FDeleted; // one flag per physical record
    Integer FCursor = -1;
};

// Makes TDbf known to form streaming.
void RegisterDbfClasses();
