// libFuzzer target for the fare-file reader, the fare CSV reader and the
// timetable reader: any bytes must decode without reading out of bounds, and
// what decodes must survive a write and a re-read unchanged. Not part of the
// CMake build; run with:
//
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fPIC \
//     -I src $(pkg-config --cflags Qt6Core icu-uc) \
//     tests/console/fuzz_farefile.cpp src/console/FareFile.cpp src/console/FareCsv.cpp \
//     src/console/RouteTimetable.cpp src/console/FareTable.cpp src/reslib/Cp932.cpp src/common/Paths.cpp \
//     src/common/FailureCode.cpp \
//     $(pkg-config --libs Qt6Core icu-uc) -o /tmp/fuzz_farefile
//   /tmp/fuzz_farefile -max_total_time=60 -max_len=20000
#include "console/FareCsv.h"
#include "console/FareFile.h"
#include "console/RouteTimetable.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const velodna::DecodedFareFile d = velodna::decodeFareFile(bytes);
    for (qint16 section : {qint16(1), qint16(4), qint16(300)})
        (void)velodna::parseFareFile(bytes, section);
    (void)velodna::checkFareFile(d);

    const velodna::FareCsvParse p = velodna::parseFareCsv(bytes);
    if (!p.hasErrors()) {
        const velodna::FareFileEncode enc = velodna::encodeFareFile(p.records);
        if (!enc.error.isEmpty())
            std::abort();
        const velodna::FareCsvParse again = velodna::parseFareCsv(velodna::writeFareCsv(p.records));
        if (again.hasErrors() || velodna::encodeFareFile(again.records).bytes != enc.bytes)
            std::abort();
    }

    // A timetable that reads has every time filled in and running forward,
    // and reads back the same from its written form.
    const velodna::TimetableRead t = velodna::readTimetableFile(bytes);
    if (t.error.isEmpty()) {
        for (size_t k = 0; k < t.stops.size(); ++k)
            if (!t.stops[k].arrival || !t.stops[k].departure || *t.stops[k].departure < *t.stops[k].arrival ||
                (k > 0 && *t.stops[k].arrival < *t.stops[k - 1].departure))
                std::abort();
        const velodna::TimetableRead again = velodna::readTimetableFile(velodna::writeTimetableFile(t.stops));
        if (!again.error.isEmpty() ||
            velodna::writeTimetableFile(again.stops) != velodna::writeTimetableFile(t.stops))
            std::abort();
    } else if (!t.stops.empty())
        std::abort();
    return 0;
}
