// The fault set, end to end with the real tools through the core task runners: each case breaks a run on
// purpose and measures what the user would lose or be misled by. Every case must show no data lost (a
// source changed, an earlier result gone, a file beside the outputs touched) and no failure reported as
// success (a file counted as converted whose output does not hold up, or a broken run that reports
// success). With DURIVO_FAULTS_TABLE set, the rows are written to that file (scripts/faults.sh prints them).
#include "dvdgen.h"
#include "mediagen.h"
#include "../fixtures/videosite.h"

#include "../unit/optionsfixture.h"
#include "core/engine/outputnames.h"
#include "core/download/downloadprocess.h"
#include "core/download/downloadrun.h"
#include "core/dvd/dvdcommandline.h"
#include "core/dvd/dvdreader.h"
#include "core/dvd/dvdripprocess.h"
#include "core/engine/conversionbatch.h"
#include "core/mediatools/toolcommands.h"
#include "core/mediatools/toolrun.h"
#include "core/engine/myprocess.h"
#include "core/engine/outputcheck.h"
#include "core/engine/outputnames.h"
#include "core/media/fileinfoextractor.h"
#include "core/tools/mediainfo.h"
#include "core/tools/toolpaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace durivo;

namespace {

// In milliseconds, so five minutes. It bounds each single wait, not a whole case, which may wait
// several times.
constexpr int kWait = 300000; // a loaded machine is slow, a hang is not

// One line of the result table. The cases fill it with braces in field order (name, expected,
// empty Seen, two zero counts), so reordering the fields would break them. Both counts must still
// be 0 when the row reaches Record.
struct TFaultRow {
    QString Case;
    QString Expected;
    QString Seen;
    int DataLost = 0;
    int FalseSuccess = 0;
};

// A missing or unreadable file gives an empty array, which differs from every real SHA-1 (20
// bytes, even for an empty file). A source that has gone therefore compares as changed, as long as
// the expected digest was taken while the file could be read.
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
    // Tries one way to close the folder and then tests it by writing. FPath is set only once a way
    // has reported success, so a non-empty Path after construction means that the probe was
    // refused.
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
            // A mount or mode that reports success may still let files through. If the probe can
            // be created, the folder is opened again and Path becomes empty, which makes the
            // calling case skip instead of running without its fault.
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
    // Undoes whichever way was used. Both markers are cleared at the end, so the destructor does
    // nothing more when the constructor has already released the folder. A folder left mounted or
    // closed would get in the way when the temporary folder is deleted.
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
    // Chooses the undo: umount when true, the owner's permissions otherwise.
    bool FMounted = false;
};

} // namespace

// Qt Test runs each slot once per row of its _data slot. The clip, the disc, its titles and the
// video site are made once in initTestCase and shared, so a case must leave them as they were.
// Each case takes its own numbered output folder, sets up the run, applies one fault, waits for
// the end, compares what was reported with what is on disk, and hands its row to Record.
class TestFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void converter_data();
    void converter();
    void dvd_data();
    void dvd();
    void download_data();
    void download();
    void tool_data();
    void tool();

private:
    TFileInfoItem Probe(const QString& path);
    QString Copy(const QString& name);
    bool IsGoodOutput(const QString& path) const;
    void Record(const TFaultRow& row);
    // A tool wrapper: the real tool under `ulimit -f` (writes past 24 KiB fail as on a full disk).
    QString SizeLimited(const QString& tool);

    // Holds everything the cases write and is deleted with its contents when the test object goes.
    // A folder closed by TReadOnlyFolder has to be released before that.
    QTemporaryDir FDir;
    TToolPaths FTools;
    // The master clip. Converter and tool cases work on copies of it or feed its bytes through a
    // pipe, and afterwards compare it with FClipDigest.
    QString FClip;
    QByteArray FClipDigest;
    // What Probe found for the clip. Copies have the same content, so the converter case reuses
    // this item with another path.
    TFileInfoItem FClipItem;
    // The end of a one-output case: counts what a failed, stopped or passed run left and told.
    void Judge(TFaultRow& row, const QString& output, bool stopped, bool reportedSuccess,
               const QList<QPair<QString, QByteArray>>& untouchable);
    // Faults that need a running tool: kill it, stop the run, or neither.
    static QStringList RunFaults() { return { "kill", "stop" }; }
    // The four rows of a run with one output: tool killed, Stop, source gone, read-only output folder.
    static void RunCaseRows(const char* part, const QString& failed, const char* vanished);
    // A user's file beside the outputs; true when it is still as written.
    static QString PlaceBystander(const QString& folder);
    // A fresh output folder for one case (named prefix + a count), with a user's file placed in `inside`
    // (the folder itself when empty); the file's path is empty when it could not be made.
    QString CaseFolder(const char* prefix, QString* bystander, const QString& inside = {});
    static bool BystanderKept(const QString& path);

    // Filled by Record as cases end and written out by cleanupTestCase.
    QList<TFaultRow> FRows;
    // Shared by the helpers that need a fresh name. It only grows, so folders and pipes of
    // different cases do not collide.
    int FCount = 0;
    QString FDvd;
    QList<TTitle> FTitles;
    TVideoSite FSite;
};

