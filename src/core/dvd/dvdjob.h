#pragma once
// One queued DVD rip: its steps (console commands run one after the other), what they leave behind
// and what must exist when the job is over.
#include "core/engine/job.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace durivo {

// A rip's console command (a pass, an extraction, a mux, a rename).
using TDVDStep = TJob;

struct TDVDJob {
    QList<TDVDStep> Steps;
    QStringList TempFiles;       // deleted when the job is over (done, failed or stopped)
    // The final names. The steps write each under UnfinishedName(name); it must exist, hold data and last
    // about the title's length there before it moves to the name (or a free name beside it).
    QStringList FilesToCheck;
    QStringList OutputFiles;     // every name the job writes to the output folder (final and passing)
    QStringList CommandLogLines; // for the DVD command log, written when the job is queued
    QString Caption;             // the job list's "Job" text
    QString DVDFolder;
    int TitleNumber = 0;
    int TitleSeconds = 0;        // length of what is ripped (the title or its chosen chapters); 0 when unknown
    bool PartOfTitle = false;    // only some chapters are ripped: MEncoder's percentage is of the whole title
    QJsonObject Request;         // the choices that build the job again (DVDJobRequestToJson)
    QString Settings;            // the options it was built with, as ini text
};

} // namespace durivo
