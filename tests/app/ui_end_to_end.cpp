// Drives the real windows the way an operator does: keypad, reset, stepping.
#include "app/Application.h"
#include "common/Clock.h"
#include "console/ui/frmCtl.h"
#include "options/ui/frmOption.h"
#include "options/ui/mdlIniIo.h"
#include "panel/ui/Form1.h"
#include "panel/ui/Z_Degit.h"
#include "sound/AudioModule.h"
#include "sound/MediaBackend.h"
#include "stopname/ui/ChimeiCtl_B.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QListWidget>
#include <QTest>
#include <QtEndian>
#include "console/test_fare_fixtures.h"

#include "common/StartInFolder.h"

#include <gtest/gtest.h>

using namespace velodna;

namespace {

void put16(QByteArray& b, int v) { b += fixtures::le16(v); }

// Three stops; the fare for ticket i at stop k is 100 * k + i.
QByteArray threeStopRoute()
{
    // The file is a stop count, then for each stop the name's length, the name, a number and 150
    // fares. Stop 2 gets 201 and 202, then 148 times -1.
    QByteArray b;
    put16(b, 3);
    const QByteArray names[3] = {QByteArray("\x89\x77\x91\x4f"), QByteArray("\x8e\x73\x96\xf0\x8f\x8a\x91\x4f"),
                                 QByteArray("\x8f\x49\x93\x5f")}; // 駅前, 市役所前, 終点
    for (int k = 1; k <= 3; ++k) {
        // The length counts bytes, not characters: the second name has four characters but is
        // written as 8.
        put16(b, names[k - 1].size());
        b.append(names[k - 1]);
        put16(b, k);
        for (int i = 1; i <= 150; ++i)
            put16(b, i <= k ? 100 * k + i : -1);
    }
    return b;
}

// Runs each test on a freshly started application with one route file in a temporary folder. The
// order of the members matters: start needs dir, and clock refers into start.
struct EndToEnd : ::testing::Test {
    QTemporaryDir dir;
    // A first start: no settings file, whatever lies beside the test.
    velodna::testing::StartInFolder start{dir.path()};
    ManualClock& clock = start.clock;
    std::unique_ptr<Application> app;
    QStringList messages;

    void SetUp() override
    {
        // The sound module where the build put it, as the program finds it
        // beside itself.
        if (!audioModuleFolders().contains(QStringLiteral(VELODNA_AUDIO_MODULE_DIR)))
            audioModuleFolders().prepend(QStringLiteral(VELODNA_AUDIO_MODULE_DIR));
        // The name is the route number the tests key in, 1 then 2.
        QFile f(dir.filePath(QStringLiteral("12.hy3")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(threeStopRoute());
        f.close();
        app = std::make_unique<Application>();
        app->start();
        // Refusals are collected in a list, so a test can count and read them.
        app->console()->showMessage = [this](const QString& m) { messages << m; };
        OptionSet o = app->options()->options();
        // Both folder options point at the temporary folder, where the route file was just
        // written.
        o.Text2[0] = dir.path();
        o.Text2[1] = dir.path();
        app->options()->setOptions(o);
    }
    // Ends the application while the other members still live. messages is declared after app and
    // would otherwise be destroyed first, though the showMessage hook still refers to it.
    void TearDown() override { app.reset(); }

    void click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(12, 12)); }
    QVariant cell(int i) const { return app->panel()->Degit(i)->Value(); }
};

} // namespace

TEST_F(EndToEnd, KeypadResetShowsTheFirstStopAndStepsThroughTheRoute)
{
    frmCtl* c = app->console();
    // Key 10 starts the route number and key 11 the section; the digit keys have their own digit
    // as index.
    click(c->CommandButton1[10]); // 系統
    click(c->CommandButton1[1]);
    click(c->CommandButton1[2]);
    click(c->CommandButton1[11]); // 区間
    click(c->CommandButton1[1]);
    EXPECT_EQ(c->Label2[0]->text(), QStringLiteral("12"));
    EXPECT_EQ(c->Label2[2]->text(), QStringLiteral("1"));
    // Stepping stays disabled until a reset has loaded the route.
    EXPECT_FALSE(c->Command2[1]->isEnabled());

    // Only the difference counts, as the clock may already have been waited on during start-up.
    const qint64 before = clock.totalWaitedMs();
    click(c->Command1[1]); // リセット
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(clock.totalWaitedMs() - before, 3000); // the lamp test
    EXPECT_TRUE(c->Command2[1]->isEnabled());
    // Section 1 starts at stop 1: ticket 1 costs 100 * 1 + 1 = 101, and ticket 2 is beyond the
    // stop number, so it holds -1.
    EXPECT_EQ(cell(1).toInt(), 101);
    EXPECT_EQ(cell(2).toInt(), -1);
    EXPECT_EQ(app->panel()->ChimeiCtl()->currentText(), QStringLiteral("駅前"));

    click(c->Command2[1]); // データ送り
    EXPECT_EQ(cell(1).toInt(), 201);
    EXPECT_EQ(cell(2).toInt(), 202);
    EXPECT_EQ(app->panel()->ChimeiCtl()->currentText(), QStringLiteral("市役所前"));
    click(c->Command2[1]);
    // The first step led to stop 2 and the second to stop 3. This third one must change nothing,
    // so CurrentStop, which counts from 0, stays at 2.
    click(c->Command2[1]); // already at the last stop
    EXPECT_EQ(cell(3).toInt(), 303);
    EXPECT_EQ(c->state().CurrentStop, 2);
    click(c->Command2[0]); // データ戻し
    EXPECT_EQ(cell(3).toInt(), -1);
}

