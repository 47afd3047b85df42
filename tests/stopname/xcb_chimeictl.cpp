// The stop-name strip on a real X server (tests/common/on_xvfb.sh starts one):
// where the server shows the strip from windows of its own, a scroll step
// paints nothing, and what the screen holds, read back from the server,
// is what painting the viewport would give. In the panel's full screen, under
// widgets drawn above it and at another device pixel ratio the control paints
// the strip itself.
#include "common/Clock.h"
#include "common/Colour.h"
#include "panel/ui/Form1.h"
#include "panel/ui/FullScreen.h"
#include "stopname/ui/ChimeiCtl_B.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QWindow>

#include <string>

using namespace velodna;

namespace {

// Counts the paints of the viewport.
class PaintCounter : public QObject {
  public:
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int paints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

void settle()
{
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QTest::qWait(5);
    }
}

// The part of the viewport that can be seen: the control cuts it off.
QRect visibleViewport(const ChimeiCtl_B& c)
{
    return QRect(QPoint(0, 0), c.viewportSize()).intersected(c.rect());
}

QImage onScreen(const ChimeiCtl_B& c)
{
    const QRect r = visibleViewport(c).translated(c.mapToGlobal(QPoint(0, 0)));
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, r.x(), r.y(), r.width(), r.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QImage drawn(const ChimeiCtl_B& c)
{
    return c.renderViewport().copy(visibleViewport(c));
}

// The screen once it shows what the control would draw, or after a second:
// under a compositing manager the screen follows the windows a little later.
QImage settledScreen(const ChimeiCtl_B& c)
{
    const QImage want = drawn(c);
    QElapsedTimer waited;
    waited.start();
    QImage shot = onScreen(c);
    while (shot != want && waited.elapsed() < 1000) {
        QThread::msleep(5);
        shot = onScreen(c);
    }
    return shot;
}

// Errors the server sends back reach Qt's log.
QStringList xErrors;

void keepXErrors(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (message.contains(QLatin1String("XCB error")))
        xErrors << message;
}

class ServerStripTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs the xcb platform";
        setClock(&manual);
        xErrors.clear();
        // Qt reports the server's errors among its debug lines.
        QLoggingCategory::setFilterRules(QStringLiteral("qt.qpa.xcb.debug=true"));
        previous_ = qInstallMessageHandler(keepXErrors);
    }
    void TearDown() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        settle();
        qInstallMessageHandler(previous_);
        QLoggingCategory::setFilterRules(QString());
        setClock(nullptr);
        EXPECT_TRUE(xErrors.isEmpty()) << xErrors.join(QLatin1Char('\n')).toStdString();
    }

    // Steps the scroll by ms as the frame timer would, a frame at a time.
    void advance(ChimeiCtl_B& c, qint64 ms)
    {
        for (qint64 left = ms; left > 0;) {
            const qint64 step = qMin<qint64>(ChimeiCtl_B::kFrameIntervalMs, left);
            manual.advance(step);
            left -= step;
            c.tick();
        }
    }

    QtMessageHandler previous_ = nullptr;
    ManualClock manual;
    const QString longName = QStringLiteral(u"中央公園前停留所"); // 8 cells
};

} // namespace

