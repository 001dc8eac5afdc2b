#include "core/app/branding.h"
#include "core/app/startuptrace.h"
#include "gui/aboutform.h"
#include "gui/addform.h"
#include "gui/infoform.h"
#include "gui/advancedoptionsform.h"
#include "gui/effectform.h"
#include "gui/fontlist.h"
#include "gui/logform.h"
#include "gui/mainform.h"
#include "gui/messages.h"
#include "gui/profileform.h"
#include "gui/settingsform.h"
#include "gui/tools/mediatools.h"
#include "gui/videoaddingform.h"

#include <QApplication>
#include <QIcon>
#include <QThread>

#include <cstdio>
#include <memory>
#include <thread>

#include <fontconfig/fontconfig.h>

using namespace durivo;

namespace {

// DURIVO_NONINTERACTIVE=1 (scripts, tests): message boxes go to standard error and answer
// "OK"/"No" at once instead of waiting for a user.
bool NonInteractive()
{
    return qEnvironmentVariableIntValue("DURIVO_NONINTERACTIVE") == 1;
}

void PrintMessage(const QString& caption, const QString& text)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
    std::fflush(stderr);
}

} // namespace

int main(int argc, char* argv[])
{
    // Reading the font configuration costs about as much as starting the toolkit: do both at once.
    std::thread fonts([] { FcInit(); });
    StartupMark("main: begin");
    QApplication app(argc, argv);
    fonts.join();
    StartupMark("main: toolkit started");
    // The tray icon keeps the program alive while its window is hidden; closing the main window ends it.
    QApplication::setQuitOnLastWindowClosed(false);
    QGuiApplication::setDesktopFileName(QStringLiteral("durivo"));
    if (NonInteractive())
        SetMessageHandler([](const TMessageRecord& m) {
            PrintMessage(m.Caption, m.Text);
            return QMessageBox::Ok;
        });

    const QString programFolder = QCoreApplication::applicationDirPath();
    TBranding branding;
    QString error;
    if (!LoadBranding(BrandingFilePath(programFolder), &branding, &error)) {
        if (!NonInteractive())
            PrintMessage(QStringLiteral("Fatal Error"), error);
        ShowMessage(nullptr, QStringLiteral("Fatal Error"), error, QMessageBox::Critical);
        return 1;
    }
    QCoreApplication::setApplicationName(branding.Name);
    const QIcon icon(programFolder + QStringLiteral("/icon.ico"));
    QApplication::setWindowIcon(icon);

    TMainFormEnvironment env;
    env.ProgramFolder = programFolder;
    env.Branding = branding;
    env.Arguments = QCoreApplication::arguments();
    env.Icon = icon;
    TMainForm mainForm(std::move(env));
    if (mainForm.TerminationRequested())
        return 1;

    // Declared after the main window, so they go before it.
    StartupMark("main: main window made");
    auto add = std::make_unique<TAddForm>(&mainForm);
    // The option windows come after the first show: the main window reads Settings and Filters from
    // info.dat until they exist, holds the Codec Options values and builds that window on first use, and
    // opens the Profile Editor only on a click. The editor's lists start at the codec choices the
    // window has before its settings load, as when it was made first.
    const TMainOptions editorChoices = mainForm.GatherMainOptions();
    std::unique_ptr<TProfileForm> profileEditor;
    std::unique_ptr<TSettingsForm> settings;
    std::unique_ptr<TEffectForm> filters;
    // The Settings window's font list comes from a child process: read while the window first paints,
    // handed to the window when there (it waits for it only when shown or at a conversion start before).
    auto fontInfos = std::make_shared<QList<TFontInfoPair>>();
    std::unique_ptr<QThread> fontReader(QThread::create([fontInfos] { *fontInfos = InstalledFonts(); }));
    auto videoAdding = std::make_unique<TVideoAddingForm>(&mainForm);
    mainForm.SetAddForm(add.get());
    mainForm.SetVideoAddingForm(videoAdding.get());

    // These windows are made while the main window paints for the first time; nothing can ask for
    // them before the event loop runs, and log lines wait in the sink until then.
    std::unique_ptr<TAboutForm> about;
    std::unique_ptr<TInfoForm> info;
    std::unique_ptr<TLogForm> logs;
    QMetaObject::invokeMethod(
        &mainForm,
        [&] {
            profileEditor = std::make_unique<TProfileForm>(mainForm.Folders(), programFolder, &mainForm);
            TAdvancedOptionsForm::CopyItemsTo(profileEditor.get(), editorChoices);
            TSettingsFormEnvironment settingsEnv;
            settingsEnv.InfoFile = mainForm.InfoFile();
            settingsEnv.AppDataFolder = mainForm.FAppDataFolder;
            settingsEnv.Title = mainForm.Title();
            QThread* reader = fontReader.get();
            settingsEnv.FontsLater = true;
            settingsEnv.Fonts = [reader, fontInfos] {
                reader->wait();
                return *fontInfos;
            };
            settings = std::make_unique<TSettingsForm>(std::move(settingsEnv), &mainForm);
            TSettingsForm* form = settings.get();
            QObject::connect(reader, &QThread::finished, form, [form, fontInfos] { form->SetFonts(*fontInfos); });
            if (reader->isFinished())
                form->SetFonts(*fontInfos);
            filters = std::make_unique<TEffectForm>(mainForm.InfoFile(), &mainForm);
            mainForm.SetOptionWindows(profileEditor.get(), settings.get(), filters.get(), nullptr);
            about = std::make_unique<TAboutForm>(branding, icon, programFolder, &mainForm);
            info = std::make_unique<TInfoForm>(&mainForm);
            mainForm.SetInfoForm(info.get());
            logs = std::make_unique<TLogForm>(mainForm.LogSink(), mainForm.Folders(), mainForm.FEncoders,
                                              mainForm.FVideoDownloadProcesses, mainForm.FDVDRipperProcess,
                                              &mainForm);
            mainForm.SetAboutForm(about.get());
            mainForm.SetLogForm(logs.get());
            new TMediaTools(mainForm); // owned by the main window
            StartupMark("main: other windows made");
        },
        Qt::QueuedConnection);

    StartupMark("main: windows made");
    mainForm.show();
    StartupMark("main: shown");
    QMetaObject::invokeMethod(&mainForm, [] { StartupMark("main: event loop runs"); }, Qt::QueuedConnection);
    fontReader->start();
    const int code = app.exec();
    fontReader->wait();
    // The windows go before the main window they point to.
    logs.reset();
    info.reset();
    about.reset();
    filters.reset();
    settings.reset();
    return code;
}
