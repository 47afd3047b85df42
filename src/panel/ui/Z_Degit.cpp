/*
 * Keeps the properties of one digit cell and turns them into a picture held in an off-screen
 * image. Colour, size and style setters, and a new Value, lead to DrawDegit, which works out the
 * text, records what the image stands for and draws it, or leaves it pending while the cell is
 * hidden until surface() is read. FillZero, ZeroMode and Shift are merely stored by their setters
 * and take effect at the next drawing, so set them before Value. applySize comes before any
 * drawing or clearing, because the image takes the widget's size.
 */
#include "panel/ui/Z_Degit.h"

#include <QMouseEvent>
#include <QPainter>

#include "reslib/OsInfo.h"
#include "reslib/ui/Dlg100.h"

namespace velodna {

namespace {
// Keta the drawing and the size work with: the setter allows 1..15, and a
// stored value beyond that must not make a huge surface.
constexpr int kMaxKeta = 15;
} // namespace

Z_Degit::Z_Degit(QWidget* parent) : QWidget(parent)
{
    // paintEvent covers the whole widget with the image, so Qt need not erase the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    const bool old = oldGenerationLook(osVersion());
    bold_ = !old;
    extraSpacing_ = old ? 1 : 0;
    // The first drawing runs while every property is still 0: no positions,
    // so it only clears the surface.
    applySize();
    DrawDegit(QStringLiteral("0"), 0, 0);

    // The defaults go straight into the fields, so no PropertyChanged is raised during
    // construction.
    const DegitProperties d;
    baseFore_ = d.BaseForeColor;
    degitFore_ = d.DegitForeColor;
    fillZero_ = d.FillZero;
    zeroMode_ = d.ZeroMode;
    shift_ = d.Shift;
    keta_ = d.Keta;
    degitSize_ = d.DegitSize;
    degitStyle_ = d.DegitStyle;
    value_ = d.Value;
    userSet_ = d.UserSet;
    backColor_ = d.BackColor;
    applySize();
    clearSurface();
}

qint32 Z_Degit::ShowSetDlg()
{
    qint16 zeroMode = zeroMode_, shift = shift_, fillZero = fillZero_;
    const qint32 result = Call_dlg100(this, keta_, zeroMode, shift, fillZero);
    zeroMode_ = zeroMode;
    shift_ = shift;
    fillZero_ = fillZero;
    // The three fields were stored without signals or the setters' limits, and nothing else here
    // would bring them to the screen.
    redraw();
    return result;
}

void Z_Degit::setBaseForeColor(quint32 New_BaseForeColor)
{
    baseFore_ = New_BaseForeColor;
    emit PropertyChanged(QStringLiteral("BaseForeColor"));
    redraw();
}

void Z_Degit::setDegitForeColor(quint32 New_DegitForeColor)
{
    degitFore_ = New_DegitForeColor;
    emit PropertyChanged(QStringLiteral("DegitForeColor"));
    redraw();
}

void Z_Degit::setFillZero(qint16 New_FillZero)
{
    // The limit is the Keta of this moment: with Keta 4, 6 becomes 4. setKeta does not apply it
    // again, so set Keta first.
    fillZero_ = New_FillZero > keta_ ? keta_ : New_FillZero;
    emit PropertyChanged(QStringLiteral("FillZero"));
}

void Z_Degit::setZeroMode(qint16 New_ZeroMode)
{
    zeroMode_ = New_ZeroMode >= 4 ? 0 : New_ZeroMode;
    emit PropertyChanged(QStringLiteral("ZeroMode"));
}

void Z_Degit::setShift(qint16 New_Shift)
{
    qint16 v = New_Shift;
    // The upper limit goes first: with Keta 0 it gives -1, which the second test lifts to 0.
    if (v > keta_ - 1)
        v = static_cast<qint16>(keta_ - 1);
    if (v < 0)
        v = 0;
    shift_ = v;
    emit PropertyChanged(QStringLiteral("Shift"));
}

void Z_Degit::setKeta(qint16 New_Keta)
{
    // A value out of range becomes 4, not the nearest limit, so 16 gives 4 and not 15.
    keta_ = New_Keta < 1 || New_Keta > 15 ? 4 : New_Keta;
    emit PropertyChanged(QStringLiteral("Keta"));
    applySize();
    redraw();
}

void Z_Degit::setDegitSize(qint16 New_DegitSize)
{
    degitSize_ = New_DegitSize < 1 || New_DegitSize > 3 ? 0 : New_DegitSize;
    emit PropertyChanged(QStringLiteral("DegitSize"));
    applySize();
    redraw();
}

void Z_Degit::setDegitStyle(qint16 New_DegitStyle)
{
    degitStyle_ = New_DegitStyle;
    emit PropertyChanged(QStringLiteral("DegitStyle"));
    redraw();
}

void Z_Degit::setValue(const QVariant& New_Value)
{
    value_ = New_Value;
    emit PropertyChanged(QStringLiteral("Value"));
    // The signal has gone out by now, even when the drawing is skipped.
    if (showsAlready(value_))
        return;
    DrawDegit(value_, baseFore_, degitFore_, true);
}

namespace {

// The same value in the same kind: 1 and 1.0, or a null and an empty text,
// may be shown differently, so they do not count as the same.
bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.metaType() != b.metaType())
        return false;
    // Qt calls a null and an empty QString equal, so their nullness is compared separately.
    if (a.typeId() == QMetaType::QString)
        return a.toString().isNull() == b.toString().isNull() && a == b;
    return a == b;
}

} // namespace

