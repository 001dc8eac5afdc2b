// durivo-cli convert --hosts through the real GNU parallel, rsync and a private sshd on loopback: the
// second account cannot read the sources, so every file it converts really travelled there and back.
#include "mediagen.h"
#include "sshfixture.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <unistd.h>

namespace {

const QString Cli = QStringLiteral(DURIVO_PROGRAM_DIR "/durivo-cli");
// The tests count on this profile writing .avi files.
const QString Profile = QStringLiteral("Preview Quick MPEG-4 AVI");

// One finished run of the program. Exit stays -1 unless the process ended normally, so a crash or
// a kill after the time limit can never pass for an exit code the tests expect.
struct TRun {
    int Exit = -1;
    QString Out, Err;
    // Expects one JSON object per line; any other line becomes an empty object, which keeps its
    // place in the list but matches no kind in Of().
    QList<QJsonObject> Events() const
    {
        QList<QJsonObject> events;
        for (const QString& line : Out.split(u'\n', Qt::SkipEmptyParts))
            events << QJsonDocument::fromJson(line.toUtf8()).object();
        return events;
    }
    // The events of one kind, by their "item".
    QHash<QString, QJsonObject> Of(const QString& kind) const
    {
        // A later event of the same item replaces the earlier one, so the size counts distinct
        // items and not events.
        QHash<QString, QJsonObject> found;
        for (const QJsonObject& e : Events())
            if (e.value("event").toString() == kind)
                found.insert(e.value("item").toString(), e);
        return found;
    }
    // Out and Err go into one arg() call, which replaces both at once: a "%3" inside the program's
    // output is then not taken for a placeholder.
    QString Say() const { return QStringLiteral("exit %1\n--- out\n%2--- err\n%3").arg(Exit).arg(Out, Err); }
};

// Asks ffprobe for the container's duration as a bare number. If the probe fails, the text is
// empty and the result is 0, which no caller accepts as a length.
double Seconds(const QString& path)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path});
    probe.waitForFinished(60000);
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed().toDouble();
}

// Lists everything below the folder, hidden names too, as sorted paths relative to it:
// "<folder>/sources/plain.avi" becomes "sources/plain.avi". The + 1 drops the slash, so the folder
// must be given without one at its end. Sorting is needed because the iterator promises no order.
// A missing folder gives an empty list.
QStringList Entries(const QString& folder, QDir::Filters filters)
{
    QStringList names;
    QDirIterator it(folder, filters | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << it.next().mid(folder.size() + 1);
    names.sort();
    return names;
}

} // namespace

// initTestCase() starts the ssh server, sets the environment that the program inherits and makes
// the clips; the tests then share these and differ in their list of logins and their output
// folder. VerifyNothingLeft() closes each of them, and cleanupTestCase() checks that no process
// outlives the server.
class TestHosts : public QObject {
    Q_OBJECT

    TSshFixture FSsh;
    QTemporaryDir FDir;
    QString FSources; // root's, 0700: the worker cannot read it
    // In the order they were made: the tests take the first two by position and rely on plain.mkv
    // being the last.
    QStringList FClips;
    QString FCut;

