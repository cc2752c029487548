// The pack dataset's options on a real embedded database: field kinds from the schema, defaults, computed columns,
// server record counts, kept sorting, records the server keeps on delete, protected editing, visible numbers, the
// detail waiting for the master to rest.
#include "platform/db/DB.h"
#include "platform/fib/FIBDataSet.h"
#include "platform/vcl/Forms.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

// Makes GoogleTest print strings as readable text in failures. It stands outside the unnamed
// namespace because the lookup goes through QString's own namespace, the global one.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Builds a new database file for each test with three ITEM rows whose names, pear, apple and fig,
// are not in ID order, so sorting by name is visible.
class FIBOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = new TpFIBDatabase(&owner);
        tr = new TpFIBTransaction(&owner);
        db->SetDBName(dir.filePath(QStringLiteral("o.fdb")));
        db->SetDefaultTransaction(tr);
        db->CreateDatabase();
        // FLAG is declared through this domain and is a SMALLINT underneath; the field test
        // expects a boolean field for it.
        db->Execute(QStringLiteral("CREATE DOMAIN D_BOOLEAN AS SMALLINT"));
        db->Execute(QStringLiteral(
            "CREATE TABLE ITEM (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20) DEFAULT 'new', "
            "QTY INTEGER DEFAULT 5, PRICE NUMERIC(10,2), TOTAL COMPUTED BY (QTY * PRICE), FLAG D_BOOLEAN, "
            "UID CHAR(16) CHARACTER SET OCTETS, BIG BIGINT, KEEP_ME SMALLINT DEFAULT 0)"));
        // BIG holds 9000000000, beyond the 32-bit range, and TOTAL works out as 2 * 1.50 = 3.00.
        db->Execute(QStringLiteral("INSERT INTO ITEM (ID, NAME, QTY, PRICE, FLAG, BIG, KEEP_ME) "
                                   "VALUES (1, 'pear', 2, 1.50, 1, 9000000000, 0)"));
        // The one row with KEEP_ME = 1, which the delete test relies on.
        db->Execute(QStringLiteral("INSERT INTO ITEM (ID, NAME, QTY, PRICE, FLAG, KEEP_ME) "
                                   "VALUES (2, 'apple', 1, 2.00, 0, 1)"));
        db->Execute(QStringLiteral("INSERT INTO ITEM (ID, NAME, QTY, PRICE, FLAG, KEEP_ME) "
                                   "VALUES (3, 'fig', 4, 0.25, 0, 0)"));
        ds = new TpFIBDataSet(&owner);
        ds->SetName(QStringLiteral("Items"));
        ds->SetDatabase(db);
        // Posts are committed by the dataset, so the tests do not commit after them.
        ds->SetAutoCommit(true);
        ds->SelectSQL()->SetText(
            QStringLiteral("SELECT ID, NAME, QTY, PRICE, TOTAL, FLAG, UID, BIG, KEEP_ME FROM ITEM ORDER BY ID"));
    }
    // Firebird refuses to drop a database that is in use, so the dataset is closed, open
    // transactions are rolled back and the second connection is closed first. tr2 and db2 stay
    // null in tests that do not create them.
    void TearDown() override {
        ds->Close();
        for (TFIBTransaction *t : {tr, tr2})
            if (t && t->InTransaction())
                t->Rollback();
        if (db2)
            db2->Close();
        db->DropDatabase();
    }
    // Asks the database directly, past the dataset's buffered rows, so a test sees what was really
    // stored.
    QVariant Server(const QString &sql) { return db->QueryValue(sql, 0); }
    // Walks the whole dataset, which fetches all rows and leaves the cursor on the last one. Tests
    // that go on with a particular record have to position themselves again.
    QStringList Column(const char *name) {
        QStringList out;
        for (ds->First(); !ds->Eof(); ds->Next())
            out << ds->FN(QString::fromLatin1(name))->AsString();
        return out;
    }
    TComponent owner{nullptr};
    QTemporaryDir dir;
    // Only db2 and tr2 start as null, since TearDown tests them; SetUp assigns the others.
    TpFIBDatabase *db, *db2 = nullptr;
    TpFIBTransaction *tr, *tr2 = nullptr;
    TpFIBDataSet *ds;
};

} // namespace

