#include "core/engine/myprocess.h"
#include "core/engine/outputcheck.h"
#include "core/engine/progresslist.h"
#include "core/engine/progressreaders.h"
#include "core/tools/commandline.h"
#include "core/tools/mediainfo.h"

#include "../integration/mediagen.h"

#include <QSignalSpy>
#include <QtTest>

using namespace durivo;

// Needed before the two enums can be stored in a QVariant, which is how addColumn and QFETCH carry
// a table's values.
Q_DECLARE_METATYPE(durivo::TProcessType)
Q_DECLARE_METATYPE(durivo::TOutputFailureReason)

namespace {

// The folder macro has to expand to a string literal, since it is joined to the file name at
// compile time.
const QString Scripted = QStringLiteral(DURIVO_FIXTURE_DIR "/fixture_scripted");
// Upper limit in milliseconds, not a delay: the waiting macros return as soon as their condition
// holds.
constexpr int Timeout = 60000;

// A job that runs the scripted fixture with these steps.
TEncodeJob ScriptedJob(const QStringList& steps, int fileIndex = 0, const QString& source = QStringLiteral("/m/a.avi"))
{
    // FileListIndex ties jobs to a source file: jobs with the same index belong together, and a
    // failure of one affects the later ones. The leading blank in EncodingInformation does not
    // reach the log, where the text appears as "(Encoding)".
    TEncodeJob job;
    job.ProcessPath = Scripted;
    job.Arguments = steps;
    job.SourceFileName = source;
    job.FileListIndex = fileIndex;
    job.EncodingInformation = QStringLiteral(" Encoding");
    return job;
}

// Flattens the list to one "state|progress|image" string per row, so a single comparison covers
// number, order and content of the rows. A finished job reads "Done|100|2", a failed one
// "Failed|0|4"; stopped and skipped rows both use image 3.
QStringList States(const TProgressListModel& list)
{
    QStringList states;
    for (int i = 0; i < list.Count(); ++i)
        states << QStringLiteral("%1|%2|%3").arg(list.State(i), list.Progress(i)).arg(list.StateImage(i));
    return states;
}

} // namespace

// Qt Test runs the private slots in declaration order and pairs a slot with the "_data" slot of
// the same name. initTestCase runs before the tests, and a failure there keeps them from running.
class TestEngine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void ffmpegPosition_data();
    void ffmpegPosition();
    void mencoderPosition_data();
    void mencoderPosition();
    void mp4Progress_data();
    void mp4Progress();

    void sampledRowOnlyGrows_data();
    void sampledRowOnlyGrows();
    void startStatus();
    void emptyProcessPathRunsFirstToken();
    void failedJobSkipsRestOfItsFile();
    void programThatCannotStartFails();
    void stopBeforeStartDeletesNothing();

    void outputCheck_data();
    void outputCheck();
    void outputCheckProbeTimeout();
    void tempCleanup();
    void copyDates();

private:
    // Lives as long as the test object and is removed with it. Tests share this folder, so the
    // names used for absent programs and files, such as "gone-tool" or "missing.mkv", must not be
    // created in it by another test.
    QTemporaryDir FMedia;
};

void TestEngine::initTestCase()
{
    QVERIFY(QFileInfo(Scripted).isExecutable());
    QVERIFY(FMedia.isValid());
    QString error;
    QVERIFY2(TMediaInfoLibrary::Load(QStringLiteral(DURIVO_PROGRAM_DIR "/libmediainfo.so.0"), &error), qPrintable(error));
}

