#include "app/PanelExport.h"

#include "app/Application.h"
#include "common/Clock.h"
#include "common/PanelCells.h"
#include "console/DisplayUpdate.h"
#include "console/FareFile.h"
#include "console/ui/frmCtl.h"
#include "options/ui/frmOption.h"
#include "panel/ui/Form1.h"
#include "panel/ui/PanelImage.h"
#include "panel/ui/Z_Degit.h"
#include "stopname/GlyphSource.h"
#include "stopname/ui/ChimeiCtl_B.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QMessageBox>
#include <QTextStream>

namespace velodna {

namespace {

// Nobody is there to answer a dialog: whatever one says goes to err and the
// dialog is closed as soon as it runs, so the export can never wait on it.
class DialogsToStream : public QObject {
  public:
    explicit DialogsToStream(QTextStream& err) : err_(err) { qApp->installEventFilter(this); }
    ~DialogsToStream() override { qApp->removeEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* dialog = qobject_cast<QDialog*>(watched)) {
                if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
                    QString text = box->text();
                    if (!box->informativeText().isEmpty())
                        text += QLatin1Char('\n') + box->informativeText();
                    err_ << text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")) << Qt::endl;
                }
                QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
            }
        }
        return false;
    }

  private:
    QTextStream& err_;
};

// The platform without a screen reports every window request it cannot carry
// out (raising the console, for one); those say nothing about the picture.
QtMessageHandler previousHandler = nullptr;
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("This plugin does not support")))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
}

class QuietPlatform {
  public:
    QuietPlatform() { previousHandler = qInstallMessageHandler(quietHandler); }
    ~QuietPlatform() { qInstallMessageHandler(previousHandler); }
};

// Waits and the scroll run on a clock of our own that moves only when told,
// so the export neither sleeps nor depends on how fast it runs; the date and
// time of day are the real ones, as on the panel.
class ExportClock final : public Clock {
  public:
    qint64 nowMs() const override { return now_; }
    QDateTime currentDateTime() const override { return QDateTime::currentDateTime(); }
    void waitExcludingInput(int ms) override { now_ += qMax(0, ms); }
    void sleepMs(int ms) override { now_ += qMax(0, ms); }
    void advance(qint64 ms) { now_ += ms; }

  private:
    qint64 now_ = 0;
};

class ClockInstalled {
  public:
    explicit ClockInstalled(Clock& c) : previous_(&clock()) { setClock(&c); }
    ~ClockInstalled() { setClock(previous_); }

  private:
    Clock* previous_;
};

// A long name enters the strip from below; the picture shows it once its
// first character has reached the top, the strip full of the name.
void scrollNameIntoView(ChimeiCtl_B& strip, ExportClock& clock)
{
    constexpr qint64 kStepMs = 10;
    constexpr qint64 kLongestMs = 10 * 60 * 1000; // far beyond any wait and speed
    for (qint64 spent = 0; strip.isScrolling() && strip.stripTop() > 0 && spent < kLongestMs; spent += kStepMs) {
        clock.advance(kStepMs);
        strip.tick();
    }
}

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

    // The reset: route and section as entered, then the fare file.
    ConsoleState& state = console.state();
    state.RouteText = request.route;
    state.SectionNo = sectionNumberFromText(request.section);
    const QString routeDecimal = routeDecimalText(state.RouteText);
    const QString folder = request.fareFolderGiven ? request.fareFolder : options.Text2[0];
    const LoadResult loaded = LoadFareFile(console.table(), state, folder, routeDecimal, state.SectionNo);
    if (loaded.outcome != LoadOutcome::Loaded) {
        err << QStringLiteral("Route %1, section %2, fare folder '%3': %4")
                   .arg(routeDecimal)
                   .arg(state.SectionNo)
                   .arg(QDir::toNativeSeparators(folder.isEmpty() ? QDir::currentPath() : folder),
                        loadOutcomeMessage(loaded).replace(QStringLiteral("\r\n"), QStringLiteral(" ")))
            << Qt::endl;
        return kExitExportFailed;
    }
    const int firstStop = state.CurrentStop + 1;
    const int wanted = firstStop + request.stop - 1;
    if (wanted > state.StopCount) {
        err << QStringLiteral("Stop %1 is beyond route %2: section %3 starts at its stop %4 of %5, so --stop "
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
    for (int c = 1; c <= kFareCellCount; ++c)
        panel.Degit(c)->setValue(QVariant::fromValue<qint16>(0));
    state.RouteSetDate = routeSetDateText(options, clock().currentDateTime());
    // Data forward, as often as the console's button would be pressed.
    for (int k = 1; k < request.stop; ++k)
        stepCurrentStop(state, true);
    QString failure;
    if (!console.DispData(state.CurrentStop + 1, &failure))
        err << failure << Qt::endl; // the panel shows the stop all the same
    scrollNameIntoView(*panel.ChimeiCtl(), exportClock);

    const QImage image = renderPanelImage(panel);
    // Names were drawn with whatever face was found; say when one was missing.
    if (const QString glyphWarning = glyphSourceWarning(); !glyphWarning.isEmpty())
        err << glyphWarning << Qt::endl;
    if (const std::optional<QString> writeFailure = writePanelPng(image, request.outputFile)) {
        err << QStringLiteral("Cannot write '%1': %2")
                   .arg(QDir::toNativeSeparators(request.outputFile), *writeFailure)
            << Qt::endl;
        return kExitExportFailed;
    }
    return 0;
}

} // namespace velodna
