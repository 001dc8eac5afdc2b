/*
 * Asks fontconfig's fc-list for the installed fonts and turns its text into a list of .ttf files
 * sorted by path. InstalledFonts runs the program with FontListFormat and passes what it printed
 * to ParseFontList, which works on plain bytes. The format and the parser must change together,
 * because the parser drops a line without exactly four tab-separated fields.
 */
#include "fontlist.h"

#include <QProcess>
#include <QSet>

#include <algorithm>

namespace durivo {

// The doubled backslashes pass the escapes through to fc-list, which turns them into tabs and line
// ends itself.
const char* const FontListFormat = "%{file}\\t%{family[0]}\\t%{style[0]}\\t%{index}\\n";

QList<TFontInfoPair> ParseFontList(const QByteArray& listing)
{
    QList<TFontInfoPair> fonts;
    QSet<QString> files;
    const QList<QByteArray> lines = listing.split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 4)
            continue;
        const QString file = QString::fromUtf8(fields[0]);
        // Named instances of a variable font have a non-zero index too, so comparing with "0"
        // drops them along with later faces.
        if (!file.toLower().endsWith(QStringLiteral(".ttf")) || fields[3].trimmed() != "0" || files.contains(file))
            continue;
        const QString family = QString::fromUtf8(fields[1]).trimmed();
        const QString style = QString::fromUtf8(fields[2]).trimmed();
        QString name = family.isEmpty() ? file.section(u'/', -1) : family;
        if (!style.isEmpty() && !family.isEmpty())
            name += u' ' + style;
        files.insert(file);
        fonts.append({name, file});
    }
    std::sort(fonts.begin(), fonts.end(),
              [](const TFontInfoPair& a, const TFontInfoPair& b) { return a.FontFilePath < b.FontFilePath; });
    return fonts;
}

QList<TFontInfoPair> InstalledFonts()
{
    QProcess fc;
    fc.setProcessChannelMode(QProcess::SeparateChannels);
    fc.start(QStringLiteral("fc-list"), {QStringLiteral("--format"), QString::fromLatin1(FontListFormat)});
    if (!fc.waitForStarted())
        return {};
    // After the kill, the second wait reaps the process before fc is destroyed.
    if (!fc.waitForFinished(30000)) {
        fc.kill();
        fc.waitForFinished();
        return {};
    }
    if (fc.exitStatus() != QProcess::NormalExit)
        return {};
    return ParseFontList(fc.readAllStandardOutput());
}

} // namespace durivo
