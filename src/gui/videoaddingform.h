#pragma once
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace durivo {

// Borderless "Please wait..." shown while links are inspected: a text, a bar and "Abort".
// Closing it enables the main window again.
class TVideoAddingForm : public QWidget {
    Q_OBJECT
public:
    explicit TVideoAddingForm(QWidget* mainWindow, QWidget* parent = nullptr);

    QLabel* InfoLabel() const { return FInfoLabel; }
    QProgressBar* VideoAddBar() const { return FVideoAddBar; }
    QPushButton* AbortBtn() const { return FAbortBtn; }
    // Marquee (busy) or normal 0..100 style of VideoAddBar.
    void SetMarquee(bool marquee);
    bool IsMarquee() const;

signals:
    // "Abort" pressed; the main window sets its stop-adding-links flag.
    void AbortRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* FMainWindow;
    QLabel* FInfoLabel;
    QProgressBar* FVideoAddBar;
    QPushButton* FAbortBtn;
};

} // namespace durivo
