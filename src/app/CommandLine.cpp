/*
 * Turns the program's arguments into one CommandLine value that says what to do: run normally,
 * export a picture or a video, show help or the version, or report an error. Nothing is printed or
 * ended here; the caller gets the action and its text. parseCommandLine registers the options,
 * settles help, version and clashing switches, then fills the picture request itself or hands over
 * to parseVideoRequest. Each check that fails returns at once through refused, so only the first
 * problem is reported. runsWithoutWindows is a separate scan of the raw arguments that needs no
 * parser.
 */
#include "app/CommandLine.h"

#include "common/AppInfo.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

#include <optional>

#include <cstring>

namespace velodna {

namespace {

// The command line's texts, in the language the locale asks for.
struct Text {
    // The macro gives Text a tr() whose translation context is "CommandLine". Installed
    // translations are looked up under that name, so changing it leaves these texts untranslated.
    Q_DECLARE_TR_FUNCTIONS(CommandLine)
};

// Keeps a value to plain digits before it is stored or converted. toInt alone would also take a
// sign or surrounding blanks, such as "+5". The length limit counts characters, so leading zeros
// count too: "000123" fails a limit of 5.
bool allDigits(const QString& text, int maxLength)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return !text.isEmpty() && text.size() <= maxLength && digits.match(text).hasMatch();
}

// Builds a new result instead of changing the caller's, so a half-filled request never leaves the
// parser together with an error.
CommandLine refused(const QString& why)
{
    CommandLine c;
    c.action = CommandLine::Action::Error;
    c.text = why;
    return c;
}

// A whole number within [low, high], or none.
std::optional<int> numberIn(const QString& text, int low, int high)
{
    bool ok = false;
    // Four digits always fit an int, so toInt cannot overflow. When the text is not all digits
    // toInt is never called and ok stays false, which is what rejects it; the 0 alone would not if
    // low were 0 or less.
    const int n = allDigits(text, 4) ? text.toInt(&ok) : 0;
    if (!ok || n < low || n > high)
        return std::nullopt;
    return n;
}

// Builds the video request once --export-video is known to be set. The options passed in are those
// parseCommandLine also uses for the picture export; the video-only ones are looked up by name, so
// those strings must match the names registered there.
CommandLine parseVideoRequest(const QCommandLineParser& parser, const QCommandLineOption& exportVideo,
                              const QCommandLineOption& route, const QCommandLineOption& section,
                              const QCommandLineOption& stop, const QCommandLineOption& fareFolder)
{
    CommandLine c;
    c.action = CommandLine::Action::ExportVideo;
    // A reference into c, so filling r fills the result that is returned at the end.
    VideoExportRequest& r = c.video;
    r.outputFile = parser.value(exportVideo);
    if (r.outputFile.isEmpty())
        return refused(Text::tr("--export-video needs a file name."));
    // Refused and not ignored, because a video takes a range of stops and a lone --stop would
    // otherwise have no effect without a word.
    if (parser.isSet(stop))
        return refused(Text::tr("--stop goes with --export-png; a video takes --stops A-B."));
    if (!parser.isSet(route))
        return refused(Text::tr("--export-video needs --route."));
    // The route stays text, so leading zeros survive: "007" is passed on as "007", not 7.
    r.route = parser.value(route);
    if (!allDigits(r.route, 5))
        return refused(Text::tr("Route '%1' is not a number of 1 to 5 digits.").arg(r.route));
    if (parser.isSet(section)) {
        r.section = parser.value(section);
        if (!allDigits(r.section, 3))
            return refused(Text::tr("Section '%1' is not a number of 1 to 3 digits.").arg(r.section));
    }
    if (parser.isSet(QStringLiteral("stops"))) {
        const QString text = parser.value(QStringLiteral("stops"));
        // The second number is optional: "3-7" gives stops 3 to 7, and "4" gives 4 to 4. Five
        // digits at most keep both conversions within an int.
        static const QRegularExpression range(QStringLiteral("^([0-9]{1,5})(?:-([0-9]{1,5}))?$"));
        const QRegularExpressionMatch m = range.match(text);
        r.firstStop = m.hasMatch() ? m.captured(1).toInt() : 0;
        r.lastStop = m.hasMatch() ? (m.captured(2).isEmpty() ? r.firstStop : m.captured(2).toInt()) : 0;
        // Text that did not match left both stops at 0, so this one test refuses it along with
        // "0-3" and the reversed "7-3".
        if (r.firstStop < 1 || r.lastStop < r.firstStop)
            return refused(Text::tr("Stops '%1' are not A-B with 1 <= A <= B.").arg(text));
    }
    if (parser.isSet(QStringLiteral("fps"))) {
        const QString text = parser.value(QStringLiteral("fps"));
        const std::optional<int> n = numberIn(text, 1, 120);
        if (!n)
            return refused(Text::tr("Frame rate '%1' is not a number from 1 to 120.").arg(text));
        r.fps = *n;
    }
    if (parser.isSet(QStringLiteral("scale"))) {
        const QString text = parser.value(QStringLiteral("scale"));
        const std::optional<int> n = numberIn(text, 1, 8);
        if (!n)
            return refused(Text::tr("Scale '%1' is not a whole number from 1 to 8.").arg(text));
        r.scale = *n;
    }
    if (parser.isSet(QStringLiteral("dwell"))) {
        const QString text = parser.value(QStringLiteral("dwell"));
        static const QRegularExpression seconds(QStringLiteral("^[0-9]{1,3}(?:\\.[0-9]{1,3})?$"));
        // The pattern wants a digit on both sides of the point, so "2.5" passes while ".5" and
        // "5." do not. Those become -1, which lies outside the accepted range; 0 itself is a valid
        // dwell.
        const double s = seconds.match(text).hasMatch() ? text.toDouble() : -1;
        if (s < 0 || s > 600)
            return refused(Text::tr("Dwell '%1' is not a number of seconds from 0 to 600.").arg(text));
        // Adding 0.5 before the cut to int rounds to the nearest millisecond, so a product that
        // lands just under a whole number is not one short. "2.5" gives 2500, and the limit of 600
        // gives 600000.
        r.dwellMs = int(s * 1000 + 0.5);
    }
    r.tape = parser.isSet(QStringLiteral("tape"));
    if (parser.isSet(QStringLiteral("codec"))) {
        // The comparison is case-sensitive: "H264" is refused.
        const QString name = parser.value(QStringLiteral("codec"));
        if (name == QLatin1String("h264"))
            r.codec = VideoCodec::H264Aac;
        else if (name == QLatin1String("vp9"))
            r.codec = VideoCodec::Vp9Opus;
        else
            return refused(Text::tr("Codec '%1' is not h264 or vp9.").arg(name));
    }
    if (parser.isSet(fareFolder)) {
        r.fareFolder = parser.value(fareFolder);
        // Recorded apart from the text, so that a folder given as an empty value still differs
        // from no option at all.
        r.fareFolderGiven = true;
    }
    return c;
}

} // namespace

