// plgtool: checks ticket plug-ins (.4SP), lists what they can print and
// draws a ticket from one.
//
//   plgtool check FILE
//   plgtool info FILE
//   plgtool render FILE OUT.png [--stop NAME] [--date D] [--time T]
//                  [--route N] [--ticket N] [--row N] [--company I]
//
// check prints "ok", or "FILE:LINE: FIELD: message" for the first fault
// (LINE 0 is the file as a whole; without FIELD when the line as a whole is
// wrong). info prints the property lines the options
// dialog lists, one a line. render draws the ticket at the plug-in's size.
//
// Exit codes: 0 done, 1 the file is not a valid plug-in, 2 usage, 3 the
// picture could not be written.
#include "ToolPlatform.h"
#include "ToolText.h"
#include "common/AtomicFile.h"
#include "common/PngBytes.h"
#include "common/QuietStart.h"
#include "reslib/TicketPlugin.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <limits>

using namespace velodna;

namespace {

// Runs one command per call: the first argument picks it, and the number the chosen function
// returns becomes the process's exit code. Every command that needs the plug-in reads it through
// one loader, which prints the fault itself and hands back null, so callers only have to turn null
// into kRefused. Drawing a ticket settles its options and the output path before it reads the
// plug-in, then paints in memory, encodes, and touches the output file last. Plug-in faults go to
// stdout as the command's result, while wrong arguments and picture failures go to stderr.
enum Exit { kOk = 0, kRefused = 1, kUsage = 2, kIoError = 3 };

void say(FILE* f, const QString& text)
{
    // The converted bytes are a temporary that lives until the end of this statement, so the
    // pointer may be passed to fputs but must not be kept.
    std::fputs(text.toLocal8Bit().constData(), f);
    std::fputc('\n', f);
}

// Free functions have no tr() of their own, so this struct lends them one. The name in the macro
// is the context translations are looked up under; changing it would lose them.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(plgtool)
};

// A function rather than a constant, because tr() translates at the moment it is called and the
// translation is installed only once main runs.
QString usageText()
{
    return Text::tr("Usage: plgtool check FILE\n"
                    "  or:  plgtool info FILE\n"
                    "  or:  plgtool render FILE OUT.png [--stop NAME] [--date D] [--time T]\n"
                    "                      [--route N] [--ticket N] [--row N] [--company I]\n"
                    "  or:  plgtool [COMMAND] --help\n"
                    "  or:  plgtool --version");
}

QString overviewText()
{
    return Text::tr("Checks ticket plug-ins (.4SP), lists what they can print and draws a ticket\n"
                    "from one.\n"
                    "\n"
                    "Commands:\n"
                    "  check FILE    tell whether FILE is a valid plug-in, or where its first fault\n"
                    "                is: prints \"ok\", or \"FILE:LINE: FIELD: message\" (LINE 0 is\n"
                    "                the file as a whole; FIELD is left out when the line as a\n"
                    "                whole is wrong)\n"
                    "  info FILE     print the property lines the options dialog lists: six lines,\n"
                    "                or ten when it prints barcodes\n"
                    "  render FILE OUT.png\n"
                    "                draw one ticket at the plug-in's preview size as a PNG picture\n"
                    "\n"
                    "Options of render:\n"
                    "  --stop NAME   stop name (default empty)\n"
                    "  --date D      date text (default today, yyyy/mm/dd)\n"
                    "  --time T      time text (default now, hh:mm:ss)\n"
                    "  --route N     route number (default 0)\n"
                    "  --ticket N    ticket number (default 1)\n"
                    "  --row N       1-based row of the fare table (default 1)\n"
                    "  --company I   index into the plug-in's companies, -1 for none (default -1)\n"
                    "\n"
                    "Options:\n"
                    "  -h, --help    show this help (after a command, the command's own) and exit\n"
                    "      --version show the version and exit\n"
                    "\n"
                    "Exit status: 0 done, 1 the file is not a valid plug-in, 2 wrong arguments,\n"
                    "3 the picture could not be written.");
}

QString checkHelp()
{
    return Text::tr("Usage: plgtool check FILE\n"
                    "Reads FILE as a ticket plug-in. Prints \"ok\" and exits 0 when it is valid;\n"
                    "otherwise prints \"FILE:LINE: FIELD: message\" for the first fault and exits 1.\n"
                    "LINE 0 stands for the file as a whole; FIELD is left out when the line as a\n"
                    "whole is wrong.");
}

