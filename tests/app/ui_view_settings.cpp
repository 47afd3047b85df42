// The panel's full screen kept across runs in our own INI file beside the
// settings file.
#include "app/Application.h"
#include "app/ViewSettings.h"
#include "common/Clock.h"
#include "console/ui/frmCtl.h"
#include "options/ui/mdlIniIo.h"
#include "panel/ui/Form1.h"
#include "panel/ui/FullScreen.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>

#include "common/StartInFolder.h"

#include <gtest/gtest.h>

using namespace velodna;

namespace {

// Each test gets a temporary folder that stands in for the program's own. Members are built in
// order and destroyed in reverse, so the environment is put back before the folder is deleted.
struct ViewAcrossRuns : ::testing::Test {
    QTemporaryDir dir;
    velodna::testing::StartInFolder start{dir.path()};

    // The environment was saved when start was built, before this runs, so its destructor also
    // undoes this base name.
    void SetUp() override { iniEnvironment().baseName = QStringLiteral("VelodnaDar4"); }
    QString iniPath() const { return dir.filePath(QStringLiteral("VelodnaDar4.ini")); }
};

TEST_F(ViewAcrossRuns, FullScreenAtExitIsFullScreenAtStartWithTheWindowsPlaceKept)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    {
        // The block ends the first run before the second Application is built, so the state can
        // only pass between them through the files.
        Application app;
        app.start();
        EXPECT_FALSE(app.fullScreen()->isActive());
        // Moved before entering full screen, so that (40, 30) is the place in the window that the
        // second run must give back.
        app.panel()->move(40, 30);
        ASSERT_TRUE(app.fullScreen()->enter());
        // Shut down while still full screen: the panel has left it by the next check, yet the file
        // must say it was on.
        app.console()->shutdown();
        EXPECT_FALSE(app.fullScreen()->isActive());
    }
    ASSERT_TRUE(QFile::exists(dir.filePath(QStringLiteral("VelodnaDar4.in4"))));
    const ViewSettings saved = readViewSettings(iniPath());
    EXPECT_TRUE(saved.fullScreen);
    EXPECT_EQ(saved.screenName, screen->name());

    Application again;
    again.start();
    ASSERT_TRUE(again.fullScreen()->isActive());
    EXPECT_EQ(again.fullScreen()->screen(), screen);
    // The settings file holds the panel's place in its window, not the
    // full-screen window's.
    again.fullScreen()->leave();
    EXPECT_EQ(again.panel()->pos(), QPoint(40, 30));
}

TEST_F(ViewAcrossRuns, ARunNeverFullScreenWritesNoFileOfOurs)
{
    Application app;
    app.start();
    app.console()->shutdown();
    // Shows that shutdown did save, so the missing INI file below is not just a run that wrote
    // nothing.
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("VelodnaDar4.in4"))));
    EXPECT_FALSE(QFile::exists(iniPath()));
}

TEST(ViewSettingsFile, AMissingOrDamagedFileGivesTheDefaults)
{
    QTemporaryDir dir;
    EXPECT_FALSE(readViewSettings(dir.filePath(QStringLiteral("none.ini"))).fullScreen);
    const QString damaged = dir.filePath(QStringLiteral("damaged.ini"));
    QFile f(damaged);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The length is given because the first byte is a null, which would otherwise end the text at
    // once.
    f.write("\x00\xff[panel\nfullScreen=maybe\n", 26);
    f.close();
    EXPECT_FALSE(readViewSettings(damaged).fullScreen);
    EXPECT_FALSE(readViewSettings(dir.path()).fullScreen); // a folder, not a file
}

TEST(ViewSettingsFile, AnyScreenNameReadsBackAsWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sub/VelodnaDar4.ini")); // its folder is made
    // Separators, outer spaces, quotes, a backslash, non-Latin text and an empty name. The control
    // character is followed by F0, hex digits that a loosely read escape could swallow.
    const QString names[] = {
        QStringLiteral("HDMI-1"),
        QStringLiteral("DP-1, DP-2"),
        QStringLiteral(" leading=and;trailing "),
        QStringLiteral("quote\" back\\slash"),
        QStringLiteral("画面 1"),
        QStringLiteral("tab\there") + QChar(1) + QStringLiteral("F0"),
        QString(),
    };
    for (const QString& name : names) {
        // Every round writes over the same file, so a name left from the round before would fail
        // the comparison.
        ASSERT_EQ(writeViewSettings(path, {true, name}), std::nullopt);
        const ViewSettings back = readViewSettings(path);
        EXPECT_TRUE(back.fullScreen);
        EXPECT_EQ(back.screenName, name) << name.toStdString();
    }
    // The file held true until now, so reading false shows that it was replaced.
    ASSERT_EQ(writeViewSettings(path, {false, QString()}), std::nullopt);
    EXPECT_FALSE(readViewSettings(path).fullScreen);
}

} // namespace
