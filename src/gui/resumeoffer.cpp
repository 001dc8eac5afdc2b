/*
 * Claims an interrupted batch, asks whether to resume it, and hands its journal to the handler set
 * for that kind, or sets it aside. Handlers must be in place before the answer comes.
 */
#include "resumeoffer.h"

#include "core/engine/resumeplan.h"

#include <QMessageBox>

namespace durivo {

TResumeOffer::TResumeOffer(QWidget* window, const QString& journalFolder, QObject* parent)
    : QObject(parent)
    , FWindow(window)
    , FFolder(journalFolder)
{
}

// The box is a child of the window, not of this object, so it has to be deleted here.
TResumeOffer::~TResumeOffer()
{
    delete FQuestion;
}

void TResumeOffer::SetResume(TJournalKind kind, TResume resume)
{
    // The kind is the array index, so its value must stay below 3.
    FResume[int(kind)] = std::move(resume);
}

bool TResumeOffer::Offer()
{
    if (FQuestion)
        return true;
    auto journal = std::make_unique<TBatchJournal>();
    TJournalRecord record;
    if (!ClaimNewestInterrupted(FFolder, journal.get(), &record))
        return false;
    FJournal = std::move(journal);
    FRecord = record;
    FQuestion = new QMessageBox(QMessageBox::Question, QStringLiteral("Interrupted batch"),
                                InterruptedBatchQuestion(record, record.NotDone()), QMessageBox::Yes | QMessageBox::No,
                                FWindow);
    FQuestion->setObjectName(QStringLiteral("ResumeQuestion"));
    // Closing deletes the box, which empties FQuestion and lets Offer ask again.
    FQuestion->setAttribute(Qt::WA_DeleteOnClose);
    connect(FQuestion, &QMessageBox::finished, this,
            [this](int) { Answer(FQuestion && FQuestion->clickedButton() == FQuestion->button(QMessageBox::Yes)); });
    FQuestion->open();
    return true;
}

void TResumeOffer::Answer(bool yes)
{
    if (!FJournal)
        return;
    const TResume& resume = FResume[int(FRecord.Kind)];
    if (yes && resume) {
        // Ownership of the journal passes to the handler.
        resume(std::move(FJournal), FRecord);
    } else {
        // Out of the way of later starts; the file stays for a look.
        const QString path = FJournal->Path();
        // The path is read first, and the journal released before its file is set aside.
        FJournal->Release();
        SetJournalAside(path);
    }
    FJournal.reset();
    emit Answered(yes && resume);
}

} // namespace durivo