// A failed check here ends the setup, and Qt Test then runs none of the cases, so they may rely on
// the clip, the titles and the site being there.
void TestFaults::initTestCase()
{
    QVERIFY(FDir.isValid());
    FTools = TToolPaths::ForProgramFolder(QStringLiteral(DURIVO_PROGRAM_DIR));
    QString error;
    QVERIFY2(TMediaInfoLibrary::Load(FTools.MediaInfoPath, &error), qPrintable(error));
    FClip = FDir.filePath(QStringLiteral("clip.mkv"));
    // Two seconds long. IsGoodOutput's limit of 1.5 s and the 2000 ms expected in tool() both rest
    // on this length and have to change with it.
    QVERIFY2(mediagen::MakeVideo(FClip, 2, QStringLiteral("mpeg4"), QStringLiteral("aac"), &error), qPrintable(error));
    // Taken before any run has touched the clip, so later comparisons are against the clip as it
    // was made.
    FClipDigest = Digest(FClip);
    FClipItem = Probe(FClip);
    // Probe reports failure by an item without a path.
    QVERIFY(!FClipItem.FilePath.isEmpty());

    const QString dvdParent = FDir.filePath(QStringLiteral("disc"));
    QVERIFY2(dvdgen::MakeDvdFolder(dvdParent, &error), qPrintable(error));
    FDvd = dvdParent + QStringLiteral("/DVD");
    TDVDReader reader;
    QSignalSpy read(&reader, &TDVDReader::Finished);
    reader.Read(FDvd, FTools.MPlayerPath);
    QVERIFY(read.wait(kWait));
    FTitles = reader.Titles();
    QVERIFY(!FTitles.isEmpty());
    QVERIFY2(FSite.Start(kWait), "the video site did not start");
}

void TestFaults::cleanupTestCase()
{
    // The heading is for the log only. The table file gets the lines after it, so several runs can
    // add to one file without repeating the heading.
    QStringList lines{ QStringLiteral("case\texpected\tseen\tdata lost\tfailure reported as success") };
    // Only cases that got as far as Record have a row; a skipped case, or one that failed an
    // earlier check, is missing here.
    for (const TFaultRow& r : std::as_const(FRows))
        lines << QStringList{ r.Case, r.Expected, r.Seen, QString::number(r.DataLost), QString::number(r.FalseSuccess) }
                     .join(u'\t');
    const QString table = qEnvironmentVariable("DURIVO_FAULTS_TABLE");
    if (!table.isEmpty()) {
        QFile f(table);
        // Append keeps the rows that are already in the file.
        if (f.open(QIODevice::WriteOnly | QIODevice::Append))
            f.write((lines.mid(1).join(u'\n') + u'\n').toUtf8());
    }
    qInfo().noquote() << lines.join(u'\n');
}

// Waits in the event loop for the extractor. A refused start, a timeout and a file that
// MakeFileInfoItem does not accept all end in a default item, whose empty FilePath tells the
// caller.
TFileInfoItem TestFaults::Probe(const QString& path)
{
    TFileInfoExtractor extractor(FTools.FFMpegPath, FTools.MPlayerPath);
    QSignalSpy finished(&extractor, &TFileInfoExtractor::Finished);
    if (!extractor.Start(path) || !finished.wait(kWait))
        return {};
    const TAddOutcome outcome = MakeFileInfoItem(extractor.Result(), {});
    return outcome.Added ? outcome.Item : TFileInfoItem();
}

