// libFuzzer target for the fare-file reader and the fare CSV reader: any bytes
// must decode without reading out of bounds, and what decodes must survive
// a write and a re-read unchanged. Not part of the CMake build; run with:
//
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fPIC \
//     -I src $(pkg-config --cflags Qt6Core icu-uc) \
//     tests/console/fuzz_farefile.cpp src/console/FareFile.cpp src/console/FareCsv.cpp \
//     src/console/FareTable.cpp src/reslib/Cp932.cpp src/common/Paths.cpp src/common/FailureCode.cpp \
//     $(pkg-config --libs Qt6Core icu-uc) -o /tmp/fuzz_farefile
//   /tmp/fuzz_farefile -max_total_time=60 -max_len=20000
#include "console/FareCsv.h"
#include "console/FareFile.h"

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
    return 0;
}
