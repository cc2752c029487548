// The office process of this program: started on first use with a private profile and a private pipe, reached
// through a UNO bridge, ended by Shutdown (or when the program ends).
#include "platform/office/Office.h"

#include "platform/office/UnoBridge.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/bridge/XBridgeFactory.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/connection/XConnector.hpp>
#include <com/sun/star/frame/XDesktop.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/lang/XSingleServiceFactory.hpp>
#include <com/sun/star/reflection/XIdlReflection.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <rtl/bootstrap.hxx>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace css = com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;

namespace office {

namespace {

// Time for the office to answer; its first start with a fresh profile takes a while, more on a loaded machine.
constexpr int kStartTimeoutMs = 120000;
constexpr int kStopTimeoutMs = 15000;
// The office asks to be started again once it has made a new profile.
constexpr int kRestartExitCode = 81;

const char *ProgramDir() {
    return QV_OFFICE_PROGRAM_DIR;
}

// The UNO runtime of this process, made once and kept to the end (its threads may outlive static destruction).
Reference<css::uno::XComponentContext> LocalContext() {
    static Reference<css::uno::XComponentContext> *context = nullptr;
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    if (!context) {
        // The bridge writes to the office's pipe with plain send(): a write after the office has gone (killed,
        // crashed, or closing its end while it terminates) would kill this program with SIGPIPE instead of
        // failing the call. The write fails with EPIPE instead and the bridge reports the office gone. A handler
        // the program set itself is kept.
        struct sigaction current = {};
        if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            signal(SIGPIPE, SIG_IGN);
        const QString dir = QString::fromUtf8(ProgramDir());
        // The office's own type and service registries, read as its programs read them.
        rtl::Bootstrap::set(rtl::OUString("URE_BOOTSTRAP"),
                            detail::ToUno(QStringLiteral("vnd.sun.star.pathname:") + dir + "/fundamentalrc"));
        try {
            context = new Reference<css::uno::XComponentContext>(cppu::defaultBootstrap_InitialComponentContext(
                detail::ToUno(QUrl::fromLocalFile(dir + "/unorc").toString(QUrl::FullyEncoded))));
        } catch (const css::uno::Exception &) {
            detail::RaiseCurrentUno(QStringLiteral("UNO"));
        }
    }
    return *context;
}

// The socket files under /tmp a process listens on: the office's pipes, which it leaves behind when it ends.
QStringList PipeFilesOf(pid_t Pid) {
    QSet<QByteArray> inodes;
    const QString fds = QStringLiteral("/proc/%1/fd").arg(Pid);
    for (const QString &fd : QDir(fds).entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char target[64] = {};
        const QByteArray link = QFile::encodeName(fds + u'/' + fd);
        const ssize_t n = readlink(link.constData(), target, sizeof target - 1);
        // A socket's link reads "socket:[inode]".
        if (n > 9 && std::strncmp(target, "socket:[", 8) == 0)
            inodes.insert(QByteArray(target + 8, int(n) - 9));
    }
    QStringList files;
    QFile table(QStringLiteral("/proc/net/unix"));
    if (!table.open(QIODevice::ReadOnly))
        return files;
    // Num RefCount Protocol Flags Type St Inode Path
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() >= 8 && inodes.contains(f[6]) && f[7].startsWith("/tmp/OSL_PIPE_"))
            files << QString::fromLocal8Bit(f[7]);
    }
    files.removeDuplicates();
    return files;
}

// What one connection to a running office holds.
struct TLink {
    Reference<css::bridge::XBridge> Bridge;
    Reference<css::uno::XComponentContext> Context;
    Reference<css::lang::XMultiComponentFactory> Manager;
    Reference<css::lang::XSingleServiceFactory> Invocation;
};

class TSession {
public:
    ~TSession() {
        // Normally stopped at exit already (see Start); otherwise only the process and its files are cleaned up and
        // the UNO references are left alone.
        if (FPid > 0)
            KillProcess();
        for (const QString &file : std::as_const(FPipeFiles))
            QFile::remove(file);
        FLink.release();
    }

    bool Running() const { return FLink != nullptr; }
    int Generation() const { return FGeneration; }
    const TLink &Link() {
        // An office that has gone (crashed, killed, or its connection lost while it dies) is replaced by a new one
        // rather than failing every call.
        if (FLink && (Reap() >= 0 || !Answers()))
            Stop();
        if (!FLink)
            Start();
        return *FLink;
    }
    const TLink *CurrentLink() const { return FLink.get(); }

    void Start();
    void Stop();
    // The office still answers over its connection.
    bool Answers() const;

private:
    void Spawn();
    // The exit status when the process has ended, -1 while it runs.
    int Reap();
    void KillProcess();

    std::unique_ptr<TLink> FLink;
    std::unique_ptr<QTemporaryDir> FProfile;
    QString FPipe;
    QStringList FPipeFiles;
    pid_t FPid = -1;
    int FGeneration = 1;
    int FStarts = 0;
};

TSession &Session() {
    static TSession session;
    return session;
}

