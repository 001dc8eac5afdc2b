#include "core/app/branding.h"
#include "gui/aboutform.h"
#include "gui/addform.h"
#include "gui/logform.h"
#include "gui/mainform.h"
#include "gui/messages.h"
#include "gui/videoaddingform.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <memory>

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
    QApplication app(argc, argv);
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
    auto about = std::make_unique<TAboutForm>(branding, icon, programFolder, &mainForm);
    auto add = std::make_unique<TAddForm>(&mainForm);
    auto logs = std::make_unique<TLogForm>(mainForm.LogSink(), mainForm.Folders(), mainForm.FEncoders,
                                           mainForm.FVideoDownloadProcesses, mainForm.FDVDRipperProcess, &mainForm);
    auto videoAdding = std::make_unique<TVideoAddingForm>(&mainForm);
    mainForm.SetAboutForm(about.get());
    mainForm.SetAddForm(add.get());
    mainForm.SetLogForm(logs.get());
    mainForm.SetVideoAddingForm(videoAdding.get());

    mainForm.show();
    return app.exec();
}
