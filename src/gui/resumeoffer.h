#pragma once
// At start: an interrupted batch of this user (a conversion, a DVD rip, a download run) is offered for a
// resume. Only one window claims it; the question never blocks the window.
#include "core/engine/batchjournal.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QWidget;

namespace durivo {

class TResumeOffer : public QObject {
    Q_OBJECT
public:
    // Runs the claimed batch on (its page restores the list and starts what is not done).
    using TResume = std::function<void(std::unique_ptr<TBatchJournal>, const TJournalRecord&)>;

    TResumeOffer(QWidget* window, const QString& journalFolder, QObject* parent = nullptr);
    ~TResumeOffer() override;
    void SetResume(TJournalKind kind, TResume resume);

    // Claims the newest interrupted batch and asks; false when there is none (or another window has it).
    bool Offer();
    // The open question; none when nothing is asked.
    QMessageBox* Question() const { return FQuestion; }

signals:
    // The user answered: resumed, or the journal was set aside.
    void Answered(bool resumed);

private:
    void Answer(bool yes);

    QWidget* FWindow;
    QString FFolder;
    std::unique_ptr<TBatchJournal> FJournal;
    TJournalRecord FRecord;
    QPointer<QMessageBox> FQuestion;
    TResume FResume[3];
};

} // namespace durivo
