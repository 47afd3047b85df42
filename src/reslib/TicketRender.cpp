#include "reslib/TicketRender.h"

#include <QFont>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QTextLayout>

#include <algorithm>
#include <memory>
#include <zint.h>

namespace velodna {

namespace {

// Widths of the barcode fields (see docs/ticket-plugins.md, "Barcodes").
constexpr int kSequentialRouteDigits = 3;
constexpr int kRouteDigits = 4;
constexpr int kTicketDigits = 3;

int maxForDigits(int digits)
{
    int m = 1;
    for (int i = 0; i < digits; ++i)
        m *= 10;
    return m - 1;
}

QString zeroPadded(int value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 10, QLatin1Char('0'));
}

// Glyph caches grow with the pixel size; the reader bounds sizes too, this
// keeps a struct built by hand from asking for a huge face.
constexpr int kMaxFontPixelSize = 1000;

QFont ticketFont(const QStringList& families, int pixelSize, bool bold)
{
    QFont font;
    font.setFamilies(families.isEmpty() ? defaultTicketFontFamilies() : families);
    font.setPixelSize(std::clamp(pixelSize, 1, kMaxFontPixelSize));
    font.setBold(bold);
    return font;
}

// One line of text, laid out once. QPainter::drawText would lay it out a
// second time after the width check below, which doubled the cost of every
// centred or right-aligned text; the placement is the one drawText uses for a
// single line: vertically centred on the line's height, aligned on its
// advance.
void drawText(QPainter& p, const TicketElement& e, const QString& input)
{
    if (e.rect.isEmpty() || input.isEmpty())
        return;
    QString text = cutTicketText(input, kTicketPluginMaxTextChars);
    for (QChar& c : text)
        if (c == u'\n' || c == u'\r' || c == u'\t')
            c = u' ';
    const QFont font = ticketFont(e.fontFamilies, e.fontPixelSize, e.bold);
    QTextLayout layout(text, font, p.device());
    QTextOption option;
    option.setWrapMode(QTextOption::ManualWrap);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return;
    }
    line.setLineWidth(e.rect.width());
    line.setPosition(QPointF(0, 0));
    layout.endLayout();

    Qt::Alignment align = e.align;
    if (!(align & Qt::AlignHorizontal_Mask))
        align |= Qt::AlignLeft;
    if (!(align & Qt::AlignVertical_Mask))
        align |= Qt::AlignVCenter;
    const qreal advance = line.horizontalAdvance();
    const qreal width = e.rect.width();
    // A text too long for its box keeps its beginning: a centred or
    // right-aligned stop name that overflows would otherwise lose its first
    // characters, which are the ones a passenger reads.
    qreal x = 0;
    if (advance <= width) {
        if (align & Qt::AlignRight)
            x = width - advance;
        else if (align & Qt::AlignHCenter)
            x = (width - advance) / 2;
    }
    // QTextLine::height() is rounded up; the placement uses the exact one.
    const qreal height = line.ascent() + line.descent();
    qreal y = 0;
    if (align & Qt::AlignBottom)
        y = e.rect.height() - height;
    else if (align & Qt::AlignVCenter)
        y = (e.rect.height() - height) / 2;
    p.save();
    p.setClipRect(e.rect);
    p.setPen(e.colour);
    line.draw(&p, QPointF(e.rect.x() + x, e.rect.y() + y));
    p.restore();
}

