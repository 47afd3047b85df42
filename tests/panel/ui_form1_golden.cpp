// The panel's pixels, state by state, against reference pictures kept in
// tests/panel/golden/. Each state is checked twice: as the window draws
// itself from scratch (grab()) and as it stands on the screen after the
// repaints of the changes since the previous state, so a cell that is drawn
// wrongly or not repainted at all both show.
//
// VELODNA_UPDATE_GOLDEN=1 rewrites the pictures from the current drawing
// instead of comparing.
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include "common/PanelCells.h"
#include "panel/ui/Form1.h"
#include "panel/ui/Z_Degit.h"

using namespace velodna;

namespace {

QString goldenPath(const QString& name)
{
    return QStringLiteral(VELODNA_SOURCE_DIR "/tests/panel/golden/%1.png").arg(name);
}

// Where the two pictures first differ, and how many pixels do.
QString difference(const QImage& expected, const QImage& actual)
{
    if (expected.size() != actual.size())
        return QStringLiteral("size %1x%2, expected %3x%4")
            .arg(actual.width())
            .arg(actual.height())
            .arg(expected.width())
            .arg(expected.height());
    int count = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (expected.pixel(x, y) != actual.pixel(x, y)) {
                if (count++ == 0)
                    first = QPoint(x, y);
            }
    if (count == 0)
        return {};
    return QStringLiteral("%1 pixels differ, first at (%2, %3): %4 instead of %5")
        .arg(count)
        .arg(first.x())
        .arg(first.y())
        .arg(actual.pixel(first), 8, 16, QLatin1Char('0'))
        .arg(expected.pixel(first), 8, 16, QLatin1Char('0'));
}

void setColours(Z_Degit* cell, quint32 back, quint32 unlit, quint32 lit)
{
    cell->setBackColor(back);
    cell->setBaseForeColor(unlit);
    cell->setDegitForeColor(lit);
}

struct State {
    const char* name;
    std::function<void(Form1&)> apply; // on top of the states before it
};

const std::vector<State>& states()
{
    static const std::vector<State> all{
        {"blank", [](Form1&) {}},
        {"lamp_test",
         [](Form1& f) {
             for (int i = 1; i <= kFareCellCount; ++i)
                 f.Degit(i)->ResetDegit(true);
         }},
        {"fares",
         [](Form1& f) {
             // A stop of a route: fares rising away from the stop, the stops
             // behind it marked -1, a few blanks and texts, and some cells
             // with their own zero and shift settings.
             for (int i = 1; i <= kFareCellCount; ++i) {
                 Z_Degit* c = f.Degit(i);
                 if (i % 9 == 0)
                     c->setValue(-1);
                 else if (i % 11 == 0)
                     c->setValue(QString());
                 else if (i % 13 == 0)
                     c->setValue(QStringLiteral(" "));
                 else
                     c->setValue(150 + 10 * i);
             }
             f.Degit(2)->setFillZero(4);
             f.Degit(2)->setValue(50);
             f.Degit(3)->setShift(1);
             f.Degit(3)->setValue(230);
             f.Degit(4)->setZeroMode(1);
             f.Degit(4)->setValue(0);
             f.Degit(5)->setValue(QStringLiteral("+308"));
             f.Degit(6)->setValue(12345);
         }},
        {"night_colours",
         [](Form1& f) {
             for (int i = 1; i <= kFareCellCount; ++i)
                 setColours(f.Degit(i), 0x00401000, 0x00302010, 0x0000A0FF);
             f.setLabelColour(0x0080C0FF);
             for (int i = 0; i < 2; ++i) {
                 setColours(f.TimeDegit(i), 0x00401000, 0x00302010, 0x0000A0FF);
                 f.TimeDegit(i)->show();
             }
             f.TimeDegit(0)->setValue(23);
             f.TimeDegit(1)->setValue(5);
             f.Degit(10)->setValue(990);
         }},
        {"styles_and_sizes",
         [](Form1& f) {
             // Every face and size class, and widths from 2 to 5 positions,
             // which changes the cells' sizes; one cell hidden.
             for (int i = 1; i <= kFareCellCount; ++i) {
                 Z_Degit* c = f.Degit(i);
                 c->setDegitStyle(static_cast<qint16>(i % 3));
                 c->setDegitSize(static_cast<qint16>((i / 3) % 4));
                 c->setKeta(static_cast<qint16>(2 + i % 4));
                 c->setValue(i * 7);
             }
             f.Degit(70)->hide();
             f.setLabelsVisible(false);
         }},
        {"back_to_default_look",
         [](Form1& f) {
             f.Degit(70)->show();
             f.setLabelsVisible(true);
             for (int i = 1; i <= kFareCellCount; ++i) {
                 Z_Degit* c = f.Degit(i);
                 c->setDegitSize(0);
                 c->setKeta(4);
                 c->setDegitStyle(1);
                 setColours(c, 0, 0x00202020, 0x0000FFFF);
                 c->setValue(i % 5 == 0 ? QVariant(-1) : QVariant(100 + i));
             }
         }},
    };
    return all;
}

TEST(Form1Golden, EveryStateDrawsAsTheReferencePicture)
{
    const bool update = qEnvironmentVariable("VELODNA_UPDATE_GOLDEN") == QLatin1String("1");
    Form1 form;
    form.ResetAllDegit();
    form.placeOnScreen(nullptr);
    form.shapeWindow();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QCoreApplication::processEvents();

    for (const State& s : states()) {
        const QString name = QString::fromLatin1(s.name);
        s.apply(form);
        QCoreApplication::processEvents();
        const QImage drawn = form.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage onScreen =
            form.screen()->grabWindow(form.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        if (update) {
            QDir().mkpath(QFileInfo(goldenPath(name)).path());
            ASSERT_TRUE(drawn.save(goldenPath(name))) << goldenPath(name).toStdString();
        }
        const QImage expected = QImage(goldenPath(name)).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(expected.isNull()) << "missing " << goldenPath(name).toStdString();
        const QString drawnDiff = difference(expected, drawn);
        const QString screenDiff = difference(expected, onScreen);
        if (!drawnDiff.isEmpty())
            drawn.save(QStringLiteral("golden-%1-drawn.png").arg(name));
        if (!screenDiff.isEmpty())
            onScreen.save(QStringLiteral("golden-%1-on-screen.png").arg(name));
        EXPECT_TRUE(drawnDiff.isEmpty()) << s.name << " drawn: " << drawnDiff.toStdString();
        EXPECT_TRUE(screenDiff.isEmpty()) << s.name << " on screen: " << screenDiff.toStdString();
    }
}

// The same changes made while the window is hidden reach the screen when it
// is shown: the cells' new sizes, the hidden cell and the new colours.
TEST(Form1Golden, ChangesWhileHiddenShowWhenShown)
{
    Form1 form;
    form.ResetAllDegit();
    form.placeOnScreen(nullptr);
    form.shapeWindow();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QCoreApplication::processEvents();
    form.hide();
    for (const State& s : states())
        if (QLatin1String(s.name) != QLatin1String("back_to_default_look"))
            s.apply(form);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QCoreApplication::processEvents();
    const QImage expected =
        QImage(goldenPath(QStringLiteral("styles_and_sizes"))).convertToFormat(QImage::Format_RGB32);
    const QImage onScreen =
        form.screen()->grabWindow(form.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QString diff = difference(expected, onScreen);
    EXPECT_TRUE(diff.isEmpty()) << diff.toStdString();
}

} // namespace
