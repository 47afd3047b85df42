// The command line's picture of the panel: its switches, the real program
// run on the demo route, and the folders it cannot write to.
#include "app/Application.h"
#include "app/CommandLine.h"
#include "common/Clock.h"
#include "common/Unprivileged.h"
#include "console/ui/frmCtl.h"
#include "options/ui/frmOption.h"
#include "options/ui/mdlIniIo.h"
#include "panel/ui/Form1.h"
#include "panel/ui/PanelImage.h"
#include "stopname/ui/ChimeiCtl_B.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>

#include "common/StartInFolder.h"

#include <gtest/gtest.h>

using namespace velodna;

namespace {

// The source folder is fixed when the tests are built, so the demo data is found from whatever
// folder a test runs in.
const QString kDemo = QStringLiteral(VELODNA_SOURCE_DIR "/data/demo");

QStringList args(std::initializer_list<const char*> list)
{
    // The program's name comes first, as it does in the arguments a real program receives.
    QStringList a{QStringLiteral("VelodnaDar4")};
    for (const char* s : list)
        a << QString::fromUtf8(s);
    return a;
}

TEST(CommandLineSwitches, ReadAnExportRequestOrRefuseTheLine)
{
    using A = CommandLine::Action;
    // refusalMentions is looked at only for a line that must be refused. It is a piece the refusal
    // has to contain, so that the user learns which part of the line was wrong.
    struct Case {
        QStringList line;
        A action;
        const char* refusalMentions;
    };
    // Each refused line is wrong in one thing only, so the refusal can have no other cause. Stop 0
    // is looked for with its quotes, because a bare 0 could be found inside some other number in
    // the text.
    const Case cases[] = {
        {args({}), A::Run, ""},
        {args({"--help"}), A::Help, ""},
        {args({"--version"}), A::Version, ""},
        {args({"--export-png", "a.png", "--route", "012"}), A::Export, ""},
        {args({"--export-png", "a.png"}), A::Error, "--route"},
        {args({"--route", "12"}), A::Error, "--export-png"},
        {args({"--export-png", "", "--route", "12"}), A::Error, "file"},
        {args({"--export-png", "a.png", "--route", "123456"}), A::Error, "123456"},
        {args({"--export-png", "a.png", "--route", "1a"}), A::Error, "1a"},
        {args({"--export-png", "a.png", "--route", "12", "--section", "1000"}), A::Error, "1000"},
        {args({"--export-png", "a.png", "--route", "12", "--stop", "0"}), A::Error, "'0'"},
        {args({"--export-png", "a.png", "--route", "12", "--stop", "-2"}), A::Error, "-2"},
        {args({"--export-png", "a.png", "--route", "12", "extra"}), A::Error, "extra"},
        {args({"--bogus"}), A::Error, "bogus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.join(QLatin1Char(' ')).toStdString());
        const CommandLine parsed = parseCommandLine(c.line);
        EXPECT_EQ(parsed.action, c.action) << parsed.text.toStdString();
        if (c.action == A::Error) {
            EXPECT_TRUE(parsed.text.contains(QString::fromUtf8(c.refusalMentions))) << parsed.text.toStdString();
        }
    }

    // Route and section stay text as typed, so "012" keeps its zero. The stop becomes a number.
    const CommandLine full = parseCommandLine(args(
        {"--export-png", "out.png", "--route", "012", "--section", "2", "--stop", "5", "--fare-folder", "/f"}));
    ASSERT_EQ(full.action, A::Export);
    EXPECT_EQ(full.request.outputFile, QStringLiteral("out.png"));
    EXPECT_EQ(full.request.route, QStringLiteral("012"));
    EXPECT_EQ(full.request.section, QStringLiteral("2"));
    EXPECT_EQ(full.request.stop, 5);
    EXPECT_TRUE(full.request.fareFolderGiven);
    EXPECT_EQ(full.request.fareFolder, QStringLiteral("/f"));
    // Without its switch the stop is 1 and the section is empty. Whether a fare folder was given
    // is told by a flag of its own, not by an empty name.
    const CommandLine defaults = parseCommandLine(args({"--export-png", "out.png", "--route", "12"}));
    EXPECT_EQ(defaults.request.stop, 1);
    EXPECT_TRUE(defaults.request.section.isEmpty());
    EXPECT_FALSE(defaults.request.fareFolderGiven);
}

// The real program copied into a folder of its own, where the test writes
// the settings file it reads.
struct ExportRun : ::testing::Test {
    QTemporaryDir dir;
    QString exe;
    velodna::testing::StartInFolder start{dir.path()};
    // Time in the test's own process moves only when a test advances this clock.
    ManualClock& clock = start.clock;

    void SetUp() override
    {
        exe = dir.filePath(QStringLiteral("VelodnaDar4"));
        // The copy keeps the file's permissions, so it can be run.
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELODNA_EXE), exe));
        // Gives the settings written by this process the name VelodnaDar4.in4, the file the copied
        // program reads.
        iniEnvironment().baseName = QStringLiteral("VelodnaDar4");
    }

    // status is the program's exit code, or -1 when it crashed, so a crash cannot pass for success
    // or for one of the refusals.
    struct Outcome {
        int status;
        QString err;
    };
    Outcome run(const QStringList& arguments)
    {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(exe, arguments);
        EXPECT_TRUE(p.waitForFinished(60000));
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardError())};
    }
};

