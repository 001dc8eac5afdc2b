// The fault set, end to end with the real tools through the core task runners: each case breaks a run on
// purpose and measures what the user would lose or be misled by. Every case must show no data lost (a
// source changed, an earlier result gone, a file beside the outputs touched) and no failure reported as
// success (a file counted as converted whose output does not hold up, or a broken run that reports
// success). With DURIVO_FAULTS_TABLE set, the rows are written to that file (scripts/faults.sh prints them).
#include "mediagen.h"

#include "../unit/optionsfixture.h"
#include "core/engine/conversionbatch.h"
#include "core/engine/myprocess.h"
#include "core/engine/outputcheck.h"
#include "core/media/fileinfoextractor.h"
#include "core/tools/mediainfo.h"
#include "core/tools/toolpaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace durivo;

namespace {

constexpr int kWait = 300000; // a loaded machine is slow, a hang is not

struct TFaultRow {
    QString Case;
    QString Expected;
    QString Seen;
    int DataLost = 0;
    int FalseSuccess = 0;
};

QByteArray Digest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
}

// A folder the tools cannot write to: a read-only bind mount where this user is root (who writes through
// permissions), the permissions otherwise. Empty Path when neither works here.
class TReadOnlyFolder
{
public:
    explicit TReadOnlyFolder(const QString& path)
    {
        QDir().mkpath(path);
        if (::geteuid() == 0) {
            if (QProcess::execute(QStringLiteral("mount"), { "--bind", "-o", "ro", path, path }) == 0) {
                FMounted = true;
                FPath = path;
                FHow = QStringLiteral("read-only bind mount");
            }
        } else if (QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner)) {
            FPath = path;
            FHow = QStringLiteral("mode 0500");
        }
        // Proof that it holds.
        if (!FPath.isEmpty()) {
            QFile probe(path + QStringLiteral("/probe"));
            if (probe.open(QIODevice::WriteOnly)) {
                probe.remove();
                Release();
            }
        }
    }
    ~TReadOnlyFolder() { Release(); }
    const QString& Path() const { return FPath; }
    const QString& How() const { return FHow; }

private:
    void Release()
    {
        if (FMounted)
            QProcess::execute(QStringLiteral("umount"), { FPath });
        else if (!FPath.isEmpty())
            QFile::setPermissions(FPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        FMounted = false;
        FPath.clear();
    }
    QString FPath;
    QString FHow;
    bool FMounted = false;
};

} // namespace

class TestFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void converter_data();
    void converter();

private:
    TFileInfoItem Probe(const QString& path);
    QString Copy(const QString& name);
    bool IsGoodOutput(const QString& path) const;
    void Record(const TFaultRow& row);
    // A tool wrapper: the real tool under `ulimit -f` (writes past 24 KiB fail as on a full disk).
    QString SizeLimited(const QString& tool);

    QTemporaryDir FDir;
    TToolPaths FTools;
    QString FClip;
    QByteArray FClipDigest;
    TFileInfoItem FClipItem;
    QList<TFaultRow> FRows;
    int FCount = 0;
};

void TestFaults::initTestCase()
{
    QVERIFY(FDir.isValid());
    FTools = TToolPaths::ForProgramFolder(QStringLiteral(DURIVO_PROGRAM_DIR));
    QString error;
    QVERIFY2(TMediaInfoLibrary::Load(FTools.MediaInfoPath, &error), qPrintable(error));
    FClip = FDir.filePath(QStringLiteral("clip.mkv"));
    QVERIFY2(mediagen::MakeVideo(FClip, 2, QStringLiteral("mpeg4"), QStringLiteral("aac"), &error), qPrintable(error));
    FClipDigest = Digest(FClip);
    FClipItem = Probe(FClip);
    QVERIFY(!FClipItem.FilePath.isEmpty());
}

void TestFaults::cleanupTestCase()
{
    QStringList lines{ QStringLiteral("case\texpected\tseen\tdata lost\tfailure reported as success") };
    for (const TFaultRow& r : std::as_const(FRows))
        lines << QStringList{ r.Case, r.Expected, r.Seen, QString::number(r.DataLost), QString::number(r.FalseSuccess) }
                     .join(u'\t');
    const QString table = qEnvironmentVariable("DURIVO_FAULTS_TABLE");
    if (!table.isEmpty()) {
        QFile f(table);
        if (f.open(QIODevice::WriteOnly | QIODevice::Append))
            f.write((lines.mid(1).join(u'\n') + u'\n').toUtf8());
    }
    qInfo().noquote() << lines.join(u'\n');
}

TFileInfoItem TestFaults::Probe(const QString& path)
{
    TFileInfoExtractor extractor(FTools.FFMpegPath, FTools.MPlayerPath);
    QSignalSpy finished(&extractor, &TFileInfoExtractor::Finished);
    if (!extractor.Start(path) || !finished.wait(kWait))
        return {};
    const TAddOutcome outcome = MakeFileInfoItem(extractor.Result(), {});
    return outcome.Added ? outcome.Item : TFileInfoItem();
}

