// The settings file against the real windows: what a start-up restores, what
// an exit writes, and where a damaged file stops the restore.
#include "app/Application.h"
#include "common/AtomicFile.h"
#include "common/Clock.h"
#include "common/FailureCode.h"
#include "console/ui/frmCtl.h"
#include "options/ui/frmOption.h"
#include "options/ui/mdlIniIo.h"
#include "panel/ui/Form1.h"
#include "panel/ui/Z_Degit.h"
#include "stopname/ui/ChimeiCtl_B.h"

#include "common/StartInFolder.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <cerrno>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velodna;

namespace {

// Files built from a sample SettingsImage, or damaged on purpose, are put in a temporary folder
// before the application starts there; the tests then compare the windows, the messages and the
// bytes written back. A start reads the file and applies it step by step, and both shutdown() and
// the save() helper write the windows' state out again. The environment supplies the folders and a
// message hook, which normally collects the texts in boxes. Failure cases check how far a restore
// got and that the user's old file survives a save that cannot finish or a file that could not be
// read.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives the same result as an empty one, so callers compare
    // contents or sizes and do not take an empty result as proof that a file exists.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces any earlier content, since opening for writing alone truncates the file. The function
// returns void because ASSERT_TRUE needs that; a failed open ends this helper but not the test
// that called it.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Differs from the defaults in every block, with values every control takes.
SettingsImage storedImage()
{
    SettingsImage img;
    OptionFields& o = img.options;
    o.Text2 = {QStringLiteral("運賃"), QStringLiteral("tapes")};
    o.Check1 = 0;
    o.Command5[1] = 0x00010203;
    // Radio buttons are stored as -1 for on and 0 for off. One button goes off and its partner on,
    // here and again for 7 and 6, so that a group never holds two chosen buttons.
    o.Option3[0] = 0;
    o.Option3[1] = -1;
    o.Option3[7] = 0;
    o.Option3[6] = -1;
    o.Command8 = {0x00102030, 0x00405060, 0x00708090};
    o.Check3[0] = 1;
    o.Combo4[0] = 69;
    o.Combo3 = 4;
    o.Command9 = {0x00111111, 0x00222222};
    o.txtSelectSound[7] = QStringLiteral("sounds/step.wav");
    o.Option2 = {0, -1, -1, 0};
    o.Option6 = {-1, 0};
    o.Combo1 = 149;
    o.Option4 = {0, 0, -1}; // one member of a three-button group
    o.Label10 = QStringLiteral("2001/02/03");
    // With the preview pane open, the console's frame fits the screen.
    img.console = {1, {2000, 1500}, 0, 1, 2700, 1500};
    // Positions are stored in fifteenths of a pixel: 150 and 300 come back as the point (10, 20),
    // and the console's 2700 and 1500 as (180, 100).
    img.panel = {150, 300};
    img.customColors[3] = 0x00C0C0C0;
    // The array counts from 0 and the panel's cells from 1, so this entry belongs to Degit(5). Its
    // three values are the cell's Shift, ZeroMode and FillZero, and entry 69 belongs to cell 70.
    img.cells[4] = {1, 2, 3};
    img.cells[69] = {3, 1, 0};
    return img;
}

class SettingsFile : public ::testing::Test {
  protected:
    void SetUp() override
    {
        start_.clock.setWallClock(QDateTime(QDate(2009, 3, 5), QTime(8, 0)));
        iniEnvironment() = {dir_.path(), fallback_.path(), QStringLiteral("VelodnaDar4"),
                            [this](const QString& text) { boxes << text; }};
    }
    // The application must go before boxes and the temporary folders. As boxes is declared after
    // app, it would otherwise be destroyed first, with the message hook still pointing at it.
    void TearDown() override { app.reset(); }
    void start()
    {
        // The new application is built before the assignment destroys an old one. Tests that start
        // several times in a loop therefore reset app at the end of each pass, so that two never
        // exist together.
        app = std::make_unique<Application>();
        app->start();
    }
    // Writes the file from the live windows without ending the program, so a test can save again
    // or look at the windows afterwards.
    void save() { SaveIni(*app->panel(), *app->options(), linkConsole(*app->console())); }
    // The settings' messages in the program's own box instead of the list.
    void useTheProgramsBox()
    {
        iniEnvironment().showMessage = start_.programs().showMessage;
        // An earlier test's exit ended every event loop of this process and
        // holds until the application's own loop runs again: a box would
        // close the moment it opened.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        // Returns almost at once, because the exit queued above is delivered as soon as the loop
        // runs.
        QCoreApplication::exec();
    }
    QString file() const { return dir_.filePath(QStringLiteral("VelodnaDar4.in4")); }
    QString dirPath() const { return dir_.path(); }
    QString fallbackPath() const { return fallback_.path(); }
    QStringList names() const
    {
        // The System flag is needed to list broken links and pipes, which Qt otherwise leaves out.
        // Without it leftovers would go unseen, both in the checks and in the clean-up between
        // cases.
        return QDir(dir_.path())
            .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    std::unique_ptr<Application> app;
    QStringList boxes;

  private:
    QTemporaryDir dir_, fallback_;
    // Declared after the two folders because it takes their paths; members are built in the order
    // of declaration and destroyed in reverse.
    velodna::testing::StartInFolder start_{dir_.path(), fallback_.path()};
};

} // namespace

TEST_F(SettingsFile, MissingFileKeepsTheDefaultsSilently)
{
    start();
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_FALSE(QFile::exists(file()));
    // Starts from the plain defaults and adds the two fields that a start-up without a file fills
    // in: the labels are switched on and the date is taken from the test's clock.
    OptionSet expected;
    expected.Check1 = 1;
    expected.Label10 = QStringLiteral("2009/03/05");
    EXPECT_EQ(app->options()->options(), expected);
    EXPECT_EQ(app->console()->HScroll1[0]->value(), 1);
}

TEST_F(SettingsFile, ExitWritesTheSnapshotAndSavingAgainChangesNoByte)
{
    start();
    app->console()->shutdown();
    const QByteArray first = readAll(file());
    EXPECT_EQ(first.size(), 668); // every string empty but the date
    auto decoded = decodeSettings(first);
    ASSERT_TRUE(std::holds_alternative<SettingsImage>(decoded));
    EXPECT_EQ(std::get<SettingsImage>(decoded).options.Label10, QStringLiteral("2009/03/05"));
    // The windows have not changed since the exit wrote the file, so a second save has to give the
    // same bytes. A difference would mean that something unstable is being written.
    save();
    EXPECT_EQ(readAll(file()), first);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
}

TEST_F(SettingsFile, StartUpRestoresEveryWindowAndSavesTheSameBytes)
{
    // Kept for the end of the test, where the file saved from the restored windows must equal it.
    // Anything a window rounds, clips or fails to take would show up there.
    const QByteArray bytes = encodeSettings(storedImage());
    writeAll(file(), bytes);
    start();
    ASSERT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();

    frmOption* dlg = app->options();
    dlg->ensureControls(); // its pages, as they are when the dialog is opened
    const OptionSet& o = dlg->options();
    EXPECT_EQ(dlg->Text2[0]->text(), QStringLiteral("運賃"));
    // The stored {0, 0, -1} becomes false, false, true: a single member being on must not disturb
    // the other two.
    EXPECT_EQ(o.Option4, (std::array<bool, 3>{false, false, true}));
    EXPECT_TRUE(dlg->Option4[2]->isChecked());
    EXPECT_FALSE(dlg->Option4[0]->isChecked());
    EXPECT_TRUE(dlg->Option3[1]->isChecked());
    EXPECT_FALSE(dlg->Frame3->isEnabled()); // follows Check1
    EXPECT_TRUE(dlg->Combo4[0]->isEnabled());
    EXPECT_EQ(dlg->Combo4[0]->currentIndex(), 69);
    EXPECT_EQ(dlg->Combo3->currentIndex(), 4);
    EXPECT_EQ(dlg->Label10->text(), QStringLiteral("2001/02/03"));
    EXPECT_EQ(dlg->customColors()[3], 0x00C0C0C0u);

    Form1* panel = app->panel();
    EXPECT_EQ(panel->Degit(5)->Shift(), 1);
    EXPECT_EQ(panel->Degit(5)->ZeroMode(), 2);
    EXPECT_EQ(panel->Degit(5)->FillZero(), 3);
    EXPECT_EQ(panel->Degit(5)->Value().toString(), QStringLiteral(" "));
    EXPECT_EQ(panel->Degit(70)->DegitForeColor(), 0x00708090u);
    EXPECT_EQ(panel->TimeDegit(1)->BackColor(), 0x00102030u);
    EXPECT_EQ(panel->ChimeiCtl()->ForeColor(), 0x00222222u);
    EXPECT_EQ(panel->pos(), QPoint(10, 20));

    frmCtl* console = app->console();
    EXPECT_EQ(console->pos(), QPoint(180, 100));
    EXPECT_EQ(console->Label1[0]->text(), QStringLiteral("2000"));
    EXPECT_EQ(console->HScroll1[1]->value(), 1500);
    EXPECT_TRUE(console->Check4->isChecked());
    EXPECT_EQ(console->width(), 600); // the preview pane opened
    EXPECT_FALSE(console->Check2->isChecked());
    EXPECT_EQ(console->state().PanelChoice, 1);

    save();
    // Compared as hex text so that a failure prints something readable in place of raw bytes.
    EXPECT_EQ(readAll(file()).toHex().toStdString(), bytes.toHex().toStdString());
}

TEST_F(SettingsFile, RefusedListIndexStopsTheRestoreThereWithTheErrorBox)
{
    SettingsImage img = storedImage();
    img.options.Combo4[0] = 70; // the list holds 70 entries, 0..69
    writeAll(file(), encodeSettings(img));
    start();

    ASSERT_EQ(boxes.size(), 1);
    const QStringList lines = boxes[0].split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("エラー Code:%1").arg(int(kInvalidPropertyValue)));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("内容:")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("Combo4(0)")));
    EXPECT_EQ(lines[2], QStringLiteral("モジュール:mdlIniIo.LoadIni()"));

    // The restore is not undone when a value is refused. Cells come first, then the options in
    // order, then the console and last the panel's position. What came before Combo4(0) therefore
    // keeps the stored values, and everything from there on stays as the start-up left it.
    const OptionSet& o = app->options()->options();
    EXPECT_EQ(o.Text2[0], QStringLiteral("運賃")); // before it
    EXPECT_EQ(o.Command8[2], 0x00708090u);
    EXPECT_EQ(o.Check3[0], 1);
    EXPECT_EQ(o.Combo4[0], 0); // it, and after it
    EXPECT_EQ(o.Combo3, -1);
    EXPECT_TRUE(o.txtSelectSound[7].isEmpty());
    EXPECT_EQ(app->panel()->Degit(5)->ZeroMode(), 2); // cells come first
    // Where a window lands without stored values is not fixed here, so the test only requires that
    // it is not the stored place.
    EXPECT_NE(app->console()->pos(), QPoint(180, 100));
    EXPECT_NE(app->panel()->pos(), QPoint(10, 20));
    EXPECT_FALSE(app->console()->Check4->isChecked());
}

