#pragma once
// Waits for Firebird events (POST_EVENT) on one attachment and reports their counts.
#include "platform/fib/FbClient.h"

#include <QString>
#include <QStringList>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace fb {

class EventWatcher {
public:
    // Called on the watcher's own thread, once per event name that was posted (count = posts since last call).
    using Handler = std::function<void(const QString &name, int count)>;

    explicit EventWatcher(Attachment &db);
    ~EventWatcher();
    EventWatcher(const EventWatcher &) = delete;
    EventWatcher &operator=(const EventWatcher &) = delete;

    // Starts waiting for up to 15 names (the engine's limit for one request); names are case-sensitive.
    void Register(const QStringList &names, Handler handler);
    void Unregister();
    bool Registered() const { return FThread.joinable(); }

private:
    static void Ast(void *self, ISC_USHORT length, const ISC_UCHAR *updated);
    void Run();

    Attachment *FDb;
    QStringList FNames;
    Handler FHandler;
    std::thread FThread;
    std::mutex FMutex;
    std::condition_variable FCond;
    bool FFired = false, FStop = false;
    ISC_LONG FEventId = 0;
    std::vector<ISC_UCHAR> FEventBuffer, FResultBuffer;
    QString FError;
    std::mutex FQueueMutex; // serialises queueing against cancelling
    bool FQueued = false;
};

} // namespace fb
