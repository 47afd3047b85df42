// The console on its own: what each control sends to the sound channels and
// the panel, with a recording sound player and a scripted voice engine.
#include "common/Clock.h"
#include "console/ui/frmCtl.h"
#include "console/ui/frmCtlLayout.h"
#include "options/ui/frmOption.h"
#include "panel/ui/Form1.h"
#include "panel/ui/Z_Degit.h"
#include "reslib/ModalDriver.h"
#include "reslib/ui/QVP4Res.h"
#include "sound/AnnouncementTape.h"
#include "sound/SoundPlayer.h"
#include "stopname/ui/ChimeiCtl_B.h"

#include "console/test_fare_fixtures.h"
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace velodna;

namespace {

void put16(QByteArray& b, int v)
{
    b += fixtures::le16(v);
}

// count stops named "S1".."Sn"; fare for ticket i at stop k is 10 * k + i,
// data column 71 holds the step-sound choice k.
QByteArray route(int count, int fareScale = 10)
{
    // The stop count comes first, then for each stop the length of its name in bytes, the name,
    // its number and 150 values. With the default scale, stop 2 has 21 in column 1, 22 in column 2
    // and 2 in column 71.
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
    // Reporting success makes the tape treat a voice engine as present, so its controls can be
    // enabled.
    bool create() override { return true; }
    void speak(const QString& text) override { spoken << text; }
    void stop() override {}
    qint32 status() const override { return 0; }
    void release() override
    {
        if (onRelease)
            onRelease();
    }
    QStringList spoken;
    std::function<void()> onRelease;
};

// Records every request, as the recording player does, and can report the
// moment the channels are closed.
class Sound final : public SoundPlayer {
  public:
    void PlayOnChannel(const QString& path, const QString& channel, qint16 synchronous,
                       qint16 pauseMs) override
    {
        // Recorded before the hook runs, so sounds the hook causes stand later in the list, in the
        // order they were asked for.
        calls.push_back({path, channel, synchronous, pauseMs});
        // A synchronous play waits with the windows alive: what the hook
        // does is what may arrive then.
        if (synchronous != 0 && duringSynchronousPlay)
            duringSynchronousPlay();
    }
    void CloseAllChannels() override
    {
        ++closeAllCount;
        if (onCloseAll)
            onCloseAll();
    }
    std::vector<RecordingSoundPlayer::Call> calls;
    int closeAllCount = 0;
    std::function<void()> onCloseAll;
    std::function<void()> duringSynchronousPlay;
};

// Builds a console with its panel, options and tape over a temporary folder of route files. What
// it sends out ends up in sound.calls, voice->spoken and messages, where the tests read it.
struct Console : ::testing::Test {
    ManualClock clock;
    QTemporaryDir dir;
    Sound sound;
    Form1 panel;
    frmOption options;
    std::unique_ptr<frmCtl> console;
    std::unique_ptr<AnnouncementTape> tape;
    // Not owned: the engine belongs to the tape, so this pointer is good only until the tape is
    // reset.
    ScriptedVoice* voice = nullptr;
    QStringList messages;

    void SetUp() override
    {
        // Set before the console is made, so that nothing built below starts on the real clock.
        setClock(&clock);
        // Route 7 has ten stops, route 0 four, and route 9 three with fares large enough to
        // overflow 16 bits when doubled. The different counts tell which file was read.
        write(QStringLiteral("7.hy3"), route(10));
        write(QStringLiteral("0.hy3"), route(4));
        write(QStringLiteral("9.hy3"), route(3, 10000));
        console = std::make_unique<frmCtl>(&panel, &options, &sound);
        auto engine = std::make_unique<ScriptedVoice>();
        // Taken before the engine is moved into the tape; afterwards the unique_ptr here is empty.
        voice = engine.get();
        // The options come through a callable, so the tape sees the settings of the moment and not
        // those at its creation.
        tape = std::make_unique<AnnouncementTape>(
            sound, [this]() -> const OptionSet& { return options.options(); }, *console, std::move(engine));
        console->setTape(tape.get());
        console->Form_Load();
        // Installed after Form_Load, so messages holds only what is reported from here on.
        console->showMessage = [this](const QString& m) { messages << m; };
        OptionSet o = options.options();
        o.Text2 = {dir.path(), dir.path()};
        // Slot 0 sounds at a reset, slot 1 at a key and slot 7 at a step. Distinct names let a
        // test tell them apart.
        o.txtSelectSound[0] = QStringLiteral("route.wav");
        o.txtSelectSound[1] = QStringLiteral("key.wav");
        o.txtSelectSound[7] = QStringLiteral("step.wav");
        options.setOptions(o);
    }
    void TearDown() override
    {
        // The tape refers to the console, so it goes first. The clock is given back last, while
        // the ManualClock still exists.
        tape.reset();
        console.reset();
        setClock(nullptr);
    }

    void write(const QString& name, const QByteArray& bytes)
    {
        ASSERT_TRUE(fixtures::writeFile(dir.filePath(name), bytes));
    }
    // 0 to 9 are the digits, 10 is 系統 and 11 is 区間: {10, 7, 11, 1} enters route 7 and section 1.
    // Nothing is loaded until a reset button is pressed.
    void keys(std::initializer_list<int> ks)
    {
        for (int k : ks)
            console->CommandButton1[k]->click();
    }
    // Keys and resets play on S1, steps on S2; the order of play is kept.
    std::vector<QString> played(const char* channel) const
    {
        std::vector<QString> out;
        for (const auto& c : sound.calls)
            if (c.channel == QLatin1String(channel))
                out.push_back(c.path);
        return out;
    }
    QVariant cell(int i) const { return panel.Degit(i)->Value(); }
    // Command1[1] is the keypad's reset button and Command1[0] the list panel's. The ASSERT leaves
    // only this helper, so the calling test goes on after a failure.
    void loadRoute7()
    {
        keys({10, 7, 11, 1});
        console->Command1[1]->click();
        ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    }
};

// Presses a switch the way a screen reader does: through the accessibility
// interface's toggle action, which changes the state without a click.
void accessibleToggle(QWidget* w)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    ASSERT_TRUE(iface && iface->actionInterface());
    ASSERT_TRUE(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
}

// Simulated keys and menus depend on the window being active, so the wait comes before any of them
// is sent.
void activate(QWidget* w)
{
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
}

} // namespace

