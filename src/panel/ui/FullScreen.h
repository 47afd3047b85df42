#pragma once
// The panel full screen: the panel window itself is carried into a
// borderless window that covers one screen, magnified by the largest whole
// number that fits and centred on black. The cells, labels and the stop-name
// strip stay the same live widgets, so clicks, double-clicks and keys reach
// them as before; their pictures are magnified pixel for pixel, never
// smoothed. Leaving puts the panel back where it stood.
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QScreen>
#include <QString>
#include <memory>

class QAction;
class QDialog;
class QGraphicsProxyWidget;
class QGraphicsScene;
class QGraphicsView;
class QWidget;

namespace velodna {

class Form1;

class PanelFullScreen : public QObject {
    Q_OBJECT
  public:
    // The key that enters and leaves; Esc leaves as well.
    static constexpr Qt::Key kToggleKey = Qt::Key_F11;

    explicit PanelFullScreen(Form1* panel);
    // Puts the panel back first, so the panel outlives its full-screen host.
    ~PanelFullScreen() override;

    bool isActive() const { return proxy_ != nullptr; }
    // Covers screen (the panel's own screen when null). Returns false and
    // changes nothing when that screen is smaller than the panel at 1x, so
    // the panel is never cut; true when full screen, already or now.
    bool enter(QScreen* screen = nullptr);
    void leave();
    // The key and menu entry: enters or leaves, but never while a dialog is
    // open, which may be running inside the full-screen window.
    void toggle();

    // While active: the screen covered, the whole-number magnification and
    // the window that covers the screen.
    QScreen* screen() const { return screen_; }
    int scale() const { return scale_; }
    QWidget* window() const;

    // Checkable "全画面表示" with the toggle key; the panel's menu shows it.
    QAction* toggleAction() const { return toggleAction_; }

  signals:
    void activeChanged(bool active);

  private:
    QDialog* openDialog() const;
    void syncAction();

    Form1* panel_;
    QAction* toggleAction_;
    QAction* leaveAction_;
    std::unique_ptr<QGraphicsView> view_;
    QGraphicsScene* scene_ = nullptr;
    QGraphicsProxyWidget* proxy_ = nullptr;
    QPointer<QScreen> screen_;
    int scale_ = 0;
    QPoint windowedPos_;
};

} // namespace velodna
