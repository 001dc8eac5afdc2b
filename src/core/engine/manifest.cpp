/*
 * Carries planned conversions to another machine as a text of JSON lines: a header, then one line
 * for each item. On the way out, ManifestItemOf turns planned jobs into items whose paths are
 * placeholders, and refuses a file that depends on something only the planning machine has. On the
 * way in, ParseManifest checks the lines strictly and RunnableFile fills the placeholders with the
 * local paths and picks the local tools. Writing and reading share the name tables and the brace
 * rules, so a change to one side needs the same change on the other. Failures come back as false
 * with a message in *error.
 */
#include "manifest.h"

#include "core/app/jsonstrings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <utility>

namespace durivo {

namespace {

const char kFormat[] = "durivo-manifest";

// Pairs an enum value with its name in the manifest. The names are part of the file format:
// renaming one makes manifests written before unreadable, while reordering the enum does no harm.
template <typename E> struct TNamed {
    E Value;
    const char* Name;
};

const TNamed<TToolKind> kToolNames[] = {
    {TToolKind::Generic, "generic"},
    {TToolKind::FFmpeg, "ffmpeg"},
    {TToolKind::MEncoder, "mencoder"},
    {TToolKind::MPlayer, "mplayer"},
    {TToolKind::MP4Box, "mp4box"},
    {TToolKind::YoutubeDl, "youtube-dl"},
    {TToolKind::Convert, "convert"},
    {TToolKind::RenameTool, "renametool"},
};

const TNamed<TProcessType> kTypeNames[] = {
    {TProcessType::mencoder, "mencoder"},
    {TProcessType::ffmpeg, "ffmpeg"},
    {TProcessType::mp4box, "mp4box"},
    {TProcessType::renametool, "renametool"},
    {TProcessType::imagemagick, "imagemagick"},
};

// A value that is not in the table gives an empty name, which ValueOf refuses on reading, so a new
// enum value needs its table row too.
template <typename E, std::size_t N> QString NameOf(const TNamed<E> (&table)[N], E value)
{
    for (const TNamed<E>& n : table)
        if (n.Value == value)
            return QString::fromLatin1(n.Name);
    return {};
}

// An unknown name leaves *value as it was, and the caller has to refuse the job.
template <typename E, std::size_t N> bool ValueOf(const TNamed<E> (&table)[N], const QString& name, E* value)
{
    for (const TNamed<E>& n : table)
        if (name == QLatin1String(n.Name)) {
            *value = n.Value;
            return true;
        }
    return false;
}

// Doubles the braces of ordinary text so that single ones are free to mark placeholders: "a{1}"
// becomes "a{{1}}".
QString Braced(const QString& text)
{
    QString out = text;
    out.replace(u'{', QLatin1String("{{")).replace(u'}', QLatin1String("}}"));
    return out;
}

// The folder placeholders, longest path first (a folder inside another is put back before it).
QList<std::pair<QString, QString>> FolderPlaceholders(const TManifestPaths& paths)
{
    QList<std::pair<QString, QString>> folders{{paths.Output, QStringLiteral("{output}")},
        {paths.Temp, QStringLiteral("{temp}")}, {paths.Tools, QStringLiteral("{tools}")}};
    // An empty folder would make the search text a bare "/" and match in nearly any path; the root
    // folder is left out as well.
    folders.removeIf([](const auto& f) { return f.first.isEmpty() || f.first == QLatin1String("/"); });
    // With output "/out" and temp "/out/tmp", the longer one has to go first, or "/out/tmp/x"
    // would become "{output}/tmp/x". Folders of equal length keep the order above, so a temp
    // folder that is also the output folder is written as {output}.
    std::stable_sort(
        folders.begin(), folders.end(), [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    return folders;
}

// A folder path as it is put back: the folder itself or anything inside it.
QString ReplaceFolder(const QString& text, const QString& folder, const QString& placeholder)
{
    if (text == folder)
        return placeholder;
    QString out = text;
    // The slash belongs to the search, so the folder "/out" does not match the beginning of
    // "/out2/x".
    return out.replace(folder + u'/', placeholder + u'/');
}

// Removes the backslashes and single quotes that filter strings put into paths, so that "/it\'s"
// and "/it's" both compare as "/its".
QString StrippedOfEscapes(QString text)
{
    return text.remove(u'\\').remove(u'\'');
}

// A text still naming one of the folders after its paths were put back: a path in a form the placeholders
// do not cover (escaped inside a filter string), or a file beside the source.
QString LeftoverFolder(const QString& replaced, const TManifestPaths& planned)
{
    const QString stripped = StrippedOfEscapes(replaced);
    for (const QString& folder : {planned.Output, planned.Temp, QFileInfo(planned.Input).absolutePath()}) {
        if (folder.isEmpty() || folder == QLatin1String("/"))
            continue;
        // The folder gets the same treatment as the text, first doubled braces and then no
        // escapes, since otherwise a folder with a brace or a quote in its name would go
        // unnoticed.
        const QString f = StrippedOfEscapes(Braced(folder));
        // The folder counts when a path goes on behind it or when it ends the text; as the
        // beginning of a longer name it does not.
        if (stripped.contains(f + u'/') || stripped.endsWith(f))
            return folder;
    }
    return {};
}

// Makes the two result paths relative to the output folder: "/out/a/b.mkv" in "/out" gives
// "a/b.mkv". A path outside comes out with a leading "../", or still absolute when no relative
// form exists, as between Windows drives, and is refused.
bool ItemPaths(const TFileJobs& file, const TManifestPaths& planned, TManifestItem* item, QString* error)
{
    const QDir out(planned.Output);
    item->Output = out.relativeFilePath(file.Check.Path);
    item->Unfinished = out.relativeFilePath(file.Check.Unfinished);
    if (planned.Output.isEmpty() || item->Output.startsWith(QLatin1String("../"))
        || item->Unfinished.startsWith(QLatin1String("../")) || QDir::isAbsolutePath(item->Output)) {
        *error =
            QStringLiteral("its output %1 is not inside the output folder %2.").arg(file.Check.Path, planned.Output);
        return false;
    }
    return true;
}

// A command that reads a file of the temporary folder that no job of the file writes: made while planning
// (a link to a subtitle file), so another machine would not have it.
bool ReadsPlanningFile(const TFileJobs& file, const TManifestPaths& planned, QString* error)
{
    // The files written by all jobs are gathered before any argument is looked at, so a first
    // pass's log that a second pass reads is not taken for a planning file. Only an argument that
    // is a whole path below the temporary folder is compared.
    QSet<QString> written;
    for (const TEncodeJob& job : file.Jobs)
        written << job.EncodingOutputFilePath << job.FinalFilePath << job.ListFile;
    for (const TEncodeJob& job : file.Jobs)
        for (const QString& a : job.Arguments)
            if (a.startsWith(planned.Temp + u'/') && !written.contains(a)) {
                *error = QStringLiteral("a command uses %1, made while planning, which another machine would "
                                        "not have.")
                             .arg(a);
                // True is the bad case here, unlike in the neighbouring functions, so the caller
                // stops on it.
                return true;
            }
    return false;
}

// Every text of a job with its paths put back; false with the message when one stays.
bool JobTexts(const TEncodeJob& job, const TManifestPaths& planned, TManifestJob* m, QString* error)
{
    bool ok = true;
    const auto put = [&](const QString& text) {
        const QString replaced = WithPlaceholders(text, planned);
        // Once a text has failed, the later ones are still converted but no longer checked, so the
        // message keeps naming the first.
        const QString folder = ok ? LeftoverFolder(replaced, planned) : QString();
        if (!folder.isEmpty()) {
            *error = QStringLiteral("a command names %1 in a form that cannot be moved to another machine (\"%2\").")
                         .arg(folder, text);
            ok = false;
        }
        return replaced;
    };
    for (const QString& a : job.Arguments)
        m->Arguments << put(a);
    m->Writes = put(job.EncodingOutputFilePath);
    m->FinalFile = put(job.FinalFilePath);
    m->ListFile = put(job.ListFile);
    for (const QString& line : job.ListLines)
        m->ListLines << put(line);
    return ok;
}

QJsonObject JobToJson(const TManifestJob& j)
{
    QJsonObject o{{"program", j.Program}, {"tool", NameOf(kToolNames, j.Tool)},
        {"type", NameOf(kTypeNames, j.ProcessType)}, {"arguments", JsonStrings(j.Arguments)},
        {"information", j.Information}, {"duration", j.Duration}, {"writes", j.Writes}, {"final", j.FinalFile}};
    // Idle priority and the list file are written only when set; JobFromJson reads a missing key
    // as false or empty.
    if (j.IdlePriority)
        o.insert(QStringLiteral("idle"), true);
    if (!j.ListFile.isEmpty()) {
        o.insert(QStringLiteral("listFile"), j.ListFile);
        o.insert(QStringLiteral("listLines"), JsonStrings(j.ListLines));
    }
    return o;
}

bool JobFromJson(const QJsonObject& o, TManifestJob* j)
{
    j->Program = o.value(QLatin1String("program")).toString();
    j->Arguments = JsonStrings(o.value(QLatin1String("arguments")));
    j->IdlePriority = o.value(QLatin1String("idle")).toBool();
    j->Information = o.value(QLatin1String("information")).toString();
    j->Duration = o.value(QLatin1String("duration")).toInt();
    j->Writes = o.value(QLatin1String("writes")).toString();
    j->FinalFile = o.value(QLatin1String("final")).toString();
    j->ListFile = o.value(QLatin1String("listFile")).toString();
    j->ListLines = JsonStrings(o.value(QLatin1String("listLines")));
    // A job needs a program, an arguments array, which may be empty, and known names for tool and
    // type. The other keys fall back to empty or zero when they are missing.
    return !j->Program.isEmpty() && o.value(QLatin1String("arguments")).isArray()
        && ValueOf(kToolNames, o.value(QLatin1String("tool")).toString(), &j->Tool)
        && ValueOf(kTypeNames, o.value(QLatin1String("type")).toString(), &j->ProcessType);
}

QJsonObject ItemToJson(const TManifestItem& item)
{
    QJsonArray jobs;
    for (const TManifestJob& j : item.Jobs)
        jobs << JobToJson(j);
    return {{"index", item.Index}, {"source", item.Source}, {"output", item.Output}, {"unfinished", item.Unfinished},
        {"seconds", item.Seconds}, {"jobs", jobs}, {"temp", JsonStrings(item.TempFiles)}};
}

bool ItemFromJson(const QJsonObject& o, TManifestItem* item)
{
    // A missing index becomes -1, which matches no line, so ParseManifest refuses the item.
    item->Index = o.value(QLatin1String("index")).toInt(-1);
    item->Source = o.value(QLatin1String("source")).toString();
    item->Output = o.value(QLatin1String("output")).toString();
    item->Unfinished = o.value(QLatin1String("unfinished")).toString();
    item->Seconds = o.value(QLatin1String("seconds")).toInt();
    item->TempFiles = JsonStrings(o.value(QLatin1String("temp")));
    const QJsonArray jobs = o.value(QLatin1String("jobs")).toArray();
    for (const QJsonValue& v : jobs) {
        TManifestJob j;
        if (!JobFromJson(v.toObject(), &j))
            return false;
        item->Jobs << j;
    }
    // An item without jobs is refused like one without its paths, as there would be nothing to run
    // for it.
    return !item->Source.isEmpty() && !item->Output.isEmpty() && !item->Unfinished.isEmpty() && !jobs.isEmpty();
}

// This machine's tool for a job: the one of its kind, or the one with its file name.
QString ToolFor(const TManifestJob& job, const TBatchTools& tools)
{
    const QList<std::pair<TToolKind, QString>> known{{TToolKind::FFmpeg, tools.FFmpeg},
        {TToolKind::MEncoder, tools.MEncoder}, {TToolKind::MP4Box, tools.MP4Box},
        {TToolKind::RenameTool, tools.DVDRename}};
    // The file name is tried before the kind, which also finds a tool for a job of the Generic
    // kind. The second pass helps when the names differ, as "ffmpeg.exe" planned and "ffmpeg"
    // here. The result can be empty, which RunnableFile reports.
    for (const auto& [kind, path] : known)
        if (!path.isEmpty() && QFileInfo(path).fileName() == job.Program)
            return path;
    for (const auto& [kind, path] : known)
        if (kind == job.Tool && job.Tool != TToolKind::Generic)
            return path;
    return {};
}

bool ParseHeader(const QByteArray& line, TManifest* manifest, int* count, QString* error)
{
    const QJsonObject h = QJsonDocument::fromJson(line).object();
    // A line that is not JSON gives an empty object, so it fails here as well and needs no check
    // of its own.
    if (h.value(QLatin1String("format")).toString() != QLatin1String(kFormat)) {
        *error = QStringLiteral("not a manifest (its first line is no Durivo manifest header).");
        return false;
    }
    // The version has to match exactly, older ones are refused too; a missing one reads as -1.
    const int version = h.value(QLatin1String("version")).toInt(-1);
    if (version != kManifestVersion) {
        *error = QStringLiteral("unknown manifest version %1 (this program reads version %2).")
                     .arg(h.value(QLatin1String("version")).toVariant().toString())
                     .arg(kManifestVersion);
        return false;
    }
    manifest->Settings = h.value(QLatin1String("settings")).toString();
    manifest->OutputFolder = h.value(QLatin1String("outputFolder")).toString();
    *count = h.value(QLatin1String("items")).toInt(-1);
    // A missing item count reads as -1 and is damage, while zero items are allowed.
    if (*count < 0 || manifest->OutputFolder.isEmpty()) {
        *error = QStringLiteral("damaged line 1: the header lacks the output folder or the number of items.");
        return false;
    }
    return true;
}

} // namespace

// The text's own braces are doubled first and the paths are searched in the same doubled form, so
// the single braces of the inserted placeholders stay recognisable. The input goes before the
// folders: a source inside the output folder becomes {input} and not a path below {output}, which
// may be another folder on the other machine.
QString WithPlaceholders(const QString& text, const TManifestPaths& paths)
{
    QString out = Braced(text);
    if (!paths.Input.isEmpty())
        out.replace(Braced(paths.Input), QStringLiteral("{input}"));
    for (const auto& [folder, placeholder] : FolderPlaceholders(paths))
        out = ReplaceFolder(out, Braced(folder), placeholder);
    return out;
}

// Walks the text once from left to right: with the temp folder "/t", "{{1}}{temp}/x" becomes
// "{1}/t/x". Inserted paths are not scanned again, so a brace in a folder name stays as it is. On
// failure *out holds the part done so far.
bool ExpandPlaceholders(const QString& text, const TManifestPaths& paths, QString* out, QString* error)
{
    const QList<std::pair<QString, QString>> names{{QStringLiteral("{input}"), paths.Input},
        {QStringLiteral("{output}"), paths.Output}, {QStringLiteral("{temp}"), paths.Temp},
        {QStringLiteral("{tools}"), paths.Tools}};
    out->clear();
    for (int i = 0; i < text.size();) {
        const QChar c = text.at(i);
        // The doubled brace has to be tested before the placeholders, or the second brace of
        // "{{input}}" would start one. At the end of the text mid() gives an empty string, so a
        // last single brace falls through to the error.
        if ((c == u'{' || c == u'}') && text.mid(i + 1, 1) == QString(c)) {
            *out += c;
            i += 2;
            continue;
        }
        if (c == u'{') {
            const auto found = std::find_if(
                names.begin(), names.end(), [&](const auto& n) { return text.mid(i, n.first.size()) == n.first; });
            if (found != names.end()) {
                *out += found->second;
                i += int(found->first.size());
                continue;
            }
        }
        if (c == u'{' || c == u'}') {
            *error = QStringLiteral("unknown placeholder or lone brace at %1 in \"%2\".").arg(i).arg(text);
            return false;
        }
        *out += c;
        ++i;
    }
    return true;
}

// Does the checks for the whole file before converting its jobs. When it returns false, *item may
// be partly filled and is not to be used.
bool ManifestItemOf(
    const TFileJobs& file, int index, const TManifestPaths& planned, TManifestItem* item, QString* error)
{
    *item = TManifestItem();
    item->Index = index;
    item->Source = planned.Input;
    item->Seconds = file.Check.ExpectedSeconds;
    if (!ItemPaths(file, planned, item, error) || ReadsPlanningFile(file, planned, error))
        return false;
    for (const TEncodeJob& job : file.Jobs) {
        TManifestJob m;
        // The folder of the program is dropped, since ToolFor looks for the receiving machine's
        // own copy by this name or by the kind.
        m.Program = QFileInfo(job.ProcessPath).fileName();
        m.Tool = job.Tool;
        m.ProcessType = job.ProcessType;
        m.IdlePriority = job.IdlePriority;
        m.Information = job.EncodingInformation;
        m.Duration = job.SourceDuration;
        if (!JobTexts(job, planned, &m, error))
            return false;
        item->Jobs << m;
    }
    for (const QString& temp : file.TempFiles)
        item->TempFiles << WithPlaceholders(temp, planned);
    return true;
}

bool RunnableFile(
    const TManifestItem& item, const TBatchTools& tools, const TManifestPaths& here, TFileJobs* file, QString* error)
{
    *file = TFileJobs();
    bool ok = true;
    // After the first text that cannot be expanded, further ones are skipped and come out empty,
    // which leaves its message in place. The loops run on, and the failure is returned at the end.
    const auto expand = [&](const QString& text) {
        QString out;
        ok = ok && ExpandPlaceholders(text, here, &out, error);
        return out;
    };
    for (const TManifestJob& m : item.Jobs) {
        TEncodeJob job;
        job.ProcessPath = ToolFor(m, tools);
        // The tool has to be an existing file before anything is run, so a missing one is reported
        // by the name it had when planned.
        if (job.ProcessPath.isEmpty() || !QFileInfo(job.ProcessPath).isFile()) {
            *error = QStringLiteral("this machine has no %1.").arg(m.Program);
            return false;
        }
        job.Tool = m.Tool;
        job.ProcessType = m.ProcessType;
        job.IdlePriority = m.IdlePriority;
        job.EncodingInformation = m.Information;
        job.SourceDuration = m.Duration;
        job.SourceFileName = here.Input;
        for (const QString& a : m.Arguments)
            job.Arguments << expand(a);
        job.EncodingOutputFilePath = expand(m.Writes);
        job.FinalFilePath = expand(m.FinalFile);
        job.ListFile = expand(m.ListFile);
        for (const QString& line : m.ListLines)
            job.ListLines << expand(line);
        // The command text is built here because it quotes the program and arguments as they were
        // just filled in.
        job.CommandText = JobShellCommand(job);
        file->Jobs << job;
    }
    for (const QString& temp : item.TempFiles)
        file->TempFiles << expand(temp);
    // The item's relative paths are joined to this machine's output folder, undoing what ItemPaths
    // did.
    file->Check = {here.Output + u'/' + item.Output, here.Output + u'/' + item.Unfinished, item.Seconds, 0};
    return ok;
}

// Compact JSON escapes line breaks inside strings, so an item stays on one line and ParseManifest
// can split the text at line breaks. The header's item count lets the reader notice lines lost at
// the end.
QByteArray ManifestText(const TManifest& manifest)
{
    const QJsonObject header{{"format", kFormat}, {"version", kManifestVersion}, {"items", int(manifest.Items.size())},
        {"outputFolder", manifest.OutputFolder}, {"settings", manifest.Settings}};
    QByteArray text = QJsonDocument(header).toJson(QJsonDocument::Compact) + '\n';
    for (const TManifestItem& item : manifest.Items)
        text += QJsonDocument(ItemToJson(item)).toJson(QJsonDocument::Compact) + '\n';
    return text;
}

bool ParseManifest(const QByteArray& text, TManifest* manifest, QString* error)
{
    *manifest = TManifest();
    QList<QByteArray> lines = text.split('\n');
    // The line break that ends the file leaves one empty piece, which is dropped. A further blank
    // line stays and counts as damage.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    int count = 0;
    if (lines.isEmpty()) {
        *error = QStringLiteral("not a manifest (the file is empty).");
        return false;
    }
    if (!ParseHeader(lines.first(), manifest, &count, error))
        return false;
    for (int n = 1; n < lines.size(); ++n) {
        QJsonParseError parse{};
        const QJsonDocument doc = QJsonDocument::fromJson(lines[n], &parse);
        TManifestItem item;
        if (!doc.isObject() || !ItemFromJson(doc.object(), &item) || item.Index != n - 1) {
            *error =
                QStringLiteral("damaged line %1: %2.")
                    .arg(n + 1)
                    .arg(parse.error != QJsonParseError::NoError ? parse.errorString()
                                                                 : QStringLiteral("not a whole item %1").arg(n - 1));
            return false;
        }
        manifest->Items << item;
    }
    if (manifest->Items.size() != count) {
        *error = QStringLiteral("damaged line %1: the header promises %2 items, the file holds %3.")
                     .arg(lines.size() + 1)
                     .arg(count)
                     .arg(manifest->Items.size());
        return false;
    }
    return true;
}

// QSaveFile writes to a temporary file and puts it in place on commit, so a failed write leaves an
// existing manifest untouched.
bool WriteManifest(const QString& path, const TManifest& manifest, QString* error)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(ManifestText(manifest)) >= 0 && file.commit())
        return true;
    *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return false;
}

bool ReadManifest(const QString& path, TManifest* manifest, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    return ParseManifest(file.readAll(), manifest, error);
}

} // namespace durivo