void TestEngine::ffmpegPosition_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("duration");
    QTest::addColumn<QString>("expected");
    const QString status = QStringLiteral("frame=  250 fps= 50 q=28.0 size=    1024kB time=%1 bitrate= 838.9kbits/s");
    // Ten seconds of 40 give 10 * 100 / 40 = 25.
    QTest::newRow("quarter") << status.arg("00:00:10.00") << 40 << "25";
    // With a duration of zero or less there is nothing to divide by, and the answer is an empty
    // string. That differs from the "0" returned when the duration is known but the line cannot be
    // read.
    QTest::newRow("no duration") << QStringLiteral("time=00:01:00.00 bitrate=") << 0 << "";
    QTest::newRow("negative duration") << status.arg("00:00:10.00") << -5 << "";
    // The percentage is not capped here: 90 seconds of 60 give 150.
    QTest::newRow("beyond trimmed length") << status.arg("00:01:30.00") << 60 << "150";
    // The time has to be in hours:minutes:seconds form; a bare number of seconds counts as
    // unreadable.
    QTest::newRow("plain seconds") << status.arg("90.00") << 60 << "0";
    QTest::newRow("N/A") << status.arg("N/A") << 60 << "0";
    // The fraction of a second is dropped before dividing: 2 * 100 / 3 = 66, where 2.99 seconds
    // would have given 99.
    QTest::newRow("integer division") << status.arg("00:00:02.99") << 3 << "66";
    // Both "time=" and "bitrate=" are required, so a readable time without the second marker still
    // yields "0".
    QTest::newRow("no bitrate") << QStringLiteral("time=00:00:10.00 speed=1x") << 40 << "0";
    QTest::newRow("no time") << QStringLiteral("size=1kB bitrate=1kbits/s") << 40 << "0";
    // The closing status line has a different layout, with "Lsize" and a trailing speed, yet
    // parses the same way: 5 * 100 / 6 = 83 after rounding down.
    QTest::newRow("final line") << QStringLiteral("frame=60 fps=0.0 q=-1.0 Lsize=307kB time=00:00:05.90 bitrate= 425.3kbits/s speed=30x")
                                << 6 << "83";
}

void TestEngine::ffmpegPosition()
{
    QFETCH(QString, line);
    QFETCH(int, duration);
    QFETCH(QString, expected);
    QCOMPARE(GetFFmpegPosition(line, duration), expected);
}

void TestEngine::mencoderPosition_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");
    // The value is the number between "(" and "%", with padding blanks removed, so "( 5%)" gives
    // "5". It is already a percentage, hence no duration column.
    QTest::newRow("status") << "Pos:  12.3s    296f ( 5%) 35.20fps Trem:   1min  22mb" << "5";
    QTest::newRow("zero") << "Pos:   0.5s     12f ( 0%)" << "0";
    QTest::newRow("hundred") << "Pos:  40.0s   1000f (100%) 99.00fps Trem:   0min  22mb" << "100";
    QTest::newRow("no parenthesis") << "Pos:  12.3s    296f  5% " << "0";
    QTest::newRow("no percent") << "Pos:  12.3s    296f ( 5" << "0";
    // Both marks are present but in the wrong order. The text between them must not be taken by
    // position alone, and the result stays "0".
    QTest::newRow("percent first") << "5% done (x)" << "0";
    QTest::newRow("not a number") << "Skipping frame (a%)" << "0";
    QTest::newRow("empty") << "" << "0";
}

void TestEngine::mencoderPosition()
{
    QFETCH(QString, line);
    QFETCH(QString, expected);
    QCOMPARE(GetMencoderPosition(line), expected);
}

void TestEngine::mp4Progress_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");
    // The value is the number between "(" and "/" on a writing line, here 85.
    QTest::newRow("writing") << "ISO File Writing: |=================   | (85/100)" << "85";
    QTest::newRow("full") << "ISO File Writing: |====================| (100/100)" << "100";
    // Importing shows the same kind of bar, but its 45 is not counted, which keeps the row from
    // filling up before the writing phase.
    QTest::newRow("import phase") << "Importing ISO File: |=========   | (45/100)" << "0";
    QTest::newRow("no bar") << "ISO File Writing: done" << "0";
    QTest::newRow("not a number") << "ISO File Writing: |==| (x/100)" << "0";
    // The prefix has to stand at the very start of the line; one leading blank is enough to reject
    // it.
    QTest::newRow("leading blank") << " ISO File Writing: |==| (10/100)" << "0";
}

