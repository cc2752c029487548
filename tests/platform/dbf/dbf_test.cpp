// The dBase table dataset: creating tables, editing, reopening, hand-made files and damaged ones.
#include "platform/classes/Filer.h"
#include "platform/db/DB.h"
#include "platform/dbf/Dbf.h"
#include "platform/rtl/Cp1251.h"
#include "platform/rtl/DateUtils.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// Drives a table dataset on files in a temporary folder and checks both the values it returns and
// the bytes it leaves on disk. The fixture points one TDbf at the folder; CreatePeople writes an
// empty six-field table, AppendPerson adds records through Append and Post, and Names lists the
// visible ones in order. Tests open the table themselves after creating it and mostly close and
// reopen it, so that values come from the file. Byte arrays built by hand supply a table from
// elsewhere and a set of damaged ones.
inline void PrintTo(const QString &s, std::ostream *os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// A file that cannot be opened gives an empty array, just like an empty file. Callers that index
// the result rely on the file being there.
QByteArray ReadAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    // A fatal assertion returns from this function only, so the calling test would go on after a
    // failure here. The file is flushed and closed when f goes out of scope.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class DbfTest : public ::testing::Test {
protected:
    // Declared before Table and therefore destroyed after it: the dataset lets go of its files
    // before the folder is removed.
    QTemporaryDir Dir;
    std::unique_ptr<TDbf> Table = std::make_unique<TDbf>();

    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        Table->SetFilePath(Dir.path());
        // Given without an extension; the files appear as people.dbf and people.dbt.
        Table->SetTableName(QStringLiteral("people"));
    }
    QString Path(const QString &name) const { return Dir.filePath(name); }

    // NAME C(20), QTY N(5), PRICE N(10,2), BORN D, ACTIVE L, NOTES M.
    void CreatePeople(Integer level) {
        // The level has to be set before CreateTable, because it decides the version byte and the
        // memo format of the new files.
        Table->SetTableLevel(level);
        TFieldDefs &d = Table->FieldDefs();
        d.Clear();
        d.Add(QStringLiteral("NAME"), ftString, 20);
        // An integer takes nine characters in the record, which the record length checked in
        // HeaderKeepsCountDateAndEndMark depends on.
        d.Add(QStringLiteral("QTY"), ftInteger);
        // For a float the size is the full width including point and decimals: ten characters with
        // two decimals hold at most 9999999.99.
        d.Add(QStringLiteral("PRICE"), ftFloat, 10).SetPrecision(2);
        d.Add(QStringLiteral("BORN"), ftDate);
        d.Add(QStringLiteral("ACTIVE"), ftBoolean);
        d.Add(QStringLiteral("NOTES"), ftMemo);
        Table->CreateTable();
    }
    void AppendPerson(const QString &name, Integer qty, double price, TDateTime born, bool active,
                      const QString &notes) {
        Table->Append();
        Table->FieldByName(QStringLiteral("NAME"))->SetAsString(name);
        Table->FieldByName(QStringLiteral("QTY"))->SetAsInteger(qty);
        Table->FieldByName(QStringLiteral("PRICE"))->SetAsFloat(price);
        Table->FieldByName(QStringLiteral("BORN"))->SetAsDateTime(born);
        Table->FieldByName(QStringLiteral("ACTIVE"))->SetAsBoolean(active);
        // Empty notes leave the field unassigned instead of storing an empty text.
        if (!notes.isEmpty())
            Table->FieldByName(QStringLiteral("NOTES"))->SetAsString(notes);
        Table->Post();
    }
    // Walks to Eof, so the current record is lost. Callers position the table again before they
    // edit or read fields.
    QString Names() {
        QStringList names;
        Table->First();
        while (!Table->Eof()) {
            names << Table->FieldByName(QStringLiteral("NAME"))->AsString();
            Table->Next();
        }
        return names.join(QLatin1Char(','));
    }
};

