// A double click on a designed database or transaction opens the pack's connection or transaction editor; what
// OK changed reaches the module's form text and marks the module, Cancel and an unchanged OK leave it clean.
#include "designer/FormDesignr.h"
#include "mardelle_fixture.h"
#include "platform/fib/FIBDatabase.h"
#include "platform/fib/FIBDesignDialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/platform/vcl/ShownDialog.h"

#include <QTimer>

#include <functional>
#include <gtest/gtest.h>

namespace {

// Act on the dialog once it is up, counted in Opened.
template <class D> void OnDialog(int *Opened, std::function<void(D *)> Act) {
    WhenDialogUp<D>([=](D *d) {
        ++*Opened;
        Act(d);
    });
}

struct TConnectFixture : TMardelleFixture {
    TDesForm *Form = nullptr;
    TpFIBDatabase *Database = nullptr;
    TpFIBTransaction *Transaction = nullptr;
    TConnectFixture() {
        Start();
        Form = DesignedForm(QStringLiteral("MainForm"));
        Project->FActiveWindow = Form;
        Database = new TpFIBDatabase(Form);
        Database->SetName(QStringLiteral("Database1"));
        Database->DBParams()->SetText(QStringLiteral("user_name=SYSDBA\nlc_ctype=WIN1251"));
        Transaction = new TpFIBTransaction(Form);
        Transaction->SetName(QStringLiteral("Transaction1"));
        TFormDesigner::HookOf(Form)->CreateProxies();
        Project->FormsDesigner->SetModified(Form, false);
    }
    // A double click on the component's proxy on the designed form.
    void DblClick(TComponent *C) {
        TNonVisual *proxy = FindProxyOf(Form, C);
        ASSERT_TRUE(proxy);
        Mouse(proxy, WM_LBUTTONDBLCLK, 3, 3, MK_LBUTTON);
        Mouse(proxy, WM_LBUTTONUP, 3, 3);
    }
    // Enter on the component once it is the designer's current control (a click on its proxy).
    void Enter(TComponent *C) {
        TNonVisual *proxy = FindProxyOf(Form, C);
        ASSERT_TRUE(proxy);
        Click(proxy, 3, 3);
        proxy->Perform(WM_KEYDOWN, VK_RETURN, 0);
    }
    bool Modified() { return Project->FormsDesigner->IsModified(Form); }
    QString FormText() {
        QString text;
        Project->FormsDesigner->SaveModuleText(Form, text);
        return text;
    }
};

TEST(FIBConnectEditors, ADoubleClickOpensEachEditorOkChangesTheModuleCancelDoesNot) {
    TConnectFixture f;
    int databaseOpened = 0, transactionOpened = 0;
    using DF = TFIBDatabaseEditForm;
    using TF = TFIBTransactionEditForm;

    OnDialog<DF>(&databaseOpened, [](DF *d) {
        EXPECT_EQ(d->Caption(), QStringLiteral("Database1 - Connection Editor"));
        d->DBNameEdit->SetText(QStringLiteral("/nowhere.fdb"));
        d->CancelButton->Click();
    });
    f.DblClick(f.Database);
    OnDialog<TF>(&transactionOpened, [](TF *d) {
        d->KindGroup->SetItemIndex(Integer(trkSnapshot));
        d->KindGroupClick(d->KindGroup);
        d->CancelButton->Click();
    });
    f.DblClick(f.Transaction);
    OnDialog<DF>(&databaseOpened, [](DF *d) { d->OKButton->Click(); });
    f.DblClick(f.Database);
    EXPECT_EQ(databaseOpened, 2);
    EXPECT_EQ(transactionOpened, 1);
    EXPECT_TRUE(f.Database->DBName().isEmpty());
    EXPECT_EQ(f.Transaction->TRParams()->Count(), 0);
    EXPECT_FALSE(f.Modified()) << "Cancel, and OK without a change";

    // The inspector shows the database, its name row being edited: the row's editor shows the new name after OK.
    f.Project->Inspector->SetSelection(SelectionOf(f.Database));
    const Integer nameRow = f.Project->Inspector->FindRow(nullptr, QStringLiteral("DBName"));
    ASSERT_GE(nameRow, 0);
    f.Project->Inspector->SetCurrentRow(nameRow);
    OnDialog<DF>(&databaseOpened, [](DF *d) {
        d->DBNameEdit->SetText(QStringLiteral("/data/shop.fdb"));
        d->CharSetCombo->SetText(QStringLiteral("UTF8"));
        d->OKButton->Click();
    });
    f.DblClick(f.Database);
    EXPECT_TRUE(f.Modified());
    ASSERT_TRUE(f.Project->Inspector->Edit());
    EXPECT_EQ(f.Project->Inspector->Edit()->Text(), QStringLiteral("/data/shop.fdb"));
    f.Project->FormsDesigner->SetModified(f.Form, false);
    OnDialog<TF>(&transactionOpened, [](TF *d) {
        d->KindGroup->SetItemIndex(Integer(trkReadCommitted));
        d->KindGroupClick(d->KindGroup);
        d->OKButton->Click();
    });
    f.DblClick(f.Transaction);
    EXPECT_EQ(databaseOpened, 3);
    EXPECT_EQ(transactionOpened, 2);
    EXPECT_TRUE(f.Modified());

    // Enter opens them too.
    OnDialog<TF>(&transactionOpened, [](TF *d) {
        EXPECT_EQ(d->KindGroup->ItemIndex(), Integer(trkReadCommitted));
        d->CancelButton->Click();
    });
    f.Enter(f.Transaction);
    OnDialog<DF>(&databaseOpened, [](DF *d) {
        EXPECT_EQ(d->DBNameEdit->Text(), QStringLiteral("/data/shop.fdb"));
        d->CancelButton->Click();
    });
    f.Enter(f.Database);
    EXPECT_EQ(databaseOpened, 4);
    EXPECT_EQ(transactionOpened, 3);

    QString text = f.FormText();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_TRUE(text.contains(QStringLiteral("DBName = '/data/shop.fdb'"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("'user_name=SYSDBA'\n      'lc_ctype=UTF8')"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("'write'\n      'read_committed'\n      'rec_version'\n      'nowait')")))
        << text.toStdString();
}

} // namespace
