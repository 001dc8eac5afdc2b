// A Slurm job array over a manifest on a one-node Slurm of this machine: every item's output appears and
// is checked, a second array converts nothing, and no daemon is left once the test ends.
#include "manifestfixture.h"
#include "slurmfixture.h"

#include "core/tools/commandline.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>

using namespace manifestfixture;
using slurmfixture::TSlurmCluster;

class TestSlurm : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void arrayConvertsEveryItem();
    void arrayAgainConvertsNothing();
    void cleanupTestCase();

private:
    // Submits the manifest as an array of two tasks at a time and waits until it has left the queue;
    // the job id, empty on failure (with *say).
    QString RunArray(QString* say);
    // The task logs of job id.
    QStringList TaskLogs(const QString& id) const;

    QTemporaryDir FDir;
    QString FManifest;
    durivo::TManifest FPlanned;
    TSlurmCluster FCluster;
    QList<QDateTime> FWritten;
};

void TestSlurm::initTestCase()
{
    const QString missing = TSlurmCluster::Missing();
    if (!missing.isEmpty())
        QFAIL(qPrintable(missing));
    QString say;
    const QStringList names{QStringLiteral("a b"), QStringLiteral("it's $x"), QStringLiteral("-lead, \"q\"")};
    QVERIFY2(MakeClips(FDir.filePath(QStringLiteral("src")), names, &say), qPrintable(say));
    FManifest = FDir.filePath(QStringLiteral("batch.jsonl"));
    QVERIFY2(
        Plan({FDir.filePath(QStringLiteral("src"))}, FDir.filePath(QStringLiteral("out")), FManifest, &FPlanned, &say),
        qPrintable(say));
    QCOMPARE(FPlanned.Items.size(), names.size());
    QVERIFY2(FCluster.Start(&say), qPrintable(say));
}

QString TestSlurm::RunArray(QString* say)
{
    const QString command = durivo::ShellQuote({Cli, QStringLiteral("run"), QStringLiteral("--manifest"), FManifest});
    int exit = -1;
    const QString id = FCluster
                           .Client(QStringLiteral("sbatch"),
                               {QStringLiteral("--parsable"),
                                   QStringLiteral("--array=0-%1").arg(FPlanned.Items.size() - 1) + QStringLiteral("%2"),
                                   QStringLiteral("--chdir=") + FCluster.Folder(),
                                   QStringLiteral("--output=") + FCluster.Folder() + QStringLiteral("/slurm-%A_%a.out"),
                                   QStringLiteral("--wrap=") + command},
                               &exit)
                           .trimmed();
    if (exit != 0 || id.isEmpty() || !id.front().isDigit()) {
        *say = QStringLiteral("sbatch: ") + id;
        return {};
    }
    // Polled: sbatch --wait would look only after 2 s and then 10 s.
    if (!TSlurmCluster::WaitFor(
            [&] {
                return FCluster.Client(QStringLiteral("squeue"), {QStringLiteral("-h"), QStringLiteral("-j"), id})
                    .trimmed()
                    .isEmpty();
            },
            120000)) {
        *say = QStringLiteral("the array did not end\n") + FCluster.Logs();
        return {};
    }
    return id;
}

QStringList TestSlurm::TaskLogs(const QString& id) const
{
    QStringList logs;
    for (int i = 0; i < FPlanned.Items.size(); ++i)
        logs << slurmfixture::ReadText(FCluster.Folder() + QStringLiteral("/slurm-%1_%2.out").arg(id).arg(i));
    return logs;
}

void TestSlurm::arrayConvertsEveryItem()
{
    QString say;
    const QString id = RunArray(&say);
    QVERIFY2(!id.isEmpty(), qPrintable(say));
    // Every task ended with exit code 0 (the controller still knows the finished tasks).
    const QString jobs =
        FCluster.Client(QStringLiteral("scontrol"), {QStringLiteral("show"), QStringLiteral("job"), id});
    QCOMPARE(jobs.count(QLatin1String("JobState=")), FPlanned.Items.size());
    QCOMPARE(jobs.count(QLatin1String("JobState=COMPLETED")), FPlanned.Items.size());
    QCOMPARE(jobs.count(QLatin1String(" ExitCode=0:0")), FPlanned.Items.size());
    const QStringList logs = TaskLogs(id);
    for (int i = 0; i < FPlanned.Items.size(); ++i) {
        const QString output = FPlanned.OutputFolder + u'/' + FPlanned.Items.at(i).Output;
        QVERIFY2(HoldsUp(output, 1), qPrintable(output + u'\n' + logs.at(i)));
        QVERIFY2(logs.at(i).contains(QLatin1String("1 succeeded, 0 failed")), qPrintable(logs.at(i)));
        FWritten << QFileInfo(output).lastModified();
    }
    QCOMPARE(UnfinishedFiles(FPlanned.OutputFolder), QStringList());
}

void TestSlurm::arrayAgainConvertsNothing()
{
    QCOMPARE(FWritten.size(), FPlanned.Items.size());
    QString say;
    const QString id = RunArray(&say);
    QVERIFY2(!id.isEmpty(), qPrintable(say));
    const QStringList logs = TaskLogs(id);
    for (int i = 0; i < FPlanned.Items.size(); ++i) {
        QVERIFY2(logs.at(i).contains(QLatin1String("already converted")), qPrintable(logs.at(i)));
        QCOMPARE(QFileInfo(FPlanned.OutputFolder + u'/' + FPlanned.Items.at(i).Output).lastModified(), FWritten.at(i));
    }
}

void TestSlurm::cleanupTestCase()
{
    const QList<qint64> ids = FCluster.DaemonIds();
    const QString folder = FCluster.Folder();
    FCluster.Stop();
    for (qint64 id : ids)
        QVERIFY2(::kill(pid_t(id), 0) == -1 && errno == ESRCH, qPrintable(QString::number(id)));
    // Nothing that ran from the scratch folder is left.
    if (folder.isEmpty())
        return;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs))
        if (pid.front().isDigit())
            QVERIFY2(
                !slurmfixture::ReadText(QStringLiteral("/proc/%1/cmdline").arg(pid)).contains(folder), qPrintable(pid));
}

QTEST_GUILESS_MAIN(TestSlurm)
#include "tst_slurm.moc"
