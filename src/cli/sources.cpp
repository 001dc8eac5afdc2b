#include "sources.h"

#include "interrupt.h"

#include "core/app/inifile.h"
#include "core/media/probequeue.h"
#include "core/media/sourcefiles.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QThread>

namespace durivo::cli {

bool CollectSources(const QStringList& arguments, bool recursive, QStringList* files, QString* error)
{
    for (const QString& argument : arguments) {
        const QFileInfo info(argument);
        if (!info.exists()) {
            *error = QStringLiteral("%1: no such file or folder.").arg(argument);
            return false;
        }
        if (info.isDir()) {
            if (recursive)
                SearchMediaFiles(info.absoluteFilePath(), [files](const QString& path) {
                    *files << path;
                    return true;
                });
            else
                *files << ListFolderMediaFiles(info.absoluteFilePath());
        } else if (info.suffix().compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0) {
            QString reason;
            const QStringList listed = ReadListFile(info.absoluteFilePath(), &reason);
            if (!reason.isEmpty()) {
                *error = QStringLiteral("%1: %2").arg(argument, reason);
                return false;
            }
            *files << listed;
        } else {
            *files << info.absoluteFilePath();
        }
    }
    if (files->isEmpty()) {
        *error = QStringLiteral("no media files in %1.").arg(arguments.join(QStringLiteral(", ")));
        return false;
    }
    return true;
}

QList<TProbed> ProbeFiles(const TCliEnvironment& env, const QStringList& files, TCliReporter& reporter,
                          bool* interrupted)
{
    QList<TProbed> probed(files.size());
    for (int i = 0; i < files.size(); ++i)
        probed[i].Path = files[i];
    TProbeQueue queue(env.Paths.FFMpegPath, env.Paths.MPlayerPath);
    const TSettingsOptions settings =
        LoadSettingsOptions(TIniFile(env.InfoFile()).Load(), DefaultSettingsOptions(QThread::idealThreadCount()));
    queue.SetLanguages({settings.DefaultAudioLanguage, settings.DefaultSubtitleLanguage});
    QEventLoop loop;
    QObject::connect(&queue, &TProbeQueue::ItemReady, &loop, [&](int i, const TFileInfoItem& item) {
        if (i >= 0 && i < probed.size()) {
            probed[i].Added = true;
            probed[i].Item = item;
        }
    });
    QObject::connect(&queue, &TProbeQueue::FileDropped, &loop, [&](int i, const QString&, const QString& line) {
        if (i >= 0 && i < probed.size())
            probed[i].Reason = line.isEmpty() ? QStringLiteral("not a file") : line;
    });
    QObject::connect(&queue, &TProbeQueue::ProbeError, &loop, [&](int i, const QString&, const QString& message) {
        if (i >= 0 && i < probed.size())
            probed[i].Reason = message;
    });
    QObject::connect(&queue, &TProbeQueue::ProbeWarning, &loop, [&](int, const QString& path, const QString& message) {
        reporter.Note(path + QStringLiteral(": ") + message);
    });
    QObject::connect(&queue, &TProbeQueue::Finished, &loop, &QEventLoop::quit);
    TInterrupt& interrupt = *TInterrupt::Instance();
    QObject::connect(&interrupt, &TInterrupt::Interrupted, &loop, [&] { queue.Abort(); });
    queue.Add(files);
    if (queue.IsBusy())
        loop.exec();
    *interrupted = interrupt.Received();
    for (TProbed& p : probed)
        if (!p.Added && p.Reason.isEmpty())
            p.Reason = QStringLiteral("not probed");
    return probed;
}

} // namespace durivo::cli
