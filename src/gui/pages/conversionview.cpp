#include "conversionview.h"

#include "core/app/helpers.h"
#include "core/engine/progresslist.h"
#include "core/options/optionitems.h"
#include "gui/controls.h"
#include "gui/icons.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHash>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QStyleOptionProgressBar>
#include <QStylePainter>
#include <QTimer>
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
        const QIcon icon = FIcons.Icon(image.toInt());
        return icon.isNull() ? QVariant() : QVariant(icon);
    }

private:
    TStateIcons FIcons;
};

// The progress list repaints the cells that changed: the base view repaints every row for a range
// of cells (a finished row, the progress of the running rows), and every row and the header for an
// added row.
class TProgressTreeView : public QTreeView {
public:
    void rowsInserted(const QModelIndex& parent, int start, int end) override
    {
        // A layout asked for before repaints as it would.
        executeDelayedItemsLayout();
        const bool appended = isVisible() && !parent.isValid() && start > 0 && end == model()->rowCount() - 1;
        const QSize area = viewport()->size();
        const QRect first = appended ? visualRect(model()->index(0, 0)) : QRect();
        QTreeView::rowsInserted(parent, start, end);
        if (!appended)
            return;
        FQuietLayout = true;
        executeDelayedItemsLayout();
        FQuietLayout = false;
        if (viewport()->size() != area || visualRect(model()->index(0, 0)) != first) {
            viewport()->update();
            return;
        }
        const QRect added = visualRect(model()->index(start, 0)).united(visualRect(model()->index(end, 0)));
        viewport()->update(QRect(0, added.top(), viewport()->width(), added.height()));
    }

    void doItemsLayout() override
    {
        if (!FQuietLayout) {
            QTreeView::doItemsLayout();
            return;
        }
        // Rows added at the end move no other row: the layout's repaint of the list and its header
        // is left out, the new rows are repainted by the caller.
        QWidget* const areas[] = {viewport(), header()->viewport()};
        for (QWidget* w : areas)
            w->setAttribute(Qt::WA_UpdatesDisabled, true);
        QTreeView::doItemsLayout();
        for (QWidget* w : areas)
            w->setAttribute(Qt::WA_UpdatesDisabled, false);
    }

    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) override
    {
        if (topLeft == bottomRight || !topLeft.isValid() || topLeft.parent() != bottomRight.parent()) {
            QTreeView::dataChanged(topLeft, bottomRight, roles);
            return;
        }
        for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
            for (int column = topLeft.column(); column <= bottomRight.column(); ++column) {
                const QModelIndex cell = model()->index(row, column, topLeft.parent());
                QTreeView::dataChanged(cell, cell, roles);
            }
    }

private:
    bool FQuietLayout = false;
};

// Measures a cell once for its text, image and font: the view measures its first row again for every
// layout, that is for every added row.
class TProgressDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (option.font != FFont || FSizes.size() >= 64) {
            FSizes.clear();
            FFont = option.font;
        }
        const TKey key {index.column(), index.data(TProgressListModel::StateImageRole).toInt(),
                        index.data().toString()};
        const auto known = FSizes.constFind(key);
        if (known != FSizes.cend())
            return *known;
        return *FSizes.insert(key, QStyledItemDelegate::sizeHint(option, index));
    }

private:
    struct TKey {
        int Column, Image;
        QString Text;
        bool operator==(const TKey&) const = default;
        friend size_t qHash(const TKey& k, size_t seed = 0) { return qHashMulti(seed, k.Column, k.Image, k.Text); }
    };
    mutable QFont FFont;
    mutable QHash<TKey, QSize> FSizes;
};

