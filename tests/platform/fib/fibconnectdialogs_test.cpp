// The connection editor and the transaction editor: parameter lines split and merged back without disturbing what
// was not edited, OK writing and Cancel keeping, "Test" against a real database file, and the isolation kinds.
#include "platform/fib/FIBDatabase.h"
#include "platform/fib/FIBDesignDialogs.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/DialogsCommon.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/platform/vcl/ShownDialog.h"

#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>

namespace {

// Tests the two design-time editors at three levels. The split and merge functions are called on
// plain line lists, the dialogs are driven through their own controls, and real database files
// back the connection and transaction checks. A dialog test first hands WhenShown a callback, then
// calls EditDatabaseConnection or EditTransactionParams, whose dialog the callback fills in and
// closes. The returned bool and the component's state are compared afterwards. Expected lists are
// built with this helper.
QStringList L(std::initializer_list<const char *> Lines) {
    QStringList l;
    for (const char *s : Lines)
        l << QString::fromUtf8(s);
    return l;
}

TEST(FIBConnectSettings, LinesSplitIntoTheNamedParametersAndMergeBackInPlace) {
    // Password stands here twice in different case and the user name carries the isc_dpb_ prefix,
    // so a match has to ignore both case and prefix.
    const QStringList old = L({"isc_dpb_user_name=SYSDBA", "lc_ctype=WIN1251", "num_buffers=90", "PASSWORD=one",
                               "password=masterkey", "sql_dialect=3"});
    const TFIBConnectSettings s = FIBConnectSettingsOf(QStringLiteral("/db/a.fdb"), old, 1);
    EXPECT_EQ(s.DBName, QStringLiteral("/db/a.fdb"));
    // The dialect comes from the third argument. The sql_dialect=3 line does not override it and
    // stays among the other lines.
    EXPECT_EQ(s.SQLDialect, 1);
    EXPECT_EQ(s.UserName, QStringLiteral("SYSDBA"));
    // The later of two lines counts, as the connection reads them.
    EXPECT_EQ(s.Password, QStringLiteral("masterkey"));
    EXPECT_EQ(s.CharSet, QStringLiteral("WIN1251"));
    EXPECT_TRUE(s.RoleName.isEmpty());
    EXPECT_EQ(s.Other, L({"num_buffers=90", "sql_dialect=3"}));

    struct Case {
        const char *What;
        std::function<void(TFIBConnectSettings &)> Edit;
        QStringList Want;
    };
    // Once anything changes, the other lines are written as one block where the first of them
    // stood, so sql_dialect=3 moves up next to num_buffers=90. The two password lines shrink to
    // one, which takes the spelling of the first, PASSWORD, and the value of the last, masterkey.
    // With no change at all, even the duplicate survives.
    const std::vector<Case> cases = {
        {"nothing changed gives the lines back as written", [](TFIBConnectSettings &) {}, old},
        {"a changed value keeps its line and its spelling",
         [](TFIBConnectSettings &e) { e.UserName = QStringLiteral("ANNA"); },
         L({"isc_dpb_user_name=ANNA", "lc_ctype=WIN1251", "num_buffers=90", "sql_dialect=3", "PASSWORD=masterkey"})},
        {"an emptied value loses its lines, a new one is added at the end",
         [](TFIBConnectSettings &e) {
             // Clearing the value has to remove both password lines; if one stayed, the connection
             // would still read a password from it.
             e.Password.clear();
             e.RoleName = QStringLiteral("CLERK");
         },
         L({"isc_dpb_user_name=SYSDBA", "lc_ctype=WIN1251", "num_buffers=90", "sql_dialect=3", "sql_role_name=CLERK"})},
        {"the other lines take the place of the old ones",
         [](TFIBConnectSettings &e) {
             // The empty line is dropped in the merge, so one line takes the place of the former
             // two.
             e.Other = L({"", "sql_dialect=1"});
         },
         L({"isc_dpb_user_name=SYSDBA", "lc_ctype=WIN1251", "sql_dialect=1", "PASSWORD=masterkey"})},
    };
    for (const Case &c : cases) {
        // Each case edits its own copy of the split settings, so no edit leaks into the next case.
        TFIBConnectSettings e = s;
        c.Edit(e);
        EXPECT_EQ(FIBMergeDBParams(old, e), c.Want) << c.What;
    }
    // From nothing: the named parameters in a fixed order, then the rest.
    TFIBConnectSettings fresh;
    fresh.UserName = QStringLiteral("SYSDBA");
    fresh.CharSet = QStringLiteral("UTF8");
    fresh.Other = L({"num_buffers=75"});
    // With no old line to copy the spelling from, the plain name without a prefix is written. The
    // empty password and role give no line.
    EXPECT_EQ(FIBMergeDBParams(QStringList(), fresh), L({"user_name=SYSDBA", "lc_ctype=UTF8", "num_buffers=75"}));
}

// Gives each test a named but unconnected database component with known settings, and a temporary
// directory for real files. Tests that create a file add its path to the list that TearDown drops.
class FIBConnectionDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs its application object before any widget can be made, so this comes ahead of
        // all dialog work.
        EnsureQtApplication();
        db = new TpFIBDatabase(&owner);
        db->SetName(QStringLiteral("Database1"));
        // No file of this name is created. The dialog tests need only the text, and a test that
        // wants a connection makes its own file.
        db->SetDBName(dir.filePath(QStringLiteral("old.fdb")));
        db->DBParams()->SetText(QStringLiteral("user_name=SYSDBA\npassword=Secr3tPw\nlc_ctype=WIN1251"));
    }
    // Joins the three things that OK may write, name, dialect and parameter lines, into one
    // string, so a single comparison before and after shows whether any of them moved.
    QString State() const {
        return QStringLiteral("%1|%2|%3")
            .arg(db->DBName())
            .arg(db->SQLDialect())
            .arg(db->DBParams()->ToStringList().join(QLatin1Char(',')));
    }
    // A database file made here; the returned name connects as SYSDBA.
    QString MakeDatabase(const QString &File) {
        // This local hides the fixture's list of the same name, so the path is not registered
        // here. The caller adds the returned name to the list itself, or TearDown will not drop
        // the file.
        TFIBDatabase made(nullptr);
        made.SetDBName(dir.filePath(File));
        made.DBParams()->Add(QStringLiteral("user_name=SYSDBA"));
        made.CreateDatabase();
        made.Close();
        return made.DBName();
    }
    // Dropping needs an open connection, so each file gets a short-lived one. This runs before the
    // fixture's members are destroyed, while the temporary directory still exists.
    void TearDown() override {
        for (const QString &name : made) {
            TFIBDatabase d(nullptr);
            d.SetDBName(name);
            d.DBParams()->Add(QStringLiteral("user_name=SYSDBA"));
            d.Open();
            d.DropDatabase();
        }
    }
    TComponent owner{nullptr};
    QTemporaryDir dir;
    TpFIBDatabase *db = nullptr;
    QStringList made;
};