void TestEngine::mp4Progress()
{
    QFETCH(QString, line);
    QFETCH(QString, expected);
    QCOMPARE(GetMp4Progress(line), expected);
}

// Every fifth delivery is read for the running job's tool against its own duration; a row never goes
// down. The job fails at the end, so its row keeps the percentage it reached.
void TestEngine::sampledRowOnlyGrows_data()
{
    QTest::addColumn<TProcessType>("type");
    QTest::addColumn<int>("duration");
    QTest::addColumn<QStringList>("lines"); // one delivery each
    QTest::addColumn<QString>("progress");
    const QString ff = QStringLiteral("frame=1 time=%1 bitrate=1k");
    const QString high = ff.arg("00:01:30.00");
    // Deliveries one to four and six to nine say 90 of 100 seconds, so reading any of them would
    // push the row to 90. The fifth gives 40, and the tenth gives 35, which is lower and therefore
    // ignored.
    QTest::newRow("ffmpeg: only the fifth and tenth are read, 40 then 35")
        << TProcessType::ffmpeg << 100
        << QStringList{ high, high, high, high, ff.arg("00:00:40.00"), high, high, high, high, ff.arg("00:00:35.00") }
        << "40";
    // Five seconds of the job's own 20 give 25, which shows that the duration comes from the job.
    QTest::newRow("ffmpeg: own duration") << TProcessType::ffmpeg << 20
                                          << QStringList{ "a", "b", "c", "d", ff.arg("00:00:05.00") } << "25";
    // The parser returns an empty string for duration 0, and the row keeps its initial "0".
    QTest::newRow("ffmpeg: duration unknown") << TProcessType::ffmpeg << 0
                                              << QStringList{ "a", "b", "c", "d", ff.arg("00:00:05.00") } << "0";
    QTest::newRow("mencoder") << TProcessType::mencoder << 0
                              << QStringList{ "a", "b", "c", "d", "Pos: 1.0s 10f (12%)", "e", "f", "g", "h", "Pos: 1.0s 10f ( 7%)" }
                              << "12";
    QTest::newRow("mp4box") << TProcessType::mp4box << 0
                            << QStringList{ "a", "b", "c", "d", "ISO File Writing: |===   | (30/100)" } << "30";
    // The fifth line would give 12 with the mencoder parser. The row staying at 0 shows that the
    // parser is picked by process type, not by what the line looks like.
    QTest::newRow("imagemagick reads nothing") << TProcessType::imagemagick << 0
                                               << QStringList{ "a", "b", "c", "d", "Pos: 1.0s 10f (12%)" } << "0";
}

void TestEngine::sampledRowOnlyGrows()
{
    QFETCH(TProcessType, type);
    QFETCH(int, duration);
    QFETCH(QStringList, lines);
    QFETCH(QString, progress);

    // Turns every table line into a write step for the fixture. The newline is passed as a
    // backslash and an "n", two characters in the argument. The final "x:3" ends the program with
    // exit code 3, since a successful end would set the row to 100 and hide the value under test.
    QStringList steps;
    for (const QString& line : lines)
        steps << QStringLiteral("w:") + line + QStringLiteral("\\n");
    steps << QStringLiteral("x:3");
    TEncodeJob job = ScriptedJob(steps);
    job.ProcessType = type;
    job.SourceDuration = duration;

    TProgressListModel list;
    TMyProcess process;
    process.SetProgressList(&list);
    process.EncodeJobs() << job;
    QSignalSpy finished(&process, &TMyProcess::RunFinished);
    process.Start();
    // The process reports through the event loop, so the test has to keep it turning here; a plain
    // comparison right after Start would see no result yet.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, Timeout);
    QCOMPARE(States(list), QStringList{ "Failed|" + progress + "|4" });
    QCOMPARE(process.ExitCodes(), QList<int>{ 3 });
    // The console text is the last delivery that was sampled: the tenth when there are ten lines,
    // otherwise the fifth.
    QCOMPARE(process.ConsoleOutput(), lines.size() >= 10 ? lines[9] : lines[4]);
}

