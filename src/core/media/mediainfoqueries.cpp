/*
 * Answers questions about one media file through the media-information library, and splits its
 * text report into rows. Each query builds a TOpenFile on the stack, leaves with its empty result
 * unless IsValid holds, and reads one or more fields as text. The destructor closes the file on
 * every return path. MediaInfoReportRows needs no file, only the report text.
 */
#include "mediainfoqueries.h"

#include "core/app/helpers.h"
#include "core/tools/mediainfo.h"

#include <QFileInfo>

#include <cmath>
#include <optional>
#include <limits>

namespace durivo {

namespace {

using TKind = TMediaInfoLibrary::TStreamKind;

// Only regular files: opening a FIFO or a device would block.
bool IsReadableFile(const QString& fileName)
{
    return !fileName.isEmpty() && QFileInfo(fileName).isFile();
}

// An open file with the "Complete" option set; closed on destruction.
class TOpenFile
{
public:
    TOpenFile(const QString& fileName, const QString& complete)
    {
        // A path that is empty or no regular file leaves FInfo unset, and the other methods then
        // skip the library.
        if (!IsReadableFile(fileName))
            return;
        FInfo.emplace();
        FInfo->Open(fileName);
        FInfo->Option(QStringLiteral("Complete"), complete);
    }
    ~TOpenFile()
    {
        if (FInfo)
            FInfo->Close();
    }
    TOpenFile(const TOpenFile&) = delete;
    TOpenFile& operator=(const TOpenFile&) = delete;

    // True says that the path was a regular file and the library's function is loaded, not that
    // Open succeeded; callers judge that by the values they read.
    bool IsValid() const { return FInfo.has_value() && TMediaInfoLibrary::Functions().MediaInfo_New; }
    QString Get(TKind kind, const QString& parameter)
    {
        return IsValid() ? FInfo->Get(kind, 0, parameter) : QString();
    }
    QString Inform() { return IsValid() ? FInfo->Inform() : QString(); }

private:
    std::optional<TMediaInfo> FInfo;
};

QString VideoSize(const QString& fileName, const QString& parameter, const QString& fallback)
{
    TOpenFile file(fileName, QStringLiteral("1"));
    if (!file.IsValid())
        return QString();
    const QString value = file.Get(TMediaInfoLibrary::skVideo, parameter);
    const QString count = file.Get(TMediaInfoLibrary::skVideo, QStringLiteral("StreamCount"));
    if (!IsStringNumeric(count) || count == QLatin1String("0") || !IsStringNumeric(value))
        return fallback;
    return value;
}

} // namespace

int MediaInfoDuration(const QString& fileName)
{
    TOpenFile file(fileName, QStringLiteral("1"));
    if (!file.IsValid())
        return 0;
    QString text = file.Get(TMediaInfoLibrary::skVideo, QStringLiteral("Duration")).trimmed();
    if (text.isEmpty())
        text = file.Get(TMediaInfoLibrary::skGeneral, QStringLiteral("Duration")).trimmed();
    bool ok = false;
    const double ms = text.toDouble(&ok);
    if (!ok || !std::isfinite(ms) || ms <= 0)
        return 0;
    // Clamped before the cast, because converting a double outside the int range is undefined.
    // "83450.7" passes and gives 83450.
    if (ms >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(ms);
}

QString MediaInfoVideoWidth(const QString& fileName)
{
    return VideoSize(fileName, QStringLiteral("Width"), QStringLiteral("600"));
}

QString MediaInfoVideoHeight(const QString& fileName)
{
    return VideoSize(fileName, QStringLiteral("Height"), QStringLiteral("292"));
}

bool MediaInfoHasNoVideo(const QString& fileName)
{
    TOpenFile file(fileName, QStringLiteral("1"));
    if (!file.IsValid())
        return false;
    const QString count = file.Get(TMediaInfoLibrary::skVideo, QStringLiteral("Count")).trimmed();
    // An empty or non-numeric count is taken as no video.
    return !(IsStringNumeric(count) && count.toLongLong() > 0);
}

QString MediaInfoReport(const QString& fileName)
{
    TOpenFile file(fileName, QString());
    return file.Inform();
}

QList<QPair<QString, QString>> MediaInfoReportRows(const QString& report)
{
    QList<QPair<QString, QString>> rows;
    for (QString line : report.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        // Only the first colon splits: "Duration : 00:01:23" gives ("Duration ", " 00:01:23").
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0)
            rows.append({ line, QString() });
        else
            rows.append({ line.left(colon), line.mid(colon + 1) });
    }
    return rows;
}

} // namespace durivo
