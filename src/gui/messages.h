#pragma once
#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

namespace durivo {

// Every message box of the program goes through here so tests can record them instead of blocking.
// Captions: "Error", "Warning", "Confirm", "Info", "Fatal Error".
struct TMessageRecord {
    QString Caption;
    QString Text;
    QMessageBox::Icon Icon;
};

// Shows a box and returns the button pressed.
QMessageBox::StandardButton ShowMessage(QWidget* parent, const QString& caption, const QString& text,
                                        QMessageBox::Icon icon,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// Tests install a handler that answers in place of the user; nullptr restores real boxes.
using TMessageHandler = std::function<QMessageBox::StandardButton(const TMessageRecord&)>;
void SetMessageHandler(TMessageHandler handler);

} // namespace durivo
