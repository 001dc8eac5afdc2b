#pragma once
// The option summary trees: the options of the next conversion in plain words.
#include "core/options/optionsnapshot.h"

#include <QString>

#include <vector>

namespace durivo {

struct TSummaryNode {
    QString Caption;
    std::vector<TSummaryNode> Children;

    friend bool operator==(const TSummaryNode&, const TSummaryNode&) = default;
};

enum TSummaryKind {
    skMain,     // MainSummaryList, refreshed on every option change
    skProgress, // SummaryView of the conversion view, built once the lines of a batch are built
};

// Three top-level nodes "Video", "Audio" and "Subtitle" with their lines.
std::vector<TSummaryNode> BuildOptionSummary(const TOptionsSnapshot& options, TSummaryKind kind);

} // namespace durivo
