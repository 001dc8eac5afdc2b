/*
 * Builds the small text pieces that both encoder command lines need and settles where an output
 * goes. DecideOutputFileName picks the folder, with SourceFolderName naming the subfolder, then
 * hands the candidate to FreeFileName, which numbers it until it is unused. No name is reserved
 * here: two calls made before either file exists can return the same path. The thread, deinterlace
 * and log pieces depend on their arguments alone and touch no file.
 */
#include "commandfragments.h"

#include <QDir>
#include <QFileInfo>

namespace durivo {

QString ThreadCMD(int encoderIndex, const TOptionsSnapshot& options, const TBuildEnvironment& env)
{
    const bool mencoder = encoderIndex == enMEncoder;
    QString result = mencoder ? QString() : QStringLiteral(" ");
    const int c = env.ProcessorCount;
    const int p = qMax(1, options.Settings.ProcessNumber + 1);
    const int f = env.RowCount;
    int n = 0;
    // With at least as many rows as processors, the processors are divided by p: 8 processors, 10
    // rows and a ProcessNumber of 1 give p = 2 and 4 threads. Once p reaches c, n stays 0 and no
    // option is written.
    if (c <= f) {
        if (p < c)
            n = c / p;
    } else {
        // Fewer rows than processors: 8 processors and 3 rows give 2 threads. The cap is 8, and an
        // empty list gives 0 instead of a division by zero.
        n = f > 0 ? qMin(8, c / f) : 0;
    }
    if (n > 1)
        result += mencoder ? QStringLiteral(":threads=%1").arg(n) : QStringLiteral(" -threads %1 ").arg(n);
    return result;
}

QString CreateDeintCMD(bool preview, const TOptionsSnapshot& options)
{
    static const char* const filters[] = { "yadif=0,", "yadif=1:1,", "yadif=3:1,", "pp=lb,", "pp=li,",
                                           "pp=md,",   "pp=ci,",     "kerndeint,", "lavcdeint," };
    if (preview || options.Main.Encoder == enMEncoder) {
        const int m = options.Filters.DeintMethod;
        if (m < 0 || m >= int(std::size(filters)))
            return {};
        return QString::fromLatin1(filters[m]);
    }
    return QStringLiteral(" -deinterlace ");
}

QString SourceFolderName(const QString& sourcePath, bool noFolderStructure)
{
    if (noFolderStructure || !QFileInfo::exists(sourcePath))
        return {};
    const QString folder = QFileInfo(sourcePath).absolutePath();
    if (folder == QLatin1String("/"))
        return {};
    return QFileInfo(folder).fileName();
}

QString DecideOutputFileName(const QString& sourcePath, const QString& extension, bool sameAsSource,
                             const QString& outputFolder, bool noFolderStructure, const QSet<QString>* batchNames)
{
    const QFileInfo source(sourcePath);
    const QString fileName = source.completeBaseName() + extension;
    QString candidate;
    if (sameAsSource) {
        candidate = source.absolutePath() + QLatin1Char('/') + fileName;
    } else {
        const QString srcDir = SourceFolderName(sourcePath, noFolderStructure);
        const QString sub = outputFolder + QLatin1Char('/') + srcDir;
        // An empty srcDir leaves sub as outputFolder plus a slash, so an existing output folder
        // passes isDir and the candidate carries a doubled slash.
        if (QFileInfo(sub).isDir() || QDir().mkdir(sub))
            candidate = sub + QLatin1Char('/') + fileName;
        else
            candidate = outputFolder + QLatin1Char('/') + fileName;
    }
    return FreeFileName(candidate, {}, batchNames);
}

QString FreeFileName(const QString& path, const QSet<QString>& taken, const QSet<QString>* batchNames)
{
    const int slash = path.lastIndexOf(u'/');
    const int dot = path.lastIndexOf(u'.');
    // A dot counts only behind the last slash: /a.b/clip has no extension and is numbered
    // /a.b/clip_1.
    const QString stem = dot > slash ? path.left(dot) : path;
    const QString extension = dot > slash ? path.mid(dot) : QString();
    QString name = path;
    const auto onDisk = [batchNames](const QString& n) {
        return QFileInfo::exists(n) && !(batchNames && batchNames->contains(n));
    };
    for (int i = 1; onDisk(name) || taken.contains(name); ++i)
        name = stem + u'_' + QString::number(i) + extension;
    return name;
}

QString OutputNameForLine(const QString& outputFileName)
{
    QString result = outputFileName;
    // One replacement is not enough for longer runs: /// first becomes //, and / only on the next
    // turn.
    while (result.contains(QLatin1String("//")))
        result.replace(QLatin1String("//"), QLatin1String("/"));
    return result;
}

QString TwoPassLogPrefix(const QString& sourcePath, const QString& appDataFolder)
{
    return appDataFolder + QFileInfo(sourcePath).completeBaseName() + QStringLiteral(".log");
}

QString TwoPassLogPrefix(const QString& sourcePath, const TBuildEnvironment& env)
{
    return env.TwoPassLog.isEmpty() ? TwoPassLogPrefix(sourcePath, env.AppDataFolder) : env.TwoPassLog;
}

} // namespace durivo