TEST_F(FIBOptionsTest, PrepareOptionsShapeTheFields) {
    // Options are set before Open because they decide which field classes are created.
    ds->SetPrepareOptions(TpPrepareOptions{psUseBooleanField, psSQLINT64ToBCD, psUseGuidField, pfSetReadOnlyFields,
                                           psSetEmptyStrToNull});
    ds->Open();
    EXPECT_TRUE(ds->FN(QStringLiteral("FLAG"))->InheritsFrom(TFIBBooleanField::ClassInfo()));
    EXPECT_TRUE(ds->FN(QStringLiteral("FLAG"))->AsBoolean());
    EXPECT_TRUE(ds->FN(QStringLiteral("BIG"))->InheritsFrom(TFIBBCDField::ClassInfo()));
    EXPECT_EQ(ds->FN(QStringLiteral("BIG"))->AsString(), QStringLiteral("9000000000"));
    EXPECT_TRUE(ds->FN(QStringLiteral("UID"))->InheritsFrom(TFIBGuidField::ClassInfo()));
    // TOTAL is computed by the server and cannot be written, while the plain NAME column stays
    // editable.
    EXPECT_TRUE(ds->FN(QStringLiteral("TOTAL"))->ReadOnly());
    EXPECT_FALSE(ds->FN(QStringLiteral("NAME"))->ReadOnly());

    // The generated update leaves the computed column out; booleans, GUIDs and empty texts reach the server.
    const QString guid = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    ds->Edit();
    ds->FN(QStringLiteral("FLAG"))->SetAsBoolean(false);
    // The text form with braces has 38 characters and the column 16 bytes, so the field must
    // convert in both directions.
    ds->FN(QStringLiteral("UID"))->SetAsString(guid);
    ds->FN(QStringLiteral("NAME"))->SetAsString(QString());
    ds->Post();
    EXPECT_EQ(Server(QStringLiteral("SELECT FLAG FROM ITEM WHERE ID = 1")).toInt(), 0);
    // An invalid QVariant means NULL: the empty text was not stored as an empty string.
    EXPECT_FALSE(Server(QStringLiteral("SELECT NAME FROM ITEM WHERE ID = 1")).isValid());
    // Rereads the rows, so the GUID compared next comes from the server and not from the edit
    // buffer.
    ds->FullRefresh();
    EXPECT_EQ(ds->FN(QStringLiteral("UID"))->AsString(), guid);
    EXPECT_DOUBLE_EQ(ds->FN(QStringLiteral("TOTAL"))->AsFloat(), 3.0);
}

TEST_F(FIBOptionsTest, NewRecordsGetTheColumnDefaultsUnlessTheHandlerAppliedOne) {
    ds->SetPrepareOptions(TpPrepareOptions{pfImportDefaultValues});
    QStringList asked;
    // The handler sets QTY to 7 and reports it as applied, so the column's own default of 5 must
    // not overwrite it. For the other fields applied stays untouched and the default goes in.
    ds->OnApplyDefaultValue = [&](TDataSet *, TField *f, bool &applied) {
        asked << f->FieldName();
        if (f->FieldName() == QLatin1String("QTY")) {
            f->SetAsInteger(7);
            applied = true;
        }
    };
    ds->Open();
    ds->Append();
    EXPECT_EQ(ds->FN(QStringLiteral("NAME"))->AsString(), QStringLiteral("new"));
    EXPECT_EQ(ds->FN(QStringLiteral("QTY"))->AsInteger(), 7);
    EXPECT_EQ(ds->FN(QStringLiteral("KEEP_ME"))->AsInteger(), 0);
    EXPECT_TRUE(ds->FN(QStringLiteral("PRICE"))->IsNull());
    // The handler is asked just for the three columns that declare a DEFAULT, in select order;
    // PRICE has none and stays null.
    EXPECT_EQ(asked, (QStringList{"NAME", "QTY", "KEEP_ME"}));
    ds->Cancel();
}

