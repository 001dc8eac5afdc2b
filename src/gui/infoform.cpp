/*
 * Shows the media report of one file in a two-column list and saves it as text. ShowInfo reads the
 * report on a worker thread; back on the window's thread, SetReport keeps the plain lines in
 * FLines for saving and fills the list with the parsed rows. FRequest ties a finished read to the
 * latest request. Closing empties the list, the lines and the file name before Closed is emitted.
 */
#include "infoform.h"

#include "messages.h"
#include "shellservices.h"

#include "core/media/mediainfoqueries.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QPushButton>
#include <QSaveFile>
#include <QShortcut>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace durivo {

TInfoForm::TInfoForm(QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Dialog)
{
    setObjectName(QStringLiteral("InfoForm"));
    setWindowTitle(QStringLiteral("Properties"));
    setWindowModality(Qt::WindowModal);

    FInfoList = new QTreeWidget;
    FInfoList->setObjectName(QStringLiteral("InfoList"));
    FInfoList->setAccessibleName(QStringLiteral("Properties"));
    FInfoList->setColumnCount(2);
    FInfoList->setHeaderLabels({QStringLiteral("Field"), QStringLiteral("Value")});
    FInfoList->setRootIsDecorated(false);
    FInfoList->setUniformRowHeights(true);
    FInfoList->setAllColumnsShowFocus(true);
    FInfoList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FInfoList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // "Value" takes what "Field" leaves of the width.
    FInfoList->header()->setStretchLastSection(true);
    FInfoList->header()->setSectionsMovable(false);

    FSaveBtn = new QPushButton(QStringLiteral("Save"));
    FSaveBtn->setObjectName(QStringLiteral("SaveBtn"));
    FCloseBtn = new QPushButton(QStringLiteral("Close"));
    FCloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    connect(FSaveBtn, &QPushButton::clicked, this, &TInfoForm::SaveBtnClick);
    connect(FCloseBtn, &QPushButton::clicked, this, &QWidget::close);
    // A plain QWidget, unlike a QDialog, does not close on Escape, so a shortcut does it.
    new QShortcut(QKeySequence::Cancel, this, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FSaveBtn);
    buttons->addWidget(FCloseBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FInfoList, 1);
    layout->addLayout(buttons);

    resize(640, 600);
    SetFont(this, SystemHintFontName());
}

void TInfoForm::ShowInfo(const QString& fileName)
{
    // Reading a large file, or one on a slow disk, takes a while: read it on a thread of its own. The
    // window shows the report once it is there; a newer request replaces an older one still being read.
    const int request = ++FRequest;
    // Shared by the worker and the handler below, so the text lives until both are done. The
    // worker writes it before finished is emitted and the handler reads it afterwards, so no lock
    // is needed.
    auto report = std::make_shared<QString>();
    QThread* reader = QThread::create([fileName, report] { *report = MediaInfoReport(fileName); });
    connect(reader, &QThread::finished, reader, &QObject::deleteLater);
    // With this as the context the handler runs on the window's thread, and it is dropped if the
    // window is gone. Example: request 1 is still reading when request 2 starts; FRequest is then
    // 2, so the result of 1 is ignored.
    connect(reader, &QThread::finished, this, [this, request, fileName, report] {
        if (request != FRequest)
            return;
        SetReport(fileName, *report);
        show();
        raise();
        activateWindow();
    });
    reader->start();
}

void TInfoForm::SetReport(const QString& fileName, const QString& report)
{
    FFileName = fileName;
    FLines.clear();
    // Handles both kinds of line end: "a\r\n\r\n" splits into "a\r", "\r" and "", loses the
    // carriage returns, and the loop below trims it to the single line "a".
    for (QString line : report.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        FLines << line;
    }
    // A report ends with a line break: no empty last line of its own.
    while (!FLines.isEmpty() && FLines.last().isEmpty())
        FLines.removeLast();

    FInfoList->clear();
    QList<QTreeWidgetItem*> rows;
    // The rows come from the whole report text, not from FLines, so what is saved does not depend
    // on how the rows were parsed.
    for (const auto& [field, value] : MediaInfoReportRows(report)) {
        auto* row = new QTreeWidgetItem(QStringList{field, value});
        row->setToolTip(1, value.trimmed()); // long values (names, ids) are cut by the column
        rows << row;
    }
    // The list takes ownership of the rows; adding them in one call spares it an update for each
    // row.
    FInfoList->addTopLevelItems(rows);
    FitFieldColumn();
}

void TInfoForm::FitFieldColumn()
{
    FInfoList->resizeColumnToContents(0);
    // The field column may take at most half the view: with 600 pixels it stops at 300. A width of
    // zero or less sets no limit.
    const int most = FInfoList->viewport()->width() / 2;
    if (most > 0 && FInfoList->columnWidth(0) > most)
        FInfoList->setColumnWidth(0, most);
}

QString TInfoForm::DefaultSaveName() const
{
    const QFileInfo source(FFileName);
    // Only the last suffix goes: "movie.part1.mkv" gives "movie.part1 properties.txt".
    return source.absoluteDir().filePath(source.completeBaseName() + QStringLiteral(" properties.txt"));
}

bool TInfoForm::SaveReport(const QString& target)
{
    QSaveFile file(target);
    QByteArray text;
    for (const QString& line : std::as_const(FLines))
        text += line.toUtf8() + '\n';
    // The order matters: QSaveFile writes to a temporary file and puts it in place of the target
    // only in commit. A failed open, a short write or a failed commit therefore leaves an existing
    // target as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        ShowMessage(this, QStringLiteral("Error"),
                    QStringLiteral("Cannot save %1: %2").arg(QDir::toNativeSeparators(target), file.errorString()),
                    QMessageBox::Critical);
        return false;
    }
    return true;
}

void TInfoForm::SaveBtnClick()
{
    QFileDialog dialog(this, QStringLiteral("Save"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("Text Files (*.txt)"));
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    // The name carries its folder, so the dialog opens beside the source file.
    dialog.selectFile(DefaultSaveName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    SaveReport(dialog.selectedFiles().constFirst());
}

void TInfoForm::showEvent(QShowEvent* event)
{
    // Centres on the main window at the first showing only; after that the window stays where the
    // user moved it.
    if (!FPlaced) {
        FPlaced = true;
        if (QWidget* owner = parentWidget()) {
            const QRect area = owner->window()->frameGeometry();
            QRect r(QPoint(), frameGeometry().size());
            r.moveCenter(area.center());
            move(r.topLeft());
        }
    }
    QWidget::showEvent(event);
    // Fitted again here because the view may not have had its final width when SetReport filled
    // it.
    FitFieldColumn();
}

void TInfoForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FitFieldColumn();
}

void TInfoForm::closeEvent(QCloseEvent* event)
{
    FInfoList->clear();
    FLines.clear();
    FFileName.clear();
    event->accept();
    // Emitted last, so a listener finds the window already emptied.
    emit Closed();
}

} // namespace durivo
