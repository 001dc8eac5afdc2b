// The built program folder: branding, tool links, the media-information library; and the tree that
// cmake --install lays out under any prefix, with or without DESTDIR.
#include "mediagen.h"

#include "core/app/branding.h"
#include "core/tools/mediainfo.h"
#include "core/tools/toolpaths.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace durivo;

namespace {

// ExitCode has a meaning only when Finished is true; after a crash, a timeout or a failed start it
// does not tell how the program ended.
struct TRun {
    bool Finished = false;
    int ExitCode = -1;
    QString Output;
};

// Runs a program to its end and collects its output. An empty env leaves the process with the
// test's own environment. The arguments go over as a list with no shell between, so a prefix with
// a blank stays one argument.
TRun Run(const QString& program, const QStringList& arguments, const QProcessEnvironment& env = {})
{
    QProcess p;
    // Error output goes into the same text, so failure messages show it and an empty Output means
    // silence on both channels.
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!env.isEmpty())
        p.setProcessEnvironment(env);
    p.start(program, arguments);
    TRun r;
    // Allows five minutes. The exit status is checked too because a crashed process also counts as
    // finished.
    r.Finished = p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit;
    r.ExitCode = p.exitCode();
    r.Output = QString::fromUtf8(p.readAll());
    return r;
}

// The value of a key of the desktop entry's main group, as written.
QString EntryValue(const QString& entryFile, const QString& key)
{
    QFile f(entryFile);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The equals sign belongs to the match and the line has to start with the key, so "Exec" finds
    // neither "TryExec=" nor a longer key. Groups are not told apart: the first match from the top
    // counts, and the main group comes first in a desktop entry. An absent key and an unreadable
    // file both give an empty string.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key.toUtf8() + '='))
            return QString::fromUtf8(line.mid(key.size() + 1));
    return {};
}

} // namespace

// The first three tests look at the program folder as built, while the last one installs into a
// folder of its own for each row. None depends on the outcome of another.
class TestProgramFolder : public QObject {
    Q_OBJECT
private slots:
    void brandingDecodes()
    {
        TBranding b;
        QString error;
        QVERIFY2(LoadBranding(BrandingFilePath(QStringLiteral(DURIVO_PROGRAM_DIR)), &b, &error), qPrintable(error));
        QCOMPARE(b.Name, QStringLiteral("Durivo"));
        // Only has to be present, so a new version number does not break the test.
        QVERIFY(!b.Version.isEmpty());
        QCOMPARE(b.PageCaption[0], QStringLiteral("Video/Audio Converter"));
        QCOMPARE(b.PageCaption[2], QStringLiteral("DVD Ripper"));
        QVERIFY(b.PageVisible[1]);
    }

    void everyToolIsThere()
    {
        const TToolPaths p = TToolPaths::ForProgramFolder(QStringLiteral(DURIVO_PROGRAM_DIR));
        // An empty list means that no tool is reported missing. The library, the icon and the
        // profiles folder are then looked up directly.
        QCOMPARE(MissingToolMessages(p), QStringList());
        QVERIFY(QFileInfo(p.MediaInfoPath).isFile());
        QVERIFY(QFileInfo(p.IconPath).isFile());
        QVERIFY(QFileInfo(p.ProfilesFolder).isDir());
    }

    void mediaInfoAnswers()
    {
        const TToolPaths p = TToolPaths::ForProgramFolder(QStringLiteral(DURIVO_PROGRAM_DIR));
        QString error;
        QVERIFY2(TMediaInfoLibrary::Load(p.MediaInfoPath, &error), qPrintable(error));
        // An exact count, so a change in the number of bound functions has to be made here as
        // well.
        QCOMPARE(TMediaInfoLibrary::BoundCount(), 20);

        QTemporaryDir dir;
        // The ä takes a non-ASCII name through both FFmpeg and the library.
        const QString clip = dir.filePath(QStringLiteral("clip ä.mp4"));
        QProcess ff;
        ff.start(p.FFMpegPath, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                                QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("testsrc=size=320x240:rate=25:duration=2"), QStringLiteral("-pix_fmt"),
                                QStringLiteral("yuv420p"), clip});
        QVERIFY(ff.waitForFinished(60000));
        QCOMPARE(ff.exitCode(), 0);

