#pragma once
// Puts a group of digit cells on the screen in one paint pass. The layer is
// as large as the cells' common parent, lies above them and is shaped to
// their rectangles: there it paints the cells' surfaces, lowest cell first,
// and it lets the mouse through to the cells beneath, which stay ordinary
// controls with their properties, double-click and accessible names. Qt
// then paints neither the cells nor anything under them.
#include <QRegion>
#include <QWidget>
#include <vector>

#include "panel/ui/Z_Degit.h"

namespace velodna {

class DegitLayer : public QWidget, public DegitHost {
    Q_OBJECT
  public:
    explicit DegitLayer(QWidget* parent);
    ~DegitLayer() override;

    // cell must be a child of the layer's parent; it is painted from now on.
    void addCell(Z_Degit* cell);
    // The same for several cells, with the layer shaped once for all of them.
    void addCells(const std::vector<Z_Degit*>& cells);
    void cellChanged(const Z_Degit& cell) override;
    // The union of the shown cells' rectangles, in the layer's coordinates.
    const QRegion& shape() const { return shape_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void reshape();
    // The cell stands where, and as, the last shaping found it.
    bool placedAsShaped(const QObject* cell) const;

    // Shown cells in stacking order, lowest first, with their rectangles.
    struct Placed {
        Z_Degit* cell;
        QRect rect;
    };
    std::vector<Z_Degit*> cells_;
    std::vector<Placed> shown_;
    QRegion shape_;
};

} // namespace velodna