TEST_F(ServerStripTest, ScrollStepsMoveTheServersWindowAndPaintNothing)
{
    if (qGuiApp->devicePixelRatio() != 1.0)
        GTEST_SKIP() << "at another pixel ratio the control paints";
    for (const qint16 appearance : {qint16(1), qint16(0)}) {
        SCOPED_TRACE(appearance);
        ChimeiCtl_B ctl;
        ctl.setAppearance(appearance);
        ctl.setBackColor(0x202020);
        ctl.setForeColor(0x00A0FF);
        ctl.setSpeed(37); // steps that fall between whole pixels
        ctl.setScrollStartWait(0);
        ctl.move(60, 40);
        ctl.show();
        // The server's windows wait for the first paint to have been shown.
        EXPECT_FALSE(ctl.shownByServer());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&ctl));
        ASSERT_TRUE(QTest::qWaitFor([&] { return ctl.shownByServer(); }));
        ctl.SetChimei(longName);
        settle();
        PaintCounter counter(ctl.findChild<QWidget*>(QStringLiteral("Picture2")));
        // A whole pass and the jump back below the viewport.
        for (int frame = 0; frame < 160; ++frame) {
            advance(ctl, 23);
            QApplication::processEvents();
            if (frame % 8 == 0) {
                ASSERT_EQ(settledScreen(ctl), drawn(ctl)) << "frame " << frame << ", top " << ctl.stripTop();
            }
        }
        EXPECT_EQ(counter.paints, 0);

        // A new background erases the strip; the next name is drawn on it.
        ctl.setBackColor(0x503010);
        settle();
        EXPECT_EQ(settledScreen(ctl), drawn(ctl)) << "after the background changed";
        ctl.setForeColor(0x40FF40);
        ctl.SetChimei(QStringLiteral(u"市役所南口前駅"));
        advance(ctl, 300);
        settle();
        EXPECT_EQ(settledScreen(ctl), drawn(ctl)) << "a new name in the new colours, top " << ctl.stripTop();
        ctl.SetChimei(QStringLiteral(u"駅前"));
        settle();
        EXPECT_EQ(settledScreen(ctl), drawn(ctl)) << "a still name";
        ctl.SetChimei(QString());
        settle();
        EXPECT_EQ(settledScreen(ctl), drawn(ctl)) << "a blank strip";
    }
}

