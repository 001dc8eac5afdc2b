// Batches of the window and of durivo-cli killed with SIGKILL at seeded random moments, then resumed with
// "durivo-cli resume": after the kill no tool runs on and every file under a final name is whole; after the
// resume every output is there once, whole, and the batch's journal is ended.
//
// The moments come from a fixed seed printed at the start; DURIVO_CRASH_SEED=N replays another run.
#include "crashround.h"
#include "dvdgen.h"
#include "mediagen.h"

#include "../fixtures/videosite.h"

#include "core/engine/batchjournal.h"

#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <map>
#include <numeric>

using namespace crashround;

namespace {

constexpr int kWait = 180000; // a loaded machine is slow, a hang is not
constexpr quint32 kDefaultSeed = 1; // its rounds kill every scenario both early and late
const QString kCli = QStringLiteral("durivo-cli");
const QString kWindow = QStringLiteral("durivo");

enum class TKind { Convert, Rip, Download };

struct TScenario {
    const char* Name;
    TKind Kind;
    QByteArray Choices;     // saved choices, [Options] keys of info.dat
    QList<double> Seconds;  // of the batch's items
};

// Encoder 0 MEncoder, 1 FFmpeg; VEncoder 2 Xvid, 3 MPEG-4; AEncoder 1 MP3, 2 AAC; Container 0 AVI, 2 MP4, 4 MKV.
const QList<TScenario>& Scenarios()
{
    static const QList<TScenario> all = {
        {"FFmpeg one pass", TKind::Convert, "Encoder=1\r\nVEncoder=3\r\nAEncoder=1\r\nContainer=0\r\n", {2, 3, 4}},
        {"FFmpeg two pass", TKind::Convert, "Encoder=1\r\nVEncoder=3\r\nAEncoder=1\r\nContainer=4\r\nTwoPass=1\r\n",
         {2, 3, 4}},
        {"MEncoder to AVI", TKind::Convert, "Encoder=0\r\nVEncoder=2\r\nAEncoder=1\r\nContainer=0\r\n", {2, 3, 4}},
        {"MEncoder through MP4Box", TKind::Convert, "Encoder=0\r\nVEncoder=3\r\nAEncoder=2\r\nContainer=2\r\n",
         {2, 3, 4}},
        {"DVD titles", TKind::Rip, {},
         {dvdgen::TFacts::Title1Seconds, dvdgen::TFacts::Title2Seconds, dvdgen::TFacts::Title3Seconds}},
        {"download", TKind::Download, {}, {3, 3, 3}},
    };
    return all;
}

// The rounds: every conversion killed once in durivo-cli and once in the window, the rip and the download
// twice in durivo-cli (reading the links takes the first half of a download run).
const QList<QPair<int, QString>>& Rounds()
{
    static const QList<QPair<int, QString>> all = {
        {0, kCli}, {0, kWindow}, {1, kCli}, {1, kWindow}, {2, kCli}, {2, kWindow},
        {3, kCli}, {3, kWindow}, {4, kCli}, {4, kCli},    {5, kCli}, {5, kCli},
    };
    return all;
}

quint32 Seed()
{
    bool ok = false;
    const quint32 seed = qEnvironmentVariable("DURIVO_CRASH_SEED").toUInt(&ok);
    return ok ? seed : kDefaultSeed;
}

// Durations are the container's: a few frames of padding or a cut-short audio track are tolerated, a
// file cut by a kill is not.
bool SameLength(double seen, double expected)
{
    return seen > 0 && qAbs(seen - expected) <= qMax(0.5, expected * 0.1);
}

struct TRun {
    int Exit = -1;
    QString Out;
    QString Err;
    QString Say() const { return QStringLiteral("exit %1\n--- out\n%2--- err\n%3").arg(Exit).arg(Out, Err); }
};

QString ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A user of its own: home, data and temp folders, and the saved choices (outputs into Out, no folder
// tree below it, no sound).
struct THome {
    QString Root;
    QString Out;
    QString AppData;
    QProcessEnvironment Env;

    bool Make(const QString& root, const QByteArray& choices)
    {
        Root = root;
        Out = root + QStringLiteral("/out");
        const QString data = root + QStringLiteral("/data");
        AppData = data + QStringLiteral("/Durivo");
        const QString runtime = root + QStringLiteral("/runtime");
        if (!QDir().mkpath(Out) || !QDir().mkpath(AppData) || !QDir().mkpath(root + QStringLiteral("/tmp"))
            || !QDir().mkpath(runtime)
            || !QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return false;
        Env = QProcessEnvironment::systemEnvironment();
        Env.insert(QStringLiteral("HOME"), root);
        Env.insert(QStringLiteral("XDG_DATA_HOME"), data);
        Env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
        Env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        Env.insert(QStringLiteral("TMPDIR"), root + QStringLiteral("/tmp"));
        Env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return mediagen::WriteFile(AppData + QStringLiteral("/info.dat"),
                                   "[Options]\r\nOut=" + Out.toUtf8() + "\r\nFolderStruct=1\r\n" + choices
                                       + "[options]\r\nplaysound=0\r\n");
    }
    QString JournalFolder() const { return durivo::JournalFolder(AppData); }
    QList<durivo::TJournalRecord> Interrupted() const { return durivo::InterruptedJournals(JournalFolder()); }

    // Starts program; its output goes to files beside the home (NAME.out, NAME.err).
    void Start(QProcess* p, const QString& program, const QStringList& arguments, const QString& name) const
    {
        p->setProcessEnvironment(Env);
        p->setStandardInputFile(QProcess::nullDevice());
        p->setStandardOutputFile(Root + u'/' + name + QStringLiteral(".out"));
        p->setStandardErrorFile(Root + u'/' + name + QStringLiteral(".err"));
        p->start(QStringLiteral(DURIVO_PROGRAM_DIR "/") + program, arguments);
    }

    TRun Cli(const QStringList& arguments, const QString& name) const
    {
        QProcess p;
        Start(&p, kCli, arguments, name);
        if (!p.waitForFinished(kWait)) {
            p.kill();
            p.waitForFinished();
        }
        TRun r;
        r.Exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.Out = ReadText(Root + u'/' + name + QStringLiteral(".out"));
        r.Err = ReadText(Root + u'/' + name + QStringLiteral(".err"));
        return r;
    }
};

// What a batch makes when nothing breaks it: its outputs and their durations, and how long it took.
struct TBaseline {
    QMap<QString, double> Outputs;
    qint64 Ms = 0;
};

QString Listing(const QString& folder)
{
    return FilesBelow(folder).join(QStringLiteral(", "));
}

} // namespace

class TCrashResumeTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void killedBatchResumes_data();
    void killedBatchResumes();
    void unwritableJournal_data();
    void unwritableJournal();

private:
    QStringList Arguments(const TScenario& s, const QString& program, const THome& home) const;
    const TBaseline* Baseline(int scenario, const QString& program);
    void RunBaseline(int scenario, const QString& program, TBaseline* baseline);
    void WaitForOutputs(QProcess* window, const THome& home, const TBaseline& expected);
    void CheckFinalsWhole(const QString& out, const TBaseline& expected, const QString& when);
    void CheckComplete(const THome& home, const TBaseline& expected, const QString& when);
    void CheckResumed(const THome& home, const TBaseline& expected, bool begun);
    QString NewRoot();

    QTemporaryDir FDir;
    QStringList FClips;
    QString FDvd;
    TVideoSite FSite;
    std::map<QString, TBaseline> FBaselines; // references stay valid as it grows
    int FRoots = 0;
};

void TCrashResumeTest::initTestCase()
{
    qInfo("Seed %u (DURIVO_CRASH_SEED=N replays another)", Seed());
    QVERIFY(FDir.isValid());
    QVERIFY(QDir().mkpath(FDir.filePath(QStringLiteral("sources"))));
    QString errors;
    for (double seconds : Scenarios().first().Seconds) {
        FClips << FDir.filePath(QStringLiteral("sources/clip %1 s.mkv").arg(seconds));
        QVERIFY2(mediagen::MakeVideo(FClips.last(), int(seconds), QStringLiteral("mpeg4"), QStringLiteral("aac"), &errors),
                 qPrintable(errors));
    }
    QVERIFY2(dvdgen::MakeDvdFolder(FDir.filePath(QStringLiteral("disc")), &errors), qPrintable(errors));
    FDvd = FDir.filePath(QStringLiteral("disc/DVD"));
    QVERIFY2(FSite.Start(60000), "the video site did not start");
}

QString TCrashResumeTest::NewRoot()
{
    return FDir.filePath(QStringLiteral("round %1").arg(++FRoots));
}

QStringList TCrashResumeTest::Arguments(const TScenario& s, const QString& program, const THome& home) const
{
    if (program == kWindow) {
        const QString list = home.Root + QStringLiteral("/list.txt");
        mediagen::WriteFile(list, FClips.join(u'\n').toUtf8() + '\n');
        return {list, QStringLiteral("runasap")};
    }
    switch (s.Kind) {
    case TKind::Convert:
        return QStringList{"convert", "--output", home.Out, "--"} + FClips;
    case TKind::Rip:
        return {"rip", FDvd, "--title", "1", "--title", "2", "--title", "3", "--no-subtitles",
                "--output", home.Out, "--profile", "Preview Quick MPEG-4 AVI"};
    case TKind::Download:
        // The slow site: the files take a few seconds each, as long as reading the links does.
        return {"download", "--output", home.Out, "--format", "244", "--", FSite.Link("/slow/watch/vid001"),
                FSite.Link("/slow/watch/vid002"), FSite.Link("/slow/watch/vid003")};
    }
    return {};
}

// The clean run of scenario in program, made once: the outputs every round is held to.
const TBaseline* TCrashResumeTest::Baseline(int scenario, const QString& program)
{
    const QString key = QString::number(scenario) + u'|' + program;
    const auto found = FBaselines.find(key);
    if (found != FBaselines.end())
        return &found->second;
    TBaseline baseline;
    RunBaseline(scenario, program, &baseline);
    if (QTest::currentTestFailed())
        return nullptr;
    return &FBaselines.emplace(key, baseline).first->second;
}

void TCrashResumeTest::RunBaseline(int scenario, const QString& program, TBaseline* baseline)
{
    const TScenario& s = Scenarios().at(scenario);
    // The window's outputs are the ones durivo-cli makes.
    const TBaseline* cli = program == kWindow ? Baseline(scenario, kCli) : nullptr;
    if (program == kWindow && !cli)
        return;
    THome home;
    QVERIFY(home.Make(NewRoot(), s.Choices));
    QElapsedTimer clock;
    clock.start();
    if (cli) {
        QProcess window;
        home.Start(&window, kWindow, Arguments(s, program, home), QStringLiteral("clean"));
        WaitForOutputs(&window, home, *cli);
        baseline->Ms = clock.elapsed();
        ::kill(pid_t(window.processId()), SIGKILL);
        window.waitForFinished();
        baseline->Outputs = cli->Outputs;
    } else {
        const TRun r = home.Cli(Arguments(s, program, home), QStringLiteral("clean"));
        baseline->Ms = clock.elapsed();
        QVERIFY2(r.Exit == 0, qPrintable(r.Say()));
        for (const QString& name : FilesBelow(home.Out))
            baseline->Outputs.insert(name, Seconds(home.Out + u'/' + name));
    }
    QVERIFY(!QTest::currentTestFailed());
    // Every item made once, whole, and nothing else.
    QList<double> seen = baseline->Outputs.values();
    QList<double> expected = s.Seconds;
    std::sort(seen.begin(), seen.end());
    std::sort(expected.begin(), expected.end());
    QVERIFY2(seen.size() == expected.size(), qPrintable(Listing(home.Out)));
    for (int i = 0; i < seen.size(); ++i)
        QVERIFY2(SameLength(seen[i], expected[i]), qPrintable(QStringLiteral("%1 s, expected %2 s among %3")
                                                                   .arg(seen[i]).arg(expected[i]).arg(Listing(home.Out))));
    CheckFinalsWhole(home.Out, *baseline, QStringLiteral("clean run"));
    qInfo("%s in %s: %lld ms, %s", s.Name, qPrintable(program), baseline->Ms, qPrintable(Listing(home.Out)));
}

// The window does not end after its batch: done once every output is there and no tool runs.
void TCrashResumeTest::WaitForOutputs(QProcess* window, const THome& home, const TBaseline& expected)
{
    QVERIFY(window->waitForStarted());
    const QStringList names = expected.Outputs.keys();
    // Timed by the clock: the polls themselves take a while on a loaded machine.
    QElapsedTimer clock;
    clock.start();
    bool done = false;
    while (!done && window->state() == QProcess::Running && clock.elapsed() < kWait) {
        QTest::qWait(50);
        done = FilesBelow(home.Out) == names && ProcessesNaming(home.Out, window->processId()).isEmpty();
    }
    QVERIFY2(done, qPrintable(QStringLiteral("after %1 ms, window %2: %3\n%4")
                                  .arg(clock.elapsed())
                                  .arg(window->state() == QProcess::Running ? "running" : "ended", Listing(home.Out),
                                       ReadText(home.Root + QStringLiteral("/clean.err")))));
}

// Every file under a final name is an output of the clean run (no "NAME_1" twin, no piece under a final
// name) and whole.
void TCrashResumeTest::CheckFinalsWhole(const QString& out, const TBaseline& expected, const QString& when)
{
    for (const QString& name : FinalFiles(out)) {
        QVERIFY2(expected.Outputs.contains(name),
                 qPrintable(QStringLiteral("%1: \"%2\" is not an output of the clean run (%3)")
                                .arg(when, name, QStringList(expected.Outputs.keys()).join(QStringLiteral(", ")))));
        const double seconds = Seconds(out + u'/' + name);
        QVERIFY2(SameLength(seconds, expected.Outputs.value(name)),
                 qPrintable(QStringLiteral("%1: \"%2\" is %3 s, whole it is %4 s")
                                .arg(when, name).arg(seconds).arg(expected.Outputs.value(name))));
    }
}

// Every output there once and whole, nothing unfinished left beside them, no tool running, no
// interrupted journal.
void TCrashResumeTest::CheckComplete(const THome& home, const TBaseline& expected, const QString& when)
{
    QVERIFY2(FilesBelow(home.Out) == expected.Outputs.keys(),
             qPrintable(QStringLiteral("%1: %2, expected %3")
                            .arg(when, Listing(home.Out), QStringList(expected.Outputs.keys()).join(QStringLiteral(", ")))));
    CheckFinalsWhole(home.Out, expected, when);
    QVERIFY(!QTest::currentTestFailed());
    QTRY_VERIFY2_WITH_TIMEOUT(ProcessesNaming(home.Out, 0).isEmpty(), qPrintable(when + QStringLiteral(": a tool runs on")),
                              3000);
    const QList<durivo::TJournalRecord> left = home.Interrupted();
    QVERIFY2(left.isEmpty(), qPrintable(when + QStringLiteral(": an interrupted journal is left: ") + left.value(0).Path));
}

void TCrashResumeTest::killedBatchResumes_data()
{
    QTest::addColumn<int>("scenario");
    QTest::addColumn<QString>("program");
    QTest::addColumn<double>("moment"); // share of the clean run's time
    // The rounds of a scenario take one moment in each equal share of its run, in a seeded order: from
    // "just started" to "nearly done".
    QRandomGenerator random(Seed());
    QList<double> moments(Rounds().size());
    for (int scenario = 0; scenario < Scenarios().size(); ++scenario) {
        QList<int> rounds;
        for (int i = 0; i < Rounds().size(); ++i)
            if (Rounds().at(i).first == scenario)
                rounds << i;
        QList<int> shares(rounds.size());
        std::iota(shares.begin(), shares.end(), 0);
        std::shuffle(shares.begin(), shares.end(), random);
        for (int k = 0; k < rounds.size(); ++k)
            moments[rounds[k]] = (shares[k] + random.generateDouble()) / double(rounds.size());
    }
    for (int i = 0; i < Rounds().size(); ++i) {
        const auto& [scenario, program] = Rounds().at(i);
        QTest::addRow("%s, %s, at %d%%", Scenarios().at(scenario).Name,
                      program == kCli ? "durivo-cli" : "window", int(moments[i] * 100))
            << scenario << program << moments[i];
    }
}

void TCrashResumeTest::killedBatchResumes()
{
    QFETCH(int, scenario);
    QFETCH(QString, program);
    QFETCH(double, moment);
    const TBaseline* expected = Baseline(scenario, kCli);
    const TBaseline* own = expected ? Baseline(scenario, program) : nullptr;
    if (!own)
        return;
    const TScenario& s = Scenarios().at(scenario);
    THome home;
    QVERIFY(home.Make(NewRoot(), s.Choices));

    QProcess running;
    QElapsedTimer clock;
    clock.start();
    home.Start(&running, program, Arguments(s, program, home), QStringLiteral("killed"));
    QVERIFY(running.waitForStarted());
    const qint64 pid = running.processId();
    const qint64 at = qint64(moment * double(own->Ms));
    running.waitForFinished(int(qMax<qint64>(1, at - clock.elapsed())));
    const bool endedFirst = running.state() == QProcess::NotRunning;
    bool toolRan = false;
    if (!endedFirst) {
        toolRan = !ProcessesNaming(home.Out, pid).isEmpty();
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        QVERIFY(running.waitForFinished());
    }
    qInfo("killed at %lld ms of %lld ms: %s; outputs: %s", clock.elapsed(), own->Ms,
          endedFirst ? "the batch had ended" : toolRan ? "a tool ran" : "no tool ran", qPrintable(Listing(home.Out)));
    QTRY_VERIFY2_WITH_TIMEOUT(ProcessesNaming(home.Out, pid).isEmpty(), "a tool runs on after the kill", 3000);
    CheckFinalsWhole(home.Out, *expected, QStringLiteral("after the kill"));
    if (QTest::currentTestFailed())
        return;
    if (endedFirst) {
        QVERIFY2(running.exitCode() == 0, qPrintable(ReadText(home.Root + QStringLiteral("/killed.err"))));
        CheckComplete(home, *expected, QStringLiteral("ended before the kill"));
        return;
    }
    CheckResumed(home, *expected, toolRan || !FilesBelow(home.Out).isEmpty());
}

// durivo-cli resume after the kill; begun: the batch had run a tool or made a file before it.
void TCrashResumeTest::CheckResumed(const THome& home, const TBaseline& expected, bool begun)
{
    const QList<durivo::TJournalRecord> interrupted = home.Interrupted();
    if (interrupted.isEmpty()) {
        // Killed before its batch began (nothing made), or after it ended (a window stays open when its
        // batch is over): nothing to resume either way.
        const bool finished = !FinalFiles(home.Out).isEmpty();
        QVERIFY2(!begun || finished, qPrintable(QStringLiteral("the batch ran but left no journal to resume; outputs: ")
                                                + Listing(home.Out)));
        const TRun r = home.Cli({QStringLiteral("resume")}, QStringLiteral("resume"));
        QVERIFY2(r.Exit == 0 && r.Out.contains(QStringLiteral("No interrupted batch")), qPrintable(r.Say()));
        if (finished)
            CheckComplete(home, expected, QStringLiteral("ended before the kill"));
        return;
    }
    QCOMPARE(interrupted.size(), 1);
    const TRun r = home.Cli({QStringLiteral("resume")}, QStringLiteral("resume"));
    QVERIFY2(r.Exit == 0, qPrintable(r.Say()));
    CheckComplete(home, expected, QStringLiteral("after the resume"));
}

void TCrashResumeTest::unwritableJournal_data()
{
    QTest::addColumn<int>("scenario");
    QTest::addColumn<QString>("program");
    QTest::newRow("durivo-cli convert") << 0 << kCli;
    QTest::newRow("durivo-cli rip") << 4 << kCli;
    QTest::newRow("durivo-cli download") << 5 << kCli;
    QTest::newRow("window") << 0 << kWindow;
}

// A journals folder that takes no file: the batch runs on without its journal and says so.
void TCrashResumeTest::unwritableJournal()
{
    QFETCH(int, scenario);
    QFETCH(QString, program);
    const TBaseline* expected = Baseline(scenario, kCli);
    if (!expected)
        return;
    const TScenario& s = Scenarios().at(scenario);
    THome home;
    QVERIFY(home.Make(NewRoot(), s.Choices));
    const TReadOnlyFolder journals(home.JournalFolder());
    if (journals.Path().isEmpty())
        QSKIP("no folder here refuses its owner's writes");
    if (program == kWindow) {
        QProcess window;
        home.Start(&window, kWindow, Arguments(s, program, home), QStringLiteral("clean"));
        WaitForOutputs(&window, home, *expected);
        ::kill(pid_t(window.processId()), SIGKILL);
        window.waitForFinished();
    } else {
        const TRun r = home.Cli(Arguments(s, program, home), QStringLiteral("clean"));
        QVERIFY2(r.Exit == 0, qPrintable(r.Say()));
        QVERIFY2(r.Err.contains(QStringLiteral("The batch journal could not be written: ")), qPrintable(r.Say()));
    }
    CheckComplete(home, *expected, QStringLiteral("without a journal"));
}

QTEST_GUILESS_MAIN(TCrashResumeTest)
#include "tst_crashresume.moc"
