#pragma once
// The "Other machines" page of the Settings window: the SSH logins a conversion batch runs on (one a
// line, kept in machines.txt beside the settings) and a "Test" that asks each whether it answers and
// has a working durivo-cli.
#include <QWidget>

#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace durivo {

class TMachineCheck;
struct TMachineState;

// The file of the window's machine list in appDataFolder (ends in "/").
QString MachineListFile(const QString& appDataFolder);
// The list's text; empty when there is none.
QString ReadMachineList(const QString& path);
// Writes the text (replacing the file as a whole); false with the reason.
bool WriteMachineList(const QString& path, const QString& text, QString* error);

class TMachinesPage : public QWidget {
    Q_OBJECT
public:
    explicit TMachinesPage(QString listFile, QWidget* parent = nullptr);
    ~TMachinesPage() override;

    QString Text() const;
    void SetText(const QString& text);
    // Writes the list when it changed since it was read or written; false with the reason.
    bool Save(QString* error);
    // Asks every machine of the list; the results fill the list below as they come.
    void TestBtnClick();
    bool IsTesting() const;

    QPlainTextEdit* LoginsEdit() const { return FLoginsEdit; }
    QPushButton* TestButton() const { return FTestBtn; }
    QTreeWidget* Results() const { return FResults; }

private:
    void ShowState(int index, const TMachineState& state);

    QString FListFile;
    QString FSaved;
    QPlainTextEdit* FLoginsEdit = nullptr;
    QPushButton* FTestBtn = nullptr;
    QTreeWidget* FResults = nullptr;
    std::unique_ptr<TMachineCheck> FCheck;
};

} // namespace durivo
