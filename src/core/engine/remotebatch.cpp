/*
 * Converts a batch on several machines through one GNU parallel process and brings the outputs
 * home. Machines are checked first, possibly before Start; MachinesChecked then stages links and
 * lists, and StartParallel launches the process. From there two streams run side by side: tagged
 * console lines carry events and progress, and the polled job log tells which jobs ended. An
 * output that came back is checked in a thread and moved to a free final name. The batch finishes
 * when parallel has ended and no check is running, and cleaning comes before the Finished signal.
 */
#include "remotebatch.h"

#include "manifest.h"
#include "outputcheck.h"
#include "outputnames.h"

#include "core/app/processguard.h"
#include "core/tools/commandline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <memory>
#include <unistd.h>

namespace durivo {

namespace {

constexpr int kPollMs = 250;
constexpr int kKillAfterMs = 8000;
constexpr int kConsoleLines = 200;
const QString kManifestName = QStringLiteral("m.jsonl");

// "i7.mkv": the name a source travels under (its extension kept for the tools that read it).
QString StagedInputName(const TRemoteItem& item)
{
    QString suffix = QFileInfo(item.Source).suffix();
    // Only letters and digits stay, as the name becomes part of a shell command on the other
    // machine. A source without a usable suffix travels as plain "i7".
    suffix.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")));
    return QStringLiteral("i%1").arg(item.Index) + (suffix.isEmpty() ? QString() : u'.' + suffix);
}

QString OutputFolderName(int index)
{
    // Must match the "o{2}" that ComposeParallelCall passes as output folder and as the folder to
    // return, since JobEnded looks for the output under this name.
    return QStringLiteral("o%1").arg(index);
}

// Options that make ssh keep one connection per machine in a private folder and reuse it.
QStringList ReuseOptions(const QString& controlFolder)
{
    // ssh itself replaces %C with a hash of the connection's details, which gives each login its
    // own socket of fixed name length. The connection stays open for 60 seconds after its last
    // use, so the jobs can follow the check without logging in again.
    return {QStringLiteral("-o"), QStringLiteral("ControlMaster=auto"), QStringLiteral("-o"),
            QStringLiteral("ControlPath=%1/%C").arg(controlFolder), QStringLiteral("-o"),
            QStringLiteral("ControlPersist=60")};
}

// Runs ssh on a login and waits a little: for the cleaning at the end.
void RunSsh(const TMachineLogin& login, const QStringList& options, const QStringList& tail)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    // The first word of the login's command is the program. The options go before the tail because
    // the tail holds the host, after which ssh takes words as the remote command.
    p.start(login.Ssh.value(0), login.Ssh.mid(1) + options + tail);
    // Blocks the caller for at most 15 seconds, and up to one more after a kill, so a machine that
    // hangs cannot hold up the cleaning for good.
    if (!p.waitForFinished(15000))
        p.kill(), p.waitForFinished(1000);
}

} // namespace

