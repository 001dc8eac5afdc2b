#pragma once
#include <QString>
#include <QStringList>
#include <array>

namespace durivo {

// The branding file holds one scrambled INI line per text line: hex digit pairs, each byte XOR-ed
// with a key byte taken in turn from this table, restarting at entry 0 on every line.
inline constexpr std::array<unsigned char, 8> kBrandingKey = {0x5A, 0xC3, 0x17, 0x8E, 0x3B, 0xF0, 0x64, 0xA9};

inline constexpr char kBrandingFileName[] = "durivo.dll";

// Decodes one line; an odd last character is ignored. False when a pair is not hexadecimal.
bool UnscrambleLine(const QString& line, QString* out);
QString ScrambleLine(const QString& line);

struct TBranding {
    QString Name;
    QString Version;
    QString Copyright;
    QString Skin;
    QString HelpContectLink;
    QString HelpHomePageLink;
    QString HelpMoreFreeToolsLink;
    QString HelpCheckForUpdatesLink;
    QString HelpSupportLink;
    std::array<bool, 3> PageVisible{true, true, true};     // 1Checked..3Checked
    std::array<QString, 3> PageCaption;                   // 1Checked_Caption..3Checked_Caption
};

// Reads and unscrambles the branding file. On failure returns false with a message naming the file.
bool LoadBranding(const QString& fileName, TBranding* branding, QString* error);
// The same from already unscrambled INI text.
TBranding BrandingFromIni(const QString& iniText);
// Path of the branding file in a program folder.
QString BrandingFilePath(const QString& programFolder);

} // namespace durivo
