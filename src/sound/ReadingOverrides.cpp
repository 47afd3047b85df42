/*
 * Turns lines of the form written=reading into a trie and rewrites text with it by longest match.
 * ReadingsFile finds the file in its folder and has it read; the bytes are size-checked, split
 * into lines and decoded, and the usable pairs go into the trie of the result. Problems travel in
 * that same result, for the whole file or by line, and are put into words only on request.
 * setFolder must come before refreshIfChanged, which compares against the stamp it leaves.
 */
#include "sound/ReadingOverrides.h"

#include "common/Blanks.h"
#include "common/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace velodna {

namespace {

// One line, already decoded and without its line end. Returns the reason
// when it cannot be read; sets written/reading otherwise (both empty for a
// blank or comment line).
std::optional<QString> parseLine(QStringView line, QString& written, QString& reading)
{
    const QStringView t = trimBlanks(line);
    if (t.isEmpty() || t.front() == u'#')
        return std::nullopt;
    // The first "=" divides the line, so "A=B=C" maps "A" to "B=C"; a written form from the file
    // can hold no "=" itself.
    const qsizetype eq = t.indexOf(u'=');
    if (eq < 0)
        return QString::fromUtf8("「=」がありません");
    const QStringView w = trimBlanks(t.left(eq));
    const QStringView r = trimBlanks(t.mid(eq + 1));
    if (w.isEmpty())
        return QString::fromUtf8("「=」の前（書き方）が空です");
    if (r.isEmpty())
        return QString::fromUtf8("「=」の後（読み）が空です");
    written = w.toString();
    reading = r.toString();
    return std::nullopt;
}

} // namespace

int ReadingOverrides::child(int node, char16_t unit) const
{
    // The parent sits above the 16 bits of the code unit, so node 2 with U+53F0 gives the key
    // 0x253F0 and different parents never share a key.
    const auto it = edges_.find((quint64(node) << 16) | unit);
    return it == edges_.end() ? -1 : it->second;
}

void ReadingOverrides::add(const QString& written, const QString& reading)
{
    if (written.isEmpty())
        return;
    int node = 0;
    for (const QChar c : written) {
        const quint64 key = (quint64(node) << 16) | c.unicode();
        const auto it = edges_.find(key);
        if (it != edges_.end()) {
            node = it->second;
            continue;
        }
        // A node's number is its index in readingOf_, so the two must grow together. Adding "AB"
        // and then "AC" makes A node 1, B 2 and C 3, with readingOf_ holding -1, -1, 0, 1.
        const int next = int(readingOf_.size());
        readingOf_.push_back(-1);
        edges_.emplace(key, next);
        node = next;
    }
    if (readingOf_[std::size_t(node)] >= 0) {
        readings_[std::size_t(readingOf_[std::size_t(node)])] = reading;
    } else {
        readingOf_[std::size_t(node)] = int(readings_.size());
        readings_.push_back(reading);
    }
}

QString ReadingOverrides::apply(const QString& text) const
{
    if (readings_.empty())
        return text;
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        int node = 0;
        qsizetype matchEnd = -1;
        int matchReading = -1;
        // Goes on past a match in case a longer one follows, and falls back to the last one seen.
        // With forms "AB" and "ABCD", the text "ABCE" fails at E with matchEnd still 2, so the
        // scan resumes at C.
        for (qsizetype j = i; j < n; ++j) {
            node = child(node, text[j].unicode());
            if (node < 0)
                break;
            if (readingOf_[std::size_t(node)] >= 0) {
                matchEnd = j + 1;
                matchReading = readingOf_[std::size_t(node)];
            }
        }
        if (matchReading >= 0) {
            out += readings_[std::size_t(matchReading)];
            // This always moves forward: add() refuses an empty form, so the root holds no reading
            // and matchEnd is at least i + 1.
            i = matchEnd;
        } else {
            out += text[i];
            ++i;
        }
    }
    return out;
}

ReadingsReadResult parseReadingOverrides(const QByteArray& bytes)
{
    ReadingsReadResult result;
    QByteArrayView rest(bytes);
    if (rest.startsWith("\xEF\xBB\xBF"))
        rest = rest.sliced(3);
    int lineNo = 0;
    while (!rest.isEmpty()) {
        ++lineNo;
        const qsizetype lf = rest.indexOf('\n');
        QByteArrayView raw = lf < 0 ? rest : rest.first(lf);
        rest = lf < 0 ? QByteArrayView() : rest.sliced(lf + 1);
        if (raw.endsWith('\r'))
            raw.chop(1);
        // Each line is decoded on its own, so one damaged line costs only
        // that line.
        QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The conversion runs when the result is assigned to a QString, so hasError() must be
        // asked after this line. Stateless makes a sequence cut off at the line's end an error
        // instead of holding it back.
        const QString line = decode(raw);
        if (decode.hasError()) {
            result.lineErrors.push_back({lineNo, QString::fromUtf8("UTF-8 として読めない文字があります")});
            continue;
        }
        QString written;
        QString reading;
        if (const auto reason = parseLine(line, written, reading)) {
            result.lineErrors.push_back({lineNo, *reason});
            continue;
        }
        if (!written.isEmpty())
            result.overrides.add(written, reading);
    }
    return result;
}

