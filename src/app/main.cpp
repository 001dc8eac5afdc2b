#include "core/app/branding.h"
#include "core/app/instancechannel.h"
#include "core/app/processguard.h"
#include "core/app/startarguments.h"
#include "core/app/startuptrace.h"
#include "gui/addform.h"
#include "gui/fontlist.h"
#include "gui/latewindows.h"
#include "gui/mainform.h"
#include "gui/messages.h"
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
    // Before any thread: the tools go with the program however it ends.
    durivo::StartProcessGuard();
    // Reading the font configuration costs about as much as starting the toolkit: do both at once.
    std::thread fonts([] { FcInit(); });
    StartupMark("main: begin");
    QApplication app(argc, argv);
    fonts.join();
    StartupMark("main: toolkit started");
    // The tray icon keeps the program alive while its window is hidden; closing the main window ends it.
    QApplication::setQuitOnLastWindowClosed(false);
    QGuiApplication::setDesktopFileName(QStringLiteral("org.durivo.Durivo"));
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

    // Files opened from a file manager while the program runs go to its window; this start ends.
    // Without files, or with a list file, a start opens a window of its own as always.
    const TStartArguments start = ParseStartArguments(QCoreApplication::arguments());
    TInstanceChannel instance(branding.Name);
    QString instanceError;
    if (instance.Start(HandsOverToRunningInstance(start) ? start.OpenedPaths : QStringList(), &instanceError)
        == TInstanceChannel::ioHandedOver)
        return 0;
    if (!instanceError.isEmpty())
        PrintMessage(branding.Name, instanceError);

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
    // The Settings window's font list comes from a child process: read while the window first paints,
    // handed to the window when there (it waits for it only when shown or at a conversion start before).
    auto fontInfos = std::make_shared<QList<TFontInfoPair>>();
    std::unique_ptr<QThread> fontReader(QThread::create([fontInfos] { *fontInfos = InstalledFonts(); }));
    auto videoAdding = std::make_unique<TVideoAddingForm>(&mainForm);
    mainForm.SetAddForm(add.get());
    mainForm.SetVideoAddingForm(videoAdding.get());

    // The option windows, About, the info and log windows and the media tools come after the first
    // paint (or when something needs one of them sooner): until then the main window reads Settings and
    // Filters from info.dat, and log lines wait in the sink.
    TLateWindowsSetup late;
    late.Icon = icon;
    QThread* reader = fontReader.get();
    late.Fonts = [reader, fontInfos] {
        if (!reader->isRunning() && !reader->isFinished())
            reader->start(); // asked for before the event loop
        reader->wait();
        return *fontInfos;
    };
    late.FontReader = reader;
    TLateWindows lateWindows(mainForm, std::move(late));

    QObject::connect(&instance, &TInstanceChannel::PathsReceived, &mainForm, [&mainForm](const QStringList& paths) {
        mainForm.RestoreFromTray();
        mainForm.AddOpenedPaths(paths);
    });

    StartupMark("main: windows made");
    mainForm.show();
    StartupMark("main: shown");
    QMetaObject::invokeMethod(&mainForm, [] { StartupMark("main: event loop runs"); }, Qt::QueuedConnection);
    if (!fontReader->isRunning() && !fontReader->isFinished())
        fontReader->start();
    const int code = app.exec();
    fontReader->wait();
    return code;
}
