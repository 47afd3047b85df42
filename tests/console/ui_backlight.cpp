// The backlight buttons on the console: which picture goes behind the panel,
// what a bad user picture reports, and the label colour of each state.
#include "common/Colour.h"
#include "common/PanelCells.h"
#include "console/ui/frmCtl.h"
#include "options/ui/frmOption.h"
#include "panel/ui/Form1.h"
#include "sound/SoundPlayer.h"

#include "common/TestFiles.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace velodna;

namespace {

using velodna::testing::solid;
// Test pictures have the size of the panel's client area, so picture() can be compared with them
// pixel for pixel.
const QSize kPanel{Form1::kClientWidth, Form1::kClientHeight};

// The console receives pointers to the panel, the options and the sound player. It is declared
// after them, so it is destroyed before them.
struct Backlight : ::testing::Test {
    QTemporaryDir dir;
    RecordingSoundPlayer sound;
    Form1 panel;
    frmOption options;
    std::unique_ptr<frmCtl> console;
    std::vector<std::pair<QString, QString>> criticals;
    // Three different values, so a label coloured for the wrong state is noticed.
    const std::array<Colour, 3> labelColours{0x00112233, 0x00445566, 0x00778899};

    void SetUp() override
    {
        // The built-in pictures become three shades of red, 10, 20 and 30, to be told apart from
        // one another and from the user files.
        for (int i = 0; i < 3; ++i)
            panel.imgRes(i) = solid(kPanel, qRgb(10 * (i + 1), 0, 0));
        console = std::make_unique<frmCtl>(&panel, &options, &sound);
        // Collects the reports instead of opening a modal box, which would hold up the test.
        console->showCritical = [this](const QString& title, const QString& text) {
            criticals.emplace_back(title, text);
        };
    }

    // Every state picks its user file (user0.bmp .. user2.bmp in dir); the
    // automatic switch decides whether that counts.
    void setUserPanels(bool automatic)
    {
        OptionSet o = options.options();
        // The first two flags are opposites and carry the automatic switch; the other six are the
        // same in both modes.
        o.Option3 = {automatic, !automatic, true, false, false, true, true, false};
        for (int i = 0; i < 3; ++i)
            o.txtSelectPanel[size_t(i)] = dir.filePath(QStringLiteral("user%1.bmp").arg(i));
        o.Command5 = labelColours;
        options.setOptions(o);
    }
    void writeUserFile(int i, const QByteArray& bytes)
    {
        QFile f(dir.filePath(QStringLiteral("user%1.bmp").arg(i)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QColor labelColour(int k) const { return panel.lblSeiriNum(k)->palette().color(QPalette::WindowText); }
    void expectLabels(Colour c) const
    {
        // The first and the last fare label stand for the whole range.
        for (int k : {1, kFareCellCount})
            EXPECT_EQ(labelColour(k), colourFromBgr(c)) << "label " << k;
    }
};

// BMP keeps the pixels of these solid pictures exactly, so the loaded picture can be compared for
// equality.
QByteArray bmp(const QImage& img)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "BMP");
    return bytes;
}

} // namespace

TEST_F(Backlight, On1UserFileByContent)
{
    const QImage user = solid(kPanel, qRgb(0, 200, 0));
    const struct {
        const char* name;
        std::optional<QByteArray> bytes; // none: the file was deleted
        bool shown;
        QString message;
    } cases[] = {
        {"deleted file", std::nullopt, false, QString()},
        {"text file", QByteArray("not a picture\r\n"), false,
         QStringLiteral("エラーです。\r\n\r\nエラーコード：481　指定した画像の内容が不正です。この部分では扱"
                        "えません。")},
        {"picture", bmp(user), true, QString()},
    };
    setUserPanels(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's file is removed first, or the deleted-file case would depend on its
        // place in the table.
        QFile::remove(dir.filePath(QStringLiteral("user1.bmp")));
        if (c.bytes)
            writeUserFile(1, *c.bytes);
        // A colour no other picture here has, and black labels, make it visible whether the click
        // changed each of them.
        const QImage previous = solid(kPanel, qRgb(1, 2, 3));
        panel.setPicture(previous);
        panel.setLabelColour(0x00000000);
        criticals.clear();

        // From the second case on this button is already lit, so the click also shows that a
        // repeated press reads the file again.
        console->Option4[1]->click();

        EXPECT_TRUE(console->Option4[1]->isChecked());
        // A file that cannot be used leaves the picture that was there; the built-in one does not
        // step in. A deleted file does so silently, bad content with one message.
        EXPECT_EQ(panel.picture(), c.shown ? user : previous);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(criticals.empty());
        } else {
            ASSERT_EQ(criticals.size(), 1u);
            EXPECT_EQ(criticals[0].first, QStringLiteral("エラー"));
            EXPECT_EQ(criticals[0].second, c.message);
        }
        // The label colour follows the state even when its picture failed.
        expectLabels(labelColours[1]);
    }
}

TEST_F(Backlight, AutomaticAssignmentShowsTheBuiltInPictures)
{
    setUserPanels(true);
    // Valid blue user files lie ready for each state, so showing the red built-in ones proves that
    // they were passed over.
    for (int i = 0; i < 3; ++i)
        writeUserFile(i, bmp(solid(kPanel, qRgb(0, 0, 50 * (i + 1)))));
    for (int i : {1, 2, 0}) {
        SCOPED_TRACE(i);
        console->Option4[size_t(i)]->click();
        EXPECT_EQ(panel.picture(), panel.imgRes(i));
        expectLabels(labelColours[size_t(i)]);
    }
    EXPECT_TRUE(criticals.empty());
}

// A failing picture says so once per click, also when the box's own modal
// loop runs the timers and events queued behind the click.
TEST_F(Backlight, FailingPictureShowsOneRealBoxPerClick)
{
    setUserPanels(false);
    writeUserFile(2, QByteArray("not a picture\r\n"));
    int boxes = 0;
    console->showCritical = [this, &boxes](const QString& title, const QString& text) {
        ++boxes;
        // The timer fires inside the box's own event loop. It repeats, so a box not yet visible at
        // one tick is closed at a later one, and it ends with this hook.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                    box->accept();
        });
        closer.start(20);
        QMessageBox::critical(console.get(), title, text);
    };
    // The second case relies on the first having left button 2 lit.
    const struct {
        const char* name;
        bool alreadyLit;
    } cases[] = {{"lighting the button", false}, {"pressing the lit button again", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.alreadyLit)
            console->Option4[0]->click();
        // Reset after the preparing click, so that only the press under test is counted.
        boxes = 0;
        console->Option4[2]->click();
        EXPECT_TRUE(console->Option4[2]->isChecked());
        EXPECT_EQ(boxes, 1);
    }
}
