// A conversion batch whose files come in steps (Open, Add while earlier files already convert, Close)
// against the same files planned at once: the same jobs on the same processes, the same output names
// even where sources share a name, and every output made.
#include "mediagen.h"

#include "../unit/optionsfixture.h"
#include "core/engine/conversionbatch.h"
#include "core/engine/myprocess.h"
#include "core/options/optionitems.h"
#include "core/tools/toolpaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

using namespace durivo;

namespace {

constexpr int kWait = 120000;

struct TProcesses {
    std::vector<std::unique_ptr<TMyProcess>> Owned;
    QList<TMyProcess*> List;
    TProcesses()
    {
        for (int i = 0; i < kBatchProcessCount; ++i) {
            Owned.push_back(std::make_unique<TMyProcess>());
            List << Owned.back().get();
        }
    }
};

// Each process's jobs as "command line => final file".
QList<QStringList> JobsOf(const QList<QList<TEncodeJob>>& processes)
{
    QList<QStringList> out;
    for (const auto& jobs : processes) {
        QStringList lines;
        for (const TEncodeJob& j : jobs)
            lines << j.CommandText + QStringLiteral(" => ") + j.FinalFilePath;
        out << lines;
    }
    return out;
}

} // namespace

class TestBatchSteps : public QObject {
    Q_OBJECT
private:
    QTemporaryDir FDir;
    QString FClip;
    TToolPaths FTools;

private slots:
    void initTestCase()
    {
        FTools = TToolPaths::ForProgramFolder(QStringLiteral(DURIVO_PROGRAM_DIR));
        FClip = FDir.filePath(QStringLiteral("clip.mkv"));
        QVERIFY(mediagen::RunFFmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=2", "-f", "lavfi", "-i",
                                     "sine=frequency=440:duration=2", "-c:v", "mpeg4", "-c:a", "aac", FClip}));
    }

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
        setup.Options.Settings.ProcessNumber = processes - 1;
        setup.Files = files;
        setup.AppDataFolder = root + QStringLiteral("/appdata/");
        setup.TempFolder = root + QStringLiteral("/temp/");
        setup.Tools = {FTools.FFMpegPath, FTools.MencoderPath, FTools.Mp4BoxPath, FTools.DVDRenamePath};
        setup.ProcessorCount = 2;
        QVERIFY(TConversionBatch::Refusal(setup.Options, files).isEmpty());

        TProcesses once;
        TConversionBatch planned(once.List);
        QVERIFY(planned.Plan(setup) > 0);
        const QList<QStringList> expected = JobsOf(planned.BatchPlan().Processes);
        const QList<TFileToCheck> outputs = planned.OutputsToCheck();
        QCOMPARE(outputs.size(), files.size());
        QStringList names;
        for (const TFileToCheck& f : outputs)
            names << QFileInfo(f.Path).completeBaseName();
        QCOMPARE(names, (QStringList{"same", "same_2", "other", "same_3"}));

        // In steps: the first file converts before the others come (its process runs out and must go on
        // with later ones), then the rest at once: one earlier output is on disk, the next is not yet.
        TProcesses steps;
        TConversionBatch batch(steps.List);
        QStringList log;
        connect(&batch, &TTaskRunner::LogLine, this, [&](const QString& line) { log << line; });
        QSignalSpy finished(&batch, &TTaskRunner::Finished);
        batch.Open(setup, qMax(TConversionBatch::FilesToKnowFirst(setup.Options, setup.ProcessorCount), 1));
        QVERIFY(batch.IsRunning() && batch.IsOpen());
        for (const TFileInfoItem& item : files) {
            const int before = batch.TotalJobs();
            batch.Add(item);
            QVERIFY(batch.TotalJobs() > before);
            if (before == 0)
                QTRY_VERIFY_WITH_TIMEOUT(batch.JobsDone() == batch.TotalJobs(), kWait);
        }
        QVERIFY(finished.isEmpty()); // not before Close
        batch.Close();
        QVERIFY(finished.wait(kWait));
        QCOMPARE(JobsOf(batch.BatchPlan().Processes), expected);
        QCOMPARE(batch.OutputsToCheck(), outputs);
        QVERIFY2(batch.FailedFiles().isEmpty(), qPrintable(log.join(u'\n')));
        // A result per file: each done, under its output's name.
        QCOMPARE(batch.Results().size(), outputs.size());
        for (int i = 0; i < outputs.size(); ++i) {
            const TItemResult& r = batch.Results().at(i);
            QCOMPARE(r.Item, outputs.at(i).FileListIndex);
            QCOMPARE(r.Name, outputs.at(i).Path);
            QCOMPARE(r.Status, TItemStatus::isDone);
        }
        for (const TFileToCheck& f : outputs)
            QVERIFY2(QFileInfo(f.Path).size() > 100, qPrintable(f.Path));
        QCOMPARE(QFileInfo(out + QStringLiteral("/same_1.avi")).size(), 5);
        QVERIFY2(log.contains(QStringLiteral("Starting process 0 with %1 command lines.")
                                  .arg(batch.BatchPlan().Processes.value(0).size())),
                 qPrintable(log.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestBatchSteps)
#include "tst_batchsteps.moc"
