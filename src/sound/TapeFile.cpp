/*
 * Turns an announcement file into entries, all or nothing: the first fault ends the work with a
 * line number and a reason, and no entries are returned. tapeFilePath finds the name on disk,
 * readTapeFile loads the bytes within the size limit, and parseTapeFile decodes them, cuts them
 * into lines and has parseLine fill one entry from each. The lines are views into the decoded
 * string, so that string must outlive them.
 */
#include "sound/TapeFile.h"

#include "common/Blanks.h"
#include "reslib/Cp932.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velodna {

namespace {

// Builds the magnitude first and applies the sign last. An empty field or a lone sign gives no
// value; leading zeros are accepted, so "007" is 7.
std::optional<qint16> parseFlag(QStringView field)
{
    const QStringView t = trimBlanks(field);
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
        negative = t[i] == u'-';
        ++i;
    }
    if (i == t.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        // Stop before the value can grow without bound on a long digit run.
        if (value > 32768)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    // The loop lets 32768 through because -32768 needs that magnitude. So "-32768" passes here,
    // while "32768" without a minus is refused at this point.
    if (value < -32768 || value > 32767)
        return std::nullopt;
    return static_cast<qint16>(value);
}

// One line without its line end; on failure the reason is returned instead.
std::optional<QString> parseLine(QStringView line, TapeEntry& out)
{
    qsizetype pos = 0;
    while (pos < line.size() && isBlank(line[pos]))
        ++pos;
    QString text;
    if (pos < line.size() && line[pos] == u'"') {
        ++pos;
        bool closed = false;
        while (pos < line.size()) {
            const QChar c = line[pos++];
            if (c == u'"') {
                // pos already stands after the quote just read, so a second one here is a quote in
                // the text: "a""b",1,0 gives a"b.
                if (pos < line.size() && line[pos] == u'"') {
                    text.append(u'"');
                    ++pos;
                } else {
                    closed = true;
                    break;
                }
            } else {
                text.append(c);
            }
        }
        if (!closed)
            return QStringLiteral("unterminated quote");
        while (pos < line.size() && isBlank(line[pos]))
            ++pos;
        if (pos == line.size() || line[pos] != u',')
            return QStringLiteral("text in quotes must be followed by a comma");
    } else {
        const qsizetype comma = line.indexOf(u',', pos);
        if (comma < 0)
            return QStringLiteral("one field where three are needed");
        text = trimBlanks(line.mid(pos, comma - pos)).toString();
        pos = comma;
    }
    ++pos; // the comma after the text

    const QStringView rest = line.mid(pos);
    const qsizetype comma = rest.indexOf(u',');
    if (comma < 0)
        return QStringLiteral("two fields where three are needed");
    // An unquoted comma in the text ends up here: a,b,1,0 takes a as the text and leaves b,1,0,
    // which has one comma too many.
    if (rest.indexOf(u',', comma + 1) >= 0)
        return QStringLiteral("more than three fields");
    const auto step = parseFlag(rest.left(comma));
    const auto sound = parseFlag(rest.mid(comma + 1));
    if (!step || !sound)
        return QStringLiteral("a flag is not a 16-bit decimal integer");
    // out is written only once the whole line has passed, so a refused line leaves it untouched.
    out.Text = text;
    out.StepFlag = *step;
    out.SoundFlag = *sound;
    return std::nullopt;
}

TapeReadResult failure(int line, const QString& reason)
{
    TapeReadResult r;
    r.error = TapeReadError{line, reason};
    return r;
}

} // namespace

TapeReadResult parseTapeFile(const QByteArray& bytes)
{
    if (bytes.size() > kMaxTapeFileBytes)
        return failure(0, QStringLiteral("file too large"));
    const std::optional<QString> decoded = fromCp932Strict(bytes);
    if (!decoded)
        return failure(0, QStringLiteral("not CP932 text"));
    const QStringView all(*decoded);

    std::vector<QStringView> lines;
    qsizetype start = 0;
    while (start < all.size()) {
        qsizetype end = all.indexOf(u'\n', start);
        const qsizetype next = end < 0 ? all.size() : end + 1;
        if (end < 0)
            end = all.size();
        QStringView line = all.mid(start, end - start);
        // Only a CR before an LF is dropped. In a last line without LF, end equals all.size(), so
        // its CR stays and is refused below.
        if (line.endsWith(u'\r') && end < all.size())
            line.chop(1);
        if (line.contains(u'\r'))
            return failure(int(lines.size() + 1), QStringLiteral("carriage return inside a line"));
        lines.push_back(line);
        start = next;
    }
    // Must come before the loop below, which refuses any blank line it meets. Dropping from the
    // end leaves the other line numbers as they were.
    while (!lines.empty() && trimBlanks(lines.back()).isEmpty())
        lines.pop_back();

    TapeReadResult result;
    result.entries.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (trimBlanks(lines[i]).isEmpty())
            return failure(int(i + 1), QStringLiteral("blank line between entries"));
        TapeEntry e;
        if (const auto reason = parseLine(lines[i], e))
            return failure(int(i + 1), *reason);
        result.entries.push_back(std::move(e));
    }
    return result;
}

QString tapeFilePath(const QString& folderText, const QString& routeDecimal)
{
    const QString exact = folderWithSeparator(folderText) + routeDecimal + QStringLiteral("tp.csv");
    const QFileInfo info(exact);
    if (info.isFile())
        return exact;
    const QString wanted = info.fileName();
    const QDir dir = info.dir();
    // Sorted by name, so that among several names differing only in case the same one is picked
    // each time.
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    }
    return exact;
}

TapeReadResult readTapeFile(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return failure(0, QStringLiteral("cannot open the file"));
    if (file.size() > kMaxTapeFileBytes)
        return failure(0, QStringLiteral("file too large"));
    // Read one byte past the limit so a file that grew after the size check
    // is still refused rather than read without bound.
    const QByteArray bytes = file.read(kMaxTapeFileBytes + 1);
    if (bytes.size() > kMaxTapeFileBytes)
        return failure(0, QStringLiteral("file too large"));
    // read returns whatever it got, with no sign of failure; without this test an empty result
    // after an error would pass as a valid tape with no entries.
    if (file.error() != QFileDevice::NoError)
        return failure(0, QStringLiteral("read error"));
    return parseTapeFile(bytes);
}

} // namespace velodna
