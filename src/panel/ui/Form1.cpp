/*
 * Runs the panel window: it builds the fare cells, their number labels, the stop name strip and
 * the two clock cells, and passes values, colours and settings on to them. Fare cells and labels
 * are numbered from 1, with a hidden spare at index 0, so loops over them start at 1. The fare
 * cells are drawn through a DegitLayer, while the window itself paints only the background
 * picture. A one-second timer feeds the clock cells, and a double-click on a fare cell can spread
 * its settings to all the others.
 */
#include "panel/ui/Form1.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "common/AppInfo.h"
#include "common/Clock.h"
#include "common/PanelCells.h"
#include "common/Units.h"
#include "common/ui/WindowFrame.h"
#include "common/ui/WindowRoles.h"
#include "panel/PanelFaces.h"
#include "panel/PanelFields.h"
#include "panel/TicketNumbers.h"
#include "panel/ui/DegitLayer.h"
#include "panel/ui/PanelArt.h"
#include "panel/ui/Z_Degit.h"
#include "stopname/ui/ChimeiCtl_B.h"

namespace velodna {

using namespace panel_layout;

Form1::Form1(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setWindowTitle(QString::fromLatin1(kAppTitle));
    installWindowRoles();
    // Message boxes go through this callable, so it can be replaced; SeirikenNumSet shows nothing
    // when it is empty.
    showCritical = [this](const QString& title, const QString& text) {
        QMessageBox::critical(this, title, text);
    };
    setFixedSize(kClientWidth, kClientHeight);
    // The controls must exist before connectControls, which uses the cells and the timer without
    // checking them.
    createControls();
    connectControls();
    imgRes_[0] = startPanelPicture();
    setPicture(imgRes_[0]);
}

Form1::~Form1() = default;

void Form1::createControls()
{
    // Cell 0 and label 0 are the spare first elements of their arrays: kept
    // in place but never shown or used.
    degit_[0] = new Z_Degit(this);
    degit_[0]->move(twipsToPx(2100), twipsToPx(30));
    degit_[0]->hide();
    for (int i = 1; i <= kFareCellCount; ++i) {
        auto* cell = new Z_Degit(this);
        cell->setObjectName(QStringLiteral("Degit%1").arg(i));
        cell->move(cellPos(i));
        cell->setAccessibleDescription(QStringLiteral("運賃表示 %1").arg(i));
        degit_[size_t(i)] = cell;
    }

    // The clock cells start hidden and are not handed to the layer, so they paint themselves.
    // resumeClock starts the timer only once the first of them is visible.
    const int clockLeft[2] = {5445, 5850};
    for (int i = 0; i < 2; ++i) {
        auto* cell = new Z_Degit(this);
        cell->setObjectName(QStringLiteral("TimeDegit%1").arg(i));
        cell->move(twipsToPx(clockLeft[i]), twipsToPx(30));
        cell->setKeta(2);
        cell->hide();
        timeDegit_[size_t(i)] = cell;
    }

    QFont spareFont = designFont(QString::fromUtf16(kFacePGothic), 11.25);
    spareFont.setBold(true);
    lblSeiriNum_[0] = new QLabel(this);
    lblSeiriNum_[0]->setGeometry(twipsToPx(1185), twipsToPx(45), twipsToPx(kLabelWidth),
                                 twipsToPx(kLabelHeight));
    lblSeiriNum_[0]->setFont(spareFont);
    lblSeiriNum_[0]->hide();

    const QFont labelFont = designFont(QString::fromUtf16(kFaceNumberPlate), 9.75);
    QPalette labelPalette;
    labelPalette.setColor(QPalette::WindowText, Qt::white);
    for (int i = 1; i <= kFareCellCount; ++i) {
        auto* label = new QLabel(QString::number(i), this);
        label->setObjectName(QStringLiteral("lblSeiriNum%1").arg(i));
        label->setGeometry(QRect(labelPos(i), QSize(twipsToPx(kLabelWidth), twipsToPx(kLabelHeight))));
        label->setAlignment(Qt::AlignCenter);
        label->setAttribute(Qt::WA_TranslucentBackground);
        label->setAutoFillBackground(false);
        label->setPalette(labelPalette);
        label->setFont(labelFont);
        lblSeiriNum_[size_t(i)] = label;
    }
    // Labels stand just above their cells and may overlap them by a pixel or
    // two; the cell's digits stay on top.
    for (int i = 1; i <= kFareCellCount; ++i)
        degit_[size_t(i)]->raise();

    chimei_ = new ChimeiCtl_B(this);
    chimei_->setObjectName(QStringLiteral("ChimeiCtl"));
    chimei_->setGeometry(twipsToPx(kChimeiLeft), twipsToPx(kChimeiTop), twipsToPx(kChimeiWidth),
                         twipsToPx(kChimeiHeight));
    // The strip is restored from its stored properties like any placed
    // control, so the viewport keeps its placed size.
    ChimeiStoredProperties stored;
    stored.ForeColor = 0x0080C0FF;
    stored.Appearance = 0;
    chimei_->ReadProperties(stored);

    // Over everything: the fare cells reach the screen through the layer,
    // one paint for all the cells that changed.
    degitLayer_ = new DegitLayer(this);
    degitLayer_->setObjectName(QStringLiteral("DegitLayer"));
    // The range skips the spare cell 0. The layer is created after the cells because it needs them
    // as finished children of the same window.
    degitLayer_->addCells(std::vector<Z_Degit*>(degit_.begin() + 1, degit_.begin() + 1 + kFareCellCount));

    // The timer is only prepared here; resumeClock starts it and blank stops it.
    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setInterval(1000);
}

void Form1::connectControls()
{
    for (int i = 1; i <= kFareCellCount; ++i)
        connect(degit_[size_t(i)], &Z_Degit::DblClick, this, [this, i] { Degit_DblClick(i); });
    connect(timer1_, &QTimer::timeout, this, &Form1::Timer1_Timer);
}

// Index 0 gives the hidden spare cell, and an index outside the array gives null, so callers have
// to check the result.
Z_Degit* Form1::Degit(int i) const
{
    return i >= 0 && i <= kFareCellCount ? degit_[size_t(i)] : nullptr;
}

Z_Degit* Form1::TimeDegit(int i) const
{
    return i >= 0 && i <= 1 ? timeDegit_[size_t(i)] : nullptr;
}

QLabel* Form1::lblSeiriNum(int i) const
{
    return i >= 0 && i <= kFareCellCount ? lblSeiriNum_[size_t(i)] : nullptr;
}

// A write for a cell number outside the array is skipped and the remaining writes still go
// through. A cell that is not mentioned keeps its value.
void Form1::show(const std::vector<CellWrite>& writes)
{
    for (const CellWrite& w : writes)
        if (Z_Degit* cell = Degit(w.cell))
            cell->setValue(w.value);
}

void Form1::setStopName(const QString& name)
{
    chimei_->SetChimei(name);
}

void Form1::lampTest()
{
    for (int i = 1; i <= kFareCellCount; ++i)
        degit_[size_t(i)]->ResetDegit(true);
}

void Form1::blank()
{
    chimei_->SetChimei(QString());
    for (int i = 1; i <= kFareCellCount; ++i)
        degit_[size_t(i)]->ResetDegit(false);
    // Without the stop, the next timeout would write the time back into the cells emptied below.
    timer1_->stop();
    timeDegit_[0]->setValue(QString());
    timeDegit_[1]->setValue(QString());
}

void Form1::resumeClock()
{
    // isVisible is also false while the window itself is hidden, so the clock does not start then.
    // Starting writes nothing at once: the digits come with the first timeout, one second later.
    if (timeDegit_[0]->isVisible())
        timer1_->start();
}

void Form1::setCellColours(const CellColours& colours)
{
    for (int i = 1; i <= kFareCellCount; ++i)
        degit_[size_t(i)]->setColours(colours);
}

void Form1::setClockCellColours(const CellColours& colours)
{
    for (Z_Degit* cell : timeDegit_)
        cell->setColours(colours);
}

void Form1::setStopNameColours(Colour back, Colour fore)
{
    chimei_->setBackColor(back);
    chimei_->setForeColor(fore);
}

void Form1::setStopNameStyle(Colour back, Colour fore, qint16 fontMode, bool bold)
{
    setStopNameColours(back, fore);
    chimei_->setFontMode(fontMode);
    chimei_->setFontBold(bold);
}

void Form1::setStopNameScroll(qint16 speed, qint32 startWaitMs)
{
    chimei_->setSpeed(speed);
    chimei_->setScrollStartWait(startWaitMs);
}

bool Form1::stopNameEntering() const
{
    // True only while the strip is moving and its top is still below the upper edge, so a scroll
    // that has reached 0 or gone past it no longer counts.
    return chimei_->isScrolling() && chimei_->stripTop() > 0;
}

void Form1::tickStopName()
{
    chimei_->tick();
}

std::array<CellSetting, kFareCellCount> Form1::cellSettings() const
{
    std::array<CellSetting, kFareCellCount> settings{};
    for (int i = 1; i <= kFareCellCount; ++i) {
        const Z_Degit* cell = degit_[size_t(i)];
        // The result has no entry for the spare cell, so cell 1 is element 0. restoreCells reads
        // the array with the same offset.
        settings[size_t(i - 1)] = {cell->Shift(), cell->ZeroMode(), cell->FillZero()};
    }
    return settings;
}

void Form1::restoreCells(const std::array<CellSetting, kFareCellCount>& settings, const CellColours& colours)
{
    for (int i = 1; i <= kFareCellCount; ++i) {
        Z_Degit* cell = degit_[size_t(i)];
        const CellSetting& s = settings[size_t(i - 1)];
        cell->setZeroMode(s.ZeroMode);
        cell->setShift(s.Shift);
        cell->setFillZero(s.FillZero);
        cell->setColours(colours);
        // A single space is not an empty text to applyZeroRule, and applyFillZero finds no number
        // in it. Under those rules the cell stays dark in every zero mode, where an empty text
        // would show 0 in modes 1 and 3.
        cell->setValue(QStringLiteral(" "));
    }
}

// The caller gets the stored image itself and may change it, but the window keeps showing its own
// picture_ until setPicture is called.
QImage& Form1::imgRes(int i)
{
    if (i >= 0 && i <= 2)
        return imgRes_[size_t(i)];
    // An index outside 0..2 gets an image emptied on each such call, so a write through the
    // reference reaches none of the three pictures.
    scratch_ = QImage();
    return scratch_;
}

void Form1::setLabelsVisible(bool visible)
{
    for (int i = 1; i <= kFareCellCount; ++i)
        lblSeiriNum_[size_t(i)]->setVisible(visible);
}

void Form1::setLabelColour(Colour bgr)
{
    const QColor c = colourFromBgr(bgr);
    for (int i = 1; i <= kFareCellCount; ++i) {
        QLabel* l = lblSeiriNum_[size_t(i)];
        // The palette is copied, changed in one role and set again, so the label's other colours
        // stay as they were.
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, c);
        l->setPalette(p);
    }
}

