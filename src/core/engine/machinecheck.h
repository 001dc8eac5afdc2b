#pragma once
// The other machines of a batch: SSH logins, one a line, as GNU parallel's --sshloginfile reads them
// ("[N/]login", ":" is this machine). Before a batch runs there, and when the user asks, each is asked
// whether it answers and runs durivo-cli.
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace durivo {

// One line of a login list.
struct TMachineLogin {
    QString Line;         // as written: what parallel is given
    QString Host;         // the login without "N/" and without an ssh command before it; ":" for this machine
    QStringList Ssh;      // the ssh program and its options for it
    bool IsLocal() const { return Host == QLatin1String(":"); }
};

// The logins of a list's text: blank lines and "#" comments are skipped.
QList<TMachineLogin> ParseMachineLogins(const QString& text);
// The logins of a file; false with *error when it cannot be read or holds none.
bool ReadMachineLogins(const QString& path, QList<TMachineLogin>* logins, QString* error);

// The ssh program and options for the other machines: $PARALLEL_SSH split on blanks when set (parallel
// reads it too), else "ssh"; always without questions and with a connect timeout.
QStringList SshCommand();
// The program run on the other machines: $DURIVO_REMOTE_CLI when set, else "durivo-cli" on their PATH.
QString RemoteCliProgram();

struct TMachineState {
    QString Machine;     // the login's host, ":" for this machine
    bool Answers = false;
    bool HasCli = false; // durivo-cli runs there
    QString Version;     // what its --version said
    QString Reason;      // why it cannot take files; empty when it can
    bool Usable() const { return Answers && HasCli; }
};

// What one check's process said: the state of its machine.
TMachineState MachineStateOf(const QString& machine, int exitCode, bool started, const QString& output,
                             const QString& errors);

// Asks every login at once, without blocking; Checked for each as it answers, Finished once all did.
class TMachineCheck : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~TMachineCheck() override;
    // sshOptions: put after each login's ssh command (a batch's shared connections).
    void Start(const QList<TMachineLogin>& logins, const QStringList& sshOptions = {});
    // Ends the checks still running (their machines count as not answering).
    void Stop();
    bool IsRunning() const { return FPending > 0; }
    // The states, in the order of the logins (filled as they answer).
    const QList<TMachineState>& States() const { return FStates; }

signals:
    void Checked(int index, const durivo::TMachineState& state);
    void Finished();

private:
    void StartOne(int index, const TMachineLogin& login, const QStringList& sshOptions);
    void Done(int index, QProcess* process);

    QList<TMachineState> FStates;
    QList<QProcess*> FProcesses;
    int FPending = 0;
};

} // namespace durivo