// The parameter is the table level, so the test body runs once for level 3 and once for level 4.
class DbfLevelTest : public DbfTest, public ::testing::WithParamInterface<Integer> {};

TEST_P(DbfLevelTest, ValuesSurviveReopening) {
    CreatePeople(GetParam());
    Table->Open();
    EXPECT_TRUE(Table->IsEmpty());
    // The phrase has 28 characters, so the memo has 1680. At one byte per character it spans four
    // blocks of 512.
    const QString longMemo = QString(QStringLiteral("Строка примечания, длинная. ")).repeated(60); // > 1 block
    AppendPerson(QStringLiteral("Иванов Пётр"), 42, 1234.56, EncodeDate(1980, 2, 29), true, longMemo);
    AppendPerson(QStringLiteral("Smith"), -7, -0.5, EncodeDate(2024, 12, 31), false, QStringLiteral("short"));
    Table->Append(); // only a name: the other fields stay empty
    Table->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Пусто"));
    Table->Post();
    Table->Close();

    Table->Open();
    // The level read after reopening comes from the file's header.
    EXPECT_EQ(Table->TableLevel(), GetParam());
    ASSERT_EQ(Table->RecordCount(), 3);
    EXPECT_EQ(Table->FieldByName(QStringLiteral("PRICE"))->DataType(), ftFloat);
    EXPECT_EQ(Table->FieldByName(QStringLiteral("NOTES"))->DataType(), ftMemo);
    Table->First();
    EXPECT_EQ(Table->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Иванов Пётр"));
    EXPECT_EQ(Table->FieldByName(QStringLiteral("QTY"))->AsInteger(), 42);
    EXPECT_DOUBLE_EQ(Table->FieldByName(QStringLiteral("PRICE"))->AsFloat(), 1234.56);
    EXPECT_EQ(Table->FieldByName(QStringLiteral("BORN"))->AsDateTime(), EncodeDate(1980, 2, 29));
    EXPECT_TRUE(Table->FieldByName(QStringLiteral("ACTIVE"))->AsBoolean());
    EXPECT_EQ(Table->FieldByName(QStringLiteral("NOTES"))->AsString(), longMemo);
    Table->Next();
    EXPECT_EQ(Table->FieldByName(QStringLiteral("QTY"))->AsInteger(), -7);
    EXPECT_DOUBLE_EQ(Table->FieldByName(QStringLiteral("PRICE"))->AsFloat(), -0.5);
    EXPECT_FALSE(Table->FieldByName(QStringLiteral("ACTIVE"))->AsBoolean());
    // A stored false must stay distinct from a blank logical. AsBoolean alone would not tell them
    // apart, so IsNull is checked as well.
    EXPECT_FALSE(Table->FieldByName(QStringLiteral("ACTIVE"))->IsNull());
    EXPECT_EQ(Table->FieldByName(QStringLiteral("NOTES"))->AsString(), QStringLiteral("short"));
    Table->Next();
    // The third record was posted with a name only, so blanks on disk must come back as NULL and
    // not as zero or false.
    for (const char *name : {"QTY", "PRICE", "BORN", "ACTIVE", "NOTES"})
        EXPECT_TRUE(Table->FieldByName(QString::fromLatin1(name))->IsNull()) << name;
    Table->Close();

    // The text is stored in code page 1251, and the memo block format follows the level.
    const QByteArray dbf = ReadAll(Path(QStringLiteral("people.dbf")));
    EXPECT_TRUE(dbf.contains(Cp1251Encode(QStringLiteral("Иванов Пётр"))));
    // The first byte tells a level 3 table with a memo (0x83) from a level 4 one (0x8B).
    EXPECT_EQ(uchar(dbf[0]), GetParam() == 3 ? 0x83 : 0x8B);
    EXPECT_EQ(dbf.back(), char(0x1A));
    const QByteArray dbt = ReadAll(Path(QStringLiteral("people.dbt")));
    // Block 0 is the memo file's header, so the first memo starts at 512. Level 4 opens a block
    // with a marker beginning FF FF, while level 3 starts straight with the text. Comparing two
    // booleans checks that the marker is there for 4 and absent for 3.
    EXPECT_EQ(dbt.mid(512, 2) == QByteArray("\xFF\xFF"), GetParam() == 4);
}

INSTANTIATE_TEST_SUITE_P(Levels, DbfLevelTest, ::testing::Values(3, 4));

TEST_F(DbfTest, HeaderKeepsCountDateAndEndMark) {
    CreatePeople(4);
    Table->Open();
    AppendPerson(QStringLiteral("A"), 1, 1, EncodeDate(2000, 1, 1), true, QString());
    AppendPerson(QStringLiteral("B"), 2, 2, EncodeDate(2000, 1, 2), true, QString());
    // The table is still open here, so Post must already have brought the header, the count and
    // the end mark up to date on disk.
    const QByteArray dbf = ReadAll(Path(QStringLiteral("people.dbf")));
    Word y, m, d;
    DecodeDate(Date(), y, m, d);
    // The year is kept in one byte as an offset from 1900, so 2024 is stored as 124.
    EXPECT_EQ(uchar(dbf[1]) + 1900, y);
    EXPECT_EQ(uchar(dbf[2]), m);
    EXPECT_EQ(uchar(dbf[3]), d);
    EXPECT_EQ(qFromLittleEndian<quint32>(dbf.constData() + 4), 2u);
    const int headerSize = qFromLittleEndian<quint16>(dbf.constData() + 8);
    const int recordSize = qFromLittleEndian<quint16>(dbf.constData() + 10);
    // One byte for the deleted flag, then NAME 20, QTY 9, PRICE 10, BORN 8, ACTIVE 1 and the memo
    // block number 10, which makes 59.
    EXPECT_EQ(recordSize, 1 + 20 + 9 + 10 + 8 + 1 + 10);
    EXPECT_EQ(dbf.size(), headerSize + 2 * recordSize + 1);
    EXPECT_EQ(dbf.back(), char(0x1A));
    // Numbers right-aligned with their decimals, dates as YYYYMMDD, logicals as T/F.
    const QByteArray rec = dbf.mid(headerSize + recordSize, recordSize);
    EXPECT_EQ(rec.mid(21, 9), QByteArray("        2"));
    EXPECT_EQ(rec.mid(30, 10), QByteArray("      2.00"));
    EXPECT_EQ(rec.mid(40, 8), QByteArray("20000102"));
    EXPECT_EQ(rec.mid(48, 1), QByteArray("T"));
}

TEST_F(DbfTest, EditDeleteShowDeletedAndPack) {
    CreatePeople(3);
    Table->Open();
    for (const char *n : {"A", "B", "C", "D"})
        AppendPerson(QString::fromLatin1(n), 1, 1, EncodeDate(2000, 1, 1), true, QStringLiteral("memo ") + n);
    Table->Insert(); // inserting appends
    Table->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("E"));
    Table->Post();
    EXPECT_EQ(Names(), QStringLiteral("A,B,C,D,E"));

    Table->SetRecNo(2);
    EXPECT_EQ(Table->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("B"));
    Table->Edit();
    Table->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Борис"));
    Table->Post();
    // Measured after the rename, so the next edit, which touches only QTY, must not add a single
    // byte to the memo file.
    const qint64 memoSize = ReadAll(Path(QStringLiteral("people.dbt"))).size();
    Table->Edit(); // a memo left alone keeps its block
    Table->FieldByName(QStringLiteral("QTY"))->SetAsInteger(5);
    Table->Post();
    EXPECT_EQ(ReadAll(Path(QStringLiteral("people.dbt"))).size(), memoSize);

    // Taken while D is record 4. Deleting C moves D to number 3, so the bookmark finds it again
    // later only if it marks the record and not its visible number.
    const TBookmark d = [&] {
        Table->SetRecNo(4);
        return Table->Bookmark();
    }();
    Table->SetRecNo(3);
    Table->Delete();
    // After a delete the cursor stands on the following record. Hidden records are not counted, so
    // D takes over number 3.
    EXPECT_EQ(Table->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("D"));
    EXPECT_EQ(Table->RecordCount(), 4);
    EXPECT_EQ(Table->RecNo(), 3);
    EXPECT_EQ(Names(), QStringLiteral("A,Борис,D,E"));
    Table->GotoBookmark(d);
    EXPECT_EQ(Table->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("D"));

    Table->SetShowDeleted(true);
    EXPECT_EQ(Table->RecordCount(), 5);
    // Deleting only flags the record, so C reappears in its old place once deleted records are
    // shown.
    EXPECT_EQ(Names(), QStringLiteral("A,Борис,C,D,E"));
    Table->SetShowDeleted(false);
    Table->Close();

    Table->Open(); // the deleted flag is in the file
    EXPECT_EQ(Table->RecordCount(), 4);
    // Open stands on record A, whose QTY is still 1; the 5 went into the second record.
    EXPECT_EQ(Table->FieldByName(QStringLiteral("QTY"))->AsInteger(), 1);
    EXPECT_THROW(Table->PackTable(), EDatabaseError); // needs exclusive use
    Table->Close();

    // Exclusive use is set while the table is closed, ahead of the Open that takes hold of the
    // file.
    Table->SetExclusive(true);
    Table->Open();
    Table->PackTable();
    EXPECT_EQ(Names(), QStringLiteral("A,Борис,D,E"));
    Table->Close();
    const QByteArray dbf = ReadAll(Path(QStringLiteral("people.dbf")));
    // The header counts physical records, flagged ones included, so 4 instead of 5 means C is gone
    // from the file.
    EXPECT_EQ(qFromLittleEndian<quint32>(dbf.constData() + 4), 4u);
    EXPECT_EQ(dbf.back(), char(0x1A));
    // With deleted records shown, a C that was merely flagged would raise the count to 5.
    Table->SetShowDeleted(true);
    Table->Open();
    EXPECT_EQ(Table->RecordCount(), 4);
    Table->SetRecNo(3);
    // Packing rewrites the memo file without C's text, so D must still lead to its own memo and
    // the file must be smaller than before.
    EXPECT_EQ(Table->FieldByName(QStringLiteral("NOTES"))->AsString(), QStringLiteral("memo D"));
    EXPECT_LT(ReadAll(Path(QStringLiteral("people.dbt"))).size(), memoSize);
}

