// A conversion batch meeting bad input and faults with the real tools: sources that go away before
// their turn, a disk that fills up, Stop, a killed tool and a closed window at the first and the last
// job, and two sources that share a base name. Sources stay untouched and no cut-short output is
// left to pass for a result unless "Delete unfinished files" is off.
#include "conversionwindow.h"
#include "core/engine/conversionbatch.h"
#include "privatehome.h"
#include "../integration/mediagen.h"

#include "core/engine/myprocess.h"
#include "core/engine/outputnames.h"
#include "core/engine/progresslist.h"
#include "gui/mainform.h"
#include "gui/pages/conversioncontroller.h"
#include "gui/pages/converterpage.h"
#include "gui/pages/sourcelistcontroller.h"
#include "gui/messages.h"
#include "gui/resultnotifier.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/types.h>

using namespace durivo;
using namespace durivo::testing;

namespace {

QByteArray Digest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
}

} // namespace

class TConversionFaultsTest : public TConversionTestBase {
    Q_OBJECT

private:
    QByteArray FClipDigest;

    QString Clip() const { return FMedia + QStringLiteral("/clip.mkv"); }
    // A fresh copy of the clip, so a test may take it away.
    QString Copy(const QString& name)
    {
        const QString path = FMedia + u'/' + name + QString::number(++FCount) + QStringLiteral(".mkv");
        return QFile::copy(Clip(), path) ? path : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(PrepareHome());
        QString error;
        QVERIFY2(mediagen::MakeVideo(Clip(), 2, QStringLiteral("mpeg4"), QStringLiteral("aac"), &error),
                 qPrintable(error));
        FClipDigest = Digest(Clip());
    }
    void init() { FBoxes.clear(); }
    void cleanup() { QCOMPARE(Digest(Clip()), FClipDigest); }
    void cleanupTestCase() { ReleaseHome(); }

