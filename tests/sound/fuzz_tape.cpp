// libFuzzer target for the announcement file reader: any bytes must be
// handled without reading out of bounds, and what the reader accepts must
// keep its line structure. Not part of the CMake build; run with:
//
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fPIC \
//     -I src $(pkg-config --cflags Qt6Core icu-uc) \
//     tests/sound/fuzz_tape.cpp src/sound/TapeFile.cpp src/reslib/Cp932.cpp src/common/Paths.cpp \
//     $(pkg-config --libs Qt6Core icu-uc) -o /tmp/fuzz_tape
//   /tmp/fuzz_tape -max_total_time=60 -max_len=4096
#include "sound/TapeFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const velodna::TapeReadResult r = velodna::parseTapeFile(bytes);
    if (r.ok()) {
        if (qsizetype(r.entries.size()) > bytes.count('\n') + 1)
            std::abort();
        for (const velodna::TapeEntry& e : r.entries)
            if (e.Text.contains(u'\n') || e.Text.contains(u'\r'))
                std::abort();
    } else if (!r.entries.empty()) {
        std::abort();
    }
    return 0;
}
