#include "platform/vcl/ShellApi.h"

#include "platform/vcl/Forms.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

QStringList SplitCommandLine(const QString &CommandLine) {
    QStringList args;
    QString cur;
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
    if (fi.isDir() || !fi.isExecutable())
        return QDesktopServices::openUrl(QUrl::fromLocalFile(fi.absoluteFilePath())) ? 33 : SE_ERR_NOASSOC;
    // The arguments go to the program as they are: nothing passes through a shell.
    qint64 pid = 0;
    bool ok = QProcess::startDetached(fi.absoluteFilePath(), SplitCommandLine(Parameters),
                                      Directory.isEmpty() ? fi.absolutePath() : Directory, &pid);
    if (!ok)
        return fi.isReadable() ? SE_ERR_BADFORMAT : SE_ERR_ACCESSDENIED;
    return 33;
}
