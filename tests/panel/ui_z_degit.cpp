// The digit cell widget: setter rules, drawing triggers, reset, persistence
// and the real settings dialog.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <functional>

#include "panel/ui/DegitLayer.h"
#include "panel/ui/Z_Degit.h"
#include "reslib/ui/Dlg100.h"

using namespace velodna;

namespace {

// A plain number would become an int QVariant; this one holds a 16-bit integer.
QVariant i16(qint16 v)
{
    return QVariant::fromValue<qint16>(v);
}

// Runs act on the settings dialog once it is up, then lets the caller's
// modal call return.
void onDialog(std::function<void(QDialog*)> act)
{
    // The timer is on the heap without a parent because it has to outlive this function, which
    // returns before the dialog is up. It deletes itself once it has found the dialog.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d)
            return;
        // Stopped before act runs, so that events handled while the dialog is being worked cannot
        // start act a second time.
        timer->stop();
        // Deleted later rather than here, because this code is running inside the timer's own
        // signal.
        timer->deleteLater();
        act(d);
    });
    timer->start();
}

// Looks the button up by its accessible name, not by its caption. A miss marks the test as failed
// but does not stop it, so callers must be ready for a null pointer.
QAbstractButton* button(QDialog* d, const QString& name)
{
    for (QAbstractButton* b : d->findChildren<QAbstractButton*>())
        if (b->accessibleName() == name)
            return b;
    ADD_FAILURE() << "no button " << name.toStdString();
    return nullptr;
}

// Fills in all three settings before pressing the button, so a cancel has real changes to throw
// away. The zeroMode must belong to an existing radio button, as the lookup result is used
// unchecked.
void choose(QDialog* d, int zeroMode, int shift, int fillZero, const QString& press)
{
    d->findChild<QRadioButton*>(QStringLiteral("optZeroMode%1").arg(zeroMode))->setChecked(true);
    d->findChild<QSpinBox*>("txtShift")->setValue(shift);
    d->findChild<QSpinBox*>("txtFillZero")->setValue(fillZero);
    if (QAbstractButton* b = button(d, press))
        b->click();
}

} // namespace

TEST(Z_Degit, NewCellShowsOnlyItsBackground)
{
    Z_Degit cell;
    // Four positions of 13 pixels each give the width of 52.
    EXPECT_EQ(cell.size(), QSize(52, 20));
    EXPECT_EQ(cell.surface().size(), QSize(52, 20));
    const QImage& s = cell.surface();
    // Looks at each of the 1040 pixels, so a single stray unlit segment would show. The assertion
    // stops at the first wrong one instead of reporting them all.
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            ASSERT_EQ(s.pixel(x, y), qRgb(0x80, 0x80, 0x80)) << x << "," << y;
    EXPECT_EQ(cell.Value(), i16(0));
    EXPECT_TRUE(cell.UserSet());
    EXPECT_EQ(cell.DegitForeColor(), 0x0072D2F8u);
    // A current system draws bold with no extra spacing.
    EXPECT_TRUE(cell.look().bold);
    EXPECT_EQ(cell.look().extraSpacing, 0);
}