        TMediaInfo mi;
        QVERIFY(mi.Open(clip));
        mi.Option(QStringLiteral("Complete"), QStringLiteral("1"));
        QCOMPARE(mi.Get(TMediaInfoLibrary::skVideo, 0, QStringLiteral("Width")), QStringLiteral("320"));
        QCOMPARE(mi.Get(TMediaInfoLibrary::skVideo, 0, QStringLiteral("Height")), QStringLiteral("240"));
        // The value is in milliseconds and only its first digit is compared, so 2000 and 2040 both
        // pass.
        QCOMPARE(mi.Get(TMediaInfoLibrary::skGeneral, 0, QStringLiteral("Duration")).left(1), QStringLiteral("2"));
        // The clip is made from a video source alone, hence no audio stream.
        QCOMPARE(mi.Count(TMediaInfoLibrary::skAudio), 0);
        QVERIFY(mi.Inform().contains(QStringLiteral("320")));
        mi.Close();

        TMediaInfo none;
        QVERIFY(!none.Open(dir.filePath(QStringLiteral("missing.mp4"))));
    }

    // cmake --install into a prefix (one with a blank too), and with DESTDIR as packagers do: the two
    // programs are in bin and run from there, the entry runs the installed program and both the entry
    // and the metainfo pass the validators the software centres use; the icons have their sizes.
    void installedTree_data()
    {
        QTest::addColumn<QString>("prefix");   // under the test's folder
        QTest::addColumn<bool>("destdir");
        QTest::newRow("prefix") << "opt/durivo" << false;
        QTest::newRow("prefix with a blank") << "my apps/durivo" << false;
        // With DESTDIR the prefix is "usr" and becomes the absolute path /usr, which must stay
        // untouched.
        QTest::newRow("DESTDIR") << "usr" << true;
    }
    void installedTree()
    {
        QFETCH(QString, prefix);
        QFETCH(bool, destdir);
        // Both validators are required: without them the test fails instead of being skipped.
        const QString validateEntry = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        const QString appstream = QStandardPaths::findExecutable(QStringLiteral("appstreamcli"));
        QVERIFY2(!validateEntry.isEmpty() && !appstream.isEmpty(),
                 "desktop-file-validate and appstreamcli (scripts/install-deps.sh installs them)");

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString stage = dir.filePath(QStringLiteral("stage"));
        // Where the tree is meant to live, and where it is written.
        const QString target = destdir ? u'/' + prefix : dir.filePath(prefix);
        // In the DESTDIR row target is "/usr" and root is the stage folder followed by "/usr"; in
        // the others the two are the same. File lookups below go through root, while paths written
        // inside the installed files are compared with target.
        const QString root = destdir ? stage + target : target;
        // Starts from the current environment because a process given its own loses everything not
        // in it, PATH included.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (destdir)
            env.insert(QStringLiteral("DESTDIR"), stage);
        // The prefix is target even with DESTDIR, since CMake puts the stage folder in front of it
        // by itself.
        const TRun install = Run(QStringLiteral(DURIVO_CMAKE),
                                 {QStringLiteral("--install"), QStringLiteral(DURIVO_BINARY_DIR),
                                  QStringLiteral("--prefix"), target},
                                 env);
        QVERIFY2(install.Finished && install.ExitCode == 0, qPrintable(install.Output));
        // Looks at the real /usr, so the test expects a machine where no durivo folder is
        // installed there.
        if (destdir)
            QVERIFY2(!QFileInfo::exists(target + QStringLiteral("/lib/durivo")), "DESTDIR must hold every file");

        // bin/durivo and bin/durivo-cli: relative links into the tree's program folder.
        for (const QString& name : {QStringLiteral("durivo"), QStringLiteral("durivo-cli")}) {
            const QFileInfo link(root + QStringLiteral("/bin/") + name);
            QVERIFY2(link.isSymLink(), qPrintable(link.filePath()));
            char target[4096];
            // Reads the link's text as stored. Qt's symLinkTarget would return an absolute path
            // and hide whether the link is relative, which it has to be for the tree to work both
            // in the stage folder and in its final place.
            const ssize_t n = ::readlink(QFile::encodeName(link.filePath()).constData(), target, sizeof(target));
            QVERIFY(n > 0);
            QVERIFY2(QDir::isRelativePath(QFile::decodeName(QByteArray(target, n))), target);
            QCOMPARE(link.canonicalFilePath(),
                     QFileInfo(root + QStringLiteral("/lib/durivo/") + name).canonicalFilePath());
            // Also catches a broken link: canonicalFilePath is empty for a missing file, so the
            // comparison above could match two empty strings, but an empty path is not executable.
            QVERIFY(QFileInfo(link.canonicalFilePath()).isExecutable());
        }
        // Started through the link in bin, as a user would, and under DESTDIR from the stage
        // folder rather than from the prefix it was installed for.
        const QString cli = root + QStringLiteral("/bin/durivo-cli");
        const TRun help = Run(cli, {QStringLiteral("--help")});
        QVERIFY2(help.Finished && help.ExitCode == 0, qPrintable(help.Output));
        QVERIFY(help.Output.contains(QStringLiteral("probe")));
        const QString clip = dir.filePath(QStringLiteral("clip.mkv"));
        QString error;
        QVERIFY2(mediagen::MakeVideo(clip, 2, QStringLiteral("mpeg4"), QStringLiteral("aac"), &error),
                 qPrintable(error));
        // A real probe goes further than the help text, as the installed program has to read a
        // media file to print its 2 seconds.
        const TRun probe = Run(cli, {QStringLiteral("probe"), clip});
        QVERIFY2(probe.Finished && probe.ExitCode == 0, qPrintable(probe.Output));
        QVERIFY2(probe.Output.contains(QStringLiteral("Duration: 00:00:02")), qPrintable(probe.Output));

        // The entry runs the installed program, not the build's or another prefix's.
        const QString entry = root + QStringLiteral("/share/applications/org.durivo.Durivo.desktop");
        const TRun entryCheck = Run(validateEntry, {entry});
        // Silence is required as well as exit code 0, so a mere warning fails the test.
        QVERIFY2(entryCheck.Finished && entryCheck.ExitCode == 0 && entryCheck.Output.isEmpty(),
                 qPrintable(entryCheck.Output));
        const QString program = target + QStringLiteral("/bin/durivo");
        const QString exec = EntryValue(entry, QStringLiteral("Exec"));
        // Exec is a command line, so a path with a blank needs quotes: with the prefix "my
        // apps/durivo" the program is quoted and %F stays outside. TryExec is a plain path and is
        // compared without them.
        QCOMPARE(exec, (program.contains(u' ') ? u'"' + program + u'"' : program) + QStringLiteral(" %F"));
        QCOMPARE(EntryValue(entry, QStringLiteral("TryExec")), program);
        // The list may end with a semicolon, which would otherwise add an empty type.
        const QStringList types = EntryValue(entry, QStringLiteral("MimeType")).split(u';', Qt::SkipEmptyParts);
        for (const char* type : {"video/mp4", "video/x-matroska", "audio/mpeg", "audio/flac", "video/mp2t"})
            QVERIFY2(types.contains(QLatin1String(type)), type);

        const QString metainfo = root + QStringLiteral("/share/metainfo/org.durivo.Durivo.metainfo.xml");
        const TRun metaCheck = Run(appstream, {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo});
        // Only the exit code counts here, unlike for the entry, so the validator may print
        // remarks.
        QVERIFY2(metaCheck.Finished && metaCheck.ExitCode == 0, qPrintable(metaCheck.Output));

        for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
            // The one argument fills both places, so 16 gives the folder 16x16.
            const QString icon = root + QStringLiteral("/share/icons/hicolor/%1x%1/apps/org.durivo.Durivo.png").arg(size);
            // Reading the size of a missing or unreadable image gives an invalid size, so this
            // checks that the icon exists as well.
            QCOMPARE(QImageReader(icon).size(), QSize(size, size));
        }
    }
};

QTEST_GUILESS_MAIN(TestProgramFolder)
#include "tst_programfolder.moc"
