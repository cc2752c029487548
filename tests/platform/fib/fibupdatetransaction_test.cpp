// A dataset's update transaction in its form text: written only when one was set, so the dataset of a module saved
// without one keeps following its Transaction; a text that names one (older files too) reads it back.
#include "platform/classes/Filer.h"
#include "platform/fib/FIBDataSet.h"
#include "platform/vcl/Forms.h"

#include <gtest/gtest.h>

namespace {

struct Module {
    TDataModule *Root;
    TpFIBTransaction *Tr1, *Tr2;
    TpFIBDataSet *Ds;
    explicit Module(TComponent *Owner) : Root(new TDataModule(Owner)) {
        Root->SetName(QStringLiteral("Data"));
        Tr1 = new TpFIBTransaction(Root);
        Tr1->SetName(QStringLiteral("Transaction1"));
        Tr2 = new TpFIBTransaction(Root);
        Tr2->SetName(QStringLiteral("Transaction2"));
        Ds = new TpFIBDataSet(Root);
        Ds->SetName(QStringLiteral("Orders"));
    }
};

TEST(FIBUpdateTransaction, StoredOnlyWhenSetAndReadBackFromText) {
    RegisterClasses({TpFIBTransaction::ClassInfo(), TpFIBDataSet::ClassInfo()});
    TComponent owner(nullptr);
    Module m(&owner);
    m.Ds->SetTransaction(m.Tr1);
    ASSERT_EQ(m.Ds->UpdateTransaction(), m.Tr1); // updates go through the reading transaction
    QString text = WriteComponentToText(m.Root);
    EXPECT_TRUE(text.contains(QStringLiteral("Transaction = Transaction1"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("UpdateTransaction"))) << text.toStdString();

    // Read back and the reading transaction changed: the updates follow it.
    {
        TComponent other(nullptr);
        auto *back = new TDataModule(&other);
        ReadComponentFromText(text, back);
        auto *ds = dynamic_cast<TpFIBDataSet *>(back->FindComponent(QStringLiteral("Orders")));
        auto *tr2 = dynamic_cast<TpFIBTransaction *>(back->FindComponent(QStringLiteral("Transaction2")));
        ASSERT_TRUE(ds && tr2);
        ds->SetTransaction(tr2);
        EXPECT_EQ(ds->UpdateTransaction(), tr2);
        EXPECT_FALSE(WriteComponentToText(back).contains(QStringLiteral("UpdateTransaction")));
    }

    // One set on purpose is written, and read back (as older files that always wrote it are).
    m.Ds->SetUpdateTransaction(m.Tr2);
    text = WriteComponentToText(m.Root);
    EXPECT_TRUE(text.contains(QStringLiteral("UpdateTransaction = Transaction2"))) << text.toStdString();
    for (const QString &named : {QStringLiteral("Transaction2"), QStringLiteral("Transaction1")}) {
        TComponent other(nullptr);
        auto *back = new TDataModule(&other);
        QString t = text;
        t.replace(QStringLiteral("UpdateTransaction = Transaction2"), QStringLiteral("UpdateTransaction = ") + named);
        ReadComponentFromText(t, back);
        auto *ds = dynamic_cast<TpFIBDataSet *>(back->FindComponent(QStringLiteral("Orders")));
        ASSERT_TRUE(ds);
        ASSERT_TRUE(ds->UpdateTransaction());
        EXPECT_EQ(ds->UpdateTransaction()->Name(), named);
        EXPECT_TRUE(WriteComponentToText(back).contains(QStringLiteral("UpdateTransaction = ") + named));
    }

    // Cleared again: the updates follow the reading transaction and nothing is written.
    m.Ds->SetUpdateTransaction(nullptr);
    EXPECT_EQ(m.Ds->UpdateTransaction(), m.Tr1);
    EXPECT_FALSE(WriteComponentToText(m.Root).contains(QStringLiteral("UpdateTransaction")));
}

} // namespace