// One table drives setters of different parameter types by passing everything as int. Each row
// gets a fresh cell, so no row depends on what an earlier one stored.
TEST(Z_Degit, SetterRules)
{
    using Set = std::function<void(Z_Degit&, int)>;
    using Get = std::function<int(const Z_Degit&)>;
    // The stored value is what the getter must return after the setter's range rule, redraws says
    // whether the setter itself causes a new drawing, and property is the name PropertyChanged
    // must carry.
    struct Case {
        const char* name;
        Set set;
        Get get;
        int input;
        int stored;
        bool redraws;
        const char* property;
    };
    const Set fill = [](Z_Degit& c, int v) { c.setFillZero(qint16(v)); };
    const Get fillGet = [](const Z_Degit& c) { return c.FillZero(); };
    const Set zero = [](Z_Degit& c, int v) { c.setZeroMode(qint16(v)); };
    const Get zeroGet = [](const Z_Degit& c) { return c.ZeroMode(); };
    const Set shift = [](Z_Degit& c, int v) { c.setShift(qint16(v)); };
    const Get shiftGet = [](const Z_Degit& c) { return c.Shift(); };
    const Set keta = [](Z_Degit& c, int v) { c.setKeta(qint16(v)); };
    const Get ketaGet = [](const Z_Degit& c) { return c.Keta(); };
    const Set size = [](Z_Degit& c, int v) { c.setDegitSize(qint16(v)); };
    const Get sizeGet = [](const Z_Degit& c) { return c.DegitSize(); };
    const Set style = [](Z_Degit& c, int v) { c.setDegitStyle(qint16(v)); };
    const Get styleGet = [](const Z_Degit& c) { return c.DegitStyle(); };
    const Set user = [](Z_Degit& c, int v) { c.setUserSet(v != 0); };
    const Get userGet = [](const Z_Degit& c) { return c.UserSet() ? 1 : 0; };
    const Set back = [](Z_Degit& c, int v) { c.setBackColor(quint32(v)); };
    const Get backGet = [](const Z_Degit& c) { return int(c.BackColor()); };
    const Set base = [](Z_Degit& c, int v) { c.setBaseForeColor(quint32(v)); };
    const Get baseGet = [](const Z_Degit& c) { return int(c.BaseForeColor()); };
    const Set lit = [](Z_Degit& c, int v) { c.setDegitForeColor(quint32(v)); };
    const Get litGet = [](const Z_Degit& c) { return int(c.DegitForeColor()); };

    // A fresh cell has 4 positions, which sets the limits here: a zero fill of 5 is cut to 4, and
    // a shift of 4 to 3, one less than the positions. Zero fill has no lower limit, so -2 stays.
    // Modes above 3 and size classes outside 0 to 3 become 0, while a position count outside 1 to
    // 15 becomes 4. The style is taken as given.
    const Case cases[] = {
        {"fill above keta", fill, fillGet, 5, 4, false, "FillZero"},
        {"fill in range", fill, fillGet, 3, 3, false, "FillZero"},
        {"fill negative passes", fill, fillGet, -2, -2, false, "FillZero"},
        {"zero mode 4", zero, zeroGet, 4, 0, false, "ZeroMode"},
        {"zero mode 7", zero, zeroGet, 7, 0, false, "ZeroMode"},
        {"zero mode 3", zero, zeroGet, 3, 3, false, "ZeroMode"},
        {"shift = keta", shift, shiftGet, 4, 3, false, "Shift"},
        {"shift negative", shift, shiftGet, -1, 0, false, "Shift"},
        {"shift in range", shift, shiftGet, 2, 2, false, "Shift"},
        {"keta 0", keta, ketaGet, 0, 4, true, "Keta"},
        {"keta 16", keta, ketaGet, 16, 4, true, "Keta"},
        {"keta -1", keta, ketaGet, -1, 4, true, "Keta"},
        {"keta 15", keta, ketaGet, 15, 15, true, "Keta"},
        {"size 4", size, sizeGet, 4, 0, true, "DegitSize"},
        {"size -1", size, sizeGet, -1, 0, true, "DegitSize"},
        {"size 3", size, sizeGet, 3, 3, true, "DegitSize"},
        {"style without range", style, styleGet, 9, 9, true, "DegitStyle"},
        {"user set", user, userGet, 0, 0, false, "UserSet"},
        {"back colour", back, backGet, 0x123456, 0x123456, true, "BackColor"},
        {"unlit colour", base, baseGet, 0x010203, 0x010203, true, "BaseForeColor"},
        {"lit colour", lit, litGet, 0x0000FF, 0x0000FF, true, "DegitForeColor"},
    };
    for (const Case& c : cases) {
        Z_Degit cell;
        cell.setValue(150);
        // Connected after setValue(), so only the setter under test is counted.
        QSignalSpy changed(&cell, &Z_Degit::PropertyChanged);
        // The key changes when the image is drawn into, even if the pixels come out the same. That
        // matters for "keta 0", which ends with the same 4 positions but must still redraw.
        // Reading the surface here also gets the drawing of 150 out of the way first.
        const qint64 before = cell.surface().cacheKey();
        c.set(cell, c.input);
        EXPECT_EQ(c.get(cell), c.stored) << c.name;
        EXPECT_EQ(cell.surface().cacheKey() != before, c.redraws) << c.name;
        // One signal is due even when the input was out of range and something else was stored.
        ASSERT_EQ(changed.count(), 1) << c.name;
        EXPECT_EQ(changed.at(0).at(0).toString(), QString(c.property)) << c.name;
    }
}

