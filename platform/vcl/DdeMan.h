#pragma once
// Conversation components between programs, over the local-socket conversations of LocalConv.
//
// A server conversation is served as "<program file name>.<component name>"; a client links with SetLink(Service,
// Topic) and OpenLink, and sends macros with ExecuteMacro. A macro reaches the server's OnExecuteMacro as lines.
#include "platform/classes/Classes.h"

#include <QString>

#include <memory>

namespace LocalConv {
class Server;
class Client;
} // namespace LocalConv

// procedure(Sender: TObject; Msg: TStrings) of object
QV_EVENT(TMacroEvent, void(TObject *, TStrings *), "procedure(Sender: TObject; Msg: TStrings)")

// The service name of this program: its program file's name, unless a test set another with
// SetDdeServiceName (an empty name goes back to the file's name). Servers named afterwards use it.
QString DdeServiceName();
void SetDdeServiceName(const QString &Name);

class TDdeServerConv : public TComponent {
    QV_OBJECT(TDdeServerConv, TComponent)
public:
    explicit TDdeServerConv(TComponent *AOwner = nullptr);
    ~TDdeServerConv() override;

    // The name is the topic: naming the component starts serving it (renaming moves it).
    void SetName(const QString &NewName) override;
    // True while the topic is being served.
    bool Serving() const;

    TNotifyEvent OnOpen;
    TNotifyEvent OnClose;
    TMacroEvent OnExecuteMacro;

private:
    void Serve();

    std::unique_ptr<LocalConv::Server> FServer;
};

QV_ENUM(TDataMode, ddeAutomatic, ddeManual)

class TDdeClientConv : public TComponent {
    QV_OBJECT(TDdeClientConv, TComponent)
public:
    explicit TDdeClientConv(TComponent *AOwner = nullptr);
    ~TDdeClientConv() override;

    // Remembers service and topic and, in automatic mode, opens the link; false when nobody serves them.
    bool SetLink(const QString &Service, const QString &Topic);
    bool OpenLink();
    void CloseLink();
    // Sends one macro; false (and nothing sent) without an open link. The sender never waits for the receiver,
    // so WaitFlg changes nothing.
    bool ExecuteMacro(const QString &Cmd, bool WaitFlg);

    const QString &DdeService() const { return FService; }
    const QString &DdeTopic() const { return FTopic; }
    TDataMode ConnectMode() const { return FConnectMode; }
    void SetConnectMode(TDataMode Value) { FConnectMode = Value; }
    bool Connected() const;

    TNotifyEvent OnClose;

private:
    std::unique_ptr<LocalConv::Client> FClient;
    QString FService;
    QString FTopic;
    TDataMode FConnectMode = ddeAutomatic;
};
