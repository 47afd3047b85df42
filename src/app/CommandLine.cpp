#include "app/CommandLine.h"

#include "common/AppInfo.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

#include <cstring>

namespace velodna {

namespace {

// The command line's texts, in the language the locale asks for.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(CommandLine)
};

bool allDigits(const QString& text, int maxLength)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return !text.isEmpty() && text.size() <= maxLength && digits.match(text).hasMatch();
}

CommandLine refused(const QString& why)
{
    CommandLine c;
    c.action = CommandLine::Action::Error;
    c.text = why;
    return c;
}

} // namespace

CommandLine parseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        Text::tr("Fare display simulator. Without options it starts its windows.\n"
                 "With --export-png it loads one route as a reset on the console does, steps to\n"
                 "the stop asked for, writes the panel as a PNG and ends without showing a window.\n"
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
    parser.addOptions({help, version, exportPng, route, section, stop, fareFolder});

    if (!parser.parse(arguments))
        return refused(parser.errorText());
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
    if (!parser.isSet(exportPng)) {
        for (const QCommandLineOption* o : {&route, &section, &stop, &fareFolder})
            if (parser.isSet(*o))
                return refused(Text::tr("--%1 goes with --export-png.").arg(o->names().first()));
        return {};
    }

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

bool runsWithoutWindows(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // Any of our own switches: even a line refused for a missing partner
        // is refused without a display.
        for (const char* name : {"--export-png", "--route", "--section", "--stop", "--fare-folder", "--help",
                                 "-h", "--version", "-v"}) {
            const size_t n = std::strlen(name);
            if (std::strncmp(a, name, n) == 0 && (a[n] == '\0' || a[n] == '='))
                return true;
        }
    }
    return false;
}

} // namespace velodna
