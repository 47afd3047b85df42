// The work that waits for the panel's first frame: when it runs and in what
// order.
#include "app/AfterFirstFrame.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

using namespace velodna;

TEST(FirstFrameQueue, RunsInOrderAfterTheFirstPaintAndNoEntryOvertakesOneThatWaits)
{
    QWidget window;
    window.resize(200, 100);
    FirstFrameQueue queue(&window);
    QStringList ran;
    queue.add([&] { ran << QStringLiteral("first"); });
    queue.add([&] {
        ran << QStringLiteral("waits");
        // As a message box does: a nested loop, in which the rest must not run.
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
        ran << QStringLiteral("waited");
    });
    queue.add([&] { ran << QStringLiteral("last"); });
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran.isEmpty()) << "nothing runs before the window is painted";
    EXPECT_FALSE(queue.started());

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran.size() == 4; }, 5000));
    EXPECT_EQ(ran, (QStringList{"first", "waits", "waited", "last"}));

    // Added once the frame is out: runs at the event loop's next turn.
    queue.add([&] { ran << QStringLiteral("late"); });
    EXPECT_EQ(ran.size(), 4);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran.size() == 5; }, 5000));
    window.update();
    QCoreApplication::processEvents();
    EXPECT_EQ(ran.size(), 5) << "a later paint runs nothing again";
}
