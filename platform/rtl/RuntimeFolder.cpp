/*
 * Picks the path of the per-user run-time folder and, as a separate step, creates or checks a
 * folder. RuntimeBaseFolder touches nothing on disk, so a caller passes its result to
 * MakePrivateFolder and goes on only if the returned text is empty.
 */
#include "platform/rtl/RuntimeFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Must run before any other call that may change errno.
QString ErrnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }
} // namespace

QByteArray RuntimeBaseFolder() {
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) {
        struct stat st {};
        if (::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
            ::access(runtime, W_OK) == 0)
            return QByteArray(runtime) + "/qorvex";
    }
    return QByteArray("/tmp/qorvex-") + QByteArray::number(static_cast<qulonglong>(::geteuid()));
}

QString MakePrivateFolder(const QByteArray &Path) {
    // Converted before the system calls, so that the conversion cannot disturb the errno that the
    // messages report.
    const QString name = QString::fromLocal8Bit(Path);
    if (::mkdir(Path.constData(), 0700) != 0 && errno != EEXIST)
        return QStringLiteral("Cannot create folder %1: %2").arg(name, ErrnoText());
    struct stat st {};
    // lstat does not follow a symbolic link, so a link fails the directory test even when it
    // points to a folder of this user.
    if (::lstat(Path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return QStringLiteral("Folder %1 is not a private folder of this user").arg(name);
    // Any group or other bit triggers the chmod: 0755 & 077 is 055, so the folder is narrowed to
    // 0700.
    if ((st.st_mode & 077) != 0 && ::chmod(Path.constData(), 0700) != 0)
        return QStringLiteral("Cannot make folder %1 private: %2").arg(name, ErrnoText());
    return QString();
}
