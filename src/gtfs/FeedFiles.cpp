/*
 * Opens a feed from a folder, a zip archive or memory and gives out its files as whole byte arrays
 * behind one interface. openFeed picks the source: a directory is wrapped as it is, while a
 * regular file goes to libzip and its entries are indexed by plain name once, so that later
 * lookups need no walk through the archive. Failures come back as text in the result, and each
 * read holds the file to the per-file cap. The folder and zip readers check the size twice, once
 * as declared and once against the bytes that arrive.
 */
#include "gtfs/FeedFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <zip.h>

namespace velodna {

namespace {

// The limit is shown by integer division, 67108864 / 1048576 = 64, so a cap that is not a whole
// number of MiB would be printed rounded down.
QString tooLarge(const QString& name, qint64 size)
{
    return QStringLiteral("%1: %2 bytes, more than the %3 MiB one file of a feed may hold; not read")
        .arg(name)
        .arg(size)
        .arg(kMaxFeedFileBytes / (1024 * 1024));
}

class FolderFeedFiles final : public FeedFiles {
  public:
    explicit FolderFeedFiles(const QString& folder) : dir_(folder) {}
    bool contains(const QString& name) const override { return QFileInfo(dir_.filePath(name)).isFile(); }
    qint64 size(const QString& name) const override
    {
        const QFileInfo f(dir_.filePath(name));
        // An empty file gives 0 and a missing one -1. A directory that bears the table's name
        // counts as missing.
        return f.isFile() ? f.size() : -1;
    }
    FeedRead read(const QString& name) const override
    {
        QFile f(dir_.filePath(name));
        if (!QFileInfo(f.fileName()).isFile())
            return {{}, QStringLiteral("%1: missing").arg(name)};
        if (f.size() > kMaxFeedFileBytes)
            return {{}, tooLarge(name, f.size())};
        if (!f.open(QIODevice::ReadOnly))
            return {{}, QStringLiteral("%1: cannot open: %2").arg(name, f.errorString())};
        // Asks for one byte beyond the cap, so a file that grew after the size check gives itself
        // away: 67108864 bytes pass, 67108865 are refused below.
        QByteArray b = f.read(kMaxFeedFileBytes + 1);
        // read() returns an empty array both for an empty file and for a failure; only the error
        // state tells them apart.
        if (f.error() != QFileDevice::NoError)
            return {{}, QStringLiteral("%1: cannot read: %2").arg(name, f.errorString())};
        if (b.size() > kMaxFeedFileBytes)
            return {{}, tooLarge(name, b.size())};
        return {b, {}};
    }

