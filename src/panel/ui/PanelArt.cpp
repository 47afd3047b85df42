#include "panel/ui/PanelArt.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "common/PanelCells.h"
#include "common/Units.h"
#include "panel/PanelFaces.h"

namespace velodna {

namespace panel_layout {

QPoint cellPos(int i)
{
    const int r = (i - 1) / 10, c = (i - 1) % 10;
    return {twipsToPx(kCellLeft[size_t(c)]), twipsToPx(kCellTop[size_t(r)])};
}

QPoint labelPos(int i)
{
    const int r = (i - 1) / 10, c = (i - 1) % 10;
    return {twipsToPx(kLabelLeft[size_t(c)]), twipsToPx(kLabelTop[size_t(r)])};
}

} // namespace panel_layout

namespace {

using namespace panel_layout;

const QColor kFaceTop(0x34, 0x35, 0x3a);
const QColor kFaceBottom(0x22, 0x23, 0x27);
const QColor kWell(0x0b, 0x0b, 0x0d);
const QColor kFrame(0x5a, 0x5d, 0x64);
const QColor kBand(0x1a, 0x25, 0x3d);
const QColor kCaption(0xe8, 0xe8, 0xe8);
const QColor kEngraved(0xb8, 0xba, 0xc0);

QFont gothic(int pixelSize, bool bold = false)
{
    QFont f = designFont(QString::fromUtf16(kFaceGothic), 10);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

// A sunken well: dark fill, shadowed top-left and lit bottom-right edges.
void well(QPainter& p, const QRectF& r, qreal radius)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kWell);
    p.drawRoundedRect(r, radius, radius);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x05, 0x05, 0x06), 1));
    p.drawLine(r.topLeft() + QPointF(radius, 0), r.topRight() - QPointF(radius, 0));
    p.drawLine(r.topLeft() + QPointF(0, radius), r.bottomLeft() - QPointF(0, radius));
    p.setPen(QPen(QColor(0x4a, 0x4c, 0x52), 1));
    p.drawLine(r.bottomLeft() + QPointF(radius, 0), r.bottomRight() - QPointF(radius, 0));
    p.drawLine(r.topRight() + QPointF(0, radius), r.bottomRight() - QPointF(0, radius));
}

// One character under the other. Brackets are turned a quarter clockwise, as
// vertical print sets them, so they open downwards; the gothic face has no
// vertical forms of its own and a second face would be opened for two marks.
void verticalText(QPainter& p, const QString& text, int centreX, int top, int pitch)
{
    for (qsizetype k = 0; k < text.size(); ++k) {
        const QRect box(centreX - pitch / 2, top + int(k) * pitch, pitch, pitch);
        const QChar c = text.at(k);
        if (c == u'（' || c == u'）') {
            p.save();
            p.translate(QRectF(box).center());
            p.rotate(90);
            p.drawText(QRectF(-pitch / 2.0, -pitch / 2.0, pitch, pitch), Qt::AlignCenter, QString(c));
            p.restore();
        } else {
            p.drawText(box, Qt::AlignCenter, QString(c));
        }
    }
}

void screw(QPainter& p, QPointF c)
{
    QRadialGradient g(c - QPointF(1, 1), 4);
    g.setColorAt(0, QColor(0x9a, 0x9c, 0xa2));
    g.setColorAt(1, QColor(0x3a, 0x3b, 0x40));
    p.setPen(QPen(QColor(0x15, 0x15, 0x18), 1));
    p.setBrush(g);
    p.drawEllipse(c, 3.5, 3.5);
    p.setPen(QPen(QColor(0x20, 0x20, 0x24), 1));
    p.drawLine(c + QPointF(-2, 2), c + QPointF(2, -2));
}

} // namespace

PanelArtCaptions panelArtCaptions()
{
    return {
        {QStringLiteral("つぎは"), gothic(12, true)},
        {QStringLiteral("です"), gothic(13, true)},
        {QStringLiteral("整理券番号"), gothic(12, true)},
        {QStringLiteral("運賃"), gothic(12, true)},
        // Set in the column with its brackets turned (verticalText).
        {QStringLiteral("（円）"), gothic(11)},
        {QStringLiteral("整理券と同じ番号の運賃を運賃箱にお入れください"), gothic(12)},
        {QStringLiteral("小児（小学生）の運賃は大人運賃の半額です。10円未満の端数は10円に切り上げます。"),
         gothic(12)},
    };
}

