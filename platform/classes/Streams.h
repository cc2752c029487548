#pragma once
// Byte streams: the abstract stream, memory, file and string streams the filer and the text formats work on.
#include "platform/classes/TypInfo.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Types.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>

class TComponent;

enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

// The older integer origins, same values.
constexpr Word soFromBeginning = 0;
constexpr Word soFromCurrent = 1;
constexpr Word soFromEnd = 2;

// File open modes: the access in the low bits, the share mode (accepted, not enforced on this system) above it.
constexpr Word fmCreate = 0xFF00;
constexpr Word fmOpenRead = 0x0000;
constexpr Word fmOpenWrite = 0x0001;
constexpr Word fmOpenReadWrite = 0x0002;
constexpr Word fmShareCompat = 0x0000;
constexpr Word fmShareExclusive = 0x0010;
constexpr Word fmShareDenyWrite = 0x0020;
constexpr Word fmShareDenyRead = 0x0030;
constexpr Word fmShareDenyNone = 0x0040;

// A TObject so that scripts and the run-time type information see streams like any other object.
class TStream : public TObject {
    QV_OBJECT(TStream, TObject)
public:
    TStream() = default;

    // Reads/writes up to Count bytes; returns how many were moved (fewer at the end of the data).
    virtual Int64 Read(void *Buffer, Int64 Count) = 0;
    virtual Int64 Write(const void *Buffer, Int64 Count) = 0;
    // Returns the new position; a position past the end is allowed (a later write fills the gap).
    virtual Int64 Seek(Int64 Offset, TSeekOrigin Origin) = 0;

    Int64 Position() { return Seek(0, soCurrent); }
    void SetPosition(Int64 Pos) { Seek(Pos, soBeginning); }
    virtual Int64 Size();
    virtual void SetSize(Int64 NewSize);

    // Exactly Count bytes or EReadError "Stream read error" / EWriteError "Stream write error".
    void ReadBuffer(void *Buffer, Int64 Count);
    void WriteBuffer(const void *Buffer, Int64 Count);
    // Copies Count bytes from Source's position; Count 0 copies all of Source from its start. Returns the count.
    Int64 CopyFrom(TStream *Source, Int64 Count);

    // Whole component in the binary form (signature first); implemented with the filer.
    TComponent *ReadComponent(TComponent *Instance);
    void WriteComponent(TComponent *Instance);
    void WriteDescendent(TComponent *Instance, TComponent *Ancestor);
};

// A stream over a block of memory it owns: grows as written, Memory() points at the bytes.
class TMemoryStream : public TStream {
    QV_OBJECT(TMemoryStream, TStream)
public:
    TMemoryStream() = default;
    explicit TMemoryStream(const QByteArray &Data);

    Int64 Read(void *Buffer, Int64 Count) override;
    Int64 Write(const void *Buffer, Int64 Count) override;
    Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
    Int64 Size() override { return FSize; }
    void SetSize(Int64 NewSize) override;

    void *Memory() { return FData.data(); }
    const void *Memory() const { return FData.constData(); }
    void Clear();
    // Reserves room for Capacity bytes without changing Size.
    void SetCapacity(Int64 Capacity);

    // A copy of the bytes (Size of them).
    QByteArray Bytes() const { return FData.left(FSize); }

    void LoadFromStream(TStream *Stream);
    void SaveToStream(TStream *Stream);
    void LoadFromFile(const QString &FileName);
    void SaveToFile(const QString &FileName);

protected:
    // Fast paths for readers that scan the bytes directly.
    const char *Data() const { return FData.constData(); }

private:
    void Grow(Int64 Needed);

    QByteArray FData; // capacity; the first FSize bytes are the content
    Int64 FSize = 0;
    Int64 FPosition = 0;
};

// A memory stream made from and read back as a byte array.
class TBytesStream : public TMemoryStream {
    QV_OBJECT(TBytesStream, TMemoryStream)
public:
    TBytesStream() = default;
    explicit TBytesStream(const QByteArray &Data) : TMemoryStream(Data) {}
};

// A memory stream whose bytes are the CP1251 form of a text.
class TStringStream : public TMemoryStream {
    QV_OBJECT(TStringStream, TMemoryStream)
public:
    TStringStream() = default;
    explicit TStringStream(const QString &Text);

    QString DataString() const;
    // Reads up to Count bytes from the position, decoded.
    QString ReadString(Int64 Count);
    // Writes the text's CP1251 bytes at the position.
    void WriteString(const QString &Text);
};

// Writes a whole file so that it is either all new or all old: a temporary file beside the target, every write and
// the commit checked, EFCreateError on any failure with the old file left as it was. A target that is no regular
// file (a device, a pipe) is written in place, its errors checked too.
void SaveBytesToFile(const QString &FileName, const QByteArray &Data);

class TFileStream : public TStream {
    QV_OBJECT(TFileStream, TStream)
public:
    // EFCreateError "Cannot create file \"%s\"" for fmCreate, EFOpenError "Cannot open file \"%s\"" otherwise.
    TFileStream(const QString &FileName, Word Mode);
    ~TFileStream() override;

    Int64 Read(void *Buffer, Int64 Count) override;
    Int64 Write(const void *Buffer, Int64 Count) override;
    Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
    Int64 Size() override;
    void SetSize(Int64 NewSize) override;

    const QString &FileName() const { return FFileName; }

private:
    QString FFileName;
    QFile FFile;
};
