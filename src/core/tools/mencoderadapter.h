#pragma once
#include "tooladapter.h"

namespace durivo {

// MEncoder argv composed for the Windows build → what Debian's mencoder accepts.
TAdaptedArguments AdaptMEncoderArguments(const QStringList& arguments);
const QList<TArgumentRule>& MEncoderRules();

} // namespace durivo
