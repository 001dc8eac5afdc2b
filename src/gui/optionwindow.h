#pragma once
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace durivo {

// An option window over the main window (Profile Editor, Settings, Filters, Codec Options): a dialog-style
// child centred on its parent the first time it shows, with Closed once it has closed.
class TOptionWindow : public QWidget {
    Q_OBJECT
public:
    explicit TOptionWindow(QWidget* parent = nullptr);

signals:
    // The window was closed (after OnClose).
    void Closed();

protected:
    // Every showing, before the first placement.
    virtual void BeforeShow() {}
    // The first showing: the window goes over the centre of its parent.
    virtual void PlaceFirstTime() { CentreOnParent(); }
    // Asked before closing; false keeps the window open.
    virtual bool CloseQuery() { return true; }
    // The window closes (saving its values, say).
    virtual void OnClose() {}
    void CentreOnParent();

    void showEvent(QShowEvent* event) final;
    void closeEvent(QCloseEvent* event) final;

private:
    bool FPlaced = false;
};

// The controls of the option windows, with their object names.
QCheckBox* OptionCheck(const QString& text, const char* name, bool checked = false);
QCheckBox* OptionCheck(const QString& text, const char* name, const QString& hint);
// items with `index` selected; an editable one takes typed values (never added to its items) and has
// room for one.
QComboBox* OptionCombo(const char* name, const QStringList& items, int index, bool editable = false);
QLineEdit* OptionEdit(const char* name, bool readOnly = false);

} // namespace durivo
