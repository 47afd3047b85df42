// velodnactl: drives the running program over the session bus.
//
//   velodnactl route 12 1
//   velodnactl next | back | reset | state [--json] | watch [--json]
//   velodnactl run --interval 2 --tape
//   velodnactl run --timetable --speed 10 --fare-folder DIR
//
// Exit codes: 0 done, 1 the program refused the call, 2 usage, 3 the program
// is not running, 4 no usable answer, a run that could not go on, or a bad
// timetable.
#include "ToolText.h"
#include "common/AtomicFile.h"
#include "console/RouteTimetable.h"
#include "velodnactl/CtlCommand.h"
#include "velodnactl_proxy.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QThread>

#include <cstdio>

using namespace velodna;

namespace {

// The bus name and object path that the presence checks, the watcher and the proxy share, so they
// can't drift apart.
const QString kService = QStringLiteral("org.velodna.Velodna");
const QString kPath = QStringLiteral("/org/velodna/Velodna");
// Errors whose name begins with this come from the program itself; callFailed uses it to tell a
// refusal from a bus failure.
const QString kErrorPrefix = QStringLiteral("org.velodna.Velodna.Error.");

// Gives the free functions here a tr(); CtlCommand.cpp declares the same context name, so both
// draw on one set of translations.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(velodnactl)
};

// Encodes for the terminal's locale and flushes after each line, so a pipe reading watch or run
// gets each line as it happens.
void say(FILE* f, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), f);
    std::fputc('\n', f);
    std::fflush(f);
}

int notRunning()
{
    say(stderr, Text::tr("Velodna is not running: %1 is not on the session bus").arg(kService));
    return kCtlNotRunning;
}

// The status for a failed call, with its reason printed.
int callFailed(const QDBusError& e)
{
    // Tested first, so a refusal exits with 1 and prints the program's own message; whatever is
    // left is a matter of the bus.
    if (e.name().startsWith(kErrorPrefix)) {
        say(stderr, QStringLiteral("%1 (%2)").arg(e.message(), e.name()));
        return kCtlRefused;
    }
    // Catches a program that quit after main found its name: the call then fails with no owner,
    // and the exit status is 3 as if it had been absent from the start.
    if (e.type() == QDBusError::ServiceUnknown || e.name() == u"org.freedesktop.DBus.Error.NameHasNoOwner")
        return notRunning();
    say(stderr, Text::tr("no answer from Velodna: %1 (%2)").arg(e.message(), e.name()));
    return kCtlFailed;
}

using Proxy = OrgVelodnaVelodnaConsoleInterface;

// Turns a proxy call into an exit status, dropping any returned value. The calls are asynchronous,
// so the wait must come before the error check.
template <typename Reply> int finish(Reply reply)
{
    reply.waitForFinished();
    return reply.isError() ? callFailed(reply.error()) : kCtlOk;
}

// The state, or the status of a failed call.
std::variant<QVariantMap, int> fetchState(Proxy& proxy)
{
    QDBusPendingReply<QVariantMap> reply = proxy.State();
    reply.waitForFinished();
    if (reply.isError())
        return callFailed(reply.error());
    return reply.value();
}

int printState(Proxy& proxy, bool json)
{
    const auto state = fetchState(proxy);
    // An int in the variant is an exit status whose reason fetchState has already printed, so
    // callers just return it.
    if (const int* status = std::get_if<int>(&state))
        return *status;
    const QVariantMap& s = std::get<QVariantMap>(state);
    // The indented JSON ends in a newline of its own; it is trimmed because say adds one.
    if (json)
        say(stdout,
            QString::fromUtf8(QJsonDocument(ctlStateJson(s)).toJson(QJsonDocument::Indented)).trimmed());
    else
        say(stdout, ctlStateText(s));
    return kCtlOk;
}

