/*
 * Turns the command line into a CtlCommand and the program's state map into text or JSON, without
 * touching the bus. parseCtlArguments picks the verb from the first word and hands run to
 * parseRun; either way the result holds a complete command or an error text, so callers test the
 * command before using it. The formatters read the map by key and treat a missing entry as zero,
 * false or empty. ctlTimetableStepDue works out when a timetable step is due and is meant to be
 * asked again for each row, always with the same start row. Nothing is kept between calls.
 */
#include "CtlCommand.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QMetaType>

#include <algorithm>
#include <cmath>

namespace velodna {

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(velodnactl)
};

// A day at the slowest pace or a thousandth of a second's step is already
// far outside a sensible run; the bounds keep the arithmetic exact.
constexpr double kMaxInterval = 86400.0;
// Even a whole day at this speed is 86400 * 1000 / 0.001 = 86,400,000,000 ms, which a qint64 holds
// with ease.
constexpr double kMinSpeed = 0.001;
constexpr double kMaxSpeed = 100000.0;

// The empty command is what marks the failure; the text is for the user.
CtlParse fail(const QString& error)
{
    return CtlParse{std::nullopt, error};
}

std::optional<bool> onOff(const QString& word)
{
    if (word == u"on")
        return true;
    if (word == u"off")
        return false;
    return std::nullopt;
}

std::optional<double> positiveNumber(const QString& text, double max)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v) || v <= 0.0 || v > max)
        return std::nullopt;
    return v;
}

// Options may come in any order, so the loop just collects them and the rules on combinations are
// checked once all are known. A repeated option overwrites the earlier value.
CtlParse parseRun(const QStringList& args)
{
    CtlCommand c;
    c.verb = CtlVerb::Run;
    bool speedGiven = false;
    // Starts at 1 because args[0] is the word "run".
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // An option that needs a value but stands last matches none of the branches with hasValue
        // and ends in the final else, whose message therefore says "unknown or incomplete".
        const bool hasValue = i + 1 < args.size();
        if (a == u"--tape")
            c.tape = true;
        else if (a == u"--timetable")
            c.timetable = true;
        else if (a == u"--interval" && hasValue) {
            // The increment consumes the value, so args[i] in the message below is the value and
            // not the option's name.
            c.interval = positiveNumber(args[++i], kMaxInterval);
            if (!c.interval)
                return fail(Text::tr("--interval %1: a number of seconds above 0, up to %2")
                                .arg(args[i])
                                .arg(kMaxInterval));
        } else if (a == u"--speed" && hasValue) {
            // positiveNumber has no lower bound but zero: 0.0005 gets through it and is turned
            // down by the kMinSpeed test.
            const std::optional<double> s = positiveNumber(args[++i], kMaxSpeed);
            if (!s || *s < kMinSpeed)
                return fail(Text::tr("--speed %1: a factor from %2 to %3")
                                .arg(args[i])
                                .arg(kMinSpeed)
                                .arg(kMaxSpeed));
            c.speed = *s;
            // Needed because speed defaults to 1.0, so the value alone can't show whether the
            // option was given.
            speedGiven = true;
        } else if (a == u"--fare-folder" && hasValue)
            c.fareFolder = args[++i];
        else
            return fail(Text::tr("run: unknown or incomplete option \"%1\"").arg(a));
    }
    // Equal means both or neither: no interval and no timetable compares false with false, both
    // given compares true with true, and each is an error. Past this point exactly one pace is
    // set, which is why run may dereference the interval whenever timetable is false.
    if (c.interval.has_value() == c.timetable)
        return fail(Text::tr("run: give --interval SECONDS or --timetable (one of them)"));
    if (c.timetable && c.tape)
        return fail(Text::tr("run: --tape goes with --interval, not with --timetable"));
    // The folder has no flag of its own; it counts as given when it differs from the default ".".
    if (!c.timetable && (speedGiven || c.fareFolder != u"."))
        return fail(Text::tr("run: --speed and --fare-folder go with --timetable"));
    return CtlParse{c, {}};
}

} // namespace

