#pragma once
// File dialog filters as callers hand them to the companion library: pairs of
// description and pattern, each followed by a NUL, the list closed by one more
// NUL ("GIF画像(*.gif)\0*.gif\0\0"). The file dialog wants Qt name filters.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace velodna {

// Rules, so a damaged filter still gives a usable dialog:
// - the list ends at the first empty part (the closing NUL) or at the end of
//   the data, whichever comes first, so a missing closing NUL is harmless;
// - parts are taken in complete pairs; a trailing description without its
//   pattern is dropped;
// - patterns separated by ';' become space-separated Qt patterns, and each
//   pattern is offered in its upper- and lower-case spelling as well, since
//   file names here are case-sensitive and files named "*.BMP" or "*.4sp"
//   must still show.
// A filter with no complete pair gives an empty list (the dialog then shows
// all files).
QStringList Qv3NameFilters(const QString& filter);
// The same for a filter in CP932 bytes (NUL cannot be a trail byte there, so
// the bytes are split before decoding).
QStringList Qv3NameFilters(const QByteArray& filterCp932);

} // namespace velodna
