// One program per settings file: the lock beside the file, a stale lock of a
// program that is gone, and the request that raises the first program.
#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

#include <future>
#include <gtest/gtest.h>

using namespace velodna;

namespace {

using Claim = SingleInstance::Claim;

TEST(SingleInstance, OneProgramPerSettingsFile)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("VelodnaDar4.in4"));
    {
        SingleInstance first(ini);
        ASSERT_EQ(first.claim(), Claim::First);
        EXPECT_TRUE(QFile::exists(ini + QStringLiteral(".lock")));
        SingleInstance second(ini);
        EXPECT_EQ(second.claim(), Claim::Running);
        // Another settings file is another program's.
        SingleInstance other(dir.filePath(QStringLiteral("Other.in4")));
        EXPECT_EQ(other.claim(), Claim::First);
        first.release();
        EXPECT_FALSE(QFile::exists(ini + QStringLiteral(".lock")));
        EXPECT_EQ(second.claim(), Claim::First);
    }
    EXPECT_FALSE(QFile::exists(ini + QStringLiteral(".lock"))) << "given up when the program ends";

    // A folder that cannot hold the lock does not stop the program.
    EXPECT_EQ(SingleInstance(QStringLiteral("/proc/velodna/VelodnaDar4.in4")).claim(), Claim::Unknown);
}

TEST(SingleInstance, TakesOverTheLockOfAProgramThatIsGone)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("VelodnaDar4.in4"));
    // The lock a killed program left: its process id, name and machine.
    QProcess gone;
    gone.start(QStringLiteral("true"));
    ASSERT_TRUE(gone.waitForFinished());
    const qint64 pid = gone.processId() > 0 ? gone.processId() : 999999;
    QFile lock(ini + QStringLiteral(".lock"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write(QByteArray::number(pid) + '\n' + QCoreApplication::applicationName().toUtf8() + '\n' +
               QSysInfo::machineHostName().toUtf8() + '\n');
    lock.close();
    SingleInstance next(ini);
    EXPECT_EQ(next.claim(), Claim::First);

    // A lock of a program still running is not stale, however old it is.
    SingleInstance second(ini);
    EXPECT_EQ(second.claim(), Claim::Running);
}

TEST(SingleInstance, ASecondStartRaisesTheFirst)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("VelodnaDar4.in4"));
    SingleInstance first(ini);
    ASSERT_EQ(first.claim(), Claim::First);
    int raised = 0;
    first.listen([&] { ++raised; });

    // The second program waits for the answer while the first runs its
    // event loop, so the second asks from a thread of its own here.
    for (int round = 1; round <= 2; ++round) {
        SingleInstance second(dir.path() + QStringLiteral("/sub/../VelodnaDar4.in4"));
        auto answer = std::async(std::launch::async, [&] { return second.askToRaise(5000); });
        QElapsedTimer t;
        t.start();
        while (answer.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready &&
               t.elapsed() < 6000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_TRUE(answer.get());
        EXPECT_EQ(raised, round);
    }

    // Another settings file's program is not asked, and no answer is waited for long.
    SingleInstance stranger(dir.filePath(QStringLiteral("Other.in4")));
    EXPECT_FALSE(stranger.askToRaise(200));
    first.release();
    SingleInstance late(ini);
    EXPECT_FALSE(late.askToRaise(200)) << "no one listens once the first has ended";
    EXPECT_EQ(raised, 2);
}

} // namespace
