// A conversion batch in the main window with the real tools: how files are spread over processes,
// the jobs around MEncoder output, Stop, a tool killed from outside, closing the window, failures,
// refused starts and "runasap".
#include "conversionwindow.h"
#include "privatehome.h"
#include "../integration/mediagen.h"

#include "core/engine/myprocess.h"
#include "core/engine/outputnames.h"
#include "core/engine/progresslist.h"
#include "core/media/sourcelistmodel.h"
#include "core/tools/commandline.h"
#include "gui/mainform.h"
#include "gui/pages/conversioncontroller.h"
#include "gui/pages/converterpage.h"
#include "gui/pages/sourcelistcontroller.h"
#include "gui/messages.h"
#include "platform/sessionactions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/types.h>

using namespace durivo;
using namespace durivo::testing;

// Counts the paints a widget receives.
struct TPaintCount : QObject {
    // The filter sits on the widget itself, so paints delivered to its parent or children are not
    // counted. Qt drops the filter when this object is destroyed.
    explicit TPaintCount(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The comparison adds 1 for a paint event and 0 for anything else.
        Count += event->type() == QEvent::Paint;
        // Returning false passes the event on to the widget, so counting does not change what gets
        // painted.
        return false;
    }
    int Count = 0;
};

// Each test opens its own TWindow, while the clips in FMedia and the message boxes collected in
// FBoxes are shared by the whole run. A test that needs a damaged or vanishing source therefore
// makes a separate file and leaves the clips as they are.
class TConversionTest : public TConversionTestBase {
    Q_OBJECT

private:
    // Builds the path without looking at the disk; initTestCase makes the files for 0 to 4.
    QString Clip(int i) const { return FMedia + QStringLiteral("/clip%1.mkv").arg(i); }

private slots:
    // Qt Test runs this once before the tests, and a failed check here keeps them from running.
    void initTestCase()
    {
        QVERIFY(PrepareHome());
        QString error;
        // The length of 2 is what mencoderIntoMp4 later compares the duration of its result with.
        for (int i = 0; i < 5; ++i)
            QVERIFY2(mediagen::MakeVideo(Clip(i), 2, QStringLiteral("mpeg4"), QStringLiteral("aac"), &error),
                     qPrintable(error));
    }
    // Runs before every test function and every data row, so startRefused can count the boxes of
    // its own start.
    void init() { FBoxes.clear(); }
    void cleanupTestCase() { ReleaseHome(); }