TEST_F(FIBOptionsTest, RecordCountFromTheServerBeforeEverythingIsFetched) {
    ds->SetPrepareOptions(TpPrepareOptions{psAskRecordCount});
    ds->Open();
    // No row has been walked yet, so the 3 has to come from a count on the server. The posted
    // record then raises it to 4.
    EXPECT_EQ(ds->RecordCount(), 3);
    ds->Append();
    ds->FN(QStringLiteral("ID"))->SetAsInteger(4);
    ds->Post();
    EXPECT_EQ(ds->RecordCount(), 4);
    ds->Close();
    // Replaces the count query. Four rows times ten gives 40, a number that counting fetched rows
    // could not produce.
    ds->OnAskRecordCount = [](TFIBCustomDataSet *, QString &sql) {
        sql = QStringLiteral("SELECT COUNT(*) * 10 FROM ITEM");
    };
    ds->Open();
    EXPECT_EQ(ds->RecordCount(), 40);
    ds->Last();
    EXPECT_EQ(ds->RecordCount(), 4); // everything fetched: the rows themselves count
}

TEST_F(FIBOptionsTest, SortingIsKeptAfterPostAndAcrossReopening) {
    ds->SetOptions(ds->Options() + TpFIBDsOptions{poKeepSorting, poPersistentSorting});
    ds->Open();
    ds->SortByField(QStringLiteral("NAME"), true);
    EXPECT_EQ(Column("NAME"), (QStringList{"apple", "fig", "pear"}));
    // The first record in name order is apple. Renamed to zucchini it has to move to position 3,
    // and the cursor must follow it there.
    ds->First();
    ds->Edit();
    ds->FN(QStringLiteral("NAME"))->SetAsString(QStringLiteral("zucchini"));
    ds->Post();
    EXPECT_EQ(ds->FN(QStringLiteral("NAME"))->AsString(), QStringLiteral("zucchini"));
    EXPECT_EQ(ds->RecNo(), 3);
    EXPECT_EQ(Column("NAME"), (QStringList{"fig", "pear", "zucchini"}));
    // The server's order by ID would now give pear, zucchini, fig, so the expected list shows that
    // the sort was applied again on reopening.
    ds->Close();
    ds->Open();
    EXPECT_EQ(Column("NAME"), (QStringList{"fig", "pear", "zucchini"}));
    // Without the options the order is the server's again.
    ds->Close();
    ds->SetOptions(ds->Options() - TpFIBDsOptions{poKeepSorting, poPersistentSorting});
    ds->Open();
    ds->Close();
    ds->Open();
    EXPECT_EQ(Column("ID"), (QStringList{"1", "2", "3"}));
}

TEST_F(FIBOptionsTest, ARecordTheServerKeptOnDeleteStays) {
    ds->SetOptions(ds->Options() + TpFIBDsOptions{poRefreshDeletedRecord});
    // The extra condition makes the delete of a KEEP_ME = 1 row succeed without removing anything,
    // which the dataset can notice only by looking at the record again.
    ds->DeleteSQL()->SetText(QStringLiteral("DELETE FROM ITEM WHERE ID = :OLD_ID AND KEEP_ME = 0"));
    ds->Open();
    ds->SetRecNo(2); // KEEP_ME = 1
    ds->Delete();
    EXPECT_EQ(Column("ID"), (QStringList{"1", "2", "3"}));
    // Column left the cursor on the last row; record 3 is addressed explicitly. Its KEEP_ME is 0,
    // so this time it really goes.
    ds->SetRecNo(3);
    ds->Delete();
    EXPECT_EQ(Column("ID"), (QStringList{"1", "2"}));
    EXPECT_EQ(Server(QStringLiteral("SELECT COUNT(*) FROM ITEM")).toInt(), 2);
}

