// The options dialog's ticket page: choosing, refusing and clearing a
// plug-in, the fixed date, and the quiet query of the stored plug-in when the
// program starts.
#include "app/Application.h"
#include "common/Clock.h"
#include "console/ui/frmCtl.h"
#include "console/ui/frmCtlLayout.h"
#include "options/SettingsImage.h"
#include "options/ui/frmOption.h"
#include "options/ui/mdlIniIo.h"
#include "reslib/ModalDriver.h"
#include "reslib/ui/QVP4Res.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace velodna;
using velodna::testing::whenShown;

namespace {

// The folder comes from a compile-time macro joined to the literal, so VELODNA_SOURCE_DIR must
// itself be a string literal. The plug-ins are read from the source tree, whatever directory the
// test runs in.
QString demoPlugin(const char* name)
{
    return QStringLiteral(VELODNA_SOURCE_DIR "/data/demo/plugins/") + QLatin1String(name);
}

QStringList listLines(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

QStringList entries(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Asks the plug-in directly, so the expected sizes follow the demo file instead of being fixed
// here. Elements 1 and 2 serve as the preview's width and height. A failed query is reported by
// EXPECT, because ASSERT cannot be used in a function that returns a value.
PlgInfoRecord infoOf(const QString& path)
{
    PlgInfoRecord info{};
    EXPECT_NE(QV4_GetPlgInfo(path, info), 0) << path.toStdString();
    return info;
}

// The dialog on its own, with a company list and a preview box standing in
// for the console's.
class TicketPage : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The clock has to be in place before the dialog is built: the fixed date starts as today,
        // and one test expects 2009/03/05 there.
        clock_.setWallClock(QDateTime(QDate(2009, 3, 5), QTime(8, 0)));
        setClock(&clock_);
        ASSERT_TRUE(dir.isValid());
        dlg = std::make_unique<frmOption>();
        // An entry that belongs to no plug-in. Whether it is still there tells a replaced list
        // from an untouched one.
        companies.addItems({QStringLiteral("前の会社")});
        dlg->companyList = [this] { return &companies; };
        dlg->resizePreview = [this](const QSize& size) { previewSize = size; };
        // Both message hooks write to boxes, so no modal box stops the test and an empty list
        // means nothing was said. Title and text are joined with a bar, which lets one comparison
        // check the two.
        dlg->showCritical = [this](const QString& title, const QString& text) {
            boxes << title + QLatin1Char('|') + text;
        };
        dlg->showMessage = [this](const QString& text) { boxes << text; };
        // The page's buttons work while the preview is switched on.
        dlg->chkUseSeiriPrev->click();
    }
    void TearDown() override
    {
        // The dialog's hooks point at companies, previewSize and boxes, which are declared after
        // dlg and would be destroyed before it. Resetting it here ends it while they and the clock
        // still exist.
        dlg.reset();
        setClock(nullptr);
    }
    // The file is closed, and so flushed, when f goes out of scope on return. A caller therefore
    // gets the path of a complete file.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Clicks "..." and answers the file dialog with path (empty: cancel).
    void choose(const QString& path)
    {
        // The answer is registered before the click, because the click is what opens the dialog.
        // The title and filters are copied while the dialog exists, for the test to compare
        // afterwards.
        whenShown<QFileDialog>("Qv3FileDlg", [this, path](QFileDialog* d) {
            title = d->windowTitle();
            filters = d->nameFilters();
            startFolder = d->directory().absolutePath();
            if (path.isEmpty()) {
                d->reject();
                return;
            }
            // fileNameEdit is the object name inside Qt's own file dialog, so this relies on the
            // widget dialog and not the platform's native one.
            d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
            // accept() is protected in QFileDialog but public in QDialog. The call through the
            // base is virtual, so the file dialog's own checks still run.
            static_cast<QDialog*>(d)->accept();
        });
        dlg->Command1->click();
    }

    ManualClock clock_;
    QTemporaryDir dir;
    std::unique_ptr<frmOption> dlg;
    QComboBox companies;
    // Empty means no resize was asked for. Tests reset it before an action, so that even a resize
    // to the same size would be noticed.
    std::optional<QSize> previewSize;
    QStringList boxes;
    QString title, startFolder;
    QStringList filters;
};

} // namespace

