// What assistive tools are told about the program's windows.
#include "app/Application.h"
#include "console/ui/frmCtl.h"
#include "options/ui/frmOption.h"
#include "options/ui/mdlIniIo.h"
#include "panel/ui/Form1.h"

#include <QAccessible>
#include <QPushButton>
#include <QTemporaryDir>

#include "common/StartInFolder.h"

#include <gtest/gtest.h>

using namespace velodna;

// Starts the whole application in an empty temporary folder and asks Qt's accessibility layer, as
// an assistive tool would, for the role and name of three windows and one button.
TEST(Accessibility, PanelIsAWindowConsoleAndOptionsAreDialogsAndTheirControlsKeepTheirRoles)
{
    QTemporaryDir dir;
    const velodna::testing::StartInFolder start(dir.path());
    {
        Application app;
        app.start();
        struct Case {
            QObject* object;
            QAccessible::Role role;
            // The console and its button are held to fixed names, while the panel and the options
            // window only have to report their own window title.
            QString name;
        } cases[] = {
            {app.console(), QAccessible::Dialog, QStringLiteral("集中操作盤")},
            {app.panel(), QAccessible::Window, app.panel()->windowTitle()},
            {app.console()->Command2[1], QAccessible::Button, QStringLiteral("データ送り")},
            {app.options(), QAccessible::Dialog, app.options()->windowTitle()},
        };
        for (const Case& c : cases) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(c.object);
            // Stops the test here, since the next lines dereference the pointer.
            ASSERT_NE(iface, nullptr) << c.name.toStdString();
            EXPECT_EQ(iface->role(), c.role) << c.name.toStdString();
            EXPECT_EQ(iface->text(QAccessible::Name), c.name);
        }
        // The console's controls are still reached from the window.
        QAccessibleInterface* console = QAccessible::queryAccessibleInterface(app.console());
        // indexOfChild gives -1 for an interface that is not a child, so 0 or more proves the
        // button is still listed under the console.
        EXPECT_GE(console->indexOfChild(QAccessible::queryAccessibleInterface(app.console()->Command2[1])), 0);
    }
}