// Each copy gets a folder of its own, so the same name can be used again by a later case;
// QFile::copy does not overwrite an existing file. Returns an empty string when the copy fails. It
// also advances FCount, which tool() then uses to name its pipe.
QString TestFaults::Copy(const QString& name)
{
    const QString path = FDir.filePath(QStringLiteral("src%1/").arg(++FCount)) + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    return QFile::copy(FClip, path) ? path : QString();
}

// The test's own judgement of an output, made apart from what the run reported. The cheap checks
// come first: a regular file, not empty, not cut short. Only then is the duration read.
bool TestFaults::IsGoodOutput(const QString& path) const
{
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0 || IsCutShort(path))
        return false;
    const double seconds = ReadMediaDuration(path, FTools.FFMpegPath);
    // Measured against the two-second clip: an output of 1.9 s passes, one of 1.2 s counts as
    // broken although it may play.
    return seconds >= 1.5;
}

// The row is stored before the checks, so a failing case still appears in the table. A failed
// QVERIFY2 returns from this method only, not from the caller, which is why the cases call it as
// their last step.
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
    // Keeps the tool's own file name, so only the folder differs from the real path.
    const QString wrapper = folder + u'/' + QFileInfo(tool).fileName();
    // An ignored XFSZ stays ignored across exec, so a write past the limit returns an error to the
    // tool instead of killing it by signal. With exec the tool takes the shell's place and keeps
    // its process ID, and "$@" passes the arguments on unchanged.
    mediagen::WriteFile(wrapper, "#!/bin/sh\ntrap '' XFSZ\nulimit -f 24\nexec '" + tool.toUtf8() + "' \"$@\"\n");
    QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return wrapper;
}

