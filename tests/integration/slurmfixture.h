/*
 * Starts a batch system from nothing and takes it down again, so that a test can submit real jobs
 * without touching a cluster configured on the machine. Start runs in the order key and munged,
 * slurm.conf, controller, node, because each daemon needs what came before; Stop takes the daemons
 * down in reverse. FDir ties the parts together: the config, socket, state and log paths are all
 * built from it, and an empty FDir means nothing is running. Commands reach this cluster through
 * Client, which points SLURM_CONF at the generated file. Readiness is found by polling with
 * WaitFor, and a failed step reports the tail of the logs.
 */
#pragma once
// A one-node Slurm on loopback for a test: a private munged, slurmctld and slurmd in the foreground as
// children of the test, with their configuration, state, sockets and logs in a short scratch folder.
// Stop (also from the destructor) cancels what is left, ends the daemons by their process ids and
// removes the folder. Needs root and Debian's slurmctld, slurmd, slurm-client and munge. Header only.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>

#include <memory>

#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace slurmfixture {

// Written as NodeName by WriteConfig and passed to slurmd with -N; the two must agree, or slurmd
// does not find its own entry in slurm.conf.
inline const char* const kNode = "durivonode";

// A loopback port in 20000-31999 that nothing listens on now.
inline int FreePort()
{
    // Tries up to 50 random ports: bounded(12000) gives 0 to 11999, so a draw of 345 tests port
    // 20345. The range ends below 32768, where Linux by default starts choosing ports for outgoing
    // connections.
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int port = 20000 + int(QRandomGenerator::global()->bounded(12000));
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(quint16(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A successful bind is the test for a free port. The socket is closed again at once, so
        // the port is not reserved for the caller. If socket() failed, bind fails too and the
        // attempt counts as a busy port.
        const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        if (free)
            return port;
    }
    // 0 means that no attempt found a port.
    return 0;
}

// A file that cannot be opened reads as empty text, so Logs works before a daemon has written its
// log.
inline QString ReadText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class TSlurmCluster {
public:
    TSlurmCluster() = default;
    TSlurmCluster(const TSlurmCluster&) = delete;
    TSlurmCluster& operator=(const TSlurmCluster&) = delete;
    ~TSlurmCluster() { Stop(); }

    // The programs it needs that this machine lacks, or that it does not run as root; empty when it can start.
    static QString Missing()
    {
        QStringList missing;
        for (const char* p :
            {"munged", "mungekey", "slurmctld", "slurmd", "sbatch", "squeue", "scontrol", "sinfo", "scancel"})
            if (QStandardPaths::findExecutable(
                    QString::fromLatin1(p), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")})
                    .isEmpty())
                missing << QString::fromLatin1(p);
        // Lacking programs are reported before the root check, so a user who fails both sees the
        // list of programs first.
        if (!missing.isEmpty())
            return QStringLiteral("Slurm and munge are missing (%1): scripts/install-deps.sh test installs them.")
                .arg(missing.join(QLatin1String(", ")));
        return ::geteuid() == 0 ? QString() : QStringLiteral("the Slurm test starts its daemons as root.");
    }

    // Starts munged, slurmctld and slurmd and waits until the node is idle; false with what went wrong.
    bool Start(QString* error)
    {
        // mkdtemp replaces the X's in place, so scratch holds the real name afterwards. The path
        // is short because a Unix socket path is limited to 108 bytes on Linux:
        // /tmp/dsl.abcdef/munge/sock takes 26.
        QByteArray scratch("/tmp/dsl.XXXXXX");
        if (!::mkdtemp(scratch.data()))
            return Fail(QStringLiteral("no scratch folder"), error);
        FDir = QString::fromLatin1(scratch);
        // The munge socket's folder must be searchable by every user.
        QFile::setPermissions(FDir,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                | QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
        for (const char* sub : {"state", "spool"})
            QDir(FDir).mkpath(QString::fromLatin1(sub));
        // The && chain stops at the first step that fails. What already runs stays up until Stop,
        // which copes with a partial start because it skips daemons that are null or have ended.
        return StartMunge(error) && WriteConfig() && StartSlurm(error);
    }

    void Stop()
    {
        if (FDir.isEmpty())
            return;
        // Jobs can be listed and cancelled only while the controller answers, so this comes before
        // any daemon is ended.
        if (FController && FController->state() == QProcess::Running) {
            // A running job's step daemon is no child of slurmd: the jobs go first.
            const QStringList jobs =
                Client(QStringLiteral("squeue"), {QStringLiteral("-h"), QStringLiteral("-o"), QStringLiteral("%A")})
                    .split(u'\n', Qt::SkipEmptyParts);
            if (!jobs.isEmpty())
                Client(QStringLiteral("scancel"), jobs);
            // Cancelling is asynchronous, so this waits for the queue to empty. The result is
            // ignored: after about 15 s the teardown goes on regardless.
            WaitFor(
                [&] { return Client(QStringLiteral("squeue"), {QStringLiteral("-h")}).trimmed().isEmpty(); }, 15000);
        }
        // munged goes last because the other two authenticate through its socket while they shut
        // down.
        for (QProcess* p : {FNode.get(), FController.get(), FMunge.get()})
            End(p);
        FNode.reset();
        FController.reset();
        FMunge.reset();
        QDir(FDir).removeRecursively();
        // Marks the cluster as stopped, which makes a second Stop, such as the destructor's after
        // an explicit one, return at once.
        FDir.clear();
    }

    const QString& Folder() const { return FDir; }
    QString Conf() const { return FDir + QStringLiteral("/slurm.conf"); }
    // Process ids in start order. Stop does not clear them, so a test can still check afterwards
    // that the processes are gone.
    QList<qint64> DaemonIds() const { return FIds; }

    // A client command's standard output (with SLURM_CONF set).
    QString Client(const QString& program, const QStringList& arguments, int* exit = nullptr) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SLURM_CONF"), Conf());
        p.setProcessEnvironment(env);
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(program, arguments);
        if (!p.waitForFinished(30000))
            p.kill();
        // After a kill this collects the process, so that the exit status and the remaining output
        // can be read.
        p.waitForFinished();
        if (exit)
            *exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        // Error output is appended to standard output. Callers that compare the text therefore see
        // a failing command's message as a mismatch and keep polling.
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    }

    // Polls every 0.2 s until done() holds or timeoutMs passed.
    template <typename F> static bool WaitFor(F done, int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        // done() is tried before the first sleep, so it runs at least once. The limit is checked
        // between tries and does not interrupt one: a done() that calls Client can overrun it by
        // that command's own 30 s.
        while (!done()) {
            if (clock.elapsed() > timeoutMs)
                return false;
            QThread::msleep(200);
        }
        return true;
    }

    // The last lines of the daemons' logs, for a failure message.
    QString Logs() const
    {
        QString text;
        for (const char* log : {"munge/munged.log", "slurmctld.log", "slurmd.log"})
            text += QStringLiteral("--- %1\n").arg(QString::fromLatin1(log))
                + ReadText(FDir + u'/' + QString::fromLatin1(log)).right(1500);
        return text;
    }

private:
    // Lets a failing step store its message and return false in one statement. error must not be
    // null.
    static bool Fail(const QString& what, QString* error)
    {
        *error = what;
        return false;
    }

    // A daemon in the foreground that ends with the test however the test ends.
    std::unique_ptr<QProcess> Daemon(const QString& program, const QStringList& arguments)
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SLURM_CONF"), Conf());
        p->setProcessEnvironment(env);
        p->setStandardInputFile(QProcess::nullDevice());
        p->setStandardOutputFile(FDir + QStringLiteral("/%1.out").arg(QFileInfo(program).fileName()));
        p->setProcessChannelMode(QProcess::MergedChannels);
        // Runs in the child between fork and exec, so it must stay a bare system call. The kernel
        // sends the signal when the thread that started the child ends, so Start belongs on a
        // thread that outlives the cluster's use.
        p->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        p->start(program, arguments);
        // The process is returned even if it did not start; callers notice through its state or
        // through a wait that times out.
        if (p->waitForStarted(10000))
            FIds << p->processId();
        return p;
    }

    static void End(QProcess* p)
    {
        if (!p || p->state() == QProcess::NotRunning)
            return;
        p->terminate(); // SIGTERM to its own id
        if (!p->waitForFinished(10000)) {
            p->kill();
            p->waitForFinished(5000);
        }
    }

    bool StartMunge(QString* error)
    {
        const QString m = FDir + QStringLiteral("/munge");
        QDir().mkpath(m);
        // Copies the scratch folder's mode, since clients must pass through both folders to reach
        // the socket.
        QFile::setPermissions(m, QFile::permissions(FDir));
        QProcess key;
        key.start(
            QStringLiteral("mungekey"), {QStringLiteral("-c"), QStringLiteral("-k"), m + QStringLiteral("/munge.key")});
        if (!key.waitForFinished(20000) || key.exitCode() != 0)
            return Fail(QStringLiteral("mungekey failed: ") + QString::fromUtf8(key.readAllStandardError()), error);
        QFile::setPermissions(m + QStringLiteral("/munge.key"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        FMunge = Daemon(QStringLiteral("/usr/sbin/munged"),
            {QStringLiteral("-F"), QStringLiteral("--key-file=") + m + QStringLiteral("/munge.key"),
                QStringLiteral("--socket=") + Socket(),
                QStringLiteral("--pid-file=") + m + QStringLiteral("/munged.pid"),
                QStringLiteral("--log-file=") + m + QStringLiteral("/munged.log"),
                QStringLiteral("--seed-file=") + m + QStringLiteral("/munged.seed")});
        // The wait also ends when munged exits, so a bad start is reported without using up the 15
        // s. The second state check tells that case from a socket that appeared.
        if (!WaitFor([&] { return QFileInfo::exists(Socket()) || FMunge->state() != QProcess::Running; }, 15000)
            || FMunge->state() != QProcess::Running)
            return Fail(QStringLiteral("munged did not start\n") + Logs(), error);
        return true;
    }

    QString Socket() const { return FDir + QStringLiteral("/munge/sock"); }

    bool WriteConfig() const
    {
        const QString d = FDir;
        const QString node = QString::fromLatin1(kNode);
        // Both daemons and the client commands read this one file. The plugin choices avoid
        // cgroups, accounting and mail, so nothing else has to be set up. config_overrides makes
        // Slurm accept CPUs=2 even on a machine with fewer, and with CR_CPU two one-CPU jobs can
        // run side by side.
        const QStringList lines{QStringLiteral("ClusterName=durivotest"),
            QStringLiteral("SlurmctldHost=localhost(127.0.0.1)"), QStringLiteral("SlurmctldPort=%1").arg(FreePort()),
            QStringLiteral("SlurmdPort=%1").arg(FreePort()), QStringLiteral("SlurmUser=root"),
            QStringLiteral("SlurmdUser=root"), QStringLiteral("AuthType=auth/munge"),
            QStringLiteral("CredType=cred/munge"), QStringLiteral("AuthInfo=socket=") + Socket(),
            QStringLiteral("CommunicationParameters=NoCtldInAddrAny,NoInAddrAny"),
            QStringLiteral("StateSaveLocation=") + d + QStringLiteral("/state"),
            QStringLiteral("SlurmdSpoolDir=") + d + QStringLiteral("/spool"),
            QStringLiteral("SlurmctldPidFile=") + d + QStringLiteral("/slurmctld.pid"),
            QStringLiteral("SlurmdPidFile=") + d + QStringLiteral("/slurmd.pid"),
            QStringLiteral("SlurmctldLogFile=") + d + QStringLiteral("/slurmctld.log"),
            QStringLiteral("SlurmdLogFile=") + d + QStringLiteral("/slurmd.log"),
            QStringLiteral("ProctrackType=proctrack/linuxproc"), QStringLiteral("TaskPlugin=task/none"),
            QStringLiteral("JobAcctGatherType=jobacct_gather/none"),
            QStringLiteral("AccountingStorageType=accounting_storage/none"), QStringLiteral("JobCompType=jobcomp/none"),
            QStringLiteral("SwitchType=switch/none"), QStringLiteral("MpiDefault=none"),
            QStringLiteral("MailProg=/bin/true"), QStringLiteral("SelectType=select/cons_tres"),
            QStringLiteral("SelectTypeParameters=CR_CPU"), QStringLiteral("SchedulerType=sched/builtin"),
            QStringLiteral("SchedulerParameters=batch_sched_delay=0,sched_interval=1"),
            QStringLiteral("SlurmdParameters=config_overrides"), QStringLiteral("ReturnToService=2"),
            QStringLiteral("NodeName=%1 NodeHostname=%1 NodeAddr=127.0.0.1 CPUs=2 State=UNKNOWN").arg(node),
            QStringLiteral("PartitionName=test Nodes=%1 Default=YES MaxTime=INFINITE State=UP").arg(node)};
        QFile f(Conf());
        return f.open(QIODevice::WriteOnly) && f.write((lines.join(u'\n') + u'\n').toUtf8()) > 0;
    }

    bool StartSlurm(QString* error)
    {
        // -D keeps the daemon in the foreground; if it forked away, the recorded id and the later
        // SIGTERM would miss it. -c discards saved state. The controller must answer before slurmd
        // starts, because the node registers with it.
        FController = Daemon(QStringLiteral("/usr/sbin/slurmctld"),
            {QStringLiteral("-D"), QStringLiteral("-c"), QStringLiteral("-f"), Conf()});
        if (!WaitFor(
                [&] {
                    return Client(QStringLiteral("scontrol"), {QStringLiteral("ping")})
                        .contains(QLatin1String("is UP"));
                },
                20000))
            return Fail(QStringLiteral("slurmctld did not come up\n") + Logs(), error);
        FNode = Daemon(QStringLiteral("/usr/sbin/slurmd"),
            {QStringLiteral("-D"), QStringLiteral("-f"), Conf(), QStringLiteral("-N"), QString::fromLatin1(kNode)});
        const QStringList idle{QStringLiteral("sinfo"), QStringLiteral("-h"), QStringLiteral("-N"),
            QStringLiteral("-o"), QStringLiteral("%t")};
        // The match is exact on purpose: sinfo marks a node that does not respond with a trailing
        // star, so "idle*" keeps the wait going until slurmd has registered.
        if (!WaitFor([&] { return Client(idle.first(), idle.mid(1)).trimmed() == QLatin1String("idle"); }, 20000))
            return Fail(QStringLiteral("the node did not become idle\n") + Logs(), error);
        return true;
    }

    QString FDir;
    std::unique_ptr<QProcess> FMunge;
    std::unique_ptr<QProcess> FController;
    std::unique_ptr<QProcess> FNode;
    QList<qint64> FIds;
};

} // namespace slurmfixture