TParallelCall ComposeParallelCall(const QStringList& ssh, const QString& sshLoginFile, const QString& stage,
                                  const QString& runFolder, const QString& inputList, const QString& indexList,
                                  const QString& jobLog, const QString& remoteCli)
{
    // Parallel fills in {2} with the manifest index and {1/} with the input's file name. The pair
    // "i7.mkv" and 7 thus runs with "--index 7 --input i7.mkv --output-dir o7". The test at the
    // end turns exit code 1 into 0, so parallel sees success for a file that failed; JobEnded must
    // therefore look for the output as well.
    TParallelCall call;
    // Relative names only: the job runs in the run folder, here and there alike. A file that fails (exit
    // code 1) says why in its events and is not tried again elsewhere; a machine that fails (ssh's 255, no
    // durivo-cli, a crash) is: --retries.
    call.JobCommand = ShellQuote({remoteCli, QStringLiteral("run"), QStringLiteral("--manifest"), kManifestName,
                                  QStringLiteral("--index")})
                      + QStringLiteral(" {2} --input {1/} --output-dir o{2} --json || test $? -eq 1");
    // "/./" marks where the path on the other machine begins (inside the run folder).
    call.Arguments = {QStringLiteral("-0"),
                      QStringLiteral("--link"),
                      QStringLiteral("--ssh"),
                      ssh.join(u' '),
                      QStringLiteral("--sshloginfile"),
                      sshLoginFile,
                      QStringLiteral("--wd"),
                      runFolder,
                      QStringLiteral("--basefile"),
                      stage + u'/' + runFolder + QStringLiteral("/./") + kManifestName,
                      QStringLiteral("--transferfile"),
                      QStringLiteral("{1}"),
                      QStringLiteral("--return"),
                      QStringLiteral("o{2}"),
                      QStringLiteral("--cleanup"),
                      QStringLiteral("--retries"),
                      QStringLiteral("2"),
                      QStringLiteral("--joblog"),
                      jobLog,
                      QStringLiteral("--line-buffer"),
                      QStringLiteral("--tagstring"),
                      QStringLiteral("{2}"),
                      call.JobCommand,
                      QStringLiteral("::::"),
                      inputList,
                      QStringLiteral("::::"),
                      indexList};
    return call;
}

QList<TRemoteItem> RemoteItemsOf(const TManifest& manifest)
{
    // Keeps the manifest's order, because a job's sequence number is later turned back into a
    // position in this list.
    QList<TRemoteItem> items;
    for (const TManifestItem& m : manifest.Items)
        items << TRemoteItem{m.Index, m.Source, m.Output, m.Seconds};
    return items;
}

QList<TJobLogEntry> ParseJobLog(const QString& lines)
{
    QList<TJobLogEntry> entries;
    for (const QString& line : lines.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u'\t');
        bool seqOk = false, exitOk = false, signalOk = false;
        TJobLogEntry e;
        // The columns are sequence, host, start time, run time, bytes sent, bytes received, exit
        // value and signal, then the command. The heading line has enough fields too, but its
        // "Seq" is no number, so it is dropped below.
        if (f.size() < 8)
            continue;
        e.Seq = f[0].toInt(&seqOk);
        e.Host = f[1];
        e.ExitValue = f[6].toInt(&exitOk);
        e.Signal = f[7].toInt(&signalOk);
        if (seqOk && exitOk && signalOk)
            entries << e;
    }
    return entries;
}

TRemoteBatch::TRemoteBatch(QObject* parent) : TTaskRunner(parent)
{
    connect(&FCheck, &TMachineCheck::Finished, this, [this] {
        FCheckDone = true;
        MachinesChecked();
    });
    FPoll.setInterval(kPollMs);
    connect(&FPoll, &QTimer::timeout, this, &TRemoteBatch::ReadJobLog);
    FKill.setSingleShot(true);
    connect(&FKill, &QTimer::timeout, this, [this] {
        // The negative number addresses the whole process group that the child made for itself in
        // StartParallel, so parallel's own children end too. Without the test for 0, kill would
        // hit this program's own group.
        if (FParallel && FParallel->processId() > 0)
            ::kill(-pid_t(FParallel->processId()), SIGKILL);
    });
}

TRemoteBatch::~TRemoteBatch()
{
    if (FParallel && FParallel->state() != QProcess::NotRunning) {
        // Cuts the signals first, so that the end of the killed process does not call
        // ParallelFinished on an object that is being destroyed.
        FParallel->disconnect(this);
        ::kill(-pid_t(FParallel->processId()), SIGKILL);
        FParallel->waitForFinished(3000);
    }
    FCheck.Stop();
    // Also when the batch never started: the connections the check opened go.
    CleanUp();
}