// The same state is reached in two ways. First the test works the console as a user would and
// draws the panel, then the real program gets there from its switches and the saved settings. The
// two pictures must agree in every pixel.
TEST_F(ExportRun, WritesWhatThePanelShowsAfterResetAndStepsWithTheUsersColours)
{
    // Outlives the block below, at whose end the Application is gone, before the real program is
    // started.
    QImage reference;
    {
        Application app;
        app.start();
        QStringList messages;
        // Messages are gathered here, and the check after the steps demands that there were none.
        // A refused route or step would otherwise surface only as a puzzling difference between
        // the pictures.
        app.console()->showMessage = [&messages](const QString& m) { messages << m; };
        // The user's own colours and fare folder, saved as at an exit.
        OptionSet o = app.options()->options();
        o.Text2[0] = kDemo;
        o.Command8 = {0x00301010, 0x00503030, 0x0040FF40};
        o.Command9 = {0x00101030, 0x0080FFFF};
        o.Command5[0] = 0x0000C0FF;
        app.options()->setOptions(o);
        app.SetProp();
        // Must come after the options are set. The first run below passes no fare folder, so it
        // finds the demo data only through this file, and the colours as well.
        SaveIni(*app.panel(), *app.options(), linkConsole(*app.console()));
        ASSERT_TRUE(QFile::exists(dir.filePath(QStringLiteral("VelodnaDar4.in4"))));

        // Route 12, section 1, reset, then data forward seven times: stop 8,
        // whose long name scrolls.
        frmCtl* c = app.console();
        c->Label2[0]->setText(QStringLiteral("12"));
        c->Label2[2]->setText(QStringLiteral("1"));
        c->Command1_Click(1);
        for (int k = 1; k < 8; ++k)
            c->Command2_Click(1);
        ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
        // The state counts stops from 0 and the command line from 1: seven steps on from the reset
        // give 7 here, which is --stop 8 below.
        ASSERT_EQ(c->state().CurrentStop, 7);
        // The picture shows a scrolling name once its head reaches the top.
        ChimeiCtl_B* strip = app.panel()->ChimeiCtl();
        ASSERT_TRUE(strip->isScrolling());
        // Each turn moves the clock on by 10 and lets the strip follow. The loop ends as soon as
        // its top is at 0 or above the edge, the position in which the exported picture shows it
        // too.
        while (strip->stripTop() > 0) {
            clock.advance(10);
            strip->tick();
        }
        reference = renderPanelImage(*app.panel());
    }

    const QString out = dir.filePath(QStringLiteral("stop8.png"));
    const Outcome r = run({QStringLiteral("--export-png"), out, QStringLiteral("--route"), QStringLiteral("12"),
                           QStringLiteral("--section"), QStringLiteral("1"), QStringLiteral("--stop"),
                           QStringLiteral("8")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    QImage exported(out);
    ASSERT_FALSE(exported.isNull());
    // QImage's comparison also looks at the pixel format, and a PNG may load in another one than
    // the panel was drawn in. Both sides are therefore brought to RGB32.
    exported = exported.convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(exported.size(), QSize(Form1::kClientWidth, Form1::kClientHeight));
    EXPECT_TRUE(exported == reference.convertToFormat(QImage::Format_RGB32));

    // A stop other than the one shown gives another picture.
    const Outcome first = run({QStringLiteral("--export-png"), out, QStringLiteral("--route"),
                               QStringLiteral("12"), QStringLiteral("--fare-folder"), kDemo});
    // This run names no stop and so gets stop 1. It writes over the same file, while the stop 8
    // picture is still held in memory for the comparison.
    ASSERT_EQ(first.status, 0) << first.err.toStdString();
    EXPECT_FALSE(QImage(out).convertToFormat(QImage::Format_RGB32) == exported);
}

TEST_F(ExportRun, RefusalsExplainThemselvesAndWriteNothing)
{
    const QString out = dir.filePath(QStringLiteral("out.png"));
    struct Case {
        QStringList extra;
        QString output;
        int status;
        const char* mentions;
    };
    // The first four lines are well formed and fail only when carried out, so they end with
    // kExitExportFailed. Section 300, for instance, passes the parser, which refuses 1000, but the
    // demo route has no such section. The last is refused as a line and ends with kExitUsage.
    const Case cases[] = {
        {{QStringLiteral("--route"), QStringLiteral("99")}, out, kExitExportFailed, "Route 99"},
        {{QStringLiteral("--route"), QStringLiteral("12"), QStringLiteral("--stop"), QStringLiteral("999")},
         out, kExitExportFailed, "Stop 999"},
        {{QStringLiteral("--route"), QStringLiteral("12"), QStringLiteral("--section"), QStringLiteral("300")},
         out, kExitExportFailed, "section 300"},
        {{QStringLiteral("--route"), QStringLiteral("12")}, dir.filePath(QStringLiteral("no/such/folder/out.png")),
         kExitExportFailed, "Cannot write"},
        {{QStringLiteral("--route"), QStringLiteral("x")}, out, kExitUsage, "Route 'x'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra.join(QLatin1Char(' ')).toStdString());
        const Outcome r =
            run(QStringList{QStringLiteral("--export-png"), c.output, QStringLiteral("--fare-folder"), kDemo} +
                c.extra);
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.mentions))) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(c.output));
    }
    // Only the program's copy may be left in the folder. A refused export must not leave a
    // settings file behind any more than a picture.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("VelodnaDar4")});
}

