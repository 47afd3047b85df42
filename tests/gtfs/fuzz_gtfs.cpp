// libFuzzer target for the feed tables: any bytes must read without going out
// of bounds, every record must start on a line that exists, and any feed that
// loads must import (or refuse) each of its trips cleanly, giving fare files
// the encoder takes. The input holds up to seven tables separated by NUL
// bytes. Not part of the CMake build; tools/fuzz.sh builds and runs it, or:
//
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fPIC \
//     -I src $(pkg-config --cflags Qt6Core icu-uc libzip) \
//     tests/gtfs/fuzz_gtfs.cpp src/gtfs/*.cpp src/console/FareFile.cpp src/console/FareCsv.cpp \
//     src/console/FareTable.cpp src/sound/TapeFile.cpp src/reslib/Cp932.cpp src/common/Paths.cpp \
//     src/common/FailureCode.cpp \
//     $(pkg-config --libs Qt6Core icu-uc libzip) -o /tmp/fuzz_gtfs
//   /tmp/fuzz_gtfs -max_total_time=60 -max_len=8192
#include "console/FareCsv.h"
#include "gtfs/CsvReader.h"
#include "gtfs/GtfsImport.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    velodna::CsvReader csv(bytes);
    QStringList fields;
    const int lines = int(bytes.count('\n') + bytes.count('\r')) + 1;
    int last = 0;
    while (csv.next(fields)) {
        if (csv.line() < 1 || csv.line() > lines || csv.line() <= last || fields.isEmpty())
            std::abort();
        last = csv.line();
    }

    static const char* const names[] = {"stops.txt",       "routes.txt",          "trips.txt",
                                        "stop_times.txt",  "fare_attributes.txt", "fare_rules.txt",
                                        "translations.txt"};
    velodna::MemoryFeedFiles files;
    const QList<QByteArray> parts = bytes.split('\0');
    for (qsizetype i = 0; i < parts.size() && i < 7; ++i)
        files.add(QString::fromLatin1(names[i]), parts[i]);
    const velodna::GtfsLoad load = velodna::loadGtfsFeed(files);
    if (load.error)
        return 0;
    for (const velodna::GtfsTrip& t : load.feed.trips) {
        velodna::GtfsImportRequest req;
        req.tripId = t.id;
        req.cut = true;
        const velodna::GtfsImport got = velodna::importGtfsTrip(load.feed, req);
        if (got.error)
            continue;
        if (got.records.size() < 2 || got.records.size() > 70 || got.tape.size() != got.records.size())
            std::abort();
        if (!velodna::encodeFareFile(got.records).error.isEmpty())
            std::abort();
        if (!velodna::parseTapeFile(velodna::writeTapeFile(got.tape)).ok())
            std::abort();
    }
    return 0;
}
