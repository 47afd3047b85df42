// hy3tool: fare files to and from CSV, and a checker for fare files.
//
//   hy3tool csv2hy3 in.csv out.hy3
//   hy3tool hy3tocsv in.hy3 out.csv
//   hy3tool check file.hy3
//
// Exit codes: 0 done (check: no findings), 1 the input has errors and nothing
// was written, 2 usage, 3 a file could not be read or written, 4 check found
// warnings only.
#include "console/FareCsv.h"
#include "console/FareFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <cstdio>

using namespace velodna;

namespace {

enum Exit { kOk = 0, kInputErrors = 1, kUsage = 2, kIoError = 3, kWarningsOnly = 4 };

// Far above any real fare file or its CSV (301 stops with the longest names),
// so a wrong argument cannot make the tool swallow a disk image.
constexpr qint64 kMaxInputBytes = 64 * 1024 * 1024;

void say(FILE* f, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), f);
    std::fputc('\n', f);
}

bool readInput(const QString& path, QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        say(stderr, QStringLiteral("%1: cannot open: %2").arg(path, f.errorString()));
        return false;
    }
    if (f.size() > kMaxInputBytes) {
        say(stderr, QStringLiteral("%1: %2 bytes is far too large for fare data").arg(path).arg(f.size()));
        return false;
    }
    bytes = f.read(kMaxInputBytes + 1);
    if (f.error() != QFileDevice::NoError || bytes.size() > kMaxInputBytes) {
        say(stderr, QStringLiteral("%1: cannot read: %2").arg(path, f.errorString()));
        return false;
    }
    return true;
}

// Temporary file in the target folder, renamed over the target only when
// everything was written: a failed run leaves any earlier output intact.
bool writeOutput(const QString& path, const QByteArray& bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        say(stderr, QStringLiteral("%1: cannot write: %2").arg(path, f.errorString()));
        return false;
    }
    return true;
}

void printFareIssues(const QString& path, const std::vector<FareFileIssue>& issues)
{
    for (const FareFileIssue& i : issues) {
        const QString kind =
            i.severity == FareFileIssue::Error ? QStringLiteral("error") : QStringLiteral("warning");
        // Record numbers are part of the message itself.
        say(stderr, QStringLiteral("%1: offset %2: %3: %4").arg(path).arg(i.offset).arg(kind, i.message));
    }
}

void printCsvIssues(const QString& path, const std::vector<FareCsvIssue>& issues)
{
    for (const FareCsvIssue& i : issues) {
        const QString kind =
            i.severity == FareCsvIssue::Error ? QStringLiteral("error") : QStringLiteral("warning");
        if (i.line > 0)
            say(stderr, QStringLiteral("%1:%2: %3: %4").arg(path).arg(i.line).arg(kind, i.message));
        else
            say(stderr, QStringLiteral("%1: %2: %3").arg(path, kind, i.message));
    }
}

int csvToHy3(const QString& in, const QString& out)
{
    QByteArray bytes;
    if (!readInput(in, bytes))
        return kIoError;
    const FareCsvParse parsed = parseFareCsv(bytes);
    printCsvIssues(in, parsed.issues);
    if (parsed.hasErrors()) {
        say(stderr, QStringLiteral("%1: not written").arg(out));
        return kInputErrors;
    }
    const FareFileEncode enc = encodeFareFile(parsed.records);
    if (!enc.error.isEmpty()) {
        say(stderr, QStringLiteral("%1: %2").arg(in, enc.error));
        return kInputErrors;
    }
    if (!writeOutput(out, enc.bytes))
        return kIoError;
    say(stdout,
        QStringLiteral("%1: %2 stop(s), %3 bytes").arg(out).arg(parsed.records.size()).arg(enc.bytes.size()));
    return kOk;
}

int hy3ToCsv(const QString& in, const QString& out)
{
    QByteArray bytes;
    if (!readInput(in, bytes))
        return kIoError;
    const DecodedFareFile decoded = decodeFareFile(bytes);
    printFareIssues(in, decoded.issues);
    if (decoded.hasErrors()) {
        say(stderr, QStringLiteral("%1: not written").arg(out));
        return kInputErrors;
    }
    if (!writeOutput(out, writeFareCsv(decoded.records)))
        return kIoError;
    say(stdout, QStringLiteral("%1: %2 stop(s)").arg(out).arg(decoded.records.size()));
    return kOk;
}

int check(const QString& path)
{
    QByteArray bytes;
    if (!readInput(path, bytes))
        return kIoError;
    const DecodedFareFile decoded = decodeFareFile(bytes);
    const std::vector<FareFileIssue> issues = checkFareFile(decoded);
    printFareIssues(path, issues);
    say(stdout, QStringLiteral("%1: %2 bytes, count %3, %4 complete record(s)")
                    .arg(path)
                    .arg(bytes.size())
                    .arg(decoded.hasCount ? QString::number(decoded.count) : QStringLiteral("missing"))
                    .arg(decoded.records.size()));
    if (decoded.hasErrors())
        return kInputErrors;
    return issues.empty() ? kOk : kWarningsOnly;
}

const char kUsageText[] = "usage: hy3tool csv2hy3 in.csv out.hy3\n"
                          "       hy3tool hy3tocsv in.hy3 out.csv\n"
                          "       hy3tool check file.hy3\n"
                          "       hy3tool --help";

const char kHelpText[] = "Converts fare files (.hy3) to and from CSV, and checks fare files.\n"
                         "\n"
                         "  csv2hy3 in.csv out.hy3   write the fare file for a CSV fare table; nothing is\n"
                         "                           written when the CSV has errors\n"
                         "  hy3tocsv in.hy3 out.csv  write a fare file as a CSV fare table\n"
                         "  check file.hy3           read a fare file and list what is wrong or doubtful\n"
                         "  --help, -h               show this help\n"
                         "\n"
                         "Exit status: 0 done (check: no findings), 1 the input has errors and nothing\n"
                         "was written, 2 wrong arguments, 3 a file could not be read or written,\n"
                         "4 check found warnings only.";

int usage()
{
    say(stderr, QString::fromUtf8(kUsageText));
    return kUsage;
}

int help()
{
    say(stdout, QString::fromUtf8(kUsageText) + QStringLiteral("\n\n") + QString::fromUtf8(kHelpText));
    return kOk;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 2 && (args[1] == u"--help" || args[1] == u"-h"))
        return help();
    if (args.size() == 4 && args[1] == u"csv2hy3")
        return csvToHy3(args[2], args[3]);
    if (args.size() == 4 && args[1] == u"hy3tocsv")
        return hy3ToCsv(args[2], args[3]);
    if (args.size() == 3 && args[1] == u"check")
        return check(args[2]);
    return usage();
}