    // Five files on three processes: each process starts with one file, a free one takes the next; the
    // log tells which process took which file.
    void filesSpreadOverProcesses()
    {
        TWindow w;
        QStringList clips;
        for (int i = 0; i < 5; ++i)
            clips << Clip(i);
        QVERIFY(w.AddFiles(clips));
        w.Choose(vcMpeg4, acMp3, ctAVI, enFFmpeg, NewOutput(), 3, true);
        // The spy has to exist before the start, since it records only what is emitted after its
        // construction.
        QSignalSpy finished(w.Conversion(), &TConversionController::ConversionFinished);
        w.Conversion()->StartBtnClick();
        QVERIFY(w.Conversion()->IsConverting());
        QVERIFY(w.Conversion()->ConversionView()->isVisibleTo(w.Form.get()));
        // Attached once the conversion view is showing, so earlier paints of the button stay out
        // of the count compared with 1 at the end.
        TPaintCount startButtonPaints(w.Form->findChild<QPushButton*>(QStringLiteral("StartBtn")));

        // The test has not gone back to the event loop since the click, so this is the initial
        // share. Process 1 must hold exactly file 1, and every process from 3 up must hold
        // nothing.
        for (int k = 0; k < TConverterPage::kEncoderCount; ++k) {
            QList<int> files;
            for (const TEncodeJob& job : w.Form->ConverterPage()->Encoders()[k]->EncodeJobs())
                files << job.FileListIndex;
            QCOMPARE(files, k < 3 ? QList<int>{k} : QList<int>());
        }
        QVERIFY(w.LogHas(QStringLiteral("Starting process 0 with 1 command lines.")));
        QVERIFY(w.LogHas(QStringLiteral("Starting process 1 with 1 command lines.")));
        QVERIFY(w.LogHas(QStringLiteral("Starting process 2 with 1 command lines.")));
        QVERIFY(!w.LogHas(QStringLiteral("Starting process 3")));

        // wait() needs an emission that happens while it waits. A step above that let the batch
        // run to its end would make this time out although the signal had been recorded.
        QVERIFY(finished.wait(kLimit));
        // The signal's argument counts the failed files; failuresReported gets 2 here for two of
        // them.
        QCOMPARE(finished.first().at(0).toInt(), 0);
        // Every file ran once, on one of the three processes.
        QList<int> ran;
        // The job lists have grown since the start: a process keeps its finished jobs and adds the
        // file it takes next, so process 0 may now hold 0 and 3.
        for (int k = 0; k < TConverterPage::kEncoderCount; ++k)
            for (const TEncodeJob& job : w.Form->ConverterPage()->Encoders()[k]->EncodeJobs()) {
                QVERIFY(k < 3);
                ran << job.FileListIndex;
            }
        // Which process takes files 3 and 4 depends on which one is free first, so only the sorted
        // set can be compared.
        std::sort(ran.begin(), ran.end());
        QCOMPARE(ran, (QList<int>{0, 1, 2, 3, 4}));
        // Clips 0 to 2 were handed out at the start, so these two are the ones a free process had
        // to take.
        for (const char* name : {"clip3", "clip4"})
            QVERIFY(w.LogHas(QStringLiteral("takes %1.").arg(QLatin1String(name))));
        QCOMPARE(w.Rows()->Count(), 5);
        for (int r = 0; r < 5; ++r)
            QCOMPARE(w.Rows()->StateImage(r), int(TProgressListModel::siDone));
        QCOMPARE(w.Conversion()->OutputsToCheck().size(), 5);
        for (const TFileToCheck& f : w.Conversion()->OutputsToCheck())
            QVERIFY2(StreamKinds(f.Path).contains(QStringLiteral("video")), qPrintable(f.Path));
        QVERIFY(w.LogHas(QStringLiteral(" could locate all output files.")));
        QVERIFY(w.LogHas(QStringLiteral("Encoding took ")));
        QVERIFY(!w.Conversion()->IsConverting());
        QVERIFY(w.Form->NormalPanel()->isVisibleTo(w.Form.get()));
        QVERIFY(FBoxes.isEmpty());
        // The normal view came back in one paint of the window.
        QTRY_VERIFY_WITH_TIMEOUT(startButtonPaints.Count >= 1, kLimit);
        QTest::qWait(200); // no second paint follows: its absence needs a moment to show
        QCOMPARE(startButtonPaints.Count, 1);

        // The exported script runs the same commands again.
        const QFileInfoList scripts = QDir(w.Form->Folders().AppDataFolder + QStringLiteral("Script")).entryInfoList({QStringLiteral("(FFMpeg)*.sh")});
        // One script covers the whole batch, although three processes ran it.
        QCOMPARE(scripts.size(), 1);
        QVERIFY(scripts.first().isExecutable());
        QFile script(scripts.first().filePath());
        QVERIFY(script.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(script.readAll()).split(u'\n', Qt::SkipEmptyParts);
        // The shebang line and one line for each of the five files; the empty piece after a final
        // line break is skipped by the split.
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines.first(), QStringLiteral("#!/bin/sh"));
        // The outputs of the batch have to go first, or the check after the script would pass on
        // the old files.
        for (const TFileToCheck& f : w.Conversion()->OutputsToCheck())
            QVERIFY(QFile::remove(f.Path));
        QProcess sh;
        // Started by its own path without naming a shell, so both the execute permission and the
        // shebang line are put to use.
        sh.start(scripts.first().filePath(), {});
        QVERIFY(sh.waitForFinished(kLimit));
        // A shell script ends with the status of its last command, so 0 alone does not speak for
        // the earlier files; the stream check below does.
        QCOMPARE(sh.exitCode(), 0);
        for (const TFileToCheck& f : w.Conversion()->OutputsToCheck())
            QVERIFY2(StreamKinds(f.Path).contains(QStringLiteral("video")), qPrintable(f.Path));
    }

