#pragma once
// The console offered on the session bus, for programs that drive the
// fare display (a driving game, a timetable, a script for a class). Each
// method runs what the console's control runs, with its sounds and its
// rules; a call the console would not take now is refused with a named
// error. Callers hand over digits and words only: no path, no command.
#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace velodna {

class Form1;
class frmCtl;

class ConsoleService : public QObject, protected QDBusContext {
    Q_OBJECT
  public:
    static constexpr const char* kServiceName = "org.velodna.Velodna";
    static constexpr const char* kObjectPath = "/org/velodna/Velodna";
    static constexpr const char* kInterface = "org.velodna.Velodna.Console";

    ConsoleService(frmCtl& console, Form1* panel, QObject* parent = nullptr);

    // Puts the object on the bus, then takes the name. False, with the
    // reason, when either is refused (another program holds the name).
    bool registerOn(QDBusConnection bus, QString* failure);

    // What the display shows now, as State() returns it.
    QVariantMap state() const;

  public slots:
    void SetRoute(const QString& route, const QString& section);
    void Reset();
    void Step(bool forward);
    void SetDisplayClear(bool on);
    void SetLateNight(bool on);
    void Tape(const QString& action);
    void SetBacklight(const QString& state);
    QVariantMap State();
    // Does nothing: the bare round trip on this bus, for measurements.
    void Ping();

  signals:
    void StopChanged(const QVariantMap& state);
    void RouteLoaded(const QVariantMap& state);

  private:
    // What an operation needs of the console besides no open dialog.
    enum Need : unsigned {
        NoNeed = 0,
        NotCleared = 1, // the display clear off
        Route = 2,      // a route loaded
    };
    struct Refusal {
        QString name;
        QString text;
    };
    // The refusal of a call with these needs made now, if any.
    std::optional<Refusal> refusal(unsigned needs) const;
    // Answers the call later: once the operation under way has ended, the
    // needs are checked again and op runs; its refusal, if any, is the reply.
    void runLater(unsigned needs, std::function<std::optional<Refusal>()> op);
    void refuseNow(const Refusal& r);

    frmCtl& console_;
    Form1* panel_;
    // The route and section whose fares are on display, from the last reset
    // that loaded (a refused reset keeps the display as it was).
    QString shownRoute_;
    qint16 shownSection_ = 0;
};

} // namespace velodna