// Measures itself once for its captions, font and style: the list asks for its size at every layout,
// that is for every added row, and the base header measures every caption again each time.
class TProgressHeader : public QHeaderView {
public:
    TProgressHeader() : QHeaderView(Qt::Horizontal)
    {
        // As the tree view's own header.
        setSectionsMovable(true);
        setStretchLastSection(true);
        setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        connect(this, &QHeaderView::sectionCountChanged, this, [this] { FHint = {}; });
    }
    void setModel(QAbstractItemModel* model) override
    {
        if (QAbstractItemModel* old = this->model())
            disconnect(old, &QAbstractItemModel::headerDataChanged, this, nullptr);
        QHeaderView::setModel(model);
        FHint = {};
        if (model)
            connect(model, &QAbstractItemModel::headerDataChanged, this, [this] { FHint = {}; });
    }
    QSize sizeHint() const override
    {
        if (!FHint.isValid())
            FHint = QHeaderView::sizeHint();
        return FHint;
    }

protected:
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            FHint = {};
        QHeaderView::changeEvent(event);
    }

private:
    mutable QSize FHint;
};

// The overall bar keeps its groove as a picture: the groove does not change with the value, and the
// style draws its long hairlines a pixel at a time, most of the cost of each repaint.
class TOverallProgressBar : public QProgressBar {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QStyleOptionProgressBar option;
        initStyleOption(&option);
        QStylePainter painter(this);
        QStyleOptionProgressBar part = option;
        part.rect = style()->subElementRect(QStyle::SE_ProgressBarGroove, &option, this);
        const qreal ratio = devicePixelRatioF();
        const TGrooveKey key {part.rect.size(), ratio, int(option.state), option.palette.cacheKey(), style()};
        if (key != FGrooveKey) {
            FGroove = QPixmap((QSizeF(part.rect.size()) * ratio).toSize());
            FGroove.setDevicePixelRatio(ratio);
            FGroove.fill(Qt::transparent);
            QPainter groove(&FGroove);
            QStyleOptionProgressBar at = part;
            at.rect.moveTo(0, 0);
            style()->drawControl(QStyle::CE_ProgressBarGroove, &at, &groove, this);
            FGrooveKey = key;
        }
        painter.drawPixmap(part.rect.topLeft(), FGroove);
        // The rest as the style draws a whole bar.
        part.rect = style()->subElementRect(QStyle::SE_ProgressBarContents, &option, this);
        painter.drawControl(QStyle::CE_ProgressBarContents, part);
        if (option.textVisible) {
            part.rect = style()->subElementRect(QStyle::SE_ProgressBarLabel, &option, this);
            painter.drawControl(QStyle::CE_ProgressBarLabel, part);
        }
    }

private:
    struct TGrooveKey {
        QSize Size;
        qreal Ratio = 0;
        int State = 0;
        qint64 Palette = 0;
        const QStyle* Style = nullptr;
        bool operator==(const TGrooveKey&) const = default;
    };
    TGrooveKey FGrooveKey;
    QPixmap FGroove;
};

// Sets a figure (digits and separators) on a label that keeps one size while the longest text it is
// to show keeps its length, sized for the widest digits: changing its text then costs no new layout
// of the window, and the bar beside it keeps its width through the batch.
void SetFigure(QLabel* label, const QString& text, const QString& longest = {})
{
    static const char* const kSizedLength = "durivoFigureLength";
    const QString& sizing = longest.size() > text.size() ? longest : text;
    if (label->minimumSize() != label->maximumSize() || label->property(kSizedLength).toInt() != sizing.size()) {
        const QFontMetrics metrics(label->font());
        QChar widest = u'0';
        for (char16_t digit = u'1'; digit <= u'9'; ++digit)
            if (metrics.horizontalAdvance(QChar(digit)) > metrics.horizontalAdvance(widest))
                widest = QChar(digit);
        QString sample = sizing;
        for (QChar& c : sample)
            if (c.isDigit())
                c = widest;
        label->setText(sample);
        label->setFixedSize(label->sizeHint());
        label->setProperty(kSizedLength, int(sizing.size()));
    }
    label->setText(text);
}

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

