#pragma once
// Seven-segment digit cell. (Interface fixed; the full implementation follows.)
#include <QImage>
#include <QVariant>
#include <QWidget>

namespace velodna {

class Z_Degit : public QWidget {
    Q_OBJECT
public:
    explicit Z_Degit(QWidget* parent = nullptr);

    qint32 ShowSetDlg();
    quint32 BaseForeColor() const { return baseFore_; }
    void setBaseForeColor(quint32 New_BaseForeColor);
    quint32 DegitForeColor() const { return degitFore_; }
    void setDegitForeColor(quint32 New_DegitForeColor);
    qint16 FillZero() const { return fillZero_; }
    void setFillZero(qint16 New_FillZero);
    qint16 ZeroMode() const { return zeroMode_; }
    void setZeroMode(qint16 New_ZeroMode);
    qint16 Shift() const { return shift_; }
    void setShift(qint16 New_Shift);
    qint16 Keta() const { return keta_; }
    void setKeta(qint16 New_Keta);
    qint16 DegitSize() const { return degitSize_; }
    void setDegitSize(qint16 New_DegitSize);
    qint16 DegitStyle() const { return degitStyle_; }
    void setDegitStyle(qint16 New_DegitStyle);
    QVariant Value() const { return value_; }
    void setValue(const QVariant& New_Value);
    void ResetDegit(bool nMode);
    bool UserSet() const { return userSet_; }
    void setUserSet(bool New_UserSet);
    WId hwnd() const { return const_cast<Z_Degit*>(this)->winId(); }
    quint32 BackColor() const { return backColor_; }
    void setBackColor(quint32 New_BackColor);

    const QImage& surface() const { return surface_; }

signals:
    void DblClick();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

private:
    void redraw();
    quint32 baseFore_ = 0x00969696, degitFore_ = 0x0072D2F8, backColor_ = 0x00808080;
    qint16 fillZero_ = 0, zeroMode_ = 0, shift_ = 0, keta_ = 4, degitSize_ = 0, degitStyle_ = 0;
    QVariant value_ = QVariant::fromValue<qint16>(0);
    bool userSet_ = true;
    QImage surface_;
};

} // namespace velodna
