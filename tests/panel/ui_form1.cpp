/*
 * Drives the real panel window and checks its placement, layout, accessible names, captions,
 * settings dialog, dragging and clock. Most tests build a fresh form and read results back from
 * its child widgets, while the double-click tests share a fixture that also shows a console
 * window. Dialog tests register a callback with whenShown before the click, because the dialog is
 * answered while the click is still being handled. The clock test swaps in a hand-set clock, which
 * is global state and has to be put back at the end.
 */
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "common/Clock.h"
#include "panel/PanelFaces.h"
#include "panel/ui/Form1.h"
#include "panel/ui/PanelArt.h"
#include "panel/ui/Z_Degit.h"
#include "reslib/ModalDriver.h"
#include "stopname/ui/ChimeiCtl_B.h"

using namespace velodna;
using velodna::testing::whenShown;

namespace {

TEST(Form1Load, BlanksCellsPlacesPanelAndConsoleAndShapesTheWindow)
{
    Form1 form;
    form.move(200, 150);
    // Style 0, shift 1 and a value are set first, so that the reset has something to undo: it
    // returns the style to 1 and empties the value, yet leaves the shift.
    form.Degit(3)->setDegitStyle(0);
    form.Degit(3)->setShift(1);
    form.Degit(3)->setValue(150);
    QWidget console;
    console.resize(359, 240);
    console.move(10, 10);

    form.ResetAllDegit();
    EXPECT_EQ(form.Degit(3)->DegitStyle(), 1);
    EXPECT_EQ(form.Degit(3)->Value().toString(), QString());
    EXPECT_EQ(form.Degit(3)->Shift(), 1); // blanking keeps the cell's settings
    // Shown before it is placed because Qt does not know a window's frame until then, and the
    // check below compares the outer frame's corner with the screen's.
    console.show();
    form.placeOnScreen(&console);
    form.shapeWindow();
    form.show();

    EXPECT_TRUE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    // One column narrower than the 691-pixel picture, so the picture's last column falls outside
    // the window.
    EXPECT_EQ(form.size(), QSize(690, 317));
    const QRect screen = form.screen()->geometry();
    EXPECT_EQ(form.frameGeometry().topLeft(), screen.topLeft());
    EXPECT_EQ(console.frameGeometry().bottomRight(), screen.bottomRight());
    EXPECT_EQ(form.console(), &console);

    EXPECT_EQ(form.mask(), QRegion(0, 0, 690, 317));
    // Empties the region the form holds, but the mask already applied to the window has to
    // survive, as the last check shows.
    form.DeleteRgn();
    EXPECT_TRUE(form.shapeRegion().isEmpty());
    EXPECT_EQ(form.mask(), QRegion(0, 0, 690, 317));
}

// A null console is allowed: the panel still goes to the screen's top left and console() stays
// null.
TEST(Form1Load, PlacesThePanelWithoutAConsole)
{
    Form1 form;
    form.placeOnScreen(nullptr);
    EXPECT_EQ(form.pos(), form.screen()->geometry().topLeft());
    EXPECT_EQ(form.console(), nullptr);
}

TEST(Form1Layout, ControlsSitWhereThePanelFaceExpectsThem)
{
    Form1 form;
    struct Place {
        int index;
        QPoint cell, label;
    };
    // Labels do not sit at one fixed offset from their cells: cell 1's label is 14 pixels above
    // it, cell 70's is 13 above, and label 15 is also one pixel to the left. Each pair is
    // therefore written out.
    for (const Place& p : {Place{1, {102, 44}, {102, 30}}, Place{15, {333, 82}, {332, 68}},
                           Place{38, {506, 156}, {505, 142}}, Place{70, {621, 267}, {621, 254}}}) {
        EXPECT_EQ(form.Degit(p.index)->pos(), p.cell) << p.index;
        EXPECT_EQ(form.lblSeiriNum(p.index)->geometry(), QRect(p.label, QSize(52, 16))) << p.index;
    }
    EXPECT_EQ(form.Degit(1)->size(), QSize(52, 20));
    EXPECT_EQ(form.ChimeiCtl()->geometry(), QRect(29, 62, 35, 192));
    EXPECT_EQ(form.ChimeiCtl()->ForeColor(), 0x0080C0FFu);
    EXPECT_EQ(form.ChimeiCtl()->Appearance(), 0);

    // Index 0 exists but stays hidden; the fare cells in use are numbered from 1 to 70.
    EXPECT_TRUE(form.Degit(0)->isHidden());
    EXPECT_TRUE(form.lblSeiriNum(0)->isHidden());
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(form.TimeDegit(i)->isHidden());
        EXPECT_EQ(form.TimeDegit(i)->Keta(), 2);
    }
    // An index outside the range gives a null pointer, so callers can probe without a bounds check
    // of their own.
    EXPECT_EQ(form.Degit(71), nullptr);
    EXPECT_EQ(form.TimeDegit(2), nullptr);
    EXPECT_EQ(form.lblSeiriNum(-1), nullptr);
    // The timer is set to one second but does not run until someone starts it.
    EXPECT_FALSE(form.Timer1()->isActive());
    EXPECT_EQ(form.Timer1()->interval(), 1000);

