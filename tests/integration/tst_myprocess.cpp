/*
 * Runs real ffmpeg processes through TMyProcess and checks what a run leaves behind: rows in the
 * progress list, exit codes, counters, output files and log lines. Each test creates its own model
 * and process, attaches the model and queues its jobs before calling Start. Jobs advance in the
 * event loop, so the tests that launch ffmpeg wait for RunFinished with the QTRY macros before
 * they read the results. All tests share one temporary folder and therefore use different file
 * names.
 */
#include "core/engine/myprocess.h"
#include "core/engine/outputcheck.h"
#include "core/engine/progresslist.h"
#include "core/tools/commandline.h"

#include "mediagen.h"

#include <QSignalSpy>
#include <QtTest>

#include <csignal>

using namespace durivo;

namespace {

const QString FFmpeg = QStringLiteral(DURIVO_PROGRAM_DIR "/FFmpeg/ffmpeg");
// In milliseconds, so two minutes for each wait.
constexpr int Timeout = 120000;

// Commands are passed as one string, so a path with a space, such as "three 0.mkv", must be quoted
// to stay one argument.
QString Q(const QString& path)
{
    return QLatin1Char('"') + EscapeInQuotes(path) + QLatin1Char('"');
}

// An ffmpeg job writing `seconds` of test picture to output; realTime reads the source at its own pace,
// so a long one runs until it is stopped.
TEncodeJob FFmpegJob(const QString& output, int seconds, int fileIndex, bool realTime = false)
{
    // The first placeholder brings its own leading space or vanishes, so the default gives " -y -f
    // lavfi". The path is filled in last, so a percent sign in it is not taken for a placeholder.
    TEncodeJob job = PlannedJob(FFmpeg, QStringLiteral(" -y%1 -f lavfi -i \"testsrc=size=160x120:rate=10:duration=%2\" -c:v mpeg4 %3")
                                            .arg(realTime ? QStringLiteral(" -re") : QString())
                                            .arg(seconds)
                                            .arg(Q(output)));
    job.ProcessType = TProcessType::ffmpeg;
    job.SourceFileName = QStringLiteral("/media/source%1.avi").arg(fileIndex);
    job.SourceDuration = seconds;
    // The log line expected in failingToolNextJobRuns shows this text without its leading space.
    job.EncodingInformation = QStringLiteral(" Encoding");
    // Jobs with the same index belong to the same source file; failingToolNextJobRuns relies on
    // this to have a later step skipped.
    job.FileListIndex = fileIndex;
    job.EncodingOutputFilePath = output;
    return job;
}

// Gives one string per row as state, progress and image number, for example "Done|100|2", so a
// single comparison covers the number of rows as well as their content.
QStringList States(const TProgressListModel& list)
{
    QStringList states;
    for (int i = 0; i < list.Count(); ++i)
        states << QStringLiteral("%1|%2|%3").arg(list.State(i), list.Progress(i)).arg(list.StateImage(i));
    return states;
}

} // namespace

class TestMyProcess : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void threeJobsAllDone();
    void missingExecutable();
    void stopDuringSecondOfFour();
    void failingToolNextJobRuns();
    void killedFromOutside_data();
    void killedFromOutside();

private:
    // Shared by all the tests and removed together with the test object.
    QTemporaryDir FDir;
};

// Qt Test runs this first and skips the other tests if it fails, so a missing ffmpeg is reported
// once, with its path.
void TestMyProcess::initTestCase()
{
    QVERIFY2(QFileInfo(FFmpeg).isExecutable(), qPrintable(FFmpeg));
    QVERIFY(FDir.isValid());
}