  private:
    QDir dir_;
};

// Closes without writing anything back. Unlike zip_close, zip_discard cannot fail and leave the
// handle open.
struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

class ZipFeedFiles final : public FeedFiles {
  public:
    // Takes ownership of z. The entries must be indexes into that same archive.
    ZipFeedFiles(zip_t* z, QHash<QString, zip_uint64_t> entries) : zip_(z), entries_(std::move(entries)) {}
    bool contains(const QString& name) const override { return entries_.contains(name); }
    qint64 size(const QString& name) const override
    {
        const auto it = entries_.constFind(name);
        if (it == entries_.cend())
            return -1;
        zip_stat_t st;
        zip_stat_init(&st);
        // libzip flags which fields it could fill in, so st.size means something only when
        // ZIP_STAT_SIZE is set.
        if (zip_stat_index(zip_.get(), *it, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            return -1;
        // The archive's size is unsigned; without the clamp a huge claim would turn negative and
        // look like an unknown size.
        return qint64(std::min<zip_uint64_t>(st.size, zip_uint64_t(INT64_MAX)));
    }
    FeedRead read(const QString& name) const override
    {
        const auto it = entries_.constFind(name);
        if (it == entries_.cend())
            return {{}, QStringLiteral("%1: missing").arg(name)};
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip_.get(), *it, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            return {{}, QStringLiteral("%1: the archive does not say how large it is").arg(name)};
        if (st.size > zip_uint64_t(kMaxFeedFileBytes))
            return {{}, tooLarge(name, qint64(std::min<zip_uint64_t>(st.size, zip_uint64_t(INT64_MAX))))};
        std::unique_ptr<zip_file_t, ZipFileCloser> f(zip_fopen_index(zip_.get(), *it, 0));
        if (!f)
            return {{},
                    QStringLiteral("%1: cannot open in the archive: %2")
                        .arg(name, QString::fromUtf8(zip_strerror(zip_.get())))};
        // The size the directory claims is set aside only as far as the
        // compressed data could hold it (deflate packs at most about 1,000
        // to 1); past that the buffer grows with the data that arrives, so
        // a few bytes of archive cannot make the reader set aside 64 MiB.
        const qsizetype want = qsizetype(st.size);
        // With 100 compressed bytes the bound is 100 * 1100 + 65536 = 175536 bytes, whatever size
        // is claimed. The 2^40 limit keeps the multiplication from overflowing; without a usable
        // compressed size the first reservation stops at 1 MiB.
        const qsizetype plausible = (st.valid & ZIP_STAT_COMP_SIZE) && st.comp_size < zip_uint64_t(1) << 40
                                        ? qsizetype(st.comp_size) * 1100 + (1 << 16)
                                        : qsizetype(1) << 20;
        QByteArray b;
        b.reserve(std::min(want, plausible));
        char chunk[1 << 16];
        for (;;) {
            const zip_int64_t n = zip_fread(f.get(), chunk, sizeof chunk);
            if (n < 0)
                return {{},
                        QStringLiteral("%1: cannot read from the archive: %2")
                            .arg(name, QString::fromUtf8(zip_file_strerror(f.get())))};
            if (n == 0)
                break;
            // b never holds more than want, so the subtraction cannot go negative. With want 10
            // and 8 bytes held, a chunk of 3 is refused before it is appended.
            if (qsizetype(n) > want - b.size())
                return {{}, QStringLiteral("%1: its size in the archive does not match its data").arg(name)};
            b.append(chunk, qsizetype(n));
        }
        // The loop catches data that runs over the declared size; this catches data that ends
        // short of it.
        if (b.size() != want)
            return {{}, QStringLiteral("%1: its size in the archive does not match its data").arg(name)};
        return {b, {}};
    }

  private:
    std::unique_ptr<zip_t, ZipCloser> zip_;
    QHash<QString, zip_uint64_t> entries_; // plain file name -> archive index
};

} // namespace

FeedRead MemoryFeedFiles::read(const QString& name) const
{
    const auto it = files_.constFind(name);
    if (it == files_.cend())
        return {{}, QStringLiteral("%1: missing").arg(name)};
    if (it->size() > kMaxFeedFileBytes)
        return {{}, tooLarge(name, it->size())};
    // QByteArray shares its buffer, so this hands out the stored bytes without copying them.
    return {*it, {}};
}

bool isSafeEntryName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(u'/') || name.contains(u'\\') || name.contains(QChar(0)))
        return false;
    if (name.size() >= 2 && name[1] == u':')
        return false; // a drive letter
    // Only a whole step of two dots is refused: "a/../b" fails, "a..b" passes. Backslashes were
    // turned away above, so "/" is the one separator left to split on.
    for (const QString& step : name.split(u'/'))
        if (step == u"..")
            return false;
    return true;
}

FeedOpen openFeed(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return {std::make_unique<FolderFeedFiles>(path), {}};
    if (!info.exists())
        return {nullptr, QStringLiteral("no such file or folder")};
    // A pipe or a device would block the reader or never end.
    if (!info.isFile())
        return {nullptr, QStringLiteral("neither a folder nor a regular file")};

    int code = 0;
    zip_t* raw = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!raw) {
        // Without an archive handle the failure is only a number, so a temporary error object
        // turns it into text. That text is copied into why before zip_error_fini frees it.
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        const QString why = QString::fromUtf8(zip_error_strerror(&e));
        zip_error_fini(&e);
        return {nullptr, QStringLiteral("neither a folder nor a readable zip archive (%1)").arg(why)};
    }
    // From here every early return closes the archive, until release() passes it on to
    // ZipFeedFiles.
    std::unique_ptr<zip_t, ZipCloser> z(raw);

    const zip_int64_t count = zip_get_num_entries(z.get(), 0);
    QHash<QString, zip_uint64_t> top;
    QHash<QString, QHash<QString, zip_uint64_t>> inFolder;
    for (zip_int64_t i = 0; i < count; ++i) {
        // ZIP_FL_ENC_GUESS makes libzip convert the name to UTF-8, which fromUtf8 below relies on.
        const char* raw_name = zip_get_name(z.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!raw_name)
            continue;
        const QString name = QString::fromUtf8(raw_name);
        // Runs before folders and deep entries are passed over, so a bad name refuses the archive
        // even on an entry that would not be used.
        if (!isSafeEntryName(name))
            return {nullptr,
                    QStringLiteral("entry \"%1\" tries to leave the archive's folder; the archive is refused")
                        .arg(name)};
        if (name.endsWith(u'/'))
            continue;
        const QStringList steps = name.split(u'/');
        // Entries two or more folders deep are left out. If a name occurs twice, the later index
        // replaces the earlier one.
        if (steps.size() == 1)
            top.insert(name, zip_uint64_t(i));
        else if (steps.size() == 2)
            inFolder[steps[0]].insert(steps[1], zip_uint64_t(i));
    }
    // Archives made by zipping a folder keep the tables under its name.
    if (!top.contains(QStringLiteral("stops.txt")) && inFolder.size() == 1)
        top = inFolder.begin().value();
    return {std::make_unique<ZipFeedFiles>(z.release(), std::move(top)), {}};
}

} // namespace velodna
