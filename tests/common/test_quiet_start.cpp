// The start-up message filter and the installed-copy detection.
#include "common/AppInfo.h"
#include "common/QuietStart.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velodna;

namespace {

TEST(QuietStart, DropsOnlyTheKnownHarmlessMessages)
{
    struct Case {
        QtMsgType type;
        const char* text;
        bool harmless;
    };
    const Case cases[] = {
        {QtWarningMsg, "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'", true},
        // Qt's other runtime-folder warnings name a real fault of the folder.
        {QtWarningMsg, "QStandardPaths: wrong permissions on runtime directory /tmp/r, 0755 instead of 0700",
         false},
        {QtCriticalMsg, "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'", false},
        {QtWarningMsg, "No sound device could be opened, so sounds and speech will not be heard (x).", false},
        {QtWarningMsg, "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isHarmlessStartupMessage(c.type, QString::fromUtf8(c.text)), c.harmless) << c.text;
}

TEST(InstalledCopy, IsRecognisedByItsDemoBesideTheExecutable)
{
    QTemporaryDir root;
    const QDir dir(root.path());
    ASSERT_TRUE(dir.mkpath(QStringLiteral("usr/bin")));
    ASSERT_TRUE(dir.mkpath(QStringLiteral("usr/share/velodna")));
    const QString bin = dir.filePath(QStringLiteral("usr/bin"));
    const QString relative = QStringLiteral("../share/velodna");

    // A share/velodna folder without the demo is not an installation.
    EXPECT_TRUE(installedDataFolderFor(bin, relative).isEmpty());
    ASSERT_TRUE(dir.mkpath(QStringLiteral("usr/share/velodna/demo")));
    EXPECT_EQ(installedDataFolderFor(bin, relative), dir.filePath(QStringLiteral("usr/share/velodna")));
    // A build tree: nothing at that place.
    ASSERT_TRUE(dir.mkpath(QStringLiteral("src/build")));
    EXPECT_TRUE(installedDataFolderFor(dir.filePath(QStringLiteral("src/build")), relative).isEmpty());
    EXPECT_TRUE(installedDataFolderFor(QString(), relative).isEmpty());
}

} // namespace
