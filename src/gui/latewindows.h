#pragma once
// The windows the main window does not show at its start: Profile Editor, Settings, Filters, About,
// the info window, the log window and the media tools. They are made right after the main window's
// first paint, or sooner when something needs one of them (TMainForm::EnsureLateWindows).
#include "core/options/optionsnapshot.h"
#include "gui/fontlist.h"

#include <QIcon>
#include <QList>

#include <functional>
#include <memory>

class QThread;

namespace durivo {

class TAboutForm;
class TEffectForm;
class TInfoForm;
class TLogForm;
class TMainForm;
class TProfileForm;
class TSettingsForm;

struct TLateWindowsSetup {
    QIcon Icon; // the About window's
    // The Settings window's font list. With FontReader, the list is read on that thread (started by the
    // caller): the window gets it once the thread has finished and waits for it only when it needs it
    // sooner. Without, the window reads it when made.
    std::function<QList<TFontInfoPair>()> Fonts;
    QThread* FontReader = nullptr;
};

class TLateWindows {
public:
    // Registers with `main` as the maker of its late windows. The Profile Editor's lists start at the
    // codec choices `main` has now (before its settings load).
    TLateWindows(TMainForm& main, TLateWindowsSetup setup);
    // The windows go (Settings saves its values) before the main window they point to.
    ~TLateWindows();
    TLateWindows(const TLateWindows&) = delete;
    TLateWindows& operator=(const TLateWindows&) = delete;

    bool Made() const { return FSettings != nullptr; }

private:
    void Make();

    TMainForm& FMain;
    TLateWindowsSetup FSetup;
    TMainOptions FEditorChoices;
    // Destroyed in the reverse order: log, info, About, Filters, Settings, Profile Editor.
    std::unique_ptr<TProfileForm> FProfileEditor;
    std::unique_ptr<TSettingsForm> FSettings;
    std::unique_ptr<TEffectForm> FFilters;
    std::unique_ptr<TAboutForm> FAbout;
    std::unique_ptr<TInfoForm> FInfo;
    std::unique_ptr<TLogForm> FLog;
};

} // namespace durivo
