// libFuzzer target for the panel-picture decoder: any bytes end in a picture
// within the size limit or a failure code, never in a crash or an
// allocation beyond the limit. Not part of the CMake build; run with:
//
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fPIC \
//     -I src $(pkg-config --cflags Qt6Gui) \
//     tests/console/fuzz_panel_picture.cpp src/console/PanelPicture.cpp src/common/FailureCode.cpp \
//     $(pkg-config --libs Qt6Gui) -o /tmp/fuzz_panel_picture
//   /tmp/fuzz_panel_picture -max_total_time=60 -max_len=65536
#include "common/FailureCode.h"
#include "console/PanelPicture.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The GIF and JPEG decoders are plugins, found through the application.
    static int argc = 1;
    static char name[] = "fuzz_panel_picture";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;

    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const velodna::PictureLoad r = velodna::decodePanelPicture(bytes);
    switch (r.outcome) {
    case velodna::PictureOutcome::Loaded:
        if (r.image.isNull() || r.image.width() > velodna::kMaxPanelPictureSide ||
            r.image.height() > velodna::kMaxPanelPictureSide)
            std::abort();
        break;
    case velodna::PictureOutcome::Failed:
        if (r.code != velodna::kInvalidPicture && r.code != velodna::kOutOfMemory &&
            r.code != velodna::kDeviceIoError)
            std::abort();
        break;
    case velodna::PictureOutcome::Missing:
        std::abort(); // only the existence test says that
    }
    return 0;
}
