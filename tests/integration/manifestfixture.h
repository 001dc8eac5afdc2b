#pragma once
// Clips with awkward names, a planned manifest of them and durivo-cli runs, for the tests of
// `durivo-cli plan` and `durivo-cli run`. Header only.
#include "mediagen.h"

#include "core/engine/manifest.h"
#include "core/engine/outputnames.h"
#include "core/engine/resumeplan.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>

namespace manifestfixture {

inline const QString Cli = QStringLiteral(DURIVO_PROGRAM_DIR "/durivo-cli");
inline const QString FFmpeg = QStringLiteral(DURIVO_PROGRAM_DIR "/FFmpeg/ffmpeg");

// Names that shells, JSON and command lines trip over.
inline QStringList AwkwardNames()
{
    return {QStringLiteral("a b"), QStringLiteral("it's \"q\""), QStringLiteral("cost $5, {x}"),
        QStringLiteral("-lead"), QStringLiteral("two\nlines")};
}

struct TRun {
    int Exit = -1;
    QString Out;
    QString Err;
    QString Say() const { return QStringLiteral("exit %1\n--- out\n%2--- err\n%3").arg(Exit).arg(Out, Err); }
    QList<QJsonObject> Events() const
    {
        QList<QJsonObject> events;
        for (const QString& line : Out.split(u'\n', Qt::SkipEmptyParts))
            events << QJsonDocument::fromJson(line.toUtf8()).object();
        return events;
    }
};

// durivo-cli with arguments; variables are added to (or, when empty, removed from) the environment.
inline TRun RunCli(const QStringList& arguments, const QList<std::pair<QString, QString>>& variables = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("SLURM_ARRAY_TASK_ID"));
    env.remove(QStringLiteral("JOB_COMPLETION_INDEX"));
    for (const auto& [name, value] : variables)
        env.insert(name, value);
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(Cli, arguments);
    if (!p.waitForFinished(300000))
        p.kill();
    p.waitForFinished();
    TRun r;
    r.Exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.Out = QString::fromUtf8(p.readAllStandardOutput());
    r.Err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// One clip of `seconds` with sound per name, in folder; false with ffmpeg's message.
inline bool MakeClips(const QString& folder, const QStringList& names, QString* errors, int seconds = 1)
{
    mediagen::TMediaRecipe recipe;
    recipe.Seconds = seconds;
    recipe.Audio = {{QStringLiteral("libmp3lame"), QString()}};
    QDir().mkpath(folder);
    for (const QString& name : names)
        if (!mediagen::Make(folder + u'/' + name + QStringLiteral(".mp4"), recipe, errors))
            return false;
    return true;
}

// Plans sources into manifestPath with outputs in outputFolder and reads it back.
inline bool Plan(const QStringList& sources, const QString& outputFolder, const QString& manifestPath,
    durivo::TManifest* manifest, QString* say)
{
    const TRun r = RunCli(QStringList{QStringLiteral("plan"), QStringLiteral("--output"), outputFolder,
                              QStringLiteral("--manifest"), manifestPath}
        + sources);
    QString error;
    if (r.Exit == 0 && durivo::ReadManifest(manifestPath, manifest, &error))
        return true;
    *say = r.Say() + error;
    return false;
}

// The output holds up as a finished conversion of `seconds`.
inline bool HoldsUp(const QString& path, int seconds)
{
    return QFileInfo(path).isFile() && durivo::OutputHoldsUp(path, seconds, FFmpeg);
}

// Files under folder with an unfinished (hidden or kept) name.
inline QStringList UnfinishedFiles(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (durivo::IsUnfinishedName(path) || path.contains(QLatin1String(".unfinished")))
            found << path;
    }
    return found;
}

} // namespace manifestfixture
