// The panel's right-click menu and its "画像として保存...".
#include "panel/ui/Form1.h"
#include "panel/ui/FullScreen.h"
#include "panel/ui/PanelArt.h"
#include "panel/ui/PanelImage.h"
#include "panel/ui/Z_Degit.h"

#include <QAction>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velodna;

namespace {

// Members are built in the order they stand and destroyed in reverse, so the panel exists before
// the full-screen window and the menu take its address, and outlives them both.
struct PanelPicture : ::testing::Test {
    Form1 panel;
    PanelFullScreen full{&panel};
    PanelMenu menu{&panel, &full};
    QTemporaryDir dir;
    QStringList failures;

    void SetUp() override
    {
        // Failures are collected as text instead of being shown, so no message box waits for a
        // click and a test can count the messages.
        menu.showFailure = [this](QWidget*, const QString& text) { failures << text; };
        panel.Degit(1)->setValue(QVariant::fromValue<qint16>(180));
    }
    void answer(const QString& path)
    {
        // The path is captured by value because the menu asks for it only later, when answer() has
        // returned.
        menu.askPath = [path](QWidget*, const QString&) { return path; };
    }
};

TEST_F(PanelPicture, TheMenuOffersFullScreenThenSavingThenTheVideo)
{
    EXPECT_EQ(panel.contextMenuPolicy(), Qt::ActionsContextMenu);
    const QList<QAction*> actions = panel.actions();
    // This check has to stop the test, since a shorter list would be indexed past its end below.
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("全画面表示"));
    EXPECT_EQ(actions[0]->shortcut(), QKeySequence(PanelFullScreen::kToggleKey));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("画像として保存..."));
    EXPECT_EQ(actions[2]->text(), QStringLiteral("動画に書き出す..."));
}

TEST_F(PanelPicture, SavesThePanelPixelForPixel)
{
    // The expected picture is taken before the save, so the file is held against the panel as it
    // stood then.
    const QImage expected = renderPanelImage(panel);
    ASSERT_EQ(expected.size(), QSize(Form1::kClientWidth, Form1::kClientHeight));
    // The cell's lit value is in the picture, not only the background.
    EXPECT_FALSE(expected.copy(QRect(panel_layout::cellPos(1), panel.Degit(1)->size())) ==
                 panel.picture().copy(QRect(panel_layout::cellPos(1), panel.Degit(1)->size())).convertToFormat(
                     QImage::Format_RGB32));
    const QString path = dir.filePath(QStringLiteral("panel.png"));
    answer(path);
    menu.saveImageAction()->trigger();
    EXPECT_TRUE(failures.isEmpty());
    // PNG keeps pixels exactly, so equality can be asked for. QImages of different formats never
    // compare equal, hence the conversion.
    EXPECT_TRUE(QImage(path).convertToFormat(QImage::Format_RGB32) == expected);
}

TEST_F(PanelPicture, CancelWritesNothingAndAFailureSaysWhere)
{
    answer(QString());
    menu.saveImage();
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    EXPECT_TRUE(failures.isEmpty());

    // The folder "gone" is never created, so the file cannot be written. The last check also shows
    // that the failed save leaves no new folder behind.
    const QString missing = dir.filePath(QStringLiteral("gone/panel.png"));
    answer(missing);
    menu.saveImage();
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].startsWith(QStringLiteral("画像を保存できませんでした。")));
    EXPECT_TRUE(failures[0].contains(QDir::toNativeSeparators(missing)));
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

} // namespace