void TestEngine::startStatus()
{
    TProgressListModel list;
    TMyProcess process;
    process.SetProgressList(&list);

    // An empty queue is reported as such and starts nothing.
    QCOMPARE(process.Start(), TStartStatus::ssNoJobs);

    TEncodeJob missing = ScriptedJob({});
    missing.ProcessPath = FMedia.filePath("no-such-tool");
    process.EncodeJobs() << missing;
    // The missing program is found before anything is set up, so the refused start leaves no row,
    // no console text and no process id.
    QCOMPARE(process.Start(), TStartStatus::ssProgramMissing);
    QCOMPARE(process.StartStatus(), TStartStatus::ssProgramMissing);
    QVERIFY(process.ConsoleOutput().isEmpty());
    QCOMPARE(list.Count(), 0);
    QCOMPARE(process.EncoderStatus(), TEncoderStatus::esStopped);
    QCOMPARE(process.ProcessID(), qint64(0));

    // A run still going: nothing new starts.
    process.ResetValues();
    // The values were reset first, otherwise the missing program would still head the queue and
    // Start would refuse again. The "read" step keeps the fixture going after its output, so the
    // second Start meets a live run.
    process.EncodeJobs() << ScriptedJob({ "w:waiting\\n", "read" });
    QSignalSpy finished(&process, &TMyProcess::RunFinished);
    QCOMPARE(process.Start(), TStartStatus::ssStarted);
    QVERIFY(process.ProcessID() > 0);
    QCOMPARE(process.EncoderStatus(), TEncoderStatus::esEncoding);
    QCOMPARE(process.Start(), TStartStatus::ssAlreadyRunning);
    // The refused second Start must not add another row for the same job.
    QCOMPARE(list.Count(), 1);
    process.Stop();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, Timeout);
    QCOMPARE(States(list), QStringList{ "Stopped|0|3" });
    QCOMPARE(process.FilesDone(), 0);
    QVERIFY(process.StoppedByUser());
    // A stopped file still gets a result entry, though it does not count in FilesDone. Its reason
    // stays empty because stopping is not a failure.
    QCOMPARE(process.Results(), (QList<TItemResult>{ { 0, "/m/a.avi", TItemStatus::isStopped, QString(), QString() } }));
}

void TestEngine::emptyProcessPathRunsFirstToken()
{
    // With an empty program path, the first token of the command line becomes the program and the
    // rest its arguments. Quotes are stripped, while the backslash and "n" pass through unchanged
    // for the fixture to interpret. No progress list is attached, so this also covers a run
    // without one.
    TEncodeJob job = PlannedJob(QString(), QuotedPath(Scripted) + QStringLiteral(" \"w:hello\\n\""));
    QCOMPARE(job.ProcessPath, Scripted);
    QCOMPARE(job.Arguments, QStringList{ "w:hello\\n" });
    TMyProcess process;
    process.EncodeJobs() << job;
    QSignalSpy finished(&process, &TMyProcess::RunFinished);
    process.Start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, Timeout);
    QCOMPARE(process.EncoderStatus(), TEncoderStatus::esDone);
    QCOMPARE(process.GetConsoleOutput(), QStringList{ "hello" });
    QCOMPARE(process.ExitCodes(), QList<int>{ 0 });
}

