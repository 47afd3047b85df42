/*
 * Puts the console on D-Bus: calls drive the same console functions as its buttons, and route and
 * stop changes go out as signals carrying the map from state(). A call that changes something
 * checks its arguments, then passes an operation to runLater, which queues it, tests the needed
 * conditions when its turn comes and only then sends the reply. State and Ping skip that path and
 * answer at once. Nothing can be called until registerOn has succeeded.
 */
#include "app/dbus/ConsoleService.h"

#include "common/PanelCells.h"
#include "console/ui/frmCtl.h"
#include "panel/ui/Form1.h"
#include "panel/ui/Z_Degit.h"
#include "sound/AnnouncementTape.h"

#include "ConsoleAdaptor.h"

#include <QApplication>
#include <QCheckBox>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QLabel>
#include <QStringList>
#include <QTimer>

namespace velodna {

namespace {

const QString kErrorPrefix = QStringLiteral("org.velodna.Velodna.Error.");

// Takes ASCII digits only, where QChar::isDigit would also accept full-width ones. An empty text
// passes, which SetRoute relies on for the section.
bool isDigits(const QString& text)
{
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

ConsoleService::ConsoleService(frmCtl& console, Form1* panel, QObject* parent)
    : QObject(parent), console_(console), panel_(panel)
{
    // Owned by this object; registering the object on the bus exports the adaptor's interface with
    // it.
    new ConsoleAdaptor(this);
    // Whatever caused the change, a click or a call.
    connect(&console_, &frmCtl::routeShown, this, [this] {
        // Stored before the signal goes out, since state() reports these copies and not the
        // session's current texts.
        shownRoute_ = console_.session().state().RouteText;
        shownSection_ = console_.session().state().SectionNo;
        emit RouteLoaded(state());
    });
    connect(&console_, &frmCtl::stopShown, this, [this] { emit StopChanged(state()); });
}

// Registers the object before the name, so a client that sees the name appear finds the object
// already there. On failure the reason is in failure and nothing stays registered.
bool ConsoleService::registerOn(QDBusConnection bus, QString* failure)
{
    if (!bus.isConnected()) {
        *failure = bus.lastError().message();
        return false;
    }
    if (!bus.registerObject(QString::fromLatin1(kObjectPath), this)) {
        *failure = bus.lastError().message();
        return false;
    }
    // Never queued for the name, never taking it over from its holder.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus.interface()->registerService(
        QString::fromLatin1(kServiceName), QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        *failure = reply.isValid()
                       ? QStringLiteral("the name %1 is taken").arg(QString::fromLatin1(kServiceName))
                       : reply.error().message();
        // Takes back the first step, or the object would stay reachable on this connection without
        // the name.
        bus.unregisterObject(QString::fromLatin1(kObjectPath));
        return false;
    }
    return true;
}

// The map sent by both signals and returned by State. Its keys are the same with or without a
// route; unloaded, the stop numbers are 0 and the name is empty.
QVariantMap ConsoleService::state() const
{
    const ConsoleSession& s = console_.session();
    const ConsoleState& st = s.state();
    const bool loaded = s.routeLoaded();
    QStringList fares;
    fares.reserve(kFareCellCount);
    for (int i = 1; i <= kFareCellCount; ++i) {
        // Without a panel or cell an empty text is added, so the list keeps its length and a
        // fare's position still tells its cell.
        const Z_Degit* cell = panel_ ? panel_->Degit(i) : nullptr;
        // The cell's name is its shown text, as a screen reader reads it.
        fares.append(cell ? cell->accessibleName() : QString());
    }
    const AnnouncementTape* tape = s.tape();
    QVariantMap m;
    m.insert(QStringLiteral("route"), shownRoute_);
    m.insert(QStringLiteral("section"), QVariant::fromValue<qint16>(shownSection_));
    // CurrentStop counts from 0 over the whole route. With section 5, CurrentStop 6 and StopCount
    // 20, stop is 7, stopIndex is 6 - 5 + 2 = 3 and stopCount is 20 - 5 + 1 = 16.
    m.insert(QStringLiteral("stop"), loaded ? int(st.CurrentStop) + 1 : 0);
    // Counted from the section's first stop, which is stop 1.
    m.insert(QStringLiteral("stopIndex"), loaded ? int(st.CurrentStop) - shownSection_ + 2 : 0);
    m.insert(QStringLiteral("stopCount"), loaded ? int(st.StopCount) - shownSection_ + 1 : 0);
    m.insert(QStringLiteral("stopName"), loaded ? s.currentStopName() : QString());
    m.insert(QStringLiteral("fares"), fares);
    m.insert(QStringLiteral("displayClear"), s.displayCleared());
    m.insert(QStringLiteral("lateNight"), s.lateNight());
    m.insert(QStringLiteral("tapePosition"), tape ? int(tape->GetTapePosition()) : 0);
    m.insert(QStringLiteral("tapeCount"), tape ? int(tape->TapeCount()) : 0);
    m.insert(QStringLiteral("routeLoaded"), loaded);
    return m;
}

// Returns the first reason against a call, or nothing. needs combines flags; the open dialog is
// tested even with NoNeed, and a cleared display is reported before a missing route.
std::optional<ConsoleService::Refusal> ConsoleService::refusal(unsigned needs) const
{
    // The console itself is disabled under a dialog, and the dialog waits
    // for its user: a call would wait without end.
    if (QApplication::activeModalWidget())
        return Refusal{kErrorPrefix + QStringLiteral("DialogOpen"),
                       QStringLiteral("設定画面などのダイアログを開いている間は操作できません。")};
    if ((needs & NotCleared) && console_.session().displayCleared())
        return Refusal{kErrorPrefix + QStringLiteral("DisplayClear"),
                       QStringLiteral("表示消去中は操作できません。")};
    if ((needs & Route) && !console_.session().routeLoaded())
        return Refusal{kErrorPrefix + QStringLiteral("NoRoute"),
                       QStringLiteral("系統が設定されていません。")};
    return std::nullopt;
}

// Works only while the bus is delivering a call. Code queued by runLater has to reply through its
// saved message instead.
void ConsoleService::refuseNow(const Refusal& r)
{
    sendErrorReply(r.name, r.text);
}

void ConsoleService::runLater(unsigned needs, std::function<std::optional<Refusal>()> op)
{
    // Only the dialog is tested here. The other needs depend on operations still queued ahead, so
    // they wait until this one's turn.
    if (const std::optional<Refusal> r = refusal(NoNeed)) {
        refuseNow(*r);
        return;
    }
    // Stops QtDBus from sending an empty reply when the slot returns; from here on the queued part
    // owes the caller exactly one.
    setDelayedReply(true);
    // The operation runs from the event loop rather than inside the bus's
    // delivery, and after a lamp test or synchronous sound under way; the
    // reply goes when it has ended.
    QTimer::singleShot(0, this, [this, needs, op = std::move(op), call = message(), bus = connection()] {
        console_.runAfterCurrent([this, needs, op, call, bus] {
            // Tested again, as a dialog may have opened or the route changed since the call came
            // in.
            std::optional<Refusal> r = refusal(needs);
            if (!r)
                r = op();
            QDBusConnection(bus).send(r ? call.createErrorReply(r->name, r->text) : call.createReply());
        });
    });
}

// "12" with an empty section is accepted; "123456" or "1a" is refused at once, before anything is
// queued.
void ConsoleService::SetRoute(const QString& route, const QString& section)
{
    // The keypad's displays hold five and three digits.
    if (route.isEmpty() || route.size() > 5 || !isDigits(route) || section.size() > 3 || !isDigits(section)) {
        refuseNow({kErrorPrefix + QStringLiteral("InvalidArgument"),
                   QStringLiteral("引数が正しくありません。系統は1～5桁、区間は0～3桁の数字です。")});
        return;
    }
    runLater(NotCleared, [this, route, section]() -> std::optional<Refusal> {
        // The keypad shows the digits before the load, so they stand there even when it fails.
        console_.enterOnKeypad(route, section);
        if (const std::optional<QString> failure = console_.resetWith(route, section))
            return Refusal{kErrorPrefix + QStringLiteral("RouteNotLoaded"), *failure};
        return std::nullopt;
    });
}

void ConsoleService::Reset()
{
    runLater(NotCleared, [this]() -> std::optional<Refusal> {
        // The keypad's texts are read when the operation runs, so a SetRoute queued earlier is
        // already taken into account.
        if (const std::optional<QString> failure =
                console_.resetWith(console_.Label2[0]->text(), console_.Label2[2]->text()))
            return Refusal{kErrorPrefix + QStringLiteral("RouteNotLoaded"), *failure};
        return std::nullopt;
    });
}

void ConsoleService::Step(bool forward)
{
    runLater(NotCleared | Route, [this, forward]() -> std::optional<Refusal> {
        // The argument is the button's index: 1 steps forward, 0 back.
        console_.Command2_Click(forward ? 1 : 0);
        return std::nullopt;
    });
}

void ConsoleService::SetDisplayClear(bool on)
{
    // Does not ask for NotCleared, since the call that ends the clearing arrives while the display
    // is cleared.
    runLater(Route, [this, on]() -> std::optional<Refusal> {
        console_.setDisplayClear(on);
        return std::nullopt;
    });
}

void ConsoleService::SetLateNight(bool on)
{
    runLater(NotCleared, [this, on]() -> std::optional<Refusal> {
        // Setting the state the box already has emits no toggled signal, so a repeated call
        // changes nothing and still gets its reply.
        console_.Check2->setChecked(on);
        return std::nullopt;
    });
}

void ConsoleService::Tape(const QString& action)
{
    static const QStringList kActions{QStringLiteral("next"), QStringLiteral("back"), QStringLiteral("stop")};
    // The position in the list picks the key and the click below, so the order of the words must
    // stay. The match is case-sensitive.
    const int which = int(kActions.indexOf(action));
    if (which < 0) {
        refuseNow({kErrorPrefix + QStringLiteral("InvalidArgument"),
                   QStringLiteral("引数が正しくありません。next、back、stop のどれかです。")});
        return;
    }
    runLater(NotCleared, [this, which]() -> std::optional<Refusal> {
        const ConsoleKey key = which == 0   ? ConsoleKey::TapeNext
                               : which == 1 ? ConsoleKey::TapeBack
                                            : ConsoleKey::TapeStop;
        // The buttons come on with the first route's tape, and stay off
        // without a voice or when the route's tape could not be read.
        if (!console_.keyReachable(key, 0) && !console_.session().routeLoaded())
            return refusal(Route);
        // A route is loaded at this point, so the missing tape is the reason and not a missing
        // route.
        if (!console_.keyReachable(key, 0))
            return Refusal{kErrorPrefix + QStringLiteral("TapeUnavailable"),
                           QStringLiteral("放送テープは使用できません。")};
        if (which == 0)
            console_.cmdTapeNext_Click();
        else if (which == 1)
            console_.cmdTapeBack_Click();
        else
            console_.cmdTapeStop_Click();
        return std::nullopt;
    });
}

void ConsoleService::SetBacklight(const QString& state)
{
    static const QStringList kStates{QStringLiteral("off"), QStringLiteral("on1"), QStringLiteral("on2")};
    const int which = int(kStates.indexOf(state));
    if (which < 0) {
        refuseNow({kErrorPrefix + QStringLiteral("InvalidArgument"),
                   QStringLiteral("引数が正しくありません。off、on1、on2 のどれかです。")});
        return;
    }
    runLater(NoNeed, [this, which]() -> std::optional<Refusal> {
        // The word's position is the value passed on: off is 0, on1 is 1, on2 is 2. With NoNeed
        // this works without a route and while the display is cleared.
        console_.setBacklight(which);
        return std::nullopt;
    });
}

// Answers directly and unqueued, so it also works while a dialog is open.
QVariantMap ConsoleService::State()
{
    return state();
}

// The empty reply QtDBus sends on return is the whole answer; it shows that the event loop is
// running.
void ConsoleService::Ping() {}

} // namespace velodna