    // The second file's source is deleted or made unreadable while the first file converts: its job
    // fails (or leaves nothing), the log names it, no output of it is left and the first file converts.
    void sourceGoneBeforeItsTurn_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("encoder");
        QTest::newRow("deleted, FFmpeg") << QStringLiteral("deleted") << int(enFFmpeg);
        QTest::newRow("deleted, MEncoder") << QStringLiteral("deleted") << int(enMEncoder);
        QTest::newRow("unreadable, FFmpeg") << QStringLiteral("unreadable") << int(enFFmpeg);
        QTest::newRow("unreadable, MEncoder") << QStringLiteral("unreadable") << int(enMEncoder);
    }
    void sourceGoneBeforeItsTurn()
    {
        QFETCH(QString, fault);
        QFETCH(int, encoder);
        const QString victim = Copy(QStringLiteral("victim"));
        QVERIFY(!victim.isEmpty());
        if (fault == QLatin1String("unreadable")) {
            QFile::setPermissions(victim, QFileDevice::Permissions());
            const bool readable = QFile(victim).open(QIODevice::ReadOnly);
            QFile::setPermissions(victim, QFile::ReadOwner | QFile::WriteOwner);
            if (readable)
                QSKIP("running with rights that ignore file permissions");
        }
        const auto restore = qScopeGuard([&] { QFile::setPermissions(victim, QFile::ReadOwner | QFile::WriteOwner); });
        TWindow w;
        QVERIFY(w.AddFiles({Clip(), victim}));
        w.Choose(acMp3, encoder, NewOutput());
        bool applied = false;
        QObject::connect(w.Rows(), &TProgressListModel::RowAdded, w.Form.get(), [&](int row) {
            if (row != 0)
                return;
            applied = fault == QLatin1String("deleted") ? QFile::remove(victim)
                                                        : QFile::setPermissions(victim, QFileDevice::Permissions());
        });
        QSignalSpy finished(w.Conversion(), &TConversionController::ConversionFinished);
        w.Conversion()->StartBtnClick();
        QVERIFY(w.Conversion()->IsConverting());
        QVERIFY(finished.wait(kLimit));
        QVERIFY(applied);

        QCOMPARE(finished.first().at(0).toInt(), 1);
        QCOMPARE(w.Conversion()->FailedFiles(), QList<int>({1}));
        const QString name = QFileInfo(victim).fileName();
        QVERIFY(w.LogHas(QStringLiteral("Failed: ") + name)
                || w.LogHas(QStringLiteral("Missing output file ") + w.Output(1) + u'.'));
        QVERIFY2(!QFileInfo::exists(w.Output(1)), qPrintable(w.Output(1)));
        QVERIFY(StreamKinds(w.Output(0)).contains(QStringLiteral("video")));
        if (fault == QLatin1String("unreadable")) {
            QFile::setPermissions(victim, QFile::ReadOwner | QFile::WriteOwner);
            QCOMPARE(Digest(victim), FClipDigest);
        }
        QVERIFY(!w.Conversion()->IsConverting());
    }

    // The disk fills up a few kilobytes into the output (the tool runs under a file-size limit, so its
    // writes past it fail as they would on a full disk). The tools exit 0 with a cut-short file: the
    // output check fails it, and the cut-short file does not stay behind unless unfinished files are kept.
    void diskFull_data()
    {
        QTest::addColumn<int>("encoder");
        QTest::addColumn<bool>("deleteUnfinished");
        QTest::newRow("FFmpeg") << int(enFFmpeg) << true;
        QTest::newRow("MEncoder") << int(enMEncoder) << true;
        QTest::newRow("FFmpeg, unfinished files kept") << int(enFFmpeg) << false;
    }
    void diskFull()
    {
        QFETCH(int, encoder);
        QFETCH(bool, deleteUnfinished);
        TWindow w;
        TToolPaths paths = w.Form->ToolPaths();
        QString& tool = encoder == enFFmpeg ? paths.FFMpegPath : paths.MencoderPath;
        const QString folder = FHome.filePath(QStringLiteral("fulldisk%1").arg(++FCount));
        QVERIFY(QDir().mkpath(folder));
        const QString limited = folder + u'/' + QFileInfo(tool).fileName();
        QVERIFY(mediagen::WriteFile(limited, "#!/bin/sh\ntrap '' XFSZ\nulimit -f 24\nexec '" + tool.toUtf8()
                                                 + "' \"$@\"\n"));
        QVERIFY(QFile::setPermissions(limited, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        tool = limited;
        w.Form->SetToolPaths(paths);

        QVERIFY(w.AddFiles({Clip()}));
        w.Choose(acMp3, encoder, NewOutput(), 1, deleteUnfinished);
        // A desktop without a tray or a notification service: the window itself tells.
        TFreedesktopNotifications noBus{QDBusConnection(QStringLiteral("no session bus"))};
        w.Form->ResultNotifier()->SetTrayCheck([] { return false; });
        w.Form->ResultNotifier()->SetDesktopNotifications(&noBus);
        QSignalSpy finished(w.Conversion(), &TConversionController::ConversionFinished);
        w.Conversion()->StartBtnClick();
        QVERIFY(finished.wait(kLimit));
        QCOMPARE(finished.first().at(0).toInt(), 1);
        QFrame* resultLine = w.Form->ResultNotifier()->WindowLine();
        QTRY_VERIFY_WITH_TIMEOUT(resultLine->isVisible(), kLimit);
        QCOMPARE(resultLine->findChild<QLabel*>(QStringLiteral("ResultLineText"))->text(),
                 w.Form->Title() + QStringLiteral(" failed to convert 1 files. Please check logs."));
        // Nothing under the output's name; what is kept has its kept name.
        const QString out = w.Output(0);
        QVERIFY(!QFileInfo::exists(out));
        QVERIFY(!QFileInfo::exists(UnfinishedName(out)));
        QCOMPARE(QFileInfo::exists(KeptUnfinishedName(out)), !deleteUnfinished);
        QCOMPARE(w.LogHas(QStringLiteral("Deleted unfinished file: ") + QFileInfo(UnfinishedName(out)).fileName()),
                 deleteUnfinished);
        QVERIFY(!w.LogHas(QStringLiteral(" could locate all output files.")));
        // FFmpeg says its writes failed though it exits with 0: the row shows it.
        if (encoder == enFFmpeg) {
            QCOMPARE(w.Rows()->State(0), QStringLiteral("Failed"));
            QVERIFY(w.LogHas(QStringLiteral("could not write its output.")));
        }
    }

    // The file at `position` reads a pipe that is fed part of the clip and then held, so its job is surely
    // running and has begun its output when the batch is stopped, its tool killed, or the window closed.
    // A stopped or failed job's output goes unless unfinished files are kept; earlier results stay.
    void interruptedFirstOrLastJob_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("deleteUnfinished");
        QTest::newRow("Stop, first job") << QStringLiteral("stop") << 0 << true;
        QTest::newRow("Stop, last job") << QStringLiteral("stop") << 1 << true;
        QTest::newRow("Stop, last job, unfinished kept") << QStringLiteral("stop") << 1 << false;
        QTest::newRow("tool killed, first job") << QStringLiteral("kill") << 0 << true;
        QTest::newRow("tool killed, last job, unfinished kept") << QStringLiteral("kill") << 1 << false;
        QTest::newRow("window closed, first job") << QStringLiteral("close") << 0 << true;
    }
    void interruptedFirstOrLastJob()
    {
        QFETCH(QString, how);
        QFETCH(int, position);
        QFETCH(bool, deleteUnfinished);
        const QString fifo = FHome.filePath(QStringLiteral("pipe%1.mkv").arg(++FCount));
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        const auto removeFifo = qScopeGuard([&] { QFile::remove(fifo); });
        QFile source(Clip());
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray media = source.readAll();

        TWindow w;
        QVERIFY(w.AddFiles({Clip(), Copy(QStringLiteral("other"))}));
        w.Redirect(position, fifo);
        w.Choose(acMp3, enFFmpeg, NewOutput(), 1, deleteUnfinished);
        QSignalSpy finished(w.Conversion(), &TConversionController::ConversionFinished);
        QSignalSpy stopped(w.Conversion(), &TConversionController::ConversionStopped);
        w.Conversion()->StartBtnClick();
        QVERIFY(w.Conversion()->IsConverting());
        TMyProcess* p = w.Form->ConverterPage()->Encoders()[0];
        QTRY_VERIFY_WITH_TIMEOUT(w.Rows()->Count() == position + 1 && p->ProcessID() != 0, kLimit);
        QFile pipe(fifo);
        QVERIFY(pipe.open(QIODevice::WriteOnly | QIODevice::Unbuffered)); // waits for the tool to open it
        pipe.write(media.left(media.size() * 2 / 3));
        // The tool writes under the unfinished name; a partial output is left only under its kept name.
        const QString final = w.Output(position);
        const QString partial = UnfinishedName(final);
        const QString kept = KeptUnfinishedName(final);
        const QString other = w.Output(1 - position);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(partial), kLimit);
        QVERIFY(!QFileInfo::exists(final));
        const qint64 pid = p->ProcessID();
        const QString deleted = QStringLiteral("Deleted unfinished file: ") + QFileInfo(partial).fileName();

        if (how == QLatin1String("stop")) {
            w.Conversion()->ConvertStopBtnClick();
            QCOMPARE(stopped.size(), 1);
            QVERIFY(w.LogHas(QStringLiteral("Encoding stopped by user.")));
            QTRY_COMPARE_WITH_TIMEOUT(w.Rows()->State(position), QStringLiteral("Stopped"), kLimit);
            QCOMPARE(w.Rows()->Count(), position + 1); // later files never start
            QVERIFY(!QFileInfo::exists(partial));
            QCOMPARE(QFileInfo::exists(kept), !deleteUnfinished);
            QCOMPARE(w.LogHas(deleted), deleteUnfinished);
            if (position == 1)
                QVERIFY(StreamKinds(other).contains(QStringLiteral("video")));
        } else if (how == QLatin1String("kill")) {
            // A failed job's output goes at once, not only when the batch ends.
            bool partialWhenNextStarted = false;
            QObject::connect(w.Rows(), &TProgressListModel::RowAdded, w.Form.get(), [&](int row) {
                if (row == position + 1)
                    partialWhenNextStarted = QFileInfo::exists(partial) || QFileInfo::exists(kept);
            });
            QVERIFY(::kill(pid_t(pid), SIGKILL) == 0);
            QVERIFY(finished.wait(kLimit));
            QCOMPARE(finished.first().at(0).toInt(), 1);
            QCOMPARE(w.Conversion()->FailedFiles(), QList<int>({position}));
            QCOMPARE(w.Rows()->StateImage(position), int(TProgressListModel::siFailed));
            QVERIFY(!QFileInfo::exists(partial));
            QCOMPARE(QFileInfo::exists(kept), !deleteUnfinished);
            QCOMPARE(w.LogHas(deleted), deleteUnfinished);
            if (position == 0)
                QCOMPARE(partialWhenNextStarted, !deleteUnfinished);
            QVERIFY(StreamKinds(other).contains(QStringLiteral("video")));
        } else {
            w.Form->close();
            QCOMPARE(stopped.size(), 1);
            QVERIFY(!QFileInfo::exists(partial));
            QVERIFY(w.LogHas(deleted));
            QTRY_VERIFY_WITH_TIMEOUT(::kill(pid_t(pid), 0) != 0, kLimit);
            QVERIFY(!QFileInfo::exists(other));
            QVERIFY(finished.isEmpty());
        }
        pipe.close();
        QVERIFY(!w.Conversion()->IsConverting());
        QVERIFY(!QFileInfo::exists(final));
    }

    // The window closed while the outputs are being checked: the check is given up and nothing is reported
    // afterwards; the output stays.
    void closeDuringOutputCheck()
    {
        TWindow w;
        QVERIFY(w.AddFiles({Clip()}));
        w.Choose(acMp3, enFFmpeg, NewOutput());
        QSignalSpy finished(w.Conversion(), &TConversionController::ConversionFinished);
        QSignalSpy stopped(w.Conversion(), &TConversionController::ConversionStopped);
        bool checking = false;
        QObject::connect(w.Conversion()->Batch(), &TConversionBatch::Checking, w.Form.get(), [&] {
            checking = true;
            QMetaObject::invokeMethod(w.Form.get(), [&] { w.Form->close(); }, Qt::QueuedConnection);
        });
        w.Conversion()->StartBtnClick();
        QVERIFY(w.Conversion()->IsConverting());
        QTRY_VERIFY_WITH_TIMEOUT(checking && !w.Form->isVisible(), kLimit);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QVERIFY(!w.Conversion()->IsCheckingOutputs());
        QVERIFY(finished.isEmpty());
        QVERIFY(stopped.isEmpty());
        QVERIFY(QFileInfo(w.Output(0)).size() > 0);
    }

    // Two sources with one base name in one folder, converted side by side: each gets its own output,
    // neither overwrites the other.
    void sharedBaseName_data()
    {
        QTest::addColumn<int>("encoder");
        QTest::addColumn<bool>("twoPass");
        QTest::newRow("FFmpeg") << int(enFFmpeg) << false;
        QTest::newRow("MEncoder") << int(enMEncoder) << false;
        QTest::newRow("FFmpeg, two-pass") << int(enFFmpeg) << true;
        QTest::newRow("MEncoder, two-pass") << int(enMEncoder) << true;
    }
    void sharedBaseName()
    {
        QFETCH(int, encoder);
        QFETCH(bool, twoPass);
        const QString folder = FMedia + QStringLiteral("/twins%1").arg(++FCount);
        QVERIFY(QDir().mkpath(folder));
        const QString a = folder + QStringLiteral("/twin.mkv");
        const QString b = folder + QStringLiteral("/twin.mp4");
        QVERIFY(QFile::copy(Clip(), a));
        QVERIFY(mediagen::RunFFmpeg({QStringLiteral("-y"), QStringLiteral("-i"), Clip(), QStringLiteral("-t"),
                                     QStringLiteral("1"), QStringLiteral("-c"), QStringLiteral("copy"),
                                     QStringLiteral("-f"), QStringLiteral("mp4"), b}));
        TWindow w;
        QVERIFY(w.AddFiles({a, b}));
        w.Choose(acMp3, encoder, NewOutput(), 2);
        TMainOptions o = w.Form->GatherMainOptions();
        o.TwoPass = twoPass;
        w.Form->ApplyMainOptions(o);
        QSignalSpy finished(w.Conversion(), &TConversionController::ConversionFinished);
        w.Conversion()->StartBtnClick();
        QVERIFY(finished.wait(kLimit));
        QCOMPARE(finished.first().at(0).toInt(), 0);
        QVERIFY(w.Output(0) != w.Output(1));
        const TEncodeJob encode = w.Form->ConverterPage()->Encoders()[1]->EncodeJobs().at(twoPass ? 1 : 0);
        QCOMPARE(encode.EncodingOutputFilePath, UnfinishedName(w.Output(1)));
        QVERIFY(encode.Arguments.contains(UnfinishedName(w.Output(1))));
        // The longer source's output is the longer one: the other did not overwrite it.
        QVERIFY(QFileInfo(w.Output(0)).size() > QFileInfo(w.Output(1)).size());
        for (int i = 0; i < 2; ++i)
            QVERIFY(StreamKinds(w.Output(i)).contains(QStringLiteral("video")));
        if (twoPass) {
            // The two files run side by side: each has its own pass log.
            QVERIFY(JobShellCommand(w.Form->ConverterPage()->Encoders()[0]->EncodeJobs().first()).contains(QStringLiteral("/twin.log")));
            QVERIFY(JobShellCommand(w.Form->ConverterPage()->Encoders()[1]->EncodeJobs().first()).contains(QStringLiteral("/twin_1.log")));
        }
    }
};

QTEST_MAIN(TConversionFaultsTest)
#include "tst_conversion_faults.moc"