// Writes to a folder without write permission, once over an existing picture and once to a new
// name. Both must give a reason, and the old picture must stay as it was.
TEST(PanelPng, AFolderThatCannotBeWrittenKeepsWhatItHad)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString old = folder + QStringLiteral("/panel.png");
    {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old picture");
    }
    // Only the folder is closed; panel.png itself stays writable. Overwriting it in place would
    // therefore get through and lose the old picture, so the test holds only if writing needs a
    // new entry in the folder.
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                  QFileDevice::ReadOther | QFileDevice::ExeOther));
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    // Root is not bound by folder permissions, and the writes would succeed. The checks are joined
    // into one result for the helper to judge.
    velodna::testing::expectWithoutRoot(dir.path(), [&] {
        // An empty optional means the picture was written; otherwise it holds the reason.
        const std::optional<QString> failure = writePanelPng(image, old);
        const std::optional<QString> fresh = writePanelPng(image, folder + QStringLiteral("/new.png"));
        QFile f(old);
        // Hidden files are listed too, so a temporary file left behind by a failed write would be
        // found.
        return failure && !failure->isEmpty() && fresh && f.open(QIODevice::ReadOnly) &&
               f.readAll() == "old picture" &&
               QDir(folder).entryList(QDir::Files | QDir::Hidden) == QStringList{QStringLiteral("panel.png")};
    });
    // Without write permission the folder's content could not be deleted, and the temporary folder
    // would stay on the disk.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace
