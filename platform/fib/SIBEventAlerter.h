#pragma once
// The pack's event alerter: reports Firebird events (POST_EVENT) posted by any connection.
#include "platform/fib/FIBDatabase.h"
#include "platform/fib/FbEvents.h"

#include <memory>

QV_EVENT(TSIBAlertEvent, void(TObject *, const QString &, Integer),
         "procedure(Sender: TObject; EventName: string; EventCount: Integer)")

class TSIBfibEventAlerter : public TComponent, public IFIBClient {
    QV_OBJECT(TSIBfibEventAlerter, TComponent)
public:
    explicit TSIBfibEventAlerter(TComponent *AOwner = nullptr);
    ~TSIBfibEventAlerter() override;

    TFIBDatabase *Database() const { return FDatabase; }
    void SetDatabase(TFIBDatabase *v);
    TStrings *Events() const { return FEvents.get(); }
    void SetEvents(TStrings *v) { FEvents->Assign(v); }
    bool AutoRegister() const { return FAutoRegister; }
    void SetAutoRegister(bool v) { FAutoRegister = v; }
    bool Registered() const { return FWatcher && FWatcher->Registered(); }
    void SetRegistered(bool v) { v ? RegisterEvents() : UnRegisterEvents(); }
    // Waits on its own attachment to the database, so the application's connection stays free.
    void RegisterEvents();
    void UnRegisterEvents();

    // Called on the main thread (through the application's event loop when there is one).
    TSIBAlertEvent OnEventAlert;

    void ClientDatabaseClosing(TFIBDatabase *) override { UnRegisterEvents(); }
    void ClientDatabaseFreeing(TFIBDatabase *db) override;

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    TFIBDatabase *FDatabase = nullptr;
    std::unique_ptr<TStringList> FEvents;
    bool FAutoRegister = false;
    std::unique_ptr<fb::Attachment> FAttachment;
    std::unique_ptr<fb::EventWatcher> FWatcher;
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};