TEST_F(ServerStripTest, FollowsTheWidgetOnThePanelAndThroughTheFullScreen)
{
    Form1 panel;
    panel.move(30, 20);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    ChimeiCtl_B& ctl = *panel.ChimeiCtl();
    const bool server = qGuiApp->devicePixelRatio() == 1.0;
    settle();
    EXPECT_EQ(ctl.shownByServer(), server);
    ctl.setScrollStartWait(0);
    ctl.setSpeed(20);
    ctl.SetChimei(longName);
    advance(ctl, 700);
    settle();
    if (server) {
        EXPECT_EQ(settledScreen(ctl), drawn(ctl)) << "on the panel, top " << ctl.stripTop();
    }

    // Moved within the panel, hidden and shown again with it.
    const QPoint placed = ctl.pos();
    ctl.move(placed + QPoint(-6, 9));
    advance(ctl, 50);
    settle();
    if (server) {
        EXPECT_EQ(settledScreen(ctl), drawn(ctl)) << "moved, top " << ctl.stripTop();
    }
    // Over the fare cells, which Qt draws above it, the control paints.
    ctl.move(placed + QPoint(100, 10));
    settle();
    EXPECT_FALSE(ctl.shownByServer());
    ctl.move(placed);
    settle();
    EXPECT_EQ(ctl.shownByServer(), server);

    // The bevel moves the area inside it.
    ctl.setAppearance(1);
    advance(ctl, 50);
    settle();
    if (server) {
        EXPECT_EQ(settledScreen(ctl), drawn(ctl)) << "three-dimensional, top " << ctl.stripTop();
    }
    ctl.setAppearance(0);
    // Hidden alone, the control leaves the panel's own picture showing.
    ctl.hide();
    settle();
    if (server) {
        const QRect r(ctl.pos(), ctl.size());
        const QImage beneath = panel.grab(r).toImage().convertToFormat(QImage::Format_RGB32);
        auto grab = [&] {
            return QGuiApplication::primaryScreen()
                ->grabWindow(0, panel.x() + r.x(), panel.y() + r.y(), r.width(), r.height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        };
        QImage shown = grab();
        for (int i = 0; i < 200 && shown != beneath; ++i) {
            QThread::msleep(5);
            shown = grab();
        }
        EXPECT_EQ(shown, beneath) << "the control hidden";
    }
    ctl.show();
    panel.hide();
    advance(ctl, 120);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    settle();
    EXPECT_EQ(ctl.shownByServer(), server);
    if (server) {
        EXPECT_EQ(settledScreen(ctl), drawn(ctl)) << "shown again, top " << ctl.stripTop();
    }

    // The full screen draws the panel magnified into a window of its own:
    // the control paints every step there.
    PanelFullScreen full(&panel);
    ASSERT_TRUE(full.enter());
    settle();
    EXPECT_FALSE(ctl.shownByServer());
    PaintCounter counter(ctl.findChild<QWidget*>(QStringLiteral("Picture2")));
    for (int i = 0; i < 5; ++i) {
        advance(ctl, 40);
        settle();
    }
    EXPECT_GT(counter.paints, 0);

    full.leave();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    settle();
    EXPECT_EQ(ctl.shownByServer(), server);
    if (!server)
        return;
    advance(ctl, 200);
    settle();
    EXPECT_EQ(settledScreen(ctl), drawn(ctl)) << "after the full screen, top " << ctl.stripTop();
    ctl.setBackColor(0x0000C0);
    ctl.SetChimei(longName);
    advance(ctl, 400);
    settle();
    EXPECT_EQ(settledScreen(ctl), drawn(ctl)) << "a new colour after the full screen, top " << ctl.stripTop();
}

// The panel goes, and the windows with it, without an error from the server;
// a control moved into another window shows its strip there.
TEST_F(ServerStripTest, WindowsGoWithTheirWindow)
{
    for (int round = 0; round < 3; ++round) {
        auto panel = std::make_unique<Form1>();
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        panel->ChimeiCtl()->SetChimei(longName);
        settle();
        if (round == 1)
            panel->windowHandle()->destroy(); // the window system's window goes first
        panel.reset();
        settle();
    }
    // A control taken from one window into another shows its strip there.
    QWidget first, second;
    first.setGeometry(20, 20, 100, 260);
    second.setGeometry(300, 40, 120, 300);
    auto* ctl = new ChimeiCtl_B(&first);
    first.show();
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    ctl->SetChimei(longName);
    advance(*ctl, 1500 + 300);
    ctl->setParent(&second);
    ctl->move(10, 20);
    ctl->show();
    advance(*ctl, 100);
    settle();
    EXPECT_EQ(ctl->shownByServer(), qGuiApp->devicePixelRatio() == 1.0);
    if (qGuiApp->devicePixelRatio() == 1.0) {
        EXPECT_EQ(settledScreen(*ctl), drawn(*ctl)) << "in the second window, top " << ctl->stripTop();
    }
}

// With the real clock the frames of a pass are queued in the server: what the
// screen shows, read back during a pass, is the strip at a whole-pixel top
// near the one the control works out, and after a change no frame queued
// before it shows.
class PresentedScrollTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs the xcb platform";
        if (qGuiApp->devicePixelRatio() != 1.0)
            GTEST_SKIP() << "at another pixel ratio the control paints";
    }

    static void runFor(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    // The viewport with the strip at top: flat, so the area is all of it.
    static QImage atTop(const ChimeiCtl_B& c, int top)
    {
        QImage img(c.viewportSize(), QImage::Format_RGB32);
        img.fill(colourFromBgr(c.BackColor()));
        QPainter p(&img);
        p.drawImage(QPoint(0, top), c.stripImage());
        p.end();
        return img.copy(visibleViewport(c));
    }

    // The screen equals the strip at some top between where the control had
    // it just after the read and just before, or up to a frame and a few
    // pixels behind that: the screen holds the last frame shown, and a busy
    // machine may hold it a little longer.
    static void expectShownNearItsTop(ChimeiCtl_B& c, const char* what)
    {
        c.tick();
        const int before = c.stripTop();
        const QImage shot = onScreen(c);
        c.tick();
        const int after = c.stripTop();
        const int frame = (ChimeiCtl_B::kFrameIntervalMs * c.Speed() + 199) / 200;
        // A queued frame is seen up to about a frame early now and then:
        // under a compositing manager (tests/CMakeLists.txt runs these
        // there), and on a machine so busy that the control's next frame
        // is already queued when the screen is read.
        const int early = frame + 1;
        const int low = after - 1 - early, high = before + frame + 3;
        for (int top = low; top <= high; ++top)
            if (shot == atTop(c, top))
                return;
        // Where it does show the strip, if anywhere near, tells a late or early frame from a wrong one.
        std::string seen = "nowhere near";
        for (int top = low - 200; top <= high + 200; ++top)
            if (shot == atTop(c, top))
                seen = "at " + std::to_string(top);
        ADD_FAILURE() << what << ": the screen shows the strip at no top in [" << low << ", " << high
                      << "], but " << seen;
    }
};

