#pragma once
// Time as the program sees it. The real clock waits in nested event loops so
// windows keep painting; the manual clock lets tests step time without waiting.
#include <QDateTime>
#include <QtGlobal>

#include <optional>

namespace velodna {

class Clock {
  public:
    virtual ~Clock() = default;
    // Monotonic milliseconds since an arbitrary origin.
    virtual qint64 nowMs() const = 0;
    // Wall-clock date and time, for dates printed on tickets and the panel clock.
    virtual QDateTime currentDateTime() const = 0;
    // Block the caller for ms milliseconds without handling user input; paint
    // and timer events still run (used by the lamp test and scroll pauses).
    virtual void waitExcludingInput(int ms) = 0;
    // Block the caller outright for ms milliseconds (a plain sleep).
    virtual void sleepMs(int ms) = 0;
    // nowMs() minus the milliseconds of CLOCK_MONOTONIC, for a clock that runs
    // with it; none for one whose time moves only when told to. Work timed by
    // another process (the X server's frames) needs it.
    virtual std::optional<qint64> monotonicOffsetMs() const { return std::nullopt; }
};

class RealClock final : public Clock {
  public:
    qint64 nowMs() const override;
    QDateTime currentDateTime() const override;
    void waitExcludingInput(int ms) override;
    void sleepMs(int ms) override;
    std::optional<qint64> monotonicOffsetMs() const override;
};

// Deterministic clock for tests: waiting advances time at once.
class ManualClock final : public Clock {
  public:
    qint64 nowMs() const override { return now_; }
    QDateTime currentDateTime() const override { return wall_.addMSecs(now_); }
    void waitExcludingInput(int ms) override;
    void sleepMs(int ms) override;
    void advance(qint64 ms) { now_ += ms; }
    void setWallClock(const QDateTime& origin) { wall_ = origin; }
    qint64 totalWaitedMs() const { return waited_; }

  private:
    qint64 now_ = 0;
    qint64 waited_ = 0;
    QDateTime wall_ = QDateTime(QDate(2026, 4, 1), QTime(9, 5, 0));
};

// The process-wide clock; tests may install their own.
Clock& clock();
void setClock(Clock* c); // nullptr restores the real clock

} // namespace velodna