QString TestFaults::Copy(const QString& name)
{
    const QString path = FDir.filePath(QStringLiteral("src%1/").arg(++FCount)) + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    return QFile::copy(FClip, path) ? path : QString();
}

bool TestFaults::IsGoodOutput(const QString& path) const
{
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0 || IsCutShort(path))
        return false;
    const double seconds = ReadMediaDuration(path, FTools.FFMpegPath);
    return seconds >= 1.5;
}

void TestFaults::Record(const TFaultRow& row)
{
    FRows << row;
    QVERIFY2(row.DataLost == 0, qPrintable(row.Case + QStringLiteral(": data lost: ") + row.Seen));
    QVERIFY2(row.FalseSuccess == 0, qPrintable(row.Case + QStringLiteral(": failure reported as success: ") + row.Seen));
}

QString TestFaults::SizeLimited(const QString& tool)
{
    const QString folder = FDir.filePath(QStringLiteral("limited%1").arg(++FCount));
    QDir().mkpath(folder);
    const QString wrapper = folder + u'/' + QFileInfo(tool).fileName();
    mediagen::WriteFile(wrapper, "#!/bin/sh\ntrap '' XFSZ\nulimit -f 24\nexec '" + tool.toUtf8() + "' \"$@\"\n");
    QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return wrapper;
}

// Three files in one process, so a fault can hit the first, the middle or the last job.
void TestFaults::converter_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("expected");
    QTest::newRow("converter: tool killed mid-job") << "kill" << 1 << "file 2 failed, files 1 and 3 converted";
    QTest::newRow("converter: source vanished before its job") << "vanish" << 1 << "file 2 failed, files 1 and 3 converted";
    QTest::newRow("converter: read-only output folder") << "readonly" << -1 << "all 3 failed";
    QTest::newRow("converter: full output folder") << "full" << -1 << "all 3 failed, no cut-short file left";
    QTest::newRow("converter: Stop at first job") << "stop" << 0 << "stopped; nothing converted, no partial file";
    QTest::newRow("converter: Stop at middle job") << "stop" << 1 << "stopped; file 1 kept, no partial file";
    QTest::newRow("converter: Stop at last job") << "stop" << 2 << "stopped; files 1-2 kept, no partial file";
    QTest::newRow("converter: window closed mid-batch") << "close" << 1 << "ended; file 1 kept, no partial file";
}