QString readingsFilePath(const QString& folderText)
{
    const QString exact = folderWithSeparator(folderText) + QString::fromLatin1(kReadingsFileName);
    const QFileInfo info(exact);
    // The exact name wins over other spellings, and among those the first in name order. With
    // none, the exact path is still returned, and reading it gives missing.
    if (info.isFile())
        return exact;
    // Matched without regard to case, as the announcement files are.
    const QDir dir = info.dir();
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name))
        if (name.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    return exact;
}

ReadingsReadResult readReadingOverrides(const QString& path)
{
    ReadingsReadResult result;
    const QFileInfo info(path);
    if (!info.exists()) {
        result.missing = true;
        return result;
    }
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        result.fileError = QString::fromUtf8("ファイルを開けません。");
        return result;
    }
    const QString tooLarge =
        QString::fromUtf8("ファイルが大きすぎます（%1 バイトまで）。").arg(kMaxReadingsFileBytes);
    if (file.size() > kMaxReadingsFileBytes) {
        result.fileError = tooLarge;
        return result;
    }
    // One byte past the limit, so a file that grew meanwhile is still refused.
    const QByteArray bytes = file.read(kMaxReadingsFileBytes + 1);
    if (bytes.size() > kMaxReadingsFileBytes) {
        result.fileError = tooLarge;
        return result;
    }
    // read() returns what it got before a failure, so without this check a partly read file would
    // be parsed as a whole one.
    if (file.error() != QFileDevice::NoError) {
        result.fileError = QString::fromUtf8("ファイルを読めません。");
        return result;
    }
    return parseReadingOverrides(bytes);
}

QString describeReadingProblems(const QString& path, const ReadingsReadResult& result, int maxLines)
{
    if (!result.hasProblems())
        return QString();
    // Absolute, since an empty folder option leaves the path relative to a
    // current folder the operator does not see.
    const QString name = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    // Both values go in through one arg() call, so a "%2" inside the path is not taken for a
    // placeholder.
    if (!result.fileError.isEmpty())
        return QString::fromUtf8("読み替えファイル %1 を使えません。%2\n読み替えなしで放送します。")
            .arg(name, result.fileError);
    QString text = QString::fromUtf8("読み替えファイル %1 の次の行は読めないため、飛ばしました。"
                                     "ほかの行の読み替えは使います。\n")
                       .arg(name);
    const int count = int(result.lineErrors.size());
    for (int k = 0; k < count && k < maxLines; ++k) {
        const ReadingLineError& e = result.lineErrors[std::size_t(k)];
        text += QString::fromUtf8("\n%1 行目：%2").arg(e.line).arg(e.reason);
    }
    // With 13 skipped lines and maxLines 10, ten are listed and this adds that there are 3 more.
    if (count > maxLines)
        text += QString::fromUtf8("\nほか %1 行").arg(count - maxLines);
    return text;
}

ReadingsFile::Stamp ReadingsFile::stampNow() const
{
    const QFileInfo info(path_);
    Stamp s;
    s.exists = info.exists();
    if (s.exists) {
        s.size = info.size();
        s.modified = info.lastModified();
    }
    return s;
}

void ReadingsFile::read()
{
    // Stamped before reading: if the file changes during the read, the stamp kept is the older one
    // and the next refresh reads again. The other order could pair old contents with the new
    // stamp.
    stamp_ = stampNow();
    last_ = readReadingOverrides(path_);
}

void ReadingsFile::setFolder(const QString& folderText)
{
    folder_ = folderText;
    path_ = readingsFilePath(folder_);
    read();
}

bool ReadingsFile::refreshIfChanged()
{
    if (!stamp_)
        return false;
    // Found again by name each time: a file created or renamed since is
    // picked up too.
    const QString path = readingsFilePath(folder_);
    // stampNow() looks at path_, so the stamps are comparable only while the path is the same. A
    // file that stays absent gives equal stamps and is not read again.
    if (path == path_ && *stamp_ == stampNow())
        return false;
    path_ = path;
    read();
    return true;
}

} // namespace velodna