TEST_F(FIBOptionsTest, ProtectedEditLocksTheRecordOrReportsWhyNot) {
    // Another connection holds an uncommitted change of record 1.
    db2 = new TpFIBDatabase(&owner);
    tr2 = new TpFIBTransaction(&owner);
    db2->SetDBName(db->DBName());
    db2->SetDefaultTransaction(tr2);
    // Both connections run on this one thread, so a lock that waited would never be released. With
    // nowait a conflict fails at once.
    tr2->TRParams()->SetText(QStringLiteral("write\nnowait\nread_committed\nrec_version"));
    db2->Open();
    tr2->StartTransaction();
    db2->Execute(QStringLiteral("UPDATE ITEM SET QTY = 9 WHERE ID = 1"));

    // The edit lock is taken in a transaction of its own, again with nowait, so that Edit reports
    // the conflict on record 1 instead of hanging.
    auto *upd = new TpFIBTransaction(&owner);
    upd->SetDefaultDatabase(db);
    upd->TRParams()->SetText(QStringLiteral("write\nnowait\nread_committed\nrec_version"));
    ds->SetUpdateTransaction(upd);
    ds->SetOptions(ds->Options() + TpFIBDsOptions{poProtectedEdit});
    QList<TLockStatus> reported;
    // Captured by reference, so changing it between the two attempts changes what the handler
    // answers.
    TDataAction answer = daAbort;
    ds->OnLockError = [&](TDataSet *, TLockStatus s, QString &msg, TDataAction &a) {
        reported << s;
        EXPECT_FALSE(msg.isEmpty());
        a = answer;
    };
    ds->Open();
    // daAbort ends the attempt with EAbort and leaves the dataset browsing; daFail below raises a
    // database error for the same conflict.
    EXPECT_THROW(ds->Edit(), EAbort);
    EXPECT_EQ(ds->State(), dsBrowse);
    answer = daFail;
    EXPECT_THROW(ds->Edit(), EDatabaseError);
    EXPECT_EQ(reported, (QList<TLockStatus>{lsDeadLock, lsDeadLock}));
    // A free record locks; the lock keeps the other connection out until this edit ends.
    ds->Next();
    ds->Edit();
    EXPECT_EQ(ds->State(), dsEdit);
    // Record 2 is untouched by the other connection, so only the lock held by this open edit can
    // make the update fail.
    EXPECT_THROW(db2->Execute(QStringLiteral("UPDATE ITEM SET QTY = 9 WHERE ID = 2")), EFIBError);
    ds->Cancel();
    tr2->Rollback();
}

TEST_F(FIBOptionsTest, VisibleRecordNumbersAndFreedHandles) {
    ds->SetOptions(ds->Options() + TpFIBDsOptions{poVisibleRecno, poFreeHandlesAfterClose});
    ds->Open();
    ds->SetFilter(QStringLiteral("ID > 1"));
    ds->SetFiltered(true);
    // The filter hides record 1, so IDs 2 and 3 must be numbered 1 and 2, counting visible rows
    // only.
    ds->First();
    EXPECT_EQ(ds->RecNo(), 1);
    ds->Next();
    EXPECT_EQ(ds->RecNo(), 2);
    ds->Close();
    // With the option set, closing also gives up the prepared select and not just its cursor.
    EXPECT_FALSE(ds->QSelect()->Prepared());
}

TEST_F(FIBOptionsTest, DetailWaitsForTheMasterToRest) {
    // The delay runs on a timer, which needs an application and its event loop.
    EnsureQtApplication();
    db->Execute(QStringLiteral("CREATE TABLE PART (ID INTEGER NOT NULL PRIMARY KEY, ITEM_ID INTEGER)"));
    db->Execute(QStringLiteral("INSERT INTO PART VALUES (10, 1)"));
    db->Execute(QStringLiteral("INSERT INTO PART VALUES (20, 2)"));
    db->Execute(QStringLiteral("INSERT INTO PART VALUES (30, 3)"));
    auto *src = new TDataSource(&owner);
    src->SetDataSet(ds);
    auto *detail = new TpFIBDataSet(&owner);
    detail->SetDatabase(db);
    // The :ID parameter takes its value from the master's current record, so moving the master
    // decides which PART row is shown.
    detail->SelectSQL()->SetText(QStringLiteral("SELECT ID FROM PART WHERE ITEM_ID = :ID"));
    detail->SetDataSource(src);
    detail->SetDetailConditions(TDetailConditions{dcWaitEndMasterScroll});
    detail->SetWaitEndMasterInterval(20);
    ds->Open();
    detail->Open();
    EXPECT_EQ(detail->FN(QStringLiteral("ID"))->AsInteger(), 10);
    // Two moves in quick succession take the master from record 1 to 3. No events are processed in
    // between, so the detail must still show 10.
    ds->Next();
    ds->Next();
    EXPECT_EQ(detail->FN(QStringLiteral("ID"))->AsInteger(), 10); // not yet
    QElapsedTimer t;
    t.start();
    // Stops at the first change or after half a second. Ending on 30 rather than 20 shows that the
    // record passed on the way was never loaded.
    while (t.elapsed() < 500 && detail->FN(QStringLiteral("ID"))->AsInteger() == 10)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(detail->FN(QStringLiteral("ID"))->AsInteger(), 30);
}

