#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/DisplayCheck.h"
#include "app/FirstFrameExit.h"
#include "app/PanelExport.h"
#include "app/SingleInstance.h"
#include "app/StartUpHelper.h"
#include "app/StoredPanelPicture.h"
#include "app/TerminationSignals.h"
#include "app/Translations.h"
#include "app/VideoExport.h"
#include "app/dbus/ConsoleService.h"
#include "common/AppInfo.h"
#include "common/Language.h"
#include "common/QuietStart.h"
#include "options/ui/mdlIniIo.h"
#include "panel/ui/PanelArt.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QMessageBox>
#include <QTextStream>
#include <QThreadPool>
#include <QtGui/qguiapplication_platform.h>
#include <memory>

int main(int argc, char** argv)
{
    velodna::installQuietMessageFilter();
    // A picture, the help or the version needs no display, and shows nothing.
    if (velodna::runsWithoutWindows(argc, argv))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt meets a display it cannot open with an abort; the user gets one line
    // saying what is missing and what works without it.
    if (const velodna::DisplayCheck display = velodna::checkDisplay(argc, argv);
        display.result != velodna::DisplayCheck::Result::Usable) {
        QCoreApplication core(argc, argv);
        velodna::installCommandLineTranslation(core);
        QTextStream(stderr) << velodna::noDisplayMessage(display) << "\n";
        return velodna::kExitNoDisplay;
    }
    // Windows on a screen bring the accessibility support, which uses the
    // session bus; the off-screen platforms have neither.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool showsWindows = platform != "offscreen" && platform != "minimal";
    // The session bus is connected, the font configuration read and the
    // stored panel picture brought in, beside the application object's start.
    velodna::StartUpHelper helper(
        {std::as_bytes(std::span(velodna::kStoredPanelPicture, size_t(velodna::kStoredPanelPictureCount)))},
        showsWindows);
    QApplication app(argc, argv);
    // The helper ends before the application object does, however main returns.
    struct FinishHelper {
        velodna::StartUpHelper& helper;
        ~FinishHelper() { helper.finish(); }
    } finishHelper{helper};
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    helper.applicationReady(x11 ? x11->display() : nullptr);
    // The raster engine hands a fill of more than a few dozen lines to the
    // global pool's threads and waits for them. One pool thread rather than
    // one per core: the program's fills are a few widgets' worth, where
    // starting and waking many threads costs more than it saves.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    // The terminal speaks the locale's language; the windows are Japanese
    // whatever it is, Qt's own dialogs included.
    velodna::installCommandLineTranslation(app);
    QApplication::setApplicationName(QString::fromLatin1(velodna::kAppTitle));

    const velodna::CommandLine commandLine = velodna::parseCommandLine(QCoreApplication::arguments());
    switch (commandLine.action) {
    case velodna::CommandLine::Action::Run:
        break;
    case velodna::CommandLine::Action::Help:
    case velodna::CommandLine::Action::Version: {
        QTextStream(stdout) << commandLine.text;
        return 0;
    }
    case velodna::CommandLine::Action::Error: {
        QTextStream(stderr) << QString::fromLatin1(velodna::kAppTitle) << ": " << commandLine.text << "\n"
                            << QCoreApplication::translate("CommandLine", "Try --help.") << "\n";
        return velodna::kExitUsage;
    }
    case velodna::CommandLine::Action::Export: {
        QTextStream err(stderr);
        return velodna::exportPanelPicture(commandLine.request, err);
    }
    case velodna::CommandLine::Action::ExportVideo: {
        QTextStream err(stderr);
        return velodna::runVideoExportCommand(commandLine.video, err);
    }
    }
    // Under a Japanese locale the command line has brought Qt's Japanese file.
    velodna::installTranslations(app, velodna::commandLineLanguage() != velodna::Language::Japanese);
    // One program per settings file: a second start brings the first one's
    // console forward, says so and ends, having written nothing.
    const QString settingsPath = velodna::settingsWritePath(velodna::iniEnvironment());
    velodna::SingleInstance instance(settingsPath);
    const velodna::SingleInstance::Claim claim = instance.claim();
    if (claim == velodna::SingleInstance::Claim::Running) {
        instance.askToRaise();
        QMessageBox box(QMessageBox::Information, QString::fromLatin1(velodna::kAppTitle),
                        velodna::SingleInstance::alreadyRunningText(settingsPath), QMessageBox::Ok);
        box.exec();
        return velodna::kExitAlreadyRunning;
    }
    // The console's close box is the only way out the user is offered; the
    // session's end (SIGTERM at logout), Ctrl+C and a closed terminal end the
    // program as a confirmed exit does, settings saved.
    QApplication::setQuitOnLastWindowClosed(false);
    velodna::TerminationSignals termination;

    // The panel starts with the picture drawn when the program was built.
    velodna::useStoredPanelPicture(velodna::kStoredPanelPicture, velodna::kStoredPanelPictureCount);
    velodna::Application velodnaApp;
    QObject::connect(&termination, &velodna::TerminationSignals::received, &velodnaApp,
                     [&velodnaApp] { velodnaApp.endWithoutAsking(); });
    instance.listen([&velodnaApp] { velodnaApp.raiseConsole(); });
    if (velodna::exitAfterFirstFrameRequested())
        velodnaApp.start(
            [&instance] { velodna::reportFirstFrameAndExit([&instance] { instance.release(); }); });
    else
        velodnaApp.start();
    // Other programs drive the console through the session bus; only the
    // program that holds its settings file offers it, so a second copy never
    // takes the name.
    std::unique_ptr<velodna::ConsoleService> service;
    // Without a session bus there is no one to offer it to, and nothing to say.
    if (claim == velodna::SingleInstance::Claim::First && showsWindows && velodnaApp.console() &&
        QDBusConnection::sessionBus().isConnected()) {
        service = std::make_unique<velodna::ConsoleService>(*velodnaApp.console(), velodnaApp.panel());
        QString failure;
        if (!service->registerOn(QDBusConnection::sessionBus(), &failure)) {
            QTextStream(stderr) << QString::fromLatin1(velodna::kAppTitle) << ": "
                                << QCoreApplication::translate("ConsoleService",
                                                               "Not offered on the session bus: %1")
                                       .arg(failure)
                                << "\n";
            service.reset();
        }
    }

    return app.exec();
}
