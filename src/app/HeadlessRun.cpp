/*
 * Lets an export run with nobody at a screen: dialogs are written to a stream and closed, one kind
 * of Qt message is dropped, and a refused reset becomes a line of text. The first two work through
 * process-wide hooks, set in a constructor and undone in the destructor, so they last as long as
 * their objects.
 */
#include "app/HeadlessRun.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QMessageBox>
#include <QTextStream>

namespace velodna {

DialogsToStream::DialogsToStream(QTextStream& err) : err_(err)
{
    // Installed on the application object, the filter sees the events of every object in its
    // thread; that object must exist before this one and outlive it.
    qApp->installEventFilter(this);
}

DialogsToStream::~DialogsToStream()
{
    qApp->removeEventFilter(this);
}

bool DialogsToStream::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        if (auto* dialog = qobject_cast<QDialog*>(watched)) {
            if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
                QString text = box->text();
                if (!box->informativeText().isEmpty())
                    text += QLatin1Char('\n') + box->informativeText();
                err_ << text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")) << Qt::endl;
            }
            // Queued, because Show arrives before the dialog's own event loop runs. A direct
            // reject would come too early to end that loop; the queued one is handled inside it.
            QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
        }
    }
    return false;
}

namespace {

// Global because a Qt message handler is a plain function with no object. It holds one handler, so
// QuietPlatform objects must not overlap: a second would save quietHandler as its own predecessor.
QtMessageHandler previousHandler = nullptr;
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("This plugin does not support")))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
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

QuietPlatform::QuietPlatform()
{
    previousHandler = qInstallMessageHandler(quietHandler);
}

QuietPlatform::~QuietPlatform()
{
    qInstallMessageHandler(previousHandler);
}

QString resetRefusalLine(const ConsoleSession::Reset& reset, const QString& routeDecimal, int section,
                         const QString& fareFolder)
{
    // The last two texts go in through one arg() call, so a folder named "a%4" is shown as it is,
    // rather than having its "%4" replaced by the refusal.
    return Text::tr("Route %1, section %2, fare folder '%3': %4")
        .arg(routeDecimal)
        .arg(section)
        .arg(QDir::toNativeSeparators(fareFolder.isEmpty() ? QDir::currentPath() : fareFolder),
             resetRefusal(reset));
}

} // namespace velodna