void TRemoteBatch::Start(const TRemoteSetup& setup)
{
    FSetup = setup;
    ClearResults();
    FItems = QList<TItemState>(setup.Items.size());
    FItemOfIndex.clear();
    // Console lines carry the manifest index while the lists here go by position, so this map
    // leads from one to the other. With items 3 and 7, index 7 leads to position 1.
    for (int i = 0; i < setup.Items.size(); ++i)
        FItemOfIndex.insert(setup.Items[i].Index, i);
    FMachines.clear();
    FLeftOut.clear();
    FRunFolder.clear();
    FJobLog.clear();
    FConsole.clear();
    FRunning = true;
    FStopping = false;
    FParallelDone = false;
    FStatus = TEncoderStatus::esEncoding;
    FMachinesTaken = false;
    // The check may have been started ahead of the batch. If it is done, its result is taken from
    // the event loop, after Start has returned; if it still runs, its Finished signal leads to
    // MachinesChecked.
    if (!FCheckStarted)
        CheckMachines(setup.Logins);
    else if (FCheckDone)
        QTimer::singleShot(0, this, &TRemoteBatch::MachinesChecked);
}

void TRemoteBatch::CheckMachines(const QList<TMachineLogin>& logins)
{
    FCheckLogins = logins;
    FCheckStarted = true;
    FCheckDone = false;
    Log(QStringLiteral("Asking %1 machine(s) whether they can take files").arg(logins.size()));
    // A unix socket path is short: the connections' folder lives directly in /tmp. The check opens the
    // connections the jobs then reuse.
    FControl = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/dvc.XXXXXX"));
    // Without a valid folder the check still runs, just without shared connections; Stage later
    // refuses the batch with the folder's error.
    FCheck.Start(logins, FControl->isValid() ? ReuseOptions(FControl->path()) : QStringList());
}

void TRemoteBatch::MachinesChecked()
{
    // A check that ends before Start finds no running batch and leaves its result for Start to
    // pick up. FMachinesTaken keeps the result from being used twice when both the signal and the
    // timer arrive.
    if (!FRunning || FStopping || FMachinesTaken)
        return;
    FMachinesTaken = true;
    FUsable.clear();
    const QList<TMachineState>& states = FCheck.States();
    for (int i = 0; i < states.size(); ++i) {
        const TMachineState& s = states[i];
        if (s.Usable()) {
            // Relies on the states being in the order of the logins given to the check.
            FUsable << FCheckLogins[i];
            Log(QStringLiteral("%1 takes files (durivo-cli %2)").arg(s.Machine, s.Version));
        } else {
            FLeftOut << QStringLiteral("%1: %2").arg(s.Machine, s.Reason);
            Log(QStringLiteral("%1 is left out: %2").arg(s.Machine, s.Reason));
        }
    }
    QString error;
    if (FUsable.isEmpty())
        error = QStringLiteral("no machine can take files (%1)").arg(FLeftOut.join(QStringLiteral("; ")));
    else if (!Stage(&error))
        error = QStringLiteral("the batch could not be prepared: ") + error;
    if (!error.isEmpty()) {
        // No process was started, so its end is recorded by hand; MaybeFinish would otherwise wait
        // for it.
        Log(error);
        FailAll(error);
        FParallelDone = true;
        MaybeFinish();
        return;
    }
    StartParallel();
}

