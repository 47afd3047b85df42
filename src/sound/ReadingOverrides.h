#pragma once
// Reading overrides: the user's file readings.txt in the announcement folder
// maps written forms to the readings the synthesiser should say instead
// ("北山台=キタヤマダイ"). Only the text handed to the synthesiser is
// rewritten; the announcement text itself stays as written.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <unordered_map>
#include <vector>

namespace velodna {

inline constexpr const char* kReadingsFileName = "readings.txt";
// A real file holds a few hundred names; anything this large is a mistake
// (a wrong file renamed) and is not read at all.
inline constexpr qint64 kMaxReadingsFileBytes = 1024LL * 1024;

// Written forms and their readings, applied by longest match.
class ReadingOverrides {
  public:
    // Adds or replaces (the later entry for the same written form wins).
    // An empty written form is ignored.
    void add(const QString& written, const QString& reading);
    // Left to right; at each position the longest written form that starts
    // there is replaced by its reading and the scan goes on after it.
    // Readings are never scanned again.
    QString apply(const QString& text) const;
    int size() const { return int(readings_.size()); }
    bool empty() const { return readings_.empty(); }

  private:
    // A trie over UTF-16 code units. Node 0 is the root; an edge is keyed by
    // (parent node << 16 | code unit).
    int child(int node, char16_t unit) const;
    std::unordered_map<quint64, int> edges_;
    std::vector<int> readingOf_{-1}; // per node: index into readings_, or -1
    std::vector<QString> readings_;
};

struct ReadingLineError {
    int line = 0; // 1-based
    QString reason;
    bool operator==(const ReadingLineError&) const = default;
};

struct ReadingsReadResult {
    ReadingOverrides overrides;
    std::vector<ReadingLineError> lineErrors; // skipped lines
    QString fileError;                        // non-empty: nothing was read
    bool missing = false;                     // no such file: no overrides, nothing to report
    bool hasProblems() const { return !fileError.isEmpty() || !lineErrors.empty(); }
};

// Parses a whole file image. Lines that cannot be read are listed and
// skipped; every other line still applies.
ReadingsReadResult parseReadingOverrides(const QByteArray& bytes);

// folder + "readings.txt", the folder written as in the options (empty: the
// current folder).
QString readingsFilePath(const QString& folderText);

// Opens, size-checks and parses the file at path.
ReadingsReadResult readReadingOverrides(const QString& path);

// The problems of a read in plain words for the operator, with the path and
// the line numbers; empty when there are none. At most maxLines lines are
// listed, the rest counted.
QString describeReadingProblems(const QString& path, const ReadingsReadResult& result, int maxLines = 10);

// The overrides of one announcement folder, read again whenever the file
// changed (its time stamp or size differ from the last read).
class ReadingsFile {
  public:
    // Forgets the old folder and reads the new one's file at once.
    void setFolder(const QString& folderText);
    // Reads the file again when it changed (or appeared, or went) since the
    // last read; true when it was read (the new result is then in lastRead()).
    // Without a folder set it does nothing.
    bool refreshIfChanged();
    const ReadingOverrides& overrides() const { return last_.overrides; }
    const ReadingsReadResult& lastRead() const { return last_; }
    QString path() const { return path_; }

  private:
    struct Stamp {
        bool exists = false;
        qint64 size = 0;
        QDateTime modified;
        bool operator==(const Stamp&) const = default;
    };
    Stamp stampNow() const;
    void read();

    QString folder_;
    QString path_;
    std::optional<Stamp> stamp_;
    ReadingsReadResult last_;
};

} // namespace velodna
