#pragma once
#include "core/options/optionsnapshot.h"
#include "gui/fontlist.h"

#include <QList>
#include <QString>
#include "optionwindow.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTabWidget;

namespace durivo {
class TMachinesPage;
}

namespace durivo {

// What the Settings window is created with.
struct TSettingsFormEnvironment {
    QString InfoFile;        // info.dat
    QString AppDataFolder;   // "Clear temporary files folder" cleans it
    QString Title;           // application title, for the "?" message
    int LogicalProcessors = 0; // 0: the machine's
    // The font list; empty: the installed fonts (fontconfig).
    std::function<QList<TFontInfoPair>()> Fonts;
    // The list is asked for only when the window shows or its values are read, and SetFonts may bring it
    // sooner; else it is read at creation.
    bool FontsLater = false;
};

// The "Settings" window. Created once; loads info.dat at creation and saves on close, on "Reset" and
// when destroyed. Closing only hides it.
class TSettingsForm : public TOptionWindow {
    Q_OBJECT
public:
    enum TPage { spGeneral, spSubtitle, spEncoding, spVideoDownloader, spOtherMachines };

    explicit TSettingsForm(TSettingsFormEnvironment environment, QWidget* parent = nullptr);
    ~TSettingsForm() override;

    // The values of the controls.
    TSettingsOptions Gather() const;
    // Writes the values into the controls; FontName and FontFilePath are not read (the font is chosen by index).
    void Apply(const TSettingsOptions& options);

    // Writes the 21 keys and the list of other machines; a failed write is shown in an "Error" box. Ends
    // with DontTrimChanged.
    bool SaveSettings();

    // The conversion view's post-encode choice shown in "Post-encode action:" (no signal).
    void SetPostEncodeAction(int index);
    int PostEncodeAction() const;
    // "When a "DASH" video is selected download audio too" (not stored, checked at every start).
    bool DashPairing() const;
    const QList<TFontInfoPair>& FontInfos() const { return FFontInfos; }
    // The font list, when it arrives after the window was made (FontsLater); a second list is ignored.
    void SetFonts(const QList<TFontInfoPair>& fonts);
    // Until then Gather leaves the font's name and file empty; a conversion start waits for the list here.
    void WaitForFonts();

    // Shows one page of the window.
    void SetPage(TPage page);
    TMachinesPage* MachinesPage() const { return FMachinesPage; }

    // Handlers, public for the main window's menu and for tests.
    void ResetProcessBtnClick();
    void ResetBtnClick();
    void HelpLabelClick();
    void ClearTempBtnClick();

signals:
    // "Do not use trimming": true disables the main window's "Trim" button and menu item.
    void DontTrimChanged(bool dontTrim);
    // The user picked a post-encode action in this window; the conversion view takes it over.
    void PostEncodeActionChanged(int index);
    // The font list arrived after the window was made (the chosen font now has its name and file).
    void FontsArrived();

protected:
    void BeforeShow() override;
    void OnClose() override;

private:
    QWidget* BuildGeneralPage();
    QWidget* BuildSubtitlePage();
    QWidget* BuildEncodingPage();
    QWidget* BuildDownloaderPage();
    void LoadSettings();
    // Fills the font list from FEnv.Fonts unless it is filled.
    void EnsureFonts();

    TSettingsFormEnvironment FEnv;
    QList<TFontInfoPair> FFontInfos;
    bool FFontsFilled = false;
    int FPendingFontIndex = -1; // the font chosen while the list was not there yet

    QTabWidget* FPages = nullptr;
    // General
    QCheckBox* FCheckUpdatesChckBtn = nullptr;
    QCheckBox* FDeleteUnfinishedBtn = nullptr;
    QCheckBox* FCopyDateBtn = nullptr;
    QCheckBox* FPlaySoundBtn = nullptr;
    QLineEdit* FDefAudEdit = nullptr;
    QLineEdit* FDefSubEdit = nullptr;
    QPushButton* FClearTempBtn = nullptr;
    // Subtitle
    QComboBox* FLangIdList = nullptr;
    QComboBox* FFontList = nullptr;
    QComboBox* FAutoScaleList = nullptr;
    QLineEdit* FDefScaleEdit = nullptr;
    QSlider* FSubposBar = nullptr;
    QLineEdit* FSubposEdit = nullptr;
    QCheckBox* FSubSSABtn = nullptr;
    // Encoding
    QComboBox* FNumberOfThreadsList = nullptr;
    QPushButton* FResetProcessBtn = nullptr;
    QLabel* FHelpLabel = nullptr;
    QCheckBox* FSingleX264Btn = nullptr;
    QCheckBox* FUseThreadsBtn = nullptr;
    QCheckBox* FFolderStructBtn = nullptr;
    QCheckBox* FDontTrimBtn = nullptr;
    QComboBox* FPostEncodeList = nullptr;
    QComboBox* FExistingFileList = nullptr;
    // Video Downloader
    QLineEdit* FPreferedFormatEdit = nullptr;
    QSlider* FProcessCountBar = nullptr;
    QLineEdit* FProcessCountEdit = nullptr;
    QCheckBox* FDontDoubleDownloadBtn = nullptr;
    class TDownloadExtrasBox* FDownloadExtrasBox = nullptr;
    QCheckBox* FDontPreviewImgBtn = nullptr;
    QCheckBox* FDashVideoBtn = nullptr;

    // Other machines
    TMachinesPage* FMachinesPage = nullptr;

    QPushButton* FResetBtn = nullptr;
    QPushButton* FCloseBtn = nullptr;
};

} // namespace durivo