bool TRemoteBatch::Stage(QString* error)
{
    // The stage lies inside the output folder because the finished file gets its place by a
    // rename, which does not work across file systems.
    FStage = std::make_unique<QTemporaryDir>(FSetup.OutputFolder + QStringLiteral("/.durivo-remote-XXXXXX"));
    if (!FStage->isValid() || !FControl->isValid()) {
        *error = FStage->isValid() ? FControl->errorString() : FStage->errorString();
        return false;
    }
    // CleanUp deletes the stage itself, with whatever failed outputs are left in it.
    FStage->setAutoRemove(false);
    // Takes the random end of the stage's name: ".durivo-remote-AbC123" gives
    // ".durivo-run-AbC123". The same name is used on the other machines, where it keeps this batch
    // apart from others and is what CleanUp removes.
    FRunFolder = QStringLiteral(".durivo-run-") + QFileInfo(FStage->path()).fileName().section(u'-', -1);
    const QString run = FStage->path() + u'/' + FRunFolder;
    QByteArray inputs, indexes, logins;
    // The run folder holds symbolic links, so no media is copied here. After the first failure ok
    // stays false and skips the remaining links and the list files.
    bool ok = QDir().mkpath(run) && QFile::link(FSetup.Manifest, run + u'/' + kManifestName);
    for (const TRemoteItem& item : std::as_const(FSetup.Items)) {
        ok = ok && QFile::link(item.Source, run + u'/' + StagedInputName(item));
        // Both lists must grow together and in item order: parallel pairs them entry by entry, and
        // its job numbers then match the item positions. The zero byte ends an entry, as the
        // option -0 expects, so folders with spaces or line breaks in their names work.
        inputs += (run + QStringLiteral("/./") + StagedInputName(item)).toUtf8() + '\0';
        indexes += QByteArray::number(item.Index) + '\0';
    }
    for (const TMachineLogin& l : std::as_const(FUsable))
        logins += l.Line.toUtf8() + '\n';
    const auto write = [&](const QString& name, const QByteArray& data) {
        QFile f(QDir(FSetup.WorkFolder).filePath(name));
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
    };
    ok = ok && write(QStringLiteral("inputs"), inputs) && write(QStringLiteral("indexes"), indexes)
         && write(QStringLiteral("logins"), logins);
    FJobLog = QDir(FSetup.WorkFolder).filePath(QStringLiteral("joblog"));
    // A log left in the work folder by an earlier run would be read as ended jobs of this one, so
    // it goes and reading starts at byte 0.
    QFile::remove(FJobLog);
    FJobLogRead = 0;
    if (!ok)
        *error = QStringLiteral("cannot write into %1 or %2").arg(FStage->path(), FSetup.WorkFolder);
    return ok;
}

void TRemoteBatch::StartParallel()
{
    const QStringList ssh = SshCommand() + ReuseOptions(FControl->path());
    const QDir work(FSetup.WorkFolder);
    const TParallelCall call = ComposeParallelCall(
        ssh, work.filePath(QStringLiteral("logins")), FStage->path(), FRunFolder, work.filePath(QStringLiteral("inputs")),
        work.filePath(QStringLiteral("indexes")), FJobLog, RemoteCliProgram());
    FParallel = new QProcess(this);
    FParallel->setWorkingDirectory(FStage->path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With rsync 3.2.4 and later, returned names that need quoting are otherwise quoted twice and lost.
    env.insert(QStringLiteral("RSYNC_OLD_ARGS"), QStringLiteral("1"));
    // -L: the staged inputs are links to the sources; no compression (media does not shrink).
    env.insert(QStringLiteral("PARALLEL_RSYNC_OPTS"), QStringLiteral("-rLDR"));
    FParallel->setProcessEnvironment(env);
    FParallel->setStandardInputFile(QProcess::nullDevice());
    // Runs in the child between fork and exec, where only async-signal-safe calls are allowed. The
    // child's own process group is what lets a kill with a negative number reach parallel and its
    // jobs without touching this program.
    FParallel->setChildProcessModifier([] {
        ::setpgid(0, 0);
        GuardChildGroup();
    });
    connect(FParallel, &QProcess::readyReadStandardOutput, this,
            [this] { ReadOutput(QProcess::StandardOutput); });
    connect(FParallel, &QProcess::readyReadStandardError, this, [this] { ReadOutput(QProcess::StandardError); });
    connect(FParallel, &QProcess::finished, this, &TRemoteBatch::ParallelFinished);
    // QProcess emits no finished signal when the program cannot be started, so that case must end
    // the batch from here.
    connect(FParallel, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            ParallelFinished();
    });
    Log(QStringLiteral("Running on %1 machine(s): %2 %3")
            .arg(FUsable.size())
            .arg(FSetup.Parallel, ShellQuote(call.Arguments)));
    FParallel->start(FSetup.Parallel, call.Arguments);
    FPoll.start();
}

