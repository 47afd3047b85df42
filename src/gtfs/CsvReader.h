#pragma once
// A reader for the comma-separated tables of a transit feed: UTF-8 with an
// optional byte-order mark, LF, CR LF or CR line ends, fields in double quotes
// that may hold commas, quotes ("") and line breaks. Records are read one at a
// time so a table of millions of lines never exists as strings all at once.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace velodna {

class CsvReader {
  public:
    // bytes must outlive the reader.
    explicit CsvReader(const QByteArray& bytes);

    // Reads the next record into fields, replacing their contents. Blank lines
    // are skipped. Returns false at the end of the text and on the first
    // fault; error() tells them apart.
    bool next(QStringList& fields);

    // 1-based physical line where the record last read (or the fault) starts.
    int line() const { return recordLine_; }
    // Empty unless reading stopped on a fault.
    const QString& error() const { return error_; }

  private:
    bool fail(int line, const QString& message);

    const QByteArray& bytes_;
    qsizetype pos_ = 0;
    int physicalLine_ = 1;
    int recordLine_ = 0;
    QString error_;
    QByteArray field_;
};

// Offset of the first byte that is not part of well-formed UTF-8, or -1.
qsizetype firstInvalidUtf8(const QByteArray& bytes);

} // namespace velodna
