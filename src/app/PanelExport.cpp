#include "app/PanelExport.h"

#include "app/Application.h"
#include "app/HeadlessRun.h"
#include "common/Clock.h"
#include "console/ConsoleSession.h"
#include "console/FareFile.h"
#include "console/ui/frmCtl.h"
#include "options/ui/frmOption.h"
#include "panel/ui/Form1.h"
#include "panel/ui/PanelImage.h"
#include "stopname/GlyphSource.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>

namespace velodna {

namespace {

// A long name enters the strip from below; the picture shows it once its
// first character has reached the top, the strip full of the name.
void scrollNameIntoView(Form1& panel, ExportClock& clock)
{
    constexpr qint64 kStepMs = 10;
    constexpr qint64 kLongestMs = 10 * 60 * 1000; // far beyond any wait and speed
    for (qint64 spent = 0; panel.stopNameEntering() && spent < kLongestMs; spent += kStepMs) {
        clock.advance(kStepMs);
        panel.tickStopName();
    }
}

// What the terminal is told, in the locale's language.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(PanelExport)
};

} // namespace

int exportPanelPicture(const PanelExportRequest& request, QTextStream& err)
{
    QuietPlatform quiet;
    ExportClock exportClock;
    ClockInstalled clockInstalled(exportClock);
    DialogsToStream dialogs(err);
    Application app;
    app.startWithoutShowing();
    frmCtl& console = *app.console();
    Form1& panel = *app.panel();
    const OptionSet& options = app.options()->options();

    // The reset as the console runs it, from the fare folder asked for, with
    // neither sounds nor announcements and without the lamp test's wait.
    OptionSet exportOptions = options;
    if (request.fareFolderGiven)
        exportOptions.Text2[0] = request.fareFolder;
    ConsoleSession session([&exportOptions]() -> const OptionSet& { return exportOptions; });
    session.setLateNight(console.session().lateNight());
    const ConsoleSession::Reset reset = session.reset(request.route, request.section);
    const ConsoleState& state = session.state();
    const QString routeDecimal = routeDecimalText(state.RouteText);
    if (!reset.loaded) {
        err << resetRefusalLine(reset, routeDecimal, state.SectionNo, exportOptions.Text2[0]) << Qt::endl;
        return kExitExportFailed;
    }
    const int firstStop = state.CurrentStop + 1;
    const int wanted = firstStop + request.stop - 1;
    if (wanted > state.StopCount) {
        err << Text::tr("Stop %1 is beyond route %2: section %3 starts at its stop %4 of %5, so --stop "
                        "goes up to %6.")
                   .arg(request.stop)
                   .arg(routeDecimal)
                   .arg(state.SectionNo)
                   .arg(firstStop)
                   .arg(state.StopCount)
                   .arg(state.StopCount - firstStop + 1)
            << Qt::endl;
        return kExitExportFailed;
    }
    // The first stop's cells, then data forward as often as the console's
    // button would be pressed: the picture shows what the panel would.
    DisplayPlan plan = session.afterLampTest();
    panel.show(plan.writes);
    for (int k = 1; k < request.stop; ++k)
        if (std::optional<DisplayPlan> next = session.step(true))
            plan = std::move(*next);
    panel.show(plan.writes);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    panel.setStopName(plan.stopName);
    if (plan.overflow) // the panel shows the stop all the same
        err << Text::tr("The late-night fare %1 yen is beyond what a cell can show (-32768 to 32767); "
                        "check the fare of ticket %2.")
                   .arg(static_cast<qint64>(plan.overflow->fare) * 2)
                   .arg(plan.overflow->cell)
            << Qt::endl;
    scrollNameIntoView(panel, exportClock);

    const QImage image = renderPanelImage(panel);
    // Names were drawn with whatever face was found; say when one was missing.
    if (!glyphSourceWarning().isEmpty())
        err << Text::tr("The 16-dot stop-name font (xfonts-shinonome) was not found; the names were "
                        "drawn with a substitute.")
            << Qt::endl;
    if (const std::optional<QString> writeFailure = writePanelPng(image, request.outputFile)) {
        err << Text::tr("Cannot write '%1': %2")
                   .arg(QDir::toNativeSeparators(request.outputFile), *writeFailure)
            << Qt::endl;
        return kExitExportFailed;
    }
    return 0;
}

} // namespace velodna
