#pragma once
// The pieces of ticket drawing that callers and tests use on their own:
// template expansion and the barcode painter.
// drawTicket and ticketBarcodeData themselves are declared with the data
// model in TicketPlugin.h.
#include <QColor>
#include <QRect>
#include <QString>
#include <QStringList>

#include "reslib/TicketPlugin.h"

class QPainter;

namespace velodna {

// The families a text is drawn in when its element names none.
QStringList defaultTicketFontFamilies();

// A text element's template with every known placeholder replaced, in one
// pass: a stop name that itself contains "{date}" stays as it is. Unknown
// placeholders and lone braces are kept literally.
QString expandTicketTemplate(const QString& templateText, const TicketFields& fields,
                             const QStringList& companies);

// Human-readable digits go under the bars only when the box is at least this
// tall; the bars keep the rest.
inline constexpr int kBarcodeDigitsMinBoxHeight = 36;
inline constexpr int kBarcodeDigitsStripHeight = 12;

// Paints a Codabar symbol of data (start and stop characters included) into
// box in ink: whole pixels per module, centred, when the box is wide enough,
// squeezed into the box otherwise. Returns false, painting nothing, when the
// encoder refuses the data.
bool drawCodabar(QPainter& painter, const QRect& box, const QString& data, const QColor& ink);

} // namespace velodna
