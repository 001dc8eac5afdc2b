#pragma once
// The installed TrueType fonts, for the subtitle renderers: a descriptive name and the font file.
#include <QByteArray>
#include <QList>
#include <QString>

namespace durivo {

struct TFontInfoPair {
    QString FontName;     // family + style, e.g. "DejaVu Sans Bold"
    QString FontFilePath; // full path of the .ttf file

    friend bool operator==(const TFontInfoPair&, const TFontInfoPair&) = default;
};

// The fontconfig listing format ParseFontList reads: file, family, style and face index, tab separated.
extern const char* const FontListFormat;

// Every file with the extension ".ttf" (any case) of a listing, once, described by its first face;
// named instances of variable fonts and faces of collections are left out. Sorted by path so an
// index stays valid from one start to the next.
QList<TFontInfoPair> ParseFontList(const QByteArray& listing);

// Runs `fc-list` and parses its listing; empty when fontconfig is not there.
QList<TFontInfoPair> InstalledFonts();

} // namespace durivo
