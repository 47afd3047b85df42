#pragma once
// The fare display panel: the start-up window. It owns the 70 fare cells,
// their ticket-number labels, the stop-name strip and the clock cells; the
// console writes into them and the options restyle them.
#include "common/Colour.h"
#include "common/PanelCells.h"
#include "panel/CellContent.h"
#include "panel/PanelFields.h"

#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

class QLabel;
class QTimer;

namespace velodna {

class ChimeiCtl_B;
class DegitLayer;
class Z_Degit;

class Form1 : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kClientWidth = 690, kClientHeight = 317;

    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    // ---- What the rest of the program asks of the panel ----
    // The fare cells' new values, in order (a later write to a cell wins).
    void show(const std::vector<CellWrite>& writes);
    using QWidget::show;
    void setStopName(const QString& name);
    // Every digit of every fare cell lit as "8".
    void lampTest();
    // Display clear: no stop name, blank fare cells, the clock stopped and
    // blank. resumeClock() starts it again where the clock is shown.
    void blank();
    void resumeClock();
    void setCellColours(const CellColours& colours);
    void setClockCellColours(const CellColours& colours);
    // The stop-name strip's look; fontMode is the font list's index, -1 for none.
    void setStopNameColours(Colour back, Colour fore);
    void setStopNameStyle(Colour back, Colour fore, qint16 fontMode, bool bold);
    void setStopNameScroll(qint16 speed, qint32 startWaitMs);
    // A name too long for the strip enters it from below and scrolls on the
    // program's clock; a picture made without the event loop moves it on
    // itself. True while the name has not yet reached the strip's top.
    bool stopNameEntering() const;
    void tickStopName();
    // The fare cells' digit settings, cell 1 first.
    std::array<CellSetting, kFareCellCount> cellSettings() const;
    // Restores them, with the cells' colours, each cell blank.
    void restoreCells(const std::array<CellSetting, kFareCellCount>& settings, const CellColours& colours);

    // Fare cells 0..70 (0 is a hidden spare), clock cells 0..1, labels
    // 0..70; nullptr outside those ranges. For the panel's own dialogs and
    // for tests: the rest of the program goes through the verbs above.
    Z_Degit* Degit(int i) const;
    Z_Degit* TimeDegit(int i) const;
    QLabel* lblSeiriNum(int i) const;
    // Ticket-number labels 1..70: shown or hidden together, one text colour.
    void setLabelsVisible(bool visible);
    void setLabelColour(Colour bgr);
    // Writes the 70 captions for a numbering style (0..11) and the
    // leading-zero switch, and gives label 1 the face its style asks for.
    // A failure shows the failure box through showCritical; captions written
    // before it stay.
    void SeirikenNumSet(qint16 style, qint16 leadingZero);
    // Shows a critical message box; tests replace it to read the text.
    std::function<void(const QString& title, const QString& text)> showCritical;
    ChimeiCtl_B* ChimeiCtl() const { return chimei_; }
    QTimer* Timer1() const { return timer1_; }

    // Picture stores 0..2 (built-in picture for backlight OFF, ON1, ON2).
    // Outside 0..2 a scratch image that nothing reads is returned.
    QImage& imgRes(int i);
    void setPicture(const QImage& picture);
    const QImage& picture() const { return picture_; }

    // The console window, disabled while a cell's settings dialog is open.
    void setConsole(QWidget* console) { console_ = console; }
    QWidget* console() const { return console_; }

    // The panel's steps of the start-up; the application runs them in order
    // with those of the other windows between them.
    // Every fare cell: face "B", blanked, its zero/shift/fill kept.
    void ResetAllDegit();
    // The panel at the screen's top-left corner, the console (when given) at
    // its bottom-right corner; the console becomes the panel's console.
    void placeOnScreen(QWidget* console);
    // The window's shape (its client rectangle), then a repaint.
    void shapeWindow();
    // Releases our own handle on the window shape; the window keeps its mask.
    void DeleteRgn();
    const QRegion& shapeRegion() const { return region_; }

    // Double-click handling of fare cell index (1..70).
    void Degit_DblClick(int index);
    // Copies from's ZeroMode, Shift and FillZero to cells 1..70 through their
    // setters, so each is clamped to that cell's Keta, keeping every Value.
    void copySettingsToAll(Z_Degit* from);
    // Clock tick: hour and minute into the clock cells.
    void Timer1_Timer();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // Hands a left-button press to the window system as a caption drag.
    virtual bool beginCaptionDrag();

  private:
    void createControls();
    void connectControls();

    // ==== Panel window (Form1) controls ====
    // The panel's own children; the accessors above hand them out. Index 0
    // of the cells and labels is the hidden spare.
    std::array<Z_Degit*, kFareCellCount + 1> degit_{};
    std::array<Z_Degit*, 2> timeDegit_{};
    std::array<QLabel*, kFareCellCount + 1> lblSeiriNum_{};
    ChimeiCtl_B* chimei_ = nullptr;
    // Paints fare cells 1..70 in one pass over the panel.
    DegitLayer* degitLayer_ = nullptr;
    QTimer* timer1_ = nullptr;
    // ==== end of the panel window's controls ====

    // The panel's pictures and window shape.
    std::array<QImage, 3> imgRes_;
    QImage scratch_;
    QImage picture_;
    QRegion region_;

    // Links to the other windows and the start-up.
    QPointer<QWidget> console_;

    // Settings file: the window's position in twips.
  public:
    void GetFormInfo(PanelFields& f) const;
    void SetFormInfo(const PanelFields& f);
};

} // namespace velodna
