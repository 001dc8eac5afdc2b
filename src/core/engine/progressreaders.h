#pragma once
#include <QString>

namespace durivo {

// Percentages read from the console lines of the tools. Each returns the percentage as text.

// The "time=" field of an ffmpeg status line against durationSeconds: t*100 div duration, not capped.
// Empty when durationSeconds is 0 or less; "0" when the time is not in "hh:mm:ss" form.
QString GetFFmpegPosition(const QString& line, int durationSeconds);
// The number between the first "(" and the first "%" of a MEncoder "Pos:" line; "0" otherwise.
QString GetMencoderPosition(const QString& line);
// NN of an "ISO File Writing: |===   | (NN/100)" line; "0" for every other line.
QString GetMp4Progress(const QString& line);

} // namespace durivo
