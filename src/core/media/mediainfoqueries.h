#pragma once
#include <QList>
#include <QPair>
#include <QString>

namespace durivo {

// Single questions to the media-information library about one file. Each opens its own handle and
// closes it whatever happens. A missing file (or a library that is not loaded) gives the empty result:
// 0, an empty text, or false.

// Duration in whole milliseconds: the video stream's, else the general one's, else 0.
// A fractional value is truncated; values beyond the 32-bit range are clamped.
int MediaInfoDuration(const QString& fileName);
// Width of the video stream as text; "600" when there is no video stream or the width is no number.
QString MediaInfoVideoWidth(const QString& fileName);
// Height of the video stream as text; "292" in the same cases.
QString MediaInfoVideoHeight(const QString& fileName);
// True unless the video stream's "Count" is a number greater than 0; false when the file is missing.
bool MediaInfoHasNoVideo(const QString& fileName);
// The full text report: one "field : value" line per fact, and heading lines without a colon.
QString MediaInfoReport(const QString& fileName);

// The rows of the Properties window for a report: a line with ":" gives (text before the first ":",
// text after it), neither trimmed; another non-empty line gives (line, ""); empty lines give none.
QList<QPair<QString, QString>> MediaInfoReportRows(const QString& report);

} // namespace durivo
