/*
 * Turns a run's environment and the DVD choices into one rip job. The choices are checked first,
 * and the job is built only when they are not refused, with the output files of the queued jobs
 * passed along as names already taken.
 */
#include "dvdsetup.h"

#include "core/app/runenvironment.h"

#include <QThread>

namespace durivo {

TDVDEnvironment MakeDVDEnvironment(const TRunEnvironment& env)
{
    TDVDEnvironment dvd;
    dvd.AppDataFolder = env.Folders.AppDataFolder;
    // The slash is added only when it is missing: "/tmp/a" and "/tmp/a/" both become "/tmp/a/".
    dvd.TempFolder = env.RunTempFolder.endsWith(u'/') ? env.RunTempFolder : env.RunTempFolder + u'/';
    dvd.ProcessorCount = QThread::idealThreadCount();
    dvd.Tools = env.BatchTools();
    return dvd;
}

TDVDJobSetup SetUpDVDJob(const TOptionsSnapshot& options, const TDVDRipChoices& choices, const TRunEnvironment& env,
                         const QList<TDVDJob>& queued, int serial)
{
    TDVDJobSetup setup;
    setup.Refusal = CheckDVDRip(options, choices);
    if (setup.Refusal.Refused())
        return setup;
    QSet<QString> taken;
    for (const TDVDJob& job : queued)
        for (const QString& file : job.OutputFiles)
            taken.insert(file);
    setup.Job = BuildDVDJob(options, choices, MakeDVDEnvironment(env), taken, serial);
    return setup;
}

} // namespace durivo
