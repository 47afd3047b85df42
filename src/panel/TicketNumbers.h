#pragma once
// Ticket-number captions over the fare cells: which caption each label gets
// for a numbering style and the leading-zero switch, and which face label 1
// is drawn in. The window only carries the results to its labels.
#include <QString>
#include <optional>

namespace velodna {

// Numbering styles 0..11, the entries of the options' style list.
inline constexpr int kTicketNumberStyleCount = 12;

// Label 1's face (a design name, see PanelFaces.h) and size after numbering.
struct LabelFont {
    QString face;
    qreal pointSize = 0;
};

// Where the numbering writes to; the panel's labels in the program.
class TicketLabelWriter {
  public:
    virtual ~TicketLabelWriter() = default;
    virtual void setFirstLabelFont(const LabelFont& font) = 0;
    // label is 1..kFareCellCount.
    virtual void setCaption(int label, const QString& caption) = 0;
};

// n in decimal, at least two digits with the leading-zero switch on, each
// digit in its full-width form: 7 -> "７" or "０７".
QString ticketNumberCaption(int n, bool leadingZero);

// The caption of the first cell for passengers without a ticket; empty for
// styles without one and for styles out of range.
QString noTicketCaption(qint16 style);

// Label 1's face and size for a style.
LabelFont firstLabelFont(qint16 style);

// Writes label 1's face and the captions for style, in ascending label
// order. Styles outside 0..11 change no number caption. A failure stops the
// writing where it happened (what is written stays) and gives the text of
// the failure box; nothing is returned when all went well.
std::optional<QString> writeTicketNumbers(qint16 style, qint16 leadingZero, TicketLabelWriter& labels);

// The failure box's text, its lines joined with CR LF.
QString ticketNumberFailureText(int code, const QString& description);
inline constexpr char16_t kTicketNumberFailureTitle[] = u"エラー！";

} // namespace velodna
