#pragma once
// Seven-segment digit cell: a number or short text, right-aligned over a row
// of unlit 8s, drawn into a surface of its own. The cell shows the surface
// itself, or a host (the panel's DegitLayer) puts it on the screen together
// with its other cells.
#include <QImage>
#include <QVariant>
#include <QWidget>

#include "panel/CellContent.h"
#include "panel/DegitProperties.h"
#include "panel/DegitRenderer.h"
#include "panel/DegitText.h"

namespace velodna {

class Z_Degit;

// Shows cells' surfaces on their behalf. A hosted cell tells its host when
// its surface changes instead of repainting itself.
class DegitHost {
  public:
    virtual void cellChanged(const Z_Degit& cell) = 0;

  protected:
    ~DegitHost() = default;
};

class Z_Degit : public QWidget {
    Q_OBJECT
  public:
    explicit Z_Degit(QWidget* parent = nullptr);

    // Opens the cell's settings dialog; the zero rule, shift and zero fill it
    // leaves are stored as they are, even after a cancel. Returns the
    // dialog's result (0 cancel, 1 apply to all cells, 2 OK).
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
    // true lights every segment of every position; false shows the unlit row.
    void ResetDegit(bool nMode);
    bool UserSet() const { return userSet_; }
    void setUserSet(bool New_UserSet);
    WId hwnd() const { return const_cast<Z_Degit*>(this)->winId(); }
    quint32 BackColor() const { return backColor_; }
    void setBackColor(quint32 New_BackColor);
    // The three colours together, in the order the options dialog lists them.
    void setColours(const CellColours& colours);

    // The cell's picture; one drawn while the cell could not be seen is
    // finished here, on its first read or paint.
    const QImage& surface() const;
    // nullptr (the default): the cell paints its surface itself.
    void setHost(DegitHost* host) { host_ = host; }
    DegitHost* host() const { return host_; }

    // Persistence: names and defaults as in DegitProperties. Reading stores
    // the values without the setters' rules and without drawing; the size
    // follows the stored Keta and DegitSize and the surface is cleared to the
    // stored BackColor.
    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;
    DegitProperties properties() const;

    // What the cell shows lit, position by position (a space where only the
    // unlit 8 shows), as of the last drawing.
    QString litText() const { return litPositions(shown_, drawnKeta()); }
    DegitLook look() const;

  signals:
    void DblClick();
    // Raised by every property set, with the property's name.
    void PropertyChanged(const QString& name);

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

  private:
    // skipUnchanged: leave the surface (and the screen) alone when it
    // already shows exactly this; only a new Value takes that shortcut.
    void DrawDegit(const QVariant& value, quint32 unlit, quint32 lit, bool skipUnchanged = false);
    void redraw();
    void applySize();
    void clearSurface();
    void showSurface();
    int drawnKeta() const;

    quint32 baseFore_ = 0, degitFore_ = 0, backColor_ = 0;
    qint16 fillZero_ = 0, zeroMode_ = 0, shift_ = 0, keta_ = 0, degitSize_ = 0, degitStyle_ = 0;
    QVariant value_;
    bool userSet_ = false;
    bool bold_ = true;
    int extraSpacing_ = 0;
    QString shown_;
    // What the surface holds, so that writing the same fare again (most
    // cells on most stops) neither redraws nor repaints the cell.
    struct Drawn {
        bool valid = false;
        QString shown;
        int keta = 0;
        quint32 back = 0, unlit = 0, lit = 0;
        DegitLook look;
        bool operator==(const Drawn&) const = default;
    } drawn_;
    // The value and text settings the surface was drawn from: writing the
    // same value again under the same settings skips the text rules too.
    QVariant drawnValue_;
    DegitTextSettings drawnRules_;
    bool showsAlready(const QVariant& value) const;
    void finishDrawing() const;
    mutable QImage surface_;
    // drawn_ says what the surface holds, but it is not drawn yet.
    mutable bool drawPending_ = false;
    DegitHost* host_ = nullptr;
};

} // namespace velodna