void TestEngine::failedJobSkipsRestOfItsFile()
{
    TProgressListModel list;
    TMyProcess process;
    process.SetProgressList(&list);
    // Five jobs for three files. The first file fails by exit code and the second by signal 9, and
    // each has a later job to skip. The second file's later job comes after another file's, so
    // skipping has to go by file index and not by adjacency.
    process.EncodeJobs() << ScriptedJob({ "x:1" }, 0, "/m/a.avi") << ScriptedJob({}, 0, "/m/a.avi")
                         << ScriptedJob({ "k:9" }, 1, "/m/b.avi") << ScriptedJob({}, 2, "/m/c.avi")
                         << ScriptedJob({}, 1, "/m/b.avi");
    QSignalSpy jobs(&process, &TMyProcess::JobFinished);
    QSignalSpy log(&process, &TMyProcess::LogLine);
    QSignalSpy items(&process, &TTaskRunner::ItemFinished);
    QSignalSpy finished(&process, &TMyProcess::RunFinished);
    process.Start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, Timeout);

    QCOMPARE(States(list), (QStringList{ "Failed|0|4", "Skipped|0|3", "Failed|0|4", "Done|100|2", "Skipped|0|3" }));
    QCOMPARE(list.Caption(2), QStringLiteral("b.avi"));
    // A job ended by a signal is recorded as 128 plus the signal number, here 137. Skipped jobs
    // get an entry too, so the list stays parallel to the job queue.
    QCOMPARE(process.ExitCodes(), (QList<int>{ 1, TMyProcess::SkippedExitCode, 128 + 9, 0, TMyProcess::SkippedExitCode }));
    QCOMPARE(process.FailedFileIndexes(), (QList<int>{ 0, 1 }));
    QCOMPARE(jobs.count(), 5);
    // FilesDone counts jobs rather than source files, with failed and skipped ones included: five
    // here for three files.
    QCOMPARE(process.FilesDone(), 5);
    // Failures of single files do not change the final status; the run counts as done once the
    // queue is worked through.
    QCOMPARE(process.EncoderStatus(), TEncoderStatus::esDone);
    // The two failures are logged, the two skipped jobs are not.
    QCOMPARE(log.count(), 2);
    QCOMPARE(log.at(0).at(0).toString(), QStringLiteral("Failed: a.avi (Encoding) ended with exit code 1."));
    QCOMPARE(log.at(1).at(0).toString(), QStringLiteral("Failed: b.avi (Encoding) was ended by signal 9."));
    // One result per file, in the order they ended.
    const QList<TItemResult> results{ { 0, "/m/a.avi", TItemStatus::isFailed, "ended with exit code 1.", QString() },
                                      { 1, "/m/b.avi", TItemStatus::isFailed, "was ended by signal 9.", QString() },
                                      { 2, "/m/c.avi", TItemStatus::isDone, QString(), QString() } };
    // The second file stands before the third although its skipped job came last in the queue, so
    // its result dates from the failure.
    QCOMPARE(process.Results(), results);
    QCOMPARE(items.count(), 3);
    // Current file and index are back at their idle values once the run is over.
    QCOMPARE(process.CurrentFile(), QString());
    QCOMPARE(process.FileIndex(), 0);
}

// A later job whose program is not there fails (logged) and the run goes on.
void TestEngine::programThatCannotStartFails()
{
    TProgressListModel list;
    TMyProcess process;
    process.SetProgressList(&list);
    TEncodeJob gone = ScriptedJob({}, 1, "/m/b.avi");
    gone.ProcessPath = FMedia.filePath("gone-tool");
    // The absent program is placed second on purpose. At the head of the queue it would make Start
    // return ssProgramMissing, and no run would begin.
    process.EncodeJobs() << ScriptedJob({}) << gone << ScriptedJob({}, 2, "/m/c.avi");
    QSignalSpy log(&process, &TMyProcess::LogLine);
    QSignalSpy finished(&process, &TMyProcess::RunFinished);
    process.Start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, Timeout);
    QCOMPARE(States(list), (QStringList{ "Done|100|2", "Failed|0|4", "Done|100|2" }));
    QCOMPARE(process.FailedFileIndexes(), QList<int>{ 1 });
    QCOMPARE(log.count(), 1);
    // Just the beginning is compared, as the text after the colon is the system's own error
    // message.
    QVERIFY2(log.at(0).at(0).toString().startsWith("Unable to start " + gone.ProcessPath + ": "),
             qPrintable(log.at(0).at(0).toString()));
    QCOMPARE(process.Results().size(), 3);
    QCOMPARE(process.Results().at(1).Status, TItemStatus::isFailed);
    QVERIFY(process.Results().at(1).Reason.startsWith("could not start: "));
}

