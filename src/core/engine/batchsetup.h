#pragma once
// A conversion batch made ready from a run's environment, the options it starts from and its files.
#include "core/engine/conversionbatch.h"

namespace durivo {

struct TRunEnvironment;

// The folders, tools and processor count of the environment, with options and files.
TBatchSetup MakeBatchSetup(const TRunEnvironment& env, const TOptionsSnapshot& options, const TFileInfoList& files = {});

// The batch's refusal cannot depend on its files (with or without video they are taken alike): it may
// start before every file is known.
bool RefusalIgnoresFiles(const TOptionsSnapshot& options);

} // namespace durivo
