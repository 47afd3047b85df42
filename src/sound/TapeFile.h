#pragma once
// The announcement file: one line per announcement, "text,stepFlag,soundFlag",
// in CP932 with CR LF line ends.
#include "common/Paths.h"
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

namespace velodna {

struct TapeEntry {
    QString Text;
    qint16 StepFlag = 0;  // 1: the console steps the fare data along with this entry
    qint16 SoundFlag = 0; // 1..3 choose a before-announcement sound
};

// Larger files are refused before they are read; a real tape holds a few
// hundred short lines.
inline constexpr qint64 kMaxTapeFileBytes = 4LL * 1024 * 1024;

struct TapeReadError {
    int line = 0; // 1-based line of the fault, 0 for the file as a whole
    QString reason;
};

struct TapeReadResult {
    std::vector<TapeEntry> entries;
    std::optional<TapeReadError> error; // set: the file is refused as a whole
    bool ok() const { return !error.has_value(); }
};

// Reads a whole announcement file image. Rules:
// - The bytes must be valid CP932; otherwise the file is refused.
// - Lines end in CR LF or a lone LF; a CR anywhere else is refused.
// - Blank lines after the last entry are ignored (a file that ends with a
//   line end has no extra entry); a blank line between entries is refused.
// - Exactly three fields. The text may be quoted; inside quotes a comma is
//   text and "" is one quote. Unquoted text is taken up to the first comma,
//   without surrounding spaces and tabs. After a closing quote only spaces
//   or tabs may come before the comma.
// - Each flag is a decimal integer in -32768..32767, spaces and tabs around
//   it allowed, an optional sign, nothing else.
// An empty file is a valid tape with no entries.
TapeReadResult parseTapeFile(const QByteArray& bytes);

// Path of the announcement file of a route: the folder's entry whose name
// equals routeDecimal + "tp.csv" without regard to case (an exact-case match
// wins when several exist). When the folder has no such entry the exact name
// is returned, so opening it fails as for any missing file.
QString tapeFilePath(const QString& folderText, const QString& routeDecimal);

// Opens, size-checks, reads and parses the file at path.
TapeReadResult readTapeFile(const QString& path);

} // namespace velodna