// Stop in the moment between a failed start and its report: the run stops, and the file already at the
// job's output path (not written by it) stays.
void TestEngine::stopBeforeStartDeletesNothing()
{
    const QString existing = FMedia.filePath("keep.avi");
    QVERIFY(mediagen::WriteFile(existing, "data"));
    TEncodeJob gone = ScriptedJob({});
    gone.ProcessPath = FMedia.filePath("gone-tool");
    gone.EncodingOutputFilePath = existing;
    TProgressListModel list;
    TMyProcess process;
    process.SetProgressList(&list);
    // Deleting unfinished output is switched on, so the existing file would be at risk if the
    // stopped job were treated as having written it.
    process.SetDeleteUnfinished(true);
    process.EncodeJobs() << ScriptedJob({}) << gone << ScriptedJob({});
    QSignalSpy log(&process, &TMyProcess::LogLine);
    QSignalSpy finished(&process, &TMyProcess::RunFinished);
    // Sender and receiver live in the same thread, so the lambda runs inside the emission of
    // LogLine. Stop therefore arrives after the failure is logged but before the job is reported
    // as failed.
    connect(&process, &TMyProcess::LogLine, &process, [&process] { process.Stop(); });
    process.Start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, Timeout);
    // The second row reads "Stopped", not "Failed", because the stop wins over the pending
    // failure. The third job was never reached and has no row.
    QCOMPARE(States(list), (QStringList{ "Done|100|2", "Stopped|0|3" }));
    QVERIFY(QFileInfo::exists(existing));
    QCOMPARE(log.count(), 1); // only the start failure
    QCOMPARE(process.EncoderStatus(), TEncoderStatus::esStopped);
    QCOMPARE(process.FilesDone(), 1);
}

void TestEngine::outputCheck_data()
{
    QTest::addColumn<QString>("name"); // file in the media folder
    QTest::addColumn<int>("expected"); // seconds
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QStringList>("log"); // "%1" is the path, "%2" the file name
    QTest::addColumn<TOutputFailureReason>("reason"); // when failed
    // Fills the reason column of passing rows, where the value is not compared.
    const auto none = TOutputFailureReason::ofMissing;
    QTest::newRow("missing") << "missing.mkv" << 0 << true << QStringList{ "Missing output file %1." }
                             << TOutputFailureReason::ofMissing;
    QTest::newRow("empty") << "empty.mkv" << 0 << true << QStringList{ "Output file %1 is empty." }
                           << TOutputFailureReason::ofEmpty;
    // A folder under the output name exists but has no usable file size. It yields two log lines,
    // yet a single failure, classed as empty.
    QTest::newRow("folder") << "folder.mkv" << 0 << true
                            << QStringList{ "Unable to check file size for %2 because it is in use.",
                                            "Output file %1 is empty." }
                            << TOutputFailureReason::ofEmpty;
    // An expected length of 0 means unknown, and the length is then not held against the file.
    QTest::newRow("good, length unknown") << "good.mkv" << 0 << false << QStringList{} << none;
    QTest::newRow("good") << "good.mkv" << 4 << false << QStringList{} << none;
    // Some shortfall is tolerated: 4 of 7 seconds pass, while 4 of 60 and 3 of 30 below fail. The
    // rows do not fix the exact limit between them.
    QTest::newRow("a little short") << "good.mkv" << 7 << false << QStringList{} << none;
    QTest::newRow("far too short") << "good.mkv" << 60 << true
                                   << QStringList{ "Output file %1 is too short: 00:00:04 of 00:01:00." }
                                   << TOutputFailureReason::ofTooShort;
    QTest::newRow("audio only") << "tone.mp3" << 30 << true
                                << QStringList{ "Output file %1 is too short: 00:00:03 of 00:00:30." }
                                << TOutputFailureReason::ofTooShort;
    // The probe finds no length in these bytes. That is not proof of a bad file, so it passes even
    // with 60 seconds expected.
    QTest::newRow("garbage has no length") << "garbage.mkv" << 60 << false << QStringList{} << none;
}