void TestMyProcess::threeJobsAllDone()
{
    TProgressListModel list;
    TMyProcess process;
    process.SetProgressList(&list);
    process.ResetValues();
    QList<TOutputToCheck> outputs;
    for (int i = 0; i < 3; ++i) {
        const QString out = FDir.filePath(QStringLiteral("three %1.mkv").arg(i));
        process.EncodeJobs() << FFmpegJob(out, 2, i);
        // Pairs each path with its expected length in seconds for the check at the end.
        outputs.append({ out, 2 });
    }
    // The spies must exist before Start, or early signals would go uncounted.
    QSignalSpy jobs(&process, &TMyProcess::JobFinished);
    QSignalSpy finished(&process, &TMyProcess::RunFinished);
    process.Start();
    // Read before control returns to the event loop, while the run is still under way.
    QCOMPARE(process.EncoderStatus(), TEncoderStatus::esEncoding);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, Timeout);

    QCOMPARE(States(list), (QStringList{ "Done|100|2", "Done|100|2", "Done|100|2" }));
    QCOMPARE(list.Caption(1), QStringLiteral("source1.avi"));
    QCOMPARE(process.FilesDone(), 3);
    QCOMPARE(process.CommandCount(), 3);
    QCOMPARE(process.EncoderStatus(), TEncoderStatus::esDone);
    QCOMPARE(process.ExitCodes(), (QList<int>{ 0, 0, 0 }));
    QVERIFY(process.FailedFileIndexes().isEmpty());
    QCOMPARE(jobs.count(), 3);
    // The current duration and process ID are back at zero once the run is over.
    QCOMPARE(process.CurrentDuration(), 0);
    QCOMPARE(process.ProcessID(), qint64(0));

    QVERIFY(qAbs(FFmpegProbeDuration(FFmpeg, outputs[0].Path) - 2) < 0.5);
    // The lambda supplies the ffmpeg path, since CheckOutputFiles hands its reader only the file
    // path.
    const TOutputCheckResult check =
        CheckOutputFiles(outputs, [](const QString& p) { return ReadMediaDuration(p, FFmpeg); });
    QVERIFY2(!check.AnyFailed(), qPrintable(check.LogLines.join('\n')));
}

void TestMyProcess::missingExecutable()
{
    TProgressListModel list;
    TMyProcess process;
    process.SetProgressList(&list);
    TEncodeJob job = FFmpegJob(FDir.filePath("never.mkv"), 1, 0);
    // No FFmpeg folder is ever created inside the temporary folder, so this path cannot exist.
    job.ProcessPath = FDir.filePath("FFmpeg/ffmpeg");
    process.EncodeJobs() << job;
    // The error comes back from Start itself, so there is nothing to wait for. No row is added and
    // no process ID is set.
    QCOMPARE(process.Start(), TStartStatus::ssProgramMissing);
    QCOMPARE(list.Count(), 0);
    QCOMPARE(process.EncoderStatus(), TEncoderStatus::esStopped);
    QCOMPARE(process.ProcessID(), qint64(0));
}

void TestMyProcess::stopDuringSecondOfFour()
{
    TProgressListModel list;
    TMyProcess process;
    process.SetProgressList(&list);
    process.SetDeleteUnfinished(true);
    const QString first = FDir.filePath("stop1.mkv"), second = FDir.filePath("stop2.mkv"),
                  third = FDir.filePath("stop3.mkv"), fourth = FDir.filePath("stop4.mkv");
    // The second job reads 600 seconds of picture in real time, far beyond the two-minute wait, so
    // it cannot end by itself before Stop is called.
    process.EncodeJobs() << FFmpegJob(first, 1, 0) << FFmpegJob(second, 600, 1, true) << FFmpegJob(third, 1, 2)
                         << FFmpegJob(fourth, 1, 3);
    QSignalSpy log(&process, &TMyProcess::LogLine);
    QSignalSpy finished(&process, &TMyProcess::RunFinished);
    process.Start();
    // Two rows mean the second job has begun. Waiting for its file as well makes sure there is an
    // unfinished output to delete.
    QTRY_VERIFY_WITH_TIMEOUT(list.Count() == 2 && process.ProcessID() > 0 && QFileInfo::exists(second), Timeout);
    process.Stop();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, Timeout);

    // Jobs three and four have no rows: a row appears when its job's turn comes, not when the job
    // is queued.
    QCOMPARE(States(list), (QStringList{ "Done|100|2", "Stopped|0|3" }));
    QCOMPARE(process.FilesDone(), 1);
    QCOMPARE(process.EncoderStatus(), TEncoderStatus::esStopped);
    QVERIFY(process.StoppedByUser());
    QVERIFY(QFileInfo::exists(first));
    QVERIFY(!QFileInfo::exists(second));
    QVERIFY(!QFileInfo::exists(third));
    QVERIFY(!QFileInfo::exists(fourth));
    // Only the unfinished file is logged, by its bare name. The finished stop1.mkv is kept and not
    // mentioned.
    QCOMPARE(log.count(), 1);
    QCOMPARE(log.at(0).at(0).toString(), QStringLiteral("Deleted unfinished file: stop2.mkv"));
    // A job stopped by the user does not count as failed.
    QVERIFY(process.FailedFileIndexes().isEmpty());
}

