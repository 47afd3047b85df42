#pragma once
// Reading a route's fare file (".hy3") into the fare table.
//
// Layout (little-endian): a signed 16-bit record count N, then N records of
// { unsigned 16-bit name length L, L bytes of CP932 name, signed 16-bit ticket
// number, 150 signed 16-bit fares }. docs/fare-files.md has the details.
#include "common/Paths.h"
#include "console/ConsoleState.h"
#include "console/FareTable.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <array>
#include <vector>

namespace velodna {

enum class LoadOutcome { Loaded, FileMissing, ZeroCount, SectionBeyondData, OtherFailure };

struct LoadResult {
    LoadOutcome outcome = LoadOutcome::OtherFailure;
    int code = 0; // a FailureCode for OtherFailure, else 0
    QString description;
    QStringList warnings; // oddities of a file that still loaded
};

// The route text read as a number and written back as plain decimal:
// "00012" -> "12", "" -> "0", "abc" -> "0", "99999" -> "99999". Leading
// digits count, the rest is ignored; the result is only ever digits.
QString routeDecimalText(const QString& routeText);

// folder + decimal route number + ".hy3". The route part goes through
// routeDecimalText again, so nothing but digits can reach the file name.
QString fareFilePath(const QString& folderText, const QString& routeDecimal);

inline constexpr int kFareRecordFixedBytes = 2 + 2 + 300; // length, ticket, fares
inline constexpr int kMaxFareRecords = FareTable::kRowCount;

struct FareRecord {
    QString name;
    qint16 ticketNo = 0;
    std::array<qint16, kDataColumnCount> fares{}; // fares[0] is Fares[1]
};

// One problem found in the bytes, tied to a record where there is one.
struct FareFileIssue {
    enum Severity { Warning, Error };
    Severity severity = Warning;
    int record = 0; // 1-based; 0 for the file as a whole
    qint64 offset = 0;
    QString message;
};

// The bytes as they are, before any load rule is applied.
struct DecodedFareFile {
    bool hasCount = false; // false when the file is shorter than 2 bytes
    qint16 count = 0;
    // Only the records wholly present; a record cut off by the end of the
    // file and everything after it are missing here.
    std::vector<FareRecord> records;
    qint64 trailingBytes = 0; // bytes after the last announced record
    std::vector<FareFileIssue> issues;
    bool hasErrors() const;
};

// Pure and bounds-checked against bytes.size(); decodes at most
// kMaxFareRecords records and never reserves from the count alone.
DecodedFareFile decodeFareFile(const QByteArray& bytes);

struct ParsedFareFile {
    LoadOutcome outcome = LoadOutcome::OtherFailure;
    int code = 0;
    QString description;
    qint16 count = 0;
    // Loaded: exactly `count` records; a record the file cut off or did not
    // hold is an empty one (no name, ticket 0, fares 0).
    std::vector<FareRecord> records;
    QStringList warnings;
};

// The load rules over the bytes: zero count, sections 1..N-1 only, at most
// 301 records. Never FileMissing.
ParsedFareFile parseFareFile(const QByteArray& bytes, qint16 sectionNo);

// sectionNo is the reset's section, 1..300.
// Reads folder/route.hy3 and, on Loaded only, replaces the table and sets
// StopCount = N and CurrentStop = sectionNo - 1. FileMissing, ZeroCount and
// SectionBeyondData change nothing; OtherFailure changes nothing either.
// The file is only ever opened for reading.
LoadResult LoadFareFile(FareTable& table, ConsoleState& state, const QString& folderText,
                        const QString& routeDecimal, qint16 sectionNo);

// The text the route reset shows for an outcome; empty for Loaded.
QString loadOutcomeMessage(const LoadResult& result);

// The user-facing description of a failure code ("パスが見つかりません。").
QString failureDescription(int code);

} // namespace velodna
