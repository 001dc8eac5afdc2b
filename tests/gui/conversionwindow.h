/*
 * Builds the program's real main form and add form for a test, drives them through their
 * controllers and reads the results back. A test class derives from TConversionTestBase and calls
 * PrepareHome first, so that the home folder and the message handler are in place when a TWindow
 * is built. AddFiles then fills the source list, and Choose sets the options and the output
 * folder. While the batch runs, TWindow gathers the main log and the quit codes, and the ffprobe
 * helpers afterwards examine the files it wrote.
 */
#pragma once
// The main window with an add form for conversion tests: its main log, adding files, the batch
// choices, and what ffprobe says about an output.
#include "core/app/branding.h"
#include "core/app/inifile.h"
#include "core/app/log.h"
#include "core/engine/myprocess.h"
#include "core/engine/progresslist.h"
#include "core/media/sourcelistmodel.h"
#include "gui/addform.h"
#include "gui/mainform.h"
#include "gui/optionscontroller.h"
#include "gui/pages/conversioncontroller.h"
#include "gui/pages/converterpage.h"
#include "gui/pages/sourcelistcontroller.h"
#include "gui/pages/conversionview.h"
#include "gui/messages.h"
#include "gui/settingsform.h"
#include "privatehome.h"

#include <QDir>
#include <QTemporaryDir>

#include <QComboBox>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace durivo::testing {

// Only guards against a hang; nothing is asserted about time.
inline constexpr int kLimit = 300000;

// The quit callback and the log connection hold its address, so a window has to stay where it was
// built; the unique_ptr members already rule out copies.
struct TWindow {
    std::unique_ptr<TMainForm> Form;
    std::unique_ptr<TAddForm> Add;
    std::unique_ptr<TSettingsForm> Settings; // only after AddSettingsWindow
    QStringList Log; // main log
    // Requests to quit are recorded here instead of ending the test program.
    QList<int> QuitCodes;

    explicit TWindow(const QStringList& arguments = {}, int postEncode = paNothing)
    {
        TMainFormEnvironment env;
        env.ProgramFolder = QStringLiteral(DURIVO_PROGRAM_DIR);
        QString error;
        if (!LoadBranding(BrandingFilePath(env.ProgramFolder), &env.Branding, &error))
            qFatal("%s", qPrintable(error));
        // The program path comes first, as in argv, so the test's own arguments start at index 1.
        env.Arguments = QStringList{env.ProgramFolder + QStringLiteral("/durivo")} + arguments;
        env.Quit = [this](int code) { QuitCodes << code; };
        // Has to happen before the form is made, so that a list kept by an earlier window cannot
        // reach this one.
        if (!ForgetKeptFileList())
            qFatal("cannot remove the kept file list");
        Form = std::make_unique<TMainForm>(std::move(env));
        Add = std::make_unique<TAddForm>(Form.get());
        Form->SetAddForm(Add.get());
        // Lines logged while the form was being constructed came before this connection and are
        // not in Log. With the form as context the connection ends when the form does.
        QObject::connect(Form->LogSink(), &TLogSink::LineAdded, Form.get(), [this](int id, const QString& line) {
            if (id == liMain)
                Log << line;
        });
        Conversion()->ConversionView()->PostEncodeList()->setCurrentIndex(postEncode);
        Form->show();
    }
    // The report on a failed test comes first, while the forms it reads from still exist. Then
    // each window is detached from the main form before it is deleted, so the form is never left
    // with a pointer to a deleted window.
    ~TWindow()
    {
        if (QTest::currentTestFailed()) {
            qInfo().noquote() << "main log:\n" + Log.join(u'\n');
            for (int r = 0; r < Conversion()->ProgressListModel()->Count(); ++r)
                qInfo().noquote() << "row" << r << Conversion()->ProgressListModel()->Caption(r)
                                  << Conversion()->ProgressListModel()->State(r);
            // Shows the current job's command and at most the last eight console lines: of 20
            // lines mid() starts at 12, of 5 at 0.
            for (TMyProcess* p : Form->ConverterPage()->Encoders())
                if (p->CommandCount() > 0)
                    qInfo().noquote() << JobShellCommand(p->EncodeJobs().value(p->FilesDone())) << "\n"
                                      << p->GetConsoleOutput().mid(qMax(0, int(p->GetConsoleOutput().size()) - 8)).join(u'\n');
        }
        Form->SetAddForm(nullptr);
        Add.reset();
        if (Settings) {
            Form->Options()->SetOptionWindows(Form->Options()->ProfileForm(), nullptr, Form->Options()->EffectForm(), Form->Options()->AdvancedOptionsForm());
            Settings.reset();
        }
    }

    // The Settings window as the program makes it. From now on the settings are read from it, not from
    // info.dat (Choose writes info.dat only).
    TSettingsForm* AddSettingsWindow()
    {
        TSettingsFormEnvironment env;
        env.InfoFile = Form->InfoFile();
        env.AppDataFolder = Form->Folders().AppDataFolder;
        env.Title = Form->Title();
        env.Fonts = [] { return QList<TFontInfoPair>{}; };
        Settings = std::make_unique<TSettingsForm>(std::move(env), Form.get());
        // The call sets all four windows at once, so the other three are passed back as they are.
        Form->Options()->SetOptionWindows(Form->Options()->ProfileForm(), Settings.get(), Form->Options()->EffectForm(), Form->Options()->AdvancedOptionsForm());
        return Settings.get();
    }