// Prints signals from inside the event loop until the name leaves the bus. That is the loop's one
// exit here, so a watch that ran its course ends with status 3, not 0.
int watch(QCoreApplication& app, const QDBusConnection& bus, Proxy& proxy, bool json)
{
    auto print = [json](const char* signal, const QVariantMap& s) {
        // Compact form keeps each object on one line, so a reader can parse the output line by
        // line.
        if (json) {
            QJsonObject line;
            line.insert(QStringLiteral("signal"), QLatin1String(signal));
            line.insert(QStringLiteral("state"), ctlStateJson(s));
            say(stdout, QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact)));
        } else
            say(stdout, QStringLiteral("%1 %2").arg(QLatin1String(signal), ctlStateLine(s)));
    };
    QObject::connect(&proxy, &Proxy::StopChanged, [print](const QVariantMap& s) { print("StopChanged", s); });
    QObject::connect(&proxy, &Proxy::RouteLoaded, [print](const QVariantMap& s) { print("RouteLoaded", s); });
    // Set up before the name is looked up again: a quit before the lookup is seen by the lookup, a
    // later one by the watcher. In the other order a quit between the two would leave exec waiting
    // forever.
    QDBusServiceWatcher gone(kService, bus, QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(&gone, &QDBusServiceWatcher::serviceUnregistered, &app, [&app] {
        say(stderr, Text::tr("Velodna has quit"));
        app.exit(kCtlNotRunning);
    });
    // The program may have quit between the first look and the watch.
    if (!bus.interface()->isServiceRegistered(kService))
        return notRunning();
    return app.exec();
}

// At index 3 of 28 this is 25, and 0 at the last stop. Missing keys read as 0, which also counts
// as nothing left.
int stepsLeft(const QVariantMap& s)
{
    return s.value(QStringLiteral("stopCount")).toInt() - s.value(QStringLiteral("stopIndex")).toInt();
}

