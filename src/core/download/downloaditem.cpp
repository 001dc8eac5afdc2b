/*
 * Turns the rows of a download list into queues of console commands and holds the helpers around
 * such a run: format choice, archive merging, rate and cookie options. PlanDownloadRun reserves a
 * name for each row, then a short-lived TRowPlanner composes that row's commands and records in
 * the shared plan which files to check. The tools work on unfinished names while the plan lists
 * the final ones. Planning runs no command and writes no file; WriteRenameLists must put the
 * rename lists on disk before the planned rename commands can read them.
 */
#include "downloaditem.h"

#include "core/app/logfiles.h"
#include "core/engine/batchplan.h"
#include "core/engine/outputnames.h"
#include "core/mediatools/toolfragments.h"
#include "core/options/optionitems.h"
#include "core/tools/commandline.h"
#include "core/tools/mediainfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace durivo {

QString TDownloadItem::SelectedFormat() const
{
    // An index outside the list, such as the initial -1, means no choice and gives an empty text.
    return FormatIndex >= 0 && FormatIndex < Formats.size() ? Formats.at(FormatIndex) : QString();
}

QString TDownloadItem::SelectedCode() const
{
    // The bound is that of the code list itself, so a code list shorter than the descriptions
    // gives an empty code instead of an access past its end.
    return FormatIndex >= 0 && FormatIndex < FormatIntegers.size() ? FormatIntegers.at(FormatIndex) : QString();
}

QString TDownloadItem::SubtitleLanguage() const
{
    // Index 0 is the entry for no subtitles, hence the test for greater than 0. Callers take the
    // empty result as "add no subtitle options".
    return SubIndex > 0 && SubIndex < Subtitles.size() ? Subtitles.at(SubIndex).trimmed().toLower() : QString();
}

QString TDownloadItem::DownloadedFileName() const
{
    return OutputFileName + DownloadedExtension();
}

QString TDownloadItem::DownloadedExtension() const
{
    // The container is the first comma-separated part of the description: "MP4, DASH, VIDEO" gives
    // ".mp4". Without a selected format only the dot is left.
    return QLatin1Char('.') + SelectedFormat().section(QLatin1Char(','), 0, 0).trimmed().toLower();
}

int PreferredFormatIndex(const QStringList& descriptions, const QString& preferred)
{
    if (!preferred.isEmpty())
        for (int i = 0; i < descriptions.size(); ++i)
            if (descriptions.at(i).contains(preferred, Qt::CaseInsensitive))
                return i;
    // An empty list gives -1, which SelectedFormat and SelectedCode read as no choice.
    return int(descriptions.size()) - 1;
}

TDownloadItem MakeDownloadItem(const TYouTubeVideoInfoExtractor& inspector, const QString& preferredFormat)
{
    TDownloadItem item;
    item.Link = inspector.URL();
    item.Formats = inspector.FormatList();
    // Needs Formats to be filled already, as the index is searched in that list.
    item.FormatIndex = PreferredFormatIndex(item.Formats, preferredFormat);
    item.FormatIntegers = inspector.FormatInts();
    item.OutputExtensions = inspector.OutExt();
    item.OutputExtensionIndex = 0;
    item.ImagePath = inspector.ImageName();
    item.OutputFileName = SafeDownloadFileName(inspector.FileName());
    item.Subtitles = inspector.Subtitles();
    item.SubIndex = 0;
    item.LinkType = inspector.LinkType();
    return item;
}

QString VideoDownloaderUpdateText()
{
    return QStringLiteral("The video downloader is the system's yt-dlp package. It is updated with the system's "
                          "package manager, for example:\n\nsudo apt update && sudo apt install --only-upgrade yt-dlp\n\n"
                          "Nothing was changed.");
}

