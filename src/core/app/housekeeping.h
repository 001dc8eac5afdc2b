#pragma once
// What the program removes from its working folders when it starts and when it closes.
#include "folders.h"

#include <QString>

namespace durivo {

// Start: the two-pass statistics and scratch files a run left in the application-data folder.
// False with the reason in *error when the folder cannot be scanned.
bool ClearWorkingFiles(const TWorkingFolders& folders, QString* error);

// The preview pictures of the temporary folder (at the first show and at the close).
void DeletePreviewPictures(const TWorkingFolders& folders);

// Close, before the logs are saved: the preview pictures and the pass logs of the application-data folder.
void DeletePicturesAndPassLogs(const TWorkingFolders& folders);

// Close, last: the working files, the DVD rip's scratch list, and the temporary folder itself when it is
// empty. False with the reason in *error when the application-data folder cannot be scanned; the rest is
// done all the same.
bool ClearWorkingFolders(const TWorkingFolders& folders, QString* error);

} // namespace durivo