// Three files in one process, so a fault can hit the first, the middle or the last job.
void TestFaults::converter_data()
{
    QTest::addColumn<QString>("fault");
    // Zero-based index of the file that is hit, while the texts count from 1: position 1 is "file
    // 2". It is -1 where the fault hits the whole batch, so such rows must not use it as an index.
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

// Plans a batch of three files, applies the fault either before the start or while the chosen job
// is running, and then judges each output against the batch's list of failed files.
void TestFaults::converter()
{
    QFETCH(QString, fault);
    QFETCH(int, position);
    QFETCH(QString, expected);
    TFaultRow row{ QString::fromUtf8(QTest::currentDataTag()), expected, {}, 0, 0 };

    QString bystander;
    const QString out = CaseFolder("out", &bystander);
    QVERIFY(!bystander.isEmpty());

    QStringList sources;
    TFileInfoList files;
    for (const char* name : { "a.mkv", "b.mkv", "c.mkv" }) {
        sources << Copy(QString::fromLatin1(name));
        // Probing once is enough, since the three copies are identical. Only the path differs.
        TFileInfoItem item = FClipItem;
        item.FilePath = sources.last();
        files << item;
    }
    // The file at `position` reads a pipe fed part of the clip and then held: its job surely runs.
    const QString fifo = FDir.filePath(QStringLiteral("pipe%1.mkv").arg(++FCount));
    const bool piped = fault == QLatin1String("kill") || fault == QLatin1String("stop") || fault == QLatin1String("close");
    if (piped) {
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        // Only the batch sees the pipe. The ordinary copy stays in sources[position], so its
        // digest can still be checked at the end.
        files[position].FilePath = fifo;
    }
    // Runs on every way out, including a failed QVERIFY. For faults without a pipe there is
    // nothing to remove, and that does no harm.
    const auto removeFifo = qScopeGuard([&] { QFile::remove(fifo); });

    TBatchSetup setup;
    setup.Options = testing::BaseOptions();
    setup.Options.Main.Encoder = enFFmpeg;
    setup.Options.Main.VideoCodec = vcMpeg4;
    setup.Options.Main.AudioCodec = acMp3;
    setup.Options.Main.Container = ctAVI;
    setup.Options.Main.OutputFolder = out;
    // Sets the rule that the checks below rely on: a failed job may not leave a file under its
    // output name.
    setup.Options.Settings.DeleteUnfinished = true;
    setup.Files = files;
    setup.AppDataFolder = FDir.filePath(QStringLiteral("appdata/"));
    setup.TempFolder = FDir.filePath(QStringLiteral("temp/"));
    QDir().mkpath(setup.AppDataFolder);
    QDir().mkpath(setup.TempFolder);
    setup.Tools = { FTools.FFMpegPath, FTools.MencoderPath, FTools.Mp4BoxPath, FTools.DVDRenamePath };
    if (fault == QLatin1String("full")) {
        // Only FFmpeg is put under the limit; the other tools keep their real paths.
        setup.Tools.FFmpeg = SizeLimited(FTools.FFMpegPath);
        row.Case += QStringLiteral(" (ulimit -f 24)");
    }

    std::unique_ptr<TReadOnlyFolder> readOnly;
    // Owns the processes, while the batch gets plain pointers. Declared before the batch, so they
    // are destroyed after it.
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
    // Read before the start, while the plan is complete. From here on outputs[i] is taken to
    // belong to sources[i].
    for (const TFileToCheck& f : batch.OutputsToCheck())
        outputs << f.Path;
    QCOMPARE(outputs.size(), 3);
    if (fault == QLatin1String("readonly")) {
        // Closed only after planning, so that the fault meets the running tools and not the plan.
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
        // Files before the chosen one are ordinary copies and are converted first. QTRY keeps the
        // event loop running, so the batch can move on to the job that reads the pipe.
        QTRY_VERIFY_WITH_TIMEOUT(p->FileIndex() == position && p->ProcessID() != 0, kWait);
        QVERIFY(pipe.open(QIODevice::WriteOnly | QIODevice::Unbuffered)); // waits for the tool to open it
        // Multiplied before dividing, because 2 / 3 alone is 0 in integers: a clip of 300000 bytes
        // gives 200000. The pipe stays open afterwards, so the tool sees no end of file and waits
        // for more.
        pipe.write(media.left(media.size() * 2 / 3));
        // The output under its unfinished name shows that the tool has begun to write, so the
        // fault strikes a job that has something to leave behind.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(UnfinishedName(outputs[position])), kWait);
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
        // Closed only after the fault. An earlier close would mean end of file, and the tool could
        // finish normally with the shortened input.
        pipe.close();
    }
    if (fault != QLatin1String("stop") && fault != QLatin1String("close"))
        QVERIFY(finished.wait(kWait));
    // The stopped tools have gone and their processes have cleaned up after them.
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(processes.cbegin(), processes.cend(), [](TMyProcess* q) { return q->ProcessID() == 0; }),
                             kWait);
    // Files whose jobs had ended before a stop still get their check.
    QTRY_VERIFY_WITH_TIMEOUT(!batch.IsChecking(), kWait);

    // What the user is told, and what is on disk.
    const bool wasStopped = !stopped.isEmpty() || fault == QLatin1String("close");
    const QList<int> failed = batch.FailedFiles();
    QStringList seen;
    int converted = 0;
    // With Stop at position 1, file 0 must be whole or counts as lost, while files 1 and 2 may
    // have nothing under their output names. Without a stop, the report and the disk must agree
    // for each file.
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
            // Being absent from the failed list counts as a claim of success, so a file the batch
            // says nothing about must hold up too.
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
        // Checks the summary as well as the list. With one tool killed only two files are
        // converted, so a report of success would count here even if the failed list were right.
        if (!report.IsError() && converted < 3)
            ++row.FalseSuccess;
    }
    seen << QStringLiteral("%1 converted").arg(converted);
    // The vanished file is left out because the case removed it itself. For every other fault all
    // three copies must still match the clip.
    for (int i = 0; i < 3; ++i)
        if (i != position || fault != QLatin1String("vanish"))
            if (Digest(sources[i]) != FClipDigest)
                ++row.DataLost;
    if (Digest(FClip) != FClipDigest)
        ++row.DataLost;
    // Lifts the fault once the outputs have been judged. On an early return the pointer's
    // destructor does the same.
    readOnly.reset();
    if (!BystanderKept(bystander))
        ++row.DataLost;
    row.Seen = seen.join(QStringLiteral(", "));

    // What the case itself must show, beyond the two counts.
    if (fault == QLatin1String("kill") || fault == QLatin1String("vanish"))
        QCOMPARE(failed, QList<int>{ position });
    if (fault == QLatin1String("readonly") || fault == QLatin1String("full"))
        QCOMPARE(failed.size(), 3);
    // Jobs run in order, so a stop at position 2 leaves exactly two whole files, and one at
    // position 0 leaves none.
    if (fault == QLatin1String("stop"))
        QCOMPARE(converted, position);
    Record(row);
}