// Expects the verb at args[0], so the caller strips the program's name. Words are matched exactly,
// including case, and the number of arguments is checked before any of them is read.
CtlParse parseCtlArguments(const QStringList& args)
{
    if (args.isEmpty())
        return fail(Text::tr("no command given"));
    const QString& verb = args.front();
    const qsizetype n = args.size();
    CtlCommand c;
    // For verbs that stand alone. Extra words are an error and not ignored, so "next 3" is refused
    // instead of quietly moving one stop.
    auto only = [&](CtlVerb v) -> CtlParse {
        if (n != 1)
            return fail(Text::tr("%1: takes no arguments").arg(verb));
        c.verb = v;
        return CtlParse{c, {}};
    };
    // For verbs with one word from a fixed list. The list serves both the check and the message,
    // where it appears as "on|off".
    auto oneOf = [&](CtlVerb v, std::initializer_list<const char*> words) -> CtlParse {
        QStringList allowed;
        for (const char* w : words)
            allowed << QLatin1String(w);
        if (n != 2 || !allowed.contains(args[1]))
            return fail(Text::tr("%1: give one of %2").arg(verb, allowed.join(QLatin1Char('|'))));
        c.verb = v;
        c.word = args[1];
        // For these two verbs the list is on and off, so a word that passed the check gives onOff
        // a value to dereference. The tape and backlight words would not, hence the condition.
        if (v == CtlVerb::Clear || v == CtlVerb::LateNight)
            c.on = *onOff(args[1]);
        return CtlParse{c, {}};
    };

    if (verb == u"--help" || verb == u"-h")
        return only(CtlVerb::Help);
    if (verb == u"--version")
        return only(CtlVerb::Version);
    if (verb == u"route") {
        if (n != 3)
            return fail(Text::tr("route: give the route and the section, as typed on the keypad"));
        // Both stay text and are not checked here, so leading zeros survive and the program
        // decides whether the entry is valid.
        c.verb = CtlVerb::Route;
        c.route = args[1];
        c.section = args[2];
        return CtlParse{c, {}};
    }
    if (verb == u"reset")
        return only(CtlVerb::Reset);
    if (verb == u"next")
        return only(CtlVerb::Next);
    if (verb == u"back")
        return only(CtlVerb::Back);
    if (verb == u"clear")
        return oneOf(CtlVerb::Clear, {"on", "off"});
    if (verb == u"late-night")
        return oneOf(CtlVerb::LateNight, {"on", "off"});
    if (verb == u"tape")
        return oneOf(CtlVerb::Tape, {"next", "back", "stop"});
    if (verb == u"backlight")
        return oneOf(CtlVerb::Backlight, {"off", "on1", "on2"});
    if (verb == u"state" || verb == u"watch") {
        c.verb = verb == u"state" ? CtlVerb::State : CtlVerb::Watch;
        // With two words the second has to be --json, so the count alone settles the flag below.
        if (n > 2 || (n == 2 && args[1] != u"--json"))
            return fail(Text::tr("%1: the only option is --json").arg(verb));
        c.json = n == 2;
        return CtlParse{c, {}};
    }
    if (verb == u"run")
        return parseRun(args);
    return fail(Text::tr("unknown command \"%1\"").arg(verb));
}

// Has no newline at the end: say adds one after an error, and main puts one between this and the
// help text.
QString ctlUsageText()
{
    return Text::tr("Usage: velodnactl route ROUTE SECTION | reset | next | back\n"
                    "  or:  velodnactl clear on|off | late-night on|off\n"
                    "  or:  velodnactl tape next|back|stop | backlight off|on1|on2\n"
                    "  or:  velodnactl state [--json] | watch [--json]\n"
                    "  or:  velodnactl run --interval SECONDS [--tape]\n"
                    "  or:  velodnactl run --timetable [--speed N] [--fare-folder DIR]\n"
                    "  or:  velodnactl --help | --version");
}

QString ctlHelpText()
{
    // The adjacent literals form one string, and that whole string is the key for its translation:
    // changing any line means the translation has to be updated too.
    return Text::tr("Drives the running fare display program over the session bus, as its console\n"
                    "does, and follows it.\n"
                    "\n"
                    "Commands:\n"
                    "  route ROUTE SECTION  type the route and the section on the keypad and reset\n"
                    "  reset                reset with the entry already on the keypad\n"
                    "  next, back           one stop forward or back\n"
                    "  clear on|off         the display clear\n"
                    "  late-night on|off    the late-night fares\n"
                    "  tape next|back|stop  the announcement tape\n"
                    "  backlight off|on1|on2\n"
                    "                       the panel's backlight\n"
                    "  state                print the route, the stop, the fares and the switches\n"
                    "  watch                print a line for each stop change and route load until\n"
                    "                       the program quits\n"
                    "  run                  step the loaded route to its last stop\n"
                    "\n"
                    "Options:\n"
                    "      --json           state and watch: print JSON (watch: one object a line)\n"
                    "      --interval SECONDS\n"
                    "                       run: one step every SECONDS, a decimal number\n"
                    "      --tape           run: step by the announcement tape, as its next button\n"
                    "                       does, so each stop is announced\n"
                    "      --timetable      run: step at the times of the route's timetable, ROUTEtt.csv\n"
                    "                       (written by hy3tool gtfs-import), from the current stop\n"
                    "      --speed N        run --timetable: N times as fast (default 1)\n"
                    "      --fare-folder DIR\n"
                    "                       run --timetable: the folder of the timetable (default:\n"
                    "                       the current folder)\n"
                    "  -h, --help           show this help and exit\n"
                    "      --version        show the version and exit\n"
                    "\n"
                    "Exit status: 0 done, 1 the program refused the call (its message is printed),\n"
                    "2 wrong arguments, 3 the program is not running, 4 no usable answer, a run\n"
                    "that could not go on, or a timetable that cannot be read.");
}

