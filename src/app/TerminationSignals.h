#pragma once
// SIGTERM (a logout, a service manager), SIGINT (Ctrl+C on the terminal)
// and SIGHUP (the terminal closed) end the program through its event loop:
// the handler only writes a byte into a pipe, and a notifier on the other end
// reports it on the window thread, where the program ends as on a confirmed
// exit.
#include <QObject>

class QSocketNotifier;

namespace velodna {

class TerminationSignals final : public QObject {
    Q_OBJECT
  public:
    explicit TerminationSignals(QObject* parent = nullptr);
    // The signals' earlier handling comes back.
    ~TerminationSignals() override;

    bool installed() const { return notifier_ != nullptr; }

  signals:
    // Once per signal, on the thread that made this object.
    void received(int signalNumber);

  private:
    void drain();

    QSocketNotifier* notifier_ = nullptr;
};

} // namespace velodna