void TRemoteBatch::ReadOutput(QProcess::ProcessChannel channel)
{
    const int c = channel == QProcess::StandardError ? 1 : 0;
    FParallel->setReadChannel(channel);
    // Each channel keeps its own unfinished line, so a piece of error text never lands in the
    // middle of an event. Text is decoded per whole line, which keeps a multi-byte character that
    // arrives in two reads intact.
    FPartial[c] += FParallel->readAll();
    int end;
    while ((end = FPartial[c].indexOf('\n')) >= 0) {
        TakeLine(QString::fromUtf8(FPartial[c].left(end)), c == 1);
        FPartial[c].remove(0, end + 1);
    }
}

void TRemoteBatch::TakeLine(const QString& line, bool errors)
{
    FConsole << line;
    if (FConsole.size() > kConsoleLines)
        FConsole.removeFirst();
    // "<manifest index>\t<what the job printed>"
    const int tab = line.indexOf(u'\t');
    bool tagged = false;
    // The tag comes from "--tagstring {2}": a line starting with "7" and a tab belongs to the item
    // with manifest index 7. Lines without a known tag belong to no item; those from the error
    // channel go to the log and the others are dropped.
    const int index = tab > 0 ? line.left(tab).toInt(&tagged) : -1;
    const int item = tagged ? FItemOfIndex.value(index, -1) : -1;
    if (item < 0) {
        if (errors && !line.trimmed().isEmpty())
            Log(line);
        return;
    }
    const QString text = line.mid(tab + 1);
    // Text that is not JSON gives an empty object and so counts as plain words. The last such
    // words of a job are kept for FailureReason, which quotes them when the job gave no reason
    // itself.
    const QJsonObject event = QJsonDocument::fromJson(text.toUtf8()).object();
    if (!errors && event.contains(QLatin1String("event")))
        TakeEvent(item, event);
    else if (!text.trimmed().isEmpty())
        FItems[item].LastWords = text.trimmed();
}

void TRemoteBatch::TakeEvent(int item, const QJsonObject& event)
{
    TItemState& s = FItems[item];
    const QString kind = event.value(QLatin1String("event")).toString();
    if (event.contains(QLatin1String("machine")))
        SetMachine(item, event.value(QLatin1String("machine")).toString());
    if (kind == QLatin1String("start") || kind == QLatin1String("begin")) {
        // A job tried again elsewhere: what the earlier try said no longer holds.
        s.Reason.clear();
        s.LastWords.clear();
    }
    if ((kind == QLatin1String("start") || kind == QLatin1String("begin") || kind == QLatin1String("started"))) {
        // A job can send several opening events, and again when it is retried, but the signal goes
        // out once per item.
        if (!s.Started)
            emit ItemStarted(item);
        s.Started = true;
        FLastStarted = item;
    } else if (kind == QLatin1String("progress")) {
        // The lower bound is the value reached so far, so progress does not run backwards: after
        // 40, a retried job reporting 25 stays at 40, and a value above 100 becomes 100.
        s.Percent = qBound(s.Percent, event.value(QLatin1String("percent")).toInt(), 100);
        emit ItemProgress(item, s.Percent);
    } else if (kind == QLatin1String("failed")) {
        s.Reason = event.value(QLatin1String("reason")).toString();
    } else if (kind == QLatin1String("note")) {
        Log(QStringLiteral("%1: %2").arg(s.Machine, event.value(QLatin1String("text")).toString()));
    }
}

