/*
 * Builds the secondary windows in one go when the main window calls for them, and hands it the
 * pointers it needs. The constructor only stores the setup, takes the current codec choices and
 * registers Make; the destructor takes the registration back and deletes the windows while the
 * main window still exists.
 */
#include "latewindows.h"

#include "gui/aboutform.h"
#include "gui/advancedoptionsform.h"
#include "gui/effectform.h"
#include "gui/infoform.h"
#include "gui/logform.h"
#include "gui/mainform.h"
#include "gui/optionscontroller.h"
#include "gui/pages/converterpage.h"
#include "gui/profileform.h"
#include "gui/settingsform.h"
#include "gui/tools/mediatools.h"

#include "core/app/startuptrace.h"

#include <QThread>

namespace durivo {

TLateWindows::TLateWindows(TMainForm& main, TLateWindowsSetup setup)
    : FMain(main), FSetup(std::move(setup)), FEditorChoices(main.GatherMainOptions())
{
    FMain.SetLateWindowMaker([this] { Make(); });
}

TLateWindows::~TLateWindows()
{
    // The registered callback holds this, so it has to go before anything else is torn down.
    FMain.SetLateWindowMaker(nullptr);
    FLog.reset();
    FInfo.reset();
    FAbout.reset();
    FFilters.reset();
    FSettings.reset();
    FProfileEditor.reset();
}

void TLateWindows::Make()
{
    TMainForm& main = FMain;
    FProfileEditor = std::make_unique<TProfileForm>(main.Folders(), main.ProgramFolder(), &main);
    // Uses the choices taken in the constructor, not those the main window has by now.
    TAdvancedOptionsForm::CopyItemsTo(FProfileEditor.get(), FEditorChoices);

    TSettingsFormEnvironment settingsEnv;
    settingsEnv.InfoFile = main.InfoFile();
    settingsEnv.AppDataFolder = main.Folders().AppDataFolder;
    settingsEnv.Title = main.Title();
    settingsEnv.Fonts = FSetup.Fonts;
    QThread* reader = FSetup.FontReader;
    settingsEnv.FontsLater = reader != nullptr;
    FSettings = std::make_unique<TSettingsForm>(std::move(settingsEnv), &main);
    if (reader) {
        TSettingsForm* form = FSettings.get();
        // The form is the context, so SetFonts runs on the form's thread and the connection ends
        // with the form. A thread that finished before this connect sends no further signal, which
        // is why isFinished is checked next.
        QObject::connect(reader, &QThread::finished, form, [form, fonts = FSetup.Fonts] { form->SetFonts(fonts()); });
        if (reader->isFinished())
            form->SetFonts(FSetup.Fonts());
    }
    FFilters = std::make_unique<TEffectForm>(main.InfoFile(), &main);
    main.Options()->SetOptionWindows(FProfileEditor.get(), FSettings.get(), FFilters.get(), nullptr);

    FAbout = std::make_unique<TAboutForm>(main.Branding(), FSetup.Icon, main.ProgramFolder(), &main);
    FInfo = std::make_unique<TInfoForm>(&main);
    main.SetInfoForm(FInfo.get());
    FLog = std::make_unique<TLogForm>(main.LogSink(), main.Folders(), main.Runners(), &main);
    main.SetAboutForm(FAbout.get());
    main.SetLogForm(FLog.get());
    new TMediaTools(main, main.ConverterPage()->ToolsMenu()); // owned by the main window
    StartupMark("main: other windows made");
}

} // namespace durivo