void TSession::Spawn() {
    const QByteArray program = QByteArray(ProgramDir()) + "/soffice.bin";
    if (!QFileInfo(QString::fromLocal8Bit(program)).isExecutable())
        throw EOfficeError(
            QStringLiteral("LibreOffice не установлен: нет программы %1").arg(QString::fromLocal8Bit(program)));
    const QByteArray profile =
        "-env:UserInstallation=" + QUrl::fromLocalFile(FProfile->path()).toString(QUrl::FullyEncoded).toUtf8();
    const QByteArray accept = "--accept=pipe,name=" + FPipe.toUtf8() + ";urp;StarOffice.ComponentContext";
    std::vector<QByteArray> args = {program,       "--headless",    "--invisible", "--norestore", "--nologo",
                                    "--nodefault", "--nolockcheck", profile,       accept};
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0)
        throw EOfficeError(
            QStringLiteral("Не удалось запустить LibreOffice: %1").arg(QString::fromLocal8Bit(strerror(errno))));
    if (pid == 0) {
        // Only async-signal-safe calls here. The office goes when this program dies, whatever way it dies.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        // An ignored signal stays ignored across exec; the office gets the usual SIGPIPE.
        signal(SIGPIPE, SIG_DFL);
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    FPid = pid;
}

int TSession::Reap() {
    if (FPid <= 0)
        return 0;
    int status = 0;
    const pid_t r = waitpid(FPid, &status, WNOHANG);
    if (r == 0)
        return -1;
    FPid = -1;
    return r < 0 ? 0 : (WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

void TSession::KillProcess() {
    if (FPid <= 0)
        return;
    kill(FPid, SIGKILL);
    waitpid(FPid, nullptr, 0);
    FPid = -1;
}

void TSession::Start() {
    const Reference<css::uno::XComponentContext> local = LocalContext();
    FProfile = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/qorvex-office-XXXXXX"));
    if (!FProfile->isValid())
        throw EOfficeError(
            QStringLiteral("Не удалось создать папку профиля LibreOffice: %1").arg(FProfile->errorString()));
    FPipe = QStringLiteral("qorvex_office_%1_%2").arg(getpid()).arg(++FStarts);
    auto link = std::make_unique<TLink>();
    try {
        const Reference<css::lang::XMultiComponentFactory> localManager = local->getServiceManager();
        const Reference<css::connection::XConnector> connector(
            localManager->createInstanceWithContext(rtl::OUString("com.sun.star.connection.Connector"), local),
            css::uno::UNO_QUERY_THROW);
        const Reference<css::bridge::XBridgeFactory> bridges(
            localManager->createInstanceWithContext(rtl::OUString("com.sun.star.bridge.BridgeFactory"), local),
            css::uno::UNO_QUERY_THROW);
        Spawn();
        QDeadlineTimer deadline(kStartTimeoutMs);
        Reference<css::connection::XConnection> connection;
        while (!connection.is()) {
            const int exited = Reap();
            if (exited == kRestartExitCode) {
                Spawn();
            } else if (exited >= 0) {
                throw EOfficeError(QStringLiteral("LibreOffice завершился при запуске (код %1)").arg(exited));
            }
            try {
                connection = connector->connect(detail::ToUno(QStringLiteral("pipe,name=") + FPipe));
            } catch (const css::connection::NoConnectException &) {
                if (deadline.hasExpired())
                    throw EOfficeError(QStringLiteral("LibreOffice не ответил за %1 с").arg(kStartTimeoutMs / 1000));
                QThread::msleep(200);
            }
        }
        link->Bridge = bridges->createBridge(rtl::OUString(), rtl::OUString("urp"), connection, nullptr);
        link->Context.set(link->Bridge->getInstance(rtl::OUString("StarOffice.ComponentContext")),
                          css::uno::UNO_QUERY_THROW);
        link->Manager = link->Context->getServiceManager();
        link->Invocation.set(
            link->Manager->createInstanceWithContext(rtl::OUString("com.sun.star.script.Invocation"), link->Context),
            css::uno::UNO_QUERY_THROW);
    } catch (const css::uno::Exception &) {
        KillProcess();
        FProfile.reset();
        detail::RaiseCurrentUno(QStringLiteral("LibreOffice"));
    } catch (...) {
        KillProcess();
        FProfile.reset();
        throw;
    }
    FLink = std::move(link);
    FPipeFiles = PipeFilesOf(FPid);
    ++FGeneration;
    // A program that ends with the office still running stops it while the UNO runtime still exists: handlers
    // registered after the runtime's own objects run before those are destroyed, and the bridge's threads must be
    // gone by then.
    static bool stopAtExit = false;
    if (!stopAtExit) {
        stopAtExit = true;
        std::atexit([] { Session().Stop(); });
    }
}

bool TSession::Answers() const {
    try {
        return FLink->Context->getServiceManager().is();
    } catch (const css::uno::RuntimeException &) {
        return false;
    }
}

void TSession::Stop() {
    if (!FLink)
        return;
    std::unique_ptr<TLink> link = std::move(FLink);
    ++FGeneration;
    try {
        const Reference<css::frame::XDesktop> desktop(
            link->Manager->createInstanceWithContext(rtl::OUString("com.sun.star.frame.Desktop"), link->Context),
            css::uno::UNO_QUERY);
        if (desktop.is())
            desktop->terminate();
    } catch (const css::uno::Exception &) {
        // The office may drop the connection while it terminates; the process is watched below.
    }
    try {
        const Reference<css::lang::XComponent> bridge(link->Bridge, css::uno::UNO_QUERY);
        link->Invocation.clear();
        link->Manager.clear();
        link->Context.clear();
        if (bridge.is())
            bridge->dispose();
    } catch (const css::uno::Exception &) {
    }
    link.reset();
    QDeadlineTimer deadline(kStopTimeoutMs);
    while (Reap() < 0 && !deadline.hasExpired())
        QThread::msleep(50);
    KillProcess();
    FProfile.reset();
    for (const QString &file : std::as_const(FPipeFiles))
        QFile::remove(file);
    FPipeFiles.clear();
}

Reference<css::lang::XMultiServiceFactory> ManagerOf(const Variant &Manager, const QString &Where) {
    const IDispatchPtr d = Manager.Type() == varDispatch ? Manager.AsDispatch() : IDispatchPtr();
    auto *o = dynamic_cast<detail::TUnoObject *>(d.get());
    if (!o)
        throw EOfficeError(QStringLiteral("%1: первый параметр не является объектом OpenOffice").arg(Where));
    const Reference<css::lang::XMultiServiceFactory> manager(o->Material(), css::uno::UNO_QUERY);
    if (!manager.is())
        throw EOfficeError(QStringLiteral("%1: первый параметр не является менеджером служб OpenOffice").arg(Where));
    return manager;
}

} // namespace

namespace detail {

Reference<css::script::XInvocation2> CreateInvocation(const Any &Material, int &Generation) {
    const TLink *link = Session().CurrentLink();
    if (!link)
        throw EOfficeError(QStringLiteral("LibreOffice не запущен"));
    Generation = Session().Generation();
    // The invocation service is a factory that is only reached through its old, deprecated interface.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return Reference<css::script::XInvocation2>(
        link->Invocation->createInstanceWithArguments(Sequence<Any>(&Material, 1)), css::uno::UNO_QUERY_THROW);
#pragma GCC diagnostic pop
}

Any NewStruct(const QString &TypeName) {
    const TLink *link = Session().CurrentLink();
    if (!link)
        throw EOfficeError(QStringLiteral("LibreOffice не запущен"));
    const QString where = QStringLiteral("Bridge_GetStruct");
    Reference<css::reflection::XIdlClass> type;
    try {
        const Reference<css::reflection::XIdlReflection> reflection(
            link->Manager->createInstanceWithContext(rtl::OUString("com.sun.star.reflection.CoreReflection"),
                                                     link->Context),
            css::uno::UNO_QUERY_THROW);
        type = reflection->forName(ToUno(TypeName));
    } catch (const css::uno::Exception &) {
        RaiseCurrentUno(where);
    }
    if (!type.is() || type->getTypeClass() != css::uno::TypeClass_STRUCT)
        throw EOfficeError(QStringLiteral("%1: %2 не является структурой OpenOffice").arg(where, TypeName));
    Any object;
    try {
        type->createObject(object);
    } catch (const css::uno::Exception &) {
        RaiseCurrentUno(where);
    }
    return object;
}

int CurrentGeneration() {
    return Session().Generation();
}

} // namespace detail