// The program's own boxes, whose event loops run whatever the program has
// queued: one in the middle of the start-up, one at exit. Each is the modal
// window while it waits; after the first the start-up ends with what the
// restore took before the refusal, and the second waits only once the fresh
// file is safe.
TEST_F(SettingsFile, RefusedFileGetsTheProgramsOwnModalBoxesAtStartAndExit)
{
    SettingsImage img = storedImage();
    img.options.Combo4[0] = 70;
    writeAll(file(), encodeSettings(img));
    // Has to come before start(), since the first box appears in the middle of it.
    useTheProgramsBox();
    QStringList shown;
    bool modal = true;
    bool savedFirst = true;
    QTimer answer;
    // start() and shutdown() block while a box waits, so the answer has to come from a timer,
    // which the box's own event loop keeps serving.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                shown << box->text();
                // Once false it stays false, so one box that was not the active modal window is
                // enough to fail the test.
                modal = modal && QApplication::activeModalWidget() == box;
                // The second box is the one at exit. The file is decoded while that box still
                // waits, before accept() lets the shutdown continue.
                if (shown.size() == 2)
                    savedFirst = std::holds_alternative<SettingsImage>(decodeSettings(readAll(file())));
                // Closes the box, so the next tick no longer finds it visible and its text is
                // recorded once.
                box->accept();
            }
    });
    answer.start(20);

    start();
    ASSERT_EQ(shown.size(), 1) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("Combo4(0)"))) << shown[0].toStdString();
    const OptionSet& o = app->options()->options();
    EXPECT_EQ(o.Text2[0], QStringLiteral("運賃"));
    EXPECT_EQ(o.Combo4[0], 0);
    EXPECT_EQ(app->panel()->Degit(5)->ZeroMode(), 2);
    EXPECT_FALSE(app->console()->Check4->isChecked());

    app->console()->shutdown();
    // Also guards the savedFirst check below: that flag begins as true and is worked out only when
    // a second box appears.
    ASSERT_EQ(shown.size(), 2) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(shown[1].contains(QStringLiteral(".unreadable-"))) << shown[1].toStdString();
    EXPECT_TRUE(savedFirst);
    EXPECT_TRUE(modal);
}

