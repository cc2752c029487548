/*
 * Listens for named database events and passes each one to OnEventAlert. RegisterEvents opens a
 * second attachment with the database's name and connection parameters and starts a watcher on it;
 * UnRegisterEvents takes both down. Changing or losing the database unregisters first. The alerter
 * and its pending deliveries share the FAlive flag, which tells a late delivery whether its target
 * still exists.
 */
#include "platform/fib/SIBEventAlerter.h"

#include <QCoreApplication>
#include <QMetaObject>

QV_UNIT(SIBEventAlerter)

QV_PUBLISHED(TSIBfibEventAlerter) {
    P.Bool("AutoRegister", &TSIBfibEventAlerter::AutoRegister, &TSIBfibEventAlerter::SetAutoRegister, false);
    P.Object("Database", &TSIBfibEventAlerter::Database, &TSIBfibEventAlerter::SetDatabase);
    P.Object("Events", &TSIBfibEventAlerter::Events, &TSIBfibEventAlerter::SetEvents);
    P.Event("OnEventAlert", &TSIBfibEventAlerter::OnEventAlert);
}

TSIBfibEventAlerter::TSIBfibEventAlerter(TComponent *AOwner)
    : TComponent(AOwner), FEvents(std::make_unique<TStringList>()) {}

TSIBfibEventAlerter::~TSIBfibEventAlerter() {
    *FAlive = false;
    // An exception leaving a destructor would end the program, so errors from detaching are
    // dropped here.
    try {
        UnRegisterEvents();
    } catch (...) {
    }
    if (FDatabase)
        FDatabase->RemoveClient(this);
}

void TSIBfibEventAlerter::Notification(TComponent *AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FDatabase)
        ClientDatabaseFreeing(FDatabase);
}

void TSIBfibEventAlerter::ClientDatabaseFreeing(TFIBDatabase *db) {
    if (db != FDatabase)
        return;
    UnRegisterEvents();
    // With the pointer cleared, neither the destructor nor SetDatabase calls into the database
    // that is going away.
    FDatabase = nullptr;
}

void TSIBfibEventAlerter::SetDatabase(TFIBDatabase *v) {
    if (v == FDatabase)
        return;
    // The running watcher belongs to the old database's attachment, so it must stop before the
    // pointer changes.
    UnRegisterEvents();
    if (FDatabase) {
        FDatabase->RemoveClient(this);
        FDatabase->RemoveFreeNotification(this);
    }
    FDatabase = v;
    if (v) {
        v->AddClient(this);
        v->FreeNotification(this);
    }
}

void TSIBfibEventAlerter::RegisterEvents() {
    if (Registered())
        return;
    if (!FDatabase)
        DatabaseError(QStringLiteral("Database is not assigned"), Name());
    FDatabase->CheckConnected();
    QStringList names;
    // Blank lines are skipped and names trimmed; if none remain, no attachment is opened.
    for (const QString &n : FEvents->ToStringList())
        if (!n.trimmed().isEmpty())
            names << n.trimmed();
    if (names.isEmpty())
        return;
    FAttachment = std::make_unique<fb::Attachment>();
    FAttachment->Attach(FDatabase->DBName(), FDatabase->BuildConnectParams());
    FWatcher = std::make_unique<fb::EventWatcher>(*FAttachment);
    std::weak_ptr<bool> alive = FAlive;
    FWatcher->Register(names, [this, alive](const QString &name, int count) {
        auto deliver = [this, alive, name, count] {
            const auto a = alive.lock();
            if (a && *a)
                OnEventAlert(this, name, count);
        };
        // Queuing runs the handler on the application object's thread, from its event loop.
        // Without an application object it runs at once on the calling thread.
        if (QCoreApplication::instance())
            QMetaObject::invokeMethod(QCoreApplication::instance(), deliver, Qt::QueuedConnection);
        else
            deliver();
    });
}

void TSIBfibEventAlerter::UnRegisterEvents() {
    // The watcher goes first because it was built on a reference to the attachment.
    if (FWatcher) {
        FWatcher->Unregister();
        FWatcher.reset();
    }
    if (FAttachment) {
        FAttachment->Detach();
        FAttachment.reset();
    }
}
