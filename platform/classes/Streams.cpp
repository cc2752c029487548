/*
 * Implements byte streams over memory, CP1251 text and files behind one read, write and seek
 * interface. The base class builds exact-count transfers and stream-to-stream copying on the
 * primitive Read, Write and Seek, which report short transfers by their count, and turns a
 * shortfall into an exception. The memory stream keeps a buffer that may be larger than its
 * contents, and the string stream adds only encoding on top of it. Saving memory to a regular file
 * goes through a temporary file that replaces the target on commit.
 */
#include "platform/classes/Streams.h"

#include "platform/rtl/Cp1251.h"

#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cstring>
#include <limits>

QV_UNIT(Classes)

QV_CLASS_IMPL(TStream)
QV_CLASS_IMPL(TMemoryStream)
QV_CLASS_IMPL(TBytesStream)
QV_CLASS_IMPL(TStringStream)
QV_CLASS_IMPL(TFileStream)

// ---- TStream ----

Int64 TStream::Size() {
    // Measures by seeking to the end, then puts the position back, so the caller's place is kept.
    const Int64 pos = Seek(0, soCurrent);
    const Int64 size = Seek(0, soEnd);
    Seek(pos, soBeginning);
    return size;
}

void TStream::SetSize(Int64) {}

void TStream::ReadBuffer(void *Buffer, Int64 Count) {
    // A zero count succeeds without calling Read, so Buffer may then be null. On a short read the
    // exception comes after the available bytes were already consumed.
    if (Count < 0 || (Count != 0 && Read(Buffer, Count) != Count))
        throw EReadError(QStringLiteral("Stream read error"));
}

void TStream::WriteBuffer(const void *Buffer, Int64 Count) {
    if (Count < 0 || (Count != 0 && Write(Buffer, Count) != Count))
        throw EWriteError(QStringLiteral("Stream write error"));
}

Int64 TStream::CopyFrom(TStream *Source, Int64 Count) {
    // Zero means the whole source from its start; any other count copies from the source's current
    // position.
    if (Count == 0) {
        Source->SetPosition(0);
        Count = Source->Size();
    }
    const Int64 result = Count;
    constexpr Int64 chunk = 64 * 1024;
    QByteArray buf(static_cast<qsizetype>(std::min(Count, chunk)), Qt::Uninitialized);
    // Copies in pieces of at most 64 KiB: 150000 bytes go as 65536, 65536 and 18928. A failure
    // midway leaves the earlier pieces written.
    while (Count > 0) {
        const Int64 n = std::min(Count, chunk);
        Source->ReadBuffer(buf.data(), n);
        WriteBuffer(buf.constData(), n);
        Count -= n;
    }
    return result;
}

// ---- TMemoryStream ----

TMemoryStream::TMemoryStream(const QByteArray &Data) : FData(Data), FSize(Data.size()) {}

