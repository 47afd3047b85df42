#pragma once
// The window mover, with a long name's frames queued in the X server ahead
// of time (the Present extension, on a connection of our own): while a pass
// runs, a present window over the viewport window shows a padded copy of the
// strip at each frame's offset, and the control wakes about twice a second
// instead of every frame. Destroying that window drops whatever is still
// queued, which is how any change takes the frames back. Where the
// extension is missing or fails, the strip window is moved as ever.
#include "stopname/ui/WindowStrip.h"

#include <deque>
#include <memory>
#include <utility>

class QSocketNotifier;

namespace velodna {

class PresentStrip : public WindowStrip {
  public:
    explicit PresentStrip(Source source);
    ~PresentStrip() override;

    bool startQueue(const ScrollState& scroll, Pace pace, std::function<void()> onStopped) override;
    bool queueing() const override { return presentWindow_ != 0; }
    void topUpQueue(qint64 nowMs) override;
    void stopQueue() override { withdraw(false); }
    std::optional<qint64> queuedUntilMs() const override;
    std::optional<qint64> passEndMs() const override { return passEndMs_; }

  protected:
    void windowsGoing() override;
    void placeChanged() override { withdraw(true); }
    void drawingChanged() override;
    bool stripCovered() const override { return queueing(); }

  private:
    bool open();
    void close();
    void withdraw(bool report);
    void readEvents();
    bool drainEvents(); // true when the frame clock has just become known
    int padding() const;
    void uploadPixmap();
    void askForFrameClock();
    // The strip's top in the frame on the screen at nowMs.
    int shownTopAt(qint64 nowMs) const;

    xcb_connection_t* connection_ = nullptr; // our own; null when not made
    bool missing_ = false;                   // the extension or the connection failed
    std::unique_ptr<QSocketNotifier> events_;
    quint8 opcode_ = 0;
    quint32 viewport_ = 0;      // the viewport window the two below are in
    quint32 clockWindow_ = 0;   // unmapped; its NotifyMSC events give the frame clock
    quint32 presentWindow_ = 0; // mapped over the viewport while frames are queued
    quint32 pixmap_ = 0;        // the strip padded with the background
    quint32 gc_ = 0;
    QSize pixmapSize_;
    int pad_ = 0; // rows of background above the strip in the pixmap
    bool pixmapFresh_ = false;

    // The look-ahead: a copy of the control's scroll, run frame by frame.
    ScrollState ahead_;
    Pace pace_;
    int passes_ = 0;
    std::optional<qint64> passEndMs_;
    std::function<void()> onStopped_;
    // The frames queued that move the strip: (time on the control's clock, top).
    std::deque<std::pair<qint64, int>> frames_;
    int startTop_ = 0; // shown until the first of them

    // The frame clock: a frame counter (MSC) and its time in microseconds of
    // CLOCK_MONOTONIC, with the interval between frames.
    bool clockKnown_ = false;
    quint64 anchorUst_ = 0, anchorMsc_ = 0;
    double frameUs_ = 1e6 / 60;
    qint64 clockOffsetMs_ = 0;   // the control's clock minus CLOCK_MONOTONIC
    qint64 clockAskedAtMs_ = -1; // a NotifyMSC not yet answered
    quint64 queuedMsc_ = 0;      // the last frame asked for, 0 before the first
    int queuedTop_ = 0;
    qint64 queuedUntilMs_ = 0;
    bool passEnded_ = false;
};

} // namespace velodna