void TRemoteBatch::SetMachine(int item, const QString& machine)
{
    if (machine.isEmpty() || FItems[item].Machine == machine)
        return;
    FItems[item].Machine = machine;
    FMachines.insert(item, machine);
    emit ItemMachine(item, machine);
}

void TRemoteBatch::ReadJobLog()
{
    // Called by the poll timer and once more at parallel's end. Until parallel has created the
    // log, opening fails and the next poll tries again.
    QFile f(FJobLog);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(FJobLogRead))
        return;
    const QByteArray data = f.readAll();
    const int end = int(data.lastIndexOf('\n'));
    if (end < 0)
        return;
    // Only whole lines are used up. With 120 new bytes and the last line break at position 99, the
    // offset moves by 100 and the 20 bytes of a half-written line are read again next time.
    FJobLogRead += end + 1;
    for (const TJobLogEntry& e : ParseJobLog(QString::fromUtf8(data.left(end))))
        JobEnded(e);
}

void TRemoteBatch::JobEnded(const TJobLogEntry& entry)
{
    // Parallel numbers its jobs from 1 in the order of the lists that Stage wrote, so number 1 is
    // item 0. The Ended flag makes sure an item is judged once.
    const int item = entry.Seq - 1;
    if (item < 0 || item >= FItems.size() || FItems[item].Ended)
        return;
    FItems[item].Ended = true;
    // The joblog names the login; the job's own events name the user and machine when they came.
    if (FItems[item].Machine.isEmpty())
        SetMachine(item, entry.Host == QLatin1String(":") ? QStringLiteral("this machine") : entry.Host);
    const TRemoteItem& r = FSetup.Items[item];
    const QString folder = OutputFolderName(r.Index) + u'/' + r.Output;
    // Back from the other machine into the stage; made here in the run folder.
    QString staged = FStage->path() + u'/' + folder;
    if (!QFileInfo::exists(staged))
        staged = FStage->path() + u'/' + FRunFolder + u'/' + folder;
    // Exit code 0 is not enough, since the job command also returns it for a file that failed with
    // code 1. The output must be there as well.
    if (entry.ExitValue == 0 && entry.Signal == 0 && QFileInfo::exists(staged)) {
        CheckOutput(item, staged);
        return;
    }
    // After a stop, a job that gave no reason of its own counts as stopped; one that had already
    // reported why it failed stays a failure.
    const bool stopped = FStopping && FItems[item].Reason.isEmpty();
    ReportItem({item, r.Source, stopped ? TItemStatus::isStopped : TItemStatus::isFailed,
                stopped ? QString() : FailureReason(item, entry), {}});
}

QString TRemoteBatch::FailureReason(int item, const TJobLogEntry& entry) const
{
    const TItemState& s = FItems[item];
    const QString machine = s.Machine.isEmpty() ? entry.Host : s.Machine;
    const QString words = s.LastWords.isEmpty() ? QString() : QStringLiteral(" (") + s.LastWords + u')';
    // The job's own reason comes first because it is the most exact, and because such a job
    // usually ends with exit code 0, which further down would read as an output that did not come
    // back.
    if (!s.Reason.isEmpty())
        return QStringLiteral("on %1: %2").arg(machine, s.Reason);
    if (entry.Signal != 0)
        return QStringLiteral("on %1: ended by signal %2").arg(machine).arg(entry.Signal);
    // 255 is the code ssh uses for its own errors.
    if (entry.ExitValue == 255)
        return QStringLiteral("%1 could not be reached%2").arg(machine, words);
    if (entry.ExitValue == 0)
        return QStringLiteral("on %1: the output did not come back").arg(machine);
    return QStringLiteral("on %1: durivo-cli exited with code %2%3").arg(machine).arg(entry.ExitValue).arg(words);
}

