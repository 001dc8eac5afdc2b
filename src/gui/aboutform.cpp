#include "aboutform.h"

#include "shellservices.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace durivo {

namespace {

constexpr char kRightsTemplate[] = "Copyright \u00A9 %1 %2. All rights reserved.";

constexpr char kLegalText[] =
    "This program is provided \"as is\", without warranty of any kind, express or implied. "
    "The encoders, players and downloaders it runs are separate programs under their own licences. "
    "You are responsible for having the right to convert, copy or download the media you process with it.";

} // namespace

QString TAboutForm::RightsLine(int year, const QString& copyright)
{
    return QString::fromUtf8(kRightsTemplate).arg(year).arg(copyright);
}

TAboutForm::TAboutForm(const TBranding& branding, const QIcon& icon, const QString& programFolder, QWidget* parent)
    : QDialog(parent)
    , FHomePageLink(branding.HelpHomePageLink)
    , FProgramFolder(programFolder)
    , FCopyright(branding.Copyright)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About"));

    // Created without a parent, like the other widgets here; the dialog becomes their parent once
    // the layouts holding them are added to its own layout.
    auto* iconLabel = new QLabel;
    iconLabel->setObjectName(QStringLiteral("IconImage"));
    iconLabel->setPixmap(icon.pixmap(64, 64));
    iconLabel->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    FTitleLabel = new QLabel(branding.Name);
    FTitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    QFont titleFont = FTitleLabel->font();
    // Scaled from the label's own font, so a 10 point font gives a 16 point title.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setBold(true);
    FTitleLabel->setFont(titleFont);

    FVersionLabel = new QLabel(QStringLiteral("Version %1").arg(branding.Version));
    FVersionLabel->setObjectName(QStringLiteral("VersionLabel"));

    FRightsLabel = new QLabel(RightsLine(QDate::currentDate().year(), branding.Copyright));
    FRightsLabel->setObjectName(QStringLiteral("RightsLabel"));
    FRightsLabel->setWordWrap(true);

    auto* legal = new QLabel(QString::fromUtf8(kLegalText));
    legal->setObjectName(QStringLiteral("LegalLabel"));
    legal->setWordWrap(true);
    legal->setEnabled(false);  // the muted colour of small print

    FHomePageBtn = new QPushButton(QStringLiteral("Visit Homepage"));
    FHomePageBtn->setObjectName(QStringLiteral("HomePageBtn"));
    connect(FHomePageBtn, &QPushButton::clicked, this, &TAboutForm::HomePageBtnClick);
    // A link of spaces alone counts as none; the button then stays visible but disabled, with a
    // tooltip giving the reason.
    if (FHomePageLink.trimmed().isEmpty()) {
        FHomePageBtn->setEnabled(false);
        FHomePageBtn->setToolTip(QStringLiteral("No homepage is configured"));
    }
    auto* closeBtn = new QPushButton(QStringLiteral("Close"));
    closeBtn->setObjectName(QStringLiteral("CloseBtn"));
    // Enter closes the dialog unless another button has the focus.
    closeBtn->setDefault(true);
    connect(closeBtn, &QPushButton::clicked, this, &QDialog::accept);

    auto* text = new QVBoxLayout;
    text->addWidget(FTitleLabel);
    text->addWidget(FVersionLabel);
    text->addSpacing(8);
    text->addWidget(FRightsLabel);
    text->addSpacing(8);
    text->addWidget(legal);
    text->addStretch();

    auto* top = new QHBoxLayout;
    top->addWidget(iconLabel);
    top->addSpacing(12);
    top->addLayout(text, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(FHomePageBtn);
    buttons->addStretch();
    buttons->addWidget(closeBtn);

    auto* layout = new QVBoxLayout(this);
    // The stretch gives spare height to the upper part, so the button row stays at the bottom.
    layout->addLayout(top, 1);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    // The font is set before the height is worked out, since the height depends on the text's
    // size.
    SetFont(this, SystemHintFontName());
    setFixedWidth(440);
    // The wrapped labels need more lines the narrower they are, so the height is asked for at
    // exactly the fixed width of 440. The size hint serves only when the layout has no such
    // dependence.
    setFixedHeight(layout->hasHeightForWidth() ? layout->totalHeightForWidth(440) : sizeHint().height());
}

void TAboutForm::HomePageBtnClick()
{
    OpenLink(FHomePageLink, FProgramFolder);
}

void TAboutForm::showEvent(QShowEvent* event)
{
    // The year can change while the program runs.
    FRightsLabel->setText(RightsLine(QDate::currentDate().year(), FCopyright));
    QDialog::showEvent(event);
}

} // namespace durivo