TEST(Z_Degit, SizeFollowsKetaAndSizeClass)
{
    // Indexed by size class. The width is the class's width per position times the 6 positions, so
    // class 1 gives 17 * 6 = 102 by 26 pixels. The classes are not in order of size: class 3 is
    // the smallest.
    const QSize expected[4] = {{13 * 6, 20}, {17 * 6, 26}, {19 * 6, 29}, {11 * 6, 15}};
    for (qint16 size = 0; size < 4; ++size) {
        Z_Degit cell;
        cell.setKeta(6);
        cell.setDegitSize(size);
        EXPECT_EQ(cell.size(), expected[size]);
        EXPECT_EQ(cell.surface().size(), expected[size]);
    }
}

TEST(Z_Degit, SettingsShowOnlyAtTheNextDrawing)
{
    Z_Degit cell;
    cell.setValue(150);
    cell.setShift(1);
    // The shift is stored but not drawn yet, so 150 still stands at the right of its four
    // positions.
    EXPECT_EQ(cell.litText(), QString(" 150"));
    cell.setValue(150);
    // Setting the same value again draws it with the shift of 1, one position further left.
    EXPECT_EQ(cell.litText(), QString("150 "));
    EXPECT_EQ(cell.accessibleName(), QString("150"));
    // Fewer positions do not re-clamp what is already stored.
    cell.setFillZero(4);
    // With 2 positions the setter would cut a zero fill of 4 to 2, but changing the positions
    // leaves the stored 4 alone.
    cell.setKeta(2);
    EXPECT_EQ(cell.FillZero(), 4);
    EXPECT_EQ(cell.Shift(), 1);
    // The value reads back as set, not as the zero rule showed it.
    cell.setValue(i16(0));
    EXPECT_EQ(cell.Value(), i16(0));
}

// setValue() may skip the drawing only if both the shown text and the settings behind it are
// unchanged. Comparing values alone would lose a zero fill set in between.
TEST(Z_Degit, SameValueAgainLeavesTheSurfaceButNewSettingsStillShow)
{
    Z_Degit cell;
    cell.setValue(150);
    const qint64 drawn = cell.surface().cacheKey();
    cell.setValue(150);
    cell.setValue(QStringLiteral("150")); // a different value that shows the same
    EXPECT_EQ(cell.surface().cacheKey(), drawn);
    cell.setFillZero(4);
    cell.setValue(150); // same value, new zero fill: drawn again
    EXPECT_NE(cell.surface().cacheKey(), drawn);
    EXPECT_EQ(cell.litText(), QString("0150"));
    const QImage before = cell.surface().copy();
    cell.setBackColor(0x00102030); // colour setters always redraw
    EXPECT_NE(cell.surface(), before);
}

// A reset replaces the value and what is lit but keeps the settings, which apply again from the
// next setValue().
TEST(Z_Degit, ResetDegit)
{
    Z_Degit cell;
    cell.setShift(1);
    cell.setZeroMode(1);
    cell.setFillZero(3);
    cell.ResetDegit(true);
    // All four positions are lit although a shift of 1 is set, so the reset does not go through
    // the shift rule.
    EXPECT_EQ(cell.litText(), QString("8888"));
    EXPECT_EQ(cell.Value(), QVariant(QString("8888")));
    EXPECT_EQ(cell.Shift(), 1);
    EXPECT_EQ(cell.ZeroMode(), 1);
    EXPECT_EQ(cell.FillZero(), 3);
    cell.setValue(5);
    // The zero fill of 3 makes 5 into "005", and the shift of 1 then moves it one position left.
    EXPECT_EQ(cell.litText(), QString("005 "));

    cell.ResetDegit(false);
    EXPECT_EQ(cell.litText(), QString("    "));
    EXPECT_EQ(cell.Value(), QVariant(QString()));
    Z_Degit blank;
    blank.setValue(QString());
    // The cleared cell looks like one that was given an empty text, even though its shift, zero
    // mode and zero fill are still set.
    EXPECT_EQ(cell.surface(), blank.surface());
}

