/*
 * Finds out which machines of a login list can take work by running the command line program's
 * version query on each, through ssh or directly for ":". The list's text becomes logins that
 * carry their own ssh command, and one process is started for each login. A process reports back
 * to Done, which lets MachineStateOf judge exit code and output, stores the state under the
 * login's index and counts down. Finished follows when the count reaches zero; Stop clears the
 * count without that signal.
 */
#include "machinecheck.h"

#include "core/tools/commandline.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTimer>

namespace durivo {

namespace {

// A machine that takes longer than this to say its version does not count as answering.
constexpr int kCheckTimeoutMs = 30000;

// The last non-blank line of text.
QString LastLine(const QString& text)
{
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    for (auto it = lines.crbegin(); it != lines.crend(); ++it)
        if (!it->trimmed().isEmpty())
            return it->trimmed();
    return {};
}

} // namespace

// Reads a line in steps. "4/ssh -p 2222 box" loses "4/", its last word "box" becomes the host, and
// the words before it replace the program name of SshCommand, whose remaining options are kept
// behind them. "4/:" ends with the host ":" and so is this machine.
QList<TMachineLogin> ParseMachineLogins(const QString& text)
{
    static const QRegularExpression slotCount(QStringLiteral("^\\d+/"));
    QList<TMachineLogin> logins;
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        QString login = line;
        login.remove(slotCount);
        TMachineLogin l{line, {}, SshCommand()};
        const QStringList words = login.split(u' ', Qt::SkipEmptyParts);
        l.Host = words.isEmpty() ? login : words.last();
        // "ssh -p 2222 host": the line names its own ssh command.
        if (words.size() > 1)
            l.Ssh = words.mid(0, words.size() - 1) + SshCommand().mid(1);
        logins << l;
    }
    return logins;
}

bool ReadMachineLogins(const QString& path, QList<TMachineLogin>* logins, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the list of machines %1: %2").arg(path, file.errorString());
        return false;
    }
    *logins = ParseMachineLogins(QString::fromUtf8(file.readAll()));
    if (logins->isEmpty()) {
        *error = QStringLiteral("the list of machines %1 names none").arg(path);
        return false;
    }
    return true;
}

// BatchMode makes ssh fail instead of asking for a password, which nobody could answer here. The
// options go last, and as ssh keeps the first value it gets for an option, one set in the variable
// wins.
QStringList SshCommand()
{
    const QString configured = qEnvironmentVariable("PARALLEL_SSH").trimmed();
    QStringList command = configured.isEmpty() ? QStringList{QStringLiteral("ssh")}
                                               : configured.split(u' ', Qt::SkipEmptyParts);
    command << QStringLiteral("-o") << QStringLiteral("BatchMode=yes") << QStringLiteral("-o")
            << QStringLiteral("ConnectTimeout=10");
    return command;
}

QString RemoteCliProgram()
{
    const QString configured = qEnvironmentVariable("DURIVO_REMOTE_CLI");
    return configured.isEmpty() ? QStringLiteral("durivo-cli") : configured;
}

TMachineState MachineStateOf(const QString& machine, int exitCode, bool started, const QString& output,
                             const QString& errors)
{
    TMachineState s;
    s.Machine = machine;
    // The last line of the error output explains a failure best; standard output is used when
    // there is none.
    const QString said = LastLine(errors).isEmpty() ? LastLine(output) : LastLine(errors);
    const bool local = machine == QLatin1String(":");
    const QString program = QStringLiteral("durivo-cli");
    // ssh uses 255 for its own failures, so from another machine it means no connection. For this
    // machine 255 is an ordinary exit code and falls through to the checks below.
    if (!started || (!local && exitCode == 255)) {
        s.Reason = local ? program + QStringLiteral(" cannot be started here")
                         : QStringLiteral("does not answer") + (said.isEmpty() ? QString() : QStringLiteral(": ") + said);
        s.Answers = local;
        return s;
    }
    s.Answers = true;
    // These are the shell's codes for a command that is not found (127) or cannot be executed
    // (126): the machine answers but lacks the program.
    if (exitCode == 127 || exitCode == 126) {
        s.Reason = program + QStringLiteral(" is not there") + (said.isEmpty() ? QString() : QStringLiteral(": ") + said);
        return s;
    }
    // Taking the last line skips a greeting that a login shell prints before the version.
    // "durivo-cli x.y" leaves "x.y" as the version.
    const QString version = LastLine(output);
    if (exitCode != 0 || !version.startsWith(program)) {
        s.Reason = program + QStringLiteral(" does not work (exit code %1%2)")
                                 .arg(exitCode)
                                 .arg(said.isEmpty() ? QString() : QStringLiteral(": ") + said);
        return s;
    }
    s.HasCli = true;
    s.Version = version.mid(program.size()).trimmed();
    return s;
}