void TestMyProcess::failingToolNextJobRuns()
{
    TProgressListModel list;
    TMyProcess process;
    process.SetProgressList(&list);
    TEncodeJob bad = FFmpegJob(FDir.filePath("bad.mkv"), 1, 0);
    // Replaces the command only; the file index 0 and source name from FFmpegJob stay. The input
    // does not exist, so ffmpeg exits with an error.
    SetCommand(&bad, FFmpeg, QStringLiteral(" -y -i %1 %2").arg(Q(FDir.filePath("no such input.avi")), Q(bad.EncodingOutputFilePath)));
    TEncodeJob mux = bad; // a later step of the same file
    SetCommand(&mux, FFmpeg, QStringLiteral(" -y -i %1 -c copy %2").arg(Q(bad.EncodingOutputFilePath), Q(FDir.filePath("bad.mp4"))));
    mux.EncodingInformation = QStringLiteral("Muxing");
    const QString good = FDir.filePath("good.mkv");
    process.EncodeJobs() << bad << mux << FFmpegJob(good, 1, 1);
    QSignalSpy log(&process, &TMyProcess::LogLine);
    QSignalSpy finished(&process, &TMyProcess::RunFinished);
    process.Start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, Timeout);

    // The mux step shares file index 0 with the failed job and is skipped, while the job with
    // index 1 still runs.
    QCOMPARE(States(list), (QStringList{ "Failed|0|4", "Skipped|0|3", "Done|100|2" }));
    // A skipped job takes a place in the list too, so exit codes line up with the queued jobs.
    QCOMPARE(process.ExitCodes().size(), 3);
    QVERIFY(process.ExitCodes().at(0) > 0);
    QCOMPARE(process.ExitCodes().at(1), TMyProcess::SkippedExitCode);
    QCOMPARE(process.ExitCodes().at(2), 0);
    // File 0 is listed once, although two of its jobs did not succeed.
    QCOMPARE(process.FailedFileIndexes(), QList<int>{ 0 });
    // Failed and skipped jobs are counted here as well as the one that succeeded.
    QCOMPARE(process.FilesDone(), 3);
    QCOMPARE(process.EncoderStatus(), TEncoderStatus::esDone);
    QVERIFY(QFileInfo(good).size() > 0);
    QVERIFY(!QFileInfo::exists(FDir.filePath("bad.mp4")));
    QCOMPARE(log.count(), 1);
    // The exact code is left to ffmpeg: it only has to be above zero and match the one in the
    // message.
    QCOMPARE(log.at(0).at(0).toString(),
             QStringLiteral("Failed: source0.avi (Encoding) ended with exit code %1.").arg(process.ExitCodes().at(0)));
}

void TestMyProcess::killedFromOutside_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGKILL") << int(SIGKILL);
    QTest::newRow("SIGTERM") << int(SIGTERM); // ffmpeg closes its file and exits 255
}

void TestMyProcess::killedFromOutside()
{
    QFETCH(int, signal);
    TProgressListModel list;
    TMyProcess process;
    process.SetProgressList(&list);
    // The signal number is part of the name, so the rows do not find each other's files: SIGKILL
    // gives after9.mkv.
    const QString after = FDir.filePath(QStringLiteral("after%1.mkv").arg(signal));
    TEncodeJob endless = FFmpegJob(FDir.filePath(QStringLiteral("killed%1.mkv").arg(signal)), 600, 0, true);
    // One second is a fifth of this length, but only 1/600 of the real clip, so progress rises
    // above zero early.
    endless.SourceDuration = 5; // the row shows progress after the first second
    process.EncodeJobs() << endless << FFmpegJob(after, 1, 1);
    QSignalSpy finished(&process, &TMyProcess::RunFinished);
    process.Start();
    // Kept in a variable because ProcessID() changes once the next job starts.
    const qint64 pid = process.ProcessID();
    QVERIFY(pid > 0);
    // Progress must have started, so the row is known to be read before the kill.
    QTRY_VERIFY_WITH_TIMEOUT(list.Progress(0).toInt() > 0, Timeout);
    // A result of 0 means the signal could be sent; the effect is seen only through the wait
    // below.
    QCOMPARE(::kill(pid_t(pid), signal), 0);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, Timeout);

    QCOMPARE(list.State(0), QStringLiteral("Failed"));
    QCOMPARE(list.StateImage(0), int(TProgressListModel::siFailed));
    QVERIFY(list.Progress(0).toInt() > 0); // keeps what it reached
    QCOMPARE(States(list).at(1), QStringLiteral("Done|100|2"));
    // Tested only for not being zero, because the two signals end ffmpeg in different ways.
    QVERIFY(process.ExitCodes().at(0) != 0);
    QCOMPARE(process.FailedFileIndexes(), QList<int>{ 0 });
    QCOMPARE(process.FilesDone(), 2);
    // A tool killed from outside is a failure and not a user stop, which is why the next job still
    // ran.
    QVERIFY(!process.StoppedByUser());
    QVERIFY(QFileInfo::exists(after));
}

QTEST_GUILESS_MAIN(TestMyProcess)
#include "tst_myprocess.moc"
