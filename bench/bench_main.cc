// Benchmark entry point: widgets exist, on the offscreen platform unless a
// display is asked for; the benchmarks a program names with AlsoOnX then run
// once more on X (BenchOnX.h).
#include "BenchOnX.h"

#include <QApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

namespace velodna::bench {
namespace {

const char* g_xFilter = nullptr;

// The same program with the same arguments on the xcb platform; the
// program's own filter unless the caller gave one. An output file gets a
// name of its own, so the offscreen rows in it are kept.
int runOnX(const QStringList& args)
{
    QStringList childArgs;
    bool filtered = false;
    for (const QString& a : args) {
        if (a.startsWith(QLatin1String("--benchmark_filter=")))
            filtered = true;
        childArgs << (a.startsWith(QLatin1String("--benchmark_out=")) ? a + QLatin1String(".xcb") : a);
    }
    if (!filtered)
        childArgs << QStringLiteral("--benchmark_filter=") + QString::fromLatin1(g_xFilter);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.setProcessEnvironment(env);
    const QString self = QCoreApplication::applicationFilePath();
    const bool ownServer = qEnvironmentVariableIsEmpty("DISPLAY");
    std::printf("\nThe same benchmarks on X (xcb, %s):\n",
                ownServer ? "an Xvfb of their own" : qPrintable(qEnvironmentVariable("DISPLAY")));
    std::fflush(stdout);
    if (ownServer)
        child.start(QStringLiteral("sh"),
                    QStringList{QStringLiteral(VELODNA_SOURCE_DIR "/tests/common/on_xvfb.sh"), self} +
                        childArgs);
    else
        child.start(self, childArgs);
    if (!child.waitForStarted() || !child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit) {
        std::printf("The X rows are left out: the benchmark on X did not run to its end.\n");
        return 1;
    }
    if (child.exitCode() == 77) {
        std::printf("The X rows are left out: no $DISPLAY and no Xvfb.\n");
        return 0;
    }
    if (child.exitCode() != 0)
        std::printf("The X rows are left out: no X server could be reached (status %d).\n", child.exitCode());
    return child.exitCode();
}

} // namespace

AlsoOnX::AlsoOnX(const char* filter)
{
    g_xFilter = filter;
}

} // namespace velodna::bench

int main(int argc, char** argv)
{
    const bool platformChosen = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    if (!platformChosen)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Google Benchmark takes its own flags out of argv.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    int rc = 0;
    {
        QApplication app(argc, argv);
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv))
            return 1;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        const bool listing = std::any_of(args.begin(), args.end(), [](const QString& a) {
            return a.startsWith(QLatin1String("--benchmark_list_tests"));
        });
        if (!platformChosen && velodna::bench::g_xFilter && !listing)
            rc = velodna::bench::runOnX(args);
    }
    return rc;
}