TEST_F(Console, KeypadLimitsDigitsAndEveryKeyClicks)
{
    // The section takes three digits, so the 4 is dropped.
    keys({1, 2, 3, 4}); // section display until 系統 is pressed
    EXPECT_EQ(console->Label2[2]->text(), QStringLiteral("123"));
    // The route takes five digits; the sixth is dropped and the section keeps its 123.
    keys({10, 1, 2, 3, 4, 5, 6});
    EXPECT_EQ(console->Label2[0]->text(), QStringLiteral("12345"));
    // 4 + 7 presses, with the two refused digits and the 系統 key counted too: a key sounds whether
    // or not it changes a display.
    EXPECT_EQ(played("S1").size(), 11u);
    for (const QString& p : played("S1"))
        EXPECT_EQ(p, QStringLiteral("key.wav"));
    keys({11}); // 区間 empties only the section display
    EXPECT_EQ(console->Label2[0]->text(), QStringLiteral("12345"));
    EXPECT_EQ(console->Label2[2]->text(), QString());
}

TEST_F(Console, ListPanelWithoutSelectionsReadsRouteZeroSectionOne)
{
    // With nothing selected the route text stays empty, yet route 0 is read, as its four stops
    // show, and the section falls back to 1.
    console->Command1[0]->click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(console->state().RouteText, QString());
    EXPECT_EQ(console->state().SectionNo, 1);
    EXPECT_EQ(console->state().StopCount, 4);
    EXPECT_EQ(played("S1").back(), QStringLiteral("route.wav"));

    console->Frame1_DblClick(1); // the list panel to the front, as a double-click on the keypad does
    // List2[4] is the last of five route digits and List3[2] the last of three section digits, so
    // rows 7 and 2 mean route 7 and section 2.
    console->List2[4]->setCurrentRow(7);
    console->List3[2]->setCurrentRow(2);
    console->Command1[0]->click();
    EXPECT_EQ(console->state().RouteText, QStringLiteral("7"));
    EXPECT_EQ(console->state().SectionNo, 2);
    EXPECT_EQ(cell(1).toInt(), 0); // below the section: left at the reset's 0
    // Stop 2, column 2: 10 * 2 + 2 = 22.
    EXPECT_EQ(cell(2).toInt(), 22);
}

TEST_F(Console, PanelDoubleClickSendsThePanelBehind)
{
    // The argument is the panel that was double-clicked and goes behind; PanelChoice records that
    // one, not the one now in front.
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
    // CurrentStop counts from 0, so section 9 gives 8.
    EXPECT_EQ(console->state().CurrentStop, 8);
    // The first press moves to stop 10, the last one. The second finds no further stop and must
    // not sound either.
    console->Command2[1]->click();
    console->Command2[1]->click(); // at the last stop: nothing at all
    EXPECT_EQ(played("S2").size(), 1u);
    // Stop 10, column 9: 10 * 10 + 9 = 109.
    EXPECT_EQ(cell(9).toInt(), 109);
    EXPECT_EQ(panel.ChimeiCtl()->currentText(), QStringLiteral("S10"));

    OptionSet o = options.options();
    o.Option2 = {false, true, true, false}; // by data column 71, where row k holds k
    // The choice counts from 0, so 70 selects column 71.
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
    // A nonzero value asks for synchronous play; the first flag of Option6 is what requests it
    // here.
    EXPECT_EQ(sound.calls.back().synchronous, -1);
}

TEST_F(Console, LateNightOverflowIsReportedAtResetWithoutWrappedCells)
{
    // The late-night switch doubles the fares before they go to the cells, which hold signed
    // 16-bit values up to 32767.
    console->Check2->setChecked(true);
    keys({10, 9, 11, 1});
    console->Command1[1]->click(); // row 1: 10000 + i doubles to at most 20140, which fits
    EXPECT_TRUE(messages.isEmpty());
    console->Command2[1]->click(); // 20000 + i doubles to 40002: beyond 16 bits
    ASSERT_EQ(messages.size(), 1);
    for (int i = 1; i <= 70; ++i)
        EXPECT_EQ(cell(i), QVariant(QStringLiteral(" "))) << i;        // blank, never a wrapped value
    EXPECT_EQ(panel.ChimeiCtl()->currentText(), QStringLiteral("S2")); // the stop itself is shown

    // The first update after a reset fails the same way, with the reset's
    // plain message.
    messages.clear();
    keys({11, 2});
    console->Command1[1]->click();
    ASSERT_EQ(messages.size(), 1);
    // Cell 1 lies below section 2 and is not calculated. The first fare that fails is therefore in
    // column 2: (20000 + 2) * 2 = 40004.
    EXPECT_TRUE(messages[0].contains(QStringLiteral("40004"))) << messages[0].toStdString();
    EXPECT_EQ(cell(1).toInt(), 0); // below the section: the reset's 0
    for (int i = 2; i <= 70; ++i)
        EXPECT_EQ(cell(i), QVariant(QStringLiteral(" "))) << i;
}

