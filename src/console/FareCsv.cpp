/*
 * Converts fare records between CSV text and the binary fare file layout. Reading gathers problems
 * instead of stopping at the first: splitCsv cuts the bytes into raw fields by the quoting rules
 * alone, then parseFareCsv takes the first non-blank row as the header and checks and converts the
 * later ones. Both stages report into one capped list through IssueSink. In the other direction
 * records become CSV through writeFareCsv or file bytes through encodeFareFile, which refuses the
 * whole batch over a single bad record. checkFareFile adds warnings to the findings of a file that
 * is already decoded.
 */
#include "console/FareCsv.h"

#include "reslib/Cp932.h"

#include <QStringDecoder>

#include <algorithm>
#include <limits>
#include <optional>

namespace velodna {

namespace {

constexpr int kMaxIssues = 200;
constexpr int kMinWrittenFareColumns = kFareCellCount;

struct CsvRow {
    int line = 0;
    std::vector<QByteArray> fields;
    // Tells a line holding only "" from an empty line, as both give one empty field.
    bool quotedFirst = false;
};

class IssueSink {
  public:
    explicit IssueSink(std::vector<FareCsvIssue>& out) : out_(out) {}
    void add(FareCsvIssue::Severity s, int line, QString message)
    {
        // The call after the 200th puts this notice in place of its own message and later calls
        // add nothing, so the sink adds at most 201 entries. The notice is an Error even when what
        // it replaces was a warning.
        if (count_ == kMaxIssues)
            out_.push_back(
                {FareCsvIssue::Error, 0, QStringLiteral("too many problems; the rest are not listed")});
        if (++count_ > kMaxIssues)
            return;
        out_.push_back({s, line, std::move(message)});
    }
    void error(int line, QString message) { add(FareCsvIssue::Error, line, std::move(message)); }

