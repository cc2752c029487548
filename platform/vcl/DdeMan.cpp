/*
 * Connects programs through two components that wrap the LocalConv endpoints and turn their
 * callbacks into component events. On the serving side a change of name leads to Serve, which
 * listens under the new topic and passes incoming lines on as a string list. On the client side
 * SetLink stores the address, OpenLink connects to it and ExecuteMacro sends over the open link.
 * The callbacks capture the component, so both destructors detach them before closing the
 * endpoint.
 */
#include "platform/vcl/DdeMan.h"

#include "platform/classes/TypInfoPublish.h"
#include "platform/vcl/LocalConv.h"

#include <QCoreApplication>
#include <QFileInfo>

QV_UNIT(DdeMan)

namespace {
QString GServiceName;
} // namespace

void SetDdeServiceName(const QString &Name) { GServiceName = Name; }

QString DdeServiceName() {
    if (!GServiceName.isEmpty())
        return GServiceName;
    // The application path needs a QCoreApplication; before one exists the name is taken from the
    // target of the /proc/self/exe link, after its last slash.
    if (QCoreApplication::instance())
        return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().section(u'/', -1);
}

// ---------------------------------------------------------------------------------------------------------------

TDdeServerConv::TDdeServerConv(TComponent *AOwner) : TComponent(AOwner) {}

TDdeServerConv::~TDdeServerConv() {
    if (FServer) {
        // No events reach a half-destroyed component.
        FServer->OnOpen = nullptr;
        FServer->OnClose = nullptr;
        FServer->OnExecute = nullptr;
        FServer->Close();
    }
}

void TDdeServerConv::SetName(const QString &NewName) {
    // The base call comes first because Serve reads the new name through Name(). A component in
    // the designer serves nothing.
    TComponent::SetName(NewName);
    if (!ComponentState().Contains(csDesigning))
        Serve();
}

bool TDdeServerConv::Serving() const { return FServer && FServer->Listening(); }

void TDdeServerConv::Serve() {
    // The old topic is closed before anything else, so clearing the name ends the serving.
    if (FServer)
        FServer->Close();
    if (Name().isEmpty())
        return;
    // The endpoint and its callbacks are made once and used again after a rename.
    if (!FServer) {
        FServer = std::make_unique<LocalConv::Server>();
        FServer->OnOpen = [this] { OnOpen(this); };
        FServer->OnClose = [this] { OnClose(this); };
        FServer->OnExecute = [this](const QStringList &lines) {
            // The list lives only during the event, so a handler has to copy the lines it wants to
            // keep.
            TStringList msg;
            for (const QString &line : lines)
                msg.Add(line);
            OnExecuteMacro(this, &msg);
        };
    }
    FServer->Listen(DdeServiceName(), Name());
}

QV_PUBLISHED(TDdeServerConv) {
    P.Event("OnClose", &TDdeServerConv::OnClose);
    P.Event("OnExecuteMacro", &TDdeServerConv::OnExecuteMacro);
    P.Event("OnOpen", &TDdeServerConv::OnOpen);
}

// ---------------------------------------------------------------------------------------------------------------

TDdeClientConv::TDdeClientConv(TComponent *AOwner) : TComponent(AOwner), FClient(std::make_unique<LocalConv::Client>()) {
    FClient->OnClose = [this] { OnClose(this); };
}

TDdeClientConv::~TDdeClientConv() {
    FClient->OnClose = nullptr;
    FClient->Close();
}

bool TDdeClientConv::SetLink(const QString &Service, const QString &Topic) {
    // OpenLink returns at once while a link is open, so without this close the new address would
    // be stored but not connected.
    CloseLink();
    FService = Service;
    FTopic = Topic;
    if (FConnectMode == ddeAutomatic)
        return OpenLink();
    // In manual mode true means only that the address was stored; OpenLink has to follow.
    return true;
}

bool TDdeClientConv::OpenLink() {
    if (FClient->IsOpen())
        return true;
    if (FService.isEmpty() || FTopic.isEmpty())
        return false;
    return FClient->Open(FService, FTopic);
}

void TDdeClientConv::CloseLink() { FClient->Close(); }

bool TDdeClientConv::ExecuteMacro(const QString &Cmd, bool WaitFlg) {
    Q_UNUSED(WaitFlg);
    return FClient->Execute(Cmd);
}

bool TDdeClientConv::Connected() const { return FClient->IsOpen(); }

QV_PUBLISHED(TDdeClientConv) {
    P.Str("DdeService", &TDdeClientConv::FService, nullptr);
    P.Str("DdeTopic", &TDdeClientConv::FTopic, nullptr);
    P.Enum("ConnectMode", &TDdeClientConv::ConnectMode, &TDdeClientConv::SetConnectMode, ddeAutomatic);
    P.Event("OnClose", &TDdeClientConv::OnClose);
}