void TestEngine::outputCheck()
{
    QFETCH(QString, name);
    QFETCH(int, expected);
    QFETCH(bool, failed);
    QFETCH(QStringList, log);
    QFETCH(TOutputFailureReason, reason);

    const QString dir = FMedia.path();
    // Media are built by the first row that runs and reused by the later ones, because encoding
    // them for every row would be slow. The check also lets a single row be run by itself.
    if (!QFileInfo::exists(dir + "/good.mkv")) {
        QString errors;
        QVERIFY2(mediagen::MakeVideo(dir + "/good.mkv", 4, "mpeg4", "ac3", &errors), qPrintable(errors));
        QVERIFY2(mediagen::MakeMp3(dir + "/tone.mp3", 3, &errors), qPrintable(errors));
        QVERIFY(mediagen::MakeEmptyFile(dir + "/empty.mkv"));
        QVERIFY(mediagen::WriteFile(dir + "/garbage.mkv", QByteArray(4096, 'x')));
        QVERIFY(QDir(dir).mkdir("folder.mkv"));
    }
    const QString path = dir + QLatin1Char('/') + name;
    const QString ffmpeg = mediagen::FFmpegPath();
    // The check receives its duration probe as a function, which lets this test use the real one
    // and the timeout test a fixed answer.
    const TOutputCheckResult result =
        CheckOutputFiles({ { path, expected } }, [&](const QString& p) { return ReadMediaDuration(p, ffmpeg); });
    QCOMPARE(result.AnyFailed(), failed);
    QCOMPARE(result.FailedFiles, failed ? QStringList{ path } : QStringList{});
    QCOMPARE(result.Failures, (failed ? QList<TOutputFailure>{ { path, reason } } : QList<TOutputFailure>{}));
    QStringList lines;
    // replace changes the string in place, so the const list entry is copied first.
    for (const QString& line : log)
        lines << QString(line).replace("%1", path).replace("%2", name);
    QCOMPARE(result.LogLines, lines);
}

// A probe that did not answer in time fails the file; one that cannot tell a length does not.
void TestEngine::outputCheckProbeTimeout()
{
    const QString path = FMedia.path() + "/probed.mkv";
    // The file must exist and have content, otherwise it would fail as missing or empty before the
    // probe is asked.
    QVERIFY(mediagen::WriteFile(path, QByteArray(4096, 'x')));
    const TOutputCheckResult timedOut =
        CheckOutputFiles({ { path, 10 } }, [](const QString&) { return kDurationTimedOut; });
    QCOMPARE(timedOut.FailedFiles, QStringList{ path });
    QCOMPARE(timedOut.Failures, (QList<TOutputFailure>{ { path, TOutputFailureReason::ofNoAnswer } }));
    QCOMPARE(timedOut.LogLines.size(), 1);
    QVERIFY(timedOut.LogLines[0].contains("did not answer in time"));
    // A probe result of -1 means the length could not be told, which is kept apart from the
    // timeout value and does not fail the file.
    QVERIFY(!CheckOutputFiles({ { path, 10 } }, [](const QString&) { return -1.0; }).AnyFailed());
}