// Axis-aligned lines are filled as rectangles so that their pixels are exactly
// the ones between the end points, the width spread evenly about the line.
void drawLine(QPainter& p, const TicketElement& e)
{
    const QPoint a = e.rect.topLeft();
    const QPoint b = e.lineEnd;
    const int w = std::max(1, e.penWidth);
    const int before = (w - 1) / 2;
    if (a.y() == b.y()) {
        p.fillRect(QRect(std::min(a.x(), b.x()), a.y() - before, std::abs(b.x() - a.x()) + 1, w), e.colour);
    } else if (a.x() == b.x()) {
        p.fillRect(QRect(a.x() - before, std::min(a.y(), b.y()), w, std::abs(b.y() - a.y()) + 1), e.colour);
    } else {
        p.setPen(QPen(e.colour, w, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.drawLine(a, b);
    }
}

// A frame's outline lies inside its box: a box W wide stays W pixels wide
// whatever the pen width.
void drawFrame(QPainter& p, const TicketElement& e)
{
    const QRect r = e.rect;
    if (r.isEmpty())
        return;
    const int w = std::max(1, e.penWidth);
    if (2 * w >= r.width() || 2 * w >= r.height()) {
        p.fillRect(r, e.colour);
        return;
    }
    p.fillRect(QRect(r.left(), r.top(), r.width(), w), e.colour);
    p.fillRect(QRect(r.left(), r.bottom() - w + 1, r.width(), w), e.colour);
    p.fillRect(QRect(r.left(), r.top() + w, w, r.height() - 2 * w), e.colour);
    p.fillRect(QRect(r.right() - w + 1, r.top() + w, w, r.height() - 2 * w), e.colour);
}

void drawBarcode(QPainter& p, const TicketPlugin& plugin, const TicketElement& e, const TicketFields& fields)
{
    const QString data = ticketBarcodeData(plugin, e, fields);
    if (data.isEmpty() || e.rect.isEmpty())
        return;
    const bool withDigits = e.rect.height() >= kBarcodeDigitsMinBoxHeight;
    QRect bars = e.rect;
    if (withDigits)
        bars.setHeight(e.rect.height() - kBarcodeDigitsStripHeight);
    if (!drawCodabar(p, bars, data, e.colour) || !withDigits)
        return;
    TicketElement digits;
    digits.rect = QRect(e.rect.left(), bars.bottom() + 1, e.rect.width(), kBarcodeDigitsStripHeight);
    digits.fontPixelSize = kBarcodeDigitsStripHeight - 2;
    digits.align = Qt::AlignHCenter | Qt::AlignBottom;
    digits.colour = e.colour;
    drawText(p, digits, data.mid(1, data.size() - 2));
}

struct ZintDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

} // namespace

QStringList defaultTicketFontFamilies()
{
    return {QStringLiteral("IPAGothic"), QStringLiteral("sans-serif")};
}

QString expandTicketTemplate(const QString& templateText, const TicketFields& fields,
                             const QStringList& companies)
{
    const auto fill = [&](QStringView key, QString* out) {
        if (key == u"stop")
            *out = fields.stopName;
        else if (key == u"date")
            *out = fields.date;
        else if (key == u"time")
            *out = fields.time;
        else if (key == u"route")
            *out = QString::number(fields.route);
        else if (key == u"ticket")
            *out = QString::number(fields.ticketNo);
        else if (key == u"row")
            *out = QString::number(fields.row);
        else if (key == u"company")
            *out = fields.companyIndex >= 0 && fields.companyIndex < companies.size()
                       ? companies.at(fields.companyIndex)
                       : QString();
        else
            return false;
        return true;
    };
    const auto value = [&](QStringView key, QString* out) {
        const bool known = fill(key, out);
        *out = cutTicketText(*out, ticketPlaceholderMaxChars(key));
        return known;
    };
    QString out;
    out.reserve(templateText.size());
    qsizetype i = 0;
    while (i < templateText.size()) {
        const QChar c = templateText.at(i);
        if (c == u'{') {
            const qsizetype close = templateText.indexOf(u'}', i + 1);
            QString v;
            if (close > i && value(QStringView(templateText).sliced(i + 1, close - i - 1), &v)) {
                out += v;
                i = close + 1;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

QString ticketBarcodeData(const TicketPlugin& plugin, const TicketElement& barcode,
                          const TicketFields& fields)
{
    const TicketPluginInfo& info = plugin.info;
    const bool sequential = info.barcodeRouteMethod == 1;
    const int routeDigits = sequential ? kSequentialRouteDigits : kRouteDigits;
    const qint32 highest = std::min<qint32>(info.highestRoute, maxForDigits(routeDigits));
    if (fields.route < 1 || fields.route > highest)
        return {};
    const int ticket = fields.ticketNo;
    if (ticket < info.firstStop || ticket > info.lastStop || ticket < 0 ||
        ticket > maxForDigits(kTicketDigits))
        return {};
    QString data = QStringLiteral("A") + zeroPadded(fields.route, routeDigits);
    if (!sequential) {
        if (barcode.direction != 0 && barcode.direction != 1)
            return {};
        data += QString::number(barcode.direction);
    }
    return data + zeroPadded(ticket, kTicketDigits) + QStringLiteral("B");
}

bool drawCodabar(QPainter& painter, const QRect& box, const QString& data, const QColor& ink)
{
    if (box.isEmpty() || data.isEmpty())
        return false;
    // Anything outside Latin-1 becomes '?', which the encoder refuses.
    const QByteArray bytes = data.toLatin1();
    std::unique_ptr<zint_symbol, ZintDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        return false;
    symbol->symbology = BARCODE_CODABAR;
    symbol->show_hrt = 0;
    symbol->whitespace_width = 0;
    symbol->border_width = 0;
    const int rc = ZBarcode_Encode_and_Buffer_Vector(
        symbol.get(), reinterpret_cast<const unsigned char*>(bytes.constData()),
        static_cast<int>(bytes.size()), 0);
    if (rc >= ZINT_ERROR || !symbol->vector || symbol->width <= 0 || symbol->vector->width <= 0)
        return false;
    const int modules = symbol->width;
    const double unitsPerModule = symbol->vector->width / modules;
    // Whole pixels per module keep every narrow bar the same width, which is
    // what a scanner needs; only a box narrower than the symbol squeezes it.
    const int pxPerModule = box.width() / modules;
    const int left = box.left() + (box.width() - pxPerModule * modules) / 2;
    const auto xOf = [&](int module) {
        return pxPerModule > 0 ? left + module * pxPerModule
                               : box.left() + static_cast<int>(qint64(module) * box.width() / modules);
    };
    for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next) {
        const int m0 = qRound(r->x / unitsPerModule);
        const int m1 = m0 + std::max(1, qRound(r->width / unitsPerModule));
        const int x0 = xOf(m0);
        painter.fillRect(QRect(x0, box.top(), std::max(1, xOf(m1) - x0), box.height()), ink);
    }
    return true;
}

void drawTicket(const TicketPlugin& plugin, const TicketFields& fields, QPaintDevice* dc)
{
    if (!dc)
        return;
    QPainter p;
    if (!p.begin(dc))
        return;
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRect picture(0, 0, dc->width(), dc->height());
    p.fillRect(picture, plugin.paper);
    for (const TicketElement& e : plugin.elements) {
        // Boxes may reach past the ticket's edges; one wholly outside draws
        // nothing, and its text need not be laid out. A line's rect is the
        // box of its end points, which its pen can overhang.
        const int reach = e.kind == TicketElementKind::Line ? e.penWidth : 0;
        if (!e.rect.normalized().adjusted(-reach, -reach, reach, reach).intersects(picture))
            continue;
        switch (e.kind) {
        case TicketElementKind::Text:
            drawText(p, e, expandTicketTemplate(e.text, fields, plugin.companies));
            break;
        case TicketElementKind::Line:
            drawLine(p, e);
            break;
        case TicketElementKind::Frame:
            drawFrame(p, e);
            break;
        case TicketElementKind::Barcode:
            drawBarcode(p, plugin, e, fields);
            break;
        }
    }
}

} // namespace velodna