    // Only the first picture slot is filled at construction, and it is the one on show.
    EXPECT_EQ(form.imgRes(0).size(), QSize(691, 317));
    EXPECT_TRUE(form.imgRes(1).isNull());
    EXPECT_TRUE(form.imgRes(2).isNull());
    EXPECT_TRUE(form.imgRes(3).isNull());
    EXPECT_EQ(form.picture(), form.imgRes(0));
}

TEST(Form1Layout, CellsAndLabelsAreNamedForAssistiveTechnology)
{
    Form1 form;
    form.show();
    // The cell's number is in its description, while its accessible name is the value it shows, so
    // the name changes with each setValue.
    EXPECT_EQ(form.Degit(27)->accessibleDescription(), QStringLiteral("運賃表示 27"));
    form.Degit(27)->setValue(230);
    QAccessibleInterface* cell = QAccessible::queryAccessibleInterface(form.Degit(27));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("230"));

    // A label's name follows its caption as the numbering routine rewrites it.
    form.lblSeiriNum(4)->setText(QStringLiteral("４"));
    QAccessibleInterface* label = QAccessible::queryAccessibleInterface(form.lblSeiriNum(4));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(QAccessible::Name), QStringLiteral("４"));
}

TEST(Form1Labels, NumberingWritesCaptionsNamesAndLabelOnesFace)
{
    Form1 form;
    QStringList failures;
    // Collects error texts in a list in place of the form's own handler, so the test can assert at
    // the end that none was raised.
    form.showCritical = [&](const QString&, const QString& text) { failures << text; };
    const QStringList plate = faceFamilies(QString::fromUtf16(kFaceNumberPlate));
    const QStringList pGothic = faceFamilies(QString::fromUtf16(kFacePGothic));

    // Style 7 puts a text on label 1 and numbers label n as n; the leading zero makes label 2 ０２
    // and leaves label 70 as ７０.
    form.SeirikenNumSet(7, 1);
    EXPECT_EQ(form.lblSeiriNum(1)->text(), QStringLiteral("券なし"));
    EXPECT_EQ(form.lblSeiriNum(1)->font().families(), pGothic);
    EXPECT_EQ(form.lblSeiriNum(1)->font().pointSizeF(), 10.0);
    EXPECT_EQ(form.lblSeiriNum(2)->text(), QStringLiteral("０２"));
    EXPECT_EQ(form.lblSeiriNum(70)->accessibleName(), QStringLiteral("７０"));
    // Labels 2..70 keep the face and size they were designed with.
    EXPECT_EQ(form.lblSeiriNum(2)->font().families(), plate);
    EXPECT_EQ(form.lblSeiriNum(70)->font().pointSizeF(), 9.75);

    // Out of range: label 1 gets its face back, the numbers stay.
    form.SeirikenNumSet(-1, 0);
    EXPECT_EQ(form.lblSeiriNum(1)->font().families(), plate);
    EXPECT_EQ(form.lblSeiriNum(1)->text(), QStringLiteral("券なし"));
    EXPECT_EQ(form.lblSeiriNum(2)->text(), QStringLiteral("０２"));

    // Style 0 without leading zeros gives label 1 a number again, and its accessible name has to
    // follow the caption.
    form.SeirikenNumSet(0, 0);
    EXPECT_EQ(form.lblSeiriNum(1)->text(), QStringLiteral("１"));
    EXPECT_EQ(form.lblSeiriNum(1)->accessibleName(), QStringLiteral("１"));
    EXPECT_TRUE(failures.isEmpty());
}

TEST(Form1Picture, BuiltInArtFramesEveryCell)
{
    const QImage art = builtInPanelPicture();
    ASSERT_EQ(art.size(), QSize(691, 317));
    // Each cell's digit window is dark; the frame line just outside it is lighter.
    for (int i : {1, 10, 35, 61, 70}) {
        const QPoint c = panel_layout::cellPos(i);
        // (26, 10) is the middle of a 52 by 20 cell, well away from the frame.
        const int inside = qGray(art.pixel(c + QPoint(26, 10)));
        EXPECT_LT(inside, 20) << i;
        int frame = 0;
        // Takes the brightest of the five pixels left of the cell, so the test does not depend on
        // the exact column of the frame line.
        for (int dx = 1; dx <= 5; ++dx)
            frame = std::max(frame, qGray(art.pixel(c + QPoint(-dx, 8))));
        EXPECT_GT(frame, inside + 40) << i;
    }
}