namespace {

// Connects the numbering rules to the real labels. It keeps a reference to the window's array, so
// it must not outlive the window, and it does not check label numbers: they have to lie in
// 1..kFareCellCount.
class LabelArrayWriter : public TicketLabelWriter {
  public:
    explicit LabelArrayWriter(const std::array<QLabel*, kFareCellCount + 1>& labels) : labels_(labels) {}
    void setFirstLabelFont(const LabelFont& font) override
    {
        labels_[1]->setFont(designFont(font.face, font.pointSize));
    }
    void setCaption(int label, const QString& caption) override
    {
        QLabel* l = labels_[size_t(label)];
        l->setText(caption);
        // The accessible name follows the caption, so a screen reader reads out what the label
        // shows.
        l->setAccessibleName(caption);
    }

  private:
    const std::array<QLabel*, kFareCellCount + 1>& labels_;
};

} // namespace

void Form1::SeirikenNumSet(qint16 style, qint16 leadingZero)
{
    LabelArrayWriter writer(lblSeiriNum_);
    // On a failure the captions written so far stay on the labels, and only the message tells that
    // the numbering is incomplete.
    if (const std::optional<QString> failure = writeTicketNumbers(style, leadingZero, writer))
        if (showCritical)
            showCritical(QString::fromUtf16(kTicketNumberFailureTitle), *failure);
}

