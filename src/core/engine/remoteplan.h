#pragma once
// A planned conversion batch made ready for other machines: its manifest and what the remote batch
// follows of each file.
#include "batchplan.h"
#include "manifest.h"
#include "remotebatch.h"

#include <QList>
#include <QString>

namespace durivo {

struct TBatchSetup;

// A planned file that cannot run elsewhere, and why.
struct TUnplacedFile {
    int FileListIndex = -1;
    QString Source;
    QString Reason;
};

struct TRemotePlan {
    TManifest Manifest;
    QList<TRemoteItem> Items; // one per manifest item, in its order
    QList<int> FileListIndexes; // the source list index of each item
    QList<TUnplacedFile> Unplaced;
};

// The manifest of a planned batch (the setup's options and files, the plan's jobs); programFolder is
// the folder the {tools} placeholder stands for.
TRemotePlan RemotePlanOf(const TBatchSetup& setup, const TBatchPlan& plan, const QString& programFolder);

} // namespace durivo
