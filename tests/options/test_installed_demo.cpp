// The first-run options of an installed copy name the demo's own files.
#include "options/InstalledDemo.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace velodna;

namespace {

const QString kDemo = QStringLiteral(VELODNA_SOURCE_DIR "/data/demo");

TEST(InstalledDemo, NamesFilesThatTheDemoHas)
{
    const OptionSet o = withInstalledDemo(OptionSet{}, kDemo);
    // Each folder must hold both the fare file and the tape file of route 12, so either entry of
    // Text2 can serve for either file.
    for (const QString& folder : o.Text2) {
        EXPECT_TRUE(QFileInfo(folder).isAbsolute()) << qPrintable(folder);
        EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("12.hy3")))) << qPrintable(folder);
        EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("12tp.csv"))))
            << qPrintable(folder);
    }
    // Empty entries are passed over, so the sounds are counted. Without the count a list of empty
    // names would pass.
    int sounds = 0;
    for (const QString& sound : o.txtSelectSound) {
        if (sound.isEmpty())
            continue;
        ++sounds;
        EXPECT_TRUE(QFileInfo(sound).isAbsolute() && QFileInfo(sound).isFile()) << qPrintable(sound);
    }
    EXPECT_GT(sounds, 0);
    EXPECT_TRUE(QFileInfo(o.txtSeiriPlgDir).isFile()) << qPrintable(o.txtSeiriPlgDir);
}

TEST(InstalledDemo, LeavesTheRestAndAnEmptyFolderAlone)
{
    OptionSet base;
    // Both values differ from the defaults, so a function that started from a fresh OptionSet
    // would be caught.
    base.Combo2 = 3;
    base.Label10 = QStringLiteral("2026/04/01");
    const OptionSet o = withInstalledDemo(base, kDemo);
    EXPECT_EQ(o.Combo2, 3);
    EXPECT_EQ(o.Label10, base.Label10);
    // With no demo folder the options come back equal in full, paths included.
    EXPECT_EQ(withInstalledDemo(base, QString()), base);
}

} // namespace