bool FileHasAudio(const QString& path)
{
    // The library's function pointer is tested before a TMediaInfo is made, so a missing library
    // counts as "no audio" and a row is then downloaded rather than skipped.
    if (!QFileInfo(path).isFile() || !TMediaInfoLibrary::Functions().MediaInfo_New)
        return false;
    TMediaInfo info;
    if (!info.Open(path))
        return false;
    info.Option(QStringLiteral("Complete"), QStringLiteral("1"));
    const QString count = info.Get(TMediaInfoLibrary::skAudio, 0, QStringLiteral("Count")).trimmed();
    info.Close();
    bool ok = false;
    // An empty or non-numeric count fails the conversion and is taken as no audio.
    return count.toInt(&ok) > 0 && ok;
}

bool IsArchivedLine(const QString& line)
{
    // Matches the downloader's wording anywhere in the line, so text before it, such as the link's
    // identifier, does not matter.
    return line.contains(QLatin1String("has already been recorded in the archive"));
}

QString DefaultArchiveFile(const QString& outputFolder)
{
    return outputFolder + QStringLiteral("/Downloaded/.download-archive.txt");
}

namespace {

// Lines are trimmed and blank ones dropped, so a file with CR LF ends compares equal to one with
// plain line feeds. A file that does not exist yet gives no lines, which lets the first merge
// create it.
QStringList ArchiveLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            lines << QString::fromUtf8(line.trimmed());
    return lines;
}

} // namespace

