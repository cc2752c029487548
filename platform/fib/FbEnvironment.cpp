#include "platform/fib/FbEnvironment.h"

#include "platform/rtl/Exceptions.h"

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

// Creates the folder with mode 0700 when missing; an existing one must be a real folder owned by us, because
// the engine's lock files in it decide who may touch a database file.
void MakePrivateFolder(const QByteArray &path) {
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        throw EOSError(QStringLiteral("Cannot create folder %1: %2")
                           .arg(QString::fromLocal8Bit(path), QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        throw EOSError(QStringLiteral("Folder %1 is not a private folder of this user").arg(QString::fromLocal8Bit(path)));
    if ((st.st_mode & 077) != 0)
        ::chmod(path.constData(), 0700);
}

QByteArray BaseFolder() {
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) {
        struct stat st {};
        if (::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
            ::access(runtime, W_OK) == 0)
            return QByteArray(runtime) + "/qorvex";
    }
    return QByteArray("/tmp/qorvex-") + QByteArray::number(static_cast<qulonglong>(::geteuid()));
}

void Setup() {
    const bool haveLock = std::getenv("FIREBIRD_LOCK") != nullptr;
    const bool haveTmp = std::getenv("FIREBIRD_TMP") != nullptr;
    if (haveLock && haveTmp)
        return;
    const QByteArray base = BaseFolder();
    MakePrivateFolder(base);
    const QByteArray folder = base + "/firebird";
    MakePrivateFolder(folder);
    gFolder = QString::fromLocal8Bit(folder);
    if (!haveLock) {
        MakePrivateFolder(folder + "/lock");
        ::setenv("FIREBIRD_LOCK", (folder + "/lock").constData(), 0);
    }
    if (!haveTmp) {
        MakePrivateFolder(folder + "/tmp");
        ::setenv("FIREBIRD_TMP", (folder + "/tmp").constData(), 0);
    }
}

} // namespace

void EnsureEnvironment() {
    static std::once_flag once;
    static bool failed = false;
    static QString failure;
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
