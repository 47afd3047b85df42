#pragma once
// The vertical dot-matrix stop-name strip of the fare panel.
#include "stopname/ChimeiLayout.h"
#include "stopname/DotGlyph.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace velodna {

// Values a host restores from its stored properties; a field left alone has
// the value a stored property defaults to.
struct ChimeiStoredProperties {
    quint32 BackColor = 0x808080;
    quint32 ForeColor = 0x00BEFF;
    qint16 Speed = 5;
    qint32 ScrollStartWait = 1500;
    qint16 Mode = 2;
    qint16 Appearance = 1;
    qint16 FontMode = 0;
    bool FontBold = false;
};

class ChimeiViewport;
class StripPresenter;

class ChimeiCtl_B : public QWidget {
    Q_OBJECT
    Q_PROPERTY(quint32 BackColor READ BackColor WRITE setBackColor)
    Q_PROPERTY(quint32 ForeColor READ ForeColor WRITE setForeColor)
    Q_PROPERTY(qint16 Speed READ Speed WRITE setSpeed)
    Q_PROPERTY(qint32 ScrollStartWait READ ScrollStartWait WRITE setScrollStartWait)
    Q_PROPERTY(qint16 Mode READ Mode WRITE setMode)
    Q_PROPERTY(qint16 Appearance READ Appearance WRITE setAppearance)
    Q_PROPERTY(qint16 FontMode READ FontMode WRITE setFontMode)
    Q_PROPERTY(bool FontBold READ FontBold WRITE setFontBold)
  public:
    explicit ChimeiCtl_B(QWidget* parent = nullptr);
    ~ChimeiCtl_B() override;

    // Draws the name and returns at once; a long name then scrolls from the
    // control's timer until a later non-empty name replaces it.
    void SetChimei(const QString& strText);
    void DrawDot16(qint32& X, qint32& Y, QString& strText);
    void Refresh();

    QString currentText() const { return text_; }

    quint32 BackColor() const { return back_; }
    void setBackColor(quint32 New_BackColor);
    quint32 ForeColor() const { return fore_; }
    void setForeColor(quint32 New_ForeColor);
    qint16 Speed() const { return speed_; }
    void setSpeed(qint16 New_Speed);
    qint32 ScrollStartWait() const { return wait_; }
    void setScrollStartWait(qint32 New_ScrollStartWait);
    qint16 Mode() const { return mode_; }
    void setMode(qint16 New_Mode);
    qint16 Appearance() const { return appearance_; }
    void setAppearance(qint16 New_Appearance);
    qint16 FontMode() const { return fontMode_; }
    void setFontMode(qint16 New_FontMode);
    bool FontBold() const { return bold_; }
    void setFontBold(bool New_FontBold);

    // Restores stored properties the way a host loads a placed control:
    // values only, without the side effects of the setters (no resize).
    void ReadProperties(const ChimeiStoredProperties& props);

    // Steps the scroll to the clock's present time and moves what is shown;
    // the frame timer calls it, tests call it after advancing a manual clock.
    void tick();

    // What the strip holds and where it is, for the panel's tests.
    const QImage& stripImage() const { return strip_; }
    const QImage& scratchRaster() const { return scratch_; }
    int stripTop() const { return stripTop_; }
    int stripHeight() const { return strip_.height(); }
    QSize viewportSize() const;
    bool isScrolling() const { return scroll_.running(); }
    bool isPausing() const { return scroll_.pausing(); }
    // The viewport as it is drawn now, strip included.
    QImage renderViewport() const;
    // The shortest time between frames when the screen's refresh rate is
    // unknown: at most 60 frames a second.
    static constexpr int kFrameIntervalMs = 17;
    // The shortest time between frames on the control's screen.
    int frameIntervalMs() const;
    // True while the X server shows the strip from windows of its own, so a
    // scroll step moves a window and paints nothing (see WindowStrip).
    bool shownByServer() const;
    // True while the frames of the running pass are queued in the X server
    // (see PresentStrip); the control then wakes about twice a second.
    bool framesQueuedInServer() const;
    static constexpr int kPresentWakeMs = 500;

  signals:
    // Every setter reports the property it set, so the host can store it.
    void propertyChanged(const QString& name);

  private:
    friend class ChimeiViewport;
    void clearStrip();
    void resizeStrip(int height);
    void startScroll();
    void stopScroll();
    void scheduleFrame();
    void advanceScroll(qint64 nowMs);
    bool queueFrames();
    void showTop(int top);
    QRect stripArea() const;
    void paintViewport(QPainter& p, const QRect& dirty) const;
    void updateAccessibleName();

    ChimeiViewport* viewport_;
    std::unique_ptr<StripPresenter> presenter_;
    QImage strip_;   // the persistent drawing of the strip
    QImage scratch_; // one glyph, 16 x 16
    int stripTop_ = 0;
    QTimer frameTimer_; // runs only while something moves on the screen
    ScrollState scroll_;
    qint64 advancedToMs_ = 0; // the time scroll_ was last advanced to
    QString text_;
    quint32 back_ = 0x404040, fore_ = 0x80C0FF;
    qint16 speed_ = 5, mode_ = 2, appearance_ = 1, fontMode_ = 0;
    qint32 wait_ = 1500;
    bool bold_ = false;
};

} // namespace velodna