TEST(Z_Degit, ShowSetDlgStoresWhatTheDialogLeaves)
{
    // Out-of-range settings from a store come back untouched after a cancel,
    // and the cell is drawn again.
    Z_Degit cell;
    // Loading from a bag skips the setters' range rules, which would have turned the shift of 9
    // into 3 and the zero mode of 7 into 0. That is how the cell gets its out-of-range settings
    // here.
    PropertyBag bag;
    bag.set("Shift", 9);
    bag.set("FillZero", -2);
    bag.set("ZeroMode", 7);
    bag.set("Value", 150);
    cell.ReadProperties(bag);
    // Stays connected through all three dialog runs; the check at the end shows that storing the
    // dialog's settings raises no PropertyChanged.
    QSignalSpy changed(&cell, &Z_Degit::PropertyChanged);
    const qint64 before = cell.surface().cacheKey();
    // The dialog is changed to 3, 1 and 2 before the cancel, so the old settings below survive
    // because the changes are dropped, not because there were none.
    onDialog([](QDialog* d) { choose(d, 3, 1, 2, "キャンセル"); });
    EXPECT_EQ(cell.ShowSetDlg(), 0);
    EXPECT_EQ(cell.Shift(), 9);
    EXPECT_EQ(cell.FillZero(), -2);
    EXPECT_EQ(cell.ZeroMode(), 7);
    EXPECT_NE(cell.surface().cacheKey(), before);
    EXPECT_EQ(cell.litText(), QString("    ")); // shifted out of all four positions

    struct Case {
        const char* press;
        qint32 result;
    };
    // Both buttons store the same settings in this cell. Only the result tells the caller which
    // was pressed: 2 for this cell alone, 1 for all cells.
    for (const Case& c : {Case{"OK", 2}, Case{"全てのコマに適用", 1}}) {
        // Capturing the row by reference is fine here, because the callback runs inside the
        // ShowSetDlg() call of the same pass.
        onDialog([&c](QDialog* d) { choose(d, 2, 1, 3, QString::fromUtf8(c.press)); });
        EXPECT_EQ(cell.ShowSetDlg(), c.result) << c.press;
        EXPECT_EQ(cell.ZeroMode(), 2);
        EXPECT_EQ(cell.Shift(), 1);
        EXPECT_EQ(cell.FillZero(), 3);
        // Three digits already satisfy the zero fill of 3, so only the shift of 1 shows.
        EXPECT_EQ(cell.litText(), QString("150 "));
    }
    EXPECT_EQ(changed.count(), 0);
}

TEST(Dlg100, RangesNamesAndEscape)
{
    qint16 zeroMode = 1, shift = 0, fillZero = 0;
    onDialog([](QDialog* d) {
        // The limits follow from the 6 positions passed in below: a shift of at most 5, one less
        // than the positions, and a zero fill of at most 6.
        EXPECT_EQ(d->findChild<QSpinBox*>("txtShift")->maximum(), 5);
        EXPECT_EQ(d->findChild<QSpinBox*>("txtFillZero")->maximum(), 6);
        EXPECT_TRUE(d->findChild<QRadioButton*>("optZeroMode1")->isChecked());
        // Goes through nested widgets too, since each one that can take the focus needs a name for
        // a screen reader to announce.
        for (QWidget* w : d->findChildren<QWidget*>()) {
            if (w->isVisible() && w->focusPolicy() != Qt::NoFocus) {
                EXPECT_FALSE(w->accessibleName().isEmpty()) << w->metaObject()->className();
            }
        }
        // Changed just before Escape, so that the shift of 0 after the call shows the edit was not
        // written back through the reference.
        d->findChild<QSpinBox*>("txtShift")->setValue(4);
        QTest::keyClick(d, Qt::Key_Escape);
    });
    // Escape gives the same result as the cancel button, 0.
    EXPECT_EQ(Call_dlg100(nullptr, 6, zeroMode, shift, fillZero), 0);
    EXPECT_EQ(shift, 0);
    EXPECT_EQ(zeroMode, 1);
}