TEST_F(PresentedScrollTest, QueuedFramesShowTheStripAndGoAtEveryChange)
{
    ChimeiCtl_B ctl;
    ctl.ReadProperties(
        {.BackColor = 0x202020, .ForeColor = 0x00A0FF, .Speed = 20, .ScrollStartWait = 0, .Appearance = 0});
    ctl.move(40, 30);
    ctl.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ctl));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctl.shownByServer(); }));
    ctl.SetChimei(QStringLiteral(u"中央公園前停留所"));
    runFor(150);
    ASSERT_TRUE(ctl.framesQueuedInServer()) << "the X server has no Present extension";
    for (int i = 0; i < 6; ++i) {
        runFor(120);
        expectShownNearItsTop(ctl, "during the pass");
    }

    // A new name: never a frame of the old one.
    ctl.SetChimei(QStringLiteral(u"市役所南口前駅入口"));
    EXPECT_FALSE(ctl.framesQueuedInServer());
    for (int i = 0; i < 8; ++i) {
        runFor(40);
        expectShownNearItsTop(ctl, "after a new name");
    }
    EXPECT_TRUE(ctl.framesQueuedInServer());

    // Another speed: the frames go and come back at the new one.
    ctl.setSpeed(60);
    for (int i = 0; i < 4; ++i) {
        runFor(60);
        expectShownNearItsTop(ctl, "after a new speed");
    }
    EXPECT_TRUE(ctl.framesQueuedInServer());

    // Hidden, nothing is queued; shown again, the pass goes on.
    ctl.hide();
    EXPECT_FALSE(ctl.framesQueuedInServer());
    runFor(200);
    ctl.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ctl));
    runFor(150);
    EXPECT_TRUE(ctl.framesQueuedInServer());
    expectShownNearItsTop(ctl, "shown again");

    // A new background: the old colours do not come back.
    ctl.setBackColor(0x503010);
    ctl.SetChimei(QStringLiteral(u"中央公園前停留所"));
    for (int i = 0; i < 4; ++i) {
        runFor(60);
        expectShownNearItsTop(ctl, "in a new background");
    }

    // The environment can keep the window moves for a control made after.
    ctl.hide();
    qputenv("VELODNA_NO_PRESENT", "1");
    ChimeiCtl_B moved;
    qunsetenv("VELODNA_NO_PRESENT");
    moved.ReadProperties(
        {.BackColor = 0x202020, .ForeColor = 0x00A0FF, .Speed = 20, .ScrollStartWait = 0, .Appearance = 0});
    moved.move(40, 30);
    moved.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&moved));
    ASSERT_TRUE(QTest::qWaitFor([&] { return moved.shownByServer(); }));
    moved.SetChimei(QStringLiteral(u"市役所南口前駅入口"));
    runFor(150);
    EXPECT_FALSE(moved.framesQueuedInServer());
    expectShownNearItsTop(moved, "with the window moves");
}