TEST_F(SettingsFile, RefusedConsoleValuesStopBeforeThePanelPosition)
{
    struct Case {
        const char* what;
        ConsoleFields console;
    };
    // Each row has one refused value, and the fields restored before it are acceptable: 0 for the
    // first scroll bar, which accepts 1, then 3001 for the second, 2 for the panel choice and 2
    // for a check box.
    const Case cases[] = {
        {"HScroll1(0)", {0, {0, 0}, 0, 0, 0, 0}},
        {"HScroll1(1)", {0, {1, 3001}, 0, 0, 0, 0}},
        {"PanelChoice", {2, {1, 0}, 0, 0, 0, 0}},
        {"Check4", {0, {1, 0}, 0, 2, 0, 0}},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so the options are all valid and only the console block can
        // stop the restore.
        SettingsImage img = storedImage();
        img.console = c.console;
        writeAll(file(), encodeSettings(img));
        boxes.clear();
        start();
        ASSERT_EQ(boxes.size(), 1) << c.what;
        EXPECT_TRUE(boxes[0].contains(QLatin1String(c.what))) << boxes[0].toStdString();
        EXPECT_EQ(app->options()->options().Combo1, 149) << c.what; // the options were all applied
        EXPECT_NE(app->panel()->pos(), QPoint(10, 20)) << c.what;
        app.reset();
    }
}

