// The start-up helper uses Qt before the application object exists. However
// its thread and the window thread race, the thread that made the helper must
// stay Qt's main thread: otherwise Qt warns that the application object was
// not made in the main thread, and takes the helper for the main thread.
#include "app/StartUpHelper.h"

#include <QByteArray>
#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

QByteArray messages;

void capture(QtMsgType, const QMessageLogContext&, const QString& text)
{
    messages += text.toUtf8() + '\n';
}

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(capture);
    velodna::StartUpHelper helper({}, /*connectSessionBus=*/true);
    // The helper's first use of Qt surely comes before the application's.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int failures = 0;
    {
        QGuiApplication app(argc, argv);
        helper.applicationReady();
        helper.finish();
        if (messages.contains("main() thread")) {
            std::fprintf(stderr, "Qt took another thread for the main thread:\n%s", messages.constData());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
