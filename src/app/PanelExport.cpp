#include "app/PanelExport.h"

#include "app/Application.h"
#include "common/Clock.h"
#include "console/ConsoleSession.h"
#include "console/FareFile.h"
#include "console/ui/frmCtl.h"
#include "options/ui/frmOption.h"
#include "panel/ui/Form1.h"
#include "panel/ui/PanelImage.h"
#include "stopname/GlyphSource.h"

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
void scrollNameIntoView(Form1& panel, ExportClock& clock)
{
    constexpr qint64 kStepMs = 10;
    constexpr qint64 kLongestMs = 10 * 60 * 1000; // far beyond any wait and speed
    for (qint64 spent = 0; panel.stopNameEntering() && spent < kLongestMs; spent += kStepMs) {
        clock.advance(kStepMs);
        panel.tickStopName();
    }
}

// What the terminal is told, in the locale's language; the window texts
// (the reset's box, the overflow warning) are Japanese whatever it is.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(PanelExport)
};

QString resetRefusal(const ConsoleSession::Reset& reset)
{
    switch (reset.outcome) {
    case LoadOutcome::FileMissing:
        return Text::tr("there is no fare file for the route.");
    case LoadOutcome::ZeroCount:
        return Text::tr("the route's fare file holds no stops.");
    case LoadOutcome::SectionBeyondData:
        return Text::tr("the section is beyond the route's stops.");
    case LoadOutcome::Loaded:
    case LoadOutcome::OtherFailure:
        break;
    }
    return Text::tr("the fare file cannot be read (failure %1).").arg(reset.code);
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
        const QString& folder = exportOptions.Text2[0];
        err << Text::tr("Route %1, section %2, fare folder '%3': %4")
                   .arg(routeDecimal)
                   .arg(state.SectionNo)
                   .arg(QDir::toNativeSeparators(folder.isEmpty() ? QDir::currentPath() : folder),
                        resetRefusal(reset))
            << Qt::endl;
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