TEST_F(SettingsFile, DamagedFileChangesNoWindow)
{
    // Three kinds of damage: a valid file cut after 300 bytes, two stray bytes and an empty file.
    // An empty file is an error, unlike a missing one, which starts silently.
    for (const QByteArray& bytes :
         {encodeSettings(storedImage()).left(300), QByteArray("\xff\xff", 2), QByteArray()}) {
        writeAll(file(), bytes);
        boxes.clear();
        start();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("エラー Code:%1\n").arg(int(kInputPastEndOfFile))));
        EXPECT_TRUE(app->options()->options().Text2[0].isEmpty());
        // Cells are the first thing a restore applies, so an untouched cell shows that the whole
        // file is decoded before any window changes. A readable file with one refused value
        // behaves differently and is applied up to that value.
        EXPECT_EQ(app->panel()->Degit(5)->ZeroMode(), 0);
        app.reset();
    }
}

TEST_F(SettingsFile, ReadOnlyProgramFolderFallsBackToTheUserFolder)
{
    // The folder does not exist, so nothing can be written there and the path must come from the
    // fallback folder.
    iniEnvironment().exeFolder = dirPath() + QStringLiteral("/not-there");
    const QString userFile = fallbackPath() + QStringLiteral("/VelodnaDar4.in4");
    EXPECT_EQ(settingsWritePath(iniEnvironment()), userFile);
    start();
    app->console()->shutdown();
    EXPECT_EQ(readAll(userFile).size(), 668);
    // With the file now in the fallback folder, the next start must look for it there as well.
    EXPECT_EQ(settingsReadPath(iniEnvironment()), userFile);

    // A failed save says so in two lines and leaves no file behind.
    iniEnvironment().fallbackFolder = userFile + QStringLiteral("/below-a-file");
    boxes.clear();
    // The fallback folder now lies below a regular file, so it cannot be created whatever rights
    // the test runs with, and the save is bound to fail.
    save();
    ASSERT_EQ(boxes.size(), 1);
    // Two lines, the code and the content. The third line naming the module belongs to errors from
    // loading.
    EXPECT_EQ(boxes[0].split(QLatin1Char('\n')).size(), 2);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("エラー Code:")));
    EXPECT_EQ(readAll(userFile).size(), 668);
}

TEST(SettingsFileName, AddsOneSeparatorOnly)
{
    EXPECT_EQ(settingsFileName(QStringLiteral("/opt/velodna"), QStringLiteral("VelodnaDar4")),
              QStringLiteral("/opt/velodna/VelodnaDar4.in4"));
    // The root folder already ends in a separator, so the name is appended directly. A trailing
    // backslash counts in the same way in the next check.
    EXPECT_EQ(settingsFileName(QStringLiteral("/"), QStringLiteral("Dar")), QStringLiteral("/Dar.in4"));
    EXPECT_EQ(settingsFileName(QStringLiteral("C:\\"), QStringLiteral("Dar")), QStringLiteral("C:\\Dar.in4"));
}