// Runs the editor five times on one component. The first four rounds must leave State as it was,
// which lets the last one start from the same settings.
TEST_F(FIBConnectionDialogTest, ShowsTheSettingsOkWritesThemCancelAndRefusalsKeepThem) {
    // Collects the text and type of the message boxes raised by the dialogs, to be checked after
    // the dialog has closed.
    TBoxes boxes;
    const QString before = State();
    using F = TFIBDatabaseEditForm;
    // Cancel after edits changes nothing.
    WhenShown<F>([](F *d) {
        EXPECT_EQ(d->Caption(), QStringLiteral("Database1 - Connection Editor"));
        EXPECT_EQ(d->UserNameEdit->Text(), QStringLiteral("SYSDBA"));
        EXPECT_EQ(d->PasswordEdit->Text(), QStringLiteral("Secr3tPw"));
        EXPECT_EQ(d->PasswordEdit->PasswordChar(), QChar(u'*'));
        // The password is a named parameter, so it belongs in its masked box only and must not
        // show up in clear text in the memo.
        EXPECT_FALSE(d->ParamsMemo->Lines()->Text().contains(QStringLiteral("Secr3tPw")));
        EXPECT_EQ(d->CharSetCombo->Text(), QStringLiteral("WIN1251"));
        // Picked in the list, so the open list shows it.
        EXPECT_EQ(d->CharSetCombo->ItemIndex(), d->CharSetCombo->Items()->IndexOf(QStringLiteral("WIN1251")));
        EXPECT_GE(d->CharSetCombo->Items()->IndexOf(QStringLiteral("UTF8")), 0);
        // SetUp sets no dialect, so this is the component's own default.
        EXPECT_EQ(d->DialectCombo->Text(), QStringLiteral("3"));
        d->UserNameEdit->SetText(QStringLiteral("ANNA"));
        d->DBNameEdit->SetText(QStringLiteral("/elsewhere.fdb"));
        d->CancelButton->Click();
    });
    EXPECT_FALSE(EditDatabaseConnection(db));
    EXPECT_EQ(State(), before);

    // A line the connection cannot read keeps the dialog open, and its message shows no value.
    bool refused = false;
    WhenShown<F>(
        [](F *d) {
            // A misspelt name is not recognised as the password, so its value is not masked by the
            // dialog. The error text may name the parameter but must not repeat what follows the
            // equals sign.
            d->ParamsMemo->Lines()->SetText(QStringLiteral("passwrd=Secr3tPw"));
            d->OKButton->Click();
        },
        &refused);
    EXPECT_FALSE(EditDatabaseConnection(db));
    EXPECT_TRUE(refused);
    EXPECT_EQ(State(), before);
    // An assertion rather than an expectation, since the next lines index the first text.
    ASSERT_EQ(boxes.Texts.size(), 1u);
    EXPECT_TRUE(boxes.Texts[0].contains(QStringLiteral("passwrd"))) << boxes.Texts[0].toStdString();
    EXPECT_FALSE(boxes.Texts[0].contains(QStringLiteral("Secr3tPw")));

    // OK without a change reports none.
    WhenShown<F>([](F *d) { d->OKButton->Click(); });
    // The result means that something was changed, not that OK was pressed.
    EXPECT_FALSE(EditDatabaseConnection(db));
    EXPECT_EQ(State(), before);

    // OK writes the name, the dialect and the lines; a named parameter typed among the others wins over its box.
    WhenShown<F>([](F *d) {
        // The blanks on both sides are expected to be trimmed before the name is stored.
        d->DBNameEdit->SetText(QStringLiteral("  /data/new.fdb "));
        d->UserNameEdit->SetText(QStringLiteral("ANNA"));
        d->PasswordEdit->SetText(QString());
        d->RoleEdit->SetText(QStringLiteral("CLERK"));
        d->CharSetCombo->SetText(QStringLiteral("WIN1252"));
        d->DialectCombo->SetItemIndex(0);
        // The memo repeats two settings that also have a box. For the character set they disagree,
        // WIN1252 in the box and UTF8 here, and UTF8 must come out.
        d->ParamsMemo->Lines()->SetText(QStringLiteral("sql_dialect=1\nlc_ctype=UTF8\n"));
        d->OKButton->Click();
    });
    EXPECT_TRUE(EditDatabaseConnection(db));
    // From the old lines, user_name keeps its place with the new value, the emptied password
    // disappears and lc_ctype takes the memo's value. The new role follows, and the memo's own
    // sql_dialect line comes last.
    EXPECT_EQ(State(),
              QStringLiteral("/data/new.fdb|1|user_name=ANNA,lc_ctype=UTF8,sql_role_name=CLERK,sql_dialect=1"));
    EXPECT_EQ(db->ConnectParams()->CharSet(), QStringLiteral("UTF8"));
}