QString infoHelp()
{
    return Text::tr("Usage: plgtool info FILE\n"
                    "Prints the plug-in's property lines as the options dialog lists them: six\n"
                    "lines, or ten when it prints barcodes. Exits 1 when FILE is not a valid plug-in.");
}

// The defaults listed here are set separately in render, so a change to either has to be made in
// both.
QString renderHelp()
{
    return Text::tr("Usage: plgtool render FILE OUT.png [options]\n"
                    "Draws one ticket at the plug-in's preview size and writes it as PNG.\n"
                    "  --stop NAME    stop name (default empty)\n"
                    "  --date D       date text (default today, yyyy/mm/dd)\n"
                    "  --time T       time text (default now, hh:mm:ss)\n"
                    "  --route N      route number (default 0)\n"
                    "  --ticket N     ticket number (default 1)\n"
                    "  --row N        1-based row of the fare table (default 1)\n"
                    "  --company I    index into the plug-in's companies, -1 for none (default -1)\n"
                    "Exits 1 when FILE is not a valid plug-in, 3 when OUT.png cannot be written.");
}

// Returns the exit code so that a caller can print and leave in one statement.
int usage(const QString& text)
{
    say(stderr, text);
    return kUsage;
}

// Also prints the version text, which likewise goes to stdout and exits 0.
int help(const QString& text)
{
    say(stdout, text);
    return kOk;
}

// Reads the plug-in, printing the refusal in the checker's form.
const TicketPlugin* load(const QString& path, TicketPluginRead& read)
{
    // The result is stored in the caller's variant and the returned pointer points into it, so
    // that variant has to outlive the pointer and must not be assigned again while it is in use.
    read = readTicketPluginFile(path);
    if (const auto* plugin = std::get_if<TicketPlugin>(&read))
        return plugin;
    const auto& e = std::get<TicketPluginError>(read);
    if (e.field.isEmpty())
        say(stdout, QStringLiteral("%1:%2: %3").arg(path).arg(e.line).arg(e.message));
    else
        say(stdout, QStringLiteral("%1:%2: %3: %4").arg(path).arg(e.line).arg(e.field, e.message));
    return nullptr;
}

int check(const QString& path)
{
    TicketPluginRead read;
    if (!load(path, read))
        return kRefused;
    say(stdout, QStringLiteral("ok"));
    return kOk;
}

int info(const QString& path)
{
    TicketPluginRead read;
    const TicketPlugin* plugin = load(path, read);
    if (!plugin)
        return kRefused;
    for (const QString& line : plgInfoLines(plgInfoFields(plugin->info)))
        say(stdout, line);
    return kOk;
}