TEST_F(DbfTest, ReadOnlyAndExclusive) {
    CreatePeople(4);
    Table->Open();
    AppendPerson(QStringLiteral("A"), 1, 1, EncodeDate(2000, 1, 1), true, QString());
    Table->Close();

    Table->SetReadOnly(true);
    Table->Open();
    EXPECT_FALSE(Table->CanModify());
    EXPECT_THROW(Table->Edit(), EDatabaseError);
    EXPECT_THROW(Table->Delete(), EDatabaseError);
    Table->Close();
    Table->SetReadOnly(false);

    Table->SetExclusive(true);
    Table->Open();
    TDbf other;
    other.SetFilePath(Dir.path());
    // The extension is accepted too: this names the same file that Table opened as people.
    other.SetTableName(QStringLiteral("people.dbf"));
    EXPECT_THROW(other.Open(), EDatabaseError);
    Table->Close();
    // Works now because closing Table gave up its exclusive hold.
    other.Open();
    EXPECT_EQ(other.RecordCount(), 1);

    // Two datasets sharing the file: an append does not overwrite the other's new record.
    Table->SetExclusive(false);
    // From here both datasets have the file open. The second one opened it when it held one
    // record, so before appending C it has to notice B. Relying on its old count would put C in
    // B's place.
    Table->Open();
    AppendPerson(QStringLiteral("B"), 2, 2, EncodeDate(2000, 1, 1), true, QString());
    other.AppendRecord({QStringLiteral("C")});
    Table->Close();
    other.Close();
    Table->Open();
    EXPECT_EQ(Names(), QStringLiteral("A,B,C"));
}

