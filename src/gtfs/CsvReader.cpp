/*
 * Splits CSV bytes into records, one per call of next(), after the constructor has checked the
 * whole buffer as UTF-8. A bad byte anywhere therefore stops reading before the first record.
 * Errors go through fail(), which ends the reading for good; next() also returns false at the
 * normal end, so error_ tells the two apart.
 */
#include "gtfs/CsvReader.h"

namespace velodna {

qsizetype firstInvalidUtf8(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra = 0;
        unsigned min = 0;
        unsigned cp = 0;
        // C0 and C1 could start only overlong forms, 80 to BF are continuation bytes, and F5
        // upwards would exceed U+10FFFF.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            min = 0x80;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            min = 0x800;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            min = 0x10000;
            cp = c & 0x07;
        } else {
            return i;
        }
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= n || (p[i + k] & 0xC0) != 0x80)
                return i;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Rejects overlong forms, surrogates and values past the Unicode range: E0 80 80 gives 0,
        // below the minimum 0x800, and ED A0 80 gives 0xD800.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return i;
        i += extra + 1;
    }
    return -1;
}

CsvReader::CsvReader(const QByteArray& bytes) : bytes_(bytes)
{
    if (bytes_.startsWith("\xEF\xBB\xBF"))
        pos_ = 3;
    const qsizetype bad = firstInvalidUtf8(bytes_);
    if (bad >= 0) {
        int line = 1;
        for (qsizetype i = 0; i < bad; ++i)
            if (bytes_[i] == '\n' || (bytes_[i] == '\r' && (i + 1 >= bytes_.size() || bytes_[i + 1] != '\n')))
                ++line;
        fail(line,
             QStringLiteral("byte 0x%1 is not UTF-8 text").arg(uchar(bytes_[bad]), 2, 16, QLatin1Char('0')));
    }
}

bool CsvReader::fail(int line, const QString& message)
{
    recordLine_ = line;
    error_ = message;
    pos_ = bytes_.size();
    return false;
}

// The contents of fields count only after true; a record that fails midway leaves its earlier
// fields there.
bool CsvReader::next(QStringList& fields)
{
    if (!error_.isEmpty())
        return false;
    fields.clear();
    const qsizetype n = bytes_.size();
    const char* d = bytes_.constData();

    // Blank lines carry no record.
    while (pos_ < n && (d[pos_] == '\r' || d[pos_] == '\n')) {
        if (d[pos_] == '\n' || pos_ + 1 >= n || d[pos_ + 1] != '\n')
            ++physicalLine_;
        ++pos_;
    }
    if (pos_ >= n)
        return false;
    recordLine_ = physicalLine_;

    for (;;) {
        field_.clear();
        if (pos_ < n && d[pos_] == '"') {
            ++pos_;
            for (;;) {
                if (pos_ >= n)
                    return fail(recordLine_, QStringLiteral("a quoted field opened here is never closed"));
                const char c = d[pos_];
                if (c == '"') {
                    // A doubled quote stands for one: "a""b" yields a"b.
                    if (pos_ + 1 < n && d[pos_ + 1] == '"') {
                        field_ += '"';
                        pos_ += 2;
                        continue;
                    }
                    ++pos_;
                    break;
                }
                // Line ends inside quotes stay in the field but still advance the line count,
                // while recordLine_ keeps the record's first line.
                if (c == '\n' || (c == '\r' && (pos_ + 1 >= n || d[pos_ + 1] != '\n')))
                    ++physicalLine_;
                field_ += c;
                ++pos_;
            }
            while (pos_ < n && (d[pos_] == ' ' || d[pos_] == '\t'))
                ++pos_;
            if (pos_ < n && d[pos_] != ',' && d[pos_] != '\r' && d[pos_] != '\n')
                return fail(
                    physicalLine_,
                    QStringLiteral("text after the closing quote of field %1").arg(fields.size() + 1));
        } else {
            const qsizetype start = pos_;
            while (pos_ < n && d[pos_] != ',' && d[pos_] != '\r' && d[pos_] != '\n')
                ++pos_;
            field_ = QByteArray(d + start, pos_ - start);
        }
        fields.append(QString::fromUtf8(field_));
        // A comma always starts another field, so "a," gives two, the second empty.
        if (pos_ < n && d[pos_] == ',') {
            ++pos_;
            continue;
        }
        // End of the record: consume one line end.
        if (pos_ < n && d[pos_] == '\r')
            ++pos_;
        if (pos_ < n && d[pos_] == '\n')
            ++pos_;
        ++physicalLine_;
        return true;
    }
}

} // namespace velodna
