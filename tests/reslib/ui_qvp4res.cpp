/*
 * Runs the dialog calls and the plug-in bridge against real Qt widgets and real temporary files.
 * The dialog calls block until their dialog closes, so each test first hands whenShown a handler
 * that inspects the dialog, acts as the user and closes it. What a handler sees is copied into
 * locals of the test and checked after the call has returned. The plug-in tests write a file and
 * compare the record, widgets or image they passed in with what was there before.
 */
#include <QCalendarWidget>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "common/Clock.h"
#include "reslib/ModalDriver.h"
#include "reslib/ui/QVP4Res.h"

using namespace velodna;
using velodna::testing::whenShown;

namespace {

// Searches all descendants for an exact caption and returns null when none matches, so an
// ampersand for a shortcut key in the caption would count as a difference.
QPushButton* buttonNamed(QWidget* dlg, const QString& caption)
{
    for (QPushButton* b : dlg->findChildren<QPushButton*>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

TEST(Dlg110, ShowsTheTextAndClosesWithOk)
{
    const QString text = QStringLiteral("型番：VelodnaDar4\r\nバージョン：1.0.0\r\n");
    QString shown;
    bool okAccessible = false;
    // The handler closes the dialog on both branches, since a missing OK button would otherwise
    // leave the modal call waiting; the flag then reports the failure.
    whenShown<QDialog>("Call_dlg110", [&](QDialog* d) {
        shown = d->findChild<QLabel*>("versionText")->text();
        QPushButton* ok = buttonNamed(d, "OK");
        okAccessible = ok && ok->accessibleName() == "OK";
        if (ok)
            ok->click();
        else
            d->reject();
    });
    EXPECT_EQ(Call_dlg110(nullptr, 1, text), 1);
    EXPECT_EQ(shown, text);
    EXPECT_TRUE(okAccessible);
}

// Fixes the current time at 1 April 2026, 09:05, so the date the calendar starts on can be checked
// whatever day the test runs.
class Dlg111 : public ::testing::Test {
  protected:
    void SetUp() override
    {
        manual.setWallClock(QDateTime(QDate(2026, 4, 1), QTime(9, 5)));
        setClock(&manual);
    }
    // The clock was installed by address and is a member of the fixture, so it has to be taken out
    // before the fixture is destroyed.
    void TearDown() override { setClock(nullptr); }
    ManualClock manual;
};

TEST_F(Dlg111, PickFillsYearMonthWeekdayDay)
{
    DateRecord rec{};
    // No expected field is -7, so the four zeros at the end of the record must have been written
    // by the call.
    rec.fill(-7);
    QDate startedAt;
    whenShown<QDialog>("Call_dlg111", [&](QDialog* d) {
        auto* cal = d->findChild<QCalendarWidget*>("calendar");
        startedAt = cal->selectedDate();
        cal->setSelectedDate(QDate(2009, 3, 5)); // a Thursday
        buttonNamed(d, "OK")->click();
    });
    EXPECT_NE(Call_dlg111(nullptr, rec), 0);
    EXPECT_EQ(startedAt, QDate(2026, 4, 1));
    // Year, month, weekday, day, then four zeros. The weekday comes before the day: Thursday 5
    // March 2009 gives 4, then 5.
    EXPECT_EQ(rec, (DateRecord{2009, 3, 4, 5, 0, 0, 0, 0}));
}

TEST_F(Dlg111, SundayIsDayZeroAndCancelLeavesTheRecord)
{
    DateRecord rec{};
    whenShown<QDialog>("Call_dlg111", [&](QDialog* d) {
        d->findChild<QCalendarWidget*>("calendar")->setSelectedDate(QDate(2026, 4, 5));
        d->accept();
    });
    ASSERT_NE(Call_dlg111(nullptr, rec), 0);
    // 5 April 2026 is a Sunday. QDate numbers Sunday 7 and the record wants 0; the other weekdays
    // have the same number in both, so this is the day that tells them apart.
    EXPECT_EQ(rec[2], 0);

    rec.fill(-7);
    whenShown<QDialog>("Call_dlg111", [&](QDialog* d) {
        // Moves the selection before cancelling, so an unchanged record shows that the choice was
        // dropped and not that none was made.
        d->findChild<QCalendarWidget*>("calendar")->setSelectedDate(QDate(2001, 1, 1));
        buttonNamed(d, QStringLiteral("キャンセル"))->click();
    });
    EXPECT_EQ(Call_dlg111(nullptr, rec), 0);
    DateRecord untouched;
    untouched.fill(-7);
    EXPECT_EQ(rec, untouched);
}

TEST(ChooseColor, CustomColourTableIsTheCallersAcrossCalls)
{
    CustomColorTable table{};
    // Gives the slots distinct colours: slot 5 becomes 0x00000505, which is red 5, green 5, blue 0
    // in 0x00BBGGRR order.
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = 0x000101 * quint32(i);
    // QColorDialog has 16 custom colours, slots 0 to 15, so this entry has no counterpart there
    // and must come through unchanged.
    table[16] = 0x00123456;
    quint32 colour = 0x000000FF; // red as 0x00BBGGRR

    QColor startColour;
    QColor slot5;
    whenShown<QColorDialog>("Qv3ChooseColor", [&](QColorDialog* d) {
        startColour = d->currentColor();
        slot5 = QColorDialog::customColor(5);
        d->setCurrentColor(QColor(0x11, 0x22, 0x33));
        // Qt keeps custom colours in one set shared by the whole process, so the edit reaches the
        // caller's table only if the call copies it back after acceptance.
        QColorDialog::setCustomColor(2, QColor(0, 0, 255)); // the user adds a custom colour
        d->accept();
    });
    ASSERT_EQ(Qv3ChooseColor(nullptr, colour, table), 1);
    EXPECT_EQ(startColour, QColor(255, 0, 0));
    EXPECT_EQ(slot5, QColor(5, 5, 0));
    // Red 0x11 is the lowest byte and blue 0x33 the third, hence 0x00332211.
    EXPECT_EQ(colour, 0x00332211u);
    EXPECT_EQ(table[2], 0x00FF0000u);
    EXPECT_EQ(table[5], 0x00000505u);
    EXPECT_EQ(table[16], 0x00123456u);

    // A cancelled dialog changes neither the colour nor the table, and the
    // next dialog starts from the table again, not from what was cancelled.
    const CustomColorTable before = table;
    whenShown<QColorDialog>("Qv3ChooseColor", [&](QColorDialog* d) {
        d->setCurrentColor(Qt::green);
        QColorDialog::setCustomColor(3, Qt::green);
        d->reject();
    });
    EXPECT_EQ(Qv3ChooseColor(nullptr, colour, table), 0);
    EXPECT_EQ(colour, 0x00332211u);
    EXPECT_EQ(table, before);

    QColor slot3;
    whenShown<QColorDialog>("Qv3ChooseColor", [&](QColorDialog* d) {
        slot3 = QColorDialog::customColor(3);
        d->reject();
    });
    Qv3ChooseColor(nullptr, colour, table);
    // Green here would mean that the cancelled edit had survived in Qt's shared set.
    EXPECT_EQ(slot3, QColor(3, 3, 0));
}

TEST(FileDialogs, ReturnTheChoiceOrEmptyOnCancel)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString picture = dir.filePath("panel.BMP");
    QFile f(picture);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    QStringList filters;
    QString title;
    whenShown<QFileDialog>("Qv3FileDlg", [&](QFileDialog* d) {
        filters = d->nameFilters();
        title = d->windowTitle();
        // Typed in: selecting it in the list would depend on the dialog's
        // file list, which fills in the background and may not be there yet.
        d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(picture);
        // QFileDialog makes accept() protected while QDialog has it public; the call is virtual,
        // so QFileDialog's own version still runs.
        static_cast<QDialog*>(d)->accept();
    });
    // The length is needed because the text contains NULs and would otherwise end after "Bitmap":
    // 6 + 1 + 5 + 2 = 14 bytes.
    const QByteArray filter("Bitmap\0*.bmp\0\0", 14);
    EXPECT_EQ(Qv3FileDlg(nullptr, 0, filter, dir.path(), QStringLiteral("パネル画像の選択")), picture);
    // The pattern is offered in both cases, so panel.BMP also matches where file names are
    // case-sensitive.
    EXPECT_EQ(filters, QStringList{"Bitmap (*.bmp *.BMP)"});
    EXPECT_EQ(title, QStringLiteral("パネル画像の選択"));

    whenShown<QFileDialog>("Qv3FileDlg", [&](QFileDialog* d) { d->reject(); });
    EXPECT_TRUE(Qv3FileDlg(nullptr, 0, filter, dir.path(), "x").isEmpty());

    whenShown<QFileDialog>("Qv3FolderDlg", [&](QFileDialog* d) {
        d->setDirectory(dir.path());
        static_cast<QDialog*>(d)->accept();
    });
    // Compared as QDir, so a different spelling of the same folder still counts as equal.
    EXPECT_EQ(QDir(Qv3FolderDlg(nullptr, QStringLiteral("フォルダーを選択してください"))), QDir(dir.path()));

    whenShown<QFileDialog>("Qv3FolderDlg", [&](QFileDialog* d) { d->reject(); });
    EXPECT_TRUE(Qv3FolderDlg(nullptr, "x").isEmpty());
}

// Returns an empty path when opening fails or the write falls short, which callers assert on. The
// file is closed on return, so the bytes are flushed before anyone reads it.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

TEST(PluginBridge, AValidPluginFillsTheRecordRemarksAndCompanies)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "ticket.4SP",
                                   "VELODNA-4SP 1\n"
                                   "size 250 120\n"
                                   "prints date=1 time=0 route=1 stop=0 barcode=1\n"
                                   "barcodes count=2 highest-route=300 method=2 stops=3-45\n"
                                   "companies switch=1\n"
                                   "remark \"一行目\"\n"
                                   "remark \"<b>二行目</b>\"\n"
                                   "company \"東交通\"\n"
                                   "company \"西交通\"\n");
    ASSERT_FALSE(path.isEmpty());

