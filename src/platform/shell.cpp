/*
 * Hands links, files and folders to the desktop and reads the system and processor names from text
 * files. Showing a file first asks the file manager over D-Bus and falls back to opening the
 * folder, with the result delivered later through a callback. The two name functions share one
 * helper that returns the first matching line's value.
 */
#include "shell.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace durivo {

namespace {

// Returns the first capture group of the first line that matches, trimmed. The expression must
// therefore have a group; an unreadable file or no match gives an empty string.
QString ValueOf(const QString& file, const QRegularExpression& re)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // Files in /proc report size 0, so read to the end instead of asking atEnd().
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    for (const QString& line : lines) {
        const auto m = re.match(line);
        if (m.hasMatch())
            return m.captured(1).trimmed();
    }
    return {};
}

} // namespace

bool OpenWithShell(const QString& target, const QString& baseFolder)
{
    QUrl url(target);
    // A target without a scheme is a path, and so is one with a single letter before the colon,
    // which looks like a drive. With baseFolder "/opt/app", "docs/a.txt" becomes
    // "/opt/app/docs/a.txt"; an absolute path stays as it is.
    if (url.scheme().isEmpty() || url.scheme().length() == 1) {
        QString path = target;
        if (QFileInfo(path).isRelative() && !baseFolder.isEmpty())
            path = QDir(baseFolder).filePath(path);
        url = QUrl::fromLocalFile(path);
    }
    return QDesktopServices::openUrl(url);
}

// done is called without a test, so it must hold a function, and context must be a live object.
void ShowInFileManager(const QString& filePath, QObject* context, std::function<void(bool)> done)
{
    const QString folder = QFileInfo(filePath).absolutePath();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        const bool opened = QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
        // The folder is already opened at this point; only the report is queued, so that done
        // never runs before this function has returned.
        QMetaObject::invokeMethod(context, [done, opened] { done(opened); }, Qt::QueuedConnection);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs, not paths, and a startup id, which is left empty.
    call << QStringList{QUrl::fromLocalFile(filePath).toString()} << QString();
    // A file manager that is slow to answer (or a bus that starts one) must not hold up the caller.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 3000), context);
    // No answer within 3000 ms arrives here as an error too, and then the folder is opened
    // instead. The lambda holds its own copies of folder and done because it runs after the caller
    // has moved on.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [watcher, folder, done] {
        watcher->deleteLater();
        if (!watcher->isError()) {
            done(true);
            return;
        }
        done(QDesktopServices::openUrl(QUrl::fromLocalFile(folder)));
    });
}

QString OperatingSystemName()
{
    QString name = ValueOf(QStringLiteral("/etc/os-release"), QRegularExpression(QStringLiteral("^PRETTY_NAME=(.*)$")));
    // The value may be quoted: "Linux" with its quotes has 7 characters, and mid(1, 5) leaves
    // Linux. The size test keeps a lone quote from counting as both the opening and the closing
    // one.
    if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
        name = name.mid(1, name.size() - 2);
    return name.trimmed();
}

QString ProcessorName()
{
    // The file repeats this line for each logical processor, and the first one is enough. Where
    // there is no such line the name is empty.
    return ValueOf(QStringLiteral("/proc/cpuinfo"), QRegularExpression(QStringLiteral("^model name\\s*:(.*)$")));
}

} // namespace durivo