    // The post-encode choices that end the session do what their captions say, through the session
    // manager (a recorder here).
    void postEncodeSessionActions_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("call");
        QTest::newRow("Shutdown PC") << int(paShutdown) << QStringLiteral("PowerOff");
        QTest::newRow("Log Off") << int(paLogOff) << QStringLiteral("LogOff");
        QTest::newRow("Restart") << int(paRestart) << QStringLiteral("Reboot");
    }
    void postEncodeSessionActions()
    {
        QFETCH(int, action);
        QFETCH(QString, call);
        TRecordingSessionActions recorder;
        SetSessionActions(&recorder);
        // Locals are destroyed in reverse order: the window goes first, then this guard takes the
        // recorder out, and only then does the recorder end. Declared before the recorder, the
        // guard would leave a dangling pointer for a moment.
        const auto restore = qScopeGuard([] { SetSessionActions(nullptr); });
        TWindow w({}, action);
        QVERIFY(w.AddFiles({Clip(2)}));
        w.Choose(vcMpeg4, acMp3, ctAVI, enFFmpeg, NewOutput());
        QSignalSpy finished(w.Conversion(), &TConversionController::ConversionFinished);
        w.Conversion()->StartBtnClick();
        QVERIFY(finished.wait(kLimit));
        // Comparing the whole list also rules out a second or a different call.
        QCOMPARE(recorder.Calls, QStringList({call}));
    }

    // MEncoder into MP4: encode, audio extraction, raw video extraction, mux; the intermediates go.
    void mencoderIntoMp4()
    {
        TWindow w;
        QVERIFY(w.AddFiles({Clip(0)}));
        w.Choose(vcXvid, acAAC, ctMP4, enMEncoder, NewOutput());
        QSignalSpy finished(w.Conversion(), &TConversionController::ConversionFinished);
        w.Conversion()->StartBtnClick();
        // If the start is refused, the text of the first message box becomes the failure message.
        QVERIFY2(w.Conversion()->IsConverting(), qPrintable(FBoxes.isEmpty() ? QString() : FBoxes.first().Text));
        // A copy taken at the start, so the paths in it can still be checked once the batch has
        // ended.
        const QList<TEncodeJob> jobs = w.Form->ConverterPage()->Encoders()[0]->EncodeJobs();
        QCOMPARE(jobs.size(), 4);
        const QList<TProcessType> types = {TProcessType::mencoder, TProcessType::ffmpeg, TProcessType::mencoder,
                                           TProcessType::mp4box};
        // The comparison is exact, and the blank before the first "Encoding" belongs to the text.
        const QStringList infos = {QStringLiteral(" Encoding"), QStringLiteral("Extracting audio"),
                                   QStringLiteral("Extracting video"), QStringLiteral("Muxing")};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(jobs[i].ProcessType, types[i]);
            QCOMPARE(jobs[i].EncodingInformation, infos[i]);
        }
        // Every file the route leaves in the output folder has its unfinished name until the end.
        const QString mp4 = w.Conversion()->OutputsToCheck().at(0).Path;
        QVERIFY(mp4.endsWith(QStringLiteral("/clip0.mp4")));
        // Cuts the four characters of ".mp4", so a path ending in /clip0.mp4 gives one ending in
        // /clip0, from which the names of the intermediates are built.
        const QString stem = mp4.chopped(4);
        const QString o = jobs[0].EncodingOutputFilePath;
        QCOMPARE(o, UnfinishedName(stem + QStringLiteral(".avi")));
        QCOMPARE(jobs[1].EncodingOutputFilePath, UnfinishedName(stem + QStringLiteral("_.m4a")));
        QCOMPARE(jobs[2].EncodingOutputFilePath, UnfinishedName(stem + QStringLiteral("_.h263")));
        QCOMPARE(jobs[3].EncodingOutputFilePath, UnfinishedName(mp4));
        // Without "-new", indexOf gives -1 and this reads argument 0; if nothing follows it,
        // value() gives an empty string. Either way the comparison fails without reading out of
        // range.
        QCOMPARE(jobs[3].Arguments.value(jobs[3].Arguments.indexOf(QStringLiteral("-new")) + 1), UnfinishedName(mp4));

        QVERIFY(finished.wait(kLimit));
        QCOMPARE(finished.first().at(0).toInt(), 0);
        // The unfinished name of the MP4 is in the list too: the result must now lie under its
        // final name and not under both.
        for (const QString& gone : {o, jobs[1].EncodingOutputFilePath, jobs[2].EncodingOutputFilePath, UnfinishedName(mp4)})
            QVERIFY2(!QFileInfo::exists(gone), qPrintable(gone));
        // The whole list is compared, so the video stream has to come first and no further stream
        // may be left in.
        QCOMPARE(StreamKinds(mp4), QStringList({QStringLiteral("video"), QStringLiteral("audio")}));
        // Accepts anything between 1.7 and 2.3 for the clip length of 2.
        QVERIFY2(qAbs(Duration(mp4) - 2.0) < 0.3, qPrintable(QString::number(Duration(mp4))));
    }

    // Ogg Vorbis through MEncoder: encode, FFmpeg re-encode beside it, the renaming tool puts it in place.
    void mencoderOggRoute()
    {
        TWindow w;
        QVERIFY(w.AddFiles({Clip(1)}));
        w.Choose(vcXvid, acOggVorbis, ctAVI, enMEncoder, NewOutput());
        QSignalSpy finished(w.Conversion(), &TConversionController::ConversionFinished);
        w.Conversion()->StartBtnClick();
        QVERIFY2(w.Conversion()->IsConverting(), qPrintable(FBoxes.isEmpty() ? QString() : FBoxes.first().Text));
        const QList<TEncodeJob> jobs = w.Form->ConverterPage()->Encoders()[0]->EncodeJobs();
        QCOMPARE(jobs.size(), 3);
        QCOMPARE(jobs[1].ProcessType, TProcessType::ffmpeg);
        QCOMPARE(jobs[1].EncodingInformation, QStringLiteral("Encoding"));
        QCOMPARE(jobs[2].ProcessType, TProcessType::renametool);
        const QString final = w.Conversion()->OutputsToCheck().at(0).Path;
        const QString x = jobs[0].EncodingOutputFilePath;
        // MEncoder already writes an AVI here, so its output carries the unfinished name of the
        // final file itself, unlike on the MP4 route.
        QCOMPARE(x, UnfinishedName(final));
        // For a final path ending in clip1.avi this is the unfinished name of clip1_temp.avi, a
        // second file beside the first, as FFmpeg reads one while writing the other.
        const QString t = UnfinishedName(final.chopped(4) + QStringLiteral("_temp.avi"));
        const QStringList pass = jobs[1].Arguments;
        const QStringList codecs{QStringLiteral("-c:v"), QStringLiteral("copy"), QStringLiteral("-c:a"),
                                 QStringLiteral("libvorbis"), QStringLiteral("-ab")};
        // The five arguments must stand next to each other in this order; the value that follows
        // "-ab" is left open.
        QVERIFY(std::search(pass.begin(), pass.end(), codecs.begin(), codecs.end()) != pass.end());
        QCOMPARE(pass.last(), t);
        // The list file is written by the time the start returns. It has to be read before the
        // batch runs on, because it is gone at the end.
        QFile list(jobs[2].Arguments.value(0));
        QVERIFY(list.open(QIODevice::ReadOnly));
        // A UTF-8 byte order mark, then one path per line with CR LF endings: first the MEncoder
        // output, then the re-encoded file.
        QCOMPARE(list.readAll(), QByteArray("\xEF\xBB\xBF") + x.toUtf8() + "\r\n" + t.toUtf8() + "\r\n");
        list.close();

        QVERIFY(finished.wait(kLimit));
        QCOMPARE(finished.first().at(0).toInt(), 0);
        // Vorbis is what the FFmpeg pass was told to produce, so the file now in place is the
        // re-encoded one.
        QCOMPARE(AudioCodec(final), QStringLiteral("vorbis"));
        QVERIFY(StreamKinds(final).contains(QStringLiteral("video")));
        QVERIFY(!QFileInfo::exists(x));
        QVERIFY(!QFileInfo::exists(t));
        QVERIFY(!QFileInfo::exists(list.fileName()));
    }

    // A file whose tool fails and a file whose output disappears both count as failed; the other
    // files still convert.
    void failuresReported()
    {
        TWindow w;
        const QString bad = FMedia + QStringLiteral("/bad.mkv");
        QVERIFY(mediagen::WriteFile(bad, QByteArray("this is not a video\n").repeated(50)));
        QVERIFY(w.AddFiles({Clip(0), Clip(1)}));
        // A copy of the first clip's entry with only the path changed: it describes a proper video
        // but points to a text file, so the fault shows up when the tool runs.
        TFileInfoItem broken = w.Sources()->FMasterFileInfoList().at(0);
        broken.FilePath = bad;
        const TFileInfoItem good1 = w.Sources()->FMasterFileInfoList().at(1);
        // Removing row 1 and appending twice puts the broken entry in the middle: clip 0, bad,
        // clip 1. The entry of clip 1 has to be copied before its row goes.
        w.Sources()->SourceList()->RemoveRows({1});
        w.Sources()->SourceList()->Append(broken);
        w.Sources()->SourceList()->Append(good1);
        w.Choose(vcMpeg4, acMp3, ctAVI, enFFmpeg, NewOutput());

        // The first output goes away as soon as its job ends, before its check.
        TMyProcess* p = w.Form->ConverterPage()->Encoders()[0];
        // One exit code means that the first job has just ended. Its output still has the
        // unfinished name then, so that is the file to remove; later jobs are left alone.
        QObject::connect(p, &TMyProcess::JobFinished, w.Form.get(), [&w, p] {
            if (p->ExitCodes().size() == 1)
                QFile::remove(UnfinishedName(w.Conversion()->OutputsToCheck().at(0).Path));
        });
        QSignalSpy finished(w.Conversion(), &TConversionController::ConversionFinished);
        w.Conversion()->StartBtnClick();
        QVERIFY(finished.wait(kLimit));
        QCOMPARE(finished.first().at(0).toInt(), 2);
        QList<int> failed = w.Conversion()->FailedFiles();
        // The two failures are found in different ways, a failed tool and a missing output, so the
        // test does not rely on their order.
        std::sort(failed.begin(), failed.end());
        QCOMPARE(failed, QList<int>({0, 1}));
        QCOMPARE(w.Rows()->StateImage(1), int(TProgressListModel::siFailed));
        QCOMPARE(w.Rows()->StateImage(2), int(TProgressListModel::siDone));
        // The log gives the final name, although the file that was removed had the unfinished one.
        QVERIFY(w.LogHas(QStringLiteral("Missing output file ") + w.Conversion()->OutputsToCheck().at(0).Path + u'.'));
        QVERIFY(!w.LogHas(QStringLiteral(" could locate all output files.")));
        // Index 2 still belongs to the third file: a failure before it does not shift the outputs.
        QVERIFY(StreamKinds(w.Conversion()->OutputsToCheck().at(2).Path).contains(QStringLiteral("video")));
    }

    // The middle job reads a pipe that is fed half a file and then held, so it is surely running and
    // has begun its output when the batch is stopped, its tool killed, or the window closed.
    void interruptedMiddleJob_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Stop") << QStringLiteral("stop");
        QTest::newRow("tool killed from outside") << QStringLiteral("kill");
        QTest::newRow("window closed") << QStringLiteral("close");
    }
    void interruptedMiddleJob()
    {
        QFETCH(QString, how);
        // Each data row has its own pipe name, since mkfifo fails when the path exists.
        const QString fifo = FHome.filePath(QStringLiteral("pipe-%1.mkv").arg(how));
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        QFile source(Clip(2));
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray media = source.readAll();

        TWindow w;
        QVERIFY(w.AddFiles({Clip(0), Clip(1)}));
        // Takes over the details of a real clip and changes the path, which puts the pipe between
        // two normal files.
        TFileInfoItem held = w.Sources()->FMasterFileInfoList().at(0);
        held.FilePath = fifo;
        const TFileInfoItem last = w.Sources()->FMasterFileInfoList().at(1);
        w.Sources()->SourceList()->RemoveRows({1});
        w.Sources()->SourceList()->Append(held);
        w.Sources()->SourceList()->Append(last);
        w.Choose(vcMpeg4, acMp3, ctAVI, enFFmpeg, NewOutput());
        QSignalSpy finished(w.Conversion(), &TConversionController::ConversionFinished);
        QSignalSpy stopped(w.Conversion(), &TConversionController::ConversionStopped);
        w.Conversion()->StartBtnClick();
        QVERIFY(w.Conversion()->IsConverting());
        TMyProcess* p = w.Form->ConverterPage()->Encoders()[0];
        // Row 2 of the list and a process ID show that the middle job has started. This must come
        // before the pipe is opened: that call blocks this thread, and with it the event loop that
        // would have to start the tool.
        QTRY_VERIFY_WITH_TIMEOUT(w.Rows()->Count() == 2 && p->ProcessID() != 0, kLimit);
        QFile pipe(fifo);
        QVERIFY(pipe.open(QIODevice::WriteOnly | QIODevice::Unbuffered)); // waits for the tool to open it
        // Of 900 bytes, 600 would be sent. As the pipe stays open, the tool then waits for more
        // and does not see an end of file.
        pipe.write(media.left(media.size() * 2 / 3));
        const QString final = w.Conversion()->OutputsToCheck().at(1).Path;
        const QString partial = UnfinishedName(final);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(partial), kLimit);
        // Kept now, because the branches below need the ID of this very process after it may have
        // ended.
        const qint64 pid = p->ProcessID();

        if (how == QLatin1String("stop")) {
            w.Conversion()->ConvertStopBtnClick();
            // No waiting here: the signal has to be emitted within the click itself.
            QCOMPARE(stopped.size(), 1);
            QVERIFY(w.LogHas(QStringLiteral("Encoding stopped by user.")));
            QTRY_COMPARE_WITH_TIMEOUT(w.Rows()->State(1), QStringLiteral("Stopped"), kLimit);
            QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(partial), kLimit);
            QCOMPARE(w.Rows()->Count(), 2); // the last file never starts
            // A stopped batch reports through ConversionStopped alone.
            QVERIFY(finished.isEmpty());
            QVERIFY(w.Form->NormalPanel()->isVisibleTo(w.Form.get()));
        } else if (how == QLatin1String("kill")) {
            // SIGKILL can't be caught, so the tool gets no chance to finish or tidy up its output.
            QVERIFY(::kill(pid_t(pid), SIGKILL) == 0);
            // The batch goes on after the killed job, so this wait also covers the conversion of
            // the last file.
            QVERIFY(finished.wait(kLimit));
            QCOMPARE(finished.first().at(0).toInt(), 1);
            QCOMPARE(w.Conversion()->FailedFiles(), QList<int>({1}));
            QCOMPARE(w.Rows()->StateImage(1), int(TProgressListModel::siFailed));
            QCOMPARE(w.Rows()->StateImage(2), int(TProgressListModel::siDone));
        } else {
            w.Form->close();
            QCOMPARE(stopped.size(), 1);
            // Checked without a retry, unlike after Stop: the partial output must be gone when
            // close() returns.
            QVERIFY(!QFileInfo::exists(partial));
            // Signal 0 sends nothing and only asks whether the process exists. An ended process
            // counts as existing until it has been reaped, hence the retries.
            QTRY_VERIFY_WITH_TIMEOUT(::kill(pid_t(pid), 0) != 0, kLimit);
            QVERIFY(finished.isEmpty());
            QCOMPARE(w.QuitCodes, QList<int>({0}));
        }
        // Closed only after the checks, because closing it earlier would give the tool an end of
        // file and let the job end normally.
        pipe.close();
        QFile::remove(fifo);
        QVERIFY(!QFileInfo::exists(final));
    }

    // Starts that end before anything runs.
    void startRefused_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("box");
        // An empty box text stands for a refusal without any message box.
        QTest::newRow("no output path") << QString() << QString();
        QTest::newRow("output parent missing") << QStringLiteral("missing/deeper") << QStringLiteral("Can't create output folder!");
        QTest::newRow("read-only output folder") << QStringLiteral("readonly") << QStringLiteral("Can't write to output folder!");
    }
    void startRefused()
    {
        QFETCH(QString, output);
        QFETCH(QString, box);
        // An empty output stays empty, so that the window gets no path at all and not one below
        // FHome.
        const QString folder = output.isEmpty() ? QString() : FHome.filePath(output);
        if (output == QLatin1String("readonly")) {
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
            // The superuser can write despite the missing permission, and the start would then not
            // be refused.
            if (QFileInfo(folder).isWritable())
                QSKIP("running with rights that ignore folder permissions");
        }
        TWindow w;
        QVERIFY(w.AddFiles({Clip(3)}));
        w.Choose(vcMpeg4, acMp3, ctAVI, enFFmpeg, folder);
        w.Conversion()->StartBtnClick();
        QVERIFY(!w.Conversion()->IsConverting());
        QCOMPARE(w.Rows()->Count(), 0);
        QCOMPARE(FBoxes.size(), box.isEmpty() ? 0 : 1);
        // The guard also keeps first() from being called on an empty list.
        if (!box.isEmpty())
            QCOMPARE(FBoxes.first().Text, box);
        QVERIFY(!w.LogHas(QStringLiteral("Starting process")));
    }

    // A file that went away is dropped with a log line; the others convert.
    void missingSourceDropped()
    {
        const QString doomed = FMedia + QStringLiteral("/doomed.mkv");
        QVERIFY(QFile::copy(Clip(4), doomed));
        TWindow w;
        QVERIFY(w.AddFiles({doomed, Clip(4)}));
        // Removed after it was added and before the start, so the entry is in the list while its
        // file is gone.
        QVERIFY(QFile::remove(doomed));
        w.Choose(vcMpeg4, acMp3, ctAVI, enFFmpeg, NewOutput());
        QSignalSpy finished(w.Conversion(), &TConversionController::ConversionFinished);
        w.Conversion()->StartBtnClick();
        // Checked right after the click: the entry is dropped at the start and not when its turn
        // comes.
        QVERIFY(w.LogHas(QStringLiteral("Removing ") + doomed + QStringLiteral(" from list, because it does not exist.")));
        QCOMPARE(w.Sources()->SourceList()->Count(), 1);
        QVERIFY(finished.wait(kLimit));
        // The dropped file does not count as a failure.
        QCOMPARE(finished.first().at(0).toInt(), 0);
    }

    // "list.txt runasap" with the post-encode action "Close": converts and ends with exit code 0.
    void runAsapThenClose()
    {
        const QString out = NewOutput();
        {
            // The choices come from the settings the window loads at its first show.
            TWindow setup;
            // This window never converts. It only stores the choices, and the scope destroys it
            // before the second window is built.
            setup.Choose(vcMpeg4, acMp3, ctAVI, enFFmpeg, out);
            setup.Form->SaveSettings();
        }
        const QString listFile = FHome.filePath(QStringLiteral("list.txt"));
        QVERIFY(mediagen::WriteFile(listFile, (Clip(0) + u'\n' + Clip(1) + u'\n').toUtf8()));
        // The mixed case shows that the word does not have to be written in lower case. Nothing
        // clicks Start in this window.
        TWindow w({listFile, QStringLiteral("RunAsap")}, paClose);
        QSignalSpy finished(w.Conversion(), &TConversionController::ConversionFinished);
        QVERIFY(finished.wait(kLimit));
        QCOMPARE(finished.first().at(0).toInt(), 0);
        QCOMPARE(w.QuitCodes, QList<int>({0}));
        QCOMPARE(w.Conversion()->OutputsToCheck().size(), 2);
        // No choices were made in the second window, so outputs below this folder show that it
        // loaded the saved settings.
        for (const TFileToCheck& f : w.Conversion()->OutputsToCheck())
            QVERIFY(f.Path.startsWith(out));
    }
};

// Provides main() and runs the test slots in the order of their declaration. The moc output is
// included after it because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TConversionTest)
#include "tst_conversion.moc"
