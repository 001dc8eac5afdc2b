#pragma once
#include <QString>

namespace durivo {

enum class TProcessType : unsigned char { mencoder, ffmpeg, mp4box, renametool, imagemagick };
enum class TEncoderStatus { esEncoding, esStopped, esDone };

// One console command of a conversion, with what the window shows about it.
struct TEncodeJob {
    QString CommandLine;
    QString ProcessPath;  // empty: the command line's first quoted token names the program
    TProcessType ProcessType = TProcessType::ffmpeg;
    QString SourceFileName;
    int SourceDuration = 0;
    QString EncodingInformation;
    int FileListIndex = 0;
    QString EncodingOutputFilePath;
    QString FinalFilePath;
};

} // namespace durivo
