// The pack's dataset on a real embedded database: fetching, editing through generated statements, master-detail,
// lookups, sorting and searching.
#include "platform/db/DB.h"
#include "platform/fib/FIBDataSet.h"
#include "platform/fib/FIBDataSetsContainer.h"
#include "platform/fib/pFIBUpdateObject.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs the dataset against a real database that is created for each test and dropped after it.
// SetUp fills it with five customers, where customer n has n orders, and prepares a closed dataset
// that reads the customers by ID. Tests adjust that dataset before opening it, then compare what
// it shows with what separate queries on the database return. The dataset gets no transaction of
// its own: it works through the database's default one, so ending that transaction also closes it.
// TearDown closes the dataset, ends the transaction and drops the file, in that order.
class FIBDataSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = new TpFIBDatabase(&owner);
        tr = new TpFIBTransaction(&owner);
        db->SetDBName(dir.filePath(QStringLiteral("d.fdb")));
        // The dataset is later given only the database and finds its transaction through this
        // default.
        db->SetDefaultTransaction(tr);
        db->CreateDatabase();
        db->Execute(QStringLiteral("CREATE TABLE CUSTOMER (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30), "
                                   "CITY CHAR(10), CREATED TIMESTAMP DEFAULT CURRENT_TIMESTAMP, NOTE BLOB SUB_TYPE 1)"));
        db->Execute(QStringLiteral("CREATE TABLE ORDERS (ID INTEGER NOT NULL PRIMARY KEY, CUSTOMER_ID INTEGER, "
                                   "AMOUNT NUMERIC(12,2))"));
        db->Execute(QStringLiteral("CREATE GENERATOR GEN_CUSTOMER"));
        // By name the order is customers 4, 5, 1, 2, 3, which differs from the ID order, so the
        // sorting tests can tell the two apart.
        const char *names[] = {"Иванов", "Петров", "Сидоров", "Антонов", "Борисов"};
        for (int i = 0; i < 5; ++i) {
            db->Execute(QStringLiteral("INSERT INTO CUSTOMER (ID, NAME, CITY) VALUES (%1, '%2', 'Moscow')")
                            .arg(i + 1)
                            .arg(QString::fromUtf8(names[i])));
            // Customer i + 1 gets i + 1 orders, numbered from ten times its ID. Customer 4 has
            // orders 40 to 43 with amounts 100 to 400.
            for (int k = 0; k <= i; ++k)
                db->Execute(QStringLiteral("INSERT INTO ORDERS VALUES (%1, %2, %3)")
                                .arg((i + 1) * 10 + k)
                                .arg(i + 1)
                                .arg(100 * (k + 1)));
        }
        // The next generated value is 101, well clear of the five fixed IDs; later tests expect
        // exactly that number.
        db->Execute(QStringLiteral("SET GENERATOR GEN_CUSTOMER TO 100"));
        ds = new TpFIBDataSet(&owner);
        ds->SetName(QStringLiteral("Customers"));
        ds->SetDatabase(db);
        ds->SelectSQL()->SetText(QStringLiteral("SELECT ID, NAME, CITY, CREATED, NOTE FROM CUSTOMER ORDER BY ID"));
    }
    void TearDown() override {
        ds->Close();
        // A test may have committed already or never opened anything, so the rollback happens only
        // if a transaction is still running.
        if (tr->InTransaction())
            tr->Rollback();
        db->DropDatabase();
    }
    TComponent owner{nullptr};
    QTemporaryDir dir;
    TpFIBDatabase *db;
    TpFIBTransaction *tr;
    TpFIBDataSet *ds;
};

} // namespace