    PlgInfoRecord info{};
    info.fill(7);
    EXPECT_EQ(QV4_GetPlgInfo(path, info), 1);
    // The first slot keeps its 7 because the call leaves it alone. Then come the size 250, 120,
    // the five prints flags 1 0 1 0 1, the barcodes 2, 300, 2, the stops 3 and 45, and the company
    // switch 1.
    EXPECT_EQ(info, (PlgInfoRecord{7, 250, 120, 1, 0, 1, 0, 1, 2, 300, 2, 3, 45, 1}));

    QPlainTextEdit box;
    box.setPlainText("old");
    QV4_SetPlgComment(path, &box);
    EXPECT_EQ(box.toPlainText(), "一行目\n<b>二行目</b>"); // plain text, markup kept as typed

    QComboBox combo;
    // Stays first in the list: companies are appended, whereas the remarks replace the old text of
    // their box.
    combo.addItem("already there");
    QV4_SetCorpAddList(path, &combo);
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(1), "東交通");
    EXPECT_EQ(combo.itemText(2), "西交通");
}

TEST(PluginBridge, ANonPluginFillsNothingAndDrawsNothing)
{
    QTemporaryDir dir;
    const QString binary = writeFile(dir, "binary.4SP", QByteArray(256, '\x7f'));
    // Has a good header, size, remark and company but no prints, barcodes or companies line. It
    // must be refused as a whole, with none of its readable parts reaching the record or the
    // widgets.
    const QString halfValid =
        writeFile(dir, "half.4SP", "VELODNA-4SP 1\nsize 220 93\nremark \"r\"\ncompany \"c\"\n");
    ASSERT_FALSE(binary.isEmpty());
    ASSERT_FALSE(halfValid.isEmpty());

    for (const QString& p : {binary, halfValid, dir.filePath("missing.4SP"), dir.path(), QString()}) {
        PlgInfoRecord info{};
        info.fill(3);
        const PlgInfoRecord untouched = info;
        EXPECT_EQ(QV4_GetPlgInfo(p, info), 0);
        EXPECT_EQ(info, untouched) << p.toStdString();

        QPlainTextEdit box;
        box.setPlainText("keep");
        QV4_SetPlgComment(p, &box);
        EXPECT_EQ(box.toPlainText(), "keep");

        QComboBox combo;
        combo.addItem("keep");
        QV4_SetCorpAddList(p, &combo);
        EXPECT_EQ(combo.count(), 1);

        QImage img(40, 20, QImage::Format_RGB32);
        img.fill(Qt::white);
        const QImage before = img;
        QV4_DrawSeiriken(p, &img, "stop", "2026/04/01", "09:05:00", 12, 3, 1, -1);
        EXPECT_EQ(img, before);
    }
}

} // namespace