TEST(Z_Degit, PersistenceRoundTrip)
{
    Z_Degit a;
    a.setKeta(6);
    a.setDegitSize(1);
    a.setFillZero(2);
    a.setValue(QString("12"));
    // Red is in the lowest byte, so this is pure red, which the pixel checks below expect as
    // qRgb(0xFF, 0, 0).
    a.setBackColor(0x000000FF);
    PropertyBag bag;
    a.WriteProperties(bag);
    // Only the five properties changed above are written; those left at their defaults, such as
    // Shift and ZeroMode, stay out of the bag.
    EXPECT_EQ(bag.names(), QStringList({"FillZero", "Keta", "DegitSize", "Value", "BackColor"}));

    Z_Degit b;
    QSignalSpy changed(&b, &Z_Degit::PropertyChanged);
    b.ReadProperties(bag);
    // Loading changes several properties but announces none of them.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(b.Keta(), 6);
    EXPECT_EQ(b.size(), QSize(17 * 6, 26));
    EXPECT_EQ(b.Value(), QVariant(QString("12")));
    // Loading clears to the stored background and draws nothing else.
    EXPECT_EQ(b.surface().pixel(0, 0), qRgb(0xFF, 0, 0));
    EXPECT_EQ(b.surface().pixel(b.width() / 2, b.height() / 2), qRgb(0xFF, 0, 0));
    // The value equals the one already stored, yet it has to be drawn, because loading did not
    // draw it. A skip based on equal values alone would leave the cell blank.
    b.setValue(b.Value());
    EXPECT_EQ(b.surface(), a.surface());
}

TEST(Z_Degit, BadInputDrawsWithoutHarm)
{
    // One property loaded past the setters' range rules, with the size and lit text that
    // setValue(150) must then give.
    struct Stored {
        const char* name;
        const char* key;
        int value;
        QSize size;
        const char* lit;
    };
    // Drawing applies its own limits to stored values. A count of 30000 is drawn as 15 positions,
    // 13 * 15 = 195 pixels wide, with 12 blanks before 150. A count of 0 or below gives a cell of
    // no width and no text.
    const Stored stored[] = {
        {"keta 0 draws nothing", "Keta", 0, {0, 20}, ""},
        {"keta far out of range", "Keta", 30000, {13 * 15, 20}, "            150"},
        {"size 9 draws as class 0", "DegitSize", 9, {52, 20}, " 150"},
        {"zero mode 7 applies no rule", "ZeroMode", 7, {52, 20}, " 150"},
        {"negative fill pads nothing", "FillZero", -3, {52, 20}, " 150"},
        {"negative keta draws nothing", "Keta", -5, {0, 20}, ""},
    };
    for (const Stored& s : stored) {
        Z_Degit cell;
        PropertyBag bag;
        bag.set(s.key, s.value);
        cell.ReadProperties(bag);
        cell.setValue(150);
        EXPECT_EQ(cell.size(), s.size) << s.name;
        EXPECT_EQ(cell.litText(), QString(s.lit)) << s.name;
        // Nothing is checked afterwards; lighting all positions only has to get through with the
        // bad setting in place.
        cell.ResetDegit(true);
    }
    Z_Degit cell;
    for (const QVariant& v : {QVariant(QString(100000, QLatin1Char('9'))), QVariant(QString("abc")),
                              QVariant(1e30), QVariant(QString()), QVariant(), QVariant(-1e308)})
        cell.setValue(v);
    // Only the last value, -1e308, is still shown. Its text ends in the exponent, and the four
    // positions keep the rightmost characters, "+308". The values before it only have to be taken
    // without a crash.
    EXPECT_EQ(cell.litText(), QString("+308"));
}

