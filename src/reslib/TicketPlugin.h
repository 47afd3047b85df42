#pragma once
// Ticket plug-ins (".4SP"): a text file that describes a ticket, never code.
// The reader turns a file into a TicketPlugin or a failure naming the line
// and field; the renderer draws one ticket from it. docs/ticket-plugins.md
// describes the format.
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <array>
#include <variant>
#include <vector>

class QPaintDevice;

namespace velodna {

// The first line of every plug-in: the format's name, then its version.
inline constexpr char kTicketPluginMagic[] = "VELODNA-4SP";
inline constexpr int kTicketPluginVersion = 1;

// Limits the reader enforces before it allocates anything for a file.
inline constexpr qint64 kTicketPluginMaxBytes = 256 * 1024;
inline constexpr int kTicketPluginMaxElements = 100;
inline constexpr int kTicketPluginMaxCompanies = 32;
inline constexpr int kTicketPluginMaxPreviewSide = 1000; // pixels, each side 1..this

// Limits on what one ticket draws, so that the worst file the reader takes
// still draws in a few milliseconds at every stop. Characters are counted as
// QString counts them (UTF-16 units).
inline constexpr int kTicketPluginMaxTextElements = 50;
inline constexpr int kTicketPluginMaxBarcodeElements = 8;
// Qt keeps glyphs up to 64 pixels in its cache; larger ones are filled as
// outlines on every draw, at a hundred times the cost per glyph.
inline constexpr int kTicketPluginMaxFontPixels = 64;
// One text and all texts together, with each placeholder at its longest.
inline constexpr int kTicketPluginMaxTextChars = 200;
inline constexpr int kTicketPluginMaxTotalTextChars = 2000;
// The longest company name; a stop name is cut to this many characters on
// the ticket, a date or a time to kTicketDateTimeMaxChars.
inline constexpr int kTicketPlaceholderMaxChars = 64;
inline constexpr int kTicketDateTimeMaxChars = 32;

// How many characters the placeholder {name} stands for at most (its value
// is cut to that when drawn); -1 when name is not a placeholder.
int ticketPlaceholderMaxChars(QStringView name);

// The most characters a text template can come to once its placeholders are
// filled in, {company} counting as the longest of companies.
int longestTicketText(const QString& templateText, const QStringList& companies);

// text cut to at most maxChars UTF-16 units, never between the two halves of
// a surrogate pair.
QString cutTicketText(const QString& text, int maxChars);

// What the plug-in says it can print: the fields of the plug-in information
// record after its unused first field, in record order.
struct TicketPluginInfo {
    qint32 previewWidth = 0;
    qint32 previewHeight = 0;
    qint32 printsDate = 0;
    qint32 printsTime = 0;
    qint32 printsRoute = 0;
    qint32 printsStopName = 0;
    qint32 printsBarcode = 0;
    qint32 barcodeCount = 0;
    qint32 highestRoute = 0;
    qint32 barcodeRouteMethod = 0; // 1 sequential numbering, else route number + direction flag
    qint32 firstStop = 0;
    qint32 lastStop = 0;
    qint32 companySwitching = 0;
    bool operator==(const TicketPluginInfo&) const = default;
};

// The 56-byte plug-in information record as fourteen 32-bit fields; field 0
// is unused and stays 0.
using PlgInfoFields = std::array<qint32, 14>;
PlgInfoFields plgInfoFields(const TicketPluginInfo& info);

// The property lines the options dialog lists for a record: six lines, or ten
// when the plug-in prints barcodes.
QStringList plgInfoLines(const PlgInfoFields& fields);

enum class TicketElementKind { Text, Line, Frame, Barcode };

// One element of a ticket's layout, in ticket pixels from the top-left corner.
struct TicketElement {
    TicketElementKind kind = TicketElementKind::Text;
    int sourceLine = 0; // the file's line, for messages
    // Text, Frame and Barcode: the box. Line: from rect.topLeft() to
    // rect.bottomRight() as the two end points given.
    QRect rect;
    QPoint lineEnd; // Line only: the second end point (rect.topLeft() is the first)
    // Text: the template with placeholders ({stop} {date} {time} {route}
    // {ticket} {row} {company}); Barcode: unused (its data follows the
    // route method, see docs).
    QString text;
    QStringList fontFamilies; // Text: the named family first, then the fallback
    int fontPixelSize = 12;
    bool bold = false;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    int penWidth = 1; // Line, Frame
    QColor colour = Qt::black;
    int direction = 0; // Barcode with the route-plus-direction method: 0 outbound, 1 inbound
    bool operator==(const TicketElement&) const = default;
};

struct TicketPlugin {
    int version = kTicketPluginVersion;
    TicketPluginInfo info;
    QString remarks;       // lines joined with "\n"
    QStringList companies; // shown in the console's company list
    QColor paper = Qt::white;
    std::vector<TicketElement> elements;
};

// Why a file is not a plug-in. line is 1-based, 0 for the file as a whole.
struct TicketPluginError {
    int line = 0;
    QString field; // the key or attribute that is wrong, empty if none
    QString message;
    bool operator==(const TicketPluginError&) const = default;
};

using TicketPluginRead = std::variant<TicketPlugin, TicketPluginError>;

// Reads a plug-in from its bytes (UTF-8, a BOM and CRLF allowed).
TicketPluginRead parseTicketPlugin(const QByteArray& bytes);
// Reads a plug-in file: a missing file, a directory, an unreadable or
// oversized file is an error of line 0.
TicketPluginRead readTicketPluginFile(const QString& path);

// What one ticket shows.
struct TicketFields {
    QString stopName;
    QString date; // as the console formats it, e.g. "2026/04/01"
    QString time; // e.g. "09:05"
    qint32 route = 0;
    qint16 ticketNo = 0;
    qint16 row = 0;           // 1-based row of the fare table
    qint32 companyIndex = -1; // index into companies, -1 none
};

// Draws one ticket into dc (whose size should be the preview size): the paper,
// then every element in file order, texts clipped to their boxes.
void drawTicket(const TicketPlugin& plugin, const TicketFields& fields, QPaintDevice* dc);

// The digits a barcode element encodes for these fields, between Codabar's
// start and stop characters ("A" ... "B"); empty when the route or the ticket
// number is outside what the plug-in recognises, and then no barcode is drawn.
QString ticketBarcodeData(const TicketPlugin& plugin, const TicketElement& barcode,
                          const TicketFields& fields);

} // namespace velodna