void Form1::setPicture(const QImage& picture)
{
    picture_ = picture;
    update();
}

void Form1::placeOnScreen(QWidget* console)
{
    // The console is remembered for Degit_DblClick, which disables it during the dialog. A call
    // with null keeps the one already known.
    if (console)
        console_ = console;
    QScreen* scr = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect area = scr ? scr->geometry() : QRect(0, 0, kClientWidth, kClientHeight);
    placeFrame(*this, area.topLeft());
    // The corner is built from width and height because QRect::bottomRight lies one pixel short: a
    // 1920x1080 screen at 0,0 gives (1920, 1080) here and (1919, 1079) there.
    if (console)
        placeFrame(*console, area.topLeft() + QPoint(area.width(), area.height()), FrameCorner::BottomRight);
}

void Form1::ResetAllDegit()
{
    for (int i = 1; i <= kFareCellCount; ++i) {
        degit_[size_t(i)]->setDegitStyle(1);
        degit_[size_t(i)]->ResetDegit(false);
    }
}

void Form1::shapeWindow()
{
    // A rounded rectangle with a 1 x 1 corner is the client rectangle itself.
    region_ = QRegion(0, 0, width(), height());
    setMask(region_);
    // repaint draws at once, where update would wait for the event loop.
    repaint();
}