TEST_F(SettingsFile, ALinkedFileIsReadAndSavedThroughTheLink)
{
    // The target has another name and lies in another folder, so a save that replaced the link, or
    // left a second file beside the target, would show.
    const QString target = fallbackPath() + QStringLiteral("/dotfiles.in4");
    writeAll(target, encodeSettings(storedImage()));
    ASSERT_TRUE(QFile::link(target, file()));
    start();
    ASSERT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(app->options()->options().Combo1, 149);

    // One value is changed so that the write can be recognised in the target: the stored 1500 must
    // have become 10.
    app->console()->HScroll1[1]->setValue(10);
    app->console()->shutdown();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(QFileInfo(file()).symLinkTarget(), target);
    auto saved = decodeSettings(readAll(target));
    ASSERT_TRUE(std::holds_alternative<SettingsImage>(saved));
    EXPECT_EQ(std::get<SettingsImage>(saved).console.HScroll1[1], 10);
    // A save that goes through a temporary file next to the target must have cleared it away, so
    // the target is the only file there.
    EXPECT_EQ(QDir(fallbackPath()).entryList(QDir::Files), QStringList{QStringLiteral("dotfiles.in4")});
}

TEST_F(SettingsFile, AFileThatCouldNotBeReadIsMovedAsideAtExitNeverOverwritten)
{
    const QString elsewhere = fallbackPath() + QStringLiteral("/hostname");
    // Stands for a file that belongs to something else. It is no settings file, and its text is
    // compared after each case to show that nothing was written through the link.
    writeAll(elsewhere, "bus-depot-3\n");
    const QString pipe = fallbackPath() + QStringLiteral("/pipe");
    // Opening a pipe for reading normally waits for a writer, and here there is none. The load
    // must recognise the pipe and report it, or the test would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    SettingsImage refused = storedImage();
    refused.options.Combo4[0] = 70;

    struct Case {
        const char* what;
        std::function<void()> make;
        int code;
    };
    // Each row puts something unusable at the settings path and names the error code the start
    // must report. A link to nothing gives kFileNotFound, although a path with nothing at all is
    // accepted silently: the link is something of the user's that a save could destroy.
    const Case cases[] = {
        {"a damaged file", [&] { writeAll(file(), "\xff\xff"); }, kInputPastEndOfFile},
        {"a value a control refuses", [&] { writeAll(file(), encodeSettings(refused)); },
         kInvalidPropertyValue},
        {"a link to some other file", [&] { QFile::link(elsewhere, file()); }, kInputPastEndOfFile},
        {"a link to a pipe", [&] { QFile::link(pipe, file()); }, kPathFileAccessError},
        {"a link to nothing", [&] { QFile::link(pipe + QStringLiteral("-gone"), file()); }, kFileNotFound},
        {"a folder", [&] { QDir().mkdir(file()); }, kPathFileAccessError},
    };
    for (const Case& c : cases) {
        c.make();
        const QFileInfo before(file());
        const bool wasLink = before.isSymLink(), wasDir = before.isDir();
        const QString linkedTo = before.symLinkTarget();
        // The bytes are read only for a plain file. Reading through the link to the pipe would
        // block, and for links the target path is what has to be preserved.
        const QByteArray bytesBefore = before.isFile() && !wasLink ? readAll(file()) : QByteArray();
        boxes.clear();
        start();
        ASSERT_EQ(boxes.size(), 1) << c.what;
        EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("エラー Code:%1\n").arg(c.code)))
            << boxes[0].toStdString();
        EXPECT_TRUE(boxes[0].endsWith(QStringLiteral("\nモジュール:mdlIniIo.LoadIni()")));

        boxes.clear();
        // The box waits for its OK only once the fresh file is safe: an exit
        // at logout may be cut short there.
        iniEnvironment().showMessage = [this](const QString& text) {
            // Runs at the moment the message is given, so the check below sees the folder as it is
            // while the box would be waiting.
            boxes << text;
            EXPECT_TRUE(std::holds_alternative<SettingsImage>(decodeSettings(readAll(file()))));
        };
        app->console()->shutdown();
        // Back to plain recording before the next pass, whose start reports a box while the
        // unusable file is still in place; the check above would fail there.
        iniEnvironment().showMessage = [this](const QString& text) { boxes << text; };
        // The date comes from the test's clock. For the last six digits only the form is checked.
        const QStringList aside = names().filter(
            QRegularExpression(QStringLiteral("^VelodnaDar4\\.in4\\.unreadable-20090305-\\d{6}$")));
        ASSERT_EQ(aside.size(), 1) << c.what << ": " << names().join(QLatin1Char(' ')).toStdString();
        ASSERT_EQ(boxes.size(), 1) << c.what;
        // The message must give the full new path in the system's own spelling, so that the user
        // can find the old file.
        EXPECT_TRUE(boxes[0].contains(QDir::toNativeSeparators(dirPath() + QLatin1Char('/') + aside[0])))
            << boxes[0].toStdString();
        EXPECT_TRUE(boxes[0].endsWith(QStringLiteral("\n設定は新しいファイルに保存しました。")));

        // What was there is there under the new name, and nothing it points at
        // was touched.
        const QFileInfo kept(dirPath() + QLatin1Char('/') + aside[0]);
        // Moving a link aside must rename the link itself. Had its target been copied or moved,
        // the new name would be no link or would point elsewhere.
        EXPECT_EQ(kept.isSymLink(), wasLink) << c.what;
        EXPECT_EQ(kept.symLinkTarget(), linkedTo) << c.what;
        EXPECT_EQ(kept.isDir(), wasDir) << c.what;
        // Holds for the two cases with a plain file; links and the folder left bytesBefore empty.
        if (!bytesBefore.isEmpty()) {
            EXPECT_EQ(readAll(kept.filePath()), bytesBefore) << c.what;
        }
        EXPECT_EQ(readAll(elsewhere), "bus-depot-3\n");
        EXPECT_TRUE(QFileInfo(pipe).exists() && !QFileInfo(pipe).isFile());

        // And a fresh file in its place.
        EXPECT_FALSE(QFileInfo(file()).isSymLink()) << c.what;
        EXPECT_TRUE(std::holds_alternative<SettingsImage>(decodeSettings(readAll(file())))) << c.what;

        app.reset();
        // Empties the folder for the next case. A real folder is removed with its contents, while
        // a link is deleted as a link, even one that leads to a folder, so its target stays.
        for (const QString& name : names()) {
            const QString path = dirPath() + QLatin1Char('/') + name;
            if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
                QDir(path).removeRecursively();
            else
                QFile::remove(path);
        }
    }
}