TEST_F(FIBConnectionDialogTest, TestConnectsToTheFileOrSaysTheServersErrorNeverThePassword) {
    const QString good = MakeDatabase(QStringLiteral("good.fdb"));
    made << good;
    // Only a path; no file is created there, so connecting to it must fail.
    const QString missing = dir.filePath(QStringLiteral("missing.fdb"));
    // What the server says about the missing file, straight from a connection attempt.
    QString serverSays;
    {
        TFIBDatabase d(nullptr);
        d.SetDBName(missing);
        d.DBParams()->Add(QStringLiteral("user_name=SYSDBA"));
        // The expected text is taken from a live failure instead of being written out, so the test
        // does not depend on the server's wording.
        try {
            d.Open();
        } catch (const Exception &e) {
            serverSays = e.Message();
        }
    }
    // Every string contains the empty string, so without this stop the check for the missing file
    // could pass without proving anything.
    ASSERT_FALSE(serverSays.isEmpty());

    TBoxes boxes;
    const QString before = State();
    struct Case {
        QString File, Lines;
        bool Works;
        QString Says;
    };
    // The third case uses the good file with an unreadable line, so the failure can come only from
    // the parameters. The fourth has no name at all and must be answered without quoting an empty
    // one.
    const std::vector<Case> cases = {
        {good, QString(), true, QStringLiteral("successfully")},
        {missing, QString(), false, serverSays},
        {good, QStringLiteral("passwrd=Secr3tPw"), false, QStringLiteral("Unknown connection parameter: passwrd")},
        {QString(), QString(), false, QStringLiteral("Database name is missing")},
    };
    for (const Case &c : cases) {
        // Cleared for each case, so that the count of one below refers to this case's box alone.
        boxes.Texts.clear();
        boxes.Types.clear();
        using F = TFIBDatabaseEditForm;
        WhenShown<F>([&](F *d) {
            d->DBNameEdit->SetText(c.File);
            d->ParamsMemo->Lines()->SetText(c.Lines);
            // Test leaves the dialog open, so Cancel has to follow to end it. That is also why the
            // edit call reports false in every case.
            d->TestButton->Click();
            d->CancelButton->Click();
        });
        EXPECT_FALSE(EditDatabaseConnection(db));
        ASSERT_EQ(boxes.Texts.size(), 1u) << c.File.toStdString();
        EXPECT_EQ(boxes.Types[0], c.Works ? mtInformation : mtError) << boxes.Texts[0].toStdString();
        EXPECT_TRUE(boxes.Texts[0].contains(c.Says)) << boxes.Texts[0].toStdString();
        // A missing name is said as it is, not as a failed connection to "".
        EXPECT_EQ(boxes.Texts[0].contains(QStringLiteral("\"\"")), false) << boxes.Texts[0].toStdString();
        EXPECT_FALSE(boxes.Texts[0].contains(QStringLiteral("Secr3tPw"))) << boxes.Texts[0].toStdString();
        // The same settings are tried without the dialog. FIBTestConnection returns an empty text
        // on success and the error otherwise, so emptiness must agree with Works.
        EXPECT_EQ(
            FIBTestConnection(FIBConnectSettingsOf(c.File, c.Lines.isEmpty() ? QStringList() : QStringList{c.Lines}, 3))
                .isEmpty(),
            c.Works);
    }
    // The tried connection was a scratch one: the component is untouched and not connected.
    EXPECT_EQ(State(), before);
    EXPECT_FALSE(db->Connected());
}