TEST(Form1Copy, SettingsGoToEveryCellClampedToItsOwnKeta)
{
    Form1 form;
    // Each cell gets its own value, so a copy that also carried the source's value along would be
    // noticed.
    for (int i = 1; i <= 70; ++i)
        form.Degit(i)->setValue(i * 10);
    // Narrowed before the copy, so that the shift and fill of 3 no longer fit this cell.
    form.Degit(7)->setKeta(2);
    Z_Degit* from = form.Degit(12);
    from->setShift(3);
    from->setFillZero(3);
    from->setZeroMode(2);
    const QImage before = form.Degit(20)->surface();

    form.copySettingsToAll(from);

    for (int i = 1; i <= 70; ++i) {
        EXPECT_EQ(form.Degit(i)->Value().toInt(), i * 10) << i;
        EXPECT_EQ(form.Degit(i)->ZeroMode(), 2) << i;
    }
    // A cell's shift can be at most one less than its keta and its fill at most its keta, so with
    // two positions the 3 and 3 become 1 and 2. Cell 20 is wide enough to take both unchanged.
    EXPECT_EQ(form.Degit(7)->Shift(), 1);
    EXPECT_EQ(form.Degit(7)->FillZero(), 2);
    EXPECT_EQ(form.Degit(20)->Shift(), 3);
    EXPECT_EQ(form.Degit(20)->FillZero(), 3);
    // Setting the value back redraws with the new settings.
    EXPECT_NE(form.Degit(20)->surface(), before);
}

// Shows the form together with a console it knows about, so tests can see the console being
// disabled while the dialog is open. Each cell holds its own number as its value.
class Form1DoubleClick : public ::testing::Test {
  protected:
    void SetUp() override
    {
        form.setConsole(&console);
        for (int i = 1; i <= 70; ++i)
            form.Degit(i)->setValue(i);
        form.show();
        console.show();
    }
    Form1 form;
    QWidget console;
};

// Fills in the dialog through its controls' object names, then clicks the button whose caption
// matches exactly.
void chooseInDialog(QDialog* d, int zeroMode, int shift, int fillZero, const QString& button)
{
    d->findChild<QRadioButton*>(QStringLiteral("optZeroMode%1").arg(zeroMode))->setChecked(true);
    d->findChild<QSpinBox*>("txtShift")->setValue(shift);
    d->findChild<QSpinBox*>("txtFillZero")->setValue(fillZero);
    for (QPushButton* b : d->findChildren<QPushButton*>())
        if (b->text() == button)
            return b->click();
    // With no matching button the dialog is rejected, since a modal dialog left open would keep
    // the test from going on.
    d->reject();
}

TEST_F(Form1DoubleClick, ApplyToAllFromTheRealDialog)
{
    // With two positions this cell cannot take the shift of 2 and fill of 3 chosen below; it ends
    // with 1 and 2.
    form.Degit(9)->setKeta(2);
    bool consoleDisabledDuringDialog = false;
    whenShown<QDialog>("Dlg100", [&](QDialog* d) {
        // Has to be read inside the callback: by the time the double-click returns, the console is
        // enabled again.
        consoleDisabledDuringDialog = !console.isEnabled();
        chooseInDialog(d, 1, 2, 3, QStringLiteral("全てのコマに適用"));
    });
    QTest::mouseDClick(form.Degit(5), Qt::LeftButton);

    EXPECT_TRUE(consoleDisabledDuringDialog);
    EXPECT_TRUE(console.isEnabled());
    for (int i : {1, 5, 70}) {
        EXPECT_EQ(form.Degit(i)->ZeroMode(), 1) << i;
        EXPECT_EQ(form.Degit(i)->Shift(), 2) << i;
        EXPECT_EQ(form.Degit(i)->FillZero(), 3) << i;
        EXPECT_EQ(form.Degit(i)->Value().toInt(), i) << i;
    }
    EXPECT_EQ(form.Degit(9)->Shift(), 1);
    EXPECT_EQ(form.Degit(9)->FillZero(), 2);
}

