// libFuzzer target for the ticket plug-in reader: any bytes end in a plug-in
// within the documented limits or in a refusal that names a line of the
// input, never in a crash, a hang or an allocation beyond the limits. Not
// part of the CMake build; tools/fuzz.sh builds and runs it, or by hand:
//
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fPIC \
//     -I src $(pkg-config --cflags Qt6Gui) \
//     tests/reslib/fuzz_ticket_plugin.cpp src/reslib/TicketPlugin.cpp \
//     $(pkg-config --libs Qt6Gui) -o /tmp/fuzz_ticket_plugin
//   /tmp/fuzz_ticket_plugin -max_total_time=60 -max_len=8192 data/demo/plugins
#include "reslib/TicketPlugin.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace velodna;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const TicketPluginRead r = parseTicketPlugin(bytes);
    if (const auto* e = std::get_if<TicketPluginError>(&r)) {
        if (e->message.isEmpty() || e->line < 0 || e->line > bytes.count('\n') + 1)
            std::abort();
        return 0;
    }
    const TicketPlugin& p = std::get<TicketPlugin>(r);
    const TicketPluginInfo& i = p.info;
    if (i.previewWidth < 1 || i.previewWidth > kTicketPluginMaxPreviewSide || i.previewHeight < 1 ||
        i.previewHeight > kTicketPluginMaxPreviewSide || i.firstStop > i.lastStop)
        std::abort();
    if (p.elements.size() > size_t(kTicketPluginMaxElements) ||
        p.companies.size() > kTicketPluginMaxCompanies)
        std::abort();
    if (i.companySwitching > 0 && p.companies.isEmpty())
        std::abort();
    for (const TicketElement& e : p.elements)
        if (e.sourceLine < 2 || (e.kind == TicketElementKind::Text && e.fontFamilies.isEmpty()))
            std::abort();
    return 0;
}