void TRemoteBatch::CheckOutput(int item, const QString& staged)
{
    // Counted before the thread starts, so MaybeFinish cannot end the batch and delete the stage
    // while the file is still being read.
    ++FChecking;
    const QList<TOutputToCheck> files{{staged, FSetup.Items[item].ExpectedSeconds}};
    const QString ffmpeg = FSetup.FFmpegPath;
    // The thread works on copies and writes its verdict here; the handler reads it after the
    // thread has finished, so no lock is needed.
    auto failure = std::make_shared<QString>();
    QThread* thread = QThread::create([files, ffmpeg, failure] {
        const TOutputCheckResult r = CheckOutputFiles(files, [ffmpeg](const QString& path) {
            return ReadMediaDuration(path, ffmpeg);
        });
        if (r.AnyFailed())
            *failure = OutputFailureText(r.Failures.first().Reason);
    });
    // With this object as context the handler runs in the object's own thread, where it may change
    // the item states and emit signals.
    connect(thread, &QThread::finished, this, [this, thread, item, staged, failure] {
        thread->deleteLater();
        Checked(item, staged, *failure);
    });
    thread->start();
}

void TRemoteBatch::Checked(int item, const QString& staged, const QString& failure)
{
    --FChecking;
    const TRemoteItem& r = FSetup.Items[item];
    const QString machine = FItems[item].Machine;
    QString error;
    QString final;
    // An empty text means the check passed. The name that comes back can differ from the target,
    // such as "clip_1.avi" when "clip.avi" exists, so the returned one is reported.
    if (failure.isEmpty()) {
        const QString target = QDir(FSetup.OutputFolder).filePath(r.Output);
        if (QDir().mkpath(QFileInfo(target).absolutePath()))
            final = MoveToFreeName(staged, target, &error);
        else
            error = QStringLiteral("cannot make the folder of ") + target;
    }
    if (!final.isEmpty()) {
        Log(QStringLiteral("%1 converted on %2 -> %3").arg(r.Source, machine, final));
        ReportItem({item, r.Source, TItemStatus::isDone, {}, final});
    } else {
        const QString reason = failure.isEmpty() ? error
                                                 : QStringLiteral("the output from %1 failed its check: %2")
                                                       .arg(machine, failure);
        ReportItem({item, r.Source, TItemStatus::isFailed, reason, {}});
    }
    // This may have been the last check the batch was waiting for after parallel ended.
    MaybeFinish();
}

void TRemoteBatch::ParallelFinished()
{
    if (FParallelDone)
        return;
    FParallelDone = true;
    FPoll.stop();
    FKill.stop();
    // The order matters. The remaining events come first, because JobEnded uses the reasons and
    // machine names they bring; then the job log, so that jobs which did end are judged by their
    // own result. FailAll takes just what is left.
    ReadOutput(QProcess::StandardOutput);
    ReadOutput(QProcess::StandardError);
    ReadJobLog();
    const QString said = FConsole.isEmpty() ? QString() : QStringLiteral(" (") + FConsole.last() + u')';
    const QString reason = FParallel->error() == QProcess::FailedToStart
                               ? QStringLiteral("%1 could not be started").arg(FSetup.Parallel)
                               : QStringLiteral("not run: %1 exited with code %2%3")
                                     .arg(FSetup.Parallel)
                                     .arg(FParallel->exitCode())
                                     .arg(said);
    FailAll(reason);
    MaybeFinish();
}

void TRemoteBatch::FailAll(const QString& reason)
{
    for (int i = 0; i < FItems.size(); ++i)
        if (!FItems[i].Ended) {
            // Marked before the report, so a late job log entry for the same item is ignored.
            FItems[i].Ended = true;
            const TRemoteItem& r = FSetup.Items[i];
            ReportItem({i, r.Source, FStopping ? TItemStatus::isStopped : TItemStatus::isFailed,
                        FStopping ? QString() : reason, {}});
        }
}

