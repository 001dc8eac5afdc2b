/*
 * Runs the startup checks against real folders and compares the problem texts, in order, with the
 * fatal flag. Each test pairs a program folder, complete or missing, with working folders below
 * its own temporary root, so nothing created by one test can satisfy another. Blocking a folder
 * with a plain file of the same name is how a creation failure is provoked.
 */
#include "core/app/startupchecks.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace durivo;

namespace {

// Working folders under root, as TWorkingFolders::ForTitle lays them out.
TWorkingFolders FoldersUnder(const QString& root)
{
    TWorkingFolders f;
    f.TempFolder = root + QStringLiteral("/tmp/Durivo-1/");
    f.AppDataFolder = root + QStringLiteral("/data/Durivo/");
    f.MyDocFolder = root + QStringLiteral("/docs/Durivo/");
    // Built from AppDataFolder, so it must be set after it. The trailing slashes matter because
    // names are appended directly: root "/r" gives "/r/data/Durivo/logs/".
    f.LogFolder = f.AppDataFolder + QStringLiteral("logs/");
    return f;
}

// A failing QVERIFY in here marks the test as failed but returns only from this helper, so the
// caller carries on.
void MakeFile(const QString& path)
{
    // Only the parents become folders: for "/r/data/Durivo/Script", "/r/data/Durivo" is a folder
    // and Script is the file.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

QStringList Texts(const TStartupCheckResult& r)
{
    QStringList out;
    for (const TStartupProblem& p : r.Problems)
        out << p.Text;
    return out;
}

} // namespace

class TestStartupChecks : public QObject {
    Q_OBJECT
private slots:
    void programFolderComplete()
    {
        QTemporaryDir root;
        const TWorkingFolders folders = FoldersUnder(root.path());
        // The folder comes from the build and must hold the programs and the media-information
        // library, or the list of texts is not empty.
        const TStartupCheckResult r
            = RunStartupChecks(TToolPaths::ForProgramFolder(QStringLiteral(DURIVO_PROGRAM_DIR)), folders);
        QCOMPARE(Texts(r), QStringList());
        QVERIFY(r.MediaInfoFound);
        QVERIFY(!r.HasFatal());
        // None of these existed before the call, so the checks themselves must have created them.
        for (const QString& folder : {folders.TempFolder, folders.AppDataFolder, folders.MyDocFolder,
                                      folders.AppDataFolder + QStringLiteral("Script/")})
            QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
        // Only group and other bits are looked at. Mode 0700 leaves nothing after the mask, while
        // 0755 would leave read and execute bits and fail.
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                          | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFile::permissions(folders.TempFolder) & others, QFile::Permissions());
    }

    // Every program is named in the order of the checks, and the media-information file last.
    void programFolderEmpty()
    {
        QTemporaryDir root;
        // "bin" is not created, so each lookup fails, while the working folders can still be made
        // and add no text.
        const TStartupCheckResult r
            = RunStartupChecks(TToolPaths::ForProgramFolder(root.path() + QStringLiteral("/bin")),
                               FoldersUnder(root.path()));
        QCOMPARE(Texts(r), QStringList({"Cannot find MEncoder/mencoder!", "Cannot find MEncoder/mplayer!",
                                        "Cannot find FFmpeg/ffmpeg!", "Cannot find MP4Box!",
                                        "Cannot find youtube-dl/youtube-dl!", "Cannot find renametool!",
                                        "Cannot find dvdrenametool!", "Cannot find convert!",
                                        "Cannot load libmediainfo.so.0!"}));
        QVERIFY(!r.MediaInfoFound);
        QVERIFY(r.HasFatal());
    }

    // The paths repeat those of FoldersUnder without the last slash, because a file is created
    // there. A change in one needs the same change in the other.
    void foldersBlocked_data()
    {
        QTest::addColumn<QString>("blocked"); // a file where this folder must go
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("fatal");
        // The script folder lies inside this one, so a single blocked path gives two texts.
        QTest::newRow("application data") << QStringLiteral("/data/Durivo")
                                          << QStringList{"Creating application data folder failed!",
                                                         "Creating script folder failed!"}
                                          << true;
        QTest::newRow("temp") << QStringLiteral("/tmp/Durivo-1") << QStringList{"Creating temp failed!"} << true;
        QTest::newRow("documents") << QStringLiteral("/docs/Durivo")
                                   << QStringList{"Creating my documents folder failed!"} << true;
        // MakeFile creates the parent as a real folder, so only Script fails and the result is not
        // fatal.
        QTest::newRow("script folder (not fatal)")
            << QStringLiteral("/data/Durivo/Script") << QStringList{"Creating script folder failed!"} << false;
    }
    void foldersBlocked()
    {
        QFETCH(QString, blocked);
        QFETCH(QStringList, texts);
        QFETCH(bool, fatal);
        QTemporaryDir root;
        // Must happen before the checks run, as a folder cannot be created where a file already
        // has the name.
        MakeFile(root.path() + blocked);
        const TStartupCheckResult r = RunStartupChecks(
            TToolPaths::ForProgramFolder(QStringLiteral(DURIVO_PROGRAM_DIR)), FoldersUnder(root.path()));
        QCOMPARE(Texts(r), texts);
        QCOMPARE(r.HasFatal(), fatal);
        // The comparison of texts above has returned already if the list were empty, so first()
        // has an element.
        if (blocked.startsWith(QStringLiteral("/tmp")))
            QVERIFY(!r.Problems.first().LogLine.isEmpty()); // the reason goes to the log
    }
};

QTEST_GUILESS_MAIN(TestStartupChecks)
#include "tst_startupchecks.moc"