TEST_F(Console, DisplayClearLocksTheConsoleAndTheClock)
{
    keys({10, 7, 11, 1});
    console->Command1[1]->click();
    // The first press clears the display and locks the console; the second below must bring back
    // what was shown.
    console->Check1->click();
    EXPECT_FALSE(console->Frame6->isEnabled());
    EXPECT_FALSE(console->grpZ_Tape->isEnabled());
    EXPECT_FALSE(panel.Timer1()->isActive());
    EXPECT_EQ(panel.TimeDegit(0)->Value().toString(), QString());
    console->Check1->click();
    EXPECT_TRUE(console->grpZ_Tape->isEnabled()); // the voice engine is there
    EXPECT_FALSE(panel.Timer1()->isActive());     // the clock cells are hidden
    // Stop 1, column 1: 10 + 1 = 11, the fare from before the clearing.
    EXPECT_EQ(cell(1).toInt(), 11);
}

TEST_F(Console, TapeStepsTheFaresWhenItsEntryAsks)
{
    // The tape belongs to route 7 by its file name and must exist before the reset, which is when
    // it is loaded.
    QFile f(dir.filePath(QStringLiteral("7tp.csv")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The text is in Shift_JIS; the first entry is expected back as 次は、S2です.
    f.write("\"\x8e\x9f\x82\xcd\x81\x41S2\x82\xc5\x82\xb7\",1,"
            "0\r\n\"\x94\xad\x8e\xd4\x82\xb5\x82\xdc\x82\xb7\",2,0\r\n");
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

TEST_F(Console, WhatArrivesDuringASynchronousSoundComesAfterIt)
{
    QFile f(dir.filePath(QStringLiteral("7tp.csv")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A flag of 1 steps the fares along with the tape, so CurrentStop later shows how many tape
    // steps really ran.
    f.write("one,1,1\r\ntwo,1,1\r\n");
    f.close();
    OptionSet o = options.options();
    // The chime is played synchronously before the speech, which is the moment the hook below
    // uses.
    o.txtSelectSound[4] = QStringLiteral("chime.wav");
    o.Option7 = {true, false};
    options.setOptions(o);
    int asked = 0;
    console->confirmClose = [&] {
        ++asked;
        // Refusing keeps the console open, so the test can go on after the question.
        return false;
    };
    console->show();
    loadRoute7();
    // A screen reader presses the tape button again, and the window is
    // asked to close, while the chime plays.
    int arrivals = 0;
    sound.duringSynchronousPlay = [&] {
        // The second tape step plays the chime as well. Without this guard it would press and
        // close once more, and the queue would not run dry.
        if (arrivals++ > 0)
            return;
        console->cmdTapeNext->click();
        console->close();
        EXPECT_TRUE(voice->spoken.isEmpty()) << "the speech came before the sound had ended";
    };
    console->cmdTapeNext->click();
    // When the outer click returns, just its own entry has been spoken. The press and the close
    // made during the chime are still waiting.
    EXPECT_EQ(voice->spoken, QStringList{QStringLiteral("one")});
    EXPECT_EQ(console->state().CurrentStop, 1);
    EXPECT_EQ(asked, 0);
    // Then, in order, the second press and the close.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(voice->spoken, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    EXPECT_EQ(console->state().CurrentStop, 2);
    EXPECT_EQ(asked, 1);
}

TEST_F(Console, ADamagedReadingFileIsShownWithoutStoppingTheRouteOrTheSpeech)
{
    // Both files have to be in place before the reset that reads them.
    write(QStringLiteral("7tp.csv"), "\"\x96\x6b\x8e\x52\x8c\xfb\",1,0\r\n"); // 北山口
    write(QStringLiteral("readings.txt"), "北山口=キタヤマグチ\nbroken\n");
    loadRoute7();
    EXPECT_EQ(console->state().StopCount, 10) << "the fare file is still read";
    // The notice is a child of the console and not modal; a modal one would have kept loadRoute7
    // from returning.
    QMessageBox* notice = console->findChild<QMessageBox*>();
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "nothing waits for the notice";
    EXPECT_TRUE(notice->text().contains(QString::fromUtf8("2 行目")));
    console->cmdTapeNext->click();
    ASSERT_EQ(voice->spoken.size(), 1);
    // The reading from the good line replaces the name in the speech, in spite of the bad line
    // after it.
    EXPECT_EQ(voice->spoken[0], QString::fromUtf8("キタヤマグチ"));
    notice->close();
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

TEST_F(Console, CloseAsksFirstAndShutsDownInOrder)
{
    // The panel gets a shape and a name first, since their release could not be observed if they
    // had never been set.
    panel.shapeWindow();
    panel.ChimeiCtl()->SetChimei(QStringLiteral("S1"));
    // True only while each key still has its mask; one released key makes it false.
    auto keyShapesHeld = [&] {
        for (QPushButton* k : console->CommandButton1)
            if (k->mask().isEmpty())
                return false;
        return true;
    };
    QStringList steps;
    // The channels note what had been released before them.
    sound.onCloseAll = [&] {
        // The text lists what was already released when the channels closed, so one string
        // comparison checks the order of four things.
        steps << QStringLiteral("channels closed") +
                     (panel.ChimeiCtl()->currentText().isEmpty() ? QStringLiteral(" / name cleared")
                                                                 : QString()) +
                     (panel.shapeRegion().isEmpty() ? QStringLiteral(" / panel shape released") : QString()) +
                     (keyShapesHeld() ? QString() : QStringLiteral(" / key shapes released"));
    };
    voice->onRelease = [&] { steps << QStringLiteral("voice released"); };
    console->onShutdown = [&] { steps << QStringLiteral("saved and ended"); };

    // A refused close must leave no trace: the steps, the window, the name, the key shapes and the
    // channels are each checked.
    console->confirmClose = [] { return false; };
    console->show();
    console->close();
    EXPECT_TRUE(steps.isEmpty()) << steps.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(console->isVisible());
    EXPECT_EQ(panel.ChimeiCtl()->currentText(), QStringLiteral("S1"));
    EXPECT_TRUE(keyShapesHeld());
    EXPECT_EQ(sound.closeAllCount, 0);

    console->confirmClose = [] { return true; };
    console->close();
    // Name and shapes go first, then the channels, then the voice engine, and the settings are
    // saved at the very end.
    EXPECT_EQ(steps, QStringList(
                         {QStringLiteral("channels closed / name cleared / panel shape released / key shapes "
                                         "released"),
                          QStringLiteral("voice released"), QStringLiteral("saved and ended")}))
        << steps.join(QLatin1Char('|')).toStdString();
}

TEST_F(Console, KeysAreTrimmedToRoundedRectangles)
{
    // From (2, 2) to (28, 25), the right and bottom edges excluded.
    const QPoint inside[] = {{2, 12}, {27, 12}, {15, 2}, {15, 24}, {14, 13}};
    const QPoint outside[] = {{1, 12}, {28, 12}, {15, 1}, {15, 25}, {0, 0}, {29, 26}};
    for (int i = 0; i < 12; ++i) {
        const QRegion shape = console->CommandButton1[i]->mask();
        EXPECT_EQ(shape.boundingRect(), QRect(2, 2, 26, 23)) << i;
        for (const QPoint& p : inside)
            EXPECT_TRUE(shape.contains(p)) << i << " " << p.x() << "," << p.y();
        for (const QPoint& p : outside)
            EXPECT_FALSE(shape.contains(p)) << i << " " << p.x() << "," << p.y();
    }
}

TEST(ConsoleLayout, TableHoldsTheDrawingsPlaces)
{
    using namespace consolelayout;
    struct Row {
        Control control;
        int left, top, width, height; // width 0: only the place is given
    };
    // The table is in units of a fifteenth of a pixel: 1995 x 2625 for Frame1 becomes 133 x 175,
    // and its top of -60 becomes -4.
    const Row rows[] = {
        {Control::Frame1, 30, -60, 1995, 2625},    {Control::Command2_1, 2730, 495, 690, 750},
        {Control::cmdTapeStop, 75, 930, 585, 300}, {Control::Label1_1, 1050, 615, 0, 0},
        {Control::HScroll1_1, 135, 900, 0, 0},     {Control::Check4, 4935, 45, 330, 300},
        {Control::Label4, 5370, 135, 0, 0},        {Control::picSeirikenPrev, 5415, 390, 3300, 1395},
    };
    for (const Row& r : rows) {
        const Place& p = place(r.control);
        EXPECT_EQ(p.left, r.left) << p.name;
        EXPECT_EQ(p.top, r.top) << p.name;
        if (r.width) {
            EXPECT_EQ(p.width, r.width) << p.name;
            EXPECT_EQ(p.height, r.height) << p.name;
        }
    }
}

TEST_F(Console, ControlsSitWhereTheTableSaysAndFitTheirFrames)
{
    // Both entry panels share one place, since one lies behind the other.
    EXPECT_EQ(console->Frame1[0]->geometry(), QRect(2, -4, 133, 175));
    EXPECT_EQ(console->Frame1[1]->geometry(), QRect(2, -4, 133, 175));
    // 135 / 15 = 9 and 900 / 15 = 60, counted from the frame that holds the bar and not from the
    // window.
    EXPECT_EQ(console->HScroll1[1]->pos(), QPoint(9, 60)); // inside Frame6
    EXPECT_EQ(console->Check4->geometry(), QRect(329, 3, 22, 20));
    EXPECT_EQ(console->Combo1->geometry(), QRect(362, 144, 200, 20));

    console->Check4->click(); // the preview pane's controls show too
    for (QWidget* w : console->findChildren<QWidget*>()) {
        // The two entry panels begin 4 pixels above the window by design, so they are exempt;
        // their children are not and must be wholly visible.
        if (w->isWindow() || w->isHidden() || w == console->Frame1[0] || w == console->Frame1[1])
            continue;
        const QString name = w->accessibleName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                           : w->accessibleName();
        EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry())) << name.toStdString();
        // Nothing on an entry panel is cut by the window's top edge.
        const QRect inWindow(w->mapTo(console.get(), QPoint(0, 0)), w->size());
        EXPECT_TRUE(console->rect().contains(inWindow)) << name.toStdString();
    }
    // ">>" overlaps the backlight frame's corner, never its buttons.
    for (QPushButton* b : console->Option4)
        EXPECT_FALSE(
            QRect(b->mapTo(console.get(), QPoint(0, 0)), b->size()).intersects(console->Check4->geometry()))
            << b->text().toStdString();
}

TEST_F(Console, IsAFixedDialogWithOnlyACloseBox)
{
    const Qt::WindowFlags f = console->windowFlags();
    EXPECT_TRUE(console->isWindow());
    // The window type takes up several bits, and Qt::Dialog includes the bit of Qt::Window. The
    // masked value must be compared whole; testing single bits would accept other types.
    EXPECT_EQ(f & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_FALSE(f & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(f & Qt::WindowCloseButtonHint);
    // Equal limits are what keeps the user from resizing the dialog.
    EXPECT_EQ(console->minimumSize(), console->maximumSize());
    EXPECT_EQ(console->windowTitle(), QStringLiteral("集中操作盤"));
    EXPECT_EQ(console->palette().color(QPalette::Window), QColor(Qt::black));
    const QAccessible::Role role = QAccessible::queryAccessibleInterface(console.get())->role();
    EXPECT_EQ(role, QAccessible::Dialog);
}

TEST_F(Console, PreviewOpenedAtTheScreensRightEdgeStaysOnTheScreen)
{
    const QRect screen = console->screen()->geometry();
    // QRect::right() is the last column inside the screen, so the edge itself is one further.
    console->move(screen.right() + 1 - console->width(), 40); // where the start-up puts it
    console->Check4->click();
    EXPECT_EQ(console->width(), 600);
    // The pane adds 600 - 359 = 241 pixels. With no room at the right, the window has to move left
    // by that much.
    EXPECT_EQ(console->x() + console->width(), screen.right() + 1);
    EXPECT_EQ(console->y(), 40);

    console->move(screen.left() + 10, 40); // with room to the right it stays put
    // This press closes the pane and the next opens it again, now with room at the right, so the
    // left edge must not move.
    console->Check4->click();
    console->Check4->click();
    EXPECT_EQ(console->x(), screen.left() + 10);
}

TEST_F(Console, PreviewSwitchWidensAndNarrowsWhateverTogglesIt)
{
    EXPECT_EQ(console->width(), 359);
    EXPECT_EQ(console->Check4->text(), QStringLiteral(">>"));
    EXPECT_EQ(console->Check4->toolTip(), QStringLiteral("整理券プレビューを開きます"));
    struct State {
        bool open;
        int width;
        QString caption, tip;
    };
    const State states[] = {{true, 600, QStringLiteral("<<"), QStringLiteral("整理券プレビューを隠します")},
                            {false, 359, QStringLiteral(">>"), QStringLiteral("整理券プレビューを開きます")}};
    // Each way runs through open and then closed, so the next one starts from closed again. A
    // click and a toggle merely flip the state; only the restore needs the wanted value.
    const std::pair<const char*, std::function<void(bool)>> ways[] = {
        {"click", [&](bool) { console->Check4->click(); }},
        {"assistive toggle", [&](bool) { accessibleToggle(console->Check4); }},
        {"settings restore",
         [&](bool open) {
             ConsoleFields f;
             // The current fields are read first, so the restore changes nothing but the preview
             // switch.
             console->GetCtrlDataInfo(f);
             f.Check4 = open ? 1 : 0;
             // An empty result means that the fields were accepted.
             EXPECT_FALSE(console->SetCtrlDataInfo(f).has_value());
         }},
    };
    for (const auto& [way, toggle] : ways) {
        for (const State& s : states) {
            toggle(s.open);
            EXPECT_EQ(console->Check4->isChecked(), s.open) << way;
            EXPECT_EQ(console->width(), s.width) << way;
            EXPECT_EQ(console->Check4->text(), s.caption) << way;
            EXPECT_EQ(console->Check4->toolTip(), s.tip) << way;
        }
    }
}

TEST_F(Console, BacklightButtonsRunTheSwitchOncePerChange)
{
    // A user picture that cannot be read is reported each time the switch
    // runs, which counts the runs.
    write(QStringLiteral("bad.bmp"), "not a picture");
    OptionSet o = options.options();
    o.Option3 = {false, true, true, false, false, true, true, false}; // user files for OFF, ON1 and ON2
    // The same bad file goes into each slot, so a run is counted whichever state is lit.
    o.txtSelectPanel.fill(dir.filePath(QStringLiteral("bad.bmp")));
    options.setOptions(o);
    int runs = 0;
    console->showCritical = [&](const QString&, const QString&) { ++runs; };

    // No click takes place here, so the switch has to react to the change of state itself, and
    // just once although button 0 goes out in the same change.
    accessibleToggle(console->Option4[1]);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(console->Option4[1]->isChecked());
    EXPECT_FALSE(console->Option4[0]->isChecked());
    console->Option4[2]->click();
    EXPECT_EQ(runs, 2);
    console->Option4[2]->click(); // already lit: pressed again, so it runs again (a changed file reloads)
    EXPECT_EQ(runs, 3);
    // A change made by code counts as a change like any other.
    console->Option4[0]->setChecked(true);
    EXPECT_EQ(runs, 4);
    QCoreApplication::processEvents(); // a user's press comes on a later turn
    console->Option4[0]->click();
    EXPECT_EQ(runs, 5);
    // A repeated press runs the switch again but leaves the state as it was.
    EXPECT_EQ(console->backlightIndex(), 0);
}

TEST_F(Console, DisplayClearFollowsAnAssistiveToggle)
{
    loadRoute7();
    // The toggle sends no click, so the lock and the clearing must hang on the state of the
    // switch.
    accessibleToggle(console->Check1);
    EXPECT_TRUE(console->Check1->isChecked());
    EXPECT_FALSE(console->Frame1[1]->isEnabled());
    EXPECT_FALSE(console->Command2[1]->isEnabled());
    EXPECT_EQ(panel.ChimeiCtl()->currentText(), QString());
    accessibleToggle(console->Check1);
    EXPECT_TRUE(console->Frame1[1]->isEnabled());
    // The second toggle restores the name and the fares of the stop without a new reset.
    EXPECT_EQ(panel.ChimeiCtl()->currentText(), QStringLiteral("S1"));
    EXPECT_EQ(cell(1).toInt(), 11);
}

TEST_F(Console, VersionBoxNamesTheExecutableAndTheBuild)
{
    QString shown;
    // Starts as true, so the test fails if the dialog never appears and the hook never runs.
    bool panelEnabledMeanwhile = true;
    // Must be set up before the click: the dialog is modal, and the click returns only once the
    // hook has closed it.
    velodna::testing::whenShown<QDialog>(QStringLiteral("Call_dlg110"), [&](QDialog* d) {
        if (auto* text = d->findChild<QLabel*>(QStringLiteral("versionText")))
            shown = text->text();
        panelEnabledMeanwhile = panel.isEnabled();
        d->accept();
    });
    console->Command8->click();
    const QString expected = QStringLiteral("型番：") +
                             QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() +
                             QStringLiteral("\r\nバージョン：%1.%2.%3\r\n")
                                 .arg(VELODNA_VERSION_MAJOR)
                                 .arg(VELODNA_VERSION_MINOR)
                                 .arg(VELODNA_VERSION_PATCH);
    EXPECT_EQ(shown, expected);
    // The panel is disabled while the box is open and has to be enabled again afterwards.
    EXPECT_FALSE(panelEnabledMeanwhile);
    EXPECT_TRUE(panel.isEnabled());
}

TEST_F(Console, SettingsButtonDrawsTheStopNameAgain)
{
    bool lockedMeanwhile = false;
    ChimeiStoredProperties changed;
    changed.ForeColor = 0x0000FF; // red, stored as 0x00BBGGRR
    bool changeColour = false;
    // Runs in place of the modal dialog, so what it sees is the state the console sets up around
    // that dialog.
    console->showOptionsModal = [&] {
        lockedMeanwhile = !panel.isEnabled() && !console->isEnabled();
        // A new colour taken without drawing, as a restore takes it.
        if (changeColour)
            panel.ChimeiCtl()->ReadProperties(changed);
        return 0;
    };
    {
        // No route yet: row 1 of the empty table has an empty name.
        panel.ChimeiCtl()->SetChimei(QStringLiteral("X"));
        // The X was not put there by the console. That it is gone afterwards shows that the name
        // was drawn again from the table.
        console->Command4->click();
        EXPECT_TRUE(lockedMeanwhile);
        EXPECT_TRUE(panel.isEnabled());
        EXPECT_TRUE(console->isEnabled());
        EXPECT_EQ(panel.ChimeiCtl()->currentText(), QString());
    }
    loadRoute7();
    console->Command2[1]->click();
    // Counts pure red pixels. The conversion gives a known pixel format, so the comparison with
    // qRgb holds.
    auto redDots = [&] {
        const QImage strip = panel.ChimeiCtl()->stripImage().convertToFormat(QImage::Format_RGB32);
        int n = 0;
        for (int y = 0; y < strip.height(); ++y)
            for (int x = 0; x < strip.width(); ++x)
                n += strip.pixel(x, y) == qRgb(255, 0, 0);
        return n;
    };
    // No red before the change, so any red found later must come from the new colour.
    EXPECT_EQ(redDots(), 0);
    changeColour = true;
    // ReadProperties stores the colour without drawing. The red appears only because the console
    // draws S2 again once the dialog has closed.
    console->Command4->click();
    EXPECT_EQ(panel.ChimeiCtl()->currentText(), QStringLiteral("S2"));
    EXPECT_GT(redDots(), 0);
}

TEST_F(Console, RightButtonOnThePreviewCopiesItsPicture)
{
    console->Check4->click(); // open the pane
    activate(console.get());
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Known text in the clipboard shows later whether the copy replaced it.
    clipboard->setText(QStringLiteral("before"));
    // A full left click comes first, to show that it does not open the menu.
    QTest::mousePress(console->picSeirikenPrev, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(console->picSeirikenPrev, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(console->MnuHide->isVisible());
    // The press alone opens the menu; no release is needed.
    QTest::mousePress(console->picSeirikenPrev, Qt::RightButton, {}, QPoint(10, 10));
    ASSERT_TRUE(console->MnuHide->isVisible());
    EXPECT_EQ(console->MnuHide->pos(), console->picSeirikenPrev->mapToGlobal(QPoint(10, 10)));
    ASSERT_EQ(console->MnuHide->actions().size(), 1);
    EXPECT_EQ(console->MnuHide->actions()[0]->text(), QStringLiteral("コピー(&C)"));
    console->MnuHide->actions()[0]->trigger();
    console->MnuHide->hide();
    EXPECT_EQ(clipboard->text(), QString());
    const QImage copied = clipboard->image().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(copied.size(), console->picSeirikenPrev->size());
    // Both sides are converted to one format, since the clipboard may hand the picture back in
    // another.
    EXPECT_EQ(copied, console->previewImage().convertToFormat(QImage::Format_RGB32));
}

// The preview draws the stop on display with the company chosen in the
// console: what the console hands the plug-in is checked against a ticket
// drawn with the expected fields.
TEST_F(Console, PreviewShowsTheTicketOfEachStopAndTheChosenCompany)
{
    // A copy in the temporary folder, because the test removes the plug-in later.
    const QString plugin = dir.filePath(QStringLiteral("nw7.4SP"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELODNA_SOURCE_DIR "/data/demo/plugins/nw7.4SP"), plugin));
    PlgInfoRecord info{};
    ASSERT_NE(QV4_GetPlgInfo(plugin, info), 0);
    // Fields 1 and 2 hold the ticket's width and height; the preview takes that size so the
    // pictures can be compared whole.
    const QSize size(info[1], info[2]);
    console->setPreviewSize(size);
    QV4_SetCorpAddList(plugin, console->Combo1);
    ASSERT_GE(console->Combo1->count(), 2);
    OptionSet o = options.options();
    o.chkUseSeiriPrev = 1;
    o.txtSeiriPlgDir = plugin;
    // The third choice prints the date held in Label10 rather than another source's.
    o.Option4 = {false, false, true};
    o.Label10 = QStringLiteral("2010/01/02");
    options.setOptions(o);
    // Tickets carry the time, so the clock is set to a fixed moment and both drawings agree.
    clock.setWallClock(QDateTime(QDate(2010, 1, 2), QTime(9, 5, 7)));

    // Draws the ticket through the plug-in directly on a white ground, with route 7 and the number
    // given twice. The console's preview must match it exactly.
    auto ticket = [&](const char* stop, int ticketNo, int company, const char* date = "2010/01/02") {
        QImage expected(size, QImage::Format_RGB32);
        expected.fill(Qt::white);
        QV4_DrawSeiriken(plugin, &expected, QByteArray(stop), QByteArray(date),
                         clock.currentDateTime().toString(QStringLiteral("HH:mm:ss")).toLatin1(), 7,
                         qint16(ticketNo), qint16(ticketNo), company);
        return expected;
    };
    auto shown = [&] { return console->previewImage().convertToFormat(QImage::Format_RGB32); };

    loadRoute7();
    const QImage first = shown();
    EXPECT_EQ(first.size(), size);
    EXPECT_EQ(console->picSeirikenPrev->size(), size);
    EXPECT_EQ(console->picSeirikenPrev->pixmap().size(), size);
    EXPECT_EQ(first, ticket("S1", 1, 0));
    console->Command2[1]->click();
    EXPECT_EQ(shown(), ticket("S2", 2, 0));
    // Guards the comparisons: if the plug-in drew the same picture for each stop, they would prove
    // nothing.
    EXPECT_NE(shown(), first);

    // Another company is printed at once on the stop on display.
    console->Combo1->setCurrentIndex(1);
    EXPECT_EQ(shown(), ticket("S2", 2, 1));
    EXPECT_NE(shown(), ticket("S2", 2, 0));

    // A date chosen in the options dialog shows as soon as it closes.
    console->showOptionsModal = [&] {
        o.Label10 = QStringLiteral("2010/02/03");
        options.setOptions(o);
        return 0;
    };
    console->Command4->click();
    EXPECT_EQ(shown(), ticket("S2", 2, 1, "2010/02/03"));

    // A plug-in removed since it was chosen leaves the preview white.
    ASSERT_TRUE(QFile::remove(plugin));
    console->Command2[1]->click();
    QImage white(size, QImage::Format_RGB32);
    white.fill(Qt::white);
    EXPECT_EQ(shown(), white);

    // Switched off, the preview is white too, from the dialog's closing on.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELODNA_SOURCE_DIR "/data/demo/plugins/nw7.4SP"), plugin));
    // With the plug-in back, a step from stop 3 to stop 2 draws a ticket. The preview must not be
    // white here, or the check after switching off would be empty.
    console->Command2[0]->click();
    ASSERT_NE(shown(), white);
    console->showOptionsModal = [&] {
        o.chkUseSeiriPrev = 0;
        options.setOptions(o);
        return 0;
    };
    console->Command4->click();
    EXPECT_EQ(shown(), white);
    // Neither another company nor another stop may bring the ticket back while the preview is off.
    console->Combo1->setCurrentIndex(0);
    console->Command2[1]->click();
    EXPECT_EQ(shown(), white);
}

TEST_F(Console, EveryKeyClicksItsButtonOnceAndShowsInItsTooltip)
{
    // The reset key reloads with an empty route, route 0: both have a tape.
    for (const char* name : {"7tp.csv", "0tp.csv"})
        write(QString::fromLatin1(name), "\"a\",0,0\r\n\"b\",0,0\r\n\"c\",0,0\r\n");
    loadRoute7();
    activate(console.get());
    for (const ConsoleKeyBinding& b : consoleKeyBindings()) {
        QAbstractButton* button = console->keyButton(b.target, b.index);
        ASSERT_TRUE(button);
        EXPECT_EQ(button->toolTip(), QStringLiteral("キー：") + b.keyText);
        for (const QKeyCombination& key : b.keys) {
            // Unused places in a binding hold an unknown key, which cannot be sent.
            if (key.key() == Qt::Key_unknown)
                continue;
            // The plain key and the numeric keypad's key of the same name.
            for (Qt::KeyboardModifiers mods :
                 {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::KeypadModifier)}) {
                int clicks = 0;
                // Connected for one key press only; the handler uses a local counter and must be
                // gone before that counter is.
                const auto c = QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
                QTest::keyClick(console.get(), key.key(), key.keyboardModifiers() | mods);
                QObject::disconnect(c);
                EXPECT_EQ(clicks, 1) << b.keyText.toStdString() << (mods ? " (keypad)" : "");
                // Otherwise the lock would disable the buttons for the bindings that follow.
                if (b.target == ConsoleKey::DisplayClear && console->Check1->isChecked())
                    console->Check1->click(); // release the lock for the next key
            }
        }
    }
    EXPECT_EQ(console->Check4->toolTip(), QStringLiteral("整理券プレビューを開きます"));
}

TEST_F(Console, KeysFromThePanelDoWhatTheClicksDo)
{
    activate(&panel);
    // The key goes to the panel window but acts on the console's button, and a disabled button
    // must not sound.
    QTest::keyClick(&panel, Qt::Key_Right); // no route yet: the data buttons are disabled
    EXPECT_TRUE(played("S2").empty());
    // Slash stands for 系統 and asterisk for 区間, so these four keys enter route 7 and section 1 and
    // make four key sounds.
    for (Qt::Key k : {Qt::Key_Slash, Qt::Key_7, Qt::Key_Asterisk, Qt::Key_1})
        QTest::keyClick(&panel, k, Qt::KeypadModifier);
    EXPECT_EQ(console->Label2[0]->text(), QStringLiteral("7"));
    EXPECT_EQ(console->Label2[2]->text(), QStringLiteral("1"));
    EXPECT_EQ(played("S1").size(), 4u);
    QTest::keyClick(&panel, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(console->state().StopCount, 10);
    // Two steps forward and one back from index 0 end at 1. Plus steps forward as the right arrow
    // does, and each of the three sounds.
    QTest::keyClick(&panel, Qt::Key_Right);
    QTest::keyClick(&panel, Qt::Key_Plus, Qt::KeypadModifier);
    QTest::keyClick(&panel, Qt::Key_Left);
    EXPECT_EQ(console->state().CurrentStop, 1);
    EXPECT_EQ(played("S2").size(), 3u);

    // Display clear locks the console against its keys as against clicks.
    QTest::keyClick(&panel, Qt::Key_Delete);
    ASSERT_TRUE(console->Check1->isChecked());
    // Taken after the lock is set, so any later key sound shows up as a difference.
    const size_t keySounds = played("S1").size();
    QTest::keyClick(&panel, Qt::Key_5);
    QTest::keyClick(&panel, Qt::Key_Right);
    QTest::keyClick(&panel, Qt::Key_Return);
    EXPECT_EQ(console->Label2[2]->text(), QStringLiteral("1"));
    EXPECT_EQ(console->state().CurrentStop, 1);
    EXPECT_EQ(played("S1").size(), keySounds);
    QTest::keyClick(&panel, Qt::Key_Delete);
    EXPECT_FALSE(console->Check1->isChecked());
    // Index 1 is stop 2, so column 1 shows 10 * 2 + 1 = 21.
    EXPECT_EQ(cell(1).toInt(), 21);
}

TEST_F(Console, KeypadKeysWaitWhileTheListPanelIsInFront)
{
    activate(console.get());
    console->Frame1_DblClick(1); // the keypad goes behind the list panel
    ASSERT_EQ(console->frontPanel(), 0);
    // The same kinds of key that fill the displays when the keypad is in front must now change
    // nothing and make no sound.
    for (Qt::Key k : {Qt::Key_Slash, Qt::Key_5, Qt::Key_Asterisk, Qt::Key_2})
        QTest::keyClick(console.get(), k);
    EXPECT_EQ(console->Label2[0]->text(), QString());
    EXPECT_EQ(console->Label2[2]->text(), QString());
    EXPECT_TRUE(played("S1").empty());
    QTest::keyClick(console.get(), Qt::Key_Return); // the list panel's reset: route 0, section 1
    EXPECT_EQ(console->state().StopCount, 4);
    EXPECT_EQ(console->state().RouteText, QString());
}

TEST_F(Console, NoKeyWorksWhileADialogIsOpen)
{
    activate(console.get());
    bool reachable = true;
    // While the dialog is open the digit is tried three ways: by asking whether it is reachable,
    // by a direct call and by a real key event.
    velodna::testing::whenShown<QDialog>(QStringLiteral("modal"), [&](QDialog* d) {
        reachable = console->keyReachable(ConsoleKey::Digit, 1);
        console->pressKey(ConsoleKey::Digit, 1);
        QTest::keyClick(console.get(), Qt::Key_1);
        d->reject();
    });
    QDialog dialog(console.get());
    // Named before exec, because the hook finds the dialog by this name and exec returns only when
    // it is closed.
    dialog.setObjectName(QStringLiteral("modal"));
    dialog.exec();
    EXPECT_FALSE(reachable);
    EXPECT_EQ(console->Label2[2]->text(), QString());
    activate(console.get());
    QTest::keyClick(console.get(), Qt::Key_1);
    // A single 1, so the two attempts made during the dialog were dropped and not kept for later.
    EXPECT_EQ(console->Label2[2]->text(), QStringLiteral("1"));
}

// The digit lists are made late: they stand in the list panel as if made
// with it, shown, empty of selections, in the order screen readers read.
TEST_F(Console, DigitListsMadeWhenTheListPanelComesToTheFrontStandAsIfMadeWithIt)
{
    console->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(console.get()));
    EXPECT_EQ(console->List2[0], nullptr); // the keypad is in front
    console->Frame1_DblClick(1);
    ASSERT_NE(console->List2[0], nullptr);
    QStringList order;
    // A widget's children are listed in stacking order, so the lists have to be placed before the
    // reset button although they were made after it.
    for (QObject* o : console->Frame1[0]->children())
        if (auto* w = qobject_cast<QWidget*>(o))
            order << w->accessibleName();
    EXPECT_EQ(order,
              QStringList(
                  {QStringLiteral("系統設定"), QStringLiteral("系　統"), QStringLiteral("区間"),
                   QStringLiteral("系統 1桁目"), QStringLiteral("系統 2桁目"), QStringLiteral("系統 3桁目"),
                   QStringLiteral("系統 4桁目"), QStringLiteral("系統 5桁目"), QStringLiteral("区間 1桁目"),
                   QStringLiteral("区間 2桁目"), QStringLiteral("区間 3桁目"), QStringLiteral("リセット")}));
    for (QListWidget* list : {console->List2[0], console->List2[4], console->List3[2]}) {
        EXPECT_TRUE(list->isVisible());
        EXPECT_EQ(list->count(), 10);
        EXPECT_TRUE(list->selectedItems().isEmpty());
    }
    // Made once: a second call keeps them and their selections.
    QListWidget* first = console->List2[0];
    // A selection is made so that the second call would be noticed if it rebuilt or cleared the
    // lists.
    console->List2[0]->setCurrentRow(3);
    console->ensureDigitLists();
    EXPECT_EQ(console->List2[0], first);
    EXPECT_EQ(console->List2[0]->currentRow(), 3);
}

// A reading problem found while a dialog is open over the console (the voice
// dialog reads the readings file too) is told above that dialog, where it can
// be seen and answered; with none open, above the console.
TEST_F(Console, ReadingNoticesOpenAboveTheWindowThatCausedThem)
{
    console->show();
    // A plain modal dialog takes the place of the voice dialog, since the notice depends on the
    // open window and not on its content.
    QDialog voice(console.get());
    voice.setWindowModality(Qt::ApplicationModal);
    voice.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&voice));
    console->reportReadingProblems(QStringLiteral("読めない行があります"));
    auto* notice = voice.findChild<QMessageBox*>();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), QStringLiteral("読めない行があります"));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(notice));

    voice.close();
    // Lets the closing finish, so that the next notice no longer finds a dialog above the console.
    QCoreApplication::processEvents();
    console->reportReadingProblems(QStringLiteral("もう一度"));
    // Direct children only: the dialog is itself a child of the console, and a search in depth
    // could find the first notice inside it.
    auto* again = console->findChild<QMessageBox*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->text(), QStringLiteral("もう一度"));
    again->close();
}