TEST_F(FIBConnectionDialogTest, TheCharacterSetsAreTheServersWhenConnectedElseTheFixedList) {
    const QStringList fixed = FIBCharacterSets(db);
    EXPECT_TRUE(fixed.contains(QStringLiteral("WIN1251")));
    EXPECT_TRUE(fixed.contains(QStringLiteral("UTF8")));
    // This name separates the two sources: it is absent from the fixed list and present in the
    // server's, which the check after Open relies on.
    EXPECT_FALSE(fixed.contains(QStringLiteral("SJIS_0208")));
    EXPECT_FALSE(db->Connected()) << "offering the list connects nothing";
    const QString good = MakeDatabase(QStringLiteral("sets.fdb"));
    made << good;
    db->SetDBName(good);
    db->DBParams()->SetText(QStringLiteral("user_name=SYSDBA"));
    db->Open();
    const QStringList server = FIBCharacterSets(db);
    // Names the fixed list lacks come from the server, right-trimmed.
    EXPECT_TRUE(server.contains(QStringLiteral("SJIS_0208"))) << server.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(server.contains(QStringLiteral("WIN1251")));
    // Closed here because TearDown drops the file over a connection of its own.
    db->Close();
}

TEST_F(FIBConnectionDialogTest, BrowseFillsTheNameFromTheFileDialog) {
    QString offered;
    // The hook answers in place of a real file dialog, which would wait for a user. The previous
    // hook is kept so it can be put back.
    TCommonDialogAnswerHook old = SetCommonDialogAnswerHook([&](TCommonDialog *c) {
        auto *open = dynamic_cast<TOpenDialog *>(c);
        if (!open)
            return false;
        // Read before the name is replaced: this is the file that the Browse button offered as the
        // starting point.
        offered = open->FileName();
        open->SetFileName(QStringLiteral("/picked/shop.fdb"));
        return true;
    });
    using F = TFIBDatabaseEditForm;
    WhenShown<F>([](F *d) {
        d->BrowseButton->Click();
        EXPECT_EQ(d->DBNameEdit->Text(), QStringLiteral("/picked/shop.fdb"));
        d->OKButton->Click();
    });
    EXPECT_TRUE(EditDatabaseConnection(db));
    // The lambda refers to a local of this test, so it must not stay installed after the test
    // returns.
    SetCommonDialogAnswerHook(old);
    EXPECT_EQ(offered, dir.filePath(QStringLiteral("old.fdb")));
    EXPECT_EQ(db->DBName(), QStringLiteral("/picked/shop.fdb"));
}