TEST_F(FIBDataSetTest, OpensFetchesOnDemandAndTrimsChar) {
    ds->Open();
    EXPECT_TRUE(tr->InTransaction()); // poStartTransaction
    ASSERT_EQ(ds->FieldCount(), 5);
    EXPECT_TRUE(ds->FN(QStringLiteral("ID"))->InheritsFrom(TFIBIntegerField::ClassInfo()));
    EXPECT_TRUE(ds->FN(QStringLiteral("NOTE"))->InheritsFrom(TFIBMemoField::ClassInfo()));
    EXPECT_EQ(ds->FN(QStringLiteral("NAME"))->Size(), 30);
    EXPECT_EQ(ds->RecordCount(), 1); // only what was fetched
    EXPECT_EQ(ds->FN(QStringLiteral("NAME"))->AsString(), QStringLiteral("Иванов"));
    // CITY is CHAR(10), which the server pads to ten characters; the field must give the value
    // without the four blanks.
    EXPECT_EQ(ds->FN(QStringLiteral("CITY"))->AsString(), QStringLiteral("Moscow"));
    // Moving to the end forces every row to be fetched, and only then does the local record count
    // reach 5.
    ds->Last();
    EXPECT_EQ(ds->RecordCount(), 5);
    EXPECT_EQ(ds->RecNo(), 5);
    // This count is asked of the server and does not depend on how many rows the dataset has
    // fetched.
    EXPECT_EQ(ds->RecordCountFromSrv(), 5);
    ds->First();
    // Field numbers start at 1, so number 2 is NAME, the second column of the select.
    EXPECT_EQ(ds->FieldByFieldNo(2)->AsString(), QStringLiteral("Иванов"));
    EXPECT_THROW(ds->FieldByName(QStringLiteral("NOPE")), EDatabaseError);
}

