#pragma once
// SIGINT, SIGTERM and SIGHUP as a Qt signal: the handler only writes the signal number into a pipe, and a
// socket notifier reads it in the event loop.
#include <QObject>

class QSocketNotifier;

namespace durivo::cli {

class TInterrupt : public QObject {
    Q_OBJECT
public:
    // One for the whole program, made first thing in main; Instance() is it.
    explicit TInterrupt(QObject* parent = nullptr);
    ~TInterrupt() override;
    static TInterrupt* Instance();
    // Once a signal came, for the rest of the program.
    bool Received() const { return FReceived; }

signals:
    void Interrupted(int signal);

private:
    void Read();
    QSocketNotifier* FNotifier = nullptr;
    bool FReceived = false;
};

} // namespace durivo::cli