// Keeps the order of the existing lines and appends the new ones: an archive of A, B merged with a
// row's A, C becomes A, B, C. The row's copy may therefore hold the whole earlier archive without
// doubling it.
bool MergeArchive(const QString& rowArchive, const QString& archive, QString* error)
{
    QStringList lines = ArchiveLines(archive);
    const qsizetype before = lines.size();
    for (const QString& line : ArchiveLines(rowArchive))
        if (!lines.contains(line))
            lines << line;
    // Lines are only ever added, so an equal count means nothing new, and the file is left
    // untouched.
    if (lines.size() == before)
        return true;
    // Written whole: a crash leaves the earlier archive, never a cut one.
    QDir().mkpath(QFileInfo(archive).absolutePath());
    QSaveFile file(archive);
    if (!file.open(QIODevice::WriteOnly) || file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()) < 0
        || !file.commit()) {
        if (error)
            *error = archive + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

// Accepts forms such as "200K", "200KB" and "200KiB/s", all with a factor of 1024. "1.5M" gives
// 1.5 * 1048576 = 1572864. Fractions of a byte are cut off.
qint64 ParseRate(const QString& text)
{
    static const QRegularExpression rate(QStringLiteral("^(\\d+(?:\\.\\d+)?)\\s*([kKmM]?)(?:i?B(?:/s)?)?$"));
    const QRegularExpressionMatch m = rate.match(text.trimmed());
    if (!m.hasMatch())
        return 0;
    const QString unit = m.captured(2).toUpper();
    const double factor = unit == QLatin1String("K") ? 1024.0 : unit == QLatin1String("M") ? 1024.0 * 1024.0 : 1.0;
    const double bytes = m.captured(1).toDouble() * factor;
    // A value below 1 would become 0 bytes and counts as malformed; the upper bound keeps the cast
    // within the range of qint64.
    return bytes >= 1 && bytes < 1e15 ? qint64(bytes) : 0;
}

// The browser name is matched in lower case, so " Firefox " passes as "firefox" if that is in the
// list. The profile is trimmed but keeps its case, as it may name a folder.
QString CookieOption(const QString& browser, const QString& profile, QString* error)
{
    const QString name = browser.trimmed().toLower();
    if (!CookieBrowserItems.contains(name)) {
        if (error)
            *error = QStringLiteral("'%1' is not a browser the downloader reads cookies from (%2).")
                         .arg(browser, CookieBrowserItems.join(QStringLiteral(", ")));
        return {};
    }
    return profile.trimmed().isEmpty() ? name : name + QLatin1Char(':') + profile.trimmed();
}

// Changes the argument list and the displayed text together, since the text is not rebuilt from
// the arguments. A command without the option, or with no value after it, stays as it is, so
// calling this on a command planned without a limit does nothing.
void SetRateArgument(TDownloadCommand* command, qint64 bytes)
{
    const qsizetype at = command->Arguments.indexOf(QStringLiteral("--limit-rate"));
    if (at < 0 || at + 1 >= command->Arguments.size())
        return;
    // The old value is taken before the argument is overwritten, because it is needed to find the
    // place in the text.
    const QString old = QStringLiteral(" --limit-rate ") + command->Arguments.at(at + 1);
    command->Arguments[at + 1] = QString::number(bytes);
    command->CommandText.replace(old, QStringLiteral(" --limit-rate ") + QString::number(bytes));
}

namespace {

// The companion files of a video that comes without sound: how its audio is named and requested,
// and the extension the mux expects for the video.
struct TDashAudio {
    QString AudioExtension;
    QString AudioFormat; // the fixed code, else the best audio of that container
    QString VideoExtension;
};

TDashAudio DashAudioFor(const QString& description)
{
    const QString d = description.trimmed().toUpper();
    const QString m4a = QStringLiteral("140/bestaudio[ext=m4a]");
    if (d.startsWith(QLatin1String("3GP")))
        return { QStringLiteral(".m4a"), m4a, QStringLiteral(".3gp") };
    if (d.startsWith(QLatin1String("WEBM")))
        return { QStringLiteral(".ogg"), QStringLiteral("171/bestaudio[ext=webm]"), QStringLiteral(".webm") };
    if (d.startsWith(QLatin1String("FLV")))
        return { QStringLiteral(".mp3"), m4a, QStringLiteral(".flv") };
    return { QStringLiteral(".m4a"), m4a, QStringLiteral(".mp4") };
}

// The embedding options of a row: the thumbnail only where the container takes a cover (and not on a
// DASH video, whose mux would take the cover for the video), subtitles only with a language chosen and
// where the container holds them.
QString ExtrasArguments(const TDownloadExtras& extras, const TDownloadItem& item, bool paired)
{
    static const QStringList covers = { "mp3", "mkv", "mka", "m4a", "mp4", "mov", "ogg", "opus", "flac" };
    static const QStringList subtitled = { "mp4", "webm", "mkv" };
    // The leading dot is dropped to match the lists, which are in lower case like
    // DownloadedExtension.
    const QString extension = item.DownloadedExtension().mid(1);
    QString arguments;
    if (extras.Metadata)
        arguments += QStringLiteral(" --embed-metadata --embed-chapters");
    if (extras.Thumbnail && !paired && covers.contains(extension))
        arguments += QStringLiteral(" --embed-thumbnail");
    if (extras.Subtitles && !item.SubtitleLanguage().isEmpty() && subtitled.contains(extension))
        arguments += QStringLiteral(" --embed-subs");
    // Marking adds chapters and leaves the video whole, while removing cuts the sponsor segments
    // out. Other values add nothing.
    if (extras.SponsorBlock == sbMark)
        arguments += QStringLiteral(" --sponsorblock-mark all");
    else if (extras.SponsorBlock == sbRemove)
        arguments += QStringLiteral(" --sponsorblock-remove sponsor");
    return arguments;
}

// name itself when no other row of the run took it, else the first free of name_1, name_2, ...; reserved.
QString ReserveName(const QString& name, QSet<QString>* taken)
{
    QString unique = name;
    for (int i = 1; taken->contains(unique); ++i)
        unique = name + QLatin1Char('_') + QString::number(i);
    taken->insert(unique);
    return unique;
}

// A name in the downloader's output template: "%" would start a field.
QString TemplateText(const QString& text)
{
    QString escaped = text;
    return escaped.replace(QLatin1Char('%'), QStringLiteral("%%"));
}

// path without its extension ("/a/.b.unfinished.mp4" -> "/a/.b.unfinished").
QString WithoutExtension(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // The dot must come after the first character of the file name. In "/a/.b" the slash is at 2
    // and the dot at 3, so the hidden name stays whole; in "/a.b/c" the dot belongs to the folder
    // and is ignored.
    return dot > slash + 1 ? path.left(dot) : path;
}

} // namespace

bool DownloadCodecsUsable(const TOptionsSnapshot& options)
{
    const int video = options.Main.VideoCodec;
    const int audio = options.Main.AudioCodec;
    // Audio "None" passes when video is copied or encoded, as there is still a stream to write.
    return !((audio == acNone && video == vcNone)
             || (audio == acDirectCopy && (video == vcDirectCopy || video == vcNone)));
}

TDownloadConversion DownloadConversion(const TOptionsSnapshot& options)
{
    // The options are captured by value, so the returned function stays valid after the caller's
    // snapshot is gone. When no output name can be made it returns an empty text and leaves
    // *outputFile alone.
    return [options](const QString& input, const QString& outputFolder, const QSet<QString>& taken,
                     QString* outputFile) {
        const QString output
            = CreateFileName(input, ToolOutputExtension(options, TToolMember::tmDownload, input), outputFolder, taken);
        if (output.isEmpty())
            return QString();
        *outputFile = output;
        return DownloadConversionCommand(input, output, options);
    };
}

namespace {

// What the plan of one row needs from the run.
struct TRowContext {
    // Held by reference, as is the context in TRowPlanner: both must outlive the planning of the
    // row, which they do as locals of PlanDownloadRun.
    const TDownloadRunOptions& Options;
    QString Folder; // the output folder's "Downloaded/"
    bool Convert = false;
    // One set shared by the rows of the run, so a later row sees the names that earlier ones
    // reserved.
    QSet<QString>* TakenOutputs; // converted files of the run
    int Queues = 1;              // queues of the run
};

// The commands of one row, and what the plan learns from them.
class TRowPlanner {
public:
    TRowPlanner(const TRowContext& context, TDownloadPlan* plan, int row) : C(context), FPlan(plan), FRow(row) {}

    QList<TDownloadCommand> Commands(const TDownloadItem& item, const QString& name, const QString& file);

private:
    void Add(TDownloadStep step, const QString& line, const QString& executable, const QString& type,
             const QString& label);
    QStringList AddDashPair(const TDownloadItem& item, const QString& name, const QString& file,
                            const QString& link);
    void AddConversion(const QString& file);
    // The cookies and the rate every download of the row runs with.
    QString SessionArguments() const;

    const TRowContext& C;
    TDownloadPlan* FPlan;
    int FRow;
    QList<TDownloadCommand> FCommands;
};

// Appends one command to the row. An empty executable means that line already begins with its
// program, as for the rename step. Only the two download steps are marked as using the login; the
// other tools work on local files. Callers adjust the new command through FCommands.last() right
// afterwards, before another Add.
void TRowPlanner::Add(TDownloadStep step, const QString& line, const QString& executable, const QString& type,
                      const QString& label)
{
    TDownloadCommand command = PlannedJob(executable, line);
    // The command file shows the line as composed, its program first.
    command.CommandText = (executable.isEmpty() ? QString() : QuotedPath(executable)) + line;
    command.Step = step;
    command.TypeCode = type;
    command.FileListIndex = FRow;
    command.EncodingInformation = label;
    command.UsesLogin = step == TDownloadStep::Download || step == TDownloadStep::AudioDownload;
    FCommands << command;
}

// Both downloads of a DASH pair take these options from here, so they use the same cookies and
// rate. The share is an integer division held at 1 or more: 1000000 over 3 queues gives 333333,
// and 5 over 8 gives 1 instead of 0.
QString TRowPlanner::SessionArguments() const
{
    QString arguments;
    if (!C.Options.CookiesFromBrowser.isEmpty())
        arguments += QStringLiteral(" --cookies-from-browser ") + QuoteArgument(C.Options.CookiesFromBrowser);
    // The run's share of the limit is set as each download starts; planned, every queue gets an equal one.
    if (C.Options.RateLimit > 0)
        arguments += QStringLiteral(" --limit-rate ") + QString::number(qMax<qint64>(1, C.Options.RateLimit / C.Queues));
    return arguments;
}

// A DASH video comes without its audio: the audio is downloaded too, both are muxed and the renaming tool
// puts the muxed file in place of the video (file: the video's unfinished name). Returns the row's
// partial files.
QStringList TRowPlanner::AddDashPair(const TDownloadItem& item, const QString& name, const QString& file,
                                     const QString& link)
{
    // The audio and muxed names are built from the row's reserved name, so rows with the same
    // title do not write into each other's halves.
    const TDashAudio dash = DashAudioFor(item.SelectedFormat());
    const QString& folder = C.Folder;
    const QString audio = UnfinishedName(folder + name + dash.AudioExtension);
    const QString video = UnfinishedName(folder + name + dash.VideoExtension);
    const QString muxed = UnfinishedName(folder + name + QStringLiteral("_muxed") + dash.VideoExtension);
    // Unlike the video's template, this one is a complete path without an extension field: the mux
    // step must know the exact audio name beforehand.
    Add(TDownloadStep::AudioDownload,
        QStringLiteral("  -o ") + QuotedPath(TemplateText(audio))
            + QStringLiteral(" -i --no-playlist -f ") + QuoteArgument(dash.AudioFormat) + SessionArguments()
            + QStringLiteral(" -c -w") + link,
        C.Options.YoutubedlPath, QStringLiteral("5"), QStringLiteral("[Downloading]"));
    // The streams are copied, not encoded again. The result needs a name of its own because FFmpeg
    // cannot write to a file it is reading.
    Add(TDownloadStep::Mux,
        QStringLiteral("  -y -i ") + QuotedPath(video) + QStringLiteral(" -i ") + QuotedPath(audio)
            + QStringLiteral(" -c:a copy -c:v copy ") + QuotedPath(muxed),
        C.Options.FFmpegPath, QString(), QStringLiteral("[Muxing]"));
    FCommands.last().EncodingOutputFilePath = muxed;
    // Named after the row, "3.txt" for row 3, so that lists of one run do not overwrite each
    // other. Only its content is recorded here.
    const QString list = QDir(C.Options.TempFolder).filePath(QString::number(FRow) + QStringLiteral(".txt"));
    FPlan->RenameLists.append({ list, { audio, file, muxed } });
    Add(TDownloadStep::Rename, QuotedPath(C.Options.RenamePath) + QLatin1Char(' ') + QuotedPath(list), QString(),
        QStringLiteral("6"), QStringLiteral("[Renaming]"));
    // Replaces the caller's list, so it names the video again. The ".part" names are those the
    // downloader uses while a transfer is under way.
    return { file, file + QStringLiteral(".part"), audio, audio + QStringLiteral(".part"), muxed };
}

// file: the final name of the download; the conversion reads and writes unfinished names.
void TRowPlanner::AddConversion(const QString& file)
{
    QString output;
    // The conversion is asked with final names, as the set of taken outputs holds final names too.
    // The paths are exchanged afterwards for those that exist while the row runs:
    // "/out/Downloaded/a.mp4" becomes "/out/Downloaded/.a.unfinished.mp4".
    const QString arguments = C.Options.Conversion(file, C.Options.OutputFolder, *C.TakenOutputs, &output);
    if (arguments.isEmpty())
        return;
    Add(TDownloadStep::Convert, arguments, C.Options.FFmpegPath, QStringLiteral("7"), QStringLiteral("[Converting]"));
    TDownloadCommand& command = FCommands.last();
    RenameArgument(&command, file, UnfinishedName(file));
    command.SourceFileName = UnfinishedName(file);
    // A conversion that names no output still runs, but adds no file to check.
    if (output.isEmpty())
        return;
    RenameArgument(&command, output, UnfinishedName(output));
    command.EncodingOutputFilePath = UnfinishedName(output);
    // A failed conversion leaves its half-written file, never the download.
    command.PartialFiles = { UnfinishedName(output) };
    FPlan->FilesToCheck << output;
    FPlan->FileRows << FRow;
    FPlan->ConvertedFrom.insert(output, file);
    // Reserved at once, so the next row's conversion picks another name although this file is not
    // on disk yet.
    C.TakenOutputs->insert(output);
}

// Composes the row in running order: download, the DASH pair's audio, mux and rename, conversion,
// then the audio-only steps. file is the row's final name and name its reserved name without
// extension. The steps are linked through file names alone, so a changed name must be changed in
// every step that reads it.
QList<TDownloadCommand> TRowPlanner::Commands(const TDownloadItem& item, const QString& name, const QString& file)
{
    const QString& folder = C.Folder;
    const QString description = item.SelectedFormat();
    // "--" ends the options, so a link that begins with a dash is not read as one.
    const QString link = QStringLiteral(" -- ") + QuotedPath(item.Link);
    const QString unfinished = UnfinishedName(file);
    const bool paired = C.Options.DashPairing && description.contains(QLatin1String("DASH, VIDEO"), Qt::CaseInsensitive);
    // Percent signs in the path are doubled first and the extension field is added after, so that
    // it remains a field. "/out/Downloaded/100%.mp4" gives
    // "/out/Downloaded/.100%%.unfinished.%(ext)s".
    QString download = QStringLiteral("  -o ") + QuotedPath(TemplateText(DownloadStem(file)) + QStringLiteral(".%(ext)s"))
                       + QStringLiteral(" -i --no-playlist -f ") + QuoteArgument(item.SelectedCode());
    if (!item.SubtitleLanguage().isEmpty())
        download += QStringLiteral(" --write-sub --sub-lang ") + QuoteArgument(item.SubtitleLanguage());
    download += ExtrasArguments(C.Options.Extras, item, paired);
    // The downloader records into the row's own copy, not the shared archive. The access needs an
    // entry for every row up to this one, which PlanDownloadRun appends before it calls here.
    if (!C.Options.ArchiveFile.isEmpty())
        download += QStringLiteral(" --download-archive ") + QuotedPath(FPlan->RowArchives.at(FRow));
    download += SessionArguments() + QStringLiteral(" -v -c -w") + link;
    Add(TDownloadStep::Download, download, C.Options.YoutubedlPath, QStringLiteral("5"), QStringLiteral("[Downloading]"));

    QStringList partial = { unfinished, unfinished + QStringLiteral(".part") };
    if (paired)
        partial = AddDashPair(item, name, unfinished, link);
    // FilesToCheck and FileRows grow together and share their index. A row may have several
    // entries: the download, its converted file and an extracted Ogg file.
    FPlan->FilesToCheck << file;
    FPlan->FileRows << FRow;

    // Planned after the rename of a DASH pair, so the conversion reads the muxed file with sound
    // and not the silent video.
    if (C.Convert && C.Options.Conversion)
        AddConversion(file);
    if (description.contains(QLatin1String("M4A, AUDIO, ONLY, DASH"), Qt::CaseInsensitive)) {
        Add(TDownloadStep::Remux, QStringLiteral("  -add ") + QuotedPath(unfinished) + QStringLiteral(" -new ") + QuotedPath(unfinished),
            C.Options.Mp4BoxPath, QStringLiteral("1"), QStringLiteral("[Remuxing]"));
    }
    // The Ogg file is made in addition to the download, so both are checked and both count as
    // partial files of the row.
    if (description.contains(QLatin1String("WEBM, AUDIO, ONLY, DASH"), Qt::CaseInsensitive)) {
        const QString ogg = folder + name + QStringLiteral(".ogg");
        Add(TDownloadStep::ExtractAudio,
            QStringLiteral("  -y -i ") + QuotedPath(unfinished) + QStringLiteral(" -vn -f ogg ") + QuotedPath(UnfinishedName(ogg)),
            C.Options.FFmpegPath, QStringLiteral("1"), QStringLiteral("[Extracting audio]"));
        FCommands.last().EncodingOutputFilePath = UnfinishedName(ogg);
        partial << UnfinishedName(ogg);
        FPlan->FilesToCheck << ogg;
        FPlan->FileRows << FRow;
    }
    // Done last, when the list is complete, so that a failure at any step knows all the files of
    // the row. The conversion keeps the shorter list set in AddConversion, which spares the
    // finished download.
    for (TDownloadCommand& command : FCommands)
        if (command.Step != TDownloadStep::Convert)
            command.PartialFiles = partial;
    return FCommands;
}

} // namespace

QString DownloadStem(const QString& file)
{
    // The unfinished name is made first and then loses its extension; the other order would give
    // the naming function a path without one.
    return WithoutExtension(UnfinishedName(file));
}

TDownloadPlan PlanDownloadRun(const QList<TDownloadItem>& items, const TDownloadRunOptions& options)
{
    TDownloadPlan plan;
    // Values out of range are clamped: 0 becomes 1 and 20 becomes 8. All the queues are created
    // even when there are fewer rows, so some may stay empty.
    const int processCount = qBound(1, options.ProcessCount, 8);
    for (int k = 0; k < processCount; ++k)
        plan.Processes.append(QList<TDownloadCommand>());
    const auto hasAudio = options.HasAudio ? options.HasAudio : FileHasAudio;
    if (!options.CodecCombinationUsable)
        plan.LogLines << QStringLiteral("Skipping downloaded video encoding. Selected audio and video codec "
                                        "combination cannot be used.");

    // Extensions are left out on purpose: "clip.mp4" and "clip.webm" would otherwise share a stem,
    // and with it the names of audio and subtitle files.
    QSet<QString> takenNames; // download names of the run's rows, without extension
    QSet<QString> takenOutputs;
    // The rate is divided among the queues that can have work: 8 processes with 3 rows count as 3.
    // An empty list counts as 1, so there is no division by zero.
    const TRowContext context { options, options.OutputFolder + QStringLiteral("/Downloaded/"),
                                options.ConvertDownloaded && options.CodecCombinationUsable, &takenOutputs,
                                qMin(processCount, qMax(1, int(items.size()))) };
    for (int i = 0; i < items.size(); ++i) {
        const TDownloadItem& item = items.at(i);
        const QString name = ReserveName(SafeDownloadFileName(item.OutputFileName), &takenNames);
        // Names, files and archive copies are appended before the skip test, so these lists stay
        // indexed by row even when rows are skipped.
        plan.RowNames << name;
        const QString file = context.Folder + SafeDownloadFileName(name + item.DownloadedExtension());
        plan.RowFiles << file;
        if (!options.ArchiveFile.isEmpty())
            plan.RowArchives << QDir(options.TempFolder).filePath(QStringLiteral("archive-%1.txt").arg(i));
        // The test looks at the file under the reserved name. A file that exists without audio,
        // such as a lone video half, does not stop the download.
        if (options.DontDownloadAgain && hasAudio(file)) {
            plan.LogLines << QStringLiteral("Ignoring \"%1\" because it contains audio.").arg(QFileInfo(file).fileName());
            plan.SkippedRows << i;
            continue;
        }
        const QList<TDownloadCommand> commands = TRowPlanner(context, &plan, i).Commands(item, name, file);
        // A row's commands stay together in one queue, in order, because later steps read what
        // earlier ones wrote. A skipped row still uses up its turn: with 2 processes and row 0
        // skipped, row 1 goes to the second queue and row 2 to the first.
        plan.Processes[i % processCount] += commands;
        plan.QueuedCount += int(commands.size());
    }
    return plan;
}

// Stops at the first list that fails; those written before it stay on disk.
bool WriteRenameLists(const TDownloadPlan& plan, QString* error)
{
    // CR LF after each line, as the converter's lists: a line feed inside a folder name stays in the name.
    for (const TRenameList& list : plan.RenameLists) {
        QString why;
        if (!WriteRenameList(list.Path, list.Lines, &why)) {
            if (error)
                *error = list.Path + QStringLiteral(": ") + why;
            return false;
        }
    }
    return true;
}

QStringList DownloadCommandFileLines(const TDownloadPlan& plan)
{
    QStringList lines;
    for (int k = 0; k < plan.Processes.size(); ++k) {
        // Queues are numbered from 1, and an empty queue still gets its heading.
        lines << QStringLiteral("Download process%1: ").arg(k + 1);
        for (const TDownloadCommand& command : plan.Processes.at(k))
            lines << command.CommandText;
    }
    return lines;
}

} // namespace durivo