// FSize is the logical length and FData.size() the capacity, so reads are bounded by FSize and
// never reach spare bytes. A position at or past the end reads nothing.
Int64 TMemoryStream::Read(void *Buffer, Int64 Count) {
    if (Count <= 0 || FPosition >= FSize)
        return 0;
    const Int64 n = std::min(Count, FSize - FPosition);
    std::memcpy(Buffer, FData.constData() + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
}

Int64 TMemoryStream::Write(const void *Buffer, Int64 Count) {
    if (Count <= 0)
        return 0;
    // A position near the top of the range would wrap the end around to a negative size.
    if (FPosition > std::numeric_limits<Int64>::max() - Count)
        throw EOutOfMemory(QStringLiteral("Out of memory"));
    const Int64 end = FPosition + Count;
    if (end > FData.size())
        Grow(end);
    // With FSize 10 and FPosition 15, writing 4 bytes zeroes offsets 10 to 14 and sets the size to
    // 19. The fill is needed because spare capacity can hold uninitialised bytes or data left from
    // before a shrink.
    if (FPosition > FSize) // the gap left by a seek past the end reads as zeros
        std::memset(FData.data() + FSize, 0, static_cast<size_t>(FPosition - FSize));
    std::memcpy(FData.data() + FPosition, Buffer, static_cast<size_t>(Count));
    FPosition = end;
    if (end > FSize)
        FSize = end;
    return Count;
}

Int64 TMemoryStream::Seek(Int64 Offset, TSeekOrigin Origin) {
    Int64 base = 0;
    switch (Origin) {
    case soBeginning:
        base = 0;
        break;
    case soCurrent:
        base = FPosition;
        break;
    case soEnd:
        base = FSize;
        break;
    }
    Int64 pos = 0;
    // An overflowing or negative target leaves the position unchanged, while one past the end is
    // accepted and allocates nothing until a write.
    if (!__builtin_add_overflow(base, Offset, &pos) && pos >= 0)
        FPosition = pos;
    return FPosition;
}

void TMemoryStream::SetSize(Int64 NewSize) {
    if (NewSize < 0)
        NewSize = 0;
    if (NewSize > FData.size())
        Grow(NewSize);
    // Shrinking keeps the buffer and its old bytes, so growing again has to clear the regained
    // range.
    if (NewSize > FSize)
        std::memset(FData.data() + FSize, 0, static_cast<size_t>(NewSize - FSize));
    FSize = NewSize;
    if (FPosition > FSize)
        FPosition = FSize;
}

void TMemoryStream::Clear() {
    FData.clear();
    FSize = 0;
    FPosition = 0;
}

void TMemoryStream::SetCapacity(Int64 Capacity) {
    // Only ever enlarges the buffer; the logical size and the position stay as they are.
    if (Capacity > FData.size())
        Grow(Capacity);
}

void TMemoryStream::Grow(Int64 Needed) {
    // Capping the request at half the range keeps the growth step below from overflowing, since
    // cap is still under Needed whenever it is enlarged.
    if (Needed > std::numeric_limits<qsizetype>::max() / 2)
        throw EOutOfMemory(QStringLiteral("Out of memory"));
    Int64 cap = std::max<Int64>(FData.size(), 256);
    // Grows by about half each time so that repeated small writes rarely reallocate. From an empty
    // buffer, a need of 1000 gives 256, 448, 736, then 1168.
    while (cap < Needed)
        cap += cap / 2 + 64;
    try {
        FData.resize(static_cast<qsizetype>(cap));
    } catch (const std::bad_alloc &) {
        throw EOutOfMemory(QStringLiteral("Out of memory"));
    }
}

void TMemoryStream::LoadFromStream(TStream *Stream) {
    Stream->SetPosition(0);
    const Int64 n = Stream->Size();
    // Sizing first guarantees room for the direct read into FData; the old contents are
    // overwritten.
    SetSize(n);
    if (n != 0)
        Stream->ReadBuffer(FData.data(), n);
    FPosition = 0;
}

void TMemoryStream::SaveToStream(TStream *Stream) {
    // Writes the whole contents whatever the current position is.
    if (FSize != 0)
        Stream->WriteBuffer(FData.constData(), FSize);
}

void TMemoryStream::LoadFromFile(const QString &FileName) {
    TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&f);
}

void TMemoryStream::SaveToFile(const QString &FileName) {
    // Cuts off the spare capacity, which must not reach the file.
    SaveBytesToFile(FileName, FData.left(static_cast<qsizetype>(FSize)));
}

void SaveBytesToFile(const QString &FileName, const QByteArray &Data) {
    auto fail = [&](const QString &why) {
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, why));
    };
    const QFileInfo info(FileName);
    if (info.exists() && !info.isFile() && !info.isDir()) {
        // A device or a pipe cannot be replaced by renaming; unbuffered, a write error shows at the write.
        QFile f(FileName);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            fail(f.errorString());
        if (f.write(Data) != Data.size())
            fail(f.errorString());
        f.close();
        if (f.error() != QFileDevice::NoError)
            fail(f.errorString());
        return;
    }
    // The data goes to a temporary file that takes the target's name only at commit, so a failed
    // save leaves an existing file intact.
    QSaveFile f(FileName);
    // Unbuffered: an error of a buffered tail seen only while committing would not stop the commit.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(f.errorString());
    if (f.write(Data) != Data.size()) {
        // The reason is taken first because cancelWriting records an error text of its own.
        const QString why = f.errorString();
        f.cancelWriting();
        fail(why);
    }
    if (!f.commit())
        fail(f.errorString());
}

