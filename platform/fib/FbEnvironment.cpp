/*
 * Points the embedded engine's lock and temporary folders at directories private to the user,
 * through the process environment. EnsureEnvironment runs Setup once and keeps its outcome; it has
 * to come before the client library reads these variables.
 */
#include "platform/fib/FbEnvironment.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/RuntimeFolder.h"

#include <QByteArray>
#include <QDir>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace fb {
namespace {

QString gFolder;

// The engine's lock files in the folder decide who may touch a database file: it must be ours alone.
void MakePrivate(const QByteArray &path) {
    const QString why = MakePrivateFolder(path);
    if (!why.isEmpty())
        throw EOSError(why);
}

void Setup() {
    const bool haveLock = std::getenv("FIREBIRD_LOCK") != nullptr;
    const bool haveTmp = std::getenv("FIREBIRD_TMP") != nullptr;
    if (haveLock && haveTmp)
        return;
    // The base folder is checked before anything is made under it, since a parent open to others
    // would let them replace the subfolders.
    const QByteArray base = RuntimeBaseFolder();
    MakePrivate(base);
    const QByteArray folder = base + "/firebird";
    MakePrivate(folder);
    gFolder = QString::fromLocal8Bit(folder);
    if (!haveLock) {
        MakePrivate(folder + "/lock");
        ::setenv("FIREBIRD_LOCK", (folder + "/lock").constData(), 0);
    }
    if (!haveTmp) {
        MakePrivate(folder + "/tmp");
        ::setenv("FIREBIRD_TMP", (folder + "/tmp").constData(), 0);
    }
}

} // namespace

void EnsureEnvironment() {
    static std::once_flag once;
    static bool failed = false;
    static QString failure;
    // The exception is caught inside the lambda because call_once would otherwise run Setup again
    // on the next call; later calls repeat the first failure.
    std::call_once(once, [] {
        try {
            Setup();
        } catch (const Exception &e) {
            failed = true;
            failure = e.Message();
        }
    });
    if (failed)
        throw EOSError(failure);
}

QString EnvironmentFolder() { return gFolder; }

} // namespace fb
