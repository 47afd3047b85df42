#include "app/AfterFirstFrame.h"
#include "app/Application.h"
#include "app/FirstFrameExit.h"
#include "app/Translations.h"
#include "common/AppInfo.h"
#include "panel/ui/Form1.h"
#include "stopname/GlyphSource.h"

#include <QApplication>
#include <QMessageBox>
#include <QThreadPool>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Everything runs on the window thread. The raster engine would spread
    // a fill of more than a few dozen lines over one pool thread per core;
    // the program's fills are a few widgets' worth, where starting and
    // waking those threads costs more than it saves.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    velodna::installTranslations(app);
    QApplication::setApplicationName(QString::fromLatin1(velodna::kAppTitle));
    // The console's close box is the only way out of the program.
    QApplication::setQuitOnLastWindowClosed(false);

    velodna::Application velodnaApp;
    // The stop-name faces are read, and a missing one reported, once the panel
    // is on the screen (a name drawn earlier reads them on first use). Watched
    // before the first-frame exit is, this runs after that exit's report.
    velodna::runAfterFirstFrame(velodnaApp.panel(), [] {
        const QString glyphWarning = velodna::glyphSourceWarning();
        if (!glyphWarning.isEmpty())
            QMessageBox::warning(nullptr, QString::fromLatin1(velodna::kAppTitle), glyphWarning);
    });
    if (velodna::exitAfterFirstFrameRequested())
        velodna::exitAfterFirstFrame(velodnaApp.panel());
    velodnaApp.start();

    return app.exec();
}