void TRemoteBatch::MaybeFinish()
{
    // Several paths lead here, from the end of parallel, of a check or of a stop. Clearing
    // FRunning below makes the first one that meets the conditions the only one to emit Finished.
    if (!FRunning || !FParallelDone || FChecking > 0)
        return;
    CleanUp();
    FRunning = false;
    FStatus = FStopping ? TEncoderStatus::esStopped : TEncoderStatus::esDone;
    emit Finished(FailureCount());
}

void TRemoteBatch::CleanUp()
{
    // The order is fixed by the shared connections: the remote folders are removed through them,
    // then they are closed, and the folder with their sockets goes last. A second call, as from
    // the destructor, finds both pointers empty and does nothing.
    if (FControl && FControl->isValid()) {
        const QStringList reuse = ReuseOptions(FControl->path());
        // What parallel's cleaning leaves there (returned folders, a stopped job's files) goes too.
        for (const TMachineLogin& l : std::as_const(FUsable))
            if (!l.IsLocal() && !FRunFolder.isEmpty())
                RunSsh(l, reuse, {l.Host, QStringLiteral("--"), ShellQuote({QStringLiteral("rm"), QStringLiteral("-rf"),
                                                                            QStringLiteral("--"), FRunFolder})});
        // The connections the check opened, also to machines that were left out.
        for (const TMachineLogin& l : std::as_const(FCheckLogins))
            if (!l.IsLocal() && QFileInfo::exists(FControl->path()))
                RunSsh(l, reuse, {QStringLiteral("-O"), QStringLiteral("exit"), l.Host});
    }
    if (FStage)
        QDir(FStage->path()).removeRecursively();
    FStage.reset();
    FControl.reset();
}

void TRemoteBatch::Stop()
{
    if (!FRunning || FStopping)
        return;
    // Set before anything is ended, because FailAll, JobEnded and MaybeFinish read it to report
    // items and batch as stopped.
    FStopping = true;
    // While the machines are still being asked there is no process whose end could finish the
    // batch, so it is finished here.
    if (FCheck.IsRunning() || !FParallel) {
        FCheck.Stop();
        FailAll({});
        FParallelDone = true;
        MaybeFinish();
        return;
    }
    // The first TERM: no new jobs; the second: the running ones are ended (here and there).
    const pid_t pid = pid_t(FParallel->processId());
    // processId is 0 once the process is gone, and kill with 0 would signal this program's own
    // group.
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        QThread::msleep(50);
        ::kill(pid, SIGTERM);
    }
    // Parallel gets 8 seconds to end its jobs and tidy up before its group is killed;
    // ParallelFinished cancels the timer when it ends sooner.
    FKill.start(kKillAfterMs);
}

qint64 TRemoteBatch::ProcessID() const
{
    return FParallel && FParallel->state() != QProcess::NotRunning ? FParallel->processId() : 0;
}

int TRemoteBatch::Progress() const
{
    if (FItems.isEmpty())
        return FRunning ? 0 : 100;
    int sum = 0;
    // An ended item counts as 100 whatever its result, so a batch with failures still reaches the
    // end. Four items, one ended and one at 50, give 150 / 4 = 37.
    for (const TItemState& s : FItems)
        sum += s.Ended ? 100 : s.Percent;
    return sum / int(FItems.size());
}

int TRemoteBatch::FailureCount() const
{
    int failed = 0;
    // Stopped items are not failures, so a batch that was stopped can finish with a count of 0.
    for (const TItemResult& r : Results())
        failed += r.Status == TItemStatus::isFailed ? 1 : 0;
    return failed;
}

QString TRemoteBatch::CurrentItem() const
{
    // Several items run at once; the one that started last stands for them, and the answer is
    // empty once it has ended, even while others go on.
    const bool running = FLastStarted >= 0 && FLastStarted < FItems.size() && !FItems[FLastStarted].Ended;
    return running ? FSetup.Items[FLastStarted].Source : QString();
}

void TRemoteBatch::Log(const QString& line)
{
    emit LogLine(line);
}

} // namespace durivo
