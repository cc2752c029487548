/*
 * Checks the stream classes from the outside: memory and string streams for how position, size and
 * contents move together, file streams for open modes and error types, and whole-file saves for
 * leaving old data intact. Each test builds its own stream, and the position left by one step is
 * usually the starting point of the next, so the order of statements matters. Disk tests work in a
 * temporary directory, apart from those that write to the full device. The save test also narrows
 * a process-wide limit for a short scope, which must end before anything else writes.
 */
#include "platform/classes/Streams.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <limits>

#include "platform/classes/StringList.h"

#include <QFileInfo>
#include <csignal>
#include <sys/resource.h>

namespace {

TEST(MemoryStream, WriteSeekReadAndGapsReadAsZeros) {
    TMemoryStream s;
    s.WriteBuffer("abc", 3);
    EXPECT_EQ(s.Size(), 3);
    // Seeking past the end is allowed and does not grow the stream. The write at 5 does: bytes 3
    // and 4 become the zero gap and the size goes from 3 to 6.
    EXPECT_EQ(s.Seek(5, soBeginning), 5);
    s.WriteBuffer("z", 1);
    EXPECT_EQ(s.Size(), 6);
    // The explicit length matters, since the literal holds NULs and a length found by scanning
    // would stop after "abc".
    EXPECT_EQ(s.Bytes(), QByteArray("abc\0\0z", 6));

    s.SetPosition(1);
    char buf[8] = {};
    EXPECT_EQ(s.Read(buf, 8), 5); // short read at the end, no error
    EXPECT_EQ(QByteArray(buf, 2), QByteArray("bc"));
    EXPECT_EQ(s.Read(buf, 1), 0);
    // From the end, 6 - 2 = 4. From there -100 would land on -96, so the position stays at 4 and
    // that is what Seek returns.
    EXPECT_EQ(s.Seek(-2, soEnd), 4);
    EXPECT_EQ(s.Seek(-100, soCurrent), 4) << "a negative position is refused";

    // Truncating below the current position, 4, pulls the position back to the new end.
    s.SetSize(2);
    EXPECT_EQ(s.Position(), 2);
    EXPECT_EQ(s.Bytes(), QByteArray("ab"));
    s.Clear();
    EXPECT_EQ(s.Size(), 0);
    EXPECT_EQ(s.Position(), 0);
}

TEST(MemoryStream, ReadBufferAndWriteBufferRaiseOnShortTransfers) {
    TMemoryStream s(QByteArray("xy"));
    char buf[4];
    try {
        s.ReadBuffer(buf, 3);
        FAIL() << "no exception";
    } catch (const EReadError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Stream read error"));
    }
    // Rewinds explicitly, so the check does not depend on where the failed read left the position.
    s.SetPosition(0);
    EXPECT_NO_THROW(s.ReadBuffer(buf, 2));
    EXPECT_THROW(s.WriteBuffer(buf, -1), EWriteError);
}

// Writing at a position the memory cannot back raises the class library's error and leaves the stream as it was.
TEST(MemoryStream, WritesBeyondWhatMemoryHoldsRaiseOutOfMemory) {
    // Adding the 2 bytes to either of the first two positions overflows Int64. 2^62 and 2^40 do
    // not overflow, so those must fail on the size itself.
    const Int64 positions[] = {std::numeric_limits<Int64>::max(), std::numeric_limits<Int64>::max() - 1,
                               Int64(1) << 62, Int64(1) << 40};
    for (const Int64 pos : positions) {
        TMemoryStream s;
        s.WriteBuffer("abc", 3);
        s.SetPosition(pos);
        try {
            s.Write("xy", 2);
            ADD_FAILURE() << "no exception at " << pos;
        } catch (const EOutOfMemory &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Out of memory"));
        }
        EXPECT_EQ(s.Size(), 3) << pos;
        EXPECT_EQ(s.Bytes(), QByteArray("abc"));
    }
    TMemoryStream s;
    EXPECT_THROW(s.SetSize(Int64(1) << 40), EOutOfMemory);
    // A seek whose sum would wrap keeps the position.
    s.SetPosition(10);
    EXPECT_EQ(s.Seek(std::numeric_limits<Int64>::max(), soCurrent), 10);
}

TEST(MemoryStream, CopyFromZeroCopiesTheWholeSource) {
    TMemoryStream src(QByteArray(100000, 'q'));
    // A count of 0 means the whole source from its start, so the 500 already passed are copied
    // too: 100000 bytes, not 99500.
    src.SetPosition(500);
    TMemoryStream dst;
    EXPECT_EQ(dst.CopyFrom(&src, 0), 100000);
    EXPECT_EQ(dst.Bytes(), src.Bytes());
    // A non-zero count copies from the current position. That leaves the source at 15, with 99985
    // bytes to go, so asking for 1000000 must raise instead of copying short.
    src.SetPosition(10);
    TMemoryStream part;
    EXPECT_EQ(part.CopyFrom(&src, 5), 5);
    EXPECT_EQ(part.Size(), 5);
    EXPECT_THROW(part.CopyFrom(&src, 1000000), EReadError);
}

TEST(StringStream, KeepsTextAsCp1251Bytes) {
    TStringStream s(QStringLiteral("Иван"));
    EXPECT_EQ(s.Size(), 4);
    // Read as unsigned because 0xC8 in a signed char would compare as -56.
    EXPECT_EQ(static_cast<const unsigned char *>(s.Memory())[0], 0xC8);
    EXPECT_EQ(s.DataString(), QStringLiteral("Иван"));
    s.SetPosition(4);
    s.WriteString(QStringLiteral(" ё"));
    EXPECT_EQ(s.DataString(), QStringLiteral("Иван ё"));
    // Position 1 and a count of 2 give bytes 1 and 2. The next read starts at 3 and is cut to the
    // 3 bytes left.
    s.SetPosition(1);
    EXPECT_EQ(s.ReadString(2), QStringLiteral("ва"));
    EXPECT_EQ(s.ReadString(100), QStringLiteral("н ё"));
}

TEST(FileStream, CreateOpenAndErrors) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("a.bin"));
    {
        // Each stream lives in its own block so that the file is closed before the next mode opens
        // it.
        TFileStream f(name, fmCreate);
        f.WriteBuffer("hello", 5);
        EXPECT_EQ(f.Size(), 5);
    }
    {
        TFileStream f(name, fmOpenWrite | fmShareDenyNone); // keeps the contents
        // Opening for writing keeps the contents but does not append. Without this seek the "!"
        // would replace the "h".
        f.Seek(0, soEnd);
        f.WriteBuffer("!", 1);
    }
    {
        TFileStream f(name, fmOpenRead | fmShareDenyWrite);
        char buf[6];
        f.ReadBuffer(buf, 6);
        EXPECT_EQ(QByteArray(buf, 6), QByteArray("hello!"));
        EXPECT_EQ(f.Position(), 6);
        EXPECT_EQ(f.Seek(-1, soEnd), 5);
    }
    TMemoryStream m;
    m.LoadFromFile(name);
    EXPECT_EQ(m.Bytes(), QByteArray("hello!"));
    m.SaveToFile(dir.filePath(QStringLiteral("b.bin")));
    TMemoryStream back;
    back.LoadFromFile(dir.filePath(QStringLiteral("b.bin")));
    EXPECT_EQ(back.Bytes(), QByteArray("hello!"));

    // The directory "none" does not exist, so opening and creating both fail, each with its own
    // exception type.
    const QString missing = dir.filePath(QStringLiteral("none/x.bin"));
    try {
        TFileStream f(missing, fmOpenRead);
        FAIL() << "no exception";
    } catch (const EFOpenError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Cannot open file \"%1\"").arg(missing));
    }
    try {
        TFileStream f(missing, fmCreate);
        FAIL() << "no exception";
    } catch (const EFCreateError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Cannot create file \"%1\"").arg(missing));
    }
    EXPECT_THROW(TFileStream(dir.filePath(QStringLiteral("nofile")), fmOpenWrite), EFOpenError)
        << "opening for writing does not create";
}

} // namespace