void Form1::DeleteRgn()
{
    // Only the kept copy is dropped; the mask already set on the window stays in force.
    region_ = QRegion();
}

void Form1::Degit_DblClick(int index)
{
    Z_Degit* cell = Degit(index);
    // Index 0 passes the null check because the spare cell exists, so it is turned away
    // separately. A cell whose UserSet is off opens no dialog.
    if (!cell || index < 1 || !cell->UserSet())
        return;
    // The console may close the program while the dialog runs; QPointer
    // keeps us from touching a deleted window afterwards.
    QPointer<QWidget> console = console_;
    if (console)
        console->setEnabled(false);
    // Only the result 1 spreads the settings; after any other result the other cells are left as
    // they are.
    if (cell->ShowSetDlg() == 1)
        copySettingsToAll(cell);
    if (console)
        console->setEnabled(true);
}

void Form1::copySettingsToAll(Z_Degit* from)
{
    if (!from)
        return;
    const qint16 zeroMode = from->ZeroMode();
    const qint16 shift = from->Shift();
    const qint16 fillZero = from->FillZero();
    for (int i = 1; i <= kFareCellCount; ++i) {
        Z_Degit* cell = degit_[size_t(i)];
        // Each cell's own value is taken before the settings change and given back after them, so
        // only the settings spread. The source cell goes through the same steps, which is why its
        // settings were read beforehand.
        const QVariant value = cell->Value();
        cell->setShift(shift);
        cell->setFillZero(fillZero);
        cell->setZeroMode(zeroMode);
        cell->setValue(value);
    }
}

void Form1::Timer1_Timer()
{
    const QString now = clock().currentDateTime().time().toString(QStringLiteral("HH:mm:ss"));
    // The parts are passed as numbers, not text: at 09:05:30 the cells get 9 and 5. Leading zeros
    // therefore depend on a cell's fill setting, and an hour or minute of 0 falls under its zero
    // rule.
    timeDegit_[0]->setValue(now.mid(0, 2).toDouble());
    timeDegit_[1]->setValue(now.mid(3, 2).toDouble());
}

void Form1::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, picture_);
}

void Form1::mousePressEvent(QMouseEvent* event)
{
    // Labels pass their presses up to us; only the bare surface drags.
    if (event->button() != Qt::LeftButton || childAt(event->position().toPoint())) {
        event->ignore();
        return;
    }
    event->accept();
    beginCaptionDrag();
}

bool Form1::beginCaptionDrag()
{
    QWindow* w = windowHandle();
    // There is no window handle before the native window is created, and the platform may refuse
    // the move; both give false.
    return w && w->startSystemMove();
}

// Settings file. Positions are kept in twips; a pixel is 15 of them.
void Form1::GetFormInfo(PanelFields& f) const
{
    const QPoint at = framePosition(*this);
    f.Left = at.x() * kTwipsPerPixel;
    f.Top = at.y() * kTwipsPerPixel;
}

void Form1::SetFormInfo(const PanelFields& f)
{
    // Dividing as double and rounding goes to the nearest pixel: 1508 twips are 100.53 pixels and
    // give 101, where integer division would give 100. Positions written by GetFormInfo are
    // multiples of 15 and come back exactly.
    placeFrame(*this,
               QPoint(qRound(f.Left / double(kTwipsPerPixel)), qRound(f.Top / double(kTwipsPerPixel))));
}

} // namespace velodna
