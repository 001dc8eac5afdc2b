#pragma once
#include <QString>
#include <QStringList>
#include <QWidget>

class QPushButton;
class QTreeWidget;

namespace durivo {

// "Properties": the media-information report of one file as Field/Value rows, with "Save" and
// "Close". Window-modal to the main window while it is shown; closing empties it.
class TInfoForm : public QWidget {
    Q_OBJECT
public:
    explicit TInfoForm(QWidget* mainWindow);

    // Reads the report of a file, fills the rows and shows the window.
    void ShowInfo(const QString& fileName);
    // Fills the rows from a report text (what ShowInfo does after reading it).
    void SetReport(const QString& fileName, const QString& report);

    const QStringList& ReportLines() const { return FLines; }
    const QString& FileName() const { return FFileName; }
    QTreeWidget* InfoList() const { return FInfoList; }
    QPushButton* SaveBtn() const { return FSaveBtn; }
    QPushButton* CloseBtn() const { return FCloseBtn; }

    // The name the save dialog offers: the source's name with " properties.txt", in its folder.
    QString DefaultSaveName() const;
    // Writes the report lines as UTF-8 text; an "Error" box tells why when it cannot.
    bool SaveReport(const QString& target);
    // "Save": asks for the name, then SaveReport.
    void SaveBtnClick();

signals:
    void Closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FitFieldColumn();

    QString FFileName;
    QStringList FLines;
    QTreeWidget* FInfoList = nullptr;
    QPushButton* FSaveBtn = nullptr;
    QPushButton* FCloseBtn = nullptr;
    bool FPlaced = false;
    int FRequest = 0; // the last ShowInfo; an older report that arrives later is dropped
};

} // namespace durivo
