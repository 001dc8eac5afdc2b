#pragma once
#include "job.h"

namespace durivo {

// A conversion's console command.
using TEncodeJob = TJob;

} // namespace durivo
