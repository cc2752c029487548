/*
 * Runs one thread per registration that queues an event request, sleeps until the engine calls
 * Ast, turns the result into counts and queues again. Ast, called by the client library, just
 * copies the buffer and wakes Run, which calls the handler. FMutex guards the flags and the result
 * buffer; FQueueMutex keeps queueing and cancelling apart and is taken first where both are held.
 */
#include "platform/fib/FbEvents.h"

#include "platform/fib/FIBErrors.h"

#include <cstring>

namespace fb {

EventWatcher::EventWatcher(Attachment &db) : FDb(&db) {}

EventWatcher::~EventWatcher() {
    try {
        Unregister();
    } catch (...) {
    }
}

void EventWatcher::Register(const QStringList &names, Handler handler) {
    Unregister();
    if (names.isEmpty())
        return;
    if (names.size() > 15)
        throw EFIBError(QStringLiteral("Too many events in one request (at most 15)"));
    if (!FDb->Connected())
        throw EFIBError(QString::fromUtf8(DBConsts::SDatabaseClosed));
    FNames = names;
    FHandler = std::move(handler);
    // The event parameter block: version, then per name its length, bytes and a 4-byte count.
    FEventBuffer.clear();
    FEventBuffer.push_back(1);
    for (const QString &n : names) {
        // A name of four bytes adds 1 + 4 + 4 = 9 bytes, so with the version byte the block is 10
        // long. The length must fit one byte, hence the limit of 255.
        const QByteArray b = FDb->Encode(n);
        if (b.isEmpty() || b.size() > 255)
            throw EFIBError(QStringLiteral("Invalid event name"));
        FEventBuffer.push_back(static_cast<ISC_UCHAR>(b.size()));
        FEventBuffer.insert(FEventBuffer.end(), b.begin(), b.end());
        for (int i = 0; i < 4; ++i)
            FEventBuffer.push_back(0);
    }
    FResultBuffer.assign(FEventBuffer.size(), 0);
    FStop = false;
    FFired = false;
    FError.clear();
    FThread = std::thread([this] { Run(); });
}

void EventWatcher::Unregister() {
    if (!FThread.joinable())
        return;
    {
        // FStop is set under FQueueMutex, so Run either sees it before queueing or leaves a queued
        // request to cancel here. FMutex is released before the cancel because Ast needs it.
        std::lock_guard<std::mutex> q(FQueueMutex);
        {
            std::lock_guard<std::mutex> l(FMutex);
            FStop = true;
        }
        if (FQueued && FDb->Connected()) {
            ISC_STATUS_ARRAY sv;
            isc_cancel_events(sv, FDb->Handle(), &FEventId);
            FQueued = false;
        }
    }
    FCond.notify_all();
    FThread.join();
}

void EventWatcher::Ast(void *self, ISC_USHORT length, const ISC_UCHAR *updated) {
    auto *w = static_cast<EventWatcher *>(self);
    std::lock_guard<std::mutex> l(w->FMutex);
    if (updated && length > 0 && length <= w->FResultBuffer.size())
        std::memcpy(w->FResultBuffer.data(), updated, length);
    w->FFired = true;
    w->FCond.notify_all();
}

void EventWatcher::Run() {
    bool first = true;
    for (;;) {
        {
            std::lock_guard<std::mutex> q(FQueueMutex);
            {
                std::lock_guard<std::mutex> l(FMutex);
                if (FStop)
                    return;
                FFired = false;
            }
            ISC_STATUS_ARRAY sv;
            isc_que_events(sv, FDb->Handle(), &FEventId, static_cast<short>(FEventBuffer.size()),
                           FEventBuffer.data(), &EventWatcher::Ast, this);
            if (sv[0] == 1 && sv[1]) {
                FError = EFIBError::FromStatus(sv).Message();
                return;
            }
            FQueued = true;
        }
        std::vector<ISC_UCHAR> result;
        {
            std::unique_lock<std::mutex> l(FMutex);
            FCond.wait(l, [this] { return FFired || FStop; });
            if (FStop)
                return;
            result = FResultBuffer;
        }
        {
            std::lock_guard<std::mutex> q(FQueueMutex);
            FQueued = false;
        }
        ISC_ULONG counts[15] = {};
        // isc_event_counts gives the difference between the two buffers and copies the new
        // counters into FEventBuffer, so the next request waits for posts after these.
        isc_event_counts(counts, static_cast<short>(FEventBuffer.size()), FEventBuffer.data(), result.data());
        // The first delivery only reports the counters as they stand.
        if (first) {
            first = false;
            continue;
        }
        // The handler runs with neither mutex held, on counts taken from a private copy of the
        // result.
        for (int i = 0; i < FNames.size(); ++i)
            if (counts[i] > 0 && FHandler)
                FHandler(FNames[i], static_cast<int>(counts[i]));
    }
}

} // namespace fb