// Accepts decimal text from lo to hi, both included. Empty text, "0x10" and values too big for 64
// bits are refused, and out keeps its old value on refusal. With the qint16 limits, 32767 passes
// and 40000 does not.
bool number(const QString& text, qint64 lo, qint64 hi, qint64& out)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (!ok || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

// Needs at least two arguments, the plug-in and the output path; main checks the count before
// calling.
int render(const QStringList& args)
{
    const QString path = args[0];
    const QString out = args[1];
    // The clock is read once for both texts, so the date and the time cannot fall on different
    // sides of midnight.
    const QDateTime now = QDateTime::currentDateTime();
    TicketFields fields;
    fields.date = now.toString(QStringLiteral("yyyy/MM/dd"));
    fields.time = now.toString(QStringLiteral("HH:mm:ss"));
    fields.ticketNo = 1;
    fields.row = 1;
    // Options are taken as name and value pairs after the two paths. With "a.4SP o.png --row 2"
    // the pair is at 2 and 3 and the loop ends at 4; with a lone "--row" k + 1 is 3, equal to the
    // size, so the value is missing. A repeated option overwrites the earlier one.
    for (qsizetype k = 2; k < args.size(); k += 2) {
        const QString& opt = args[k];
        if (k + 1 >= args.size()) {
            say(stderr, Text::tr("plgtool: %1 needs a value").arg(opt));
            return usage(renderHelp());
        }
        const QString& value = args[k + 1];
        qint64 v = 0;
        // Turns false only when a known numeric option has a refused value. The && then fails, no
        // later name matches, and the chain ends in the final else, which uses this flag to tell
        // the two errors apart.
        bool ok = true;
        // The stop name, date and time are taken as plain text, without a check of their form.
        if (opt == u"--stop")
            fields.stopName = value;
        else if (opt == u"--date")
            fields.date = value;
        else if (opt == u"--time")
            fields.time = value;
        else if (opt == u"--route" && (ok = number(value, std::numeric_limits<qint32>::min(),
                                                   std::numeric_limits<qint32>::max(), v)))
            fields.route = qint32(v);
        else if (opt == u"--ticket" && (ok = number(value, std::numeric_limits<qint16>::min(),
                                                    std::numeric_limits<qint16>::max(), v)))
            fields.ticketNo = qint16(v);
        else if (opt == u"--row" && (ok = number(value, std::numeric_limits<qint16>::min(),
                                                 std::numeric_limits<qint16>::max(), v)))
            fields.row = qint16(v);
        else if (opt == u"--company" && (ok = number(value, -1, std::numeric_limits<qint32>::max(), v)))
            fields.companyIndex = qint32(v);
        else {
            // "--row 40000" arrives with ok false and is reported as out of range; "--rows 2"
            // arrives with ok still true and is reported as unknown.
            say(stderr, ok ? Text::tr("plgtool: unknown option %1").arg(opt)
                           : Text::tr("plgtool: %1: not a number in range: %2").arg(opt, value));
            return usage(renderHelp());
        }
    }
    // Tested before the plug-in is read, so an output path refused here exits 3 even if the
    // plug-in is invalid too.
    if (const std::optional<FileError> e = refuseNonRegular(out, PathUse::Write)) {
        say(stderr, Text::tr("%1: cannot write the picture: %2").arg(out, e->reason));
        return kIoError;
    }
    TicketPluginRead read;
    const TicketPlugin* plugin = load(path, read);
    if (!plugin)
        return kRefused;
    QImage image(plugin->info.previewWidth, plugin->info.previewHeight, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, so whatever the drawing does not cover would
    // otherwise show random colours.
    image.fill(Qt::white);
    drawTicket(*plugin, fields, &image);
    // Encoded whole first, so the file on disk is a complete PNG or the one
    // that was there before.
    const std::optional<QByteArray> png = encodePng(image);
    if (!png) {
        say(stderr, Text::tr("%1: cannot write the picture: it could not be encoded").arg(out));
        return kIoError;
    }
    if (const std::optional<FileError> e = writeFileAtomically(out, *png)) {
        say(stderr, Text::tr("%1: cannot write the picture: %2").arg(out, e->reason));
        return kIoError;
    }
    return kOk;
}

} // namespace

int main(int argc, char** argv)
{
    // Drawing needs fonts, not a screen: without a reachable display the
    // tool still works.
    installQuietMessageFilter();
    // Qt loads its platform plug-in while QGuiApplication is being constructed, so the choice has
    // to come before that line.
    chooseToolPlatform();
    QGuiApplication app(argc, argv);
    // Has to come before the first usage or help text is built, or that text would stay
    // untranslated.
    installCommandLineTranslation(app);
    // Qt has already taken out the options it handles itself, and mid(1) drops the program name,
    // so args[0] is the command.
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return usage(usageText());
    const QString& cmd = args[0];
    // Looks at every argument, so help wins even where the word stands as a value: "render a.4SP
    // o.png --stop -h" shows the help and draws nothing.
    const bool wantsHelp = args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"));
    if (cmd == u"--help" || cmd == u"-h")
        return help(usageText() + QStringLiteral("\n") + overviewText());
    // With further arguments this does not match, and the call ends in the usage text with exit
    // code 2.
    if (cmd == u"--version" && args.size() == 1)
        return help(toolVersionText("plgtool"));
    // The count includes the command itself, so 2 means exactly one file.
    if (cmd == u"check")
        return wantsHelp ? help(checkHelp()) : args.size() == 2 ? check(args[1]) : usage(checkHelp());
    if (cmd == u"info")
        return wantsHelp ? help(infoHelp()) : args.size() == 2 ? info(args[1]) : usage(infoHelp());
    // At least 3 means the command and both paths are there; mid(1) drops the command, so render
    // finds the plug-in at index 0.
    if (cmd == u"render")
        return wantsHelp ? help(renderHelp()) : args.size() >= 3 ? render(args.mid(1)) : usage(renderHelp());
    // An unknown command ends here even when --help follows it, and exits 2.
    return usage(usageText());
}
