/*
 * Runs openFeed and the reader it returns against real zip archives and folders built in temporary
 * directories. makeZip writes an archive, claimUncompressedSize may then change the sizes its
 * directory states, and each test opens the result and asks for tables by their bare names.
 * Refusal comes at two stages: a bad container or entry name fails the opening, while an oversized
 * table fails only when it is read or when loadGtfsFeed loads the feed.
 */
#include "gtfs/FeedFiles.h"
#include "gtfs/GtfsFeed.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>

#include <utility>
#include <vector>

using namespace velodna;

namespace {

using Entries = std::vector<std::pair<QString, QByteArray>>;

// Writes a zip archive with stored (uncompressed) entries.
QString makeZip(const QTemporaryDir& dir, const Entries& entries)
{
    const QString path = dir.filePath(QStringLiteral("feed.zip"));
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    EXPECT_NE(z, nullptr);
    for (const auto& [name, bytes] : entries) {
        // The final 0 leaves ownership with the caller, and libzip makes no copy, so the bytes in
        // entries must outlive zip_close.
        zip_source_t* src = zip_source_buffer(z, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        const zip_int64_t i = zip_file_add(z, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        EXPECT_GE(i, 0) << name.toStdString();
        zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_STORE, 0);
    }
    // The archive is written only here, from the buffers registered above; until this returns
    // there is no finished file at path.
    EXPECT_EQ(zip_close(z), 0);
    return path;
}

// Rewrites the uncompressed size the archive's directory gives for its
// entries, the way a hostile archive announces a huge file.
void claimUncompressedSize(const QString& path, quint32 size)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray b = f.readAll();
    // This signature starts each entry's header in the central directory, and the uncompressed
    // size is the four little-endian bytes at offset 24. 0x80000000 is therefore written as 00 00
    // 00 80. The search is a plain byte search, so it relies on the test data not containing the
    // signature.
    for (qsizetype at = b.indexOf("PK\x01\x02"); at >= 0; at = b.indexOf("PK\x01\x02", at + 4))
        for (int k = 0; k < 4; ++k)
            b[at + 24 + k] = char((size >> (8 * k)) & 0xFF);
    // readAll left the position at the end, so without the seek the changed copy would be appended
    // instead of replacing the old bytes. The length has not changed, so nothing stale remains.
    f.seek(0);
    f.write(b);
}

const QByteArray kStops = "stop_id,stop_name\nA,駅前\n";

} // namespace

TEST(FeedFiles, ReadsAnArchiveAtItsTopOrInItsOneFolder)
{
    // The empty prefix puts the tables at the archive's top. With either prefix they are asked for
    // without it.
    for (const QString& prefix : {QString(), QStringLiteral("feed/")}) {
        QTemporaryDir dir;
        const QString path = makeZip(dir, {{prefix + QStringLiteral("stops.txt"), kStops},
                                           {prefix + QStringLiteral("routes.txt"), "route_id\nR\n"}});
        const FeedOpen feed = openFeed(path);
        ASSERT_TRUE(feed.files) << feed.error.toStdString();
        EXPECT_TRUE(feed.files->contains(QStringLiteral("routes.txt")));
        EXPECT_FALSE(feed.files->contains(QStringLiteral("trips.txt")));
        const FeedRead r = feed.files->read(QStringLiteral("stops.txt"));
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(r.bytes, kStops);
    }
}

