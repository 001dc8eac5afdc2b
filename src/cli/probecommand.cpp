// durivo-cli probe: the facts the window's source list shows of each file.
#include "command.h"
#include "sources.h"

#include <QJsonArray>
#include <QJsonObject>

namespace durivo::cli {

namespace {

// Probes the given sources and shows each file's duration, video, tracks and subtitle files, as
// indented text or as one JSON event per file. RunProbe collects the paths, has them probed in one
// call and then prints from the finished list, so nothing is shown file by file during probing.
// Array() and Listed() shape the same track lists for the two output forms. A file that cannot be
// read gets an error entry and the others are still shown.
QJsonArray Array(const QStringList& list)
{
    return QJsonArray::fromStringList(list);
}

// Marks the entry at position chosen, counted from 0; a number outside the list, such as -1, marks
// none. For the tracks eng and ger with chosen 1, eng is indented by six spaces and ger by four
// spaces and \"* \".
QString Listed(const QStringList& list, int chosen)
{
    if (list.isEmpty())
        return QStringLiteral("none");
    QStringList lines;
    // Both texts go into one arg() call, so a percent sign with a digit inside a track name is not
    // taken for a placeholder.
    for (int i = 0; i < list.size(); ++i)
        lines << QStringLiteral("    %1%2").arg(i == chosen ? QStringLiteral("* ") : QStringLiteral("  "), list[i]);
    // The leading newline puts the first entry on its own line under the heading, while \"none\"
    // stays on the heading's line.
    return u'\n' + lines.join(u'\n');
}

} // namespace

int RunProbe(const QStringList& arguments)
{
    TCommandLine cl(QStringLiteral("probe"), QStringLiteral("probe [--json] [--recursive] FILE|FOLDER|LIST.txt..."),
                    QStringLiteral("Shows what the source list shows of each file: duration, video, audio and "
                                   "subtitle tracks (the default choice marked *), and subtitle files beside it."));
    cl.Parser().addOption({QStringLiteral("recursive"), QStringLiteral("Take a folder's whole tree.")});
    cl.Parser().addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("Media files, folders or list files."));
    if (const auto exit = cl.Parse(arguments))
        return *exit;
    QStringList files;
    QString error;
    if (cl.Positional().isEmpty())
        return cl.UsageError(QStringLiteral("no file given."));
    if (!CollectSources(cl.Positional(), cl.IsSet(QStringLiteral("recursive")), &files, &error))
        return cl.UsageError(error);
    TCliEnvironment env;
    if (!LoadEnvironment(&env, true))
        return kExitFailed;
    TCliReporter reporter(cl.Json());
    bool interrupted = false;
    const QList<TProbed> probed = ProbeFiles(env, files, reporter, &interrupted);
    int failed = 0;
    for (const TProbed& p : probed) {
        // After an interruption, an entry without facts may be a file that was not reached, so it
        // is neither shown nor counted as failed.
        if (interrupted && !p.Added)
            continue;
        failed += p.Added ? 0 : 1;
        const TFileInfoItem& item = p.Item;
        if (cl.Json()) {
            // The event carries either \"error\" or the facts, so a reader can tell the two cases
            // apart by that key.
            QJsonObject o{{"event", "file"}, {"file", p.Path}};
            if (!p.Added) {
                o.insert("error", p.Reason);
            } else {
                o.insert("duration", item.DurationText);
                o.insert("seconds", item.ConstDuration);
                // A stream number of 0 is valid, so the test is for not negative.
                o.insert("video", item.FFMmpegVideoID >= 0);
                o.insert("audioTracks", Array(item.AudioTracks));
                o.insert("audioTrack", item.AudioIndex);
                o.insert("subtitleTracks", Array(item.SubtitleTracks));
                o.insert("subtitleTrack", item.SubtitleTrackIndex);
                o.insert("subtitleFiles", Array(item.SubtitleFiles));
            }
            reporter.Event(o);
        } else if (!p.Added) {
            reporter.Result(QStringLiteral("%1\n  error: %2").arg(p.Path, p.Reason));
        } else {
            reporter.Result(QStringLiteral("%1\n  Duration: %2\n  Video: %3\n  Audio tracks: %4\n  Subtitle tracks: %5\n"
                                           "  Subtitle files: %6")
                                .arg(p.Path, item.DurationText,
                                     item.FFMmpegVideoID >= 0 ? QStringLiteral("yes") : QStringLiteral("no"),
                                     Listed(item.AudioTracks, item.AudioIndex),
                                     Listed(item.SubtitleTracks, item.SubtitleTrackIndex),
                                     Listed(item.SubtitleFiles, item.SubtitleIndex)));
        }
    }
    // Counted from the list itself, so files read before an interruption still count. With 5 files
    // and 3 read before Ctrl-C, the summary has 3 succeeded and none failed, and the status is
    // 130.
    const int succeeded = int(std::count_if(probed.begin(), probed.end(), [](const TProbed& p) { return p.Added; }));
    reporter.Summary(succeeded, failed, interrupted);
    return interrupted ? kExitInterrupted : failed > 0 ? kExitFailed : kExitOk;
}

} // namespace durivo::cli
