#pragma once
// Fare data as a spreadsheet-friendly CSV, and back: the conversions behind
// the hy3tool command. Layout (docs/fare-files.md): UTF-8, a header line,
// then one line per stop: stop name, ticket number, fares 1..150.
#include "console/FareFile.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace velodna {

struct FareCsvIssue {
    enum Severity { Warning, Error };
    Severity severity = Error;
    int line = 0; // 1-based physical line where the CSV row starts; 0 for the whole file
    QString message;
};

struct FareCsvParse {
    std::vector<FareRecord> records; // at most kMaxFareRecords
    std::vector<FareCsvIssue> issues;
    bool hasErrors() const;
};

// Reports every problem with its line number: fields that are not whole
// numbers or do not fit in 16 bits, more than 150 fare columns, more than
// 301 stops, names CP932 cannot hold or longer than 65535 bytes, bad quoting
// and bytes that are not UTF-8. Missing trailing fare columns read as 0, as
// does an empty field.
FareCsvParse parseFareCsv(const QByteArray& utf8);

// UTF-8 with LF line ends; names always quoted. Writes at least 70 fare
// columns, more when a later column holds a non-zero value anywhere, so a
// CSV -> hy3 -> CSV round trip reproduces every value.
QByteArray writeFareCsv(const std::vector<FareRecord>& records);

struct FareFileEncode {
    QByteArray bytes; // empty when error is set
    QString error;
};

// The .hy3 bytes of the records. Refuses (rather than silently altering) more
// than 301 records, a name CP932 cannot hold and a name over 65535 bytes.
FareFileEncode encodeFareFile(const std::vector<FareRecord>& records);

// decodeFareFile's findings plus what the program will make of the file: a
// count of 0 or 1 loads no section at all.
std::vector<FareFileIssue> checkFareFile(const DecodedFareFile& decoded);

} // namespace velodna