// ---- TStringStream ----

TStringStream::TStringStream(const QString &Text) : TMemoryStream(Cp1251Encode(Text)) {}

QString TStringStream::DataString() const { return Cp1251Decode(Bytes()); }

QString TStringStream::ReadString(Int64 Count) {
    const Int64 avail = Size() - Position();
    // Count is in bytes, which in CP1251 equals characters. A negative count, or a position past
    // the end, gives an empty string.
    const Int64 n = std::max<Int64>(0, std::min(Count, avail));
    QByteArray bytes(static_cast<qsizetype>(n), Qt::Uninitialized);
    if (n != 0)
        Read(bytes.data(), n);
    return Cp1251Decode(bytes);
}

void TStringStream::WriteString(const QString &Text) {
    const QByteArray bytes = Cp1251Encode(Text);
    WriteBuffer(bytes.constData(), bytes.size());
}

// ---- TFileStream ----

TFileStream::TFileStream(const QString &FileName, Word Mode) : FFileName(FileName), FFile(FileName) {
    // Every bit of fmCreate must be set to create or empty the file; otherwise the low two bits
    // choose the access, and a missing file is an error in each mode.
    if ((Mode & fmCreate) == fmCreate) {
        // Unbuffered: a write the device refuses (a full disk, the file-size limit) fails at once, not unseen at close.
        if (!FFile.open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered))
            throw EFCreateError(QStringLiteral("Cannot create file \"%1\"").arg(FileName));
        return;
    }
    QIODevice::OpenMode mode;
    switch (Mode & 0x0003) {
    case fmOpenWrite:
    case fmOpenReadWrite:
        // Opening for writing keeps the contents: plain write-only would truncate.
        mode = QIODevice::ReadWrite | QIODevice::ExistingOnly;
        break;
    default:
        mode = QIODevice::ReadOnly;
        break;
    }
    if (!FFile.open(mode))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\"").arg(FileName));
}

TFileStream::~TFileStream() = default;

Int64 TFileStream::Read(void *Buffer, Int64 Count) {
    if (Count <= 0)
        return 0;
    const qint64 n = FFile.read(static_cast<char *>(Buffer), Count);
    // A device error becomes a count of 0, which ReadBuffer reports as EReadError.
    return n < 0 ? 0 : n;
}

Int64 TFileStream::Write(const void *Buffer, Int64 Count) {
    if (Count <= 0)
        return 0;
    const qint64 n = FFile.write(static_cast<const char *>(Buffer), Count);
    return n < 0 ? 0 : n;
}

Int64 TFileStream::Seek(Int64 Offset, TSeekOrigin Origin) {
    Int64 base = 0;
    switch (Origin) {
    case soBeginning:
        base = 0;
        break;
    case soCurrent:
        base = FFile.pos();
        break;
    case soEnd:
        base = FFile.size();
        break;
    }
    const Int64 pos = base + Offset;
    // A negative target is ignored, and the position returned tells the caller where the file
    // really stands.
    if (pos >= 0)
        FFile.seek(pos);
    return FFile.pos();
}

// Asks the file directly, so the position is not moved as in the base version.
Int64 TFileStream::Size() { return FFile.size(); }

void TFileStream::SetSize(Int64 NewSize) {
    // Unlike the memory stream, which treats a negative size as zero, this raises an error.
    if (NewSize < 0 || !FFile.resize(NewSize))
        throw EWriteError(QStringLiteral("Stream write error"));
    // After a truncation the position is pulled back to the new end, so the next write leaves no
    // gap.
    if (FFile.pos() > NewSize)
        FFile.seek(NewSize);
}
