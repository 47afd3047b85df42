// libFuzzer target for the reading-override file: any bytes must parse
// without reading out of bounds, every reported line must exist, and the
// overrides read must apply to any text. Built and run by tools/fuzz.sh.
#include "sound/ReadingOverrides.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const velodna::ReadingsReadResult r = velodna::parseReadingOverrides(bytes);
    const int lines = int(bytes.count('\n')) + 1;
    int previous = 0;
    for (const velodna::ReadingLineError& e : r.lineErrors) {
        if (e.line <= previous || e.line > lines || e.reason.isEmpty())
            std::abort();
        previous = e.line;
    }
    if (r.overrides.size() + int(r.lineErrors.size()) > lines)
        std::abort();
    // The file's own text as an announcement: every written form in it matches.
    (void)r.overrides.apply(QString::fromUtf8(bytes));
    return 0;
}
