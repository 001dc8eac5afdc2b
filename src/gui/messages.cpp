/*
 * Shows a modal message box, or passes it to an installed handler.
 */
#include "messages.h"

namespace durivo {

namespace {
TMessageHandler& Handler()
{
    // Built on first use, so calls during static initialisation find it ready.
    static TMessageHandler h;
    return h;
}
} // namespace

QMessageBox::StandardButton ShowMessage(QWidget* parent, const QString& caption, const QString& text,
                                        QMessageBox::Icon icon, QMessageBox::StandardButtons buttons)
{
    if (Handler())
        return Handler()({caption, text, icon});
    // Blocks in its own event loop until answered.
    QMessageBox box(icon, caption, text, buttons, parent);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void SetMessageHandler(TMessageHandler handler)
{
    Handler() = std::move(handler);
}

} // namespace durivo