TEST_F(SettingsFile, AFileThatCannotBeMovedAsideIsKeptWithTheSaveError)
{
    writeAll(file(), "\xff\xff");
    start();
    boxes.clear();
    {
        // Replaces the rename call for this block only, failing as a system call does, with errno
        // set and -1 returned. The program must turn EIO into kDeviceIoError.
        ScopedFileSystemCalls seam({.renameNoReplace = [](const char*, const char*) {
            errno = EIO;
            return -1;
        }});
        app->console()->shutdown();
    }
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], QStringLiteral("エラー Code:%1\n内容:%2: %3")
                            .arg(int(kDeviceIoError))
                            .arg(file(), QString::fromLocal8Bit(strerror(EIO))));
    // Since the unreadable file could not be moved away, the exit must give up saving and not
    // write over it. The old bytes and the single name in the folder show that no fresh or
    // temporary file was left.
    EXPECT_EQ(readAll(file()), "\xff\xff");
    EXPECT_EQ(names(), QStringList{QStringLiteral("VelodnaDar4.in4")});
}

TEST_F(SettingsFile, AFullDiskKeepsTheOldFileAndSaysSo)
{
    const QByteArray old = encodeSettings(storedImage());
    writeAll(file(), old);
    start();
    // Makes the state differ from the file. Otherwise a save that succeeded would write the same
    // bytes and the check for the old content would pass regardless.
    app->console()->HScroll1[1]->setValue(10);
    {
        // Fails each write that goes through this seam as a full disk would. The override ends
        // with the block, so the checks afterwards use the real calls.
        ScopedFileSystemCalls seam({.write = [](int, const void*, size_t) -> ssize_t {
            errno = ENOSPC;
            return -1;
        }});
        save();
    }
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], QStringLiteral("エラー Code:%1\n内容:%2: %3")
                            .arg(int(kDiskFull))
                            .arg(file(), QString::fromLocal8Bit(strerror(ENOSPC))));
    // The new content must not be written directly over the old file, as a failure halfway would
    // destroy it. The folder listing then shows that the unfinished attempt was cleaned up.
    EXPECT_EQ(readAll(file()), old);
    EXPECT_EQ(names(), QStringList{QStringLiteral("VelodnaDar4.in4")});
}
