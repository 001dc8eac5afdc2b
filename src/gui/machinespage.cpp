/*
 * Keeps the list of remote machines as a text file, lets the user edit it and tests the machines
 * in it. The constructor loads the file into the edit box and remembers that text in FSaved, which
 * Save compares against to skip needless writes. A test parses the text as it stands in the box,
 * saved or not, and adds one result row per login. TMachineCheck then reports by index, and
 * ShowState fills the row at that index.
 */
#include "machinespage.h"

#include "gui/controls.h"

#include "core/engine/machinecheck.h"

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace durivo {

// An empty folder gives an empty path instead of a bare "machines.txt" in the current directory;
// Save takes an empty path to mean that nothing is to be stored.
QString MachineListFile(const QString& appDataFolder)
{
    return appDataFolder.isEmpty() ? QString() : appDataFolder + QStringLiteral("machines.txt");
}

QString ReadMachineList(const QString& path)
{
    QFile file(path);
    // A missing file and an unreadable one both give an empty text, so a first start needs no
    // special case.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

bool WriteMachineList(const QString& path, const QString& text, QString* error)
{
    // QSaveFile writes to a temporary file and replaces the old list only in commit(), so a failed
    // write leaves the previous list intact.
    QSaveFile file(path);
    QByteArray data = text.toUtf8();
    // Ends the last line: "a\nb" is stored as "a\nb\n", while an empty list stays a file of zero
    // bytes.
    if (!data.isEmpty() && !data.endsWith('\n'))
        data += '\n';
    if (file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit())
        return true;
    *error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
    return false;
}

TMachinesPage::TMachinesPage(QString listFile, QWidget* parent)
    : QWidget(parent)
    , FListFile(std::move(listFile))
{
    auto* intro = new QLabel(QStringLiteral(
        "One SSH login a line, as GNU parallel reads them (\"user@host\", \"2/host\" for two files at once, "
        "\":\" for this computer). When the list is not empty, Start converts the files on these machines: "
        "each needs SSH access without a password prompt, durivo-cli and the same tools."));
    intro->setWordWrap(true);
    FLoginsEdit = Named(new QPlainTextEdit, "MachinesEdit");
    FLoginsEdit->setAccessibleName(QStringLiteral("Other machines"));
    FLoginsEdit->setPlaceholderText(QStringLiteral(":\nuser@studio-pc"));
    FLoginsEdit->setTabChangesFocus(true);
    FTestBtn = Button(QStringLiteral("Test"), "TestMachinesBtn",
                      QStringLiteral("Ask each machine whether it answers and runs durivo-cli"));
    FResults = ReportList("MachineResults", {QStringLiteral("Machine"), QStringLiteral("Result")}, {160, 300});
    FResults->setAccessibleName(QStringLiteral("Test results"));
    FResults->header()->setStretchLastSection(true);
    connect(FTestBtn, &QPushButton::clicked, this, &TMachinesPage::TestBtnClick);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(FLoginsEdit, 2);
    layout->addLayout(LeftRow({FTestBtn}));
    layout->addWidget(FResults, 1);

    // FSaved must hold what was loaded, or the first Save would rewrite an untouched list.
    FSaved = ReadMachineList(FListFile);
    FLoginsEdit->setPlainText(FSaved);
}

// Defined here because the header only forward-declares TMachineCheck, and unique_ptr needs the
// complete type to delete it.
TMachinesPage::~TMachinesPage() = default;

QString TMachinesPage::Text() const
{
    return FLoginsEdit->toPlainText();
}

void TMachinesPage::SetText(const QString& text)
{
    FLoginsEdit->setPlainText(text);
}

bool TMachinesPage::Save(QString* error)
{
    const QString text = Text();
    if (text == FSaved || FListFile.isEmpty())
        return true;
    // On failure FSaved keeps its old value, so the next Save tries again.
    if (!WriteMachineList(FListFile, text, error))
        return false;
    FSaved = text;
    return true;
}

bool TMachinesPage::IsTesting() const
{
    return FCheck && FCheck->IsRunning();
}

void TMachinesPage::TestBtnClick()
{
    // Replacing FCheck below would destroy a check still at work.
    if (IsTesting())
        return;
    const QList<TMachineLogin> logins = ParseMachineLogins(Text());
    FResults->clear();
    if (logins.isEmpty()) {
        auto* row = new QTreeWidgetItem(FResults, {QString(), QStringLiteral("The list names no machine.")});
        row->setFirstColumnSpanned(true);
        return;
    }
    // Rows are added in the order of logins, since ShowState finds a row by the login's index.
    for (const TMachineLogin& login : logins)
        new QTreeWidgetItem(FResults, {login.IsLocal() ? QStringLiteral("this computer") : login.Host,
                                       QStringLiteral("asking...")});
    FCheck = std::make_unique<TMachineCheck>();
    connect(FCheck.get(), &TMachineCheck::Checked, this,
            [this](int index, const TMachineState& state) { ShowState(index, state); });
    connect(FCheck.get(), &TMachineCheck::Finished, this, [this] { FTestBtn->setEnabled(true); });
    FTestBtn->setEnabled(false);
    FCheck->Start(logins);
}

void TMachinesPage::ShowState(int index, const TMachineState& state)
{
    QTreeWidgetItem* row = FResults->topLevelItem(index);
    // There may be no row for the index, in which case the report is dropped.
    if (!row)
        return;
    row->setText(1, state.Usable() ? QStringLiteral("works, durivo-cli ") + state.Version : state.Reason);
    row->setToolTip(1, row->text(1));
}

} // namespace durivo