TEST_F(FIBDataSetTest, EditInsertDeleteThroughGeneratedStatements) {
    // With these three options an inserted record without an ID takes one from the generator just
    // before it is posted, so the key is known when the row is sent.
    ds->AutoUpdateOptions()->SetGeneratorName(QStringLiteral("GEN_CUSTOMER"));
    ds->AutoUpdateOptions()->SetKeyFields(QStringLiteral("ID"));
    ds->AutoUpdateOptions()->SetWhenGetGenID(wgBeforePost);
    ds->SetAutoCommit(true);
    // The trigger fills CITY only when it is null. The dataset can learn that value only by
    // reading the row again after the insert.
    db->Execute(QStringLiteral("CREATE TRIGGER CUSTOMER_BI FOR CUSTOMER BEFORE INSERT AS BEGIN "
                               "IF (NEW.CITY IS NULL) THEN NEW.CITY = 'Trigger'; END"));
    ds->Open();
    ds->Next();
    ds->Edit();
    ds->FN(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Петров-Водкин"));
    ds->FN(QStringLiteral("NOTE"))->SetAsString(QStringLiteral("длинная заметка"));
    ds->Post();
    EXPECT_EQ(ds->FN(QStringLiteral("NAME"))->AsString(), QStringLiteral("Петров-Водкин"));

    ds->Append();
    ds->FN(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Новый"));
    ds->Post();
    // The generator stood at 100 after SetUp, so the first value drawn is 101.
    EXPECT_EQ(ds->FN(QStringLiteral("ID"))->AsInteger(), 101);
    // Refreshed after posting: what the trigger wrote arrived.
    EXPECT_EQ(ds->FN(QStringLiteral("CITY"))->AsString(), QStringLiteral("Trigger"));
    EXPECT_EQ(ds->RecordCount(), 6);

    // The delete takes effect on the current record, so the cursor is placed on customer 3 first.
    // After it, the cursor stands on the following record, customer 4.
    ds->Locate(QStringLiteral("ID"), 3, {});
    ds->Delete();
    EXPECT_EQ(ds->FN(QStringLiteral("ID"))->AsInteger(), 4);
    tr->Commit();
    EXPECT_FALSE(ds->Active()); // the reading transaction ended

    EXPECT_EQ(db->QueryValueAsStr(QStringLiteral("SELECT NAME FROM CUSTOMER WHERE ID = 2"), 0),
              QStringLiteral("Петров-Водкин"));
    EXPECT_EQ(db->QueryValueAsStr(QStringLiteral("SELECT NOTE FROM CUSTOMER WHERE ID = 2"), 0),
              QStringLiteral("длинная заметка"));
    // Five rows at the start, one added and one deleted.
    EXPECT_EQ(db->QueryValue(QStringLiteral("SELECT COUNT(*) FROM CUSTOMER"), 0).toInt(), 5);
    EXPECT_EQ(db->QueryValue(QStringLiteral("SELECT COUNT(*) FROM CUSTOMER WHERE ID = 3"), 0).toInt(), 0);
}

TEST_F(FIBDataSetTest, PostErrorLeavesTheRecordInEditAndNothingWritten) {
    ds->Open();
    ds->Append();
    ds->FN(QStringLiteral("ID"))->SetAsInteger(1); // duplicate key
    try {
        ds->Post();
        // Reached only if the duplicate key was accepted; without it, a Post that does not throw
        // would pass unnoticed.
        FAIL();
    } catch (const EFIBError &e) {
        EXPECT_EQ(e.SQLCode(), -803);
    }
    // The failed Post must leave the new record open, so the user can correct the key or cancel.
    EXPECT_EQ(ds->State(), dsInsert);
    ds->Cancel();
    EXPECT_EQ(ds->RecordCount(), 5); // appending fetched every row
    // Counted inside the dataset's own transaction, where a half-done insert would be visible.
    EXPECT_EQ(db->QueryValue(QStringLiteral("SELECT COUNT(*) FROM CUSTOMER"), 0, tr).toInt(), 5);
}

TEST_F(FIBDataSetTest, MasterDetailFollowsTheMaster) {
    TDataSource src(&owner);
    src.SetDataSet(ds);
    TpFIBDataSet orders(&owner);
    orders.SetDatabase(db);
    // The parameter has the name of a master field, and its value is taken from the master's
    // current record through the data source.
    orders.SelectSQL()->SetText(QStringLiteral("SELECT ID, AMOUNT FROM ORDERS WHERE CUSTOMER_ID = :ID ORDER BY ID"));
    orders.SetDataSource(&src);
    // With this condition the detail opens together with its master; the test never calls Open on
    // it.
    orders.SetDetailConditions({dcForceOpen});
    ds->Open();
    EXPECT_TRUE(orders.Active());
    orders.Last();
    EXPECT_EQ(orders.RecordCount(), 1);
    // From customer 1 three records on is customer 4. The detail is queried again with that ID and
    // gives four orders, the last with an amount of 400.
    ds->MoveBy(3);
    orders.Last();
    EXPECT_EQ(orders.RecordCount(), 4);
    EXPECT_DOUBLE_EQ(orders.FN(QStringLiteral("AMOUNT"))->AsFloat(), 400.0);
    ds->Close();
    EXPECT_FALSE(orders.Active());
}

TEST_F(FIBDataSetTest, LookupFieldAndSortingAndLocate) {
    TpFIBDataSet orders(&owner);
    orders.SetDatabase(db);
    orders.SelectSQL()->SetText(QStringLiteral("SELECT ID, CUSTOMER_ID, AMOUNT FROM ORDERS ORDER BY ID"));
    orders.FieldDefs(); // fields are made on open; a lookup field needs persistent fields
    auto *id = new TFIBIntegerField(&owner);
    id->SetFieldName(QStringLiteral("ID"));
    id->SetDataSet(&orders);
    auto *cust = new TFIBIntegerField(&owner);
    cust->SetFieldName(QStringLiteral("CUSTOMER_ID"));
    cust->SetDataSet(&orders);
    auto *name = new TStringField(&owner);
    name->SetFieldName(QStringLiteral("CUSTOMER_NAME"));
    // The field has no column in the select. CUSTOMER_ID of the current order is looked up as ID
    // in the customer dataset, and NAME of the row found becomes the value.
    name->SetFieldKind(fkLookup);
    name->SetLookupDataSet(ds);
    name->SetKeyFields(QStringLiteral("CUSTOMER_ID"));
    name->SetLookupKeyFields(QStringLiteral("ID"));
    name->SetLookupResultField(QStringLiteral("NAME"));
    name->SetDataSet(&orders);
    ds->Open();
    orders.Open();
    // Order 42 belongs to customer 4, whose name the lookup field must show.
    orders.Locate(QStringLiteral("ID"), 42, {});
    EXPECT_EQ(name->AsString(), QStringLiteral("Антонов"));

    // Sorting rearranges the fetched rows and puts the cursor on the first of them, which the next
    // line reads without calling First.
    ds->SortByField(QStringLiteral("NAME"), true);
    EXPECT_EQ(ds->FN(QStringLiteral("NAME"))->AsString(), QStringLiteral("Антонов"));
    // The second argument means ascending, so false puts the highest ID first. The searches below
    // run over the order 5, 4, 3, 2, 1.
    ds->SortByField(QStringLiteral("ID"), false);
    EXPECT_EQ(ds->FN(QStringLiteral("ID"))->AsInteger(), 5);
    // Three lower-case letters are enough, because the options allow both a different case and a
    // match on the beginning of the value.
    EXPECT_TRUE(ds->Locate(QStringLiteral("NAME"), QStringLiteral("сид"), {loCaseInsensitive, loPartialKey}));
    EXPECT_EQ(ds->FN(QStringLiteral("ID"))->AsInteger(), 3);
    // The search starts after the current record. Every city is the same, so the next match is
    // simply the neighbour, customer 2, and searching backwards returns to 3.
    EXPECT_TRUE(ds->LocateNext(QStringLiteral("CITY"), QStringLiteral("Moscow"), {}));
    EXPECT_EQ(ds->FN(QStringLiteral("ID"))->AsInteger(), 2);
    EXPECT_TRUE(ds->LocatePrior(QStringLiteral("CITY"), QStringLiteral("Moscow"), {}));
    EXPECT_EQ(ds->FN(QStringLiteral("ID"))->AsInteger(), 3);
    EXPECT_FALSE(ds->Locate(QStringLiteral("NAME"), QStringLiteral("Nobody"), {}));
    // A search that finds nothing must leave the cursor where it was.
    EXPECT_EQ(ds->FN(QStringLiteral("ID"))->AsInteger(), 3);
}

TEST_F(FIBDataSetTest, ParamsClausesAndUnidirectional) {
    ds->SelectSQL()->SetText(QStringLiteral("SELECT ID, NAME FROM CUSTOMER WHERE ID > :MIN_ID ORDER BY ID"));
    EXPECT_EQ(ds->FieldsClause(), QStringLiteral("ID, NAME"));
    EXPECT_EQ(ds->OrderClause(), QStringLiteral("ID"));
    // Only the ORDER BY part of the statement is replaced; the condition and its parameter stay.
    ds->SetOrderClause(QStringLiteral("NAME DESC"));
    ds->Prepare();
    // Customers 3, 4 and 5 pass the condition, and in descending order of name customer 3 comes
    // first.
    ds->ParamByName(QStringLiteral("MIN_ID"))->SetAsInteger(2);
    ds->Open();
    EXPECT_EQ(ds->FN(QStringLiteral("NAME"))->AsString(), QStringLiteral("Сидоров"));
    ds->Close();
    // Switched while the dataset is closed. The parameter keeps its value across the close, so the
    // second opening again gives three rows.
    ds->SetUniDirectional(true);
    ds->Open();
    int n = 0;
    while (!ds->Eof()) {
        ++n;
        ds->Next();
    }
    EXPECT_EQ(n, 3);
    // A one-way dataset goes forward by Next only. Stepping back is refused, and so is the jump to
    // the end.
    EXPECT_THROW(ds->Prior(), EDatabaseError);
    EXPECT_THROW(ds->Last(), EDatabaseError);
}

TEST_F(FIBDataSetTest, CachedUpdatesWaitForApply) {
    // From here on Post and Delete only record the changes, until ApplyUpdates sends them or
    // CancelUpdates drops them.
    ds->SetCachedUpdates(true);
    ds->Open();
    ds->Edit();
    ds->FN(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Cached"));
    ds->Post();
    ds->Next();
    ds->Delete();
    ds->Append();
    ds->FN(QStringLiteral("ID"))->SetAsInteger(50);
    ds->FN(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Fifty"));
    ds->Post();
    EXPECT_TRUE(ds->UpdatesPending());
    // Nothing reached the server yet.
    EXPECT_EQ(db->QueryValueAsStr(QStringLiteral("SELECT NAME FROM CUSTOMER WHERE ID = 1"), 0), QStringLiteral("Иванов"));
    EXPECT_EQ(ds->RecordCount(), 6); // the deleted row stays in the cache, hidden
    // RecordCount still includes the deleted row, but walking from the first record to the last
    // skips it: five rows, less one deleted, plus one added.
    ds->First();
    int visible = 0;
    while (!ds->Eof()) {
        ++visible;
        ds->Next();
    }
    EXPECT_EQ(visible, 5);

    // Undoes the change, the deletion and the insertion together, so the second half starts from
    // the original rows.
    ds->CancelUpdates();
    EXPECT_FALSE(ds->UpdatesPending());
    ds->First();
    EXPECT_EQ(ds->FN(QStringLiteral("NAME"))->AsString(), QStringLiteral("Иванов"));

    ds->Edit();
    ds->FN(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Applied"));
    ds->Post();
    ds->Next();
    ds->Delete();
    // Sends the recorded change and deletion to the server, after which nothing is pending. The
    // dataset does not commit here by itself, so the test does.
    ds->ApplyUpdates();
    EXPECT_FALSE(ds->UpdatesPending());
    tr->Commit();
    EXPECT_EQ(db->QueryValueAsStr(QStringLiteral("SELECT NAME FROM CUSTOMER WHERE ID = 1"), 0),
              QStringLiteral("Applied"));
    EXPECT_EQ(db->QueryValue(QStringLiteral("SELECT COUNT(*) FROM CUSTOMER WHERE ID = 2"), 0).toInt(), 0);
}

TEST_F(FIBDataSetTest, ConditionsNarrowTheSelect) {
    // The third argument switches a condition on. The two active ones are joined by AND and leave
    // customers 3 and 4; the third is kept but has no effect.
    ds->Conditions()->AddCondition(QStringLiteral("Big"), QStringLiteral("ID > 2"), true);
    ds->Conditions()->AddCondition(QStringLiteral("NotFive"), QStringLiteral("ID <> 5"), true);
    ds->Conditions()->AddCondition(QStringLiteral("Off"), QStringLiteral("ID = 1"), false);
    ds->Open();
    // Applying to an open dataset runs the changed select again and leaves the dataset open.
    ds->Conditions()->Apply();
    EXPECT_TRUE(ds->Conditions()->Applied());
    EXPECT_TRUE(ds->Active());
    ds->Last();
    EXPECT_EQ(ds->RecordCount(), 2);
    // The conditions must go ahead of the ORDER BY, which has to come through unchanged.
    EXPECT_EQ(ds->OrderClause(), QStringLiteral("ID"));
    // Conditions are found by name without regard to case. The new text takes effect only with the
    // next Apply, which leaves customer 4 alone.
    ds->Conditions()->ByName(QStringLiteral("big"))->SetValue(QStringLiteral("ID > 3"));
    ds->Conditions()->Apply();
    ds->Last();
    EXPECT_EQ(ds->RecordCount(), 1);
    ds->Conditions()->CancelApply();
    ds->Last();
    EXPECT_EQ(ds->RecordCount(), 5);
    // Both ways of reaching the select must lead to the same list object, not to a copy.
    EXPECT_EQ(ds->SQLs()->SelectSQL(), ds->SelectSQL());
}

TEST_F(FIBDataSetTest, UpdateObjectsAndFiles) {
    db->Execute(QStringLiteral("CREATE TABLE LOG (ID INTEGER, OLD_NAME VARCHAR(30))"));
    TpFIBUpdateObject log(&owner);
    // The OLD_ prefix asks for the value of NAME before the edit, while :ID takes the field of
    // that name.
    log.SQL()->SetText(QStringLiteral("INSERT INTO LOG VALUES (:ID, :OLD_NAME)"));
    // Ties the extra statement to edits, so it runs beside the dataset's own update when a changed
    // record is posted.
    log.SetKindUpdate(ukModify);
    log.SetDataSet(ds);
    ds->Open();
    ds->Edit();
    ds->FN(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Changed"));
    ds->Post();
    EXPECT_EQ(db->QueryValueAsStr(QStringLiteral("SELECT OLD_NAME FROM LOG WHERE ID = 1"), 0),
              QStringLiteral("Иванов"));

    const QString file = dir.filePath(QStringLiteral("rows.bin"));
    // The file takes all five rows, with the changed name among them, which the count and the last
    // record confirm after loading.
    ds->SaveToFile(file);
    ds->Close();
    ds->Open();
    ds->LoadFromFile(file);
    EXPECT_EQ(ds->RecordCount(), 5);
    EXPECT_EQ(ds->FN(QStringLiteral("NAME"))->AsString(), QStringLiteral("Changed"));
    ds->Last();
    EXPECT_EQ(ds->FN(QStringLiteral("NAME"))->AsString(), QStringLiteral("Борисов"));
    EXPECT_THROW(ds->LoadFromFile(dir.filePath(QStringLiteral("none.bin"))), EFOpenError);
}

// The catalogue queries of the designer's dialogs, as they are written there; names come back trimmed.
TEST_F(FIBDataSetTest, SystemTableQueriesGiveTrimmedNames) {
    db->Execute(QStringLiteral("CREATE PROCEDURE GET_TOTAL (CUST INTEGER) RETURNS (TOTAL NUMERIC(12,2)) AS "
                               "BEGIN SELECT SUM(AMOUNT) FROM ORDERS WHERE CUSTOMER_ID = :CUST INTO :TOTAL; END"));
    // Runs a select in a dataset of its own and returns its first column as text, row by row. The
    // parameter is optional; leaving its name empty skips binding.
    auto column = [&](const QString &sql, const QString &param = QString(), const QVariant &value = QVariant()) {
        TpFIBDataSet q(&owner);
        q.SetDatabase(db);
        q.SelectSQL()->SetText(sql);
        if (!param.isEmpty()) {
            // Parameters exist only once the statement is prepared, so this comes before the value
            // is set.
            q.Prepare();
            q.ParamByName(param)->SetValue(value);
        }
        q.Open();
        QStringList out;
        while (!q.Eof()) {
            out << q.Fields()[0]->AsString();
            q.Next();
        }
        q.Close();
        return out;
    };
    // The lists are compared exactly, so a name still padded with blanks would fail. The system
    // flag may be null or zero for a user's own generator, hence both conditions.
    EXPECT_EQ(column(QStringLiteral("SELECT RDB$GENERATOR_NAME from RDB$GENERATORS WHERE (RDB$SYSTEM_FLAG IS NULL) "
                                    "OR ((RDB$SYSTEM_FLAG = 0))")),
              QStringList{QStringLiteral("GEN_CUSTOMER")});
    EXPECT_EQ(column(QStringLiteral("select rdb$procedure_name from rdb$procedures")),
              QStringList{QStringLiteral("GET_TOTAL")});
    // The blank before the line break and the mixed case belong to the query under test and are
    // kept on purpose, as the parser has to cope with them.
    EXPECT_EQ(column(QStringLiteral("select RDB$RELATION_NAME\nfrom RDB$RELATIONS \nwhere (RDB$SYSTEM_FLAG = 0) AND\n"
                                    "(RDB$VIEW_BLR is NULL)\norder by RDB$RELATION_NAME")),
              (QStringList{QStringLiteral("CUSTOMER"), QStringLiteral("ORDERS")}));
    EXPECT_EQ(column(QStringLiteral("select RDB$FIELD_NAME from rdb$relation_fields\nwhere RDB$RELATION_NAME = :rName\n"
                                    "order by RDB$FIELD_NAME"),
                     QStringLiteral("rName"), QStringLiteral("ORDERS")),
              (QStringList{QStringLiteral("AMOUNT"), QStringLiteral("CUSTOMER_ID"), QStringLiteral("ID")}));
    QStringList params = column(QStringLiteral("select rdb$parameter_name,\n       rdb$parameter_type\n"
                                               "from rdb$procedure_parameters\nwhere rdb$procedure_name = :ProcName"),
                                QStringLiteral("ProcName"), QStringLiteral("GET_TOTAL"));
    params.sort(); // the query names no order
    EXPECT_EQ(params, (QStringList{QStringLiteral("CUST"), QStringLiteral("TOTAL")}));
}

TEST_F(FIBDataSetTest, UpdateAndFetchEvents) {
    QStringList log;
    // Called before each change is sent. The log uses the numeric kinds, in which 2 is a delete, 1
    // an insert and 0 an edit.
    ds->OnUpdateRecord = [&](TDataSet *, TUpdateKind kind, TFIBUpdateAction &action) {
        log << QStringLiteral("update:%1").arg(int(kind));
        if (kind == ukDelete)
            action = uaSkip; // the handler keeps the row on the server
    };
    ds->OnUpdateError = [&](TDataSet *, EFIBError *e, TUpdateKind, TFIBUpdateAction &action) {
        log << QStringLiteral("error:%1").arg(e->SQLCode());
        // Skipping makes the failed insert end quietly, so Post below does not throw.
        action = uaSkip;
    };
    ds->AfterUpdateRecord = [&](TFIBCustomDataSet *, TUpdateKind kind, bool &) {
        log << QStringLiteral("after:%1").arg(int(kind));
    };
    int fetched = 0;
    ds->AfterFetchRecord = [&](TFIBQuery *, Integer, bool &) { ++fetched; };
    ds->TransactionEnding = [&](TObject *) { log << QStringLiteral("ending"); };
    ds->Open();
    ds->Last();
    // Counts rows as they are fetched; going to the last record brings in all five.
    EXPECT_EQ(fetched, 5);
    ds->Delete();
    // The handler skipped the delete, so the row is gone from the dataset but not from the table.
    EXPECT_EQ(db->QueryValue(QStringLiteral("SELECT COUNT(*) FROM CUSTOMER"), 0).toInt(), 5);
    ds->Append();
    ds->FN(QStringLiteral("ID"))->SetAsInteger(1); // duplicate: the error handler skips it
    ds->Post();
    ds->Edit();
    ds->FN(QStringLiteral("NAME"))->SetAsString(QStringLiteral("X"));
    ds->Post();
    tr->Commit();
    // The delete was skipped and the insert failed, so neither has an "after" entry. Only the edit
    // runs through, and the commit adds the last entry.
    EXPECT_EQ(log, (QStringList{QStringLiteral("update:2"), QStringLiteral("update:1"), QStringLiteral("error:-803"),
                                QStringLiteral("update:0"), QStringLiteral("after:0"), QStringLiteral("ending")}));
}

TEST_F(FIBDataSetTest, ContainerHearsEventsOfItsDataSetsAndPassesThemToItsMaster) {
    auto *master = new TDataSetsContainer(&owner);
    auto *box = new TDataSetsContainer(&owner);
    box->SetMasterContainer(master);
    // The master is already above this container, so the reverse link would make a circle in which
    // events never stop being passed on.
    EXPECT_THROW(master->SetMasterContainer(box), EComponentError);
    QStringList heard, masterHeard;
    box->OnDataSetEvent = [&](TObject *, TKindDataSetEvent k, TDataSet *d) {
        heard << d->Name() + ":" + QString::number(int(k));
    };
    master->OnDataSetEvent = [&](TObject *, TKindDataSetEvent k, TDataSet *) { masterHeard << QString::number(int(k)); };
    bool ownFirst = false;
    // Tests the order of calls: when the dataset's own handler runs, the container must not yet
    // have logged event 1 for it.
    ds->AfterOpen = [&](TDataSet *) { ownFirst = heard.isEmpty() || !heard.contains("Customers:1"); };
    ds->SetContainer(box);
    ASSERT_EQ(box->DataSetCount(), 1);
    ds->Open();
    EXPECT_TRUE(ownFirst);
    // Only the first three events are compared, since opening may raise more. The master must have
    // received as many as the container itself.
    EXPECT_EQ(heard.mid(0, 3), (QStringList{"Customers:" + QString::number(deBeforeOpen),
                                             "Customers:" + QString::number(deAfterOpen),
                                             "Customers:" + QString::number(deAfterScroll)}));
    EXPECT_EQ(masterHeard.size(), heard.size());
    heard.clear();
    // An inactive container passes nothing on although the dataset stays attached, and it works
    // again once switched back.
    box->SetActive(false);
    ds->Next();
    EXPECT_TRUE(heard.isEmpty());
    box->SetActive(true);

    // Errors: the container may retry or abort what the dataset's own handler left to fail.
    ds->SetAutoCommit(true);
    int errors = 0;
    box->OnDataSetError = [&](TObject *, TKindDataSetError k, TDataSet *, EDatabaseError *, TDataAction &a) {
        EXPECT_EQ(k, deOnPostError);
        ++errors;
        // Abort turns the database error into EAbort, so the caller of Post sees an exception that
        // normally shows no message.
        a = daAbort;
    };
    ds->Edit();
    // NAME holds 30 characters, so 40 make the post fail.
    ds->FN(QStringLiteral("NAME"))->SetAsString(QString(40, u'x')); // longer than the column
    EXPECT_THROW(ds->Post(), EAbort);
    EXPECT_EQ(errors, 1);
    // The failed Post left the record in edit, and this ends it before the container is used
    // further.
    ds->Cancel();

    // User events reach every attached dataset in turn.
    auto *other = new TpFIBDataSet(&owner);
    other->SetName(QStringLiteral("Other"));
    other->SetContainer(box);
    QString info = QStringLiteral(">");
    box->OnUserEvent = [](TObject *, TDataSet *d, const QString &name, QString &inf) { inf += d->Name() + name; };
    // The text is passed by reference from one dataset to the next, so each call adds to what the
    // previous one left. Starting from ">", it becomes ">Customers!" and then ">Customers!Other!".
    box->NotifyDataSets(nullptr, QStringLiteral("!"), info);
    EXPECT_EQ(info, QStringLiteral(">Customers!Other!"));
    // A dataset that is destroyed must take itself off the container's list, and a destroyed
    // container must clear the pointer in its datasets. Without that, the next move of the cursor
    // would call into freed memory.
    delete other;
    EXPECT_EQ(box->DataSetCount(), 1);
    delete box;
    EXPECT_EQ(ds->Container(), nullptr);
    ds->Next(); // no container left to call
}

TEST_F(FIBDataSetTest, SortingAsksTheCompareHandlerOfTheDataSetThenOfTheContainer) {
    auto *box = new TDataSetsContainer(&owner);
    ds->SetContainer(box);
    // Longer names first, then nothing: a stable sort keeps the ID order among equals.
    box->OnCompareFieldValues = [](TDataSet *, TField *, const Variant &a, const Variant &b) -> Integer {
        // Negative when the first name is longer, which places it first: 6 - 7 gives -1. Customers
        // 3, 4 and 5 have seven letters, 1 and 2 have six.
        return Integer(VarToStr(b).size()) - Integer(VarToStr(a).size());
    };
    ds->Open();
    ds->SortByField(QStringLiteral("NAME"), true);
    QStringList order;
    for (ds->First(); !ds->Eof(); ds->Next())
        order << ds->FN(QStringLiteral("ID"))->AsString();
    EXPECT_EQ(order, (QStringList{"3", "4", "5", "1", "2"}));
    // The container's handler is still attached, but the dataset's own one is asked first and
    // decides. By length alone the order would stay 3, 4, 5, 1, 2.
    ds->OnCompareFieldValues = [](TField *, const Variant &a, const Variant &b) -> Integer {
        return VarToStr(b).compare(VarToStr(a)); // descending by text
    };
    ds->SortByField(QStringLiteral("NAME"), true);
    ds->First();
    EXPECT_EQ(ds->FN(QStringLiteral("NAME"))->AsString(), QStringLiteral("Сидоров"));
}

TEST_F(FIBDataSetTest, FilterTextWorksOnThePackDataSet) {
    ds->Open();
    // The star at the end matches any rest, so the first part finds customer 2 and the second adds
    // customer 5.
    ds->SetFilter(QStringLiteral("NAME = 'П*' OR ID > 4"));
    ds->SetFiltered(true);
    QStringList ids;
    for (ds->First(); !ds->Eof(); ds->Next())
        ids << ds->FN(QStringLiteral("ID"))->AsString();
    EXPECT_EQ(ids, (QStringList{"2", "5"}));
    // The filter is off for the next search. FindFirst and FindLast use the filter text all the
    // same, without hiding the other rows.
    ds->SetFiltered(false);
    // SetUp gives no customer a note, so only the ID narrows the result, to customers 3 to 5.
    ds->SetFilter(QStringLiteral("CITY = 'Moscow' AND NOTE IS NULL AND ID >= 3"));
    ASSERT_TRUE(ds->FindFirst());
    EXPECT_EQ(ds->FN(QStringLiteral("ID"))->AsInteger(), 3);
    ASSERT_TRUE(ds->FindLast());
    EXPECT_EQ(ds->FN(QStringLiteral("ID"))->AsInteger(), 5);
}

// A key a trigger gives is known after the insert, so a later edit of that record reaches the server; an update or
// delete that meets no row is an error and the record stays as the user left it.
TEST_F(FIBDataSetTest, TriggerKeyIsReadBackAndAnUpdateOfNoRowFails) {
    // The dataset sends the new record without a key and the trigger draws 101 from the generator.
    // The dataset has to read that value back, or the next update would have no key to find the
    // row by.
    db->Execute(QStringLiteral("CREATE TRIGGER CUSTOMER_ID FOR CUSTOMER BEFORE INSERT AS BEGIN "
                               "IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(GEN_CUSTOMER, 1); END"));
    ds->SetAutoCommit(true);
    ds->Open();
    ds->Append();
    ds->FN(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Новый"));
    ds->Post();
    EXPECT_EQ(ds->FN(QStringLiteral("ID"))->AsInteger(), 101);
    ds->Edit();
    ds->FN(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Исправленный"));
    ds->Post();
    EXPECT_EQ(db->QueryValueAsStr(QStringLiteral("SELECT NAME FROM CUSTOMER WHERE ID = 101"), 0),
              QStringLiteral("Исправленный"));

    // The record goes behind the dataset's back.
    db->Execute(QStringLiteral("DELETE FROM CUSTOMER WHERE ID = 101"));
    ds->Edit();
    ds->FN(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Потерянный"));
    // The update names a key that no row has any more. The server does not treat that as an error,
    // so the dataset itself must notice that no row was touched.
    EXPECT_THROW(ds->Post(), EFIBError);
    EXPECT_EQ(ds->State(), dsEdit);
    EXPECT_EQ(ds->FN(QStringLiteral("NAME"))->AsString(), QStringLiteral("Потерянный"));
    // Ends the edit, so that the delete is tried from a plain browsing state. It meets the same
    // missing row and must fail as well.
    ds->Cancel();
    EXPECT_THROW(ds->Delete(), EFIBError);
    EXPECT_EQ(ds->FN(QStringLiteral("ID"))->AsInteger(), 101) << "the record stays";
}