// Compares each input of a drawing with its present value. An input added to DrawDegit must be
// added here too, or setValue would keep an outdated picture.
bool Z_Degit::showsAlready(const QVariant& value) const
{
    return drawn_.valid && drawn_.keta == drawnKeta() && drawnRules_.zeroMode == zeroMode_ &&
           drawnRules_.fillZero == fillZero_ && drawnRules_.shift == shift_ && drawn_.back == backColor_ &&
           drawn_.unlit == baseFore_ && drawn_.lit == degitFore_ && drawn_.look == look() &&
           sameValue(drawnValue_, value);
}

// Sets the text rules to zero so that they cannot alter the row of 8s ("8888" with Keta 4), draws
// through setValue, then puts the rules back. Their setters do not redraw, so the picture stays
// until the next drawing. Value keeps the 8s or the null text.
void Z_Degit::ResetDegit(bool nMode)
{
    const qint16 shift = shift_, zeroMode = zeroMode_, fillZero = fillZero_;
    setShift(0);
    setZeroMode(0);
    setFillZero(0);
    setValue(nMode ? QString(qMax<int>(keta_, 0), QLatin1Char('8')) : QString());
    setShift(shift);
    setZeroMode(zeroMode);
    setFillZero(fillZero);
}

void Z_Degit::setUserSet(bool New_UserSet)
{
    userSet_ = New_UserSet;
    emit PropertyChanged(QStringLiteral("UserSet"));
}

void Z_Degit::setBackColor(quint32 New_BackColor)
{
    backColor_ = New_BackColor;
    emit PropertyChanged(QStringLiteral("BackColor"));
    redraw();
}

void Z_Degit::setColours(const CellColours& colours)
{
    setBackColor(colours.back);
    setBaseForeColor(colours.baseFore);
    setDegitForeColor(colours.degitFore);
}

void Z_Degit::ReadProperties(const PropertyBag& bag)
{
    const DegitProperties p = loadDegitProperties(bag);
    baseFore_ = p.BaseForeColor;
    degitFore_ = p.DegitForeColor;
    fillZero_ = p.FillZero;
    zeroMode_ = p.ZeroMode;
    shift_ = p.Shift;
    keta_ = p.Keta;
    degitSize_ = p.DegitSize;
    degitStyle_ = p.DegitStyle;
    value_ = p.Value;
    userSet_ = p.UserSet;
    backColor_ = p.BackColor;
    // The size must follow the new Keta and DegitSize before clearSurface creates an image of that
    // size.
    applySize();
    clearSurface();
}

void Z_Degit::WriteProperties(PropertyBag& bag) const
{
    saveDegitProperties(properties(), bag);
}

