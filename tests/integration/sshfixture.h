#pragma once
// A private sshd on a free loopback port with a second local account ("durivoworker", its home its
// own) behind it, made by tests/fixtures/sshworker.sh. Hosts of its ssh config: "worker1" (reused
// connections) and "deadhost" (a closed port). Everything it started is stopped by PID when it goes.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <csignal>
#include <cstdlib>
#include <unistd.h>

class TSshFixture {
public:
    TSshFixture() = default;
    TSshFixture(const TSshFixture&) = delete;
    TSshFixture& operator=(const TSshFixture&) = delete;
    ~TSshFixture() { Stop(); }

    // False with *error (the script's own messages) when the sshd could not be started.
    bool Start(QString* error)
    {
        // Short and without blanks: control sockets live in it and parallel splits its --ssh on blanks.
        QByteArray templ("/tmp/dvs.XXXXXX");
        if (!::mkdtemp(templ.data())) {
            *error = QStringLiteral("no scratch folder");
            return false;
        }
        FDir = QString::fromLatin1(templ);
        QProcess p;
        p.start(Script(), {QStringLiteral("start"), FDir});
        p.waitForFinished(60000);
        const QStringList said = QString::fromUtf8(p.readAllStandardOutput()).split(u' ', Qt::SkipEmptyParts);
        FPid = said.value(1).trimmed().toLongLong();
        if (p.exitCode() != 0 || said.size() != 2 || FPid <= 0) {
            *error = QString::fromUtf8(p.readAllStandardError());
            return false;
        }
        return true;
    }

    void Stop()
    {
        if (FDir.isEmpty())
            return;
        QProcess p;
        p.start(Script(), {QStringLiteral("stop"), FDir});
        p.waitForFinished(30000);
        if (FPid > 0 && ::kill(pid_t(FPid), 0) == 0)
            ::kill(pid_t(FPid), SIGKILL);
        QDir(FDir).removeRecursively();
        FDir.clear();
        FPid = 0;
    }

    QString Folder() const { return FDir; }
    QString SshConfig() const { return FDir + QStringLiteral("/ssh_config"); }
    // What PARALLEL_SSH gets: parallel and durivo-cli both use it.
    QString SshCommand() const { return QStringLiteral("ssh -F ") + SshConfig(); }
    qint64 SshdPid() const { return FPid; }
    static QString Home() { return QStringLiteral("/home/durivoworker"); }

    // The worker runs command (a shell line) through ssh; its exit code, its output in *out.
    int RunOnWorker(const QString& command, QString* out = nullptr) const
    {
        QProcess p;
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(QStringLiteral("ssh"), {QStringLiteral("-F"), SshConfig(), QStringLiteral("worker1"), command});
        p.waitForFinished(30000);
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

private:
    static QString Script() { return QStringLiteral(DURIVO_SOURCE_DIR "/tests/fixtures/sshworker.sh"); }

    QString FDir;
    qint64 FPid = 0;
};