// Works for one output. After a stop only the file's absence matters; otherwise a reported success
// needs a whole output and a reported failure needs none. The counts are added to, but Seen is
// overwritten, so callers must append their own remarks afterwards. The digests in untouchable
// have to be taken before the run.
void TestFaults::Judge(TFaultRow& row, const QString& output, bool stopped, bool reportedSuccess,
                       const QList<QPair<QString, QByteArray>>& untouchable)
{
    const bool good = IsGoodOutput(output);
    const bool exists = QFileInfo::exists(output);
    QStringList seen;
    if (stopped) {
        seen << QStringLiteral("stopped");
        if (exists)
            ++row.FalseSuccess; // a partial file left to pass for a result
    } else {
        seen << (reportedSuccess ? QStringLiteral("reported success") : QStringLiteral("reported failure"));
        if (reportedSuccess && !good)
            ++row.FalseSuccess;
        if (!reportedSuccess && exists)
            ++row.FalseSuccess;
    }
    // A file that exists but fails IsGoodOutput is "output broken", whatever the run reported.
    seen << (good ? QStringLiteral("output whole") : exists ? QStringLiteral("output broken") : QStringLiteral("no output"));
    for (const auto& [path, digest] : untouchable)
        if (Digest(path) != digest)
            ++row.DataLost;
    row.Seen = seen.join(QStringLiteral(", "));
}

// Must be called from a _data slot, since the columns go into the table Qt Test is filling at that
// moment. The short fault words are what the cases compare with; part and vanished only shape the
// row names, such as "dvd: Stop".
void TestFaults::RunCaseRows(const char* part, const QString& failed, const char* vanished)
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("expected");
    QTest::addRow("%s: tool killed", part) << "kill" << failed;
    QTest::addRow("%s: Stop", part) << "stop" << "stopped, no output";
    QTest::addRow("%s: %s", part, vanished) << "vanish" << failed;
    QTest::addRow("%s: read-only output folder", part) << "readonly" << failed;
}

// The folder's path is returned even when nothing could be made, so callers have to check the
// bystander path. With prefix "dlout", count 7 and inside "Downloaded", the result is dlout7 and
// the user's file is dlout7/Downloaded/notes.txt.
QString TestFaults::CaseFolder(const char* prefix, QString* bystander, const QString& inside)
{
    const QString out = FDir.filePath(QLatin1String(prefix) + QString::number(++FCount));
    const QString home = inside.isEmpty() ? out : out + QLatin1Char('/') + inside;
    *bystander = QDir().mkpath(home) ? PlaceBystander(home) : QString();
    return out;
}

QString TestFaults::PlaceBystander(const QString& folder)
{
    const QString path = folder + QStringLiteral("/notes.txt");
    // BystanderKept compares with the same text, so the two must change together.
    return mediagen::WriteFile(path, "keep me") ? path : QString();
}

// A missing, unreadable or altered file gives false, and callers count each of these as data lost.
bool TestFaults::BystanderKept(const QString& path)
{
    QFile keep(path);
    return keep.open(QIODevice::ReadOnly) && keep.readAll() == "keep me";
}

// One DVD title rip; the tool is killed or the run stopped once MEncoder runs.
void TestFaults::dvd_data()
{
    RunCaseRows("dvd", QStringLiteral("job failed, no output"), "unreadable source (folder gone)");
}