TEST_F(DbfTest, NumberTooWideIsRefusedNotTruncated) {
    CreatePeople(4);
    Table->Open();
    Table->Append();
    // The value needs 123456789.00. The assignment itself is accepted, and the width is checked
    // when Post lays out the record.
    Table->FieldByName(QStringLiteral("PRICE"))->SetAsFloat(123456789.0); // 12 characters in N(10,2)
    EXPECT_THROW(Table->Post(), EDatabaseError);
    // The refused record is still being edited, so Cancel is needed to drop it. The count then
    // shows that nothing was added.
    Table->Cancel();
    EXPECT_EQ(Table->RecordCount(), 0);
}

TEST_F(DbfTest, CreateTableRefusesBadDefinitions) {
    struct Case {
        const char *Name;
        // Each case fills the emptied definitions. Between them they show that an eleven-character
        // name is too long, that A and a count as the same name, and that neither a string of 300
        // nor a graphic field can be stored.
        std::function<void(TFieldDefs &)> Define;
    } cases[] = {
        {"no fields", [](TFieldDefs &) {}},
        {"name too long", [](TFieldDefs &d) { d.Add(QStringLiteral("ELEVENCHARS"), ftString, 5); }},
        {"duplicate",
         [](TFieldDefs &d) {
             d.Add(QStringLiteral("A"), ftString, 5);
             d.Add(QStringLiteral("a"), ftInteger);
         }},
        {"string too long", [](TFieldDefs &d) { d.Add(QStringLiteral("A"), ftString, 300); }},
        {"unsupported type", [](TFieldDefs &d) { d.Add(QStringLiteral("A"), ftGraphic); }},
    };
    for (const Case &c : cases) {
        Table->FieldDefs().Clear();
        c.Define(Table->FieldDefs());
        EXPECT_THROW(Table->CreateTable(), EDatabaseError) << c.Name;
    }
}