// Chooses the JSON type from each value's own type and keeps the keys as they are, so an entry
// added to the state shows up without a change here.
QJsonObject ctlStateJson(const QVariantMap& state)
{
    QJsonObject out;
    for (auto it = state.cbegin(); it != state.cend(); ++it) {
        const QVariant& v = it.value();
        switch (v.metaType().id()) {
        case QMetaType::Bool:
            out.insert(it.key(), v.toBool());
            break;
        // Integers of every width leave as plain numbers; without these cases they would reach the
        // default and become strings.
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::UChar:
            out.insert(it.key(), v.toLongLong());
            break;
        case QMetaType::Double:
            out.insert(it.key(), v.toDouble());
            break;
        // Empty cells are kept, so an element's place in the array still tells which fare cell it
        // is.
        case QMetaType::QStringList:
            out.insert(it.key(), QJsonArray::fromStringList(v.toStringList()));
            break;
        // Strings arrive here, and so does any type not listed, in whatever text form QVariant has
        // for it.
        default:
            out.insert(it.key(), v.toString());
            break;
        }
    }
    return out;
}

// Also used by run and watch for their progress lines, so it has to stay on one line. Without a
// loaded route the other keys are not looked at.
QString ctlStateLine(const QVariantMap& s)
{
    if (!s.value(QStringLiteral("routeLoaded")).toBool())
        return Text::tr("no route loaded");
    return Text::tr("route %1 section %2: stop %3 (%4/%5) %6")
        .arg(s.value(QStringLiteral("route")).toString())
        .arg(s.value(QStringLiteral("section")).toInt())
        .arg(s.value(QStringLiteral("stop")).toInt())
        .arg(s.value(QStringLiteral("stopIndex")).toInt())
        .arg(s.value(QStringLiteral("stopCount")).toInt())
        .arg(s.value(QStringLiteral("stopName")).toString());
}

// Without a route the first line says so, and the fares, switches and tape are still printed from
// whatever the map holds.
QString ctlStateText(const QVariantMap& s)
{
    auto onOffText = [&s](const char* key) {
        return s.value(QLatin1String(key)).toBool() ? Text::tr("on") : Text::tr("off");
    };
    QStringList fares;
    const QStringList cells = s.value(QStringLiteral("fares")).toStringList();
    // Numbers come from the cell's place before empty ones are skipped: cells "180", "", "210"
    // print as "1:180 3:210".
    for (qsizetype i = 0; i < cells.size(); ++i)
        if (!cells[i].isEmpty())
            fares << QStringLiteral("%1:%2").arg(i + 1).arg(cells[i]);
    QStringList lines;
    lines << ctlStateLine(s);
    lines << Text::tr("fares: %1").arg(fares.isEmpty() ? Text::tr("(none shown)") : fares.join(u' '));
    lines << Text::tr("display clear: %1, late night: %2")
                 .arg(onOffText("displayClear"), onOffText("lateNight"));
    lines << Text::tr("tape: %1 of %2")
                 .arg(s.value(QStringLiteral("tapePosition")).toInt())
                 .arg(s.value(QStringLiteral("tapeCount")).toInt());
    return lines.join(u'\n');
}

// run calls this for every row before the first step and again before each step. The stops must be
// sorted by row, because the lookup is a binary search.
std::optional<qint64> ctlTimetableStepDue(const std::vector<TimetableStop>& stops, int startRow, int row,
                                          double speed)
{
    auto find = [&stops](int r) -> const TimetableStop* {
        const auto it = std::lower_bound(stops.begin(), stops.end(), r,
                                         [](const TimetableStop& s, int v) { return s.row < v; });
        // lower_bound gives the first row not below r, so the match has to be confirmed: with rows
        // 1, 2 and 4, asking for 3 lands on 4 and yields null.
        return it != stops.end() && it->row == r ? &*it : nullptr;
    };
    const TimetableStop* start = find(startRow);
    const TimetableStop* at = find(row);
    // A row can be present and still lack a time, so both optionals are tested before use; the
    // speed test keeps the division below from meeting zero.
    if (!start || !at || !start->arrival || !at->departure || speed <= 0.0)
        return std::nullopt;
    // Arrival 28800 at the start row and departure 29100 at this one are 300 s apart, due after
    // 30000 ms at speed 10. A departure earlier than the start's arrival is clamped to 0, so the
    // step is due at once.
    const double seconds = std::max(0, *at->departure - *start->arrival);
    return qint64(std::llround(seconds * 1000.0 / speed));
}

} // namespace velodna
