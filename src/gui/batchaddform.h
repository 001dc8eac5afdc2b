#pragma once
#include <QDialog>
#include <QStringList>

class QPlainTextEdit;
class QPushButton;

namespace durivo {

// "Batch add": links (or playlists), one a line. "OK" without a link says so and stays open.
class TBatchAddForm : public QDialog {
    Q_OBJECT
public:
    enum TMode { singlelink, playlist };

    explicit TBatchAddForm(QWidget* parent = nullptr);

    // Empties the list and shows the window for links of this kind; the window below is blocked meanwhile.
    void Open(TMode mode);
    TMode PMode() const { return FMode; }
    QPlainTextEdit* LinksList() const { return FLinksList; }
    QPushButton* OkBtn() const { return FOkBtn; }

    void accept() override;

signals:
    // "OK" with links: the lines as typed, and whether they are single links.
    void BatchAdd(const QStringList& links, bool singleLink);

private:
    QPlainTextEdit* FLinksList;
    QPushButton* FOkBtn;
    TMode FMode = singlelink;
};

} // namespace durivo