TEST(FIBTransactionKinds, KindsAndLinesBothWays) {
    // Custom is left out of the round trip because it stands for no fixed lines and gives an empty
    // list, as checked after the loop.
    for (TFIBTransactionKind k : {trkSnapshot, trkReadCommitted, trkReadOnlyTableStability, trkConsistency}) {
        const QStringList lines = FIBTransactionKindParams(k);
        ASSERT_FALSE(lines.isEmpty()) << k;
        EXPECT_EQ(FIBTransactionKindOf(lines), k);
    }
    EXPECT_TRUE(FIBTransactionKindParams(trkCustom).isEmpty());
    struct Case {
        QStringList Lines;
        TFIBTransactionKind Kind;
    };
    // The first four cases show that order, case, surrounding blanks, empty lines and the isc_tpb_
    // prefix do not matter. The rest show that the match is otherwise exact. A different version
    // option, an extra lock_timeout, or concurrency given twice each turn the kind into custom,
    // and so does an empty list.
    const std::vector<Case> cases = {
        {L({"isc_tpb_nowait", " CONCURRENCY ", "", "Write"}), trkSnapshot},
        {L({"read_committed", "rec_version", "nowait", "write"}), trkReadCommitted},
        {L({"consistency", "read"}), trkReadOnlyTableStability},
        {L({"write", "isc_tpb_consistency"}), trkConsistency},
        {L({"read_committed", "no_rec_version", "nowait", "write"}), trkCustom},
        {L({"write", "concurrency", "nowait", "lock_timeout=5"}), trkCustom},
        {L({"concurrency", "concurrency", "nowait", "write"}), trkCustom},
        {QStringList(), trkCustom},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FIBTransactionKindOf(c.Lines), c.Kind) << c.Lines.join(QLatin1Char(',')).toStdString();
}

// A kind picked as a click on its button does it.
void Choose(TFIBTransactionEditForm *d, TFIBTransactionKind Kind) {
    // The enum value is used as the item index, so the radio items must stay in the order of the
    // enum.
    d->KindGroup->SetItemIndex(Integer(Kind));
    // The handler is called directly, since it is what brings the memo's lines and read-only state
    // in step with the chosen kind.
    d->KindGroupClick(d->KindGroup);
}

