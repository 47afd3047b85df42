/*
 * Points the folders, sounds and plug-in of an option set into one demo folder, sets the stop-name
 * colours and turns the ticket preview on. The set is taken by value, so the caller's own copy
 * stays unchanged.
 */
#include "options/InstalledDemo.h"

#include <QDir>

namespace velodna {

OptionSet withInstalledDemo(OptionSet options, const QString& demoFolder)
{
    // QDir takes an empty path as the current directory.
    if (demoFolder.isEmpty())
        return options;
    const QDir demo(demoFolder);
    const QString folder = QDir::cleanPath(demo.absolutePath());
    options.Text2 = {folder, folder};
    options.txtSelectSound[0] = demo.absoluteFilePath(QStringLiteral("sounds/chime.wav"));
    options.txtSelectSound[1] = demo.absoluteFilePath(QStringLiteral("sounds/click.wav"));
    options.txtSelectSound[3] = demo.absoluteFilePath(QStringLiteral("sounds/doorchime.mid"));
    options.txtSelectSound[7] = demo.absoluteFilePath(QStringLiteral("sounds/step.wav"));
    options.Command9 = {0x00202020, 0x0000A0FF};
    options.chkUseSeiriPrev = 1;
    options.txtSeiriPlgDir = demo.absoluteFilePath(QStringLiteral("plugins/nw7.4SP"));
    return options;
}

} // namespace velodna