TMachineCheck::~TMachineCheck()
{
    Stop();
}

void TMachineCheck::Start(const QList<TMachineLogin>& logins, const QStringList& sshOptions)
{
    Stop();
    FStates.clear();
    for (const TMachineLogin& l : logins)
        FStates << TMachineState{l.Host, false, false, {}, QStringLiteral("not checked")};
    // The full count is set before the first process starts, so an early answer cannot bring it to
    // zero while others are still to be started.
    FPending = int(logins.size());
    for (int i = 0; i < logins.size(); ++i)
        StartOne(i, logins[i], sshOptions);
    if (FPending == 0)
        emit Finished();
}

void TMachineCheck::StartOne(int index, const TMachineLogin& login, const QStringList& sshOptions)
{
    auto* p = new QProcess(this);
    FProcesses << p;
    const QString cli = RemoteCliProgram();
    if (login.IsLocal()) {
        p->setProgram(cli);
        p->setArguments({QStringLiteral("--version")});
    } else {
        p->setProgram(login.Ssh.value(0));
        // ssh hands the command to the remote shell as text, so the program is quoted for that
        // shell and sent together with its option as one argument.
        p->setArguments(login.Ssh.mid(1) + sshOptions + QStringList{login.Host, QStringLiteral("--"),
                                                       ShellQuoteArgument(cli) + QStringLiteral(" --version")});
    }
    connect(p, &QProcess::finished, this, [this, index, p] { Done(index, p); });
    // A process that cannot start emits no finished signal, so this is its way to Done. Other
    // errors are left out because a crash also emits finished.
    connect(p, &QProcess::errorOccurred, this, [this, index, p](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            Done(index, p);
    });
    p->setStandardInputFile(QProcess::nullDevice());
    // The process is the timer's context, so the timer dies with it. A killed process ends as a
    // crash, which Done turns into 255: "does not answer" for another machine.
    QTimer::singleShot(kCheckTimeoutMs, p, [p] { p->kill(); });
    p->start();
}

void TMachineCheck::Done(int index, QProcess* p)
{
    // A process leaves the list with its first report, so a second report, or one after Stop,
    // neither changes a state nor lowers the count again.
    if (!FProcesses.removeOne(p))
        return;
    const bool started = p->error() != QProcess::FailedToStart;
    const int code = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : 255;
    FStates[index] = MachineStateOf(FStates[index].Machine, started ? code : -1, started,
                                    QString::fromLocal8Bit(p->readAllStandardOutput()),
                                    QString::fromLocal8Bit(p->readAllStandardError()));
    p->deleteLater();
    emit Checked(index, FStates[index]);
    if (--FPending == 0)
        emit Finished();
}

void TMachineCheck::Stop()
{
    // The list is emptied and the signals are cut before the kill, so no report arrives while
    // waiting. The wait is at most a second for each process, one after another.
    const QList<QProcess*> running = FProcesses;
    FProcesses.clear();
    for (QProcess* p : running) {
        p->disconnect(this);
        p->kill();
        p->waitForFinished(1000);
        p->deleteLater();
    }
    FPending = 0;
}

} // namespace durivo