TEST(FIBTransactionDialog, AKindWritesItsLinesCustomKeepsTypedOnesCancelAndBadLinesKeepTheOld) {
    EnsureQtApplication();
    TBoxes boxes;
    TComponent owner(nullptr);
    auto *tr = new TpFIBTransaction(&owner);
    tr->SetName(QStringLiteral("Transaction1"));
    tr->TRParams()->SetText(QStringLiteral("read_committed\nrec_version\nnowait\nwrite"));
    const QStringList before = tr->TRParams()->ToStringList();
    using F = TFIBTransactionEditForm;

    WhenShown<F>([](F *d) {
        EXPECT_EQ(d->Caption(), QStringLiteral("Transaction1 - Transaction Editor"));
        EXPECT_EQ(d->KindGroup->ItemIndex(), Integer(trkReadCommitted));
        // For a fixed kind the lines are shown for information only; the memo opens for typing
        // when custom is chosen.
        EXPECT_TRUE(d->ParamsMemo->ReadOnly());
        Choose(d, trkSnapshot);
        EXPECT_EQ(d->Params(), FIBTransactionKindParams(trkSnapshot));
        d->CancelButton->Click();
    });
    EXPECT_FALSE(EditTransactionParams(tr));
    EXPECT_EQ(tr->TRParams()->ToStringList(), before);

    WhenShown<F>([](F *d) { d->OKButton->Click(); });
    EXPECT_FALSE(EditTransactionParams(tr)) << "OK without a change";

    bool refused = false;
    WhenShown<F>(
        [&](F *d) {
            Choose(d, trkCustom);
            EXPECT_FALSE(d->ParamsMemo->ReadOnly());
            // Custom starts from the lines shown.
            EXPECT_EQ(d->Params(), before);
            // The first line is a valid option and the second is not. One bad line is enough to
            // refuse the whole list, and the message has to name it.
            d->ParamsMemo->Lines()->SetText(QStringLiteral("read\nsnapshot_please"));
            d->OKButton->Click();
        },
        &refused);
    EXPECT_FALSE(EditTransactionParams(tr));
    EXPECT_TRUE(refused);
    EXPECT_EQ(tr->TRParams()->ToStringList(), before);
    ASSERT_EQ(boxes.Texts.size(), 1u);
    EXPECT_TRUE(boxes.Texts[0].contains(QStringLiteral("snapshot_please"))) << boxes.Texts[0].toStdString();

    WhenShown<F>([](F *d) {
        Choose(d, trkReadOnlyTableStability);
        d->OKButton->Click();
    });
    EXPECT_TRUE(EditTransactionParams(tr));
    EXPECT_EQ(tr->TRParams()->ToStringList(), FIBTransactionKindParams(trkReadOnlyTableStability));

    WhenShown<F>([](F *d) {
        EXPECT_EQ(d->KindGroup->ItemIndex(), Integer(trkReadOnlyTableStability));
        Choose(d, trkCustom);
        // The empty line, the leading blank and the trailing line break must all be gone in the
        // stored list, leaving four lines in the typed order. The timeout keeps this from being
        // one of the fixed kinds.
        d->ParamsMemo->Lines()->SetText(QStringLiteral("write\n\n concurrency\nwait\nlock_timeout=10\n"));
        d->OKButton->Click();
    });
    EXPECT_TRUE(EditTransactionParams(tr));
    EXPECT_EQ(tr->TRParams()->ToStringList(), L({"write", "concurrency", "wait", "lock_timeout=10"}));
}

// Proves against a real server that the lines written for each fixed kind are accepted, which the
// comparisons of text in the other tests cannot show.
TEST(FIBTransactionDialog, TheWrittenLinesStartARealTransaction) {
    EnsureQtApplication();
    QTemporaryDir dir;
    TComponent owner(nullptr);
    auto *db = new TpFIBDatabase(&owner);
    auto *tr = new TpFIBTransaction(&owner);
    db->SetDBName(dir.filePath(QStringLiteral("tr.fdb")));
    db->DBParams()->Add(QStringLiteral("user_name=SYSDBA"));
    db->SetDefaultTransaction(tr);
    db->CreateDatabase();
    for (TFIBTransactionKind k : {trkSnapshot, trkReadCommitted, trkReadOnlyTableStability, trkConsistency}) {
        // The previous round has committed, so the new lines are in place before the next
        // transaction starts with them.
        tr->TRParams()->SetText(FIBTransactionKindParams(k).join(QLatin1Char('\n')));
        tr->StartTransaction();
        EXPECT_TRUE(tr->InTransaction()) << k;
        // The system table rdb$database holds exactly one row, so the query gives a single 1 and
        // works under each isolation kind, including the read-only one.
        EXPECT_EQ(db->QueryValue(QStringLiteral("select 1 from rdb$database"), 0, tr).toInt(), 1) << k;
        tr->Commit();
    }
    db->DropDatabase();
}

} // namespace
