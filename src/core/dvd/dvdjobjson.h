#pragma once
// A DVD job's request as JSON: what builds the same job again (a job list kept in a batch journal).
#include "dvdcommandline.h"

#include <QJsonObject>

namespace durivo {

struct TDVDJobRequest {
    TDVDRipChoices Choices;
    QString OutputFolder;
};

QJsonObject DVDJobRequestToJson(const TDVDRipChoices& choices, const QString& outputFolder);
// False when json holds no DVD folder or no title.
bool DVDJobRequestFromJson(const QJsonObject& json, TDVDJobRequest* request);

} // namespace durivo
