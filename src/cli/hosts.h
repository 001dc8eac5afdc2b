#pragma once
#include "command.h"

namespace durivo::cli {

// convert --hosts FILE: the parsed convert command line run on the machines of the login list FILE.
int RunConvertOnHosts(const TCommandLine& cl, const QString& hostsFile);

} // namespace durivo::cli
