#include "panel/ui/FullScreen.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QScreen>

#include "common/AppInfo.h"
#include "panel/PanelScale.h"
#include "panel/ui/Form1.h"

namespace velodna {

namespace {

// Magnifies without smoothing: images are scaled nearest-neighbour and
// edges are not blended, so a lit segment stays one solid colour.
std::unique_ptr<QGraphicsView> makeView(QGraphicsScene* scene)
{
    auto view = std::make_unique<QGraphicsView>(scene);
    view->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    view->setObjectName(QStringLiteral("PanelFullScreen"));
    view->setWindowTitle(QString::fromLatin1(kAppTitle));
    view->setAccessibleName(QStringLiteral("運賃表示器 全画面"));
    view->setFrameShape(QFrame::NoFrame);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view->setBackgroundBrush(Qt::black);
    view->setRenderHint(QPainter::SmoothPixmapTransform, false);
    view->setRenderHint(QPainter::Antialiasing, false);
    return view;
}

} // namespace

PanelFullScreen::PanelFullScreen(Form1* panel)
    : QObject(nullptr), panel_(panel), toggleAction_(new QAction(QStringLiteral("全画面表示"), this)),
      leaveAction_(new QAction(QStringLiteral("全画面表示を終了"), this))
{
    toggleAction_->setObjectName(QStringLiteral("MnuFullScreen"));
    toggleAction_->setCheckable(true);
    toggleAction_->setShortcut(QKeySequence(kToggleKey));
    toggleAction_->setShortcutContext(Qt::WindowShortcut);
    // A held key switches once; repeats would flip the screen back and forth.
    toggleAction_->setAutoRepeat(false);
    // Queued: from the panel's menu the request arrives inside the menu,
    // which the full-screen window carries; the switch waits until the
    // menu has returned.
    connect(
        toggleAction_, &QAction::triggered, this,
        [this] {
            toggle();
            syncAction(); // a refused request leaves the check mark off
        },
        Qt::QueuedConnection);
    leaveAction_->setShortcut(QKeySequence(Qt::Key_Escape));
    leaveAction_->setShortcutContext(Qt::WindowShortcut);
    leaveAction_->setAutoRepeat(false);
    connect(leaveAction_, &QAction::triggered, this, [this] {
        // Esc belongs to a dialog that is open over the panel: it closes
        // the dialog, and the panel stays full screen.
        if (QDialog* dialog = openDialog()) {
            dialog->reject();
            return;
        }
        leave();
    });
    if (panel_)
        panel_->addAction(toggleAction_);

    connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this](QScreen* s) {
        if (s == screen_)
            leave();
    });
}

PanelFullScreen::~PanelFullScreen()
{
    leave();
}

QWidget* PanelFullScreen::window() const
{
    return isActive() ? view_.get() : nullptr;
}

bool PanelFullScreen::enter(QScreen* target)
{
    if (!panel_)
        return false;
    if (isActive())
        return true;
    QScreen* s = target ? target : panel_->screen();
    if (!s)
        s = QGuiApplication::primaryScreen();
    if (!s)
        return false;
    const QSize screenSize = s->geometry().size();
    const std::optional<int> scale = fullScreenScale(screenSize, panel_->size());
    if (!scale)
        return false;

    windowedPos_ = panel_->pos();
    scene_ = new QGraphicsScene(this);
    scene_->setSceneRect(QRectF(QPointF(0, 0), QSizeF(screenSize)));
    scene_->setBackgroundBrush(Qt::black);
    view_ = makeView(scene_);
    view_->addAction(toggleAction_);
    view_->addAction(leaveAction_);
    view_->setSceneRect(scene_->sceneRect());

    proxy_ = scene_->addWidget(panel_);
    proxy_->setScale(*scale);
    proxy_->setPos(fullScreenPanelRect(screenSize, panel_->size(), *scale).topLeft());
    screen_ = s;
    scale_ = *scale;
    connect(s, &QScreen::geometryChanged, this, [this] {
        // A resolution change: the same screen, a new whole-number fit.
        QScreen* same = screen_;
        leave();
        enter(same);
    });

    view_->setScreen(s);
    view_->setGeometry(s->geometry());
    view_->showFullScreen();
    view_->raise();
    view_->activateWindow();
    scene_->setActiveWindow(proxy_);
    proxy_->setFocus();
    syncAction();
    emit activeChanged(true);
    return true;
}

void PanelFullScreen::leave()
{
    if (!isActive())
        return;
    if (screen_)
        disconnect(screen_, nullptr, this, nullptr);
    // Taken out first: the scene deletes what its proxies still hold. Menus
    // and dialogs of the panel's own ride on proxies of their own under it.
    for (QGraphicsItem* item : proxy_->childItems())
        if (auto* carried = qgraphicsitem_cast<QGraphicsProxyWidget*>(item))
            carried->setWidget(nullptr);
    proxy_->setWidget(nullptr);
    scene_->removeItem(proxy_);
    delete proxy_;
    proxy_ = nullptr;
    view_->hide();
    view_.reset();
    delete scene_;
    scene_ = nullptr;
    screen_ = nullptr;
    scale_ = 0;

    // Held by the scene, the panel was a window that is not put on the
    // screen; it is made one that is, and shown afresh.
    panel_->hide();
    panel_->setAttribute(Qt::WA_DontShowOnScreen, false);
    panel_->move(windowedPos_);
    panel_->show();
    panel_->raise();
    panel_->activateWindow();
    syncAction();
    emit activeChanged(false);
}

QDialog* PanelFullScreen::openDialog() const
{
    // A dialog carried by the full-screen window is not a window of the
    // window system, so it is found among the panel's own.
    if (panel_)
        for (QDialog* d : panel_->findChildren<QDialog*>())
            if (d->isVisible())
                return d;
    return qobject_cast<QDialog*>(QApplication::activeModalWidget());
}

void PanelFullScreen::toggle()
{
    // A dialog of a cell is carried by the full-screen window; switching
    // under it would leave it running where nobody can see or close it.
    if (openDialog() || QApplication::activeModalWidget())
        return;
    if (isActive())
        leave();
    else
        enter();
}

void PanelFullScreen::syncAction()
{
    toggleAction_->setChecked(isActive());
}

} // namespace velodna
