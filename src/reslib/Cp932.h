#pragma once
// The one codec module of the program: every text that crosses a file, the
// companion library or a byte-counted layout is in the Japanese ANSI code
// page, Windows-31J (CP932). CP932 rather than JIS Shift_JIS: 0x8160 is
// U+FF5E "～" and the NEC/IBM extensions round-trip.
#include <QByteArray>
#include <QString>
#include <optional>

namespace velodna {

// Characters CP932 cannot hold (emoji, most of Unicode outside Japanese)
// become the full-width question mark "？" (0x81 0x48): visible on the panel
// and one character cell wide, so byte-counted layouts stay consistent.
QByteArray toCp932(const QString& text);

// Malformed bytes (a lead byte cut off at the end, an unassigned code) decode
// to U+FFFD; decoding never fails.
QString fromCp932(const QByteArray& bytes);

// Strict decode for readers that must refuse a file that is not CP932.
std::optional<QString> fromCp932Strict(const QByteArray& bytes);

// True when every character of text has a CP932 code.
bool canEncodeCp932(const QString& text);

} // namespace velodna