TEST_F(TicketPage, ChosenPluginShowsItsPropertiesAndFillsTheConsole)
{
    const QString nw7 = demoPlugin("nw7.4SP");
    const PlgInfoRecord info = infoOf(nw7);
    choose(nw7);
    EXPECT_EQ(title, QStringLiteral("プラグインの選択"));
    EXPECT_EQ(filters, QStringList{QStringLiteral("整理券プラグイン(*.4SP) (*.4SP *.4sp)")});
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dlg->txtSeiriPlgDir->text(), nw7);
    EXPECT_EQ(dlg->options().txtSeiriPlgDir, nw7);
    const QStringList lines = listLines(dlg->List1);
    // Fatal on purpose: the lines at index 4 and 9 are read next, and a shorter list would be
    // indexed out of range.
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[4], QStringLiteral("バーコード印字 ---> 可能"));
    EXPECT_EQ(lines[9], QStringLiteral("社名切り替え:---> 可能"));
    EXPECT_FALSE(dlg->txtPlginComment->toPlainText().isEmpty());
    ASSERT_TRUE(previewSize);
    EXPECT_EQ(*previewSize, QSize(info[1], info[2]));
    // The old entries went before the plug-in's were added.
    const QStringList nw7Companies = entries(&companies);
    EXPECT_GE(nw7Companies.size(), 2);
    EXPECT_FALSE(nw7Companies.contains(QStringLiteral("前の会社")));

    // A plug-in without barcodes or companies: six lines and no company.
    const QString basic = demoPlugin("basic.4SP");
    // Without this the size left by the first plug-in could stand in for a resize that the second
    // one never requested.
    previewSize.reset();
    choose(basic);
    EXPECT_EQ(dlg->txtSeiriPlgDir->text(), basic);
    EXPECT_EQ(listLines(dlg->List1).size(), 6);
    EXPECT_EQ(listLines(dlg->List1).last(), QStringLiteral("社名切り替え:---> 不可"));
    EXPECT_EQ(previewSize, QSize(infoOf(basic)[1], infoOf(basic)[2]));
    EXPECT_EQ(companies.count(), 0);
}

// The company list is emptied on the button's path, not by SetPlgin, which leaves it alone for the
// files it refuses in the next test. Path, property lines, remarks and preview keep what the
// earlier good choice gave them.
TEST_F(TicketPage, RefusedFileShowsTheLoadErrorAndChangesOnlyTheCompanyList)
{
    const QString nw7 = demoPlugin("nw7.4SP");
    choose(nw7);
    const QStringList lines = listLines(dlg->List1);
    const QString remarks = dlg->txtPlginComment->toPlainText();
    // Guards the later comparisons: if the good plug-in had filled nothing, "unchanged" and
    // "emptied" would both hold trivially.
    ASSERT_FALSE(lines.isEmpty());
    ASSERT_GT(companies.count(), 0);

    // Cancelling changes nothing at all.
    previewSize.reset();
    choose(QString());
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(dlg->txtSeiriPlgDir->text(), nw7);
    EXPECT_GT(companies.count(), 0);

    const QString bad = write(QStringLiteral("bad.4SP"), QByteArray("not a ticket\n"));
    choose(bad);
    EXPECT_EQ(boxes, QStringList{QStringLiteral(
                         "プラグインロードエラー|指定したファイルはプラグインでないか、内容が不正です")});
    EXPECT_EQ(dlg->txtSeiriPlgDir->text(), nw7);
    EXPECT_EQ(listLines(dlg->List1), lines);
    EXPECT_EQ(dlg->txtPlginComment->toPlainText(), remarks);
    // previewSize was last reset before the cancelled choice, so this covers the cancel as well as
    // the refusal.
    EXPECT_FALSE(previewSize);
    EXPECT_EQ(companies.count(), 0);
}

