// A stand-in for the program on the session bus, for velodnactl's tests: it
// owns the name, answers the console interface with a five-stop route kept in
// memory, refuses as the program does, raises the signals, and writes each
// call it gets as a line of the log file given as its argument.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QFile>
#include <QStringList>
#include <QVariantMap>

#include <cstdio>

namespace {

// refuse() appends a short name to this prefix, so "NoRoute" reaches the caller as
// org.velodna.Velodna.Error.NoRoute.
const QString kError = QStringLiteral("org.velodna.Velodna.Error.");

// The public slots are the bus methods: each logs its call first, so refused calls are in the log
// too, then checks and changes the members below. The class info fixes the interface name, which
// Qt would otherwise derive from the class name.
class FakeConsole : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.velodna.Velodna.Console")

  public:
    explicit FakeConsole(const QString& logPath) : log_(logPath)
    {
        log_.open(QIODevice::WriteOnly | QIODevice::Append);
    }

  public slots:
    void SetRoute(const QString& route, const QString& section)
    {
        record(QStringLiteral("SetRoute %1 %2").arg(route, section));
        // Text that is not a number gives section 0, which load() turns into stop 1.
        load(route, section.toInt());
    }
    void Reset()
    {
        record(QStringLiteral("Reset"));
        if (route_.isEmpty())
            return refuse("NoRoute", "系統が設定されていません。");
        // Starts again from the section last asked for, with the tape rewound; load() still
        // refuses while the display is cleared.
        load(route_, section_);
    }
    void Step(bool forward)
    {
        record(QStringLiteral("Step %1").arg(forward ? "true" : "false"));
        if (allowed())
            step(forward);
    }
    void SetDisplayClear(bool on)
    {
        record(QStringLiteral("SetDisplayClear %1").arg(on ? "true" : "false"));
        // Not guarded by allowed(), or a cleared display could never be switched back on.
        displayClear_ = on;
    }
    void SetLateNight(bool on)
    {
        record(QStringLiteral("SetLateNight %1").arg(on ? "true" : "false"));
        lateNight_ = on;
    }
    void Tape(const QString& action)
    {
        record(QStringLiteral("Tape %1").arg(action));
        if (!QStringList{QStringLiteral("next"), QStringLiteral("back"), QStringLiteral("stop")}.contains(
                action))
            return refuse("InvalidArgument", "引数が正しくありません。");
        // "back" and "stop" are checked and logged but move nothing. From section 1, five "next"
        // calls take the tape to 5 and the stop to 5, as the first does not step; a sixth is
        // ignored without an error.
        if (!allowed() || action != u"next" || tapePosition_ >= kStops)
            return;
        // The first entry greets without a step, as an imported tape does.
        if (++tapePosition_ > 1)
            step(true);
    }
    void SetBacklight(const QString& state) { record(QStringLiteral("SetBacklight %1").arg(state)); }
    QVariantMap State()
    {
        record(QStringLiteral("State"));
        return state();
    }

  signals:
    void StopChanged(const QVariantMap& state);
    void RouteLoaded(const QVariantMap& state);

  private:
    static constexpr int kStops = 5;

    void record(const QString& call)
    {
        log_.write(call.toUtf8() + '\n');
        // Lets a reader see the call while the service is still running.
        log_.flush();
    }
    void refuse(const char* name, const char* message)
    {
        // Needs a bus call in progress, so call it only on a path from a slot. The error replaces
        // the normal reply.
        sendErrorReply(kError + QLatin1String(name), QString::fromUtf8(message));
    }
    // On false the error has already been sent, and the caller must just return. A cleared display
    // is reported ahead of a missing route.
    bool allowed()
    {
        if (displayClear_)
            refuse("DisplayClear", "表示消去中は操作できません。");
        else if (index_ == 0)
            refuse("NoRoute", "系統が設定されていません。");
        else
            return true;
        return false;
    }
    void load(const QString& route, int section)
    {
        // Both checks come before any assignment, so a refused load leaves the current route and
        // stop as they were.
        if (displayClear_)
            return refuse("DisplayClear", "表示消去中は操作できません。");
        if (route != u"12")
            return refuse("RouteNotLoaded", "運賃データが読み込めません。");
        route_ = route;
        section_ = section;
        // Section 9 starts at stop 5, while section_ keeps the 9 for State and Reset.
        index_ = qBound(1, section, kStops);
        tapePosition_ = 0;
        emit RouteLoaded(state());
    }
    void step(bool forward)
    {
        // At either end the stop stays put and no signal is raised: forward from 5 gives 6, cut
        // back to 5.
        const int next = qBound(1, index_ + (forward ? 1 : -1), kStops);
        if (next != index_) {
            index_ = next;
            emit StopChanged(state());
        }
    }
    QVariantMap state() const
    {
        // Always 70 cells, blank past the current stop. At stop 3 the first three are 220, 210 and
        // 200; with no route all are blank.
        QStringList fares(70);
        for (int i = 0; i < index_; ++i)
            fares[i] = QString::number(200 + 10 * (index_ - 1 - i));
        // The section is wrapped as a short so that it travels as a 16-bit D-Bus integer, unlike
        // the plain int values.
        return {{QStringLiteral("route"), route_},
                {QStringLiteral("section"), QVariant::fromValue(short(section_))},
                {QStringLiteral("stop"), index_},
                {QStringLiteral("stopIndex"), index_},
                {QStringLiteral("stopCount"), index_ > 0 ? kStops : 0},
                {QStringLiteral("stopName"), index_ > 0 ? QStringLiteral("停留所%1").arg(index_) : QString()},
                {QStringLiteral("fares"), fares},
                {QStringLiteral("displayClear"), displayClear_},
                {QStringLiteral("lateNight"), lateNight_},
                {QStringLiteral("tapePosition"), tapePosition_},
                {QStringLiteral("tapeCount"), index_ > 0 ? kStops : 0},
                {QStringLiteral("routeLoaded"), index_ > 0}};
    }

    QFile log_;
    QString route_;
    int section_ = 0;
    int index_ = 0; // 0: no route loaded
    int tapePosition_ = 0;
    bool displayClear_ = false;
    bool lateNight_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: fake_console_service LOG\n", stderr);
        return 2;
    }
    FakeConsole console(QString::fromLocal8Bit(argv[1]));
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object is registered before the name, so a client that waits for the name finds the
    // object ready.
    if (!bus.registerObject(QStringLiteral("/org/velodna/Velodna"), &console,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) ||
        !bus.registerService(QStringLiteral("org.velodna.Velodna"))) {
        std::fprintf(stderr, "fake_console_service: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    return app.exec();
}

#include "fake_console_service.moc"
