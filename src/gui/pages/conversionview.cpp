#include "conversionview.h"

#include "core/app/helpers.h"
#include "core/engine/progresslist.h"
#include "core/options/optionitems.h"
#include "gui/controls.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace durivo {

namespace {

// Shows the rows' state images as icons in the first column.
class TProgressIconModel : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DecorationRole || index.column() != 0)
            return QIdentityProxyModel::data(index, role);
        const QVariant image = QIdentityProxyModel::data(index, TProgressListModel::StateImageRole);
        if (!image.isValid())
            return {};
        const int i = image.toInt();
        return i >= 0 && i < int(std::size(FIcons)) ? QVariant(Icons()[i]) : QVariant();
    }

private:
    // Made once: a style icon is read from its image files each time it is asked for.
    const QIcon* Icons() const
    {
        if (FIcons[0].isNull()) {
            QStyle* style = QApplication::style();
            FIcons[TProgressListModel::siRunning] = style->standardIcon(QStyle::SP_MediaPlay);
            FIcons[TProgressListModel::siDone] = style->standardIcon(QStyle::SP_DialogApplyButton);
            FIcons[TProgressListModel::siStopped] = style->standardIcon(QStyle::SP_MediaStop);
            FIcons[TProgressListModel::siFailed] = style->standardIcon(QStyle::SP_MessageBoxCritical);
        }
        return FIcons;
    }
    mutable QIcon FIcons[5];
};

void FillTree(QTreeWidget* tree, const std::vector<TSummaryNode>& nodes)
{
    tree->clear();
    for (const TSummaryNode& node : nodes) {
        auto* top = new QTreeWidgetItem(tree, {node.Caption});
        for (const TSummaryNode& child : node.Children)
            new QTreeWidgetItem(top, {child.Caption});
    }
    tree->expandAll();
}

} // namespace

TConversionView::TConversionView(TProgressListModel* rows, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ConvertingPanel"));
    auto* icons = new TProgressIconModel(this);
    icons->setSourceModel(rows);
    FProgressList = Named(new QTreeView, "ProgressList");
    FProgressList->setModel(icons);
    FProgressList->setRootIsDecorated(false);
    FProgressList->setUniformRowHeights(true);
    FProgressList->setAllColumnsShowFocus(true);
    FProgressList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FProgressList->header()->setStretchLastSection(false);
    FProgressList->header()->setSectionsMovable(false);
    FProgressList->setColumnWidth(1, 150);
    FProgressList->setColumnWidth(2, 100);
    FProgressList->viewport()->installEventFilter(this);
    connect(rows, &TProgressListModel::RowAdded, FProgressList,
            [this](int row) { FProgressList->scrollTo(FProgressList->model()->index(row, 0)); });
    FSummaryView = Named(new QTreeWidget, "SummaryView");
    FSummaryView->setHeaderHidden(true);
    auto* summaryBox = new QWidget;
    auto* summaryLayout = new QVBoxLayout(summaryBox);
    summaryLayout->setContentsMargins(0, 0, 0, 0);
    summaryLayout->addWidget(Caption(QStringLiteral("Option summary:"), FSummaryView));
    summaryLayout->addWidget(FSummaryView, 1);
    summaryBox->setFixedWidth(300);
    auto* top = new QHBoxLayout;
    top->addWidget(FProgressList, 1);
    top->addWidget(summaryBox);

    FTotalProgress = Named(new QProgressBar, "TotalProgress");
    FTotalProgress->setRange(0, 100);
    FTotalProgress->setValue(0);
    FProgressLabel = Named(new QLabel(QStringLiteral("0/0")), "ProgressLabel");
    FTimeLabel = Named(new QLabel(QStringLiteral("00:00:00")), "TimeLabel");
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(FTotalProgress, 1);
    progressRow->addWidget(FProgressLabel);
    progressRow->addSpacing(12);
    progressRow->addWidget(FTimeLabel);

    FPostEncodeList = Combo("PostEncodeList", PostEncodeItems, paNothing);
    auto* outputFolder = Button(QStringLiteral("Output folder"), "OutputFolderBtn");
    connect(outputFolder, &QPushButton::clicked, this, &TConversionView::OutputFolderClicked);
    auto* tray = Button(QStringLiteral("Send to tray"), "TrayBtn");
    connect(tray, &QPushButton::clicked, this, &TConversionView::TrayClicked);
    FStopBtn = Button(QStringLiteral("Stop"), "ConvertStopBtn");
    connect(FStopBtn, &QPushButton::clicked, this, &TConversionView::StopClicked);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Caption(QStringLiteral("Post-encode action:"), FPostEncodeList));
    buttons->addWidget(FPostEncodeList);
    buttons->addStretch();
    buttons->addWidget(outputFolder);
    buttons->addWidget(tray);
    buttons->addWidget(FStopBtn);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top, 1);
    layout->addLayout(progressRow);
    layout->addLayout(buttons);
}

void TConversionView::SetSummary(const std::vector<TSummaryNode>& summary)
{
    FillTree(FSummaryView, summary);
}

void TConversionView::Begin(int totalJobs)
{
    FTotal = totalJobs;
    FTotalProgress->setRange(0, qMax(0, totalJobs));
    FProgressLabel->setText(QStringLiteral("0/%1").arg(totalJobs));
    SetElapsed(0);
}

void TConversionView::SetDone(int done)
{
    FTotalProgress->setValue(qMin(done, FTotalProgress->maximum()));
    FProgressLabel->setText(QStringLiteral("%1/%2").arg(FTotalProgress->value()).arg(FTotal));
}

int TConversionView::Done() const
{
    return FTotalProgress->value();
}

int TConversionView::Total() const
{
    return FTotalProgress->maximum();
}

void TConversionView::SetElapsed(int seconds)
{
    FTimeLabel->setText(IntegerToTime(seconds));
}

void TConversionView::Reset()
{
    FTotalProgress->setValue(0);
    FProgressLabel->setText(QStringLiteral("0/0"));
}

int TConversionView::PostEncodeAction() const
{
    return FPostEncodeList->currentIndex();
}

void TConversionView::SetPostEncodeAction(int index)
{
    FPostEncodeList->setCurrentIndex(IndexOrNone(index, FPostEncodeList->count()));
}

bool TConversionView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == FProgressList->viewport())
        FitFirstColumn(FProgressList);
    return QWidget::eventFilter(watched, event);
}

} // namespace durivo
