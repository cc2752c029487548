/*
 * Gives dataset access to dBase III and IV tables by positioned reads and writes on plain file
 * descriptors. Opening parses the header into FColumns and loads one deleted flag per physical
 * record; from then on the size of FDeleted is the record count the cursor, bookmarks and header
 * writes go by. A cursor step reads a record from disk and decodes its columns into a buffer,
 * while a post encodes the buffer, writes the record and then the header. Memo texts are appended
 * to a second file and a record holds just their block number. Decoding and encoding rely on the
 * column lengths checked in ReadHeader.
 */
#include "platform/dbf/Dbf.h"

#include "platform/db/DBErrors.h"
#include "platform/rtl/Cp1251.h"
#include "platform/rtl/DateUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

QV_UNIT(Dbf)

namespace {

constexpr char kEndOfFile = 0x1A;
constexpr char kHeaderEnd = 0x0D;
// Fixed block size of level 3 memo files. It is also what a level 4 file gets when created here or
// when its header gives 0.
constexpr Integer kDbt3BlockSize = 512;

// Takes the text from errno, so it has to run before another system call can overwrite the value.
QString SysError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

qint64 FileSize(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 ? qint64(st.st_size) : -1;
}

// Reads exactly Size bytes at Offset; false on a short read.
bool ReadAt(int fd, qint64 Offset, char *Data, qint64 Size) {
    // pread may deliver less than asked for, so the loop goes on from where it stopped. An
    // interrupted call is repeated; a return of 0 means the end of the file and counts as failure.
    while (Size > 0) {
        const ssize_t n = pread(fd, Data, size_t(Size), off_t(Offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        Data += n;
        Offset += n;
        Size -= n;
    }
    return true;
}

// Loops like ReadAt until all bytes are out. After a false return part of the data may already be
// in the file. Writing past the end extends the file, which is how records and memo blocks are
// appended.
bool WriteAt(int fd, qint64 Offset, const char *Data, qint64 Size) {
    while (Size > 0) {
        const ssize_t n = pwrite(fd, Data, size_t(Size), off_t(Offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        Data += n;
        Offset += n;
        Size -= n;
    }
    return true;
}

// Picks the field type from the column's type letter and, for numbers, its width. ReadHeader
// rejects a column that comes out as ftUnknown, and DecodeValue uses the same choice, so stored
// values match their field definitions.
TFieldType FieldTypeOf(const TDbf::TDbfColumn &c) {
    switch (c.Type) {
    case 'C':
        return ftString;
    case 'N':
    case 'F':
        // Decimals decide first, so a 5-wide column with 2 decimals is a float. Without decimals,
        // 9 characters (at most 999999999) fit 32 bits and 18 fit 64 bits; a width of 19 or 20
        // could overflow and is read as a float.
        if (c.Decimals > 0)
            return ftFloat;
        if (c.Length <= 9)
            return ftInteger;
        return c.Length <= 18 ? ftLargeint : ftFloat;
    case 'D':
        return ftDate;
    case 'L':
        return ftBoolean;
    case 'M':
        return ftMemo;
    case 'I':
        return ftInteger;
    }
    return ftUnknown;
}

QByteArray Blanks(Integer n) {
    return QByteArray(n, ' ');
}

// The text must not be longer than the width, or it comes back unpadded and too long. EncodeValue
// checks numbers beforehand, and a 32-bit memo block number has at most 10 digits, the width of a
// memo column.
QByteArray RightAligned(const QByteArray &text, Integer width) {
    return Blanks(width - Integer(text.size())) + text;
}

} // namespace

QV_PUBLISHED(TDbf) {
    P.Str("FilePath", &TDbf::FilePath, &TDbf::SetFilePath);
    P.Str("TableName", &TDbf::TableName, &TDbf::SetTableName);
    P.Bool("Exclusive", &TDbf::Exclusive, &TDbf::SetExclusive, false);
    P.Bool("ReadOnly", &TDbf::ReadOnly, &TDbf::SetReadOnly, false);
    P.Bool("ShowDeleted", &TDbf::ShowDeleted, &TDbf::SetShowDeleted, false);
    P.Int("TableLevel", &TDbf::TableLevel, &TDbf::SetTableLevel, 4);
}

TDbf::TDbf(TComponent *AOwner) : TDataSet(AOwner) {}

TDbf::~TDbf() {
    // Closing here, while this class still exists, lets the cursor go through InternalClose.
    if (Active()) {
        // An exception leaving a destructor would end the program, so a failure while closing is
        // swallowed.
        try {
            Close();
        } catch (...) {
        }
    }
    // Releases the descriptors if Close threw before reaching them. After a normal close both are
    // -1 and nothing is closed twice.
    CloseFiles();
}

void TDbf::SetFilePath(const QString &Value) {
    if (Value == FFilePath)
        return;
    // The path is used again while the table is open, for the memo file name and in messages, so
    // it may change only when closed. Assigning the current value returns earlier and is accepted
    // at any time.
    CheckInactive();
    FFilePath = Value;
}

void TDbf::SetTableName(const QString &Value) {
    if (Value == FTableName)
        return;
    CheckInactive();
    FTableName = Value;
}

void TDbf::SetExclusive(bool Value) {
    if (Value == FExclusive)
        return;
    CheckInactive();
    FExclusive = Value;
}

// The level picks the format CreateTable writes. It also settles the level of an opened table
// whose version byte is 0x03, as that byte does not tell 3 from 4.
void TDbf::SetTableLevel(Integer Value) {
    if (Value == FTableLevel)
        return;
    CheckInactive();
    if (Value != 3 && Value != 4)
        DataSetError(this, QStringLiteral("Table level %1 is not supported (use 3 or 4)").arg(Value));
    FTableLevel = Value;
}

// May be changed while open, but not in the middle of an edit. The current record can become
// hidden by the change, so the dataset goes back to the first visible one.
void TDbf::SetShowDeleted(bool Value) {
    if (Value == FShowDeleted)
        return;
    if (Active())
        CheckBrowseMode();
    FShowDeleted = Value;
    if (Active())
        First();
}

// Adds .dbf only to a name without a suffix: goods becomes goods.dbf, while goods.v2 stays.
// FilePath is put in front unless the name is already absolute.
QString TDbf::PhysicalTableName() const {
    QString name = FTableName;
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".dbf");
    if (FFilePath.isEmpty() || QDir::isAbsolutePath(name))
        return name;
    return QDir(FFilePath).filePath(name);
}

// Swaps the table's suffix and follows its case, which matters on case-sensitive file systems:
// GOODS.DBF gives GOODS.DBT, while goods.dbf and goods.Dbf both give goods.dbt.
QString TDbf::MemoFileName() const {
    const QString dbf = PhysicalTableName();
    const QFileInfo fi(dbf);
    const QString suffix = fi.suffix();
    const bool upper = !suffix.isEmpty() && suffix == suffix.toUpper();
    const QString base = dbf.left(dbf.size() - suffix.size() - (suffix.isEmpty() ? 0 : 1));
    return base + (upper ? QStringLiteral(".DBT") : QStringLiteral(".dbt"));
}

// Callers use this as a point of no return: the code after a failed check relies on the exception
// and has no error path of its own.
void TDbf::Fail(const QString &Message) const {
    DataSetError(this, Message);
}

// ---------------------------------------------------------------- opening

void TDbf::InternalOpen() {
    if (FTableName.isEmpty())
        Fail(QStringLiteral("Missing TableName property"));
    const QString path = PhysicalTableName();
    // Settled once per opening, because it decides the mode of both descriptors. CanModify,
    // InternalPost, InternalDelete and PackTable go by it.
    FWritable = !ReadOnly();
    const QByteArray native = QFile::encodeName(path);
    FFd = ::open(native.constData(), (FWritable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (FFd < 0)
        Fail(QStringLiteral("Cannot open table '%1': %2").arg(path, SysError()));
    try {
        // Shared openings can coexist, while an exclusive one conflicts with any other lock on the
        // file. LOCK_NB makes a conflict fail at once instead of waiting. The lock belongs to the
        // descriptor and goes away when CloseFiles closes it.
        if (flock(FFd, (FExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0)
            Fail(QStringLiteral("Table '%1' is in use").arg(path));
        ReadHeader();
        // Has to follow ReadHeader, which fills FColumns and sets FMemoLevel4 for OpenMemo. A
        // table without memo columns needs no memo file on disk.
        if (std::any_of(FColumns.begin(), FColumns.end(), [](const TDbfColumn &c) { return c.Type == 'M'; }))
            OpenMemo();
    } catch (...) {
        // Drops the descriptors, the lock and any half-read columns, so a failed opening leaves
        // the object as closed as before.
        CloseFiles();
        throw;
    }
    FCursor = -1;
}

// Can be called in any state and more than once, since closed descriptors are set to -1. Clearing
// FDeleted brings the record count the cursor works with to zero.
void TDbf::CloseFiles() {
    if (FMemoFd >= 0)
        ::close(FMemoFd);
    if (FFd >= 0)
        ::close(FFd);
    FMemoFd = FFd = -1;
    FColumns.clear();
    FDeleted.clear();
}

// Loads the field definitions of a closed table by opening it briefly for reading, without a lock
// and without its memo file. For an open table it must return early, as it would otherwise
// overwrite the descriptor in use.
void TDbf::UpdateFieldDefs() {
    if (Active())
        return;
    if (FTableName.isEmpty())
        Fail(QStringLiteral("Missing TableName property"));
    const QString path = PhysicalTableName();
    FFd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (FFd < 0)
        Fail(QStringLiteral("Cannot open table '%1': %2").arg(path, SysError()));
    // Reading the header takes the file's level; the closed table keeps the one it is set to.
    const Integer level = FTableLevel;
    try {
        ReadHeader();
        InternalInitFieldDefs();
    } catch (...) {
        FTableLevel = level;
        CloseFiles();
        throw;
    }
    FTableLevel = level;
    CloseFiles();
    FieldDefs().SetUpdated(true);
}

void TDbf::InternalClose() {
    CloseFiles();
}

// Needs FFd open. Fills the sizes, FMemoLevel4, FColumns and FDeleted, checking each value before
// something is computed from it, and raises on the first mismatch.
void TDbf::ReadHeader() {
    const QString path = PhysicalTableName();
    const qint64 size = FileSize(FFd);
    char head[32];
    if (size < 32 || !ReadAt(FFd, 0, head, 32))
        Fail(QStringLiteral("Table '%1' is damaged: the header is truncated").arg(path));
    const uchar version = uchar(head[0]);
    // 0x03 without memos (the same for levels 3 and 4), 0x83 with a dBase III memo file, 0x8B with a dBase IV one.
    if (version != 0x03 && version != 0x83 && version != 0x8B)
        Fail(QStringLiteral("'%1' is not a dBase III/IV table (version byte %2)")
                 .arg(path)
                 .arg(version, 2, 16, QChar('0')));
    // 0x8B means level 4 and 0x83 level 3, whatever TableLevel says. For 0x03 the file gives no
    // answer, so the level set on the object is kept.
    FMemoLevel4 = version == 0x8B || (version == 0x03 && FTableLevel == 4);
    const Integer level = version == 0x03 ? FTableLevel : (FMemoLevel4 ? 4 : 3);
    const quint32 count = qFromLittleEndian<quint32>(head + 4);
    FHeaderSize = qFromLittleEndian<quint16>(head + 8);
    FRecordSize = qFromLittleEndian<quint16>(head + 10);
    // The smallest header is the 32 fixed bytes plus the one-byte end mark, hence 33.
    if (FHeaderSize < 33 || FHeaderSize > size)
        Fail(QStringLiteral("Table '%1' is damaged: the header is truncated").arg(path));
    QByteArray header(FHeaderSize, Qt::Uninitialized);
    if (!ReadAt(FFd, 0, header.data(), FHeaderSize))
        Fail(QStringLiteral("Table '%1' is damaged: the header is truncated").arg(path));

    FColumns.clear();
    // Byte 0 of each record is its deleted flag, so the first column starts at 1.
    Integer offset = 1;
    for (Integer pos = 32;; pos += 32) {
        if (pos >= FHeaderSize)
            Fail(QStringLiteral("Table '%1' is damaged: the field list has no end mark").arg(path));
        // Tested before asking for a full 32-byte entry, because the end mark is a single byte and
        // may be the last one of the header.
        if (header[pos] == kHeaderEnd)
            break;
        if (pos + 32 > FHeaderSize)
            Fail(QStringLiteral("Table '%1' is damaged: the field list has no end mark").arg(path));
        TDbfColumn c;
        const char *d = header.constData() + pos;
        // The name takes up to 11 bytes and is padded with zeros; it ends at the first zero or
        // after the eleventh byte.
        c.Name = QByteArray(d, int(qstrnlen(d, 11)));
        c.Type = char(QChar::toUpper(uchar(d[11])));
        c.Length = uchar(d[16]);
        c.Decimals = uchar(d[17]);
        if (c.Type == 'C')
            c.Length += Integer(uchar(d[17])) << 8; // long character fields keep the high byte there
        // For a character column byte 17 has just been used as part of the length, so it must not
        // count as decimals too. For example, bytes 44 and 1 give a length of 44 + 256 = 300 with
        // 0 decimals.
        if (c.Type == 'C')
            c.Decimals = 0;
        c.Offset = offset;
        const QString fname = Cp1251Decode(c.Name);
        if (FieldTypeOf(c) == ftUnknown)
            Fail(QStringLiteral("Field '%1' of table '%2' has unsupported type '%3'").arg(fname, path, QChar(c.Type)));
        // DecodeValue and EncodeValue depend on these widths: 8 digits of a date, 1 character of a
        // logical, 10 digits of a memo block number, 4 bytes of a binary integer. Without the
        // check a short 'I' column would be read past its end.
        const bool badLength = c.Length == 0 || (c.Type == 'D' && c.Length != 8) || (c.Type == 'L' && c.Length != 1) ||
                               (c.Type == 'M' && c.Length != 10) || (c.Type == 'I' && c.Length != 4) ||
                               ((c.Type == 'N' || c.Type == 'F') && (c.Length > 20 || c.Decimals >= c.Length));
        if (badLength)
            Fail(QStringLiteral("Field '%1' of table '%2' has a bad length").arg(fname, path));
        offset += c.Length;
        FColumns.push_back(c);
    }
    if (FColumns.empty())
        Fail(QStringLiteral("Table '%1' has no fields").arg(path));
    // By now offset is 1 plus the lengths of the columns. Its match with the stored record size
    // guarantees that each column slice lies inside a record, and that FRecordSize is not zero in
    // the division below.
    if (offset != FRecordSize)
        Fail(QStringLiteral("Table '%1' is damaged: the record length %2 does not match its fields (%3)")
                 .arg(path)
                 .arg(FRecordSize)
                 .arg(offset));
    // Computed in 64 bits, since count times record size can exceed 32. Extra bytes after the last
    // record, such as the end-of-file mark, are accepted.
    if (qint64(FHeaderSize) + qint64(count) * FRecordSize > size)
        Fail(QStringLiteral("Table '%1' is damaged: it is shorter than its %2 records").arg(path).arg(count));

    // The deleted flags, read in chunks of records.
    FDeleted.assign(count, 0);
    // Reads about 1 MiB at a time: with 100-byte records a chunk is 10485 records. Only the first
    // byte of each record is used.
    const Integer chunk = std::max<Integer>(1, (1 << 20) / FRecordSize);
    QByteArray buf;
    for (quint32 first = 0; first < count; first += quint32(chunk)) {
        const Integer n = Integer(std::min<quint32>(quint32(chunk), count - first));
        buf.resize(qsizetype(n) * FRecordSize);
        if (!ReadAt(FFd, FHeaderSize + qint64(first) * FRecordSize, buf.data(), buf.size()))
            Fail(QStringLiteral("Cannot read table '%1': %2").arg(path, SysError()));
        for (Integer i = 0; i < n; ++i)
            FDeleted[first + quint32(i)] = buf[qsizetype(i) * FRecordSize] == '*' ? 1 : 0;
    }
    // Set last, so a header that fails a check leaves the TableLevel property as it was.
    FTableLevel = level;
}

void TDbf::OpenMemo() {
    const QString path = MemoFileName();
    const QByteArray native = QFile::encodeName(path);
    FMemoFd = ::open(native.constData(), (FWritable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (FMemoFd < 0)
        Fail(QStringLiteral("Cannot open memo file '%1': %2").arg(path, SysError()));
    // Bytes 0 to 3 hold the next free block in both levels. Level 4 also keeps its block size in
    // bytes 20 and 21, which is why it needs 22 bytes.
    char head[22];
    const qint64 size = FileSize(FMemoFd);
    if (size < (FMemoLevel4 ? 22 : 4) || !ReadAt(FMemoFd, 0, head, FMemoLevel4 ? 22 : 4))
        Fail(QStringLiteral("Memo file '%1' is damaged: the header is truncated").arg(path));
    FMemoBlockSize = kDbt3BlockSize;
    if (FMemoLevel4) {
        const Integer bs = qFromLittleEndian<quint16>(head + 20);
        if (bs != 0)
            FMemoBlockSize = bs;
        if (FMemoBlockSize < 16)
            Fail(QStringLiteral("Memo file '%1' is damaged: bad block size %2").arg(path).arg(FMemoBlockSize));
    }
}

// Adds the definitions in column order. InternalPost looks up a column's name by the same index,
// so the order must stay the same as in FColumns.
void TDbf::InternalInitFieldDefs() {
    FieldDefs().Clear();
    for (const TDbfColumn &c : FColumns) {
        const TFieldType t = FieldTypeOf(c);
        // Only strings and floats get a size. For a float it is the width in characters, and with
        // the precision set below CreateTable can use it as the column width.
        TFieldDef &d = FieldDefs().Add(Cp1251Decode(c.Name), t, t == ftString || t == ftFloat ? c.Length : 0);
        d.SetPrecision(c.Decimals);
    }
}

// ---------------------------------------------------------------- records

QByteArray TDbf::ReadRecordBytes(Integer Index) const {
    QByteArray rec(FRecordSize, Qt::Uninitialized);
    if (!ReadAt(FFd, FHeaderSize + qint64(Index) * FRecordSize, rec.data(), FRecordSize))
        Fail(QStringLiteral("Cannot read record %1 of table '%2'").arg(Index + 1).arg(PhysicalTableName()));
    return rec;
}

// Index may be one past the last record, which appends. Bytes may then be longer than a record, as
// InternalPost adds the end-of-file mark to it.
void TDbf::WriteRecordBytes(Integer Index, const QByteArray &Bytes) {
    if (!WriteAt(FFd, FHeaderSize + qint64(Index) * FRecordSize, Bytes.constData(), Bytes.size()))
        Fail(QStringLiteral("Cannot write table '%1': %2").arg(PhysicalTableName(), SysError()));
}

// Adds flags for records the file has beyond those known here: with 10 known and 12 on disk,
// indexes 10 and 11 are read. It only ever grows FDeleted; the flags already held are not read
// again.
void TDbf::PickUpAppendedRecords() {
    char count[4];
    if (!ReadAt(FFd, 4, count, 4))
        Fail(QStringLiteral("Cannot read table '%1': %2").arg(PhysicalTableName(), SysError()));
    const quint32 onDisk = qFromLittleEndian<quint32>(count);
    for (quint32 i = quint32(FDeleted.size()); i < onDisk; ++i) {
        char flag = ' ';
        if (!ReadAt(FFd, FHeaderSize + qint64(i) * FRecordSize, &flag, 1))
            break;
        // Reached only if the flag byte could be read. At the first record that is not there the
        // loop stops, so FDeleted has no gaps.
        FDeleted.push_back(flag == '*' ? 1 : 0);
    }
}

// Writes bytes 1 to 7 in one call: the date, with the year counted from 1900 (2024 is stored as
// 124), and the record count. The count comes from FDeleted and includes records marked deleted,
// so callers must update FDeleted first.
void TDbf::WriteHeaderCountAndDate() {
    Word y, m, d;
    DecodeDate(::Date(), y, m, d);
    char head[8];
    head[1] = char(y - 1900);
    head[2] = char(m);
    head[3] = char(d);
    qToLittleEndian<quint32>(quint32(FDeleted.size()), head + 4);
    // The version byte stays as the file has it.
    if (!WriteAt(FFd, 1, head + 1, 7))
        Fail(QStringLiteral("Cannot write table '%1': %2").arg(PhysicalTableName(), SysError()));
}

// Turns a column's raw bytes into a value, with an invalid TFieldValue standing for null. Text
// that cannot be parsed as a number, date or logical also gives null; a memo reference to a bad
// block raises an error in ReadMemo.
TFieldValue TDbf::DecodeValue(const TDbfColumn &Col, const QByteArray &Raw) const {
    switch (Col.Type) {
    case 'C': {
        qsizetype n = Raw.size();
        // Strips the padding at the end and keeps leading blanks. An all-blank column gives null,
        // so an empty string that was posted is read back as null.
        while (n > 0 && (Raw[n - 1] == ' ' || Raw[n - 1] == '\0'))
            --n;
        if (n == 0)
            return TFieldValue();
        return Cp1251Decode(Raw.left(n));
    }
    case 'N':
    case 'F': {
        const QByteArray t = Raw.trimmed();
        if (t.isEmpty())
            return TFieldValue();
        bool ok = false;
        switch (FieldTypeOf(Col)) {
        case ftInteger: {
            const int v = t.toInt(&ok);
            return ok ? TFieldValue(v) : TFieldValue();
        }
        case ftLargeint: {
            const qlonglong v = t.toLongLong(&ok);
            return ok ? TFieldValue(v) : TFieldValue();
        }
        default: {
            const double v = t.toDouble(&ok);
            return ok ? TFieldValue(v) : TFieldValue();
        }
        }
    }
    case 'D': {
        const QByteArray t = Raw.trimmed();
        if (t.size() != 8)
            return TFieldValue();
        bool oy = false, om = false, od = false;
        // Eight digits without separators: 20240229 splits into 2024, 02 and 29, and TryEncodeDate
        // then refuses days that do not exist.
        const int y = t.left(4).toInt(&oy), m = t.mid(4, 2).toInt(&om), d = t.mid(6, 2).toInt(&od);
        TDateTime v;
        if (!oy || !om || !od || !TryEncodeDate(Word(y), Word(m), Word(d), v))
            return TFieldValue();
        return TFieldValue(v);
    }
    case 'L':
        switch (Raw.isEmpty() ? ' ' : Raw[0]) {
        case 'T':
        case 't':
        case 'Y':
        case 'y':
            return TFieldValue(true);
        case 'F':
        case 'f':
        case 'N':
        case 'n':
            return TFieldValue(false);
        default:
            return TFieldValue();
        }
    case 'M': {
        bool ok = false;
        const quint32 block = Raw.trimmed().toUInt(&ok);
        // Block 0 is the memo file's own header, so both 0 and a blank column mean there is no
        // memo.
        if (!ok || block == 0)
            return TFieldValue();
        const QByteArray text = ReadMemo(block);
        return text.isEmpty() ? TFieldValue() : TFieldValue(Cp1251Decode(text));
    }
    case 'I':
        // A binary integer has no null form: EncodeValue stores null as 0, and it is read back as
        // the value 0.
        return TFieldValue(int(qFromLittleEndian<qint32>(Raw.constData())));
    }
    return TFieldValue();
}

// Returns exactly as many bytes as the column is wide, because InternalPost puts them into a fixed
// record layout. It is not const, since encoding a memo writes to the memo file.
QByteArray TDbf::EncodeValue(const TDbfColumn &Col, const TFieldValue &Value, const QString &FieldName) {
    const bool null = !Value.isValid() || Value.isNull();
    switch (Col.Type) {
    case 'C': {
        QByteArray b = null ? QByteArray() : Cp1251Encode(Value.toString());
        // Text that is too long is cut to the column width without an error, while a number that
        // is too long raises one below.
        if (b.size() > Col.Length)
            b.truncate(Col.Length);
        return b + Blanks(Col.Length - Integer(b.size()));
    }
    case 'N':
    case 'F': {
        if (null)
            return Blanks(Col.Length);
        QByteArray t;
        const int id = Value.typeId();
        // Integers are not passed through double, which is exact only up to 2^53 (about 9.0e15)
        // and would change the last digits of an 18-digit value.
        if (Col.Decimals == 0 && (id == QMetaType::Int || id == QMetaType::LongLong || id == QMetaType::UInt ||
                                  id == QMetaType::Short || id == QMetaType::Long))
            t = QByteArray::number(Value.toLongLong());
        else {
            bool ok = false;
            const double d = Value.toDouble(&ok);
            if (!ok || !std::isfinite(d))
                Fail(QStringLiteral("Invalid value for field '%1'").arg(FieldName));
            t = QByteArray::number(d, 'f', Col.Decimals);
            // True when all characters besides the minus are zeros or the point. -0.001 with 2
            // decimals prints as -0.00: 3 zeros, 1 point and the minus make 5, its full length, so
            // the minus goes. For -0.05 the sum is 4 of 5 and the sign stays.
            if (t.startsWith("-") && t.count('0') + t.count('.') + 1 == t.size())
                t.remove(0, 1); // no "-0.00"
        }
        // The sign and the point count too: -12.5 with 2 decimals becomes -12.50, 6 characters,
        // and is refused by a column of 5.
        if (t.size() > Col.Length)
            Fail(QStringLiteral("Value %1 does not fit field '%2' (%3 characters)")
                     .arg(QString::fromLatin1(t), FieldName)
                     .arg(Col.Length));
        return RightAligned(t, Col.Length);
    }
    case 'D': {
        if (null)
            return Blanks(8);
        Word y, m, d;
        DecodeDate(Value.toDouble(), y, m, d);
        // The range keeps the year at four digits, so the result has exactly eight characters: 5
        // March 2024 gives 20240305. The time of day is not stored.
        if (y < 1 || y > 9999)
            Fail(QStringLiteral("Invalid value for field '%1'").arg(FieldName));
        return QStringLiteral("%1%2%3")
            .arg(y, 4, 10, QChar('0'))
            .arg(m, 2, 10, QChar('0'))
            .arg(d, 2, 10, QChar('0'))
            .toLatin1();
    }
    case 'L':
        return QByteArray(1, null ? '?' : (Value.toBool() ? 'T' : 'F'));
    case 'M': {
        const QByteArray text = null ? QByteArray() : Cp1251Encode(Value.toString());
        // The text reaches the memo file before the record that refers to it is written, so a
        // record on disk never gets the number of a block still to be written.
        const quint32 block = AppendMemo(text);
        return block == 0 ? Blanks(10) : RightAligned(QByteArray::number(block), 10);
    }
    case 'I': {
        char b[4];
        qToLittleEndian<qint32>(null ? 0 : qint32(Value.toInt()), b);
        return QByteArray(b, 4);
    }
    }
    return Blanks(Col.Length);
}

// ---------------------------------------------------------------- memo file

QByteArray TDbf::ReadMemo(quint32 Block) const {
    const QString path = MemoFileName();
    if (FMemoFd < 0)
        Fail(QStringLiteral("Memo file '%1' is not open").arg(path));
    const qint64 size = FileSize(FMemoFd);
    // Block numbers count whole blocks from the start of the file, header included. The product is
    // made in 64 bits.
    const qint64 offset = qint64(Block) * FMemoBlockSize;
    if (offset >= size)
        Fail(QStringLiteral("Memo file '%1' is damaged: block %2 is past its end").arg(path).arg(Block));
    if (FMemoLevel4) {
        char head[8];
        if (offset + 8 > size || !ReadAt(FMemoFd, offset, head, 8))
            Fail(QStringLiteral("Memo file '%1' is damaged: block %2 is bad").arg(path).arg(Block));
        // The stored length includes the 8-byte block header, so a 100-byte text has 108 here. It
        // is checked against the file size before memory is allocated for it.
        const quint32 len = qFromLittleEndian<quint32>(head + 4);
        if (uchar(head[0]) != 0xFF || uchar(head[1]) != 0xFF || head[2] != 0x08 || head[3] != 0 || len < 8 ||
            offset + qint64(len) > size)
            Fail(QStringLiteral("Memo file '%1' is damaged: block %2 is bad").arg(path).arg(Block));
        QByteArray text(qsizetype(len - 8), Qt::Uninitialized);
        if (!ReadAt(FMemoFd, offset + 8, text.data(), text.size()))
            Fail(QStringLiteral("Memo file '%1' is damaged: block %2 is bad").arg(path).arg(Block));
        return text;
    }
    // dBase III: the text runs to an end-of-file byte (normally two of them).
    QByteArray text;
    qint64 pos = offset;
    QByteArray buf(kDbt3BlockSize, Qt::Uninitialized);
    while (pos < size) {
        const qint64 n = std::min<qint64>(kDbt3BlockSize, size - pos);
        if (!ReadAt(FMemoFd, pos, buf.data(), n))
            Fail(QStringLiteral("Memo file '%1' is damaged: block %2 is bad").arg(path).arg(Block));
        // Looks for the mark without copying the buffer. Only the n bytes just read are searched,
        // as the rest may be left from the previous block.
        const qsizetype end = QByteArray::fromRawData(buf.constData(), n).indexOf(kEndOfFile);
        if (end >= 0) {
            text.append(buf.constData(), end);
            return text;
        }
        text.append(buf.constData(), n);
        pos += n;
    }
    // No mark was found before the end of the file; all that was read counts as the text.
    return text;
}

// Stores the text in new blocks at the end and returns the first block number, or 0 for an empty
// text, for which nothing is written. Blocks of replaced texts are not reused; PackTable gets rid
// of them.
quint32 TDbf::AppendMemo(const QByteArray &Text) {
    if (Text.isEmpty())
        return 0;
    const QString path = MemoFileName();
    if (FMemoFd < 0)
        Fail(QStringLiteral("Memo file '%1' is not open").arg(path));
    char head[4];
    if (!ReadAt(FMemoFd, 0, head, 4))
        Fail(QStringLiteral("Memo file '%1' is damaged: the header is truncated").arg(path));
    quint32 block = qFromLittleEndian<quint32>(head);
    // Never write over the header or over blocks the file already has.
    const qint64 size = FileSize(FMemoFd);
    // Rounds the file size up to whole blocks: 1000 bytes with 512-byte blocks give block 2, at
    // offset 1024. Taking the largest of this, the header's number and 1 keeps the new text clear
    // of existing ones even if the header lags behind.
    const quint32 byEnd = quint32((size + FMemoBlockSize - 1) / FMemoBlockSize);
    block = std::max({block, byEnd, quint32(1)});
    QByteArray data;
    if (FMemoLevel4) {
        char h[8] = {char(0xFF), char(0xFF), 0x08, 0x00, 0, 0, 0, 0};
        qToLittleEndian<quint32>(quint32(Text.size() + 8), h + 4);
        data = QByteArray(h, 8) + Text;
    } else {
        data = Text + QByteArray(2, kEndOfFile);
    }
    const qsizetype blocks = (data.size() + FMemoBlockSize - 1) / FMemoBlockSize;
    // Pads to whole blocks so that the next text starts on a block boundary. At level 4 with
    // 512-byte blocks, a 600-byte text plus its header is 608 bytes, takes 2 blocks and is padded
    // to 1024.
    data.append(QByteArray(blocks * FMemoBlockSize - data.size(), '\0'));
    if (!WriteAt(FMemoFd, qint64(block) * FMemoBlockSize, data.constData(), data.size()))
        Fail(QStringLiteral("Cannot write memo file '%1': %2").arg(path, SysError()));
    // The free block number moves on only after the text is written. If this second write fails,
    // the next append still lands behind the text, thanks to the file size.
    qToLittleEndian<quint32>(block + quint32(blocks), head);
    if (!WriteAt(FMemoFd, 0, head, 4))
        Fail(QStringLiteral("Cannot write memo file '%1': %2").arg(path, SysError()));
    return block;
}

// ---------------------------------------------------------------- cursor

namespace {
// The physical record number, 1-based.
TBookmark MakeDbfBookmark(Integer index) {
    TBookmark b(4, Qt::Uninitialized);
    // Big-endian, so comparing bookmarks byte by byte gives record order. Index 0 is stored as 1.
    qToBigEndian<quint32>(quint32(index + 1), b.data());
    return b;
}
} // namespace

// Turns a bookmark back into a 0-based index, or -1 if its size is wrong or the record is outside
// Count: bookmark 5 gives 4 when there are 5 records and -1 when there are 4.
Integer TDbf::IndexOfBookmark(const TBookmark &B, Integer Count) {
    if (B.size() != 4)
        return -1;
    const Integer i = Integer(qFromBigEndian<quint32>(B.constData())) - 1;
    return i >= 0 && i < Count ? i : -1;
}

void TDbf::Fill(Integer Index, TRecBuf &Buffer) {
    const QByteArray rec = ReadRecordBytes(Index);
    // Slot i belongs to column i. Slots beyond the columns are set to null, so nothing remains
    // from the record the buffer held before.
    Buffer.Values.assign(size_t(std::max<Integer>(SlotCount(), Integer(FColumns.size()))), TFieldValue());
    for (size_t i = 0; i < FColumns.size(); ++i) {
        const TDbfColumn &c = FColumns[i];
        Buffer.Values[i] = DecodeValue(c, rec.mid(c.Offset, c.Length));
    }
    Buffer.Bookmark = MakeDbfBookmark(Index);
    Buffer.Flag = bfCurrent;
}

// Tests the deleted flag in memory first, which spares a disk read for hidden records. The filter
// needs decoded values, so Buffer is already overwritten when it rejects a record.
bool TDbf::Visible(Integer Index, TRecBuf &Buffer) {
    if (FDeleted[size_t(Index)] && !FShowDeleted)
        return false;
    Fill(Index, Buffer);
    return FilterAccepts(Buffer);
}

TGetResult TDbf::GetRecord(TRecBuf &Buffer, TGetMode GetMode, bool) {
    // The test passed to StepCursor also does the loading: when Visible accepts a record, Buffer
    // already holds its values and bookmark.
    return StepCursor(FCursor, Integer(FDeleted.size()), GetMode, [&](Integer i) { return Visible(i, Buffer); });
}

void TDbf::InternalSetToRecord(const TRecBuf &Buffer) {
    const Integer i = IndexOfBookmark(Buffer.Bookmark, Integer(FDeleted.size()));
    // A bookmark that does not resolve leaves the cursor where it is, whereas InternalGotoBookmark
    // raises an error.
    if (i >= 0)
        FCursor = i;
}

void TDbf::InternalGotoBookmark(const TBookmark &Bookmark) {
    const Integer i = IndexOfBookmark(Bookmark, Integer(FDeleted.size()));
    if (i < 0)
        Fail(QStringLiteral("Record not found"));
    FCursor = i;
}

bool TDbf::BookmarkValid(const TBookmark &Value) const {
    const Integer i = IndexOfBookmark(Value, Integer(FDeleted.size()));
    // A deleted record counts as valid only while deleted ones are shown. The filter is not
    // consulted.
    return i >= 0 && (FShowDeleted || !FDeleted[size_t(i)]);
}

Integer TDbf::CompareBookmarks(const TBookmark &A, const TBookmark &B) const {
    const Integer n = Integer(FDeleted.size());
    const Integer a = IndexOfBookmark(A, n), b = IndexOfBookmark(B, n);
    if (a < 0 || b < 0)
        return TDataSet::CompareBookmarks(A, B);
    return a < b ? -1 : (a == b ? 0 : 1);
}

// Counts visible records. Without a filter the flags in memory are enough; with one, each record
// not hidden as deleted is read from disk and passed to the filter, so the cost grows with the
// table.
Integer TDbf::RecordCount() const {
    if (FFd < 0)
        return 0;
    auto *self = const_cast<TDbf *>(this);
    const bool filtering = Filtered() && OnFilterRecord.Callable();
    Integer count = 0;
    for (Integer i = 0; i < Integer(FDeleted.size()); ++i) {
        if (!filtering) {
            count += FShowDeleted || !FDeleted[size_t(i)];
            continue;
        }
        // A scratch buffer, so that running the filter does not disturb the buffers the dataset is
        // showing.
        TRecBuf tmp;
        count += self->Visible(i, tmp);
    }
    return count;
}

// The 1-based place of the current record among the visible ones, not its physical number. With
// record index 1 deleted and the cursor on index 3, it counts 0, 2 and 3 and returns 3. An insert
// or an unresolved bookmark gives -1.
Integer TDbf::RecNo() const {
    if (!Active() || State() == dsInsert)
        return -1;
    const Integer i = IndexOfBookmark(Bookmark(), Integer(FDeleted.size()));
    if (i < 0)
        return -1;
    auto *self = const_cast<TDbf *>(this);
    const bool filtering = Filtered() && OnFilterRecord.Callable();
    Integer n = 0;
    for (Integer k = 0; k <= i; ++k) {
        if (!filtering) {
            n += FShowDeleted || !FDeleted[size_t(k)];
            continue;
        }
        TRecBuf tmp;
        n += self->Visible(k, tmp);
    }
    return n;
}

// The reverse of RecNo: walks the visible records until the wanted number is reached. In the
// example given there, 3 leads to index 3. Numbers below 1 or above the visible count leave the
// position alone and fire no scroll events.
void TDbf::SetRecNo(Integer Value) {
    CheckBrowseMode();
    if (Value < 1 || Value == RecNo())
        return;
    const bool filtering = Filtered() && OnFilterRecord.Callable();
    Integer seen = 0, target = -1;
    for (Integer i = 0; i < Integer(FDeleted.size()); ++i) {
        bool visible;
        if (filtering) {
            TRecBuf tmp;
            visible = Visible(i, tmp);
        } else {
            visible = FShowDeleted || !FDeleted[size_t(i)];
        }
        if (visible && ++seen == Value) {
            target = i;
            break;
        }
    }
    if (target < 0)
        return;
    Fire(&TDataSet::BeforeScroll);
    FCursor = target;
    CursorPosChanged();
    Resync(TResyncMode{rmCenter});
    Fire(&TDataSet::AfterScroll);
}

bool TDbf::CanModify() const {
    // While the table is closed the base class alone decides; once open, the file must also have
    // been opened for writing.
    return TDataSet::CanModify() && (FFd < 0 || FWritable);
}

// ---------------------------------------------------------------- writing

void TDbf::InternalPost() {
    if (!FWritable)
        Fail(QString::fromUtf8(DBConsts::SDataSetReadOnly));
    TRecBuf *b = ActiveBuffer();
    const bool editing = State() == dsEdit;
    const Integer n = Integer(FDeleted.size());
    // An edit overwrites the record under the cursor, so the cursor must be on one. An insert
    // chooses its own place further down.
    if (editing && (FCursor < 0 || FCursor >= n))
        Fail(QStringLiteral("Record not found"));
    QByteArray old;
    if (editing)
        old = ReadRecordBytes(FCursor);
    QByteArray rec(FRecordSize, ' ');
    // Keeps the deleted flag, so editing a deleted record that is being shown does not bring it
    // back. A new record gets a blank flag from the fill above.
    if (editing)
        rec[0] = old[0];
    for (size_t i = 0; i < FColumns.size(); ++i) {
        const TDbfColumn &c = FColumns[i];
        const TFieldValue v = i < b->Values.size() ? b->Values[i] : TFieldValue();
        QByteArray bytes;
        // An unchanged memo keeps its block instead of growing the memo file.
        if (editing && c.Type == 'M') {
            const QByteArray raw = old.mid(c.Offset, c.Length);
            // Compares the decoded texts, as the buffer holds the text and not the block number.
            // If both are null or equal, the old reference is copied as it is.
            const TFieldValue was = DecodeValue(c, raw);
            if (was.isValid() == v.isValid() && (!v.isValid() || was.toString() == v.toString()))
                bytes = raw;
        }
        // Empty means no old reference was kept: a kept one is 10 bytes long. All columns are
        // encoded before the record is written, so a value that is refused leaves the record on
        // disk unchanged.
        if (bytes.isEmpty())
            bytes = EncodeValue(c, v, FieldDefs().Items(Integer(i)).Name());
        rec.replace(c.Offset, c.Length, bytes);
    }
    if (editing) {
        WriteRecordBytes(FCursor, rec);
    } else {
        // Another dataset sharing the file may have appended since we read the header: append after its records.
        PickUpAppendedRecords();
        const Integer at = Integer(FDeleted.size());
        // The record goes over the old end-of-file mark and brings a new one in the same write.
        // With 3 records known and 2 appended by another dataset, it lands at index 5.
        WriteRecordBytes(at, rec + QByteArray(1, kEndOfFile));
        FDeleted.push_back(0);
        FCursor = at;
    }
    WriteHeaderCountAndDate();
}

// Only marks the record on disk and in memory. It keeps its place and its bookmark and stays in
// the header's count until PackTable removes it.
void TDbf::InternalDelete() {
    if (!FWritable)
        Fail(QString::fromUtf8(DBConsts::SDataSetReadOnly));
    if (FCursor < 0 || FCursor >= Integer(FDeleted.size()))
        return;
    const char flag = '*';
    if (!WriteAt(FFd, FHeaderSize + qint64(FCursor) * FRecordSize, &flag, 1))
        Fail(QStringLiteral("Cannot write table '%1': %2").arg(PhysicalTableName(), SysError()));
    FDeleted[size_t(FCursor)] = 1;
    WriteHeaderCountAndDate();
}

// Rewrites both files without the deleted records and without unused memo blocks. It needs
// exclusive use because records and memo blocks get new numbers, which would upset other openings.
// Bookmarks taken before no longer point to the same records.
void TDbf::PackTable() {
    CheckActive();
    CheckBrowseMode();
    if (!FExclusive)
        Fail(QStringLiteral("Table '%1' must be opened exclusively to be packed").arg(PhysicalTableName()));
    if (!FWritable)
        Fail(QString::fromUtf8(DBConsts::SDataSetReadOnly));
    // Live records with their memo texts, read before anything is rewritten.
    std::vector<QByteArray> records;
    // Runs parallel to records: one entry per live record, holding the texts of its memo columns
    // in column order.
    std::vector<std::vector<QByteArray>> memos;
    for (Integer i = 0; i < Integer(FDeleted.size()); ++i) {
        if (FDeleted[size_t(i)])
            continue;
        records.push_back(ReadRecordBytes(i));
        std::vector<QByteArray> texts;
        for (const TDbfColumn &c : FColumns)
            if (c.Type == 'M') {
                bool ok = false;
                const quint32 block = records.back().mid(c.Offset, c.Length).trimmed().toUInt(&ok);
                texts.push_back(ok && block ? ReadMemo(block) : QByteArray());
            }
        memos.push_back(std::move(texts));
    }
    if (FMemoFd >= 0) {
        // The memo file starts again after its header block.
        char head[4];
        qToLittleEndian<quint32>(1, head);
        // Cutting the file to one block keeps the header, with the level 4 block size in it. Free
        // block 1 makes AppendMemo start right after it.
        if (ftruncate(FMemoFd, FMemoBlockSize) != 0 || !WriteAt(FMemoFd, 0, head, 4))
            Fail(QStringLiteral("Cannot write memo file '%1': %2").arg(MemoFileName(), SysError()));
        for (size_t r = 0; r < records.size(); ++r) {
            size_t m = 0;
            for (const TDbfColumn &c : FColumns)
                if (c.Type == 'M') {
                    // m counts memo columns only and steps through them in the order in which the
                    // texts were collected. An empty text took no block and leaves the column
                    // blank.
                    const quint32 block = AppendMemo(memos[r][m++]);
                    records[r].replace(c.Offset, c.Length,
                                       block == 0 ? Blanks(10) : RightAligned(QByteArray::number(block), 10));
                }
        }
    }
    QByteArray data;
    data.reserve(qsizetype(records.size()) * FRecordSize + 1);
    for (const QByteArray &r : records)
        data += r;
    data += kEndOfFile;
    // Writes the records from the start of the data area, then cuts off what the longer table had
    // behind them. Of five 100-byte records with two deleted, 301 bytes remain, the end mark
    // included.
    if (!WriteAt(FFd, FHeaderSize, data.constData(), data.size()) ||
        ftruncate(FFd, off_t(FHeaderSize + data.size())) != 0)
        Fail(QStringLiteral("Cannot write table '%1': %2").arg(PhysicalTableName(), SysError()));
    FDeleted.assign(records.size(), 0);
    WriteHeaderCountAndDate();
    First();
}

// Builds a new, empty table from the field definitions and leaves it closed. All definitions are
// checked before a file is touched; an existing file of that name is then emptied and replaced.
void TDbf::CreateTable() {
    CheckInactive();
    if (FTableName.isEmpty())
        Fail(QStringLiteral("Missing TableName property"));
    if (FieldDefs().Count() == 0)
        Fail(QStringLiteral("Cannot create a table without fields"));
    std::vector<TDbfColumn> cols;
    Integer offset = 1;
    bool memo = false;
    for (Integer i = 0; i < FieldDefs().Count(); ++i) {
        const TFieldDef &d = FieldDefs().Items(i);
        TDbfColumn c;
        c.Name = Cp1251Encode(d.Name());
        // At most 10 characters, so that the 11-byte name area in the header still ends with a
        // zero.
        if (c.Name.isEmpty() || c.Name.size() > 10)
            Fail(QStringLiteral("Field name '%1' must have 1 to 10 characters").arg(d.Name()));
        for (const TDbfColumn &o : cols)
            if (o.Name.compare(c.Name, Qt::CaseInsensitive) == 0)
                Fail(QStringLiteral("Duplicate field name '%1'").arg(d.Name()));
        switch (d.DataType()) {
        case ftString:
        case ftFixedChar:
        case ftWideString:
            c.Type = 'C';
            c.Length = d.Size() > 0 ? d.Size() : 20;
            if (c.Length > 254)
                Fail(QStringLiteral("Field '%1' is too long (at most 254 characters)").arg(d.Name()));
            break;
        case ftSmallint:
        case ftWord:
            c.Type = 'N';
            // Six characters hold both -32768 and 65535.
            c.Length = 6;
            break;
        case ftInteger:
            c.Type = 'N';
            // Nine is the widest a column can be and still be read back as ftInteger by
            // FieldTypeOf; 18 plays the same part for ftLargeint. A value with more characters is
            // refused by EncodeValue on posting.
            c.Length = 9;
            break;
        case ftLargeint:
            c.Type = 'N';
            c.Length = 18;
            break;
        case ftFloat:
        case ftCurrency:
        case ftBCD:
        case ftFMTBcd:
            c.Type = FTableLevel == 4 && d.DataType() == ftFloat ? 'F' : 'N';
            c.Length = d.Size() > 0 ? d.Size() : 20;
            c.Decimals = d.Precision() > 0 ? d.Precision() : (d.DataType() == ftCurrency ? 2 : 4);
            // Leaves room for the point and at least one digit before it: width 6 allows 4
            // decimals, as in 1.2345, but not 5.
            if (c.Length > 20 || c.Decimals >= c.Length - 1)
                Fail(QStringLiteral("Field '%1' has a bad size or precision").arg(d.Name()));
            break;
        case ftDate:
        case ftDateTime:
            c.Type = 'D';
            c.Length = 8;
            break;
        case ftBoolean:
            c.Type = 'L';
            c.Length = 1;
            break;
        case ftMemo:
        case ftFmtMemo:
            c.Type = 'M';
            c.Length = 10;
            memo = true;
            break;
        default:
            Fail(QStringLiteral("Field '%1' has a type dBase tables cannot store").arg(d.Name()));
        }
        c.Offset = offset;
        offset += c.Length;
        cols.push_back(c);
    }
    // offset is now the full record length, flag byte included, and the header has just 16 bits
    // for it.
    if (offset > 0xFFFF)
        Fail(QStringLiteral("The record is too long for a dBase table"));

    // The fixed part, one 32-byte entry per column and the end mark: 3 columns make 32 + 96 + 1 =
    // 129 bytes. The record count in bytes 4 to 7 stays zero from the fill.
    const Integer headerSize = 32 + 32 * Integer(cols.size()) + 1;
    QByteArray header(headerSize, '\0');
    Word y, m, d;
    DecodeDate(::Date(), y, m, d);
    header[0] = char(memo ? (FTableLevel == 3 ? 0x83 : 0x8B) : 0x03);
    header[1] = char(y - 1900);
    header[2] = char(m);
    header[3] = char(d);
    qToLittleEndian<quint16>(quint16(headerSize), header.data() + 8);
    qToLittleEndian<quint16>(quint16(offset), header.data() + 10);
    header[29] = char(0xC9); // language driver: Russian Windows (code page 1251)
    for (size_t i = 0; i < cols.size(); ++i) {
        char *p = header.data() + 32 + 32 * i;
        std::memcpy(p, cols[i].Name.constData(), size_t(cols[i].Name.size()));
        p[11] = cols[i].Type;
        p[16] = char(cols[i].Length);
        p[17] = char(cols[i].Decimals);
    }
    header[headerSize - 1] = kHeaderEnd;
    // This mark is added after headerSize was stored, as it belongs to the empty data area; the
    // first record will overwrite it.
    header += kEndOfFile;

    auto writeFile = [this](const QString &path, const QByteArray &bytes) {
        const QByteArray native = QFile::encodeName(path);
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            Fail(QStringLiteral("Cannot create '%1': %2").arg(path, SysError()));
        const bool ok = WriteAt(fd, 0, bytes.constData(), bytes.size());
        // Taken before close, which may change errno.
        const QString err = SysError();
        ::close(fd);
        if (!ok)
            Fail(QStringLiteral("Cannot write '%1': %2").arg(path, err));
    };
    writeFile(PhysicalTableName(), header);
    if (memo) {
        // The memo file starts as a single header block with block 1 as the next free one.
        QByteArray dbt(kDbt3BlockSize, '\0');
        qToLittleEndian<quint32>(1, dbt.data());
        if (FTableLevel == 4) {
            // Cut to 8 bytes, so the name fills bytes 8 to 15 at most and stays clear of the block
            // size at byte 20.
            const QByteArray base = Cp1251Encode(QFileInfo(PhysicalTableName()).completeBaseName()).left(8);
            std::memcpy(dbt.data() + 8, base.constData(), size_t(base.size()));
            qToLittleEndian<quint16>(quint16(kDbt3BlockSize), dbt.data() + 20);
        }
        writeFile(MemoFileName(), dbt);
    }
}

void RegisterDbfClasses() {
    // Remembers that the class is registered, so later calls do nothing.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterClasses({TDbf::ClassInfo()});
}
