#pragma once
#include <QWidget>

class QLabel;
class QPushButton;

namespace durivo {

// "Please wait" while files are added: a status line and "Abort". Closing it puts the label back
// and enables the main window again.
class TAddForm : public QWidget {
    Q_OBJECT
public:
    static constexpr char kInitialStatus[] = "Adding files, please wait...";

    explicit TAddForm(QWidget* mainWindow, QWidget* parent = nullptr);

    QLabel* StatusLabel() const { return FStatusLabel; }
    QPushButton* AbortBtn() const { return FAbortBtn; }

signals:
    // "Abort" pressed; the main window stops the search or the add loop.
    void AbortRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* FMainWindow;
    QLabel* FStatusLabel;
    QPushButton* FAbortBtn;
};

} // namespace durivo