TEST_F(Form1DoubleClick, OkChangesOnlyTheClickedCell)
{
    whenShown<QDialog>("Dlg100", [&](QDialog* d) { chooseInDialog(d, 3, 1, 2, QStringLiteral("OK")); });
    // Through the window, as the window system delivers it: the cell under
    // the pointer gets the double-click, whatever paints it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The cell's centre in the form's coordinates, because the click goes to the window and not to
    // the cell widget.
    const QPoint at = form.Degit(5)->geometry().center();
    EXPECT_EQ(form.childAt(at), form.Degit(5));
    QTest::mouseDClick(form.windowHandle(), Qt::LeftButton, {}, at);

    EXPECT_EQ(form.Degit(5)->ZeroMode(), 3);
    EXPECT_EQ(form.Degit(5)->Shift(), 1);
    // The neighbouring cell still has zero mode 0 and shift 0, so OK did not spread the settings.
    EXPECT_EQ(form.Degit(6)->ZeroMode(), 0);
    EXPECT_EQ(form.Degit(6)->Shift(), 0);
    EXPECT_TRUE(console.isEnabled());
}

TEST_F(Form1DoubleClick, CellNotOpenForTheUserOpensNoDialog)
{
    form.Degit(5)->setUserSet(false);
    bool dialogSeen = false;
    // If a dialog did open, this notes it and rejects it, so the test fails instead of waiting for
    // an answer.
    whenShown<QDialog>("Dlg100", [&](QDialog* d) {
        dialogSeen = true;
        d->reject();
    });
    QTest::mouseDClick(form.Degit(5), Qt::LeftButton);
    // Leaves time for a dialog that opens late to be noticed before the check.
    QTest::qWait(50);
    EXPECT_FALSE(dialogSeen);
    EXPECT_TRUE(console.isEnabled());
    // Close the watcher's dialog opportunity so it cannot act on a later test.
    whenShown<QDialog>("none", [](QDialog*) {});
}

// Counts the starts of a drag instead of carrying them out, so presses can be checked without the
// window moving.
class DragCountingForm : public Form1 {
  public:
    int drags = 0;

  protected:
    bool beginCaptionDrag() override
    {
        ++drags;
        return true;
    }
};

TEST(Form1Drag, OnlyTheLeftButtonOnTheBareSurfaceDrags)
{
    DragCountingForm form;
    form.show();
    const QPoint surface(12, 300);
    // The point has to be free of child widgets, or the presses below would go to the child and
    // prove nothing about the form.
    ASSERT_EQ(form.childAt(surface), nullptr);
    const QPoint before = form.pos();

    QTest::mousePress(&form, Qt::RightButton, {}, surface);
    QTest::mouseRelease(&form, Qt::RightButton, {}, surface);
    QTest::mousePress(&form, Qt::MiddleButton, {}, surface);
    QTest::mouseRelease(&form, Qt::MiddleButton, {}, surface);
    EXPECT_EQ(form.drags, 0);
    EXPECT_EQ(form.pos(), before);

    // Even the left button starts no drag when it is pressed on a label.
    QTest::mousePress(form.lblSeiriNum(1), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(form.lblSeiriNum(1), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(form.drags, 0);

    QTest::mousePress(&form, Qt::LeftButton, {}, surface);
    QTest::mouseRelease(&form, Qt::LeftButton, {}, surface);
    EXPECT_EQ(form.drags, 1);
}

TEST(Form1Clock, TickWritesHourAndMinuteAsNumbers)
{
    ManualClock manual;
    manual.setWallClock(QDateTime(QDate(2026, 4, 1), QTime(9, 5, 42)));
    // Installed before the form is built, so the form works with the set time from the start.
    setClock(&manual);
    Form1 form;
    // One millisecond in place of a second keeps the wait for the first tick short.
    form.Timer1()->setInterval(1);
    form.Timer1()->start();
    // The validity check comes first because an invalid variant also converts to a number, namely
    // 0.
    QTRY_VERIFY(form.TimeDegit(1)->Value().isValid() && form.TimeDegit(1)->Value().toDouble() == 5.0);
    // Stopped so that no further tick mixes with the direct call to Timer1_Timer below.
    form.Timer1()->stop();
    EXPECT_EQ(form.TimeDegit(0)->Value().typeId(), QMetaType::Double);
    EXPECT_EQ(form.TimeDegit(0)->Value().toDouble(), 9.0);

    manual.setWallClock(QDateTime(QDate(2026, 4, 1), QTime(23, 59, 59)));
    // Calls the tick handler directly. At 23:59:59 the seconds are dropped and not rounded up, so
    // the cells read 23 and 59.
    form.Timer1_Timer();
    EXPECT_EQ(form.TimeDegit(0)->Value().toDouble(), 23.0);
    EXPECT_EQ(form.TimeDegit(1)->Value().toDouble(), 59.0);
    // The clock is a local variable, so the global pointer to it has to be cleared before the test
    // returns.
    setClock(nullptr);
}

} // namespace