// Whatever SetPlgin refuses leaves every part of the page and the console
// as it was, and says nothing.
TEST_F(TicketPage, SetPlginRefusesWhatIsNoPluginWithoutAnyChange)
{
    // The marker text is put straight into the widgets, so a page that was cleared, or cleared and
    // refilled, would show.
    dlg->List1->addItem(QStringLiteral("keep"));
    dlg->txtPlginComment->setPlainText(QStringLiteral("keep"));
    QByteArray binary(4096, '\0');
    // 7 shares no factor with 256, so the bytes run 0, 7, 14 and so on through all 256 values
    // before repeating: index 37 gives 259, which wraps to 3. The 4096 bytes hold 16 such rounds,
    // zero bytes and line breaks included.
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char(i * 7);
    // In order: no path, a file that does not exist, one with no content, one that is not text,
    // and a directory instead of a file.
    const QString cases[] = {
        QString(),
        dir.filePath(QStringLiteral("missing.4SP")),
        write(QStringLiteral("empty.4SP"), QByteArray()),
        write(QStringLiteral("binary.4SP"), binary),
        dir.path(),
    };
    for (const QString& path : cases) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(dlg->SetPlgin(path), 0);
        EXPECT_EQ(listLines(dlg->List1), QStringList{QStringLiteral("keep")});
        EXPECT_EQ(dlg->txtPlginComment->toPlainText(), QStringLiteral("keep"));
        EXPECT_EQ(entries(&companies), QStringList{QStringLiteral("前の会社")});
        EXPECT_FALSE(previewSize);
    }
    EXPECT_TRUE(boxes.isEmpty());
    // The same dialog still takes a good plug-in after five refusals, so the zeros above came from
    // the inputs and not from a page that can load nothing.
    EXPECT_EQ(dlg->SetPlgin(demoPlugin("nw7.4SP")), 2);
}

TEST_F(TicketPage, ClearingEmptiesThePageButLeavesTheConsoleAlone)
{
    choose(demoPlugin("nw7.4SP"));
    const QStringList names = entries(&companies);
    ASSERT_FALSE(names.isEmpty());
    // Choosing the plug-in has already set the size. Only after this reset does an empty value
    // show that clearing requested no resize.
    previewSize.reset();
    dlg->Command11->click();
    EXPECT_TRUE(dlg->txtSeiriPlgDir->text().isEmpty());
    EXPECT_TRUE(dlg->options().txtSeiriPlgDir.isEmpty());
    EXPECT_EQ(dlg->List1->count(), 0);
    EXPECT_TRUE(dlg->txtPlginComment->toPlainText().isEmpty());
    EXPECT_EQ(entries(&companies), names);
    EXPECT_FALSE(previewSize);
}

TEST_F(TicketPage, FixedDateTakesTheChosenDayWithTwoDigitMonthAndDay)
{
    EXPECT_EQ(dlg->Label10->text(), QStringLiteral("2009/03/05")); // today at load
    // The lambda runs on the spot and changes one field of a copy, so the other options go back as
    // they were. The stored date differs from today and from both days picked below, which keeps
    // the outcomes apart.
    dlg->setOptions([&] {
        OptionSet o = dlg->options();
        o.Label10 = QStringLiteral("2001/12/31");
        return o;
    }());

    // The day is moved before the dialog is rejected, so the label staying at 2001/12/31 shows
    // that selecting alone commits nothing.
    whenShown<QDialog>("Call_dlg111", [](QDialog* d) {
        d->findChild<QCalendarWidget*>(QStringLiteral("calendar"))->setSelectedDate(QDate(2012, 1, 9));
        d->reject();
    });
    dlg->Command7->click();
    EXPECT_EQ(dlg->Label10->text(), QStringLiteral("2001/12/31"));

    // March 5 has a one-digit month and day; without padding the label would read 2009/3/5.
    whenShown<QDialog>("Call_dlg111", [](QDialog* d) {
        d->findChild<QCalendarWidget*>(QStringLiteral("calendar"))->setSelectedDate(QDate(2009, 3, 5));
        d->accept();
    });
    dlg->Command7->click();
    EXPECT_EQ(dlg->Label10->text(), QStringLiteral("2009/03/05"));
    EXPECT_EQ(dlg->options().Label10, QStringLiteral("2009/03/05"));
}

