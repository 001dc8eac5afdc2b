#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

class QSocketNotifier;

namespace durivo {

// The folder for the socket: $XDG_RUNTIME_DIR when it is a folder of this user that nobody else may
// enter, else "<temp>/<name>-<uid>", made (or put back) with that mode. Empty, with error set, when
// no such folder can be had.
QString PrivateRuntimeFolder(const QString& name, QString* error = nullptr);

// One running window per user and title: the first start listens on a Unix socket in the private
// runtime folder; a later start with files hands them over and ends. A socket left by an instance that
// crashed is replaced: whether one runs is told by a lock that its process holds while it lives.
class TInstanceChannel : public QObject {
    Q_OBJECT
public:
    enum TOutcome {
        ioListening, // no other instance: this one takes the files of later starts
        ioHandedOver, // the running instance took the paths
        ioOtherRuns, // another instance runs; nothing was handed over (none asked, or it failed: error)
        ioUnavailable, // no private folder or socket: this start runs on its own (error)
    };

    // name: the application title, which also names the per-user folders.
    explicit TInstanceChannel(const QString& name, QObject* parent = nullptr);
    ~TInstanceChannel() override;

    // Listens when no other instance runs; else hands the paths over to it (when there are any) and
    // waits for its answer.
    TOutcome Start(const QStringList& paths, QString* error = nullptr);
    bool IsListening() const { return FListenFd >= 0; }
    QString SocketPath() const;

signals:
    // Paths handed over by a later start (absolute, in its order).
    void PathsReceived(const QStringList& paths);

private:
    struct TConnection;
    bool Listen(const QString& folder, QString* error);
    void Accept();
    void ReadFrom(int fd);
    void Drop(int fd);

    QString FName;
    QString FFolder;
    int FAliveFd = -1; // locked while this process listens
    int FListenFd = -1;
    QSocketNotifier* FListenNotifier = nullptr;
    std::map<int, std::unique_ptr<TConnection>> FConnections;
};

// The message a start hands over, and its reading (empty for anything that is not one).
QByteArray EncodeOpenRequest(const QStringList& paths);
QStringList DecodeOpenRequest(const QByteArray& message, bool* valid = nullptr);

} // namespace durivo