// Steps the route one call at a time and fetches the state after each, so progress is judged by
// what the program reports and not by the number of calls made.
int run(Proxy& proxy, const CtlCommand& c)
{
    auto fetched = fetchState(proxy);
    if (const int* status = std::get_if<int>(&fetched))
        return *status;
    QVariantMap state = std::get<QVariantMap>(fetched);
    if (!state.value(QStringLiteral("routeLoaded")).toBool()) {
        say(stderr, Text::tr("no route is loaded: load one with \"velodnactl route ROUTE SECTION\" first"));
        return kCtlRefused;
    }
    if (stepsLeft(state) <= 0) {
        say(stdout, Text::tr("already at the last stop: %1").arg(ctlStateLine(state)));
        return kCtlOk;
    }

    std::vector<TimetableStop> timetable;
    // The route's position is its record in the fare file, as the
    // timetable's rows are.
    auto position = [](const QVariantMap& s) { return s.value(QStringLiteral("stopIndex")).toInt(); };
    // Fixed for the whole run: every timetable due time is measured from this row's arrival.
    const int startRow = position(state);
    if (c.timetable) {
        const QString path =
            QDir(c.fareFolder).filePath(timetableFileName(state.value(QStringLiteral("route")).toString()));
        // The read limit is one byte above the largest accepted size, so a file of exactly
        // kMaxTimetableBytes still passes the check below.
        auto read = readRegularFile(path, kMaxTimetableBytes + 1);
        if (const auto* e = std::get_if<FileError>(&read)) {
            say(stderr, e->text(Text::tr("cannot read")));
            return kCtlFailed;
        }
        const FileContents& contents = std::get<FileContents>(read);
        if (contents.size > kMaxTimetableBytes) {
            say(stderr,
                Text::tr("%1: %2 bytes is far too large for a timetable").arg(path).arg(contents.size));
            return kCtlFailed;
        }
        TimetableRead parsed = readTimetableFile(contents.bytes);
        if (!parsed.error.isEmpty()) {
            say(stderr, QStringLiteral("%1: %2").arg(path, parsed.error));
            return kCtlFailed;
        }
        timetable = std::move(parsed.stops);
        // Every stop the run leaves needs its departure, before the first step.
        const int lastRow = state.value(QStringLiteral("stopCount")).toInt();
        // From row 3 of 28 this checks rows 3 to 27; row 28 is never left and needs no departure.
        // A gap is thus reported before the display has moved at all.
        for (int row = startRow; row < lastRow; ++row)
            if (!ctlTimetableStepDue(timetable, startRow, row, c.speed)) {
                say(stderr, Text::tr("%1: no time for stop %2").arg(path).arg(row));
                return kCtlFailed;
            }
    }

    // Started after the timetable is read and checked, so that work doesn't eat into the first
    // wait.
    QElapsedTimer clock;
    clock.start();
    for (int step = 1; stepsLeft(state) > 0; ++step) {
        // Counted from the clock's start, not from the previous step: an interval of 2 gives 2000,
        // 4000 and 6000 ms, so time spent in bus calls doesn't add up over the run.
        qint64 due = 0;
        if (c.timetable) {
            // The row is taken from the latest state, so if the stop was also moved from
            // elsewhere, the next wait follows the new position.
            const int row = position(state);
            const std::optional<qint64> at = ctlTimetableStepDue(timetable, startRow, row, c.speed);
            if (!at) {
                say(stderr, Text::tr("the timetable has no time for stop %1").arg(row));
                return kCtlFailed;
            }
            due = *at;
        } else
            due = qint64(std::llround(*c.interval * 1000.0 * step));
        // A step that is already overdue goes out at once, which lets the run catch up.
        if (const qint64 wait = due - clock.elapsed(); wait > 0)
            QThread::msleep(static_cast<unsigned long>(wait));

        const int status = c.tape ? finish(proxy.Tape(QStringLiteral("next"))) : finish(proxy.Step(true));
        if (status != kCtlOk)
            return status;
        fetched = fetchState(proxy);
        if (const int* s = std::get_if<int>(&fetched))
            return *s;
        // Puts the new state in place and keeps the old one for the comparisons below.
        const QVariantMap before = std::exchange(state, std::get<QVariantMap>(fetched));
        const bool moved = stepsLeft(state) < stepsLeft(before);
        // With the tape, a call may advance the tape without moving the stop, and the run goes on;
        // an unchanged tape position means it has ended. A plain step has to move the stop, or the
        // loop might never finish.
        if (moved)
            say(stdout, ctlStateLine(state));
        else if (c.tape && state.value(QStringLiteral("tapePosition")) ==
                               before.value(QStringLiteral("tapePosition"))) {
            say(stderr, Text::tr("the tape ended before the last stop: %1").arg(ctlStateLine(state)));
            return kCtlFailed;
        } else if (!c.tape) {
            say(stderr, Text::tr("the stop did not move on: %1").arg(ctlStateLine(state)));
            return kCtlFailed;
        }
    }
    return kCtlOk;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Has to precede parsing, because the parser's error texts are translated as they are built.
    installCommandLineTranslation(app);
    const CtlParse parsed = parseCtlArguments(app.arguments().mid(1));
    if (!parsed.command) {
        say(stderr, parsed.error);
        say(stderr, ctlUsageText());
        return kCtlUsage;
    }
    const CtlCommand& c = *parsed.command;
    // Help and version are answered before the bus is touched, so they work without a session.
    if (c.verb == CtlVerb::Help) {
        say(stdout, ctlUsageText() + QStringLiteral("\n") + ctlHelpText());
        return kCtlOk;
    }
    if (c.verb == CtlVerb::Version) {
        say(stdout, toolVersionText("velodnactl"));
        return kCtlOk;
    }

    // The session bus only: the program offers its console nowhere else.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        say(stderr, Text::tr("no session bus: %1").arg(bus.lastError().message()));
        return kCtlNotRunning;
    }
    if (!bus.interface()->isServiceRegistered(kService))
        return notRunning();
    Proxy proxy(kService, kPath, bus);

    switch (c.verb) {
    case CtlVerb::Route:
        return finish(proxy.SetRoute(c.route, c.section));
    case CtlVerb::Reset:
        return finish(proxy.Reset());
    case CtlVerb::Next:
    case CtlVerb::Back:
        return finish(proxy.Step(c.verb == CtlVerb::Next));
    case CtlVerb::Clear:
        return finish(proxy.SetDisplayClear(c.on));
    case CtlVerb::LateNight:
        return finish(proxy.SetLateNight(c.on));
    case CtlVerb::Tape:
        return finish(proxy.Tape(c.word));
    case CtlVerb::Backlight:
        return finish(proxy.SetBacklight(c.word));
    case CtlVerb::State:
        return printState(proxy, c.json);
    case CtlVerb::Watch:
        return watch(app, bus, proxy, c.json);
    case CtlVerb::Run:
        return run(proxy, c);
    // Both returned above; they are listed so that the switch names every verb.
    case CtlVerb::Help:
    case CtlVerb::Version:
        break;
    }
    return kCtlOk;
}
