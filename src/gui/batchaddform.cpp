/*
 * Collects a block of links in a modal dialog and hands them on by signal. Open sets the kind of
 * link and starts with empty text; the OK button runs accept, which either complains and stays
 * open or closes the dialog and emits BatchAdd.
 */
#include "batchaddform.h"

#include "controls.h"
#include "messages.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace durivo {

TBatchAddForm::TBatchAddForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("BatchAddForm"));
    setWindowTitle(QStringLiteral("Batch add"));
    setModal(true);
    FLinksList = Named(new QPlainTextEdit, "LinksList");
    FLinksList->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    FOkBtn = Named(buttons->button(QDialogButtonBox::Ok), "OkBtn");
    Named(buttons->button(QDialogButtonBox::Cancel), "CancelBtn");
    connect(buttons, &QDialogButtonBox::accepted, this, &TBatchAddForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TBatchAddForm::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Caption(QStringLiteral("One link per line:"), FLinksList));
    layout->addWidget(FLinksList, 1);
    layout->addWidget(buttons);
    resize(520, 320);
}

void TBatchAddForm::Open(TMode mode)
{
    FMode = mode;
    FLinksList->clear();
    show();
    raise();
    activateWindow();
    FLinksList->setFocus();
}

void TBatchAddForm::accept()
{
    const QStringList lines = FLinksList->toPlainText().split(u'\n');
    bool any = false;
    // One line with more than white space is enough to go on; nothing checks that it is a link.
    for (const QString& line : lines)
        any = any || !line.trimmed().isEmpty();
    if (!any) {
        ShowMessage(this, QStringLiteral("Error"), QStringLiteral("You need to add links to proceed."),
                    QMessageBox::Critical);
        FLinksList->setFocus();
        return;
    }
    // The dialog closes before the signal goes out, so a directly connected slot runs with it
    // already hidden. The lines go out unfiltered: "a", an empty line and "b" arrive as three
    // entries.
    QDialog::accept();
    emit BatchAdd(lines, FMode == singlelink);
}

} // namespace durivo