TEST(FeedFiles, RefusesWhatIsNoArchiveAndNamesThatLeaveTheFolder)
{
    QTemporaryDir dir;
    QFile junk(dir.filePath(QStringLiteral("junk.zip")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("this is not a zip archive");
    junk.close();
    const FeedOpen notZip = openFeed(junk.fileName());
    EXPECT_FALSE(notZip.files);
    EXPECT_TRUE(notZip.error.contains(QStringLiteral("zip"))) << notZip.error.toStdString();
    EXPECT_FALSE(openFeed(dir.filePath(QStringLiteral("absent.zip"))).files);

    // A valid stops.txt goes in beside each bad name, so the refusal can only be due to that name,
    // which the error has to quote.
    for (const char* name :
         {"../stops.txt", "feed/../../stops.txt", "/etc/stops.txt", "feed\\stops.txt", "C:stops.txt"}) {
        QTemporaryDir d;
        const QString path =
            makeZip(d, {{QStringLiteral("stops.txt"), kStops}, {QString::fromUtf8(name), kStops}});
        const FeedOpen feed = openFeed(path);
        EXPECT_FALSE(feed.files) << name;
        EXPECT_TRUE(feed.error.contains(QString::fromUtf8(name))) << feed.error.toStdString();
        // The archive must still be the only thing in its folder, which shows that opening
        // unpacked nothing beside it.
        EXPECT_EQ(QDir(d.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"feed.zip"})
            << name;
    }
    // Two dots inside a file name are not a step to the parent folder, so a plain search for ".."
    // would refuse too much.
    EXPECT_TRUE(isSafeEntryName(QStringLiteral("feed/stops..txt")));
}

TEST(FeedFiles, RefusesAHugeEntryByItsSizeBeforeReadingIt)
{
    QTemporaryDir dir;
    const QString path = makeZip(dir, {{QStringLiteral("stops.txt"), kStops}});
    claimUncompressedSize(path, 0x80000000u); // 2 GiB
    const FeedOpen feed = openFeed(path);
    // Opening still succeeds, because the size limit belongs to the single table and not to the
    // archive.
    ASSERT_TRUE(feed.files) << feed.error.toStdString();
    const FeedRead r = feed.files->read(QStringLiteral("stops.txt"));
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.bytes.isEmpty());
    // The claimed size has its top bit set. Held in a signed 32-bit number it would turn negative
    // and pass an upper limit.
    EXPECT_TRUE(r.error.contains(QStringLiteral("stops.txt: 2147483648 bytes"))) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains(QStringLiteral("64 MiB"))) << r.error.toStdString();
    const GtfsLoad load = loadGtfsFeed(*feed.files);
    ASSERT_TRUE(load.error);
    EXPECT_TRUE(load.error->formatted().contains(QStringLiteral("64 MiB")));

    // A size smaller than the data is caught too.
    claimUncompressedSize(path, 3);
    // The archive is opened again so that the new size is seen; the mismatch shows up on reading,
    // not on opening.
    const FeedOpen lying = openFeed(path);
    ASSERT_TRUE(lying.files);
    EXPECT_FALSE(lying.files->read(QStringLiteral("stops.txt")).ok());
}

// Tables each within the per-file cap but over the feed's cap together are
// refused from their sizes alone, from a folder (sparse files, which would
// read as zeros) and from an archive's directory.
TEST(FeedFiles, RefusesTablesTooLargeTogetherBeforeReadingAny)
{
    // Rounding down and adding one makes three tables exceed the cap by as little as possible: for
    // 128 MiB each is 44739243 bytes, together 134217729, one byte too many.
    const qint64 each = kMaxFeedBytes / 3 + 1;
    const QStringList names = {QStringLiteral("stops.txt"), QStringLiteral("routes.txt"),
                               QStringLiteral("trips.txt")};
    QTemporaryDir folder;
    for (const QString& name : names) {
        QFile f(folder.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(each));
    }
    QTemporaryDir archiveDir;
    const QString archive = makeZip(
        archiveDir, {{names[0], kStops}, {names[1], "route_id\nR1\n"}, {names[2], "route_id,trip_id\n"}});
    // The archive really holds a few dozen bytes, so only the sizes in its directory can cause the
    // refusal.
    claimUncompressedSize(archive, quint32(each));
    for (const QString& path : {folder.path(), archive}) {
        const FeedOpen feed = openFeed(path);
        ASSERT_TRUE(feed.files) << feed.error.toStdString();
        const GtfsLoad load = loadGtfsFeed(*feed.files);
        ASSERT_TRUE(load.error) << path.toStdString();
        EXPECT_TRUE(load.error->formatted().contains(QStringLiteral("128 MiB a feed may hold in all")))
            << load.error->formatted().toStdString();
        // A refused feed hands back no stops, not even from the first table.
        EXPECT_TRUE(load.feed.stops.empty());
    }
}

TEST(FeedFiles, ReadsAFolderAndRefusesAHugeFileInIt)
{
    QTemporaryDir dir;
    QFile stops(dir.filePath(QStringLiteral("stops.txt")));
    ASSERT_TRUE(stops.open(QIODevice::WriteOnly));
    stops.write(kStops);
    // Closing flushes the text to disk; openFeed would otherwise find a file that may still be
    // empty.
    stops.close();
    QFile big(dir.filePath(QStringLiteral("stop_times.txt")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(kMaxFeedFileBytes + 1)); // sparse: costs no disk
    big.close();

    const FeedOpen feed = openFeed(dir.path());
    ASSERT_TRUE(feed.files);
    // The oversized neighbour does not spoil the folder: other tables remain readable.
    EXPECT_EQ(feed.files->read(QStringLiteral("stops.txt")).bytes, kStops);
    const FeedRead r = feed.files->read(QStringLiteral("stop_times.txt"));
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains(QStringLiteral("64 MiB"))) << r.error.toStdString();
    EXPECT_FALSE(feed.files->contains(QStringLiteral("trips.txt")));
}
