/*
 * Shows the downloader settings in a group box and converts them between TSettingsOptions and the
 * controls. Apply writes the options into the controls and Gather reads them back; the constructor
 * ends with Apply on default options, so the box is consistent before a caller loads anything. The
 * speed limit is held in KB/s whatever unit is shown, with 0 for no limit, and both directions
 * have to agree on that and on the extra "None" in front of the browsers.
 */
#include "downloadextrasbox.h"

#include "controls.h"

#include "core/options/optionitems.h"
#include "core/options/optionsnapshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace durivo {

namespace {

// Positions in the unit list; they must match the order of the items given to it in the
// constructor.
constexpr int kUnitKB = 0;
constexpr int kUnitMB = 1;

QCheckBox* Check(const QString& text, const char* name)
{
    return Named(new QCheckBox(text), name);
}

} // namespace

TDownloadExtrasBox::TDownloadExtrasBox(QWidget* parent) : QGroupBox(QStringLiteral("Downloads"), parent)
{
    setObjectName(QStringLiteral("DownloadExtrasBox"));
    FArchiveBtn = Check(QStringLiteral("Keep a download archive in the output folder (skip what was downloaded)"),
                        "DownloadArchiveBtn");
    FLimitBtn = Check(QStringLiteral("Limit download speed (all downloads together):"), "DownloadLimitBtn");
    FLimitEdit = Named(new QSpinBox, "DownloadLimitEdit");
    // Zero is kept out because a stored 0 means no limit, which the check box expresses.
    FLimitEdit->setRange(1, MaxDownloadLimit);
    FLimitEdit->setAccessibleName(QStringLiteral("Download speed limit"));
    FLimitUnitList = Combo("DownloadLimitUnitList", { QStringLiteral("KB/s"), QStringLiteral("MB/s") }, kUnitKB);
    FLimitUnitList->setAccessibleName(QStringLiteral("Download speed limit unit"));
    // These keep the number and its unit in step with the check box when the user clicks it; Apply
    // sets the same state itself, as toggled is not emitted when the state stays the same.
    connect(FLimitBtn, &QCheckBox::toggled, FLimitEdit, &QWidget::setEnabled);
    connect(FLimitBtn, &QCheckBox::toggled, FLimitUnitList, &QWidget::setEnabled);

    // "None" takes index 0, so item i of CookieBrowserItems sits at i + 1; Apply and Gather both
    // count on this shift.
    FCookieBrowserList = Combo("CookieBrowserList", QStringList { QStringLiteral("None") } + CookieBrowserItems, 0);
    FCookieProfileEdit = Named(new QLineEdit, "CookieProfileEdit");
    FCookieProfileEdit->setPlaceholderText(QStringLiteral("Default profile"));
    auto* browse = Named(new QPushButton(QStringLiteral("...")), "CookieProfileBtn");
    browse->setAccessibleName(QStringLiteral("Choose the browser profile folder"));
    connect(browse, &QPushButton::clicked, this, &TDownloadExtrasBox::BrowseProfile);

    FEmbedMetadataBtn = Check(QStringLiteral("Embed metadata and chapters"), "EmbedMetadataBtn");
    FEmbedThumbnailBtn = Check(QStringLiteral("Embed the thumbnail as cover"), "EmbedThumbnailBtn");
    FEmbedSubtitlesBtn = Check(QStringLiteral("Embed the chosen subtitles"), "EmbedSubtitlesBtn");
    FSponsorBlockList = Combo("SponsorBlockList", SponsorBlockItems, sbOff);

    auto* limit = new QHBoxLayout;
    limit->addWidget(FLimitBtn);
    limit->addWidget(FLimitEdit);
    limit->addWidget(FLimitUnitList);
    limit->addStretch(1);
    auto* profile = new QHBoxLayout;
    profile->addWidget(FCookieProfileEdit, 1);
    profile->addWidget(browse);
    auto* form = new QFormLayout;
    form->addRow(Caption(QStringLiteral("Cookies from browser:"), FCookieBrowserList), FCookieBrowserList);
    form->addRow(Caption(QStringLiteral("Browser profile folder:"), FCookieProfileEdit), profile);
    form->addRow(Caption(QStringLiteral("SponsorBlock segments:"), FSponsorBlockList), FSponsorBlockList);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FArchiveBtn);
    layout->addLayout(limit);
    layout->addLayout(form);
    layout->addWidget(FEmbedMetadataBtn);
    layout->addWidget(FEmbedThumbnailBtn);
    layout->addWidget(FEmbedSubtitlesBtn);
    // Has to stay last, because it writes to nearly every control created above.
    Apply(TSettingsOptions());
}

