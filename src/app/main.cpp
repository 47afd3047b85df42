#include "app/AfterFirstFrame.h"
#include "app/Application.h"
#include "app/FirstFrameExit.h"
#include "app/Translations.h"
#include "common/AppInfo.h"
#include "common/QuietStart.h"
#include "panel/ui/Form1.h"
#include "stopname/GlyphSource.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv)
{
    velodna::installQuietMessageFilter();
    QApplication app(argc, argv);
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