    // Runs one whole batch and waits for its end. The list of logins is named after the output
    // folder, so each test keeps its own.
    TRun Convert(const QString& hosts, const QStringList& files, const QString& out)
    {
        const QString list = FDir.filePath(QStringLiteral("hosts-") + QFileInfo(out).fileName());
        mediagen::WriteFile(list, hosts.toUtf8());
        QProcess p;
        // Keeps the program and whatever it starts, such as parallel and ssh, from waiting on the
        // test's own input or swallowing it.
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(Cli, QStringList{"convert", "--json", "--verbose", "--profile", Profile, "--output", out, "--hosts",
                                 list, "--"}
                         + files);
        TRun r;
        // After the kill a second wait is needed, so that the process has ended before its exit
        // status and remaining output are read.
        if (!p.waitForFinished(300000))
            p.kill(), p.waitForFinished();
        r.Exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.Out = QString::fromUtf8(p.readAllStandardOutput());
        r.Err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    // Nothing of a batch stays: no staging folder here, no run folder in the worker's home.
    void VerifyNothingLeft(const QString& out)
    {
        // The names are relative to the output folder, so the leading dot is looked for at its top
        // level. A check that fails in this helper returns only from the helper, which is why the
        // tests call it last.
        for (const QString& name : Entries(out, QDir::AllEntries))
            QVERIFY2(!name.startsWith(u'.'), qPrintable(name));
        QString home;
        // A command sent over ssh starts in the account's home, and -A also lists the names that
        // begin with a dot.
        QCOMPARE(FSsh.RunOnWorker(QStringLiteral("ls -A"), &home), 0);
        QVERIFY2(!home.contains(QStringLiteral(".durivo-run-")), qPrintable(home));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(::geteuid() == 0, "the sshd fixture makes a user account: run as root");
        QVERIFY(QFileInfo(Cli).isExecutable());
        QString error;
        QVERIFY2(FSsh.Start(&error), qPrintable(error));
        // GNU parallel takes its ssh command from this variable, which sends the logins to the
        // fixture's server. Both variables must be set before the first Convert(), since a child
        // process gets a copy of the environment when it starts.
        qputenv("PARALLEL_SSH", FSsh.SshCommand().toUtf8());
        qputenv("DURIVO_REMOTE_CLI", Cli.toUtf8());
        FSources = FDir.filePath(QStringLiteral("sources"));
        QVERIFY(QDir().mkpath(FSources));
        QVERIFY(QFile::setPermissions(FSources, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // Each name is awkward in its own way: a space, both kinds of quotes, a shell variable, a
        // leading dash, and a newline that would split any list kept one name per line.
        for (const QString& name : {QStringLiteral("a b.mkv"), QStringLiteral("it's \"q\".mkv"),
                                    QStringLiteral("co$t $HOME.mkv"), QStringLiteral("-lead.mkv"),
                                    QStringLiteral("new\nline.mkv"), QStringLiteral("plain.mkv")}) {
            FClips << FSources + u'/' + name;
            mediagen::TMediaRecipe recipe;
            recipe.Audio = {{"libmp3lame", ""}};
            QVERIFY(mediagen::Make(FClips.last(), recipe));
        }
        // Its header promises six seconds, most of its data is gone: it probes well and fails to convert.
        const QString whole = FSources + QStringLiteral("/whole.mp4");
        mediagen::TMediaRecipe six;
        six.Seconds = 6;
        // Puts the index before the media data. Without it the index would lie at the end and be
        // cut off below, and the file could not even be probed.
        six.ExtraOutputArguments = {"-movflags", "+faststart"};
        QVERIFY(mediagen::Make(whole, six));
        QFile w(whole);
        QVERIFY(w.open(QIODevice::ReadOnly));
        FCut = FSources + QStringLiteral("/cut.mp4");
        // Keeps the first three tenths. The multiplication comes first, since 3 / 10 in integers
        // would be 0.
        QVERIFY(mediagen::WriteFile(FCut, w.read(w.size() * 3 / 10)));
        // The ground for all tests of the worker: if it could read the sources directly, a
        // finished file would not prove that anything was transferred.
        QVERIFY2(FSsh.RunOnWorker(QStringLiteral("cat ") + FSources + QStringLiteral("/plain.mkv >/dev/null")) != 0,
                 "the worker must not read the sources");
    }

    void cleanupTestCase()
    {
        const qint64 sshd = FSsh.SshdPid();
        FSsh.Stop();
        // Signal 0 is not delivered and only asks whether the process exists. A pid of 0 or less
        // is left out, because kill() would take it for a process group.
        QVERIFY(sshd <= 0 || ::kill(pid_t(sshd), 0) != 0);
        // No job of the worker is left behind (its account may serve another fixture meanwhile: only tools count).
        QProcess pgrep;
        pgrep.start(QStringLiteral("pgrep"), {"-a", "-u", "durivoworker", "-f", "durivo-cli|ffmpeg|perl|rsync"});
        pgrep.waitForFinished();
        const QByteArray left = pgrep.readAllStandardOutput().trimmed();
        QVERIFY2(left.isEmpty(), left.constData());
    }

    // Every awkward name goes both ways; the worker converts some of them, this machine the rest.
    void awkwardNamesOverBothLogins()
    {
        const QString out = FDir.filePath(QStringLiteral("out both"));
        // In parallel's notation the number before the slash is the jobs at a time and ":" is this
        // machine without ssh. With one job each and six files, both logins get work.
        const TRun r = Convert(QStringLiteral("1/:\n1/worker1\n"), FClips, out);
        QVERIFY2(r.Exit == 0, qPrintable(r.Say()));
        const QHash<QString, QJsonObject> done = r.Of(QStringLiteral("done"));
        QCOMPARE(done.size(), FClips.size());
        QSet<QString> outputs;
        for (const QString& clip : std::as_const(FClips)) {
            // A clip without a "done" event gives an empty path, which the next check refuses.
            const QString output = done.value(clip).value("output").toString();
            QVERIFY2(output.startsWith(out + u'/') && output.endsWith(QStringLiteral(".avi")), qPrintable(r.Say()));
            QVERIFY2(qAbs(Seconds(output) - 2) < 0.5, qPrintable(output));
            outputs << output;
        }
        // A set as large as the list of clips: no two sources were written to the same output.
        QCOMPARE(outputs.size(), FClips.size());
        QSet<QString> machines;
        // Keeps the account before the "@", which tells the two apart although both logins end on
        // the same computer.
        for (const QJsonObject& e : r.Of(QStringLiteral("machine")))
            machines << e.value("machine").toString().section(u'@', 0, 0);
        QVERIFY2(machines.contains(QStringLiteral("durivoworker")) && machines.contains(QStringLiteral("root")),
                 qPrintable(r.Say()));
        VerifyNothingLeft(out);
    }

    // A login whose port is closed is named; its files run on the other.
    void unreachableLoginIsNamed()
    {
        const QString out = FDir.filePath(QStringLiteral("out dead"));
        const TRun r = Convert(QStringLiteral("1/worker1\n1/deadhost\n"), FClips.mid(0, 2), out);
        QVERIFY2(r.Exit == 0, qPrintable(r.Say()));
        QCOMPARE(r.Of(QStringLiteral("done")).size(), 2);
        QVERIFY2(r.Out.contains(QStringLiteral("Machine left out: deadhost: does not answer")), qPrintable(r.Say()));
        // This machine is not on the list, so work taken from the dead login must not fall back to
        // it: every event has to name the worker's account.
        for (const QJsonObject& e : r.Of(QStringLiteral("machine")))
            QVERIFY2(e.value("machine").toString().startsWith(QStringLiteral("durivoworker@")), qPrintable(r.Say()));
        VerifyNothingLeft(out);
    }

    // A file that fails there is reported failed with that machine's reason; the others are done.
    void remoteFailureHasTheMachinesReason()
    {
        const QString out = FDir.filePath(QStringLiteral("out cut"));
        const TRun r = Convert(QStringLiteral("1/worker1\n"), {FCut, FClips.last()}, out);
        QVERIFY2(r.Exit == 1, qPrintable(r.Say()));
        // The failure is looked up by the source's full path; the part after the first ": " is the
        // machine's own reason and must not be empty.
        const QString reason = r.Of(QStringLiteral("failed")).value(FCut).value("reason").toString();
        QVERIFY2(reason.startsWith(QStringLiteral("on durivoworker@")) && !reason.section(QStringLiteral(": "), 1).isEmpty(),
                 qPrintable(r.Say()));
        QVERIFY2(r.Of(QStringLiteral("done")).contains(FClips.last()), qPrintable(r.Say()));
        // Nothing but the good file's output (below its source folder's name).
        QCOMPARE(Entries(out, QDir::Files), QStringList{QStringLiteral("sources/plain.avi")});
        VerifyNothingLeft(out);
    }

    // Ctrl-C ends parallel and its jobs here and there: no tool, no job file and no output is left.
    void interruptLeavesNothing()
    {
        // Forty seconds at 640x480 make the conversions long enough to be still running when the
        // signal arrives.
        QStringList longClips;
        for (const QString& name : {QStringLiteral("long 1.mkv"), QStringLiteral("long 2.mkv")}) {
            longClips << FSources + u'/' + name;
            mediagen::TMediaRecipe recipe;
            recipe.Seconds = 40;
            recipe.Width = 640;
            recipe.Height = 480;
            QVERIFY(mediagen::Make(longClips.last(), recipe));
        }
        const QString out = FDir.filePath(QStringLiteral("out stop"));
        const QString list = FDir.filePath(QStringLiteral("hosts-stop"));
        QVERIFY(mediagen::WriteFile(list, "1/:\n1/worker1\n"));
        QProcess p;
        p.setStandardInputFile(QProcess::nullDevice());
        // Started directly and not through Convert(), which would return only after the end, too
        // late to interrupt anything.
        p.start(Cli, QStringList{"convert", "--json", "--profile", Profile, "--output", out, "--hosts", list, "--"}
                         + longClips);
        // Collected over all reads and counted as a whole, since one read may stop in the middle
        // of a line. The loop also ends when the program exits or stays silent for a minute; the
        // check after it tells these cases apart.
        QByteArray said;
        // Both files run once both have started.
        while (said.count("\"started\"") < 2 && p.waitForReadyRead(60000))
            said += p.readAllStandardOutput();
        QVERIFY2(said.count("\"started\"") == 2, said.constData());
        // Only the program itself gets the signal, whereas Ctrl-C in a terminal reaches the whole
        // foreground group. It therefore has to stop parallel and the remote jobs on its own.
        QVERIFY(::kill(pid_t(p.processId()), SIGINT) == 0);
        QVERIFY(p.waitForFinished(60000));
        said += p.readAllStandardOutput();
        // 128 + 2, the shell's convention for SIGINT, but returned by the program as a normal exit
        // code.
        QCOMPARE(p.exitCode(), 130);
        QVERIFY2(said.contains("\"interrupted\":true"), said.constData());
        QProcess pgrep;
        pgrep.start(QStringLiteral("pgrep"), {"-a", "-f", "durivo-run-|-remote-|FFmpeg/ffmpeg"});
        pgrep.waitForFinished();
        const QByteArray left = pgrep.readAllStandardOutput();
        // pgrep looks at the whole computer, so another batch may match its pattern; only lines
        // with this output folder or a run folder count.
        QVERIFY2(!left.contains(out.toUtf8()) && !left.contains(".durivo-run-"), left.constData());
        QCOMPARE(Entries(out, QDir::Files), QStringList());
        VerifyNothingLeft(out);
    }
};

QTEST_GUILESS_MAIN(TestHosts)
#include "tst_hosts.moc"
