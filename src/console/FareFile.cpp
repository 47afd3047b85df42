/*
 * Finds, reads and checks a route's fare file and moves it into the fare table. The route entry
 * becomes a path, LoadFareFile reads that file into memory, decodeFareFile turns the bytes into
 * records with a list of findings, and parseFareFile decides whether the requested section can be
 * shown. The table and the console state are written only once that decision is Loaded, so a
 * failed load leaves both as they were. Failures travel back as an outcome with a code or text,
 * which loadOutcomeMessage turns into words for the user.
 */
#include "console/FareFile.h"

#include "common/FailureCode.h"
#include "reslib/Cp932.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velodna {

namespace {

// Reads two bytes, low byte first; the caller must have checked that both exist. Going through
// unsigned char keeps a low byte of 0x80 or more from spreading its sign into the high byte: 2C 01
// gives 300 and FF FF gives -1.
qint16 readI16(const char* p)
{
    const auto lo = static_cast<quint16>(static_cast<unsigned char>(p[0]));
    const auto hi = static_cast<quint16>(static_cast<unsigned char>(p[1]));
    return static_cast<qint16>(static_cast<quint16>(lo | (hi << 8)));
}

// Name lengths need the unsigned reading, since one of 32768 or more would come out negative as a
// qint16.
quint16 readU16(const char* p)
{
    return static_cast<quint16>(readI16(p));
}

// The largest file that can still be a valid fare file: 301 records with the
// longest names the length field allows. Reading stops there, so a huge or
// endless file costs no more memory than a real one.
constexpr qint64 kMaxUsefulBytes = 2 + qint64(kMaxFareRecords) * (kFareRecordFixedBytes + 0xFFFF);

LoadResult failure(int code)
{
    LoadResult r;
    r.outcome = LoadOutcome::OtherFailure;
    r.code = code;
    r.description = failureDescription(code);
    return r;
}

// Closes the descriptor on every way out of LoadFareFile. It may hold the negative result of a
// failed open, which is not closed, and copying is disabled so that no descriptor is closed twice.
class FdGuard {
  public:
    explicit FdGuard(int fd) : fd_(fd) {}
    ~FdGuard()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FdGuard(const FdGuard&) = delete;
    FdGuard& operator=(const FdGuard&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

} // namespace

// Skips leading blanks, then zeros, and keeps the digits up to the first other character: "
// 0012-3" gives "12", while "000" and "abc" give "0". Nothing but ASCII digits therefore reaches
// the file name.
QString routeDecimalText(const QString& routeText)
{
    qsizetype i = 0;
    while (i < routeText.size() && (routeText[i] == u' ' || routeText[i] == u'\t'))
        ++i;
    while (i < routeText.size() && routeText[i] == u'0')
        ++i;
    QString digits;
    while (i < routeText.size() && routeText[i] >= u'0' && routeText[i] <= u'9')
        digits.append(routeText[i++]);
    return digits.isEmpty() ? QStringLiteral("0") : digits;
}

QString fareFilePath(const QString& folderText, const QString& routeDecimal)
{
    // The route is reduced again here, which changes nothing for text that is already reduced, so
    // a raw entry works as well.
    return folderWithSeparator(folderText) + routeDecimalText(routeDecimal) + QStringLiteral(".hy3");
}

bool DecodedFareFile::hasErrors() const
{
    return std::any_of(issues.begin(), issues.end(),
                       [](const FareFileIssue& i) { return i.severity == FareFileIssue::Error; });
}

DecodedFareFile decodeFareFile(const QByteArray& bytes)
{
    DecodedFareFile d;
    const qint64 size = bytes.size();
    const char* data = bytes.constData();
    auto issue = [&d](FareFileIssue::Severity s, int record, qint64 offset, QString message) {
        d.issues.push_back(FareFileIssue{s, record, offset, std::move(message)});
    };

    if (size < 2) {
        issue(FareFileIssue::Error, 0, 0,
              QStringLiteral("file is %1 byte(s) long, too short for the 2-byte record count").arg(size));
        return d;
    }
    d.hasCount = true;
    d.count = readI16(data);
    if (d.count < 0)
        issue(FareFileIssue::Error, 0, 0, QStringLiteral("negative record count %1").arg(d.count));
    else if (d.count > kMaxFareRecords)
        issue(FareFileIssue::Error, 0, 0,
              QStringLiteral("record count %1 is more than the %2 rows of the fare table")
                  .arg(d.count)
                  .arg(kMaxFareRecords));

    // A count outside the table's range is reported but does not end the decoding: -5 reads no
    // records and 400 reads at most 301.
    const int wanted = std::clamp<int>(d.count, 0, kMaxFareRecords);
    // The reservation is also limited by how many records could fit in the file, so a tiny file
    // with a large count reserves little.
    d.records.reserve(static_cast<size_t>(std::min<qint64>(wanted, (size - 2) / kFareRecordFixedBytes)));
    qint64 pos = 2;
    bool cut = false;
    for (int k = 1; k <= wanted; ++k) {
        if (size - pos < 2) {
            issue(FareFileIssue::Error, k, pos,
                  QStringLiteral("record %1: the file ends before its name length").arg(k));
            cut = true;
        } else {
            const quint16 len = readU16(data + pos);
            // The length is tested alone before the whole record so that the two kinds of damage
            // get different messages. Comparing the bytes left keeps each read below within the
            // buffer.
            if (size - pos - 2 < len) {
                issue(FareFileIssue::Error, k, pos,
                      QStringLiteral(
                          "record %1: name length %2 runs past the end of the file (%3 byte(s) left)")
                          .arg(k)
                          .arg(len)
                          .arg(size - pos - 2));
                cut = true;
            } else if (size - pos < kFareRecordFixedBytes + len) {
                issue(FareFileIssue::Error, k, pos,
                      QStringLiteral("record %1: cut off inside its ticket number and fares (%2 of %3 bytes)")
                          .arg(k)
                          .arg(size - pos)
                          .arg(kFareRecordFixedBytes + len));
                cut = true;
            } else {
                FareRecord rec;
                const QByteArray nameBytes = bytes.mid(pos + 2, len);
                // An undecodable name is only a warning: its length comes from the file, so the
                // fields after it are still found in the right place.
                if (auto strict = fromCp932Strict(nameBytes)) {
                    rec.name = *strict;
                } else {
                    rec.name = fromCp932(nameBytes);
                    issue(
                        FareFileIssue::Warning, k, pos + 2,
                        QStringLiteral("record %1: name is not valid CP932; undecodable bytes read as U+FFFD")
                            .arg(k));
                }
                const char* p = data + pos + 2 + len;
                rec.ticketNo = readI16(p);
                p += 2;
                for (size_t i = 0; i < rec.fares.size(); ++i, p += 2)
                    rec.fares[i] = readI16(p);
                d.records.push_back(std::move(rec));
                pos += kFareRecordFixedBytes + len;
            }
        }
        // Without a complete record the start of the next one is unknown, so decoding ends here. A
        // cut inside record 4 of 10 reports 3 complete records of 10.
        if (cut) {
            issue(FareFileIssue::Error, 0, size,
                  QStringLiteral("the file holds %1 complete record(s) of the %2 its count announces")
                      .arg(k - 1)
                      .arg(d.count));
            break;
        }
    }
    // Leftover bytes mean something only when the count was valid and every announced record was
    // read; otherwise they may be records that were not decoded.
    if (!cut && d.count >= 0 && d.count <= kMaxFareRecords && pos < size) {
        d.trailingBytes = size - pos;
        issue(FareFileIssue::Warning, 0, pos,
              QStringLiteral("%1 byte(s) after the last record are ignored").arg(d.trailingBytes));
    }
    return d;
}

ParsedFareFile parseFareFile(const QByteArray& bytes, qint16 sectionNo)
{
    ParsedFareFile p;
    DecodedFareFile d = decodeFareFile(bytes);
    // A file too short for its count reads the count as 0, as reading past
    // the end of a file yields zero bytes.
    p.count = d.hasCount ? d.count : 0;
    // The order of these tests decides which message the user sees: zero count, then section, then
    // too many records. A count of 400 with section 400 is therefore refused for its section, not
    // its size.
    if (p.count == 0) {
        p.outcome = LoadOutcome::ZeroCount;
        return p;
    }
    // The last row cannot be chosen as a section: a count of 10 accepts up to 9. A negative count
    // also ends here for any section from 1 up.
    if (p.count - 1 < sectionNo) {
        p.outcome = LoadOutcome::SectionBeyondData;
        return p;
    }
    if (p.count > kMaxFareRecords) {
        p.outcome = LoadOutcome::OtherFailure;
        p.description = QStringLiteral("運賃データの件数が多すぎます（最大%1件、このファイルは%2件）。\r\n"
                                       "  解決法：運賃データを%1件以内に分けて下さい.")
                            .arg(kMaxFareRecords)
                            .arg(p.count);
        return p;
    }
    p.records = std::move(d.records);
    // A file cut short still loads. Records missing from its end are filled with default ones, so
    // a count of 10 with 3 complete records gives 7 fillers, and the decoder's errors are passed
    // on as warnings.
    p.records.resize(static_cast<size_t>(p.count));
    for (const FareFileIssue& i : d.issues)
        p.warnings << i.message;
    p.outcome = LoadOutcome::Loaded;
    return p;
}

LoadResult LoadFareFile(FareTable& table, ConsoleState& state, const QString& folderText,
                        const QString& routeDecimal, qint16 sectionNo)
{
    const QString path = fareFilePath(folderText, routeDecimal);
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK keeps a named pipe from hanging the open; without O_CREAT the
    // existence test can never create the file.
    FdGuard fd(::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) {
        // Saved at once, because the folder test below may change errno.
        const int err = errno;
        if (err == ENOENT) {
            // A missing folder is a path failure, not a route without data.
            if (QFileInfo(QFileInfo(path).absolutePath()).isDir()) {
                LoadResult r;
                r.outcome = LoadOutcome::FileMissing;
                return r;
            }
            return failure(kPathNotFound);
        }
        return failure(failureCodeForErrno(err));
    }
    struct stat st {};
    // Asking the open descriptor rather than the path makes the type and size those of the file
    // that will be read.
    if (::fstat(fd.get(), &st) != 0)
        return failure(failureCodeForErrno(errno));
    // A directory or a named pipe can be opened for reading without an error, so both are turned
    // away here.
    if (!S_ISREG(st.st_mode))
        return failure(kPathFileAccessError);

    const qint64 toRead = std::min<qint64>(st.st_size, kMaxUsefulBytes);
    QByteArray bytes(toRead, Qt::Uninitialized);
    qint64 got = 0;
    // One read may return less than asked for, so reading repeats until the size is reached or the
    // file ends; an interrupted call is simply tried again.
    while (got < toRead) {
        const ssize_t n = ::read(fd.get(), bytes.data() + got, static_cast<size_t>(toRead - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failure(failureCodeForErrno(errno));
        }
        if (n == 0)
            break; // the file shrank under us; parse what is there
        got += n;
    }
    // Removes the part of the uninitialized buffer that no read has filled, so the parser sees
    // only bytes from the file.
    bytes.truncate(got);

    ParsedFareFile parsed = parseFareFile(bytes, sectionNo);
    LoadResult r;
    r.outcome = parsed.outcome;
    r.code = parsed.code;
    r.description = parsed.description;
    if (parsed.outcome != LoadOutcome::Loaded)
        return r;

    // The loop below writes only rows 1 to the new count, so without this a shorter route would
    // keep the previous route's later rows.
    table.ClearFareData();
    for (int k = 1; k <= parsed.count; ++k) {
        const FareRecord& rec = parsed.records[static_cast<size_t>(k - 1)];
        table.SetFareRow(k, rec.name, rec.ticketNo, rec.fares);
    }
    state.StopCount = parsed.count;
    // The section is 1-based and the stop 0-based: section 5 sets CurrentStop to 4, which displays
    // row 5.
    state.CurrentStop = static_cast<qint16>(sectionNo - 1);
    r.warnings = std::move(parsed.warnings);
    return r;
}

QString loadOutcomeMessage(const LoadResult& result)
{
    switch (result.outcome) {
    case LoadOutcome::Loaded:
        return {};
    case LoadOutcome::FileMissing:
        return QStringLiteral("指定した系統のデータがありません...");
    case LoadOutcome::ZeroCount:
        return QStringLiteral("指定した系統はデータの数が0(未登録)の可能性があります...");
    case LoadOutcome::SectionBeyondData:
        return QStringLiteral(
            "指定した区間はデータの数よりも多いです...\r\n  解決法：正しい区間を入力して下さい.");
    case LoadOutcome::OtherFailure:
        break;
    }
    // parseFareFile gives a description without setting a code, so the description comes first and
    // the code's general text is only the fallback.
    return result.description.isEmpty() ? failureDescription(result.code) : result.description;
}

QString failureDescription(int code)
{
    switch (code) {
    case kOutOfMemory:
        return QStringLiteral("メモリが不足しています。");
    case kOutOfStack:
        return QStringLiteral("スタック領域が不足しています。");
    case kInternalError:
        return QStringLiteral("内部エラーです。");
    case kFileNotFound:
        return QStringLiteral("ファイルが見つかりません。");
    case kDeviceIoError:
        return QStringLiteral("デバイス I/O エラーです。");
    case kDeviceUnavailable:
        return QStringLiteral("デバイスが準備されていません。");
    case kPathFileAccessError:
        return QStringLiteral("パスまたはファイルへのアクセスエラーです。");
    case kPathNotFound:
        return QStringLiteral("パスが見つかりません。");
    case kInvalidPicture:
        return QStringLiteral("ピクチャが不正です。");
    default:
        return QStringLiteral("エラーが発生しました。(%1)").arg(code);
    }
}

} // namespace velodna
