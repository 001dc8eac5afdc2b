#pragma once
// The downloader extras of the Settings dialog's "Video Downloader" tab: the archive, the speed limit of
// a whole run, the browser whose cookies are sent, and what is embedded in a download.
#include <QGroupBox>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace durivo {

struct TSettingsOptions;

class TDownloadExtrasBox : public QGroupBox {
    Q_OBJECT
public:
    explicit TDownloadExtrasBox(QWidget* parent = nullptr);

    void Apply(const TSettingsOptions& options);
    void Gather(TSettingsOptions& options) const;

    QCheckBox* ArchiveBtn() const { return FArchiveBtn; }
    QSpinBox* LimitEdit() const { return FLimitEdit; }
    QComboBox* LimitUnitList() const { return FLimitUnitList; }
    QComboBox* CookieBrowserList() const { return FCookieBrowserList; }
    QLineEdit* CookieProfileEdit() const { return FCookieProfileEdit; }

private:
    void BrowseProfile();

    QCheckBox* FArchiveBtn = nullptr;
    QCheckBox* FLimitBtn = nullptr;
    QSpinBox* FLimitEdit = nullptr;
    QComboBox* FLimitUnitList = nullptr;
    QComboBox* FCookieBrowserList = nullptr;
    QLineEdit* FCookieProfileEdit = nullptr;
    QCheckBox* FEmbedMetadataBtn = nullptr;
    QCheckBox* FEmbedThumbnailBtn = nullptr;
    QCheckBox* FEmbedSubtitlesBtn = nullptr;
    QComboBox* FSponsorBlockList = nullptr;
};

} // namespace durivo