  private:
    std::vector<FareCsvIssue>& out_;
    int count_ = 0;
};

// Splits the bytes into rows of raw fields. Quoted fields may hold commas,
// doubled quotes and line breaks; a row is recorded with the line it starts on.
std::vector<CsvRow> splitCsv(const QByteArray& bytes, IssueSink& sink)
{
    std::vector<CsvRow> rows;
    qsizetype i = 0;
    const qsizetype n = bytes.size();
    // A UTF-8 byte order mark would otherwise become part of the first field and hide its opening
    // quote.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        i = 3;
    int line = 1;
    while (i < n) {
        CsvRow row;
        row.line = line;
        bool rowDone = false;
        bool bad = false;
        while (!rowDone) {
            QByteArray field;
            bool quoted = false;
            if (i < n && bytes[i] == '"') {
                quoted = true;
                ++i;
                bool closed = false;
                while (i < n) {
                    const char c = bytes[i];
                    if (c == '"') {
                        // Two quotes in a row stand for one and do not close the field: "a""b"
                        // reads as a"b.
                        if (i + 1 < n && bytes[i + 1] == '"') {
                            field.append('"');
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    // Line breaks inside quotes count too, so the numbers reported for later rows
                    // still match the physical lines.
                    if (c == '\n')
                        ++line;
                    field.append(c);
                    ++i;
                }
                // The open quote has swallowed the rest of the input, so nothing is left to split.
                // The rows finished before it are still returned.
                if (!closed) {
                    sink.error(row.line, QStringLiteral("a quoted field is never closed"));
                    return rows;
                }
            } else {
                while (i < n && bytes[i] != ',' && bytes[i] != '\n' && bytes[i] != '\r') {
                    // The flag limits this message to one per row. Reading goes on so that the end
                    // of the row is still found.
                    if (bytes[i] == '"' && !bad) {
                        sink.error(line,
                                   QStringLiteral("a quote inside an unquoted field; quote the whole field"));
                        bad = true;
                    }
                    field.append(bytes[i++]);
                }
            }
            if (row.fields.empty())
                row.quotedFirst = quoted;
            row.fields.push_back(std::move(field));
            // At the end of input after a trailing comma, the loop has already stored an empty
            // last field, so "a," gives two fields.
            if (i >= n) {
                rowDone = true;
            } else if (bytes[i] == ',') {
                ++i;
            } else if (bytes[i] == '\r' || bytes[i] == '\n') {
                // CR LF is taken as one line end, so it advances the line number once; a CR or LF
                // alone also ends the row.
                if (bytes[i] == '\r' && i + 1 < n && bytes[i + 1] == '\n')
                    ++i;
                ++i;
                ++line;
                rowDone = true;
            } else {
                if (!bad)
                    sink.error(line, QStringLiteral("text after a closing quote"));
                bad = true;
                // Skip to the next comma or line end so the rest still reads.
                while (i < n && bytes[i] != ',' && bytes[i] != '\n' && bytes[i] != '\r')
                    ++i;
            }
        }
        // A row with broken quoting is dropped whole, because its field boundaries cannot be
        // relied on.
        if (!bad)
            rows.push_back(std::move(row));
    }
    return rows;
}

// Blank lines are skipped without counting as header or stop. A lone "" is not blank and goes on
// to be checked as a row.
bool isBlank(const CsvRow& r)
{
    return r.fields.size() == 1 && r.fields[0].isEmpty() && !r.quotedFirst;
}

enum class NumberStatus { Ok, NotANumber, OutOfRange };

// Blank text reads as 0 and one leading sign is allowed. The output is written only when the
// result is Ok.
NumberStatus parseInt16(const QByteArray& raw, qint16& out)
{
    const QByteArray t = raw.trimmed();
    if (t.isEmpty()) {
        out = 0;
        return NumberStatus::Ok;
    }
    qsizetype i = (t[0] == '+' || t[0] == '-') ? 1 : 0;
    if (i == t.size())
        return NumberStatus::NotANumber;
    qint64 v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9')
            return NumberStatus::NotANumber;
        // Digits stop being added once v passes 100000, so a very long number cannot overflow yet
        // stays out of range. The loop still runs on to look for a non-digit, which makes 9999999x
        // NotANumber rather than OutOfRange.
        if (v <= 100000)
            v = v * 10 + (t[i] - '0');
    }
    if (t[0] == '-')
        v = -v;
    if (v < std::numeric_limits<qint16>::min() || v > std::numeric_limits<qint16>::max())
        return NumberStatus::OutOfRange;
    out = static_cast<qint16>(v);
    return NumberStatus::Ok;
}

std::optional<QString> decodeUtf8(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end an error instead of bytes held back for a next
    // call.
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = dec.decode(bytes);
    if (dec.hasError())
        return std::nullopt;
    return s;
}

QString columnName(int column)
{
    if (column == 1)
        return QStringLiteral("stop name");
    if (column == 2)
        return QStringLiteral("ticket number");
    // Fares start in the third CSV column, so column 3 is named fare 1.
    return QStringLiteral("fare %1").arg(column - 2);
}

void appendQuoted(QByteArray& out, const QString& text)
{
    out.append('"');
    // splitCsv undoes this doubling, so a name with quotes, commas or line breaks comes back
    // unchanged.
    out.append(text.toUtf8().replace("\"", "\"\""));
    out.append('"');
}

} // namespace

bool FareCsvParse::hasErrors() const
{
    return std::any_of(issues.begin(), issues.end(),
                       [](const FareCsvIssue& i) { return i.severity == FareCsvIssue::Error; });
}

FareCsvParse parseFareCsv(const QByteArray& utf8)
{
    FareCsvParse out;
    IssueSink sink(out.issues);
    const std::vector<CsvRow> rows = splitCsv(utf8, sink);

    bool headerSeen = false;
    int stops = 0;
    for (const CsvRow& row : rows) {
        if (isBlank(row))
            continue;
        if (!headerSeen) {
            headerSeen = true;
            qint16 dummy = 0;
            // Emptiness is tested first because parseInt16 reads an empty field as 0. A number
            // here, even one out of range, suggests that the header was left out; the row is used
            // up as the header all the same.
            if (row.fields.size() >= 2 && !row.fields[1].trimmed().isEmpty() &&
                parseInt16(row.fields[1], dummy) != NumberStatus::NotANumber)
                sink.error(row.line, QStringLiteral("the first line must be the header "
                                                    "(停留所名,整理券番号,運賃1,...); it looks like a stop"));
            continue;
        }
        ++stops;
        // Testing for equality reports the excess once, at stop 302, while later rows are still
        // checked for other problems.
        if (stops == kMaxFareRecords + 1)
            sink.error(row.line, QStringLiteral("stop %1: a fare file holds at most %2 stops")
                                     .arg(stops)
                                     .arg(kMaxFareRecords));
        const int fieldCount = static_cast<int>(row.fields.size());
        if (fieldCount < 2) {
            sink.error(row.line, QStringLiteral("a stop needs at least a name and a ticket number"));
            continue;
        }
        if (fieldCount > FareTable::kCellColumns) {
            sink.error(
                row.line,
                QStringLiteral("%1 fare columns; at most %2").arg(fieldCount - 2).arg(kDataColumnCount));
            continue;
        }
        FareRecord rec;
        bool ok = true;
        if (auto name = decodeUtf8(row.fields[0])) {
            rec.name = *name;
            if (!canEncodeCp932(rec.name)) {
                QString bad;
                for (const QChar c : rec.name) {
                    // Surrogate halves are only judged as pairs.
                    if (!c.isSurrogate() && !canEncodeCp932(QString(c)) && !bad.contains(c))
                        bad += c;
                }
                // The list of characters is empty when only surrogate pairs failed, and the
                // message then ends after the name.
                sink.error(row.line,
                           QStringLiteral("stop name \"%1\" has characters CP932 cannot hold%2")
                               .arg(rec.name, bad.isEmpty() ? QString() : QStringLiteral(": ") + bad));
                ok = false;
            } else if (toCp932(rec.name).size() > 0xFFFF) {
                sink.error(row.line, QStringLiteral("stop name is longer than 65535 bytes in CP932"));
                ok = false;
            }
        } else {
            sink.error(row.line, QStringLiteral("stop name is not valid UTF-8"));
            ok = false;
        }
        // c is the 1-based CSV column: column 2 is the ticket number and column 3 goes to
        // fares[0]. Columns the row lacks keep the record's initial values.
        for (int c = 2; c <= fieldCount; ++c) {
            qint16 v = 0;
            switch (parseInt16(row.fields[static_cast<size_t>(c - 1)], v)) {
            case NumberStatus::Ok:
                break;
            case NumberStatus::NotANumber:
                sink.error(row.line,
                           QStringLiteral("column %1 (%2): \"%3\" is not a whole number")
                               .arg(c)
                               .arg(columnName(c), QString::fromUtf8(row.fields[size_t(c - 1)].left(40))));
                // The row is already lost, but going on with the next column lets one run report
                // several bad cells.
                ok = false;
                continue;
            case NumberStatus::OutOfRange:
                sink.error(
                    row.line,
                    QStringLiteral("column %1 (%2): %3 is outside the 16-bit range -32768..32767")
                        .arg(c)
                        .arg(columnName(c), QString::fromUtf8(row.fields[size_t(c - 1)].trimmed().left(40))));
                ok = false;
                continue;
            }
            if (c == 2)
                rec.ticketNo = v;
            else
                rec.fares[static_cast<size_t>(c - 3)] = v;
        }
        // Only rows without a problem are kept, so the records are the complete stop list only
        // when hasErrors() is false.
        if (ok && stops <= kMaxFareRecords)
            out.records.push_back(std::move(rec));
    }
    if (!headerSeen)
        sink.error(0, QStringLiteral("the file is empty; expected a header line"));
    else if (stops == 0)
        sink.add(FareCsvIssue::Warning, 0,
                 QStringLiteral("no stops: the program refuses a route whose count is 0"));
    else if (stops == 1)
        sink.add(
            FareCsvIssue::Warning, 0,
            QStringLiteral("one stop only: sections 1..count-1 are accepted, so every section is refused"));
    return out;
}

QByteArray writeFareCsv(const std::vector<FareRecord>& records)
{
    int columns = kMinWrittenFareColumns;
    // Scans each record from the last column down and stops at its highest non-zero fare. If one
    // record has a value in fare 90, columns grows to 90 for the whole file and later records are
    // searched only above that.
    for (const FareRecord& r : records)
        for (int i = kDataColumnCount; i > columns; --i)
            if (r.fares[static_cast<size_t>(i - 1)] != 0) {
                columns = i;
                break;
            }
    QByteArray out = QStringLiteral("停留所名,整理券番号").toUtf8();
    for (int i = 1; i <= columns; ++i)
        out += QStringLiteral(",運賃%1").arg(i).toUtf8();
    out += '\n';
    for (const FareRecord& r : records) {
        appendQuoted(out, r.name);
        out += ',';
        out += QByteArray::number(r.ticketNo);
        for (int i = 0; i < columns; ++i) {
            out += ',';
            out += QByteArray::number(r.fares[static_cast<size_t>(i)]);
        }
        out += '\n';
    }
    return out;
}

FareFileEncode encodeFareFile(const std::vector<FareRecord>& records)
{
    FareFileEncode e;
    // Checked before anything is written, since the count goes out as 16 bits and decodeFareFile
    // holds it to the same limit.
    if (records.size() > static_cast<size_t>(kMaxFareRecords)) {
        e.error = QStringLiteral("%1 records; a fare file holds at most %2")
                      .arg(records.size())
                      .arg(kMaxFareRecords);
        return e;
    }
    // Writes the low byte first, as readI16 expects: 300 becomes 2C 01, and -1 becomes FF FF
    // through the unsigned cast.
    auto put16 = [&e](int v) {
        const auto u = static_cast<quint16>(v);
        e.bytes.append(static_cast<char>(u & 0xFF));
        e.bytes.append(static_cast<char>(u >> 8));
    };
    put16(static_cast<int>(records.size()));
    for (size_t k = 0; k < records.size(); ++k) {
        const FareRecord& r = records[k];
        if (!canEncodeCp932(r.name)) {
            e.error = QStringLiteral("record %1: name has characters CP932 cannot hold").arg(k + 1);
            // Earlier records are already in the buffer; clearing it keeps a partial file from
            // being returned along with an error.
            e.bytes.clear();
            return e;
        }
        const QByteArray name = toCp932(r.name);
        // The limit is on encoded bytes, not characters, because the length field written next is
        // an unsigned 16-bit byte count.
        if (name.size() > 0xFFFF) {
            e.error = QStringLiteral("record %1: name is longer than 65535 bytes").arg(k + 1);
            e.bytes.clear();
            return e;
        }
        put16(static_cast<int>(name.size()));
        e.bytes.append(name);
        put16(r.ticketNo);
        for (qint16 f : r.fares)
            put16(f);
    }
    return e;
}

std::vector<FareFileIssue> checkFareFile(const DecodedFareFile& decoded)
{
    std::vector<FareFileIssue> issues = decoded.issues;
    // Without hasCount there is no count to judge, and the decoder's own error already covers such
    // a file.
    if (decoded.hasCount && decoded.count == 0)
        issues.push_back({FareFileIssue::Warning, 0, 0,
                          QStringLiteral("count 0: the program refuses this route as unregistered")});
    else if (decoded.hasCount && decoded.count == 1)
        issues.push_back(
            {FareFileIssue::Warning, 0, 0,
             QStringLiteral("count 1: sections 1..count-1 are accepted, so every section is refused")});
    return issues;
}

} // namespace velodna