TEST_F(EndToEnd, DisplayClearBlanksAndRestoresTheSameStop)
{
    frmCtl* c = app->console();
    for (int k : {10, 1, 2, 11, 1})
        click(c->CommandButton1[k]);
    click(c->Command1[1]);
    click(c->Command2[1]);
    click(c->Check1); // 表示消去 on
    // A blanked cell reads as empty text, unlike the -1 of a ticket without a fare.
    EXPECT_EQ(cell(1).toString(), QString());
    EXPECT_FALSE(c->Frame1[1]->isEnabled());
    EXPECT_FALSE(c->Command2[1]->isEnabled());
    EXPECT_EQ(app->panel()->ChimeiCtl()->currentText(), QString());
    click(c->Check1); // off again
    // 201 belongs to stop 2, reached before blanking; a restart of the route would show 101.
    EXPECT_EQ(cell(1).toInt(), 201);
    EXPECT_TRUE(c->Frame1[1]->isEnabled());
    EXPECT_EQ(app->panel()->ChimeiCtl()->currentText(), QStringLiteral("市役所前"));
}

TEST_F(EndToEnd, RefusedFilesShowTheirMessageAndKeepThePanel)
{
    frmCtl* c = app->console();
    // The first case asks for route 99, which has no file. The second asks for section 3 of route
    // 12, refused although the file has three stops.
    struct Case {
        std::vector<int> keys;
        const char* messageStart;
    } cases[] = {
        {{10, 9, 9, 11, 1}, "指定した系統のデータがありません..."},
        {{10, 1, 2, 11, 3}, "指定した区間はデータの数よりも多いです..."},
    };
    for (const Case& k : cases) {
        // Emptied for each case, so that the count of 1 below covers this reset alone.
        messages.clear();
        for (int key : k.keys)
            click(c->CommandButton1[key]);
        click(c->Command1[1]);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(QString::fromUtf8(k.messageStart))) << messages[0].toStdString();
        EXPECT_FALSE(c->Command2[1]->isEnabled());
    }
    // The refused entry is kept: these are the numbers keyed in the last case.
    EXPECT_EQ(c->state().RouteText, QStringLiteral("12"));
    EXPECT_EQ(c->state().SectionNo, 3);
}

TEST_F(EndToEnd, TheOptionsSoundsAreDecodedAheadOnceThePanelIsShownAndOnApply)
{
    const QString sounds = QStringLiteral(VELODNA_SOURCE_DIR "/data/demo/sounds/");
    const QString keySound = sounds + QStringLiteral("doorchime.mid");
    const QString other = sounds + QStringLiteral("fanfare.mp3");
    OptionSet o = app->options()->options();
    o.txtSelectSound[1] = keySound;
    app->options()->setOptions(o);
    app->SetProp();
    // Decoding finishes some time after SetProp returns, so the test runs the event loop until the
    // sound is ready, for 10 seconds at most.
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->media()->prepared(keySound); }, 10000));

    o.txtSelectSound[1] = other;
    app->options()->setOptions(o);
    app->SetProp();
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->media()->prepared(other); }, 10000));
    // Applying another sound also drops the one it replaced.
    EXPECT_FALSE(app->media()->prepared(keySound));
}

// The list panel's digit lists, which the first frame does not draw, are
// made once the panel has been shown.
TEST_F(EndToEnd, TheDigitListsAreMadeOnceThePanelIsShown)
{
    frmCtl* c = app->console();
    // Waits on one list only; the List3 entries must exist by the same moment, as they are checked
    // without a further wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return c->List2[0] != nullptr; }, 10000));
    for (QListWidget* list : c->List3)
        ASSERT_NE(list, nullptr);
    // isVisibleTo asks whether the list would show along with the console, whether or not the
    // console is on screen.
    EXPECT_TRUE(c->List3[2]->isVisibleTo(c));
}
