// libFuzzer target for the settings-file reader: any bytes must decode or be
// refused without reading out of bounds, and what decodes must survive an
// encode and a re-read. Not part of the CMake build; run with (a file written
// by in4tool makes a good seed for the corpus folder):
//
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fPIC \
//     -I src $(pkg-config --cflags Qt6Core icu-uc) \
//     tests/options/fuzz_settings.cpp src/options/SettingsImage.cpp src/reslib/Cp932.cpp \
//     $(pkg-config --libs Qt6Core icu-uc) -o /tmp/fuzz_settings
//   /tmp/fuzz_settings corpus/ -max_total_time=60 -max_len=4000
#include "options/SettingsImage.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    auto decoded = velodna::decodeSettings(bytes);
    const auto* image = std::get_if<velodna::SettingsImage>(&decoded);
    if (!image)
        return 0;
    // Malformed CP932 decodes to replacement characters, which encode to other
    // bytes, so only the numbers must come back exactly.
    auto redecoded = velodna::decodeSettings(velodna::encodeSettings(*image));
    const auto* again = std::get_if<velodna::SettingsImage>(&redecoded);
    if (!again || again->console != image->console || again->panel != image->panel ||
        again->customColors != image->customColors || again->cells != image->cells ||
        again->cellCount != image->cellCount)
        std::abort();
    return 0;
}
