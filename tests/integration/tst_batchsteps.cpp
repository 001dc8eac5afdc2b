// A conversion batch end to end: files that come in steps (Open, Add while earlier files already
// convert, Close) against the same files planned at once (the same jobs, the same output names even
// where sources share a name, every output made); outputs under unfinished names until their check
// passes on every route; free processes taking the next file.
#include "mediagen.h"

#include "../unit/optionsfixture.h"
#include "core/engine/conversionbatch.h"
#include "core/engine/myprocess.h"
#include "core/engine/outputnames.h"
#include "core/options/commandfragments.h"
#include "core/options/optionitems.h"
#include "core/tools/toolpaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <QTimer>

#include <algorithm>
#include <memory>
#include <sys/stat.h>
#include <vector>

using namespace durivo;

namespace {

// Milliseconds, so two minutes for one wait. The waits return as soon as their condition holds;
// the limit is spent in full only when a batch hangs.
constexpr int kWait = 120000;

// Owns the processes a batch works with and lends them out as raw pointers. The tests declare it
// before the TConversionBatch that gets List, so the batch is destroyed first and its pointers do
// not dangle.
struct TProcesses {
    std::vector<std::unique_ptr<TMyProcess>> Owned;
    QList<TMyProcess*> List;
    TProcesses()
    {
        // List[k] is the process with number k in the log lines; freeProcessTakesNextFile reads
        // List[0] to List[2] by that number.
        for (int i = 0; i < kBatchProcessCount; ++i) {
            // Each process sits behind its own pointer, so the address in List stays valid when
            // the vector grows and moves its elements.
            Owned.push_back(std::make_unique<TMyProcess>());
            List << Owned.back().get();
        }
    }
};

// Each process's jobs as "command line => final file".
QList<QStringList> JobsOf(const QList<QList<TEncodeJob>>& processes)
{
    // Keeps one inner list per process, an empty one too. Comparing two results therefore checks
    // which process got a job and at which place, not just the set of jobs: {{j1, j2}, {}} differs
    // from {{j1}, {j2}}.
    QList<QStringList> out;
    for (const auto& jobs : processes) {
        QStringList lines;
        for (const TEncodeJob& j : jobs)
            lines << j.CommandText + QStringLiteral(" => ") + j.FinalFilePath;
        out << lines;
    }
    return out;
}

// The files of a folder, hidden ones too, by name.
QStringList FilesIn(const QString& folder)
{
    // QDir leaves out names with a leading dot unless asked for hidden ones. Without that flag a
    // leftover unfinished output would go unnoticed in the folder comparisons below.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Gives a setup that lacks only its Files. It also creates the three folders, and root with them,
// so callers can put sources, a script or a pipe straight into root afterwards.
TBatchSetup SetupFor(const QString& root, const TToolPaths& tools, int encoder, int container, bool twoPass)
{
    TBatchSetup setup;
    setup.Options = testing::BaseOptions();
    setup.Options.Main.Encoder = encoder;
    setup.Options.Main.Container = container;
    setup.Options.Main.TwoPass = twoPass;
    setup.Options.Main.VideoCodec = vcMpeg4;
    setup.Options.Main.AudioCodec = acMp3;
    setup.Options.Main.OutputFolder = root + QStringLiteral("/out");
    // Puts the outputs directly into the output folder, where FilesIn, which does not go into
    // subfolders, can see them.
    setup.Options.Settings.NoFolderStructure = true;
    // Counted from zero: 0 is one process, 1 is two.
    setup.Options.Settings.ProcessNumber = 0;
    setup.AppDataFolder = root + QStringLiteral("/appdata/");
    // The closing slash also serves outputsNamedWhenChecked, which tests paths for this prefix:
    // "/temp/x" matches, a sibling "/temporary/x" does not.
    setup.TempFolder = root + QStringLiteral("/temp/");
    setup.Tools = {tools.FFMpegPath, tools.MencoderPath, tools.Mp4BoxPath, tools.DVDRenamePath};
    setup.ProcessorCount = 2;
    for (const QString& folder : {setup.Options.Main.OutputFolder, setup.AppDataFolder, setup.TempFolder})
        QDir().mkpath(folder);
    return setup;
}

// States the length by hand instead of probing the file, so an item can be made for a pipe that
// has no data yet. The length has to be the true one where the output is meant to pass its check,
// as the check looks for outputs that are too short.
TFileInfoItem ItemOf(const QString& path, int seconds)
{
    TFileInfoItem item = testing::BaseItem(path);
    // End position and duration are the same, so the whole source is converted.
    item.EndPosition = item.ConstDuration = seconds;
    return item;
}

// Watches the output folder while a batch runs: whether a file had its final name before the batch
// reported it, and whether an unfinished name showed.
struct TOutputWatch {
    QString Folder;
    QStringList Reported; // final names of the files reported so far
    QStringList Finals;   // final names to watch
    // Both flags latch: one bad or good sighting is kept, whatever later looks find.
    bool FinalTooEarly = false;
    bool HiddenSeen = false;
    QTimer Timer;

    // Looks at the folder about once a millisecond, but only while an event loop runs, which
    // QSignalSpy::wait() provides. The lambda holds this; the timer is a member, so the connection
    // ends together with the watch.
    TOutputWatch(const QString& folder, const QStringList& finals) : Folder(folder), Finals(finals)
    {
        Timer.setInterval(1);
        QObject::connect(&Timer, &QTimer::timeout, [this] { Look(); });
        Timer.start();
    }
    // Takes one sample of the folder. A name listed in Finals that ItemFinished has not yet
    // brought into Reported counts as too early; a file outside Finals, such as the user's own,
    // does not count.
    void Look()
    {
        for (const QString& name : FilesIn(Folder)) {
            HiddenSeen = HiddenSeen || IsUnfinishedName(Folder + u'/' + name);
            const QString path = Folder + u'/' + name;
            FinalTooEarly = FinalTooEarly || (Finals.contains(path) && !Reported.contains(path));
        }
    }
};

} // namespace

// The two clips are made once and shared; each test and each data row works in a folder of its own
// below FDir, so outputs of one cannot clash with those of another.
class TestBatchSteps : public QObject {
    Q_OBJECT
private:
    QTemporaryDir FDir;
    QString FClip;
    QString FLongClip; // long enough to be seen while it converts
    TToolPaths FTools;

private slots:
    // Qt Test runs this first and skips the test functions if a check in here fails, so they may
    // rely on both clips being there.
    void initTestCase()
    {
        FTools = TToolPaths::ForProgramFolder(QStringLiteral(DURIVO_PROGRAM_DIR));
        FClip = FDir.filePath(QStringLiteral("clip.mkv"));
        // Two seconds of a test picture with a 440 Hz tone. It is kept small because it is copied
        // and converted many times.
        QVERIFY(mediagen::RunFFmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=2", "-f", "lavfi", "-i",
                                     "sine=frequency=440:duration=2", "-c:v", "mpeg4", "-c:a", "aac", FClip}));
        FLongClip = FDir.filePath(QStringLiteral("long.mkv"));
        // Larger and six seconds long, so that a look per millisecond has time to meet the
        // unfinished name, and so that half a second of it is clearly too short.
        QVERIFY(mediagen::RunFFmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=6", "-f", "lavfi",
                                     "-i", "sine=frequency=440:duration=6", "-c:v", "mpeg4", "-c:a", "aac", FLongClip}));
    }

    // The row's tag becomes a folder name in the test, so tags must differ and hold no slash.
    // Their blanks and commas end up in the paths given to the tools.
    void sameAsPlannedAtOnce_data()
    {
        QTest::addColumn<int>("encoder");
        QTest::addColumn<int>("container");
        QTest::addColumn<bool>("twoPass");
        QTest::addColumn<int>("processes");
        QTest::newRow("FFmpeg AVI, 2 processes") << int(enFFmpeg) << int(ctAVI) << false << 2;
        QTest::newRow("FFmpeg two-pass AVI, 1 process") << int(enFFmpeg) << int(ctAVI) << true << 1;
        QTest::newRow("MEncoder into MP4, 2 processes") << int(enMEncoder) << int(ctMP4) << false << 2;
    }

    // Plans the batch once without starting it and keeps the jobs and outputs as the expected
    // result. A second batch then gets the same setup and the same files one by one, really
    // converts them, and must end with an equal plan.
    void sameAsPlannedAtOnce()
    {
        QFETCH(int, encoder);
        QFETCH(int, container);
        QFETCH(bool, twoPass);
        QFETCH(int, processes);
        const QString root = FDir.filePath(QString::fromLatin1(QTest::currentDataTag()));
        const QString out = root + QStringLiteral("/out");
        QVERIFY(QDir().mkpath(out));
        // Already there before the batch: never overwritten, and no reason for a "same_1_1".
        for (const char* name : {"same_1.avi", "same_1.mp4"})
            QVERIFY(mediagen::WriteFile(out + u'/' + QLatin1String(name), "kept\n"));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/appdata")));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/temp")));
        TFileInfoList files;
        // Three sources share the name "same" and need separate input folders; "other" stands
        // between them to show that a name without a clash gets no number.
        for (const char* name : {"a/same.mkv", "b/same.mkv", "other.mkv", "c/same.mkv"}) {
            const QString path = root + QStringLiteral("/in/") + QLatin1String(name);
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            QVERIFY(QFile::copy(FClip, path));
            TFileInfoItem item = testing::BaseItem(path);
            item.EndPosition = item.ConstDuration = 2;
            files << item;
        }
        TBatchSetup setup;
        setup.Options = testing::BaseOptions();
        setup.Options.Main.Encoder = encoder;
        setup.Options.Main.Container = container;
        setup.Options.Main.TwoPass = twoPass;
        setup.Options.Main.VideoCodec = vcMpeg4;
        setup.Options.Main.AudioCodec = acMp3;
        setup.Options.Main.OutputFolder = out;
        setup.Options.Settings.NoFolderStructure = true; // every output in one folder: the names clash
        // ProcessNumber counts from zero: 2 processes are stored as 1.
        setup.Options.Settings.ProcessNumber = processes - 1;
        setup.Files = files;
        setup.AppDataFolder = root + QStringLiteral("/appdata/");
        setup.TempFolder = root + QStringLiteral("/temp/");
        setup.Tools = {FTools.FFMpegPath, FTools.MencoderPath, FTools.Mp4BoxPath, FTools.DVDRenamePath};
        setup.ProcessorCount = 2;
        // Refusal gives the reason why a batch may not run; an empty text means it may.
        QVERIFY(TConversionBatch::Refusal(setup.Options, files).isEmpty());

        TProcesses once;
        TConversionBatch planned(once.List);
        QVERIFY(planned.Plan(setup) > 0);
        // Taken before anything is converted, so the expected names depend only on the list and
        // the two "same_1" files on disk.
        const QList<QStringList> expected = JobsOf(planned.BatchPlan().FileJobs);
        const QList<TFileToCheck> outputs = planned.OutputsToCheck();
        QCOMPARE(outputs.size(), files.size());
        QStringList names;
        // Drops just the last suffix, so one expectation serves the AVI and the MP4 rows.
        for (const TFileToCheck& f : outputs)
            names << QFileInfo(f.Path).completeBaseName();
        // The first "same" is free. For the second, "same_1" is taken on disk, so it becomes
        // "same_2", and the third "same_3".
        QCOMPARE(names, (QStringList{"same", "same_2", "other", "same_3"}));

        // In steps: the first file converts before the others come (its process runs out and must go on
        // with later ones), then the rest at once: one earlier output is on disk, the next is not yet.
        TProcesses steps;
        TConversionBatch batch(steps.List);
        QStringList log;
        // Connected before Open so that no early line is lost. The lines explain a failure and are
        // searched for the start message at the end.
        connect(&batch, &TTaskRunner::LogLine, this, [&](const QString& line) { log << line; });
        QSignalSpy finished(&batch, &TTaskRunner::Finished);
        // qMax keeps the count at one or more, also where FilesToKnowFirst gives 0 for these
        // options. The setup is the one planned above, so a difference in the result can come only
        // from adding in steps.
        batch.Open(setup, qMax(TConversionBatch::FilesToKnowFirst(setup.Options, setup.ProcessorCount), 1));
        QVERIFY(batch.IsRunning() && batch.IsOpen());
        for (const TFileInfoItem& item : files) {
            // Zero only for the first file, since each Add must raise the total. That file's jobs
            // are waited for, which leaves its process idle before the second file comes.
            const int before = batch.TotalJobs();
            batch.Add(item);
            QVERIFY(batch.TotalJobs() > before);
            if (before == 0)
                QTRY_VERIFY_WITH_TIMEOUT(batch.JobsDone() == batch.TotalJobs(), kWait);
        }
        // The batch ran out of work once after the first file. An open batch must treat that as a
        // pause, not as its end.
        QVERIFY(finished.isEmpty()); // not before Close
        batch.Close();
        QVERIFY(finished.wait(kWait));
        // Equal lists mean the same command lines with the same final names, in the same order on
        // the same processes.
        QCOMPARE(JobsOf(batch.BatchPlan().FileJobs), expected);
        QCOMPARE(batch.OutputsToCheck(), outputs);
        QVERIFY2(batch.FailedFiles().isEmpty(), qPrintable(log.join(u'\n')));
        // A result per file: each done, under its output's name (in the order the files ended).
        QCOMPARE(batch.Results().size(), outputs.size());
        // Results come in the order the files ended, so each is matched through its Item number,
        // not its place. That number works as an index because the outputs stand in list order,
        // which the first comparison confirms.
        for (const TItemResult& r : batch.Results()) {
            const TFileToCheck& f = outputs.at(r.Item);
            QCOMPARE(r.Item, f.FileListIndex);
            QCOMPARE(r.Name, f.Path);
            QCOMPARE(r.Output, f.Path);
            QCOMPARE(r.Status, TItemStatus::isDone);
        }
        for (const TFileToCheck& f : outputs)
            QVERIFY2(QFileInfo(f.Path).size() > 100, qPrintable(f.Path));
        // "kept\n" is five bytes: the file put there beforehand was not overwritten.
        QCOMPARE(QFileInfo(out + QStringLiteral("/same_1.avi")).size(), 5);
        QVERIFY2(log.contains(QStringLiteral("Starting process 0 with %1 command lines.")
                                  .arg(batch.BatchPlan().FileJobs.value(0).size())),
                 qPrintable(log.join(u'\n')));
    }

    // Every route writes under unfinished names; only a checked output gets its final name, and a file
    // that turns up at that name meanwhile stays (the output takes the next free name).
    void outputsNamedWhenChecked_data()
    {
        // The rows choose a route through the tools; userFile adds a foreign file that takes the
        // planned name while the batch runs.
        QTest::addColumn<int>("encoder");
        QTest::addColumn<int>("container");
        QTest::addColumn<bool>("twoPass");
        QTest::addColumn<int>("audio");
        QTest::addColumn<bool>("userFile");
        QTest::newRow("FFmpeg one pass") << int(enFFmpeg) << int(ctAVI) << false << int(acMp3) << false;
        QTest::newRow("FFmpeg two pass") << int(enFFmpeg) << int(ctAVI) << true << int(acMp3) << false;
        QTest::newRow("MEncoder AVI") << int(enMEncoder) << int(ctAVI) << false << int(acMp3) << false;
        QTest::newRow("MEncoder, MP4Box") << int(enMEncoder) << int(ctMP4) << false << int(acMp3) << false;
        // AC3 sound in an AVI made by MEncoder is the one combination here that needs a rename
        // job; the test derives the same condition in renames.
        QTest::newRow("MEncoder, FFmpeg pass, rename") << int(enMEncoder) << int(ctAVI) << false << int(acAC3) << false;
        QTest::newRow("FFmpeg, user file at the name") << int(enFFmpeg) << int(ctAVI) << false << int(acMp3) << true;
        QTest::newRow("MEncoder, MP4Box, user file at the name")
            << int(enMEncoder) << int(ctMP4) << false << int(acMp3) << true;
    }

    // Checks the same rule three times: in the planned command lines before the start, in the
    // output folder while the tools run, and in what is left at the end.
    void outputsNamedWhenChecked()
    {
        QFETCH(int, encoder);
        QFETCH(int, container);
        QFETCH(bool, twoPass);
        QFETCH(int, audio);
        QFETCH(bool, userFile);
        // The prefix keeps these folders apart from those of sameAsPlannedAtOnce, which are named
        // by the bare tag.
        const QString root = FDir.filePath(QStringLiteral("named ") + QString::fromLatin1(QTest::currentDataTag()));
        TBatchSetup setup = SetupFor(root, FTools, encoder, container, twoPass);
        setup.Options.Main.AudioCodec = audio;
        // With CopyDate the output takes over the item's date. The date set below lies years back,
        // so a file that merely has its time of writing cannot pass the comparison at the end.
        setup.Options.Settings.CopyDate = true;
        const QString out = setup.Options.Main.OutputFolder;
        TFileInfoItem item = ItemOf(FLongClip, 6);
        item.FileDate.ModifiedDate = QDateTime(QDate(2020, 5, 17), QTime(12, 0));
        setup.Files = {item};
        QVERIFY(TConversionBatch::Refusal(setup.Options, setup.Files).isEmpty());

        TProcesses processes;
        TConversionBatch batch(processes.List);
        QStringList log;
        connect(&batch, &TTaskRunner::LogLine, this, [&](const QString& line) { log << line; });
        QVERIFY(batch.Plan(setup) > 0);
        const TFileToCheck f = batch.OutputsToCheck().value(0);
        QCOMPARE(f.Unfinished, UnfinishedName(f.Path));
        const bool renames = encoder == enMEncoder && container == ctAVI && audio == acAC3;
        bool renameJob = false;
        // No tool is ever told the final name, and no temporary file beside the output keeps a plain name.
        for (const TEncodeJob& job : batch.BatchPlan().FileJobs.value(0)) {
            renameJob = renameJob || job.ProcessType == TProcessType::renametool;
            QVERIFY2(!job.Arguments.contains(f.Path) && !job.CommandText.contains(f.Path), qPrintable(job.CommandText));
            // A job may name no output of its own, one in the temporary folder, or one under an
            // unfinished name; a plain name beside the output is refused.
            QVERIFY2(job.EncodingOutputFilePath.isEmpty() || job.EncodingOutputFilePath.startsWith(setup.TempFolder)
                         || IsUnfinishedName(job.EncodingOutputFilePath),
                     qPrintable(job.EncodingOutputFilePath));
            for (const QString& line : job.ListLines)
                QVERIFY2(IsUnfinishedName(line), qPrintable(line));
        }
        QCOMPARE(renameJob, renames);

        // The planned path is passed as taken because nothing is on disk there yet; the user's
        // file appears only after the start. For "long.avi" the output then has to become
        // "long_1.avi".
        const QString got = userFile ? FreeFileName(f.Path, {f.Path}) : f.Path;
        TOutputWatch watch(out, {got});
        // The slot runs inside the signal, so the name counts as reported before the timer can
        // look again.
        connect(&batch, &TTaskRunner::ItemFinished, this, [&](const TItemResult& r) { watch.Reported << r.Output; });
        // Written at ItemStarted, after planning: the plan still holds the planned name, and the
        // clash has to be found when the checked output is renamed.
        if (userFile)
            connect(&batch, &TTaskRunner::ItemStarted, this,
                    [&] { QVERIFY(mediagen::WriteFile(f.Path, "the user's\n")); });
        QSignalSpy started(&batch, &TTaskRunner::ItemStarted);
        QSignalSpy finished(&batch, &TTaskRunner::Finished);
        batch.Start();
        QVERIFY(finished.wait(kWait));
        // One more look by hand, for a state reached after the timer's last tick.
        watch.Look();
        QVERIFY2(batch.FailedFiles().isEmpty(), qPrintable(log.join(u'\n')));
        // One start per file, even on the routes that need several jobs for it.
        QCOMPARE(started.size(), 1);
        QVERIFY(watch.HiddenSeen);
        QVERIFY(!watch.FinalTooEarly);
        QCOMPARE(batch.Results().value(0).Output, got);
        QCOMPARE(batch.Results().value(0).Status, TItemStatus::isDone);
        // FilesIn lists hidden names too and sorts by name, so this exact list also rules out
        // leftovers. The user's file goes first: "long.avi" sorts before "long_1.avi".
        QStringList expected{QFileInfo(got).fileName()};
        if (userFile) {
            expected.prepend(QFileInfo(f.Path).fileName());
            QFile user(f.Path);
            QVERIFY(user.open(QIODevice::ReadOnly));
            QCOMPARE(user.readAll(), QByteArray("the user's\n"));
        }
        QCOMPARE(FilesIn(out), expected);
        QVERIFY(QFileInfo(got).size() > 1000);
        QCOMPARE(QFileInfo(got).lastModified(), item.FileDate.ModifiedDate);
        QCOMPARE(batch.Progress(), 100);
    }

    // A tool that ends well but writes too little: the check fails, nothing gets the final name; with
    // "Delete unfinished files" off the output stays under its kept name.
    void failedCheckLeavesNoFinalName_data()
    {
        // The expected list is the whole content of the output folder afterwards. The kept file
        // has no leading dot any more, so the user can see it.
        QTest::addColumn<bool>("deleteUnfinished");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("deleted") << true << QStringList();
        QTest::newRow("kept") << false << QStringList{"clip.unfinished.avi"};
    }

    // Puts a script in FFmpeg's place that cuts the work short but succeeds, so the exit status
    // gives no hint and only the check of the output can fail the file.
    void failedCheckLeavesNoFinalName()
    {
        QFETCH(bool, deleteUnfinished);
        QFETCH(QStringList, left);
        const QString root = FDir.filePath(QStringLiteral("short ") + QString::fromLatin1(QTest::currentDataTag()));
        TBatchSetup setup = SetupFor(root, FTools, enFFmpeg, ctAVI, false);
        setup.Options.Settings.DeleteUnfinished = deleteUnfinished;
        // Reads only the first half second of its input and exits 0.
        const QString shortFFmpeg = root + QStringLiteral("/ffmpeg");
        // The option stands before the batch's own arguments and so before the first input, where
        // it limits reading. exec makes FFmpeg replace the shell, so its exit status and any
        // signal pass without a process between.
        QVERIFY(mediagen::WriteFile(shortFFmpeg, "#!/bin/sh\nexec '" + FTools.FFMpegPath.toUtf8() + "' -t 0.5 \"$@\"\n"));
        QVERIFY(QFile::setPermissions(shortFFmpeg, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        setup.Tools.FFmpeg = shortFFmpeg;
        const QString source = root + QStringLiteral("/clip.mkv");
        QVERIFY(QFile::copy(FLongClip, source));
        // The item promises six seconds and the output has about half a second.
        setup.Files = {ItemOf(source, 6)};

        TProcesses processes;
        TConversionBatch batch(processes.List);
        QStringList log;
        connect(&batch, &TTaskRunner::LogLine, this, [&](const QString& line) { log << line; });
        QVERIFY(batch.Plan(setup) > 0);
        QSignalSpy finished(&batch, &TTaskRunner::Finished);
        batch.Start();
        QVERIFY(finished.wait(kWait));
        // Finished carries the number of failed files as its first argument.
        QCOMPARE(finished.first().at(0).toInt(), 1);
        QCOMPARE(batch.FailedFiles(), QList<int>{0});
        const TItemResult r = batch.Results().value(0);
        QCOMPARE(r.Status, TItemStatus::isFailed);
        QCOMPARE(r.Reason, OutputFailureText(TOutputFailureReason::ofTooShort));
        // Empty in both rows: a kept unfinished file is not offered as a result.
        QVERIFY(r.Output.isEmpty());
        QCOMPARE(FilesIn(setup.Options.Main.OutputFolder), left);
        QVERIFY2(log.filter(QStringLiteral("clip.avi")).size() > 0, qPrintable(log.join(u'\n')));
    }

    // One long file and four short ones on two processes: the long one holds its process, the free one
    // takes every short file; each is reported as it ends, and the progress reaches its end.
    void freeProcessTakesNextFile()
    {
        // Makes the order of events certain by blocking one process on a named pipe instead of
        // relying on one file being slower than the others.
        const QString root = FDir.filePath(QStringLiteral("dealing"));
        TBatchSetup setup = SetupFor(root, FTools, enFFmpeg, ctAVI, false);
        setup.Options.Settings.ProcessNumber = 1;
        // The long file reads a pipe: its job runs until the pipe is fed and closed.
        const QString fifo = root + QStringLiteral("/long.mkv");
        // Opening a pipe for reading blocks until someone opens it for writing, so this job stays
        // running as long as the test wants.
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        // Two seconds, because the data fed in later is the two second clip.
        setup.Files << ItemOf(fifo, 2);
        for (int i = 1; i <= 4; ++i) {
            const QString path = root + QStringLiteral("/short%1.mkv").arg(i);
            QVERIFY(QFile::copy(FClip, path));
            setup.Files << ItemOf(path, 2);
        }

        TProcesses processes;
        TConversionBatch batch(processes.List);
        QStringList log;
        connect(&batch, &TTaskRunner::LogLine, this, [&](const QString& line) { log << line; });
        QList<int> done;
        connect(&batch, &TConversionBatch::JobDone, this, [&](int n) { done << n; });
        QSignalSpy started(&batch, &TTaskRunner::ItemStarted);
        QSignalSpy finished(&batch, &TTaskRunner::Finished);
        // One job per file, so job counts and file counts are the same number in this test.
        QCOMPARE(batch.Plan(setup), 5);
        batch.Start();
        // Keeps the event loop going, which the second process needs to be given one short file
        // after another.
        QTRY_VERIFY_WITH_TIMEOUT(batch.Results().size() == 4, kWait);
        QVERIFY(batch.IsRunning());
        QList<int> items;
        for (const TItemResult& r : batch.Results())
            items << r.Item;
        // The short files share one process and so end in list order.
        QCOMPARE(items, (QList<int>{1, 2, 3, 4}));
        QFile pipe(fifo);
        // Opening for writing waits for a reader, which the blocked job of file 0 is.
        QVERIFY(pipe.open(QIODevice::WriteOnly));
        QFile clip(FClip);
        QVERIFY(clip.open(QIODevice::ReadOnly));
        pipe.write(clip.readAll());
        // Closing is what gives the reader its end of file; without it the job would go on waiting
        // for data.
        pipe.close();
        QVERIFY(finished.wait(kWait));
        QCOMPARE(finished.first().at(0).toInt(), 0);
        QCOMPARE(batch.Results().size(), 5);
        QCOMPARE(batch.Results().last().Item, 0);
        QCOMPARE(batch.Results().last().Status, TItemStatus::isDone);

        QList<int> firstStarted;
        for (const QList<QVariant>& s : started)
            firstStarted << s.at(0).toInt();
        QCOMPARE(firstStarted, (QList<int>{0, 1, 2, 3, 4}));
        // Read after the run: a process still lists the jobs it was given, including those it took
        // later.
        QList<int> onProcess[2];
        for (int k = 0; k < 2; ++k)
            for (const TEncodeJob& job : processes.List[k]->EncodeJobs())
                onProcess[k] << job.FileListIndex;
        QCOMPARE(onProcess[0], QList<int>{0});
        QCOMPARE(onProcess[1], (QList<int>{1, 2, 3, 4}));
        QVERIFY(processes.List[2]->EncodeJobs().isEmpty());
        // Both start with a single command line. The other short files are handed out when a
        // process is free, not shared out beforehand, which the "takes" lines for files 2 to 4
        // show.
        QVERIFY(log.contains(QStringLiteral("Starting process 0 with 1 command lines.")));
        QVERIFY(log.contains(QStringLiteral("Starting process 1 with 1 command lines.")));
        for (int i = 2; i <= 4; ++i)
            QVERIFY2(log.contains(QStringLiteral("Process 1 takes short%1.mkv (1 command lines).").arg(i)),
                     qPrintable(log.join(u'\n')));
        // Equal neighbours would pass; the count of finished jobs must just not go back.
        QVERIFY(std::is_sorted(done.cbegin(), done.cend()));
        QCOMPARE(done.last(), 5);
        QCOMPARE(batch.Progress(), 100);
        QFile::remove(fifo);
    }
};

// Sets up a QCoreApplication, so the event loop works for timers and processes and no display is
// needed.
QTEST_GUILESS_MAIN(TestBatchSteps)
#include "tst_batchsteps.moc"