TEST(Z_Degit, DoubleClickRaisesDblClick)
{
    Z_Degit cell;
    cell.show();
    QSignalSpy spy(&cell, &Z_Degit::DblClick);
    QTest::mouseDClick(&cell, Qt::LeftButton);
    // The simulated double click is made of two presses and releases, which together must raise
    // the signal once.
    EXPECT_EQ(spy.count(), 1);
}

// A cell that cannot be seen draws when it is read or painted; what it then
// holds is what a cell on the screen drew at once, whatever came between.
TEST(Z_Degit, UnseenCellHoldsWhatASeenCellDraws)
{
    // Only one of the two cells is shown. The other gets the same calls, but its drawing can wait
    // until surface() is read.
    Z_Degit seen, unseen;
    seen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&seen));
    // The steps build on each other, and most make several changes before the surfaces are read.
    // The unseen cell may draw once for a whole step and must still match the cell that was on the
    // screen throughout.
    const std::function<void(Z_Degit&)> steps[] = {
        [](Z_Degit& c) { c.setValue(150); },
        [](Z_Degit& c) {
            c.setDegitStyle(0);
            c.setKeta(3);
            c.setValue(7);
        },
        [](Z_Degit& c) {
            c.setDegitForeColor(0x000000FF);
            c.ResetDegit(true);
        },
        [](Z_Degit& c) {
            c.setDegitStyle(2);
            c.setDegitSize(1);
            c.setValue(-42);
        },
    };
    for (size_t k = 0; k < std::size(steps); ++k) {
        steps[k](seen);
        steps[k](unseen);
        EXPECT_EQ(unseen.surface(), seen.surface()) << k;
    }
    // Hidden after it was seen, it still ends with its last drawing.
    seen.hide();
    // Set while hidden, so after show() the surface must hold 88 and not the -42 drawn before.
    seen.setValue(88);
    unseen.setValue(88);
    seen.show();
    EXPECT_EQ(unseen.surface(), seen.surface());
}

TEST(DegitLayer, ShapeFollowsTheCellsThroughShowingMovesAndHiding)
{
    QWidget parent;
    parent.resize(300, 120);
    std::vector<Z_Degit*> cells;
    for (int i = 0; i < 3; ++i) {
        // The parent owns the cells and the layer and deletes them with itself, so the vector
        // holds plain pointers.
        auto* cell = new Z_Degit(&parent);
        cell->move(10 + 90 * i, 10);
        cells.push_back(cell);
    }
    auto* layer = new DegitLayer(&parent);
    layer->addCells(cells);
    // Worked out afresh from the cells at each call, in the parent's coordinates. It asks
    // isHidden() because that tells whether the cell itself was hidden, whereas isVisible() would
    // also depend on the parent being shown.
    auto expected = [&] {
        QRegion r;
        for (Z_Degit* c : cells)
            if (!c->isHidden())
                r += c->geometry();
        return r;
    };
    // Placed while hidden: showing sends each cell its move and resize.
    cells[1]->move(100, 40);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    EXPECT_EQ(layer->shape(), expected());

    // The changes add up, so their order matters: the middle cell is hidden, moved while hidden,
    // and then has to come back into the shape at (150, 70), not where it was before.
    const std::function<void()> changes[] = {
        [&] { cells[0]->move(20, 60); },
        [&] { cells[2]->resize(cells[2]->width() / 2, cells[2]->height()); },
        [&] { cells[1]->hide(); },
        [&] { cells[1]->move(150, 70); }, // hidden: no part of the shape
        [&] { cells[1]->show(); },
    };
    for (size_t k = 0; k < std::size(changes); ++k) {
        changes[k]();
        // No events are processed between the change and this check, so the layer has to be up to
        // date as soon as the call on the cell returns.
        EXPECT_EQ(layer->shape(), expected()) << k;
    }
}
