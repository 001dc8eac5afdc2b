#pragma once
// The run environment of a command: its temporary folder is its own and goes with it.
#include "core/app/runenvironment.h"

#include <QString>

namespace durivo::cli {

struct TCliEnvironment : TRunEnvironment {
    TCliEnvironment() = default;
    TCliEnvironment(const TCliEnvironment&) = delete;
    TCliEnvironment& operator=(const TCliEnvironment&) = delete;
    ~TCliEnvironment() { RemoveRunTempFolder(); }

    // Branding, tools and folders; false with the message naming what is missing.
    bool Load(QString* error);
    void RemoveRunTempFolder() const;
};

} // namespace durivo::cli