void TestEngine::tempCleanup()
{
    QTemporaryDir root;
    const QString r = root.path();
    QVERIFY(QDir(r).mkpath("temp/a"));
    QVERIFY(QDir(r).mkpath("full/b"));
    QVERIFY(QDir(r).mkpath("dotted.d"));
    QVERIFY(mediagen::WriteFile(r + "/temp/pic.jpg", "j"));
    QVERIFY(mediagen::WriteFile(r + "/temp/keep.png", "p"));
    QVERIFY(mediagen::WriteFile(r + "/audio.wav", "w"));
    // The entries cover both kinds, present and absent. A name with an extension is handled as a
    // file and one without as a folder; a trailing slash marks a folder even when its name
    // contains a dot, as in "dotted.d/".
    const QStringList entries{ r + "/audio.wav", r + "/gone.wav", r + "/temp/a", r + "/full", r + "/nofolder",
                               r + "/dotted.d/", r + "/gone.d/" };
    int between = 0;
    const QStringList lines = CleanTempFiles(r + "/temp", entries, [&] { ++between; });
    // Seven entries give six lines, because the folder "full" is not empty and is passed over in
    // silence. The order follows the entries.
    QCOMPARE(lines, (QStringList{ "Deleted temp file " + r + "/audio.wav", "Unable to find temp file " + r + "/gone.wav",
                                  "Deleted temp directory " + r + "/temp/a", "Unable to find temp directory " + r + "/nofolder",
                                  "Deleted temp directory " + r + "/dotted.d/",
                                  "Unable to find temp directory " + r + "/gone.d/" }));
    // The callback runs once per entry, also for those not found or left in place.
    QCOMPARE(between, entries.size());
    // The picture was not among the entries: the temp folder itself is swept for such files,
    // without a log line. The png next to it stays.
    QVERIFY(!QFileInfo::exists(r + "/temp/pic.jpg"));
    QVERIFY(QFileInfo::exists(r + "/temp/keep.png"));
    QVERIFY(QFileInfo::exists(r + "/full/b")); // a folder with content stays, unreported

    // The list is kept by the caller: a second clean-up finds none of them.
    QCOMPARE(CleanTempFiles(r + "/temp", { r + "/audio.wav", r + "/temp/a" }),
             (QStringList{ "Unable to find temp file " + r + "/audio.wav", "Unable to find temp directory " + r + "/temp/a" }));
}

void TestEngine::copyDates()
{
    QTemporaryDir root;
    const QString out1 = root.filePath("one.mp4"), out2 = root.filePath("two.mp4");
    QVERIFY(mediagen::WriteFile(out1, "one"));
    QVERIFY(mediagen::WriteFile(out2, "two"));
    // Two source entries, so valid indexes are 0 and 1.
    TFileInfoList items(2);
    const QDateTime date1(QDate(2011, 3, 4), QTime(5, 6, 7));
    items[0].FileDate.ModifiedDate = date1;
    items[1].FileDate.ModifiedDate = QDateTime(QDate(2015, 1, 2), QTime(3, 4, 5));
    TEncodeJob j1, j2, gone, outside;
    j1.EncodingOutputFilePath = out1;
    j2.EncodingOutputFilePath = out2;
    j2.FileListIndex = 1;
    // Keeps the default index 0, which is valid; what rules this job out is that its output file
    // does not exist.
    gone.EncodingOutputFilePath = root.filePath("gone.mp4");
    // Points at an existing file but with index 7, beyond the two entries, so it must be passed
    // over without touching that file's date.
    outside.EncodingOutputFilePath = out2;
    outside.FileListIndex = 7;
    // Returns the number of files whose date was set. The two unusable jobs stand in the middle,
    // which shows that they do not end the loop before the last job.
    QCOMPARE(CopySourceDates({ j1, gone, outside, j2 }, items), 2);
    QCOMPARE(QFileInfo(out1).lastModified(), date1);
    QCOMPARE(QFileInfo(out2).lastModified(), items[1].FileDate.ModifiedDate);
    QCOMPARE(QFile(out1).size(), 3); // content untouched
}

// Supplies a main with a core application and no GUI, enough for the event loop the process tests
// rely on. The moc output is included below because a Q_OBJECT class defined in a source file
// needs its generated code in the same unit.
QTEST_GUILESS_MAIN(TestEngine)
#include "tst_engine.moc"
