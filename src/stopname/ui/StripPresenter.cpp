/*
 * Picks the strip's presenter by testing build flags first, then the running platform, and moves
 * the source into the one it makes.
 */
#include "stopname/ui/StripPresenter.h"

#include "common/Clock.h"
#include "stopname/ui/PaintedStrip.h"
#include "stopname/ui/PresentStrip.h"
#include "stopname/ui/WindowStrip.h"

#include <QGuiApplication>

namespace velodna {

std::unique_ptr<StripPresenter> makeStripPresenter(StripPresenter::Source source)
{
#if VELODNA_HAVE_XCB
    // With no application object yet, this falls through to painting.
    if (qGuiApp && QGuiApplication::platformName() == QLatin1String("xcb")) {
#if VELODNA_HAVE_XCB_PRESENT
        // The queued frames are timed by the server on CLOCK_MONOTONIC.
        if (qEnvironmentVariableIntValue("VELODNA_NO_PRESENT") != 1 && velodna::clock().monotonicOffsetMs())
            return std::make_unique<PresentStrip>(std::move(source));
#endif
        // Reached with VELODNA_NO_PRESENT=1; other values, such as 0 or yes, do not turn the queue
        // off.
        return std::make_unique<WindowStrip>(std::move(source));
    }
#endif
    return std::make_unique<PaintedStrip>(std::move(source));
}

} // namespace velodna