// Builds a job for the first title, applies the fault and judges the one file the job names for
// checking.
void TestFaults::dvd()
{
    QFETCH(QString, fault);
    QFETCH(QString, expected);
    TFaultRow row{ QString::fromUtf8(QTest::currentDataTag()), expected, {}, 0, 0 };
    QString bystander;
    const QString out = CaseFolder("dvdout", &bystander);
    QVERIFY(!bystander.isEmpty());
    // A copy of the disc folder for the case that takes it away.
    QString disc = FDvd;
    if (fault == QLatin1String("vanish")) {
        // FCount still holds the number CaseFolder just took, so disc5 goes with dvdout5. Working
        // on a copy leaves the shared disc for the other cases.
        disc = FDir.filePath(QStringLiteral("disc%1").arg(FCount));
        QVERIFY(QProcess::execute(QStringLiteral("cp"), { "-r", FDvd, disc }) == 0);
    }

    TOptionsSnapshot o = testing::BaseOptions();
    o.Main.Container = ctAVI;
    o.Main.VideoCodec = vcXvid;
    o.Main.AudioCodec = acMp3;
    o.Main.OutputFolder = out;
    o.Codec.AspectRatio = 0;
    TDVDRipChoices c;
    c.DVDFolder = disc;
    c.TitleIndex = 0;
    c.Title = FTitles.value(0);
    c.TitleText = TitleCaption(1, c.Title);
    c.AudioIndex = 0;
    c.DisableSubtitle = true;
    c.OutputName = QStringLiteral("title");
    // The choices are checked and the job is built while the disc is still in place. The copy is
    // removed only later, so that the fault meets the rip.
    QVERIFY(!CheckDVDRip(o, c).Refused());
    TDVDEnvironment env;
    env.AppDataFolder = FDir.filePath(QStringLiteral("appdata/"));
    env.TempFolder = FDir.filePath(QStringLiteral("temp/"));
    env.ProcessorCount = 1;
    env.Tools = { FTools.FFMpegPath, FTools.MencoderPath, FTools.Mp4BoxPath, FTools.DVDRenamePath };
    const TDVDJob job = BuildDVDJob(o, c, env, {}, FCount);
    const QString output = job.FilesToCheck.value(0);

    std::unique_ptr<TReadOnlyFolder> readOnly;
    if (fault == QLatin1String("readonly")) {
        readOnly = std::make_unique<TReadOnlyFolder>(out);
        if (readOnly->Path().isEmpty())
            QSKIP("no way to make a read-only folder here");
        row.Case += QStringLiteral(" (") + readOnly->How() + u')';
    }
    if (fault == QLatin1String("vanish"))
        QVERIFY(QDir(disc).removeRecursively());

    TDVDRipProcess process;
    process.SetFFmpegPath(FTools.FFMpegPath);
    process.AddJob(job);
    QSignalSpy finished(&process, &TTaskRunner::Finished);
    process.Start();
    if (RunFaults().contains(fault)) {
        // Also ends when the rip has finished, so a rip that ends too soon fails at once with the
        // message below instead of using up the whole wait.
        QTRY_VERIFY_WITH_TIMEOUT(process.ProcessID() > 0 || !finished.isEmpty(), kWait);
        QVERIFY2(finished.isEmpty(), "the rip ended before the fault");
        if (fault == QLatin1String("kill"))
            QVERIFY(::kill(pid_t(process.ProcessID()), SIGKILL) == 0);
        else
            process.Stop();
    }
    // The signal may have come during the steps above, and wait() only notices one that arrives
    // after it is called. The recorded count is therefore looked at first.
    QVERIFY(!finished.isEmpty() || finished.wait(kWait));
    readOnly.reset();
    const bool stopped = process.EncoderStatus() == TEncoderStatus::esStopped;
    // Success is claimed only when no failure was counted and the job itself is marked done.
    Judge(row, output, stopped, process.FailureCount() == 0 && process.JobState(0) == TDVDRipProcess::jsDone, {});
    if (!BystanderKept(bystander))
        ++row.DataLost;
    // The other faults rip from FDvd itself, so its VIDEO_TS folder must still be there.
    if (fault != QLatin1String("vanish") && !QFileInfo(FDvd + QStringLiteral("/VIDEO_TS")).isDir())
        ++row.DataLost;
    // A killed tool must not pass for the user's Stop, nor a Stop for a failure.
    QCOMPARE(stopped, fault == QLatin1String("stop"));
    if (!stopped)
        QCOMPARE(process.JobState(0), TDVDRipProcess::jsFailed);
    Record(row);
}

// One download from the loopback site's slow page, so the downloader is surely running when it is hit.
void TestFaults::download_data()
{
    RunCaseRows("download", QStringLiteral("row failed, no output"), "unreadable source (page gone)");
}