TEST_F(FIBOptionsTest, AChangedDetailRefreshesItsMasterRecord) {
    db->Execute(QStringLiteral("CREATE TABLE PART (ID INTEGER NOT NULL PRIMARY KEY, ITEM_ID INTEGER, N INTEGER)"));
    // The trigger changes the master's row on the server behind the dataset's back, so the new QTY
    // can be seen only by rereading that record.
    db->Execute(QStringLiteral("CREATE TRIGGER PART_AU FOR PART AFTER UPDATE AS BEGIN "
                               "UPDATE ITEM SET QTY = QTY + 1 WHERE ID = NEW.ITEM_ID; END"));
    db->Execute(QStringLiteral("INSERT INTO PART VALUES (10, 1, 0)"));
    auto *src = new TDataSource(&owner);
    src->SetDataSet(ds);
    auto *detail = new TpFIBDataSet(&owner);
    detail->SetDatabase(db);
    detail->SetAutoCommit(true);
    detail->SelectSQL()->SetText(QStringLiteral("SELECT ID, ITEM_ID, N FROM PART WHERE ITEM_ID = :ID"));
    detail->SetDataSource(src);
    detail->SetDetailConditions(TDetailConditions{dcForceMasterRefresh});
    ds->Open();
    detail->Open();
    ASSERT_EQ(ds->FN(QStringLiteral("QTY"))->AsInteger(), 2);
    detail->Edit();
    detail->FN(QStringLiteral("N"))->SetAsInteger(1);
    // Posting fires the trigger, QTY goes from 2 to 3, and the master must show it without being
    // refreshed by the test.
    detail->Post();
    EXPECT_EQ(ds->FN(QStringLiteral("QTY"))->AsInteger(), 3);
    // Refreshing the master must neither close the detail nor lose its posted value, although the
    // detail depends on that master record.
    EXPECT_TRUE(detail->Active());
    EXPECT_EQ(detail->FN(QStringLiteral("N"))->AsInteger(), 1);

    // A statement without a cursor lets its handle go when asked to.
    TFIBQuery q(nullptr);
    q.SetDatabase(db);
    q.SetTransaction(tr);
    q.SetOptions(TpFIBQueryOptions{qoFreeHandleAfterExecute});
    q.SQL()->SetText(QStringLiteral("UPDATE PART SET N = 5"));
    // Once executed, the query has no rows left to fetch, so the handle can be released straight
    // away.
    q.ExecQuery();
    EXPECT_FALSE(q.Prepared());
}

TEST_F(FIBOptionsTest, ControlsAndEndOfScrollEvents) {
    EnsureQtApplication();
    QStringList heard;
    ds->OnDisableControls = [&](TObject *) { heard << "off"; };
    ds->OnEnableControls = [&](TObject *) { heard << "on"; };
    ds->OnEndScroll = [&](TObject *) { heard << "rest"; };
    ds->SetWaitEndMasterInterval(20);
    ds->Open();
    // The calls nest: only the first disable and the last enable are reported, so two pairs give
    // one "off" and one "on".
    ds->DisableControls();
    ds->DisableControls();
    ds->EnableControls();
    ds->EnableControls();
    // Two moves within the interval count as one scroll and must produce a single "rest", heard
    // once events are processed.
    ds->Next();
    ds->Next();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 500 && !heard.contains("rest"))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(heard, (QStringList{"off", "on", "rest"}));
}

