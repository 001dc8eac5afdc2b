#pragma once
#include <QString>

namespace durivo {

// Starts playing a sound file and returns at once. The first system player found on PATH plays
// it: pw-play, paplay, then aplay. False when the file or every player is missing.
bool PlaySoundFile(const QString& path);

} // namespace durivo
