/*
 * Checks the removal of working files against real folders built inside a temporary one. Each test
 * fills an application-data and a temporary folder with named files, calls the cleaning functions
 * in the order of a program's start and close, and compares what is left. Those functions share
 * only the two folder paths, so the state on disk carries from one step to the next.
 */
#include "core/app/housekeeping.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace durivo;

namespace {

// Only the two folders the housekeeping touches.
TWorkingFolders FoldersIn(const QTemporaryDir& root)
{
    // Both paths end in a slash because MakeFiles() puts file names straight behind them.
    TWorkingFolders f;
    f.TempFolder = root.filePath(QStringLiteral("tmp")) + u'/';
    f.AppDataFolder = root.filePath(QStringLiteral("data")) + u'/';
    return f;
}

bool MakeFiles(const QString& folder, const QStringList& names)
{
    if (!QDir().mkpath(folder))
        return false;
    for (const QString& name : names) {
        QFile file(folder + name);
        if (!file.open(QIODevice::WriteOnly))
            return false;
    }
    return true;
}

// Sorting by name is case-sensitive, so Encoder1.txt comes before dvdogg.txt in the expected
// lists.
QStringList FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

class TestHousekeeping : public QObject {
    Q_OBJECT
private slots:
    // Start and close remove what runs leave, never the user's profiles or the saved logs.
    void startAndClose()
    {
        QTemporaryDir root;
        const TWorkingFolders f = FoldersIn(root);
        // a.TMP is in upper case and must go as well, so the patterns may not depend on case.
        QVERIFY(MakeFiles(f.AppDataFolder, {"pass-0.log", "x.mbtree", "a.TMP", "b.temp", "info.dat", "keep.pdo"}));
        QVERIFY(MakeFiles(f.TempFolder, {"thumb.jpg", "dvdogg.txt", "Encoder1.txt"}));

        QString error;
        QVERIFY(ClearWorkingFiles(f, &error));
        QCOMPARE(FilesIn(f.AppDataFolder), (QStringList{"info.dat", "keep.pdo"}));
        // Takes only the picture; dvdogg.txt stays until ClearWorkingFolders() runs.
        DeletePreviewPictures(f);
        QCOMPARE(FilesIn(f.TempFolder), (QStringList{"Encoder1.txt", "dvdogg.txt"}));

        QVERIFY(MakeFiles(f.AppDataFolder, {"pass-1.log"}));
        QVERIFY(MakeFiles(f.TempFolder, {"frame.jpg"}));
        DeletePicturesAndPassLogs(f);
        QCOMPARE(FilesIn(f.AppDataFolder), (QStringList{"info.dat", "keep.pdo"}));
        QVERIFY(ClearWorkingFolders(f, &error));
        // The saved encoder log keeps the temporary folder.
        QCOMPARE(FilesIn(f.TempFolder), QStringList{"Encoder1.txt"});
        QVERIFY(QFile::remove(f.TempFolder + QStringLiteral("Encoder1.txt")));
        QVERIFY(ClearWorkingFolders(f, &error));
        QVERIFY(!QDir(f.TempFolder).exists());
    }

    // A missing application-data folder is reported; the temporary folder is cleaned all the same.
    void missingAppDataFolder()
    {
        QTemporaryDir root;
        const TWorkingFolders f = FoldersIn(root);
        QVERIFY(MakeFiles(f.TempFolder, {"dvdogg.txt"}));
        QString error;
        // The application-data folder was never made, so the call must fail and name it in the
        // error.
        QVERIFY(!ClearWorkingFolders(f, &error));
        QVERIFY(error.contains(f.AppDataFolder));
        QVERIFY(!QDir(f.TempFolder).exists());
    }
};

QTEST_GUILESS_MAIN(TestHousekeeping)
#include "tst_housekeeping.moc"
