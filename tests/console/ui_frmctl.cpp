// The console on its own: what each control sends to the sound channels and
// the panel, with a recording sound player and a scripted voice engine.
#include "common/Clock.h"
#include "console/ui/frmCtl.h"
#include "options/ui/frmOption.h"
#include "panel/ui/Form1.h"
#include "panel/ui/Z_Degit.h"
#include "sound/AnnouncementTape.h"
#include "sound/SoundPlayer.h"
#include "stopname/ui/ChimeiCtl_B.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include "console/test_fare_fixtures.h"

#include <gtest/gtest.h>

using namespace velodna;

namespace {

void put16(QByteArray& b, int v) { b += fixtures::le16(v); }

// count stops named "S1".."Sn"; fare for ticket i at stop k is 10 * k + i,
// data column 71 holds the step-sound choice k.
QByteArray route(int count, int fareScale = 10)
{
    QByteArray b;
    put16(b, count);
    for (int k = 1; k <= count; ++k) {
        const QByteArray name = "S" + QByteArray::number(k);
        put16(b, name.size());
        b.append(name);
        put16(b, k);
        for (int i = 1; i <= 150; ++i)
            put16(b, i == 71 ? k : fareScale * k + i);
    }
    return b;
}

class ScriptedVoice final : public VoiceEngine {
public:
    bool create() override { return true; }
    void speak(const QString& text) override { spoken << text; }
    void stop() override {}
    qint32 status() const override { return 0; }
    void release() override {}
    QStringList spoken;
};

struct Console : ::testing::Test {
    ManualClock clock;
    QTemporaryDir dir;
    RecordingSoundPlayer sound;
    Form1 panel;
    frmOption options;
    std::unique_ptr<frmCtl> console;
    std::unique_ptr<AnnouncementTape> tape;
    ScriptedVoice* voice = nullptr;
    QStringList messages;

    void SetUp() override
    {
        setClock(&clock);
        write(QStringLiteral("7.hy3"), route(10));
        write(QStringLiteral("0.hy3"), route(4));
        write(QStringLiteral("9.hy3"), route(3, 10000));
        console = std::make_unique<frmCtl>(&panel, &options, &sound);
        auto engine = std::make_unique<ScriptedVoice>();
        voice = engine.get();
        tape = std::make_unique<AnnouncementTape>(
            sound, [this]() -> const OptionSet& { return options.options(); }, *console, std::move(engine));
        console->setTape(tape.get());
        console->Form_Load();
        console->showMessage = [this](const QString& m) { messages << m; };
        OptionSet o = options.options();
        o.Text2 = {dir.path(), dir.path()};
        o.txtSelectSound[0] = QStringLiteral("route.wav");
        o.txtSelectSound[1] = QStringLiteral("key.wav");
        o.txtSelectSound[7] = QStringLiteral("step.wav");
        options.setOptions(o);
    }
    void TearDown() override
    {
        tape.reset();
        console.reset();
        setClock(nullptr);
    }

    void write(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    void keys(std::initializer_list<int> ks)
    {
        for (int k : ks)
            console->CommandButton1[k]->click();
    }
    std::vector<QString> played(const char* channel) const
    {
        std::vector<QString> out;
        for (const auto& c : sound.calls)
            if (c.channel == QLatin1String(channel))
                out.push_back(c.path);
        return out;
    }
    QVariant cell(int i) const { return panel.Degit(i)->Value(); }
};

} // namespace

TEST_F(Console, KeypadLimitsDigitsAndEveryKeyClicks)
{
    keys({1, 2, 3, 4}); // section display until 系統 is pressed
    EXPECT_EQ(console->Label2[2]->text(), QStringLiteral("123"));
    keys({10, 1, 2, 3, 4, 5, 6});
    EXPECT_EQ(console->Label2[0]->text(), QStringLiteral("12345"));
    EXPECT_EQ(played("S1").size(), 11u);
    for (const QString& p : played("S1"))
        EXPECT_EQ(p, QStringLiteral("key.wav"));
    keys({11}); // 区間 empties only the section display
    EXPECT_EQ(console->Label2[0]->text(), QStringLiteral("12345"));
    EXPECT_EQ(console->Label2[2]->text(), QString());
}

TEST_F(Console, ListPanelWithoutSelectionsReadsRouteZeroSectionOne)
{
    console->Command1[0]->click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(console->state().RouteText, QString());
    EXPECT_EQ(console->state().SectionNo, 1);
    EXPECT_EQ(console->state().StopCount, 4);
    EXPECT_EQ(played("S1").back(), QStringLiteral("route.wav"));

    console->List2[4]->setCurrentRow(7);
    console->List3[2]->setCurrentRow(2);
    console->Command1[0]->click();
    EXPECT_EQ(console->state().RouteText, QStringLiteral("7"));
    EXPECT_EQ(console->state().SectionNo, 2);
    EXPECT_EQ(cell(1).toInt(), 0); // below the section: left at the reset's 0
    EXPECT_EQ(cell(2).toInt(), 22);
}

TEST_F(Console, PanelDoubleClickSendsThePanelBehind)
{
    console->Frame1_DblClick(1);
    EXPECT_EQ(console->state().PanelChoice, 1);
    console->Frame1_DblClick(0);
    EXPECT_EQ(console->state().PanelChoice, 0);
}

TEST_F(Console, StepsPlayTheStepSoundAndIgnoreTheEnds)
{
    keys({10, 7, 11, 9});
    console->Command1[1]->click();
    ASSERT_TRUE(messages.isEmpty());
    EXPECT_EQ(console->state().CurrentStop, 8);
    console->Command2[1]->click();
    console->Command2[1]->click(); // at the last stop: nothing at all
    EXPECT_EQ(played("S2").size(), 1u);
    EXPECT_EQ(cell(9).toInt(), 109);
    EXPECT_EQ(panel.ChimeiCtl()->currentText(), QStringLiteral("S10"));

    OptionSet o = options.options();
    o.Option2 = {false, true, true, false}; // by data column 71, where row k holds k
    o.Combo1 = 70;
    o.txtSelectSound[10] = QStringLiteral("three.wav");
    o.Option6 = {true, false};
    options.setOptions(o);
    for (int i = 0; i < 6; ++i)
        console->Command2[0]->click(); // rows 9..4: only row 3 would sound
    EXPECT_EQ(played("S2").size(), 1u);
    console->Command2[0]->click(); // onto row 3
    ASSERT_EQ(played("S2").size(), 2u);
    EXPECT_EQ(played("S2").back(), QStringLiteral("three.wav"));
    EXPECT_EQ(sound.calls.back().synchronous, -1);
}

TEST_F(Console, LateNightOverflowIsReportedAtResetWithoutWrappedCells)
{
    console->Check2->setChecked(true);
    keys({10, 9, 11, 1});
    console->Command1[1]->click(); // row 1: 10000 + i doubles to at most 20140, which fits
    EXPECT_TRUE(messages.isEmpty());
    console->Command2[1]->click(); // 20000 + i doubles to 40002: beyond 16 bits
    ASSERT_EQ(messages.size(), 1);
    for (int i = 1; i <= 70; ++i)
        EXPECT_EQ(cell(i), QVariant(QStringLiteral(" "))) << i; // blank, never a wrapped value
    EXPECT_EQ(panel.ChimeiCtl()->currentText(), QStringLiteral("S2")); // the stop itself is shown

    // The first update after a reset fails the same way, with the reset's
    // plain message.
    messages.clear();
    keys({11, 2});
    console->Command1[1]->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("40004"))) << messages[0].toStdString();
    EXPECT_EQ(cell(1).toInt(), 0); // below the section: the reset's 0
    for (int i = 2; i <= 70; ++i)
        EXPECT_EQ(cell(i), QVariant(QStringLiteral(" "))) << i;
}

