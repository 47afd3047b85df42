// The floor for the cold start-up figure: the least a Qt Widgets program can
// do to put a window of the panel's size on the screen with one Japanese text
// in it. It honours VELODNA_EXIT_AFTER_FIRST_FRAME=1 with the program's own
// code, so both report their first frame the same way (bench/coldstart.sh).
#include "app/AfterFirstFrame.h"
#include "app/FirstFrameExit.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QWidget>

namespace {

class FloorWindow : public QWidget {
  public:
    FloorWindow()
    {
        setFixedSize(690, 317);
        setWindowTitle(QStringLiteral("floor"));
    }

  protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        p.setPen(Qt::white);
        QFont font(QStringLiteral("IPAGothic"));
        font.setPixelSize(24);
        p.setFont(font);
        p.drawText(rect(), Qt::AlignCenter, QString::fromUtf8("整理券番号"));
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    FloorWindow window;
    velodna::FirstFrameQueue firstFrame(&window);
    if (velodna::exitAfterFirstFrameRequested())
        firstFrame.add([] { velodna::reportFirstFrameAndExit(); });
    window.show();
    return app.exec();
}