namespace {

// Lowers the file-size limit for the test's writes (a write past it fails with EFBIG instead of a signal).
struct FileSizeLimit {
    rlimit Saved{};
    void (*SavedHandler)(int) = nullptr;
    // Ignores the signal before lowering the limit, as its default action ends the process. The
    // destructor goes the other way: limit first, then handler.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &Saved);
        SavedHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit r = Saved;
        // Lowers just the soft limit. The hard limit stays as it was, so an unprivileged process
        // can raise the soft one again.
        r.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &Saved);
        signal(SIGXFSZ, SavedHandler);
    }
};

// The marker text keeps a file that cannot be opened distinct from an empty one.
QByteArray ReadAll(const QString &name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

// A whole-file save is all or nothing: one stopped by the file-size limit or a full device raises the file error,
// and the old file stays whole with no temporary file left beside it.
TEST(FileSaves, AFailedSaveRaisesAndLeavesTheOldFile) {
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("project.xmd"));
    SaveBytesToFile(name, QByteArray("old contents"));
    EXPECT_EQ(ReadAll(name), QByteArray("old contents"));

    // Every line takes at least 40 bytes with its CR LF, so the list needs 20000 or more, far over
    // the 2048 allowed below.
    TStringList big;
    for (int i = 0; i < 500; ++i)
        big.Add(QStringLiteral("line %1 of a file larger than the limit").arg(i));
    {
        FileSizeLimit limit(2048);
        EXPECT_THROW(big.SaveToFile(name), EFCreateError);
        TMemoryStream m;
        m.WriteBuffer(QByteArray(5000, 'x').constData(), 5000);
        EXPECT_THROW(m.SaveToFile(name), EFCreateError);
    }
    EXPECT_EQ(ReadAll(name), QByteArray("old contents"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("project.xmd")});

    // A device is written in place, and a full one is an error, not a success.
    TStringList small;
    small.Add(QStringLiteral("important data"));
    try {
        small.SaveToFile(QStringLiteral("/dev/full"));
        ADD_FAILURE() << "a save to a full device reported success";
    } catch (const EFCreateError &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cannot create file \"/dev/full\"."))) << e.Message().toStdString();
    }
    // Replacing the target by renaming a temporary file over it would have turned the device into
    // a regular file.
    EXPECT_TRUE(QFileInfo(QStringLiteral("/dev/full")).exists() && !QFileInfo(QStringLiteral("/dev/full")).isFile());
    // A stream the program opened itself keeps its meaning, but its writes report the device's refusal.
    TFileStream s(QStringLiteral("/dev/full"), fmCreate);
    EXPECT_THROW(s.WriteBuffer("abc", 3), EWriteError);
}