// A dBase III table as another program writes it: NAME C(10), AGE N(3), MEMO M, with one deleted record.
QByteArray HandMadeDbf(quint32 count = 3, quint16 recordSize = 24) {
    // The parameters let a caller write a false count or record length into the header while the
    // records that follow stay the same.
    QByteArray h(32, '\0');
    h[0] = char(0x83);
    // The last-change date, 17 May 1999, as year minus 1900, month and day.
    h[1] = char(99);
    h[2] = 5;
    h[3] = 17;
    qToLittleEndian<quint32>(count, h.data() + 4);
    // Header size: 32 bytes, three field descriptors of 32 and the closing byte, 129 in all. The
    // true record length is 1 + 10 + 3 + 10 = 24.
    qToLittleEndian<quint16>(32 + 3 * 32 + 1, h.data() + 8);
    qToLittleEndian<quint16>(recordSize, h.data() + 10);
    // A descriptor holds the name from byte 0, the type at 11, the length at 16 and the decimals
    // at 17. A name may have ten characters at most, so that a zero is left before the type.
    auto field = [](const char *name, char type, int len, int dec) {
        QByteArray f(32, '\0');
        std::memcpy(f.data(), name, std::strlen(name));
        f[11] = type;
        f[16] = char(len);
        f[17] = char(dec);
        return f;
    };
    h += field("NAME", 'C', 10, 0) + field("AGE", 'N', 3, 0) + field("MEMO", 'M', 10, 0);
    // Ends the field list at offset 128, which DamagedFilesRaiseErrors overwrites.
    h += char(0x0D);
    // The leading space marks a live record and an asterisk a deleted one. The last ten characters
    // are the memo's block number, right-aligned, and blanks there mean no memo.
    h += QByteArray(" ") + Cp1251Encode(QStringLiteral("Мария     ")) + QByteArray(" 31") + QByteArray("         1");
    h += QByteArray("*") + QByteArray("Deleted   ") + QByteArray("  5") + QByteArray("          ");
    h += QByteArray(" ") + QByteArray("Ann       ") + QByteArray("   ") + QByteArray("          ");
    h += char(0x1A);
    return h;
}