void TDownloadExtrasBox::BrowseProfile()
{
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Browser profile folder"),
                                                             FCookieProfileEdit->text());
    // A cancelled dialog returns an empty path, and the folder entered before is kept.
    if (!folder.isEmpty())
        FCookieProfileEdit->setText(folder);
}

void TDownloadExtrasBox::Apply(const TSettingsOptions& o)
{
    FArchiveBtn->setChecked(o.DownloadArchive);
    const bool limited = o.DownloadLimit > 0;
    // MB/s is shown only when the stored KB/s divide evenly: 2048 appears as 2 MB/s, while 1500
    // appears as 1500 KB/s even with the MB flag set, so that no remainder is lost.
    const bool inMB = limited && o.DownloadLimitInMB && o.DownloadLimit % 1024 == 0;
    FLimitBtn->setChecked(limited);
    FLimitEdit->setEnabled(limited);
    FLimitUnitList->setEnabled(limited);
    FLimitUnitList->setCurrentIndex(inMB ? kUnitMB : kUnitKB);
    // With no limit stored the disabled box shows 1024, and as the unit is then KB/s, ticking the
    // limit starts from 1024 KB/s.
    FLimitEdit->setValue(!limited ? 1024 : inMB ? o.DownloadLimit / 1024 : o.DownloadLimit);
    // The stored name is trimmed and put in lower case before the lookup, which is case-sensitive.
    // A name that is not in the list gives -1 and selects "None".
    const qsizetype browser = CookieBrowserItems.indexOf(o.CookieBrowser.trimmed().toLower());
    FCookieBrowserList->setCurrentIndex(browser < 0 ? 0 : int(browser) + 1);
    FCookieProfileEdit->setText(o.CookieProfile);
    FEmbedMetadataBtn->setChecked(o.EmbedMetadata);
    FEmbedThumbnailBtn->setChecked(o.EmbedThumbnail);
    FEmbedSubtitlesBtn->setChecked(o.EmbedSubtitles);
    FSponsorBlockList->setCurrentIndex(IndexOrNone(o.SponsorBlock, int(SponsorBlockItems.size())));
}

// Writes only the fields this box shows and leaves the rest of the options as they were, so it can
// be run on options that other controls fill too.
void TDownloadExtrasBox::Gather(TSettingsOptions& o) const
{
    o.DownloadArchive = FArchiveBtn->isChecked();
    const bool inMB = FLimitUnitList->currentIndex() == kUnitMB;
    o.DownloadLimitInMB = inMB;
    // Converts back to KB/s, so 5 with MB/s selected is stored as 5120, subject to the cap. The
    // box's own range applies to the number as typed, before the factor, hence the cap here.
    o.DownloadLimit = FLimitBtn->isChecked() ? qMin(MaxDownloadLimit, FLimitEdit->value() * (inMB ? 1024 : 1)) : 0;
    // Index 0 is "None" and is stored as an empty name.
    o.CookieBrowser = FCookieBrowserList->currentIndex() > 0 ? FCookieBrowserList->currentText() : QString();
    o.CookieProfile = FCookieProfileEdit->text().trimmed();
    o.EmbedMetadata = FEmbedMetadataBtn->isChecked();
    o.EmbedThumbnail = FEmbedThumbnailBtn->isChecked();
    o.EmbedSubtitles = FEmbedSubtitlesBtn->isChecked();
    // A list without a selection reports -1, which is stored as the first item.
    o.SponsorBlock = qMax(0, FSponsorBlockList->currentIndex());
}

} // namespace durivo