TEST_F(Console, DisplayClearLocksTheConsoleAndTheClock)
{
    keys({10, 7, 11, 1});
    console->Command1[1]->click();
    console->Check1->click();
    EXPECT_FALSE(console->Frame6->isEnabled());
    EXPECT_FALSE(console->grpZ_Tape->isEnabled());
    EXPECT_FALSE(panel.Timer1()->isActive());
    EXPECT_EQ(panel.TimeDegit(0)->Value().toString(), QString());
    console->Check1->click();
    EXPECT_TRUE(console->grpZ_Tape->isEnabled()); // the voice engine is there
    EXPECT_FALSE(panel.Timer1()->isActive());     // the clock cells are hidden
    EXPECT_EQ(cell(1).toInt(), 11);
}

TEST_F(Console, TapeStepsTheFaresWhenItsEntryAsks)
{
    QFile f(dir.filePath(QStringLiteral("7tp.csv")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\"\x8e\x9f\x82\xcd\x81\x41S2\x82\xc5\x82\xb7\",1,0\r\n\"\x94\xad\x8e\xd4\x82\xb5\x82\xdc\x82\xb7\",2,0\r\n");
    f.close();
    keys({10, 7, 11, 1});
    console->Command1[1]->click();
    EXPECT_TRUE(console->cmdTapeNext->isEnabled());
    console->cmdTapeNext->click(); // flag 1: the fares move along
    EXPECT_EQ(console->state().CurrentStop, 1);
    ASSERT_EQ(voice->spoken.size(), 1);
    EXPECT_EQ(voice->spoken[0], QStringLiteral("次は、S2です"));
    console->cmdTapeNext->click(); // flag 2: only the tape moves
    EXPECT_EQ(console->state().CurrentStop, 1);
    EXPECT_EQ(voice->spoken.size(), 2);
}

TEST_F(Console, SlidersSetTheStripAndTheirLabels)
{
    console->HScroll1[0]->setValue(2000);
    console->HScroll1[1]->setValue(1500);
    EXPECT_EQ(panel.ChimeiCtl()->Speed(), 2000);
    EXPECT_EQ(panel.ChimeiCtl()->ScrollStartWait(), 1500);
    EXPECT_EQ(console->Label1[0]->text(), QStringLiteral("2000"));
    EXPECT_EQ(console->Label1[1]->text(), QStringLiteral("1500"));
    // The right end is the slowest speed.
    console->HScroll1[0]->triggerAction(QScrollBar::SliderToMinimum);
    EXPECT_EQ(panel.ChimeiCtl()->Speed(), 1);
    EXPECT_EQ(console->Label1[0]->text(), QStringLiteral("1"));
}

TEST_F(Console, CloseAnsweredNoKeepsRunning)
{
    int shutdowns = 0;
    console->onShutdown = [&] { ++shutdowns; };
    console->confirmClose = [] { return false; };
    console->show();
    console->close();
    EXPECT_EQ(shutdowns, 0);
    EXPECT_EQ(sound.closeAllCount, 0);
    console->confirmClose = [] { return true; };
    console->close();
    EXPECT_EQ(shutdowns, 1);
    EXPECT_EQ(sound.closeAllCount, 1);
}