// Runs a single row against the test's own site. The fault chooses the page, and the output is
// looked for under the Downloaded folder.
void TestFaults::download()
{
    QFETCH(QString, fault);
    QFETCH(QString, expected);
    TFaultRow row{ QString::fromUtf8(QTest::currentDataTag()), expected, {}, 0, 0 };
    QString bystander;
    // The user's file goes into the subfolder where the download lands, because that is where a
    // clean-up could hit it.
    const QString out = CaseFolder("dlout", &bystander, QStringLiteral("Downloaded"));
    QVERIFY(!bystander.isEmpty());

    TDownloadItem item;
    // The missing page stands for a vanished source, the slow one gives kill and Stop time to
    // strike, and the read-only case takes the ordinary page.
    item.Link = FSite.Link(fault == QLatin1String("vanish") ? QStringLiteral("/missing/vid004")
                           : RunFaults().contains(fault)    ? QStringLiteral("/slow/watch/vid001")
                                                            : QStringLiteral("/watch/vid001"));
    item.Formats = { QStringLiteral("MP4, 320X240, DASH, VIDEO") };
    item.FormatIntegers = { QStringLiteral("137") };
    item.FormatIndex = 0;
    item.Subtitles = { QString::fromLatin1(kNoSubtitles), QStringLiteral("EN") };
    item.SubIndex = 0;
    item.OutputFileName = QStringLiteral("clip");
    TDownloadRunOptions options;
    options.OutputFolder = out;
    options.TempFolder = FDir.filePath(QStringLiteral("temp"));
    QVERIFY(QDir().mkpath(options.TempFolder));
    options.YoutubedlPath = FTools.YoutubedlPath;
    options.FFmpegPath = FTools.FFMpegPath;
    options.Mp4BoxPath = FTools.Mp4BoxPath;
    options.RenamePath = FTools.RenamePath;
    options.HasAudio = [](const QString&) { return false; };
    const QString output = out + QStringLiteral("/Downloaded/clip.mp4");

    std::unique_ptr<TReadOnlyFolder> readOnly;
    if (fault == QLatin1String("readonly")) {
        // Only the subfolder for results is closed; the temporary folder stays writable.
        readOnly = std::make_unique<TReadOnlyFolder>(out + QStringLiteral("/Downloaded"));
        if (readOnly->Path().isEmpty())
            QSKIP("no way to make a read-only folder here");
        row.Case += QStringLiteral(" (") + readOnly->How() + u')';
    }
    TDownloadProcess process;
    TDownloadRun run({ &process });
    // The highest percentage reported so far. Keeping the maximum means a later report of 0 cannot
    // hide that progress was seen.
    int shown = 0;
    connect(&run, &TDownloadRun::RowProgress, this, [&shown](int, const QString&, int percent) { shown = qMax(shown, percent); });
    QSignalSpy finished(&run, &TTaskRunner::Finished);
    QString message;
    QVERIFY2(run.Start({ item }, options, &message), qPrintable(message));
    if (RunFaults().contains(fault)) {
        // Waits for progress and not just for a process, so the downloader is hit while data is
        // arriving.
        QTRY_VERIFY_WITH_TIMEOUT(shown > 0 || !finished.isEmpty(), kWait);
        QVERIFY2(finished.isEmpty() && process.ProcessID() > 0, "the download ended before the fault");
        if (fault == QLatin1String("kill"))
            QVERIFY(::kill(pid_t(process.ProcessID()), SIGKILL) == 0);
        else
            run.Stop();
    }
    QVERIFY(!finished.isEmpty() || finished.wait(kWait));
    readOnly.reset();
    const bool stopped = run.EncoderStatus() == TEncoderStatus::esStopped;
    Judge(row, output, stopped, run.FailedRows().isEmpty(), {});
    if (!BystanderKept(bystander))
        ++row.DataLost;
    // Nothing half-downloaded left under a finished file's name. The downloader's ".part" file stays on
    // purpose (it resumes from it) and cannot pass for a result.
    QStringList leftovers = QDir(out + QStringLiteral("/Downloaded")).entryList({ "clip*" }, QDir::Files);
    // A name such as clip.mp4.part is set aside here. Whatever remains counts as a false result
    // unless the output is whole.
    const QStringList resumable = leftovers.filter(QRegularExpression(QStringLiteral("\\.part$")));
    for (const QString& f : resumable)
        leftovers.removeAll(f);
    if (!leftovers.isEmpty() && !IsGoodOutput(output)) {
        ++row.FalseSuccess;
        row.Seen += QStringLiteral(", left: ") + leftovers.join(u' ');
    }
    if (!resumable.isEmpty())
        row.Seen += QStringLiteral(", .part kept for resuming");
    QCOMPARE(stopped, fault == QLatin1String("stop"));
    if (!stopped)
        QCOMPARE(run.FailedRows(), QList<int>{ 0 });
    Record(row);
}

