#include "panel/ui/Z_Degit.h"

#include <QPainter>

namespace velodna {

Z_Degit::Z_Degit(QWidget* parent) : QWidget(parent) { setFixedSize(52, 20); redraw(); }
qint32 Z_Degit::ShowSetDlg() { return 0; }
void Z_Degit::setBaseForeColor(quint32 v) { baseFore_ = v; redraw(); }
void Z_Degit::setDegitForeColor(quint32 v) { degitFore_ = v; redraw(); }
void Z_Degit::setFillZero(qint16 v) { fillZero_ = v; }
void Z_Degit::setZeroMode(qint16 v) { zeroMode_ = v; }
void Z_Degit::setShift(qint16 v) { shift_ = v; }
void Z_Degit::setKeta(qint16 v) { keta_ = v; redraw(); }
void Z_Degit::setDegitSize(qint16 v) { degitSize_ = v; redraw(); }
void Z_Degit::setDegitStyle(qint16 v) { degitStyle_ = v; redraw(); }
void Z_Degit::setValue(const QVariant& v) { value_ = v; redraw(); }
void Z_Degit::ResetDegit(bool nMode) { setValue(nMode ? QString(keta_, QLatin1Char('8')) : QString()); }
void Z_Degit::setUserSet(bool v) { userSet_ = v; }
void Z_Degit::setBackColor(quint32 v) { backColor_ = v; redraw(); }
void Z_Degit::redraw()
{
    surface_ = QImage(size(), QImage::Format_RGB32);
    surface_.fill(Qt::gray);
    QPainter p(&surface_);
    p.drawText(surface_.rect(), Qt::AlignRight, value_.toString());
    update();
}
void Z_Degit::paintEvent(QPaintEvent*) { QPainter(this).drawImage(0, 0, surface_); }
void Z_Degit::mouseDoubleClickEvent(QMouseEvent*) { emit DblClick(); }

} // namespace velodna