    // Compares the whole list with paths, so it suits an empty list: adding two files to a list
    // that holds one ends at three and returns false.
    bool AddFiles(const QStringList& paths)
    {
        QSignalSpy added(Sources(), &TSourceListController::AddingFinished);
        Sources()->AddFiles(paths);
        return added.wait(kLimit) && Sources()->SourceList()->Count() == paths.size();
    }
    // The file at `row` is read from `path` from now on (a pipe, say), with what was probed for it.
    void Redirect(int row, const QString& path)
    {
        // Works on a copy because the list is emptied before it is refilled. Appending in the old
        // order keeps every row number valid; row itself must exist.
        TFileInfoList items = Sources()->FMasterFileInfoList();
        items[row].FilePath = path;
        while (Sources()->SourceList()->Count() > 0)
            Sources()->SourceList()->RemoveRows({0});
        for (const TFileInfoItem& item : items)
            Sources()->SourceList()->Append(item);
    }
    // Main-window choices and the settings the batch reads.
    void Choose(int video, int audio, int container, int encoder, const QString& outputFolder, int processes = 1,
                bool exportScript = false, bool deleteUnfinished = true)
    {
        // Starts from what the form shows now, so options not named here keep their value.
        TMainOptions o = Form->GatherMainOptions();
        o.ExportScript = exportScript;
        o.VideoCodec = video;
        o.AudioCodec = audio;
        o.Container = container;
        o.Encoder = encoder;
        o.TwoPass = false;
        o.EnableSubtitles = false;
        o.SameAsSource = false;
        o.OutputFolder = outputFolder;
        Form->ApplyMainOptions(o);
        TIniFile ini(Form->InfoFile());
        // The setting counts from 0: one process is stored as 0, four as 3.
        ini.WriteInteger(QStringLiteral("Options"), QStringLiteral("ProcessNumber"), processes - 1);
        ini.WriteBool(QStringLiteral("options"), QStringLiteral("playsound"), false);
        ini.WriteBool(QStringLiteral("Options"), QStringLiteral("Unfinished"), deleteUnfinished);
    }
    // MPEG-4 video in AVI.
    void Choose(int audio, int encoder, const QString& outputFolder, int processes = 1, bool deleteUnfinished = true)
    {
        // The place of the folder picks the overload: third argument here, fifth in the full one.
        Choose(vcMpeg4, audio, ctAVI, encoder, outputFolder, processes, false, deleteUnfinished);
    }
    // Finds text anywhere within a line, with case respected, and looks at the main log only.
    bool LogHas(const QString& text) const
    {
        for (const QString& line : Log)
            if (line.contains(text))
                return true;
        return false;
    }
    TSourceListController* Sources() const { return Form->ConverterPage()->Sources(); }
    TConversionController* Conversion() const { return Form->ConverterPage()->Conversion(); }
    TProgressListModel* Rows() const { return Conversion()->ProgressListModel(); }
    // file must be an index within the outputs listed so far; at() does not accept any other.
    QString Output(int file) const { return Conversion()->OutputsToCheck().at(file).Path; }
};

// What the real ffprobe prints for `entries` of `path`, one value a line.
inline QString Probe(const QStringList& entries, const QString& path)
{
    // No error is reported: if ffprobe cannot start, the text is empty, and the helpers below then
    // return an empty list, an empty name or 0.
    QProcess p;
    p.start(QStringLiteral("ffprobe"), QStringList{QStringLiteral("-v"), QStringLiteral("error")} + entries
                                           + QStringList{QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}
// Stream kinds of a file ("video", "audio").
inline QStringList StreamKinds(const QString& path)
{
    return Probe({QStringLiteral("-show_entries"), QStringLiteral("stream=codec_type")}, path)
        .split(u'\n', Qt::SkipEmptyParts);
}
// Looks at the first audio stream only; empty when the file has none.
inline QString AudioCodec(const QString& path)
{
    return Probe({QStringLiteral("-select_streams"), QStringLiteral("a:0"), QStringLiteral("-show_entries"),
                  QStringLiteral("stream=codec_name")},
                 path)
        .trimmed();
}
// Seconds as the container states them, not a single stream's length. Text that is not a number
// gives 0.
inline double Duration(const QString& path)
{
    return Probe({QStringLiteral("-show_entries"), QStringLiteral("format=duration")}, path).trimmed().toDouble();
}

// What a conversion test class keeps: a private home with a media folder, the message boxes shown
// (every question answered "Yes"), and fresh output folders.
class TConversionTestBase : public QObject {
protected:
    // Deletes the folder, with all media and outputs in it, when the test object goes.
    QTemporaryDir FHome;
    QString FMedia;
    // Grows over all tests of the class; nothing here empties it, so a test that counts boxes has
    // to clear it first.
    QList<TMessageRecord> FBoxes;
    int FCount = 0;

    // A fresh, empty output folder per test.
    QString NewOutput()
    {
        const QString path = FHome.filePath(QStringLiteral("out%1").arg(++FCount));
        QDir().mkpath(path);
        return path;
    }
    // False means the home or the media folder could not be made. The handler installed here holds
    // this object, so ReleaseHome has to run before the object is destroyed.
    bool PrepareHome()
    {
        if (!UsePrivateHome(FHome))
            return false;
        SetMessageHandler([this](const TMessageRecord& r) {
            FBoxes << r;
            return r.Caption == QLatin1String("Confirm") ? QMessageBox::Yes : QMessageBox::Ok;
        });
        FMedia = FHome.filePath(QStringLiteral("media"));
        return QDir().mkpath(FMedia);
    }
    // Takes back the handler that still refers to this object.
    void ReleaseHome() { SetMessageHandler(nullptr); }
};

} // namespace durivo::testing