QByteArray HandMadeDbt() {
    QByteArray m(512, '\0');
    // The header block starts with the number of the next free block. Block 1 is used below, so
    // that is 2.
    qToLittleEndian<quint32>(2, m.data());
    // In this format two 0x1A bytes end the memo. The text takes 7 + 2 = 9 bytes, and zeros fill
    // the rest of the 512.
    QByteArray block = Cp1251Encode(QStringLiteral("Заметка")) + QByteArray("\x1A\x1A");
    return m + block + QByteArray(512 - block.size(), '\0');
}

TEST_F(DbfTest, ReadsHandMadeDbaseIIIFile) {
    WriteAll(Path(QStringLiteral("hand.dbf")), HandMadeDbf());
    WriteAll(Path(QStringLiteral("hand.dbt")), HandMadeDbt());
    Table->SetTableName(QStringLiteral("hand"));
    Table->Open();
    EXPECT_EQ(Table->TableLevel(), 3);
    ASSERT_EQ(Table->FieldCount(), 3);
    // A numeric field of width 3 without decimals is read as an integer.
    EXPECT_EQ(Table->FieldByName(QStringLiteral("AGE"))->DataType(), ftInteger);
    EXPECT_EQ(Table->RecordCount(), 2);
    EXPECT_EQ(Table->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Мария"));
    EXPECT_EQ(Table->FieldByName(QStringLiteral("AGE"))->AsInteger(), 31);
    EXPECT_EQ(Table->FieldByName(QStringLiteral("MEMO"))->AsString(), QStringLiteral("Заметка"));
    Table->Next();
    // Ann is the third record in the file but the second visible one, since the deleted record is
    // skipped and not numbered.
    EXPECT_EQ(Table->RecNo(), 2);
    EXPECT_EQ(Table->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Ann"));
    EXPECT_TRUE(Table->FieldByName(QStringLiteral("AGE"))->IsNull());
    Table->Last();
    Table->Prior();
    // Prior must step over the deleted record as well, from Ann straight to the first.
    EXPECT_EQ(Table->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Мария"));

    // A memo written to a dBase III file goes to the next free block, in the dBase III form.
    Table->Edit();
    Table->FieldByName(QStringLiteral("MEMO"))->SetAsString(QStringLiteral("Новая"));
    Table->Post();
    Table->Close();
    const QByteArray dbt = ReadAll(Path(QStringLiteral("hand.dbt")));
    // The new text went into block 2, so the free block number advances to 3.
    EXPECT_EQ(qFromLittleEndian<quint32>(dbt.constData()), 3u);
    // Block 2 starts at 2 * 512 = 1024, and five letters plus the two end bytes make 7.
    EXPECT_EQ(dbt.mid(1024, 7), Cp1251Encode(QStringLiteral("Новая")) + QByteArray("\x1A\x1A"));
}

TEST_F(DbfTest, DamagedFilesRaiseErrors) {
    const QByteArray good = HandMadeDbf();
    // Takes the array by value, so good itself stays whole for the other cases.
    auto withByte = [](QByteArray b, int at, char v) {
        b[at] = v;
        return b;
    };
    QByteArray badMemoIV = HandMadeDbt();
    // Replaces the first byte of block 1. The block has no level 4 marker either way, which
    // matters once the version byte is set to 0x8B.
    badMemoIV[512] = 'x';
    struct Case {
        const char *Name;
        QByteArray Dbf;
        QByteArray Dbt;
    } cases[] = {
        {"empty file", QByteArray(), HandMadeDbt()},
        {"truncated header", good.left(20), HandMadeDbt()},
        {"header size past the end", good.left(60), HandMadeDbt()},
        {"no end of the field list", withByte(good, 128, 'X'), HandMadeDbt()},
        {"record length mismatch", HandMadeDbf(3, 30), HandMadeDbt()},
        {"fewer records than the header says", HandMadeDbf(9), HandMadeDbt()},
        {"not a dBase file", withByte(good, 0, char(0x30)), HandMadeDbt()},
        {"unsupported field type", withByte(good, 32 + 11, 'Q'), HandMadeDbt()},
        {"missing memo file", good, QByteArray()},
        {"memo block past the end", good, HandMadeDbt().left(512)},
        {"bad dBase IV memo block", withByte(good, 0, char(0x8B)), badMemoIV},
    };
    Table->SetTableName(QStringLiteral("bad"));
    for (const Case &c : cases) {
        WriteAll(Path(QStringLiteral("bad.dbf")), c.Dbf);
        // Clears away the memo file of the case before; otherwise the missing memo case would find
        // one.
        QFile::remove(Path(QStringLiteral("bad.dbt")));
        // A null array stands for no memo file at all, as opposed to one with no content.
        if (!c.Dbt.isNull())
            WriteAll(Path(QStringLiteral("bad.dbt")), c.Dbt);
        try {
            Table->Open();
            // Reached only when Open raised nothing. The table is then closed so that the
            // following cases can still run.
            ADD_FAILURE() << c.Name << ": opened";
            Table->Close();
        } catch (const EDatabaseError &e) {
            EXPECT_FALSE(e.Message().isEmpty()) << c.Name;
        }
        // A failed Open must leave the dataset closed, which the next round of the loop also
        // needs.
        EXPECT_FALSE(Table->Active()) << c.Name;
    }
}

TEST_F(DbfTest, RegisteredWithItsPublishedProperties) {
    RegisterDbfClasses();
    // The lookup by name must give the same class description that TDbf reports, and the names
    // checked below must be found in it.
    EXPECT_EQ(GetClass(QStringLiteral("TDbf")), TDbf::ClassInfo());
    for (const char *p : {"FilePath", "TableName", "Exclusive", "ReadOnly", "ShowDeleted", "TableLevel", "Active",
                          "AfterOpen", "BeforePost", "OnFilterRecord"})
        EXPECT_NE(GetPropInfo(TDbf::ClassInfo(), QString::fromLatin1(p)), nullptr) << p;
}

TEST_F(DbfTest, OpensFromFormText) {
    CreatePeople(4);
    Table->Open();
    AppendPerson(QStringLiteral("Пётр"), 1, 1, EncodeDate(2000, 1, 1), true, QString());
    Table->Close();
    // The form text names the class TDbf, so it has to be registered before the text is read.
    RegisterDbfClasses();
    TComponent root;
    const QString text = QStringLiteral("object Data: TComponent\n"
                                        "  object Dbf1: TDbf\n"
                                        "    FilePath = '%1'\n"
                                        "    TableName = 'people.dbf'\n"
                                        "    ShowDeleted = True\n"
                                        "    Active = True\n"
                                        "  end\n"
                                        "end\n")
                             .arg(Dir.path());
    ReadComponentFromText(text, &root);
    auto *dbf = dynamic_cast<TDbf *>(root.FindComponent(QStringLiteral("Dbf1")));
    ASSERT_NE(dbf, nullptr);
    // Active = True in the text opens the table during reading, with the folder, name and
    // ShowDeleted from the same text.
    EXPECT_TRUE(dbf->Active());
    EXPECT_TRUE(dbf->ShowDeleted());
    EXPECT_EQ(dbf->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Пётр"));
    const QString written = WriteComponentToText(dbf);
    EXPECT_TRUE(written.contains(QStringLiteral("TableName = 'people.dbf'"))) << written.toStdString();
    EXPECT_FALSE(written.contains(QStringLiteral("TableLevel"))) << written.toStdString(); // 4 is the default
}

} // namespace