// Made at first use, as images of the list's icon size: a style icon is read from its image files
// each time it is asked for, and is drawn a little differently the first times it is painted.
QIcon TStateIcons::Icon(int state) const
{
    QStyle::StandardPixmap kind;
    switch (state) {
    // The media signs are drawn in the list's text colour when painted (the style's are black on any palette);
    // the others are the style's coloured pictures.
    case TProgressListModel::siRunning:
    case TProgressListModel::siWaiting:
    case TProgressListModel::siStopped:
        if (FIcons[state].isNull()) {
            const int extent = QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize);
            const TDrawnIcon sign = state == TProgressListModel::siRunning   ? TDrawnIcon::Play
                                    : state == TProgressListModel::siWaiting ? TDrawnIcon::Pause
                                                                             : TDrawnIcon::Stop;
            FIcons[state] = DrawnIcon(sign, QSize(extent, extent));
        }
        return FIcons[state];
    case TProgressListModel::siDone: kind = QStyle::SP_DialogApplyButton; break;
    case TProgressListModel::siFailed: kind = QStyle::SP_MessageBoxCritical; break;
    default: return {};
    }
    if (FIcons[state].isNull()) {
        QStyle* style = QApplication::style();
        const int extent = style->pixelMetric(QStyle::PM_SmallIconSize);
        // Square, so that every row's text starts at the same place (a style image may be a pixel narrower).
        const QPixmap source = style->standardIcon(kind).pixmap(extent);
        const qreal ratio = source.devicePixelRatio();
        QPixmap square(QSize(extent, extent) * ratio);
        square.setDevicePixelRatio(ratio);
        square.fill(Qt::transparent);
        const QSize size = source.deviceIndependentSize().toSize();
        QPainter(&square).drawPixmap((extent - size.width()) / 2, (extent - size.height()) / 2, source);
        FIcons[state] = QIcon(square);
    }
    return FIcons[state];
}

TConversionView::TConversionView(TProgressListModel* rows, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ConvertingPanel"));
    auto* icons = new TProgressIconModel(this);
    icons->setSourceModel(rows);
    FProgressList = Named(new TProgressTreeView, "ProgressList");
    FProgressList->setAccessibleName(QStringLiteral("Conversion progress"));
    FProgressList->setHeader(new TProgressHeader);
    FProgressList->setModel(icons);
    FProgressList->setItemDelegate(new TProgressDelegate(FProgressList));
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

    FTotalProgress = Named(new TOverallProgressBar, "TotalProgress");
    FTotalProgress->setRange(0, 100);
    FTotalProgress->setValue(0);
    FFiguresTimer = new QTimer(this);
    FFiguresTimer->setSingleShot(true);
    FFiguresTimer->setInterval(FiguresIntervalMs);
    connect(FFiguresTimer, &QTimer::timeout, this, [this] {
        if (FTotalProgress->value() != FDone) {
            ShowFigures();
            FFiguresTimer->start();
        }
    });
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
    FDone = 0;
    FFiguresTimer->stop();
    FTotalProgress->setRange(0, qMax(0, totalJobs));
    ShowFigures();
    SetElapsed(0);
}

void TConversionView::SetDone(int done)
{
    const int value = qMin(done, FTotalProgress->maximum());
    if (value < FTotalProgress->minimum() || value == FDone)
        return;
    FDone = value;
    // The first change shows at once, later ones at most once an interval (jobs of short files end
    // several times a second), the last at once.
    if (FDone == FTotalProgress->maximum() || !FFiguresTimer->isActive()) {
        ShowFigures();
        FFiguresTimer->start();
    }
}

void TConversionView::ShowFigures()
{
    // The bar would repaint itself at once, a paint pass of its own; it joins the window's next one.
    FTotalProgress->setUpdatesEnabled(false);
    FTotalProgress->setValue(FDone);
    FTotalProgress->setUpdatesEnabled(true);
    SetFigure(FProgressLabel, QStringLiteral("%1/%2").arg(FDone).arg(FTotal), QStringLiteral("%1/%1").arg(FTotal));
}

int TConversionView::Done() const
{
    return FDone;
}

int TConversionView::Total() const
{
    return FTotalProgress->maximum();
}

void TConversionView::SetElapsed(int seconds)
{
    SetFigure(FTimeLabel, IntegerToTime(seconds));
}

void TConversionView::Reset()
{
    FFiguresTimer->stop();
    FDone = 0;
    FTotalProgress->setValue(0);
    SetFigure(FProgressLabel, QStringLiteral("0/0"));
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