DegitProperties Z_Degit::properties() const
{
    DegitProperties p;
    p.BaseForeColor = baseFore_;
    p.DegitForeColor = degitFore_;
    p.FillZero = fillZero_;
    p.ZeroMode = zeroMode_;
    p.Shift = shift_;
    p.Keta = keta_;
    p.DegitSize = degitSize_;
    p.DegitStyle = degitStyle_;
    p.Value = value_;
    p.UserSet = userSet_;
    p.BackColor = backColor_;
    return p;
}

DegitLook Z_Degit::look() const
{
    DegitLook l;
    l.degitStyle = degitStyle_;
    l.degitSize = degitSize_;
    l.bold = bold_;
    l.extraSpacing = extraSpacing_;
    return l;
}

// ReadProperties stores Keta unchecked, so -3 counts as 0 here and 200 as 15.
int Z_Degit::drawnKeta() const
{
    return qBound(0, static_cast<int>(keta_), kMaxKeta);
}

void Z_Degit::applySize()
{
    const DegitSizeClass cls = degitSizeClass(degitSize_);
    setFixedSize(cls.pitchPx() * drawnKeta(), cls.heightPx());
}

void Z_Degit::clearSurface()
{
    if (surface_.size() != size() || surface_.format() != QImage::Format_RGB32)
        surface_ = QImage(size(), QImage::Format_RGB32);
    surface_.fill(rgbFromBgr(backColor_));
    // A drawing still pending would otherwise cover the cleared image at its next read.
    drawPending_ = false;
    shown_.clear();
    drawn_.valid = false;
    if (!accessibleName().isEmpty())
        setAccessibleName(QString());
    showSurface();
}

void Z_Degit::DrawDegit(const QVariant& value, quint32 unlit, quint32 lit, bool skipUnchanged)
{
    if (surface_.size() != size() || surface_.format() != QImage::Format_RGB32) {
        surface_ = QImage(size(), QImage::Format_RGB32);
        drawn_.valid = false;
    }
    const int keta = drawnKeta();
    const DegitTextSettings rules{static_cast<qint16>(keta), zeroMode_, fillZero_, shift_};
    shown_ = shownText(value, rules);
    const Drawn next{true, shown_, keta, backColor_, unlit, lit, look()};
    drawnValue_ = value;
    drawnRules_ = rules;
    // The value and rules are recorded before this return, so the same value next time is caught
    // by showsAlready without working out its text again.
    if (skipUnchanged && next == drawn_)
        return;
    drawn_ = next;
    // Until the cell can be seen (before its window is first shown, or while
    // it is hidden) only the last of its drawings is made, when it is read.
    drawPending_ = !isVisible();
    if (!drawPending_)
        velodna::DrawDegit(surface_, shown_, keta, backColor_, unlit, lit, drawn_.look);
    const QString name = shown_.trimmed();
    if (accessibleName() != name)
        setAccessibleName(name);
    showSurface();
}

void Z_Degit::showSurface()
{
    // A host puts the picture on the screen itself; without one, update() queues a paint event.
    if (host_)
        host_->cellChanged(*this);
    else
        update();
}

void Z_Degit::redraw()
{
    DrawDegit(value_, baseFore_, degitFore_);
}

const QImage& Z_Degit::surface() const
{
    finishDrawing();
    return surface_;
}

void Z_Degit::finishDrawing() const
{
    if (!drawPending_)
        return;
    drawPending_ = false;
    // Draws from the recorded inputs, not the current properties: FillZero, for one, may have been
    // changed since without asking for a redraw.
    velodna::DrawDegit(surface_, drawn_.shown, drawn_.keta, drawn_.back, drawn_.unlit, drawn_.lit,
                       drawn_.look);
}

void Z_Degit::paintEvent(QPaintEvent*)
{
    QPainter(this).drawImage(0, 0, surface());
}

void Z_Degit::mouseDoubleClickEvent(QMouseEvent* e)
{
    // An accepted event does not travel on to the parent widget.
    e->accept();
    emit DblClick();
}

} // namespace velodna