void TestFaults::converter()
{
    QFETCH(QString, fault);
    QFETCH(int, position);
    QFETCH(QString, expected);
    TFaultRow row{ QString::fromUtf8(QTest::currentDataTag()), expected, {}, 0, 0 };

    const QString out = FDir.filePath(QStringLiteral("out%1").arg(++FCount));
    QVERIFY(QDir().mkpath(out));
    // A file of the user's beside the outputs, with a name no output takes.
    const QString bystander = out + QStringLiteral("/notes.txt");
    QVERIFY(mediagen::WriteFile(bystander, "keep me"));

    QStringList sources;
    TFileInfoList files;
    for (const char* name : { "a.mkv", "b.mkv", "c.mkv" }) {
        sources << Copy(QString::fromLatin1(name));
        TFileInfoItem item = FClipItem;
        item.FilePath = sources.last();
        files << item;
    }
    // The file at `position` reads a pipe fed part of the clip and then held: its job surely runs.
    const QString fifo = FDir.filePath(QStringLiteral("pipe%1.mkv").arg(++FCount));
    const bool piped = fault == QLatin1String("kill") || fault == QLatin1String("stop") || fault == QLatin1String("close");
    if (piped) {
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        files[position].FilePath = fifo;
    }
    const auto removeFifo = qScopeGuard([&] { QFile::remove(fifo); });

    TBatchSetup setup;
    setup.Options = testing::BaseOptions();
    setup.Options.Main.Encoder = enFFmpeg;
    setup.Options.Main.VideoCodec = vcMpeg4;
    setup.Options.Main.AudioCodec = acMp3;
    setup.Options.Main.Container = ctAVI;
    setup.Options.Main.OutputFolder = out;
    setup.Options.Settings.DeleteUnfinished = true;
    setup.Files = files;
    setup.AppDataFolder = FDir.filePath(QStringLiteral("appdata/"));
    setup.TempFolder = FDir.filePath(QStringLiteral("temp/"));
    QDir().mkpath(setup.AppDataFolder);
    QDir().mkpath(setup.TempFolder);
    setup.Tools = { FTools.FFMpegPath, FTools.MencoderPath, FTools.Mp4BoxPath, FTools.DVDRenamePath };
    if (fault == QLatin1String("full"))
        setup.Tools.FFmpeg = SizeLimited(FTools.FFMpegPath);

    std::unique_ptr<TReadOnlyFolder> readOnly;
    std::vector<std::unique_ptr<TMyProcess>> owned;
    QList<TMyProcess*> processes;
    for (int i = 0; i < kBatchProcessCount; ++i) {
        owned.push_back(std::make_unique<TMyProcess>());
        processes << owned.back().get();
    }
    TConversionBatch batch(processes);
    QStringList log;
    connect(&batch, &TTaskRunner::LogLine, this, [&](const QString& line) { log << line; });
    QVERIFY(batch.Plan(setup) > 0);
    QList<QString> outputs;
    for (const TFileToCheck& f : batch.OutputsToCheck())
        outputs << f.Path;
    QCOMPARE(outputs.size(), 3);
    if (fault == QLatin1String("readonly")) {
        readOnly = std::make_unique<TReadOnlyFolder>(out);
        if (readOnly->Path().isEmpty())
            QSKIP("no way to make a read-only folder here");
        row.Case += QStringLiteral(" (") + readOnly->How() + u')';
    }

    QSignalSpy finished(&batch, &TTaskRunner::Finished);
    QSignalSpy stopped(&batch, &TConversionBatch::Stopped);
    batch.Start();
    if (fault == QLatin1String("vanish"))
        QVERIFY(QFile::remove(sources[position])); // file 1 is already being read

    TMyProcess* p = processes[0];
    if (piped) {
        QFile source(FClip);
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray media = source.readAll();
        QFile pipe(fifo);
        QTRY_VERIFY_WITH_TIMEOUT(p->FileIndex() == position && p->ProcessID() != 0, kWait);
        QVERIFY(pipe.open(QIODevice::WriteOnly | QIODevice::Unbuffered)); // waits for the tool to open it
        pipe.write(media.left(media.size() * 2 / 3));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(outputs[position]), kWait);
        const qint64 pid = p->ProcessID();
        if (fault == QLatin1String("kill")) {
            QVERIFY(::kill(pid_t(pid), SIGKILL) == 0);
        } else if (fault == QLatin1String("stop")) {
            batch.Stop();
        } else {
            // The window closes: every process is stopped, then the batch is given up.
            for (TMyProcess* q : processes)
                if (q->ProcessID() != 0)
                    q->Stop();
            batch.Abandon();
        }
        pipe.close();
    }
    if (fault != QLatin1String("stop") && fault != QLatin1String("close"))
        QVERIFY(finished.wait(kWait));
    QTest::qWait(200); // let late signals of stopped tools arrive

    // What the user is told, and what is on disk.
    const bool wasStopped = !stopped.isEmpty() || fault == QLatin1String("close");
    const QList<int> failed = batch.FailedFiles();
    QStringList seen;
    int converted = 0;
    for (int i = 0; i < 3; ++i) {
        const bool good = IsGoodOutput(outputs[i]);
        const bool exists = QFileInfo::exists(outputs[i]);
        if (good)
            ++converted;
        if (wasStopped) {
            // A job the stop cut short leaves nothing behind; a finished one stays.
            if (i < position && !good)
                ++row.DataLost;
            if (i >= position && exists)
                ++row.FalseSuccess; // a partial file left to pass for a result
        } else {
            const bool reportedDone = !failed.contains(i);
            if (reportedDone && !good)
                ++row.FalseSuccess;
            if (!reportedDone && exists)
                ++row.FalseSuccess; // "Delete unfinished files" is on: nothing cut short may stay
        }
    }
    if (wasStopped) {
        seen << QStringLiteral("stopped");
    } else {
        seen << QStringLiteral("%1 failed").arg(failed.size());
        const TBatchReport report = batch.Report(QStringLiteral("Durivo"));
        seen << QStringLiteral("report: ") + (report.IsError() ? QStringLiteral("failure") : QStringLiteral("success"));
        if (!report.IsError() && converted < 3)
            ++row.FalseSuccess;
    }
    seen << QStringLiteral("%1 converted").arg(converted);
    for (int i = 0; i < 3; ++i)
        if (i != position || fault != QLatin1String("vanish"))
            if (Digest(sources[i]) != FClipDigest)
                ++row.DataLost;
    if (Digest(FClip) != FClipDigest)
        ++row.DataLost;
    readOnly.reset();
    QFile keep(bystander);
    if (!keep.open(QIODevice::ReadOnly) || keep.readAll() != "keep me")
        ++row.DataLost;
    row.Seen = seen.join(QStringLiteral(", "));

    // What the case itself must show, beyond the two counts.
    if (fault == QLatin1String("kill") || fault == QLatin1String("vanish"))
        QCOMPARE(failed, QList<int>{ position });
    if (fault == QLatin1String("readonly") || fault == QLatin1String("full"))
        QCOMPARE(failed.size(), 3);
    if (fault == QLatin1String("stop"))
        QCOMPARE(converted, position);
    Record(row);
}

QTEST_GUILESS_MAIN(TestFaults)
#include "tst_faults.moc"
