// The panel full screen on screens of several sizes (tests/panel/screens.json
// gives the offscreen platform a 1920x1080, a 640x480 and an 800x600 screen).
#include "panel/ui/Form1.h"
#include "panel/ui/FullScreen.h"
#include "panel/ui/PanelArt.h"
#include "panel/ui/PanelImage.h"
#include "panel/ui/Z_Degit.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace velodna;

namespace {

QScreen* screenNamed(const char* name)
{
    for (QScreen* s : QGuiApplication::screens())
        if (s->name() == QLatin1String(name))
            return s;
    return nullptr;
}

struct FullScreen : ::testing::Test {
    Form1 panel;
    PanelFullScreen full{&panel};

    void SetUp() override
    {
        if (!screenNamed("wide") || !screenNamed("small") || !screenNamed("svga"))
            GTEST_SKIP() << "the offscreen platform was started without tests/panel/screens.json";
        panel.move(40, 30);
        panel.show();
        for (int i = 1; i <= 70; ++i)
            panel.Degit(i)->setValue(QVariant::fromValue<qint16>(qint16(i * 10)));
    }
    void withoutLabels(QImage& img, int scale) const
    {
        QPainter p(&img);
        for (int i = 1; i <= 70; ++i) {
            const QRect r = panel.lblSeiriNum(i)->geometry();
            p.fillRect(QRect(r.topLeft() * scale, r.size() * scale), Qt::magenta);
        }
    }
    // The covering window as drawn, in its own pixels.
    QImage shown() const { return full.window()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

TEST_F(FullScreen, MagnifiesByWholeNumbersPixelForPixelOnBlack)
{
    struct Case {
        const char* screen;
        int scale;
        QRect panelRect;
    };
    const Case cases[] = {
        {"wide", 2, QRect(270, 223, 1380, 634)},
        {"svga", 1, QRect(55, 141, 690, 317)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        const QImage panelPixels = renderPanelImage(panel);
        ASSERT_TRUE(full.enter(screenNamed(c.screen)));
        EXPECT_EQ(full.scale(), c.scale);
        EXPECT_EQ(full.window()->geometry(), screenNamed(c.screen)->geometry());
        const QImage img = shown();
        ASSERT_EQ(img.size(), screenNamed(c.screen)->geometry().size());
        // Every panel pixel becomes a scale x scale block of its own colour,
        // with no blend at block edges; the surround is black.
        // The ticket-number labels are text, drawn afresh at the magnified
        // size, so they are left out of the comparison.
        QImage expected =
            panelPixels.scaled(panelPixels.size() * c.scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        QImage magnified = img.copy(c.panelRect);
        withoutLabels(expected, c.scale);
        withoutLabels(magnified, c.scale);
        EXPECT_TRUE(magnified == expected);
        EXPECT_EQ(img.pixel(0, 0), qRgb(0, 0, 0));
        EXPECT_EQ(img.pixel(img.width() - 1, img.height() - 1), qRgb(0, 0, 0));
        EXPECT_EQ(img.pixel(c.panelRect.left() - 1, c.panelRect.center().y()), qRgb(0, 0, 0));
        EXPECT_EQ(img.pixel(c.panelRect.center().x(), c.panelRect.bottom() + 1), qRgb(0, 0, 0));
        // A picture of the panel stays at 1x while it is full screen.
        EXPECT_TRUE(renderPanelImage(panel) == panelPixels);
        full.leave();
    }
}

TEST_F(FullScreen, AScreenSmallerThanThePanelChangesNothing)
{
    QSignalSpy changed(&full, &PanelFullScreen::activeChanged);
    EXPECT_FALSE(full.enter(screenNamed("small")));
    EXPECT_FALSE(full.isActive());
    EXPECT_EQ(full.window(), nullptr);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(panel.isWindow());
    EXPECT_EQ(panel.pos(), QPoint(40, 30));
    EXPECT_FALSE(full.toggleAction()->isChecked());
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(FullScreen, LeavingByEitherKeyPutsThePanelBackWhereItStood)
{
    for (Qt::Key key : {PanelFullScreen::kToggleKey, Qt::Key_Escape}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        ASSERT_TRUE(full.enter(screenNamed("wide")));
        EXPECT_TRUE(full.toggleAction()->isChecked());
        EXPECT_FALSE(panel.isVisible() && panel.windowHandle() && panel.windowHandle()->isVisible());
        QWidget* window = full.window();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        QTest::keyClick(window, key);
        QCoreApplication::processEvents();
        EXPECT_FALSE(full.isActive());
        EXPECT_FALSE(full.toggleAction()->isChecked());
        EXPECT_TRUE(panel.isWindow());
        EXPECT_TRUE(panel.isVisible());
        // On the screen again, not only shown as far as the widget knows.
        EXPECT_TRUE(panel.windowHandle() && panel.windowHandle()->isVisible());
        EXPECT_EQ(panel.pos(), QPoint(40, 30));
        EXPECT_TRUE(renderPanelImage(panel).size() == QSize(Form1::kClientWidth, Form1::kClientHeight));
    }
}

TEST_F(FullScreen, TheToggleKeyOnThePanelEntersOnThePanelsScreen)
{
    panel.move(screenNamed("svga")->geometry().topLeft() + QPoint(10, 10));
    QApplication::setActiveWindow(&panel);
    QTest::keyClick(&panel, PanelFullScreen::kToggleKey);
    QCoreApplication::processEvents();
    ASSERT_TRUE(full.isActive());
    EXPECT_EQ(full.screen(), screenNamed("svga"));
    EXPECT_EQ(full.scale(), 1);
}

TEST_F(FullScreen, KeysLeaveADialogOverThePanelInPlace)
{
    ASSERT_TRUE(full.enter(screenNamed("wide")));
    QWidget* window = full.window();
    // A cell's settings dialog is a child of the cell, and so runs inside
    // the full-screen window.
    QDialog dialog(panel.Degit(3));
    dialog.setModal(true);
    dialog.show();
    QApplication::setActiveWindow(window);
    QTest::keyClick(window, PanelFullScreen::kToggleKey);
    QCoreApplication::processEvents();
    EXPECT_TRUE(full.isActive());
    EXPECT_TRUE(dialog.isVisible());
    QTest::keyClick(window, Qt::Key_Escape); // closes the dialog only
    EXPECT_TRUE(full.isActive());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(full.isActive());
}

TEST_F(FullScreen, TheMenuEntryLeavesFromAMenuTheFullScreenWindowCarries)
{
    ASSERT_TRUE(full.enter(screenNamed("wide")));
    // The panel's own menu, as a right-click opens it.
    QPointer<QMenu> menu = new QMenu(&panel);
    menu->addAction(full.toggleAction());
    menu->popup(QPoint(800, 700));
    QTest::qWait(10);
    QGraphicsProxyWidget* carried = menu->graphicsProxyWidget();
    ASSERT_NE(carried, nullptr); // the full-screen window carries the menu
    auto* view = qobject_cast<QGraphicsView*>(full.window());
    const QPointF entry = QRectF(menu->actionGeometry(full.toggleAction())).center();
    const QPoint onScreen = view->mapFromScene(carried->mapToScene(entry));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, onScreen);
    QCoreApplication::processEvents();
    EXPECT_FALSE(full.isActive());
    ASSERT_FALSE(menu.isNull()); // the menu outlives the window that carried it
    EXPECT_TRUE(panel.isWindow());
    delete menu;
}

TEST_F(FullScreen, ACellStillTakesItsDoubleClick)
{
    ASSERT_TRUE(full.enter(screenNamed("wide")));
    auto* view = qobject_cast<QGraphicsView*>(full.window());
    ASSERT_NE(view, nullptr);
    Z_Degit* cell = panel.Degit(15);
    cell->setUserSet(false); // the signal alone, without the settings dialog
    QSignalSpy dbl(cell, &Z_Degit::DblClick);
    QSignalSpy other(panel.Degit(14), &Z_Degit::DblClick);
    // The middle of cell 15, magnified twice, on the black-surrounded panel.
    const QPoint inPanel = panel_layout::cellPos(15) + QPoint(cell->width() / 2, cell->height() / 2);
    const QPoint onScreen = QPoint(270, 223) + inPanel * 2;
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, onScreen);
    EXPECT_EQ(dbl.count(), 1);
    EXPECT_EQ(other.count(), 0);
}

} // namespace