namespace {

// The whole program started on a settings file that names a plug-in.
class StoredPlugin : public ::testing::Test {
  protected:
    void SetUp() override
    {
        clock_.setWallClock(QDateTime(QDate(2009, 3, 5), QTime(8, 0)));
        setClock(&clock_);
        // The settings environment is shared by the whole process, so it is kept here and put back
        // in TearDown for the tests that follow.
        saved_ = iniEnvironment();
        iniEnvironment() = {dir_.path(), dir_.path(), QStringLiteral("VelodnaDar4"),
                            [this](const QString& text) { boxes << text; }};
    }
    void TearDown() override
    {
        // The program goes first, so whatever it does while closing still meets the temporary
        // folder and the fixed clock.
        app.reset();
        iniEnvironment() = saved_;
        setClock(nullptr);
    }
    // The settings file must be complete before the Application exists. Its name has to match the
    // base name and folder given to iniEnvironment() in SetUp, or the stored plug-in would not be
    // found.
    void start(const QString& plugin)
    {
        SettingsImage img;
        img.options.chkUseSeiriPrev = 1;
        img.options.txtSeiriPlgDir = plugin;
        img.console.Check4 = 1;
        QFile f(dir_.filePath(QStringLiteral("VelodnaDar4.in4")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(encodeSettings(img));
        // Closed explicitly because f is still in scope when the program starts and reads the
        // file.
        f.close();
        app = std::make_unique<Application>();
        app->start();
    }

    std::unique_ptr<Application> app;
    QStringList boxes;
    QTemporaryDir dir_;

  private:
    ManualClock clock_;
    IniEnvironment saved_;
};

} // namespace

TEST_F(StoredPlugin, IsQueriedQuietlyAtStartUp)
{
    const QString nw7 = demoPlugin("nw7.4SP");
    start(nw7);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
    frmOption* dlg = app->options();
    // The start-up keeps what it read for the ticket page until the page is made.
    EXPECT_FALSE(dlg->hasControls());
    dlg->ensureControls(); // its pages, as they are when the dialog is opened
    frmCtl* console = app->console();
    EXPECT_EQ(dlg->txtSeiriPlgDir->text(), nw7);
    EXPECT_EQ(dlg->List1->count(), 10);
    EXPECT_FALSE(dlg->txtPlginComment->toPlainText().isEmpty());
    EXPECT_GE(console->Combo1->count(), 2);
    const PlgInfoRecord info = infoOf(nw7);
    // The box and the image drawn for it are checked separately, since either could keep its
    // former size.
    EXPECT_EQ(console->picSeirikenPrev->size(), QSize(info[1], info[2]));
    EXPECT_EQ(console->previewImage().size(), QSize(info[1], info[2]));
}

TEST_F(StoredPlugin, MissingOneLeavesThePageEmptyAndKeepsItsPath)
{
    const QString gone = dir_.filePath(QStringLiteral("gone.4SP"));
    start(gone);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
    frmOption* dlg = app->options();
    dlg->ensureControls(); // its pages, as they are when the dialog is opened
    frmCtl* console = app->console();
    // The path survives a failed query, so a plug-in that is only temporarily absent is not
    // forgotten by the settings.
    EXPECT_EQ(dlg->txtSeiriPlgDir->text(), gone);
    EXPECT_EQ(dlg->List1->count(), 0);
    EXPECT_TRUE(dlg->txtPlginComment->toPlainText().isEmpty());
    EXPECT_EQ(console->Combo1->count(), 0);
    // With no plug-in to give a size, the preview box stays as the console's layout made it.
    EXPECT_EQ(console->picSeirikenPrev->size(),
              consolelayout::rectPx(consolelayout::Control::picSeirikenPrev).size());
}

// At the dialog's first opening the plug-in's every property line, and its
// remarks, can be read without scrolling.
TEST_F(TicketPage, PropertiesAndRemarksShowWhole)
{
    ASSERT_EQ(dlg->SetPlgin(demoPlugin("nw7.4SP")), 2);
    dlg->show();
    // The ticket page has to be the current one, and the window exposed, before row rectangles and
    // scroll ranges reflect the real layout.
    dlg->pageStack->setCurrentIndex(5);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    QCoreApplication::processEvents();
    QListWidget* list = dlg->List1;
    ASSERT_EQ(list->count(), 10);
    // The viewport leaves out the frame and any scroll bars, so this is the area where rows can
    // really be seen.
    const QRect seen = list->viewport()->rect();
    for (int i = 0; i < list->count(); ++i) {
        const QRect row = list->visualItemRect(list->item(i));
        EXPECT_TRUE(seen.contains(row)) << list->item(i)->text().toStdString();
        // The text is measured as well as its row, because a text too wide for the row can be cut
        // short while the row itself still fits.
        EXPECT_GE(seen.width(), list->fontMetrics().horizontalAdvance(list->item(i)->text()))
            << list->item(i)->text().toStdString();
    }
    QPlainTextEdit* remarks = dlg->txtPlginComment;
    // A maximum of 0 means the scroll bar has no range, so all the remarks fit at once.
    EXPECT_EQ(remarks->verticalScrollBar()->maximum(), 0) << "the remarks need scrolling";
}
