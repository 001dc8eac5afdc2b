#pragma once
// A rip job made ready from a run's environment and the DVD choices, as the DVD page and durivo-cli
// queue it.
#include "dvdcommandline.h"

#include <QList>

namespace durivo {

struct TRunEnvironment;

// The environment's folders, tools and processor count for the rip's command lines.
TDVDEnvironment MakeDVDEnvironment(const TRunEnvironment& env);

// The checks, then the job. Its output names keep clear of what the queued jobs write.
struct TDVDJobSetup {
    TDVDRefusal Refusal; // when refused there is no job
    TDVDJob Job;
};
TDVDJobSetup SetUpDVDJob(const TOptionsSnapshot& options, const TDVDRipChoices& choices, const TRunEnvironment& env,
                         const QList<TDVDJob>& queued, int serial);

} // namespace durivo
