// The setup of a run that the window and durivo-cli share: the options it starts from and the options
// of a download run.
#include "core/app/inifile.h"
#include "core/app/runenvironment.h"
#include "core/download/downloadsetup.h"
#include "core/dvd/dvdsetup.h"
#include "core/options/profiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "optionsfixture.h"

using namespace durivo;

// Each test builds a run environment, hands it with options to one of the shared setup functions
// and compares what comes back. startOptions needs real files on disk because the profiles and
// saved settings are read from there. The other two work with a program folder that is only a
// path, so they check how paths and jobs are put together without starting a tool.
class TestRunSetup : public QObject {
    Q_OBJECT
private slots:
    void startOptions_data();
    void startOptions();
    void downloadRunOptions();
    void dvdJobs();
};

void TestRunSetup::startOptions_data()
{
    QTest::addColumn<int>("savedProfile"); // the profile list index info.dat holds
    QTest::addColumn<QString>("name");     // the profile asked for
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("bitrate"); // the audio bitrate the run starts with, or the error
    QTest::addColumn<int>("profile");

    // A saved index of -1 stands for no profile, so the bitrate saved as ABitrateStr is the one
    // that counts.
    QTest::newRow("saved choices") << -1 << "" << true << "200" << -1;
    // Small takes index 0 and the user's profile index 1, so the saved 1 brings in 64 and
    // overrides the saved 200.
    QTest::newRow("saved profile over saved codecs") << 1 << "" << true << "64" << 1;
    // A name that is given beats the saved index: 1 would yield 64, but Small yields 96 and the
    // profile becomes 0.
    QTest::newRow("named built-in profile instead") << 1 << "Small" << true << "96" << 0;
    QTest::newRow("named user profile") << -1 << "[User] Mine" << true << "64" << 1;
    // On failure the fourth column is compared with the error text, and the last column is not
    // looked at.
    QTest::newRow("no such profile") << -1 << "Large" << false << "Cannot find profile \"Large\"." << -1;
}

void TestRunSetup::startOptions()
{
    QFETCH(int, savedProfile);
    QFETCH(QString, name);
    QFETCH(bool, ok);
    QFETCH(QString, bitrate);
    QFETCH(int, profile);
    QTemporaryDir dir;
    TRunEnvironment env;
    env.ProgramFolder = dir.filePath(QStringLiteral("prog"));
    // This folder ends in a slash because file names are appended to it directly further down,
    // while ProgramFolder gets its slash with each appended part.
    env.Folders.AppDataFolder = dir.filePath(QStringLiteral("data")) + u'/';
    QVERIFY(QDir().mkpath(env.ProgramFolder + QStringLiteral("/Profiles")));
    QVERIFY(QDir().mkpath(env.Folders.AppDataFolder));
    TProfile small, mine;
    small.ABitrate = QStringLiteral("96");
    mine.ABitrate = QStringLiteral("64");
    QVERIFY(WriteProfileFile(env.ProgramFolder + QStringLiteral("/Profiles/Small.pdo"), small));
    QVERIFY(WriteProfileFile(env.Folders.AppDataFolder + QStringLiteral("[User] Mine.pdo"), mine));
    TIniDocument ini;
    ini.WriteString(QStringLiteral("Options"), QStringLiteral("ABitrateStr"), QStringLiteral("200"));
    ini.WriteString(QStringLiteral("Options"), QStringLiteral("Profile"), QString::number(savedProfile));
    // The settings have to be on disk before LoadStartOptions runs, since it is given only the
    // environment and finds the file through it.
    QVERIFY(TIniFile(env.InfoFile()).Save(ini));

    TOptionsSnapshot options;
    QString error;
    QCOMPARE(LoadStartOptions(env, name, &options, &error), ok);
    QCOMPARE(ok ? options.Codec.AudioBitrate : error, bitrate);
    if (ok)
        QCOMPARE(options.Main.Profile, profile);
}

void TestRunSetup::downloadRunOptions()
{
    TRunEnvironment env = SharedRunEnvironment(TToolPaths::ForProgramFolder(QStringLiteral("/prog")), {});
    env.RunTempFolder = QStringLiteral("/tmp/run/");
    TOptionsSnapshot options;
    // The output folder as typed, and as the run takes it: no blanks around, no separator at the end.
    const QList<std::pair<QString, QString>> folders = {
        {QStringLiteral("/media/out//"), QStringLiteral("/media/out")},
        {QStringLiteral("  /media/out/ "), QStringLiteral("/media/out")},
        {QStringLiteral("/"), QStringLiteral("/")},
        {QString(), QString()},
    };
    // The same options object is reused, so each pass changes nothing but the output folder. The
    // lone "/" must survive the trimming, or the root folder would turn into an empty path.
    for (const auto& [typed, taken] : folders) {
        options.Main.OutputFolder = typed;
        QCOMPARE(MakeDownloadRunOptions(env, options, {}).OutputFolder, taken);
    }
    // Every tool where the run looks for it.
    const TDownloadRunOptions run = MakeDownloadRunOptions(env, options, {});
    QCOMPARE(QStringList({run.YoutubedlPath, run.FFmpegPath, run.Mp4BoxPath, run.RenamePath}),
             QStringList({env.Paths.YoutubedlPath, env.Paths.FFMpegPath, env.Paths.Mp4BoxPath, env.Paths.RenamePath}));
}

void TestRunSetup::dvdJobs()
{
    QTemporaryDir dir;
    const TRunEnvironment env = SharedRunEnvironment(TToolPaths::ForProgramFolder(QStringLiteral("/prog")), {});
    TOptionsSnapshot o = testing::BaseOptions();
    o.Main.OutputFolder = dir.path();
    TDVDRipChoices c;
    c.DVDFolder = QStringLiteral("/rips/MOVIE");
    c.TitleIndex = 0;
    c.DisableSubtitle = true;
    c.OutputName = QStringLiteral("movie");
    const TDVDJobSetup first = SetUpDVDJob(o, c, env, {}, 1);
    QVERIFY2(!first.Refusal.Refused(), qPrintable(first.Refusal.Message));
    QVERIFY(!first.Job.Steps.isEmpty());
    // A second rip of the same title never writes a file the queued one writes.
    const TDVDJobSetup second = SetUpDVDJob(o, c, env, {first.Job}, 2);
    // Without this check an empty list would let the loop below pass without comparing anything.
    QVERIFY(!second.Job.OutputFiles.isEmpty());
    for (const QString& file : second.Job.OutputFiles)
        QVERIFY2(!first.Job.OutputFiles.contains(file), qPrintable(file));
    // A refused rip has no job.
    c.OutputName.clear();
    // Only the name was cleared, so the refusal can come from nothing else in the choices.
    const TDVDJobSetup refused = SetUpDVDJob(o, c, env, {first.Job}, 3);
    QCOMPARE(refused.Refusal.Message, QStringLiteral("Please enter a valid output file name."));
    QCOMPARE(refused.Refusal.Severity, TSeverity::Error);
    QVERIFY(refused.Job.Steps.isEmpty());
}

QTEST_GUILESS_MAIN(TestRunSetup)
#include "tst_runsetup.moc"
