#include "app/PanelExport.h"

#include "app/Application.h"
#include "common/PanelCells.h"
#include "console/DisplayUpdate.h"
#include "console/FareFile.h"
#include "console/ui/frmCtl.h"
#include "options/ui/frmOption.h"
#include "common/Clock.h"
#include "panel/ui/Form1.h"
#include "panel/ui/PanelImage.h"
#include "panel/ui/Z_Degit.h"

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

} // namespace

int exportPanelPicture(const PanelExportRequest& request, QTextStream& err)
{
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

    const QImage image = renderPanelImage(panel);
    if (const std::optional<QString> writeFailure = writePanelPng(image, request.outputFile)) {
        err << QStringLiteral("Cannot write '%1': %2")
                   .arg(QDir::toNativeSeparators(request.outputFile), *writeFailure)
            << Qt::endl;
        return kExitExportFailed;
    }
    return 0;
}

} // namespace velodna