TEST_F(FIBOptionsTest, TheSelectsOrderKeepsPostedRecordsInPlace) {
    // The column is qualified with its table and sorted downwards; both have to be understood when
    // the sort order is read from the select, since SortByField is never called here.
    ds->SelectSQL()->SetText(QStringLiteral("SELECT ID, NAME FROM ITEM ORDER BY ITEM.NAME DESC"));
    ds->SetPrepareOptions(TpPrepareOptions{psGetOrderInfo});
    ds->SetOptions(ds->Options() + TpFIBDsOptions{poKeepSorting});
    ds->Open();
    EXPECT_EQ(Column("NAME"), (QStringList{"pear", "fig", "apple"}));
    ds->First();
    ds->Insert();
    ds->FN(QStringLiteral("ID"))->SetAsInteger(4);
    ds->FN(QStringLiteral("NAME"))->SetAsString(QStringLiteral("banana"));
    ds->Post();
    // Inserted at the top, banana belongs between fig and apple in descending order, hence
    // position 3.
    EXPECT_EQ(ds->RecNo(), 3);
    EXPECT_EQ(Column("NAME"), (QStringList{"pear", "fig", "banana", "apple"}));
}

TEST_F(FIBOptionsTest, TextBlobsOfAnotherCharacterSetArriveInTheConnections) {
    // The server converts between the column's UTF8 and the connection's WIN1251 both ways.
    db->Execute(QStringLiteral("CREATE TABLE NOTE (ID INTEGER NOT NULL PRIMARY KEY, "
                               "BODY BLOB SUB_TYPE TEXT CHARACTER SET UTF8)"));
    // Replaces the fixture's select before opening, so the dataset works on the new table.
    ds->SelectSQL()->SetText(QStringLiteral("SELECT ID, BODY FROM NOTE"));
    ds->Open();
    const QString text = QStringLiteral("Привет, мир");
    ds->Append();
    ds->FN(QStringLiteral("ID"))->SetAsInteger(1);
    ds->FN(QStringLiteral("BODY"))->SetAsString(text);
    ds->Post();
    // In UTF8 the nine Cyrillic letters take two bytes each and the comma and space one, 20 in
    // all; unconverted WIN1251 would give 11.
    EXPECT_EQ(Server(QStringLiteral("SELECT OCTET_LENGTH(BODY) FROM NOTE")).toInt(), text.toUtf8().size());
    // Reads the blob back both with buffered rows and in one-way mode; the mode is switched while
    // the dataset is closed.
    for (bool uni : {false, true}) {
        ds->Close();
        ds->SetUniDirectional(uni);
        ds->Open();
        EXPECT_EQ(ds->FN(QStringLiteral("BODY"))->AsString(), text);
    }
}

TEST_F(FIBOptionsTest, AutoReWriteSqlsWritesTheGeneratedStatementsAndForgetsThemWithANewSelect) {
    ds->AutoUpdateOptions()->SetAutoReWriteSqls(true);
    ds->Open();
    ds->Edit();
    ds->FN(QStringLiteral("NAME"))->SetAsString(QStringLiteral("plum"));
    // The statements are generated when first needed: this post fills the update and refresh texts
    // and leaves the insert empty.
    ds->Post();
    EXPECT_TRUE(ds->UpdateSQL()->Text().startsWith(QLatin1String("UPDATE ITEM SET")));
    EXPECT_FALSE(ds->UpdateSQL()->Text().contains(QLatin1String("TOTAL"))); // computed
    EXPECT_FALSE(ds->RefreshSQL()->Text().isEmpty());
    EXPECT_TRUE(ds->InsertSQL()->Text().isEmpty()); // not needed yet
    ds->Close();
    // Set by hand before the select changes, because the new select clears the generated texts but
    // must keep one that was written since.
    ds->RefreshSQL()->SetText(QStringLiteral("SELECT ID, NAME FROM ITEM WHERE ID = :ID"));
    ds->SelectSQL()->SetText(QStringLiteral("SELECT ID, NAME FROM ITEM"));
    EXPECT_TRUE(ds->UpdateSQL()->Text().isEmpty());
    EXPECT_EQ(ds->RefreshSQL()->Text().trimmed(), QStringLiteral("SELECT ID, NAME FROM ITEM WHERE ID = :ID"));
}