QImage builtInPanelPicture()
{
    const PanelArtCaptions captions = panelArtCaptions();
    QImage img(kPictureWidthPx, kPictureHeightPx, QImage::Format_RGB32);
    img.fill(QColor(0x0a, 0x0a, 0x0b));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);

    // Housing face with a bevelled edge.
    const QRectF face(0.5, 0.5, kPictureWidthPx - 1, kPictureHeightPx - 1);
    QLinearGradient faceFill(0, 0, 0, kPictureHeightPx);
    faceFill.setColorAt(0, kFaceTop);
    faceFill.setColorAt(1, kFaceBottom);
    p.setPen(QPen(QColor(0x70, 0x72, 0x78), 1));
    p.setBrush(faceFill);
    p.drawRoundedRect(face, 5, 5);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x12, 0x12, 0x14), 1));
    p.drawRoundedRect(face.adjusted(2, 2, -2, -2), 4, 4);
    for (QPointF c : {QPointF(9, 9), QPointF(kPictureWidthPx - 10, 9), QPointF(9, kPictureHeightPx - 10),
                      QPointF(kPictureWidthPx - 10, kPictureHeightPx - 10)})
        screw(p, c);

    const int gridLeft = twipsToPx(kCellLeft.front()) - 4;
    const int gridRight = twipsToPx(kCellLeft.back() + kCellWidth) + 4;
    const int gridTop = twipsToPx(kLabelTop.front()) - 3;
    const int gridBottom = twipsToPx(kCellTop.back() + kCellHeight) + 3;

    // Stop-name column: a framed well around the strip, captioned above and below.
    const QRect strip(twipsToPx(kChimeiLeft), twipsToPx(kChimeiTop), twipsToPx(kChimeiWidth),
                      twipsToPx(kChimeiHeight));
    const QRectF column(strip.left() - 8.5, gridTop + 0.5, strip.width() + 16, gridBottom - gridTop);
    p.setPen(QPen(kFrame, 1));
    p.setBrush(QColor(0x16, 0x17, 0x1a));
    p.drawRoundedRect(column, 4, 4);
    well(p, QRectF(strip).adjusted(-2.5, -2.5, 2.5, 2.5), 2);
    p.setPen(kCaption);
    p.setFont(captions.next.font);
    p.drawText(QRectF(column.left(), column.top() + 6, column.width(), strip.top() - column.top() - 10),
               Qt::AlignCenter, captions.next.text);
    p.setFont(captions.desu.font);
    p.drawText(
        QRectF(column.left(), strip.bottom() + 5, column.width(), column.bottom() - strip.bottom() - 8),
        Qt::AlignCenter, captions.desu.text);

    // Vertical caption between the column and the grid.
    const QRectF band(column.right() + 4, gridTop + 0.5, gridLeft - column.right() - 9, gridBottom - gridTop);
    p.setPen(QPen(kFrame, 1));
    p.setBrush(kBand);
    p.drawRoundedRect(band, 3, 3);
    const int bandCentre = int(band.center().x()) + 1;
    const int split = twipsToPx(kLabelTop[3]) - 2;
    p.setPen(QPen(kFrame, 1));
    p.drawLine(QPointF(band.left() + 3, split + 0.5), QPointF(band.right() - 3, split + 0.5));
    p.setPen(kCaption);
    p.setFont(captions.ticketNumber.font);
    verticalText(p, captions.ticketNumber.text, bandCentre,
                 int(band.top()) + (split - int(band.top()) - 5 * 18) / 2, 18);
    p.setFont(captions.fare.font);
    verticalText(p, captions.fare.text, bandCentre, split + 14, 22);
    p.setFont(captions.yen.font);
    verticalText(p, captions.yen.text, bandCentre, split + 66, 14);

    // The cell grid: a well holding one frame per cell, a ticket-number band
    // over a digit window.
    well(p, QRectF(gridLeft + 0.5, gridTop + 0.5, gridRight - gridLeft, gridBottom - gridTop), 3);
    const int cellW = twipsToPx(kCellWidth), cellH = twipsToPx(kCellHeight);
    for (int i = 1; i <= kFareCellCount; ++i) {
        const QPoint cell = cellPos(i), label = labelPos(i);
        const int left = std::min(cell.x(), label.x()) - 3;
        const QRectF frame(left + 0.5, label.y() - 0.5, cellW + 5, cell.y() + cellH + 1 - label.y());
        p.setPen(Qt::NoPen);
        p.setBrush(kBand);
        p.drawRoundedRect(frame, 2, 2);
        p.setBrush(QColor(0x03, 0x03, 0x03));
        p.drawRect(QRectF(cell.x() - 1, cell.y() - 1, cellW + 2, cellH + 2));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(kFrame, 1));
        p.drawRoundedRect(frame, 2, 2);
    }

    // Engraved instruction above the grid and the children's fare note along
    // the bottom edge.
    p.setPen(kEngraved);
    p.setFont(captions.instruction.font);
    p.drawText(QRect(gridLeft, 5, gridRight - gridLeft, gridTop - 6), Qt::AlignCenter,
               captions.instruction.text);
    p.setPen(kCaption);
    p.setFont(captions.childFare.font);
    p.drawText(QRect(20, gridBottom + 2, kPictureWidthPx - 40, kPictureHeightPx - gridBottom - 5),
               Qt::AlignCenter, captions.childFare.text);
    p.end();
    return img;
}

namespace {
const quint32* storedPixels = nullptr;
} // namespace

void useStoredPanelPicture(const quint32* pixels, qsizetype count)
{
    storedPixels = pixels && count == qsizetype(kPictureWidthPx) * kPictureHeightPx ? pixels : nullptr;
}

QImage startPanelPicture()
{
    if (!storedPixels)
        return builtInPanelPicture();
    // Read-only over the stored pixels: a change to the picture copies it first.
    return QImage(reinterpret_cast<const uchar*>(storedPixels), kPictureWidthPx, kPictureHeightPx,
                  kPictureWidthPx * 4, QImage::Format_RGB32);
}

} // namespace velodna