Variant ServiceManager() {
    const TLink &link = Session().Link();
    return detail::FromAny(Any(link.Manager));
}

Variant MakePropertyValue(const Variant &Manager, const QString &Name, const Variant &Value) {
    const Reference<css::lang::XMultiServiceFactory> manager = ManagerOf(Manager, QStringLiteral("PropertyValue"));
    const Any value = detail::ToAny(Value);
    try {
        const Reference<css::reflection::XIdlReflection> reflection(
            manager->createInstance(rtl::OUString("com.sun.star.reflection.CoreReflection")),
            css::uno::UNO_QUERY_THROW);
        const Reference<css::reflection::XIdlClass> type =
            reflection->forName(rtl::OUString("com.sun.star.beans.PropertyValue"));
        if (!type.is())
            throw EOfficeError(QStringLiteral("PropertyValue: тип com.sun.star.beans.PropertyValue неизвестен"));
        Any object;
        type->createObject(object);
        css::beans::PropertyValue property;
        object >>= property;
        property.Name = detail::ToUno(Name);
        property.Value = value;
        return detail::FromAny(Any(property));
    } catch (const css::uno::Exception &) {
        detail::RaiseCurrentUno(QStringLiteral("PropertyValue"));
    }
}

bool IsOfficeObject(const Variant &V) {
    if (V.Type() != varDispatch)
        return false;
    return dynamic_cast<detail::TUnoObject *>(V.AsDispatch().get()) != nullptr;
}

bool IsRunning() {
    return Session().Running();
}

void Shutdown() {
    Session().Stop();
}

} // namespace office
