#include "app/Application.h"
#include "app/FirstFrameExit.h"
#include "app/Translations.h"
#include "common/AppInfo.h"
#include "panel/ui/Form1.h"
#include "stopname/GlyphSource.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    velodna::installTranslations(app);
    QApplication::setApplicationName(QString::fromLatin1(velodna::kAppTitle));
    // The console's close box is the only way out of the program.
    QApplication::setQuitOnLastWindowClosed(false);

    velodna::Application velodnaApp;
    if (velodna::exitAfterFirstFrameRequested())
        velodna::exitAfterFirstFrame(velodnaApp.panel());
    velodnaApp.start();

    const QString glyphWarning = velodna::glyphSourceWarning();
    if (!glyphWarning.isEmpty())
        QMessageBox::warning(nullptr, QString::fromLatin1(velodna::kAppTitle), glyphWarning);

    return app.exec();
}
