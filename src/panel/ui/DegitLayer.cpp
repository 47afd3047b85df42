#include "panel/ui/DegitLayer.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "common/Colour.h"

namespace velodna {

DegitLayer::DegitLayer(QWidget* parent) : QWidget(parent)
{
    // Opaque over its shape, so what lies beneath is not painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("運賃表示"));
    setGeometry(parent->rect());
    parent->installEventFilter(this);
    // An empty shape would make the layer cover its whole parent.
    hide();
}

DegitLayer::~DegitLayer()
{
    for (Z_Degit* cell : cells_)
        if (cell->host() == this)
            cell->setHost(nullptr);
}

void DegitLayer::addCell(Z_Degit* cell)
{
    addCells({cell});
}

void DegitLayer::addCells(const std::vector<Z_Degit*>& cells)
{
    for (Z_Degit* cell : cells) {
        cells_.push_back(cell);
        cell->setHost(this);
        cell->installEventFilter(this);
        connect(cell, &QObject::destroyed, this, [this](QObject* gone) {
            std::erase(cells_, gone);
            std::erase_if(shown_, [gone](const Placed& p) { return p.cell == gone; });
            QMetaObject::invokeMethod(this, &DegitLayer::reshape, Qt::QueuedConnection);
        });
    }
    // Each shaping walks all of the parent's children: once for the lot.
    reshape();
}

void DegitLayer::cellChanged(const Z_Degit& cell)
{
    if (!cell.isHidden())
        update(cell.geometry().translated(-pos()));
}

bool DegitLayer::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == parent()) {
            setGeometry(parentWidget()->rect());
            reshape();
        } else if (!placedAsShaped(watched)) {
            reshape();
        }
        break;
    case QEvent::Move:
        // Showing the panel sends every cell the move and resize that were
        // set while it was hidden: each finds its place already taken.
        if (watched != parent() && !placedAsShaped(watched))
            reshape();
        break;
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::ZOrderChange:
        if (watched != parent())
            reshape();
        break;
    default:
        break;
    }
    return false;
}

bool DegitLayer::placedAsShaped(const QObject* watched) const
{
    const auto* cell = static_cast<const Z_Degit*>(watched);
    const auto placed =
        std::find_if(shown_.begin(), shown_.end(), [cell](const Placed& p) { return p.cell == cell; });
    if (cell->isHidden())
        return placed == shown_.end();
    return placed != shown_.end() && placed->rect == cell->geometry().translated(-pos());
}

void DegitLayer::reshape()
{
    // Walking the parent's children gives the cells' stacking order, which
    // decides which of two overlapping cells shows.
    shown_.clear();
    QRegion shape;
    for (QObject* o : parent()->children()) {
        auto* cell = qobject_cast<Z_Degit*>(o);
        if (!cell || cell->host() != this || cell->isHidden())
            continue;
        const QRect r = cell->geometry().translated(-pos());
        shown_.push_back({cell, r});
        shape += r;
    }
    if (shape != shape_) {
        shape_ = shape;
        if (shape_.isEmpty()) {
            hide();
        } else {
            setMask(shape_);
            show();
        }
    }
    update(shape_);
}

void DegitLayer::paintEvent(QPaintEvent* event)
{
    const QRegion& region = event->region();
    const QRect bounds = region.boundingRect();
    QPainter p(this);
    for (const Placed& placed : shown_) {
        if (!placed.rect.intersects(bounds) || !region.intersects(placed.rect))
            continue;
        const QImage& surface = placed.cell->surface();
        if (surface.size() != placed.rect.size())
            p.fillRect(placed.rect, colourFromBgr(placed.cell->BackColor()));
        p.drawImage(placed.rect.topLeft(), surface);
    }
}

} // namespace velodna