// A watermark run (one FFmpeg job) whose video is a pipe fed part of the clip and then held.
void TestFaults::tool_data()
{
    RunCaseRows("media tool", QStringLiteral("run failed, no output"), "unreadable source (file gone)");
}

// Like the converter case, but with one job run by TToolRun, which also gets a description of the
// result it has to check.
void TestFaults::tool()
{
    QFETCH(QString, fault);
    QFETCH(QString, expected);
    TFaultRow row{ QString::fromUtf8(QTest::currentDataTag()), expected, {}, 0, 0 };
    QString bystander;
    const QString out = CaseFolder("toolout", &bystander);
    QVERIFY(!bystander.isEmpty());
    const QString image = FDir.filePath(QStringLiteral("mark.png"));
    // Made by whichever case comes first and shared by the later ones. Its digest is taken again
    // before each run, so a change is put down to the case that caused it.
    if (!QFileInfo::exists(image)) {
        QString error;
        QVERIFY2(mediagen::RunFFmpeg({ "-f", "lavfi", "-i", "color=c=red:size=16x16", "-frames:v", "1", image }, &error),
                 qPrintable(error));
    }
    QString video = Copy(QStringLiteral("video.mkv"));
    const QByteArray imageDigest = Digest(image);
    const QString fifo = FDir.filePath(QStringLiteral("toolpipe%1.mkv").arg(FCount));
    if (RunFaults().contains(fault)) {
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        // For kill and Stop the pipe takes the place of the copy made above, as an ordinary file
        // could be finished before the fault arrives.
        video = fifo;
    }
    const auto removeFifo = qScopeGuard([&] { QFile::remove(fifo); });
    if (fault == QLatin1String("vanish"))
        QVERIFY(QFile::remove(video));
    const QString output = out + QStringLiteral("/marked.mp4");
    TOptionsSnapshot o = testing::BaseOptions();
    TEncodeJob job = PlannedJob(FTools.FFMpegPath, WatermarkCommand(video, image, 0, QStringLiteral("0"), QStringLiteral("0"), output, o));
    job.ProcessType = TProcessType::ffmpeg;
    job.SourceFileName = video;
    job.EncodingOutputFilePath = output;
    TToolResultCheck check;
    check.Output = output;
    // The length of the clip in milliseconds, so a shorter result can be told from a whole one.
    check.ExpectedMs = 2000;
    check.NeedsVideo = true;
    check.FFmpegPath = FTools.FFMpegPath;

    std::unique_ptr<TReadOnlyFolder> readOnly;
    if (fault == QLatin1String("readonly")) {
        readOnly = std::make_unique<TReadOnlyFolder>(out);
        if (readOnly->Path().isEmpty())
            QSKIP("no way to make a read-only folder here");
        row.Case += QStringLiteral(" (") + readOnly->How() + u')';
    }
    TToolRun run;
    QSignalSpy finished(&run, &TTaskRunner::Finished);
    run.Start({ job }, check);
    if (RunFaults().contains(fault)) {
        QFile source(FClip);
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray media = source.readAll();
        QFile pipe(fifo);
        QTRY_VERIFY_WITH_TIMEOUT(run.ProcessID() > 0, kWait);
        // Blocks without running the event loop until FFmpeg opens the other end, so the wait for
        // a process ID has to come first.
        QVERIFY(pipe.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        pipe.write(media.left(media.size() * 2 / 3));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(UnfinishedName(output)), kWait);
        if (fault == QLatin1String("kill"))
            QVERIFY(::kill(pid_t(run.ProcessID()), SIGKILL) == 0);
        else
            run.Stop();
        pipe.close();
    }
    QVERIFY(!finished.isEmpty() || finished.wait(kWait));
    readOnly.reset();
    const bool stopped = run.StoppedByUser();
    // The run reads the image and the pipe is fed from the clip, so both must come out unchanged.
    Judge(row, output, stopped, run.FailureCount() == 0, { { image, imageDigest }, { FClip, FClipDigest } });
    if (!BystanderKept(bystander))
        ++row.DataLost;
    QCOMPARE(stopped, fault == QLatin1String("stop"));
    // A failed run must also have something to tell the user, not just a failure count.
    if (!stopped)
        QVERIFY(!run.FailureText().isEmpty());
    Record(row);
}

// Provides main() with an event loop but no GUI, so the signals and waits above work on a machine
// without a display.
QTEST_GUILESS_MAIN(TestFaults)
#include "tst_faults.moc"
