/*
 * Turns a scrambled INI file into the TBranding values that give the program its name, links and
 * page captions. LoadBranding decodes the file line by line through UnscrambleLine, joins the
 * plain lines, lets BrandingFromIni pick out the keys and finally checks the Name. ScrambleLine is
 * the inverse step and produces lines in that format. No state is kept between calls.
 */
#include "branding.h"

#include "inifile.h"

#include <QDir>
#include <QFile>

namespace durivo {

namespace {

int HexValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - '0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - 'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - 'A' + 10;
    return -1;
}

} // namespace

bool UnscrambleLine(const QString& line, QString* out)
{
    // The halving drops an odd last character. An empty line gives n = 0 and decodes to an empty
    // string with success, so blank lines pass.
    const int n = line.length() / 2;
    QByteArray bytes;
    bytes.reserve(n);
    for (int i = 0; i < n; ++i) {
        const int hi = HexValue(line[2 * i]);
        const int lo = HexValue(line[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        // With i = 0 the pair "1B" becomes 0x1B, and 0x1B ^ 0x5A = 0x41, the letter A. The ninth
        // byte uses key entry 0 again.
        bytes.append(char((hi * 16 + lo) ^ kBrandingKey[i % kBrandingKey.size()]));
    }
    *out = QString::fromUtf8(bytes);
    return true;
}

QString ScrambleLine(const QString& line)
{
    const QByteArray bytes = line.toUtf8();
    QString out;
    out.reserve(bytes.size() * 2);
    for (int i = 0; i < bytes.size(); ++i) {
        // XOR with the same key byte undoes itself, so the key index must advance exactly as in
        // UnscrambleLine.
        const unsigned char b = static_cast<unsigned char>(bytes[i]) ^ kBrandingKey[i % kBrandingKey.size()];
        // Zero padding to two digits keeps the pairs aligned: byte 5 must become "05", or each
        // later pair would shift by one digit.
        out += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

TBranding BrandingFromIni(const QString& iniText)
{
    const TIniDocument ini(iniText);
    const QString s = QStringLiteral("SYSTEM");
    TBranding b;
    b.Name = ini.ReadString(s, QStringLiteral("Name"));
    b.Version = ini.ReadString(s, QStringLiteral("Version"));
    b.Copyright = ini.ReadString(s, QStringLiteral("Copyright"));
    b.Skin = ini.ReadString(s, QStringLiteral("Skin"));
    b.HelpContectLink = ini.ReadString(s, QStringLiteral("HelpContectLink"));
    b.HelpHomePageLink = ini.ReadString(s, QStringLiteral("HelpHomePageLink"));
    b.HelpMoreFreeToolsLink = ini.ReadString(s, QStringLiteral("HelpMoreFreeToolsLink"));
    b.HelpCheckForUpdatesLink = ini.ReadString(s, QStringLiteral("HelpCheckForUpdatesLink"));
    b.HelpSupportLink = ini.ReadString(s, QStringLiteral("HelpSupportLink"));
    for (int i = 0; i < 3; ++i) {
        const QString key = QString::number(i + 1) + QStringLiteral("Checked");
        // A missing key leaves the page visible. For i = 0 the keys are "1Checked" and
        // "1Checked_Caption".
        b.PageVisible[i] = ini.ReadBool(s, key, true);
        b.PageCaption[i] = ini.ReadString(s, key + QStringLiteral("_Caption"));
    }
    return b;
}

// Both branding and error must point to real objects, as neither is tested for null.
bool LoadBranding(const QString& fileName, TBranding* branding, QString* error)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot read the branding file %1: %2").arg(fileName, f.errorString());
        return false;
    }
    // Latin-1 maps each byte to one character, so a stray byte reaches HexValue unchanged and is
    // rejected there. UTF-8 applies only to the decoded bytes.
    QString text = QString::fromLatin1(f.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList plain;
    int lineNo = 0;
    for (const QString& line : text.split(u'\n')) {
        ++lineNo;
        QString decoded;
        if (!UnscrambleLine(line.trimmed(), &decoded)) {
            *error = QStringLiteral("The branding file %1 is damaged (line %2 is not hexadecimal).")
                         .arg(fileName)
                         .arg(lineNo);
            return false;
        }
        plain << decoded;
    }
    *branding = BrandingFromIni(plain.join(u'\n'));
    // The title names folders (temp, application data); an empty or path-like title would point them elsewhere.
    const QString& name = branding->Name;
    // *branding is already overwritten here, so after a false return from this check it holds the
    // rejected values.
    if (name.isEmpty() || name.contains(u'/') || name == u"." || name == u"..") {
        *error = QStringLiteral("The branding file %1 is damaged (no valid Name in section SYSTEM).").arg(fileName);
        return false;
    }
    return true;
}

QString BrandingFilePath(const QString& programFolder)
{
    QString folder = programFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder + QLatin1String(kBrandingFileName);
}

} // namespace durivo
