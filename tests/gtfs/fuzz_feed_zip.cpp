// libFuzzer target for the zip archives a transit feed comes in: the bytes
// are written to a file and opened the way the import opens a feed, then
// every table is sized and read and the feed is loaded. Nothing may go out of
// bounds or leak; a table that reads must be as large as the archive said and
// within the per-file cap, and an entry whose name leaves the folder must
// refuse the archive. Seeds: tests/gtfs/zip-seeds/. Not part of the CMake
// build; tools/fuzz.sh builds and runs it, or:
//
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fPIC \
//     -I src $(pkg-config --cflags Qt6Core libzip) \
//     tests/gtfs/fuzz_feed_zip.cpp src/gtfs/FeedFiles.cpp src/gtfs/GtfsFeed.cpp src/gtfs/CsvReader.cpp \
//     $(pkg-config --libs Qt6Core libzip) -o /tmp/fuzz_feed_zip
//   /tmp/fuzz_feed_zip tests/gtfs/zip-seeds -max_total_time=60 -max_len=65536
#include "gtfs/FeedFiles.h"
#include "gtfs/GtfsFeed.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

// One file per fuzzing process, rewritten for every input; /dev/shm keeps it
// off the disk where there is one.
QString scratchPath()
{
    const QString dir =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    return QStringLiteral("%1/velodna-fuzz-feed-%2.zip").arg(dir).arg(getpid());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path = scratchPath();
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            f.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            std::abort();
    }
    const velodna::FeedOpen feed = velodna::openFeed(path);
    if (!feed.files) {
        if (feed.error.isEmpty())
            std::abort();
        return 0;
    }
    static const char* const names[] = {"stops.txt",       "routes.txt",          "trips.txt",
                                        "stop_times.txt",  "fare_attributes.txt", "fare_rules.txt",
                                        "translations.txt"};
    for (const char* n : names) {
        const QString name = QString::fromLatin1(n);
        const qint64 declared = feed.files->size(name);
        if (declared >= 0 && !feed.files->contains(name))
            std::abort();
        const velodna::FeedRead r = feed.files->read(name);
        if (r.ok() && (r.bytes.size() != declared || r.bytes.size() > velodna::kMaxFeedFileBytes))
            std::abort();
        if (!r.ok() && (r.error.isEmpty() || !r.bytes.isEmpty()))
            std::abort();
    }
    const velodna::GtfsLoad load = velodna::loadGtfsFeed(*feed.files);
    if (load.error && load.error->text.isEmpty())
        std::abort();
    return 0;
}
