// The stop-name control alone in a window, scrolling a long name for as long
// as the process runs: what bench/scrollcpu.sh measures from outside, beside
// floor_scroll. Usage: scroll_window [SPEED [WAIT_MS]] (defaults 20 and 0,
// the demo's speed with no pause between passes).
#include "stopname/ui/ChimeiCtl_B.h"

#include <QApplication>

#include <cstdlib>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int speed = argc > 1 ? std::atoi(argv[1]) : 20;
    const int wait = argc > 2 ? std::atoi(argv[2]) : 0;
    velodna::ChimeiCtl_B ctl;
    // As the panel holds it: flat, in the demo's colours.
    ctl.ReadProperties({.BackColor = 0x202020,
                        .ForeColor = 0x00A0FF,
                        .Speed = static_cast<qint16>(speed),
                        .ScrollStartWait = wait,
                        .Appearance = 0});
    ctl.setWindowTitle(QStringLiteral("scroll_window"));
    ctl.show();
    ctl.SetChimei(QStringLiteral(u"県立総合運動公園（陸上競技場）・市民病院前入口"));
    return app.exec();
}
