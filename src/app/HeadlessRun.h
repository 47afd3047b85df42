#pragma once
// What the exports without a screen share: the dialogs nobody can answer
// turned into lines on the terminal, the platform's notes about windows it
// cannot place kept quiet, and a clock that moves only when told.
#include "common/Clock.h"
#include "console/ConsoleSession.h"

#include <QObject>
#include <QString>

class QTextStream;

namespace velodna {

// Whatever a dialog says goes to err and the dialog is closed as soon as it
// runs, so an export can never wait on one.
class DialogsToStream : public QObject {
  public:
    explicit DialogsToStream(QTextStream& err);
    ~DialogsToStream() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QTextStream& err_;
};

// The platform without a screen reports every window request it cannot
// carry out (raising the console, for one); those say nothing about a
// picture. Kept quiet while this lives.
class QuietPlatform {
  public:
    QuietPlatform();
    ~QuietPlatform();
};

// Waits and the scroll run on this clock, which moves only when told, so an
// export neither sleeps nor depends on how fast it runs; the date and time
// of day are the real ones, as on the panel.
class ExportClock final : public Clock {
  public:
    qint64 nowMs() const override { return now_; }
    QDateTime currentDateTime() const override { return QDateTime::currentDateTime(); }
    void waitExcludingInput(int ms) override { now_ += qMax(0, ms); }
    void sleepMs(int ms) override { now_ += qMax(0, ms); }
    void advance(qint64 ms) { now_ += ms; }
    void setNow(qint64 ms) { now_ = qMax(now_, ms); }

  private:
    qint64 now_ = 0;
};

class ClockInstalled {
  public:
    explicit ClockInstalled(Clock& c) : previous_(&clock()) { setClock(&c); }
    ~ClockInstalled() { setClock(previous_); }

  private:
    Clock* previous_;
};

// The terminal's line for a route the reset refused, in the locale's language.
QString resetRefusalLine(const ConsoleSession::Reset& reset, const QString& routeDecimal, int section,
                         const QString& fareFolder);

} // namespace velodna