// The order of the checks matters: parser errors come first, then help, version, stray arguments
// and the choice of export. A bare program name passes them all and gives the default action, Run.
CommandLine parseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        Text::tr("Fare display simulator. Without options it starts its windows.\n"
                 "With --export-png it loads one route as a reset on the console does, steps to\n"
                 "the stop asked for, writes the panel as a PNG and ends without showing a window.\n"
                 "With --export-video it renders a run of the route, stop by stop with its sounds\n"
                 "(and with --tape its announcements), into a video file, without a window.\n"
                 "Exit status: 0 written, %1 route, stop or file refused, %2 bad command line.")
            .arg(kExitExportFailed)
            .arg(kExitUsage));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  Text::tr("Shows this help and ends."));
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                                     Text::tr("Shows the version and ends."));
    const QCommandLineOption exportPng(QStringLiteral("export-png"),
                                       Text::tr("Writes the panel as a PNG to <file> and ends."),
                                       Text::tr("file"));
    const QCommandLineOption route(QStringLiteral("route"),
                                   Text::tr("Route number, 1 to 5 digits as on the keypad."),
                                   Text::tr("number"));
    const QCommandLineOption section(QStringLiteral("section"),
                                     Text::tr("Section number, 1 to 3 digits (default 1)."),
                                     Text::tr("number"));
    const QCommandLineOption stop(QStringLiteral("stop"),
                                  Text::tr("The stop to show, counted from the section's first "
                                           "stop as 1 (default 1)."),
                                  Text::tr("number"));
    const QCommandLineOption fareFolder(QStringLiteral("fare-folder"),
                                        Text::tr("Folder of the fare files (default: the one in "
                                                 "the options)."),
                                        Text::tr("folder"));
    const QCommandLineOption exportVideo(
        QStringLiteral("export-video"),
        Text::tr("Renders a run of the route into the video <file> and ends."), Text::tr("file"));
    const QCommandLineOption stops(QStringLiteral("stops"),
                                   Text::tr("With --export-video: the stops shown, A-B counted as --stop "
                                            "counts (default: all of the section)."),
                                   Text::tr("A-B"));
    const QCommandLineOption fps(QStringLiteral("fps"),
                                 Text::tr("With --export-video: frames a second, 1 to 120 (default 30)."),
                                 Text::tr("number"));
    const QCommandLineOption scale(
        QStringLiteral("scale"),
        Text::tr("With --export-video: the panel magnified 1 to 8 times (default 1)."), Text::tr("number"));
    const QCommandLineOption dwell(QStringLiteral("dwell"),
                                   Text::tr("With --export-video: the time each stop is shown, 0 to 600 "
                                            "seconds (default 5)."),
                                   Text::tr("seconds"));
    const QCommandLineOption tape(QStringLiteral("tape"),
                                  Text::tr("With --export-video: speaks each stop's announcements and steps "
                                           "by the tape, as the tape's forward button does."));
    const QCommandLineOption codec(
        QStringLiteral("codec"),
        Text::tr("With --export-video: h264 (H.264 and AAC in MP4, the default) or "
                 "vp9 (VP9 and Opus in WebM)."),
        Text::tr("name"));
    // The parser must know all options before parse, which reports an unregistered switch as an
    // error.
    parser.addOptions({help, version, exportPng, exportVideo, route, section, stop, stops, fps, scale, dwell,
                       tape, codec, fareFolder});

    // parse only reports failure, whereas process would print and end the program itself. An
    // unknown switch or a missing value is therefore refused even when --help is also present.
    if (!parser.parse(arguments))
        return refused(parser.errorText());
    // Help is answered before the remaining checks, so "--help" with a stray argument or an
    // incomplete export still shows the help. It also wins over --version.
    if (parser.isSet(help)) {
        CommandLine c;
        c.action = CommandLine::Action::Help;
        c.text = parser.helpText();
        return c;
    }
    if (parser.isSet(version)) {
        CommandLine c;
        c.action = CommandLine::Action::Version;
        c.text = QStringLiteral("%1 %2.%3.%4\n")
                     .arg(QString::fromLatin1(kAppTitle))
                     .arg(VELODNA_VERSION_MAJOR)
                     .arg(VELODNA_VERSION_MINOR)
                     .arg(VELODNA_VERSION_PATCH);
        return c;
    }
    if (!parser.positionalArguments().isEmpty())
        return refused(Text::tr("Unexpected argument '%1'.").arg(parser.positionalArguments().first()));
    if (parser.isSet(exportPng) && parser.isSet(exportVideo))
        return refused(Text::tr("--export-png and --export-video cannot go together."));
    // Pointers to the options above, shared by the two paths that must refuse them: no export at
    // all, and the picture export. A new video-only option belongs here too, or those paths would
    // silently ignore it.
    const std::initializer_list<const QCommandLineOption*> videoOnly{&stops, &fps,  &scale,
                                                                     &dwell, &tape, &codec};
    // Safe to branch on the video switch alone only because the test above has ruled out both
    // exports together.
    if (parser.isSet(exportVideo))
        return parseVideoRequest(parser, exportVideo, route, section, stop, fareFolder);
    // With no export chosen, an option that only serves one is refused, so a line such as "--route
    // 12" does not start the windows with the route dropped.
    if (!parser.isSet(exportPng)) {
        for (const QCommandLineOption* o : {&route, &section, &stop, &fareFolder})
            if (parser.isSet(*o))
                return refused(Text::tr("--%1 goes with --export-png.").arg(o->names().first()));
        for (const QCommandLineOption* o : videoOnly)
            if (parser.isSet(*o))
                return refused(Text::tr("--%1 goes with --export-video.").arg(o->names().first()));
        // A default CommandLine has the action Run, the ordinary start.
        return {};
    }
    for (const QCommandLineOption* o : videoOnly)
        if (parser.isSet(*o))
            return refused(Text::tr("--%1 goes with --export-video.").arg(o->names().first()));

    CommandLine c;
    c.action = CommandLine::Action::Export;
    PanelExportRequest& r = c.request;
    r.outputFile = parser.value(exportPng);
    if (r.outputFile.isEmpty())
        return refused(Text::tr("--export-png needs a file name."));
    if (!parser.isSet(route))
        return refused(Text::tr("--export-png needs --route."));
    r.route = parser.value(route);
    if (!allDigits(r.route, 5))
        return refused(Text::tr("Route '%1' is not a number of 1 to 5 digits.").arg(r.route));
    if (parser.isSet(section)) {
        r.section = parser.value(section);
        if (!allDigits(r.section, 3))
            return refused(Text::tr("Section '%1' is not a number of 1 to 3 digits.").arg(r.section));
    }
    if (parser.isSet(stop)) {
        const QString text = parser.value(stop);
        bool ok = false;
        // Text that is not 1 to 5 digits leaves ok false and is refused below. Five digits can
        // exceed the upper bound, so "40000" converts but then fails the range test. Without
        // --stop the request keeps its default of 1.
        r.stop = allDigits(text, 5) ? text.toInt(&ok) : 0;
        if (!ok || r.stop < 1 || r.stop > 32767)
            return refused(Text::tr("Stop '%1' is not a number from 1 up.").arg(text));
    }
    if (parser.isSet(fareFolder)) {
        r.fareFolder = parser.value(fareFolder);
        r.fareFolderGiven = true;
    }
    return c;
}

// Uses only the C strings handed to main, so it can be asked before any application object exists.
// Its list must name every switch registered in parseCommandLine; one left out would not be
// recognised here when it stands alone.
bool runsWithoutWindows(int argc, char** argv)
{
    // Starts at 1 to pass over the program name.
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // Any of our own switches: even a line refused for a missing partner
        // is refused without a display.
        for (const char* name : {"--export-png", "--export-video", "--route", "--section", "--stop",
                                 "--stops", "--fps", "--scale", "--dwell", "--tape", "--codec",
                                 "--fare-folder", "--help", "-h", "--version", "-v"}) {
            const size_t n = std::strlen(name);
            // The character after the name must end the argument or be "=", so "--stop" matches
            // "--stop" and "--stop=3" but not "--stopper". "--stops" is found through its own
            // entry. strncmp having matched n characters, a[n] is still within the string or its
            // terminator.
            if (std::strncmp(a, name, n) == 0 && (a[n] == '\0' || a[n] == '='))
                return true;
        }
    }
    return false;
}

} // namespace velodna
