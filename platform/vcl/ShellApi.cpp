/*
 * Hands documents and addresses to the desktop's opener and starts programs as detached processes,
 * turning each outcome into one numeric result. ShellExecute sorts a request into address,
 * document or program, and passes programs on to StartProgramFile. That splits the parameters with
 * SplitCommandLine, forks twice and learns through a pipe whether the program's image was loaded.
 * ShellCodeOfErrno maps system errors to the result codes.
 */
#include "platform/vcl/ShellApi.h"

#include "platform/vcl/Forms.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Example: a "b ""c"" d" "" gives three arguments: a, then b "c" d, then an empty one.
QStringList SplitCommandLine(const QString &CommandLine) {
    QStringList args;
    QString cur;
    // any records that an argument has begun even if it has no characters, which is how an empty
    // pair of quotes survives as an argument.
    bool quoted = false, any = false;
    for (int i = 0; i < CommandLine.size(); ++i) {
        QChar c = CommandLine[i];
        if (c == QLatin1Char('"')) {
            if (quoted && i + 1 < CommandLine.size() && CommandLine[i + 1] == QLatin1Char('"')) {
                cur += c;
                ++i;
            } else {
                quoted = !quoted;
            }
            any = true;
        } else if (c.isSpace() && !quoted) {
            if (any || !cur.isEmpty())
                args << cur;
            cur.clear();
            any = false;
        } else {
            cur += c;
            any = true;
        }
    }
    if (any || !cur.isEmpty())
        args << cur;
    return args;
}

Integer ShellExecute(HWND, const QString &Operation, const QString &File, const QString &Parameters,
                     const QString &Directory, Integer) {
    EnsureQtApplication();
    if (!Operation.isEmpty() && Operation.compare(QLatin1String("open"), Qt::CaseInsensitive) != 0 &&
        Operation.compare(QLatin1String("explore"), Qt::CaseInsensitive) != 0)
        return SE_ERR_NOASSOC;
    const QUrl url(File);
    // A one-letter scheme is taken as a drive letter, so C:\x is handled as a path. An existing
    // file whose name looks like an address is also handled as a file.
    if (url.isValid() && !url.scheme().isEmpty() && url.scheme().size() > 1 && !QFileInfo::exists(File))
        return QDesktopServices::openUrl(url) ? 33 : SE_ERR_NOASSOC;
    if (!Directory.isEmpty() && !QFileInfo(Directory).isDir())
        return SE_ERR_PNF;
    QString path = File;
    if (QFileInfo(path).isRelative() && !Directory.isEmpty())
        path = QDir(Directory).filePath(File);
    QFileInfo fi(path);
    if (!fi.exists()) {
        if (!fi.dir().exists())
            return SE_ERR_PNF;
        return SE_ERR_FNF;
    }
    // Folders usually carry the execute permission too, so isDir has to be asked as well, or a
    // folder would be started as a program.
    if (fi.isDir() || !fi.isExecutable())
        return QDesktopServices::openUrl(QUrl::fromLocalFile(fi.absoluteFilePath())) ? 33 : SE_ERR_NOASSOC;
    return StartProgramFile(fi.absoluteFilePath(), Parameters, Directory);
}

namespace {
Integer ShellCodeOfErrno(int Error) {
    switch (Error) {
    case ENOENT:
        return SE_ERR_FNF;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return SE_ERR_PNF;
    case EACCES:
    case EPERM:
        return SE_ERR_ACCESSDENIED;
    case ENOEXEC:
    case EISDIR:
    case ETXTBSY:
        return SE_ERR_BADFORMAT;
    case ENOMEM:
    case EAGAIN:
        return SE_ERR_OOM;
    default:
        return 0;
    }
}
} // namespace

Integer StartProgramFile(const QString &File, const QString &Parameters, const QString &Directory) {
    const QFileInfo fi(File);
    if (!fi.exists())
        return fi.dir().exists() ? SE_ERR_FNF : SE_ERR_PNF;
    const QString dir = Directory.isEmpty() ? fi.absolutePath() : Directory;
    if (!QFileInfo(dir).isDir())
        return SE_ERR_PNF;
    // Everything the child needs is made before the fork: after it only async-signal-safe calls run.
    const QByteArray path = QFile::encodeName(fi.absoluteFilePath());
    const QByteArray cwd = QFile::encodeName(dir);
    std::vector<QByteArray> args{path};
    for (const QString &a : SplitCommandLine(Parameters))
        args.push_back(a.toLocal8Bit());
    // The pointers lead into the buffers of args, so args must stay alive and unchanged until
    // execv.
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int report[2];
    // O_CLOEXEC closes the write end when execv succeeds, so the reader then gets end of file
    // instead of an error number.
    if (pipe2(report, O_CLOEXEC) != 0)
        return ShellCodeOfErrno(errno);
    const pid_t child = fork();
    if (child < 0) {
        // errno is saved first because close may overwrite it.
        const int e = errno;
        close(report[0]);
        close(report[1]);
        return ShellCodeOfErrno(e);
    }
    if (child == 0) {
        // The middle process goes at once, so the program is nobody's child here and leaves no zombie.
        const pid_t grandchild = fork();
        if (grandchild != 0) {
            if (grandchild < 0) {
                const int e = errno;
                (void)!write(report[1], &e, sizeof e);
            }
            // _exit skips exit handlers and stream flushing, which belong to the parent process.
            _exit(0);
        }
        setsid();
        int e = 0;
        if (chdir(cwd.constData()) != 0) {
            // Any chdir failure is reported as ENOTDIR, so the caller gets SE_ERR_PNF whatever the
            // actual cause.
            e = ENOTDIR;
        } else {
            execv(argv[0], argv.data());
            e = errno;
        }
        (void)!write(report[1], &e, sizeof e);
        _exit(127);
    }
    // The parent's own write end must be closed before reading, or read would never see end of
    // file.
    close(report[1]);
    int status = 0;
    // This reaps the middle process, not the program, so the wait is short.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The pipe closes unread when the program's image replaced the child: that is a start.
    int error = 0;
    ssize_t got;
    do {
        got = read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got == ssize_t(sizeof error))
        return ShellCodeOfErrno(error);
    return 33;
}
