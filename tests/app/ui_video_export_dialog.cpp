// The panel menu's video export, as a user runs it: the dialog opened from
// the menu and filled in, the run with its progress dialog while the window
// thread goes on, the file read back, and a cancel that leaves nothing.
#include "app/Application.h"
#include "app/VideoExportDialog.h"
#include "console/ui/frmCtl.h"
#include "options/ui/frmOption.h"
#include "options/ui/mdlIniIo.h"
#include "panel/ui/Form1.h"
#include "panel/ui/PanelImage.h"
#include "sound/AudioModule.h"
#include "video/MediaProbe.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include "common/StartInFolder.h"

#include <gtest/gtest.h>

using namespace velodna;

namespace {

const QString kDemo = QStringLiteral(VELODNA_SOURCE_DIR "/data/demo");

// The program beside a settings file of the test's own, as the export's
// child reads it; the live windows read the same file.
struct DialogRun : ::testing::Test {
    QTemporaryDir dir;
    velodna::testing::StartInFolder start{dir.path()};
    std::unique_ptr<Application> app;
    QStringList failures;
    QStringList done;

    void SetUp() override
    {
        const QString exe = dir.filePath(QStringLiteral("VelodnaDar4"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELODNA_EXE), exe));
        QFile::link(QStringLiteral(VELODNA_AUDIO_MODULE_DIR "/") + QString::fromLatin1(kAudioModuleFileName),
                    dir.filePath(QString::fromLatin1(kAudioModuleFileName)));
        iniEnvironment().baseName = QStringLiteral("VelodnaDar4");
        app = std::make_unique<Application>();
        app->start();
        OptionSet o = app->options()->options();
        o.Text2[0] = kDemo;
        o.Text2[1] = kDemo;
        o.txtSelectSound[7] = kDemo + QStringLiteral("/sounds/step.wav");
        o.Option2[0] = true;
        app->options()->setOptions(o);
        app->SetProp();
        SaveIni(*app->panel(), *app->options(), linkConsole(*app->console()));
        VideoExporter* exporter = app->videoExporter();
        ASSERT_NE(exporter, nullptr);
        exporter->program = exe;
        exporter->showFailure = [this](QWidget*, const QString& text) { failures << text; };
        exporter->showDone = [this](QWidget*, const QString& text) { done << text; };
    }

    // The dialog as the menu opens it, filled for a short run of route 5.
    VideoExportDialog& openAndFill(const QString& file, int lastStop)
    {
        QAction* menuEntry = nullptr;
        for (QAction* a : app->panel()->actions())
            if (a->text() == QStringLiteral("動画に書き出す..."))
                menuEntry = a;
        EXPECT_NE(menuEntry, nullptr);
        menuEntry->trigger();
        VideoExportDialog* d = app->videoExporter()->dialog();
        EXPECT_NE(d, nullptr);
        EXPECT_TRUE(d->isVisible());
        d->file->setText(file);
        d->route->setText(QStringLiteral("5"));
        d->lastStop->setValue(lastStop);
        d->fps->setValue(10);
        d->dwell->setValue(1);
        return *d;
    }
};

TEST_F(DialogRun, TheMenuEntryWritesTheRunWhileTheWindowThreadGoesOn)
{
    const QString file = dir.filePath(QStringLiteral("run.mp4"));
    VideoExportDialog& d = openAndFill(file, 3);
    // A wrong choice is said in the dialog, which stays open.
    d.route->clear();
    d.accept();
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.problem->isVisible());
    d.route->setText(QStringLiteral("5"));

    QSignalSpy finished(app->videoExporter(), &VideoExporter::finished);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    d.accept();
    ASSERT_TRUE(app->videoExporter()->running());
    ASSERT_NE(app->videoExporter()->progressDialog(), nullptr);
    EXPECT_TRUE(app->videoExporter()->progressDialog()->isVisible());
    EXPECT_FALSE(app->panelMenu()->exportVideoAction()->isEnabled());
    ASSERT_TRUE(finished.wait(120000));
    EXPECT_TRUE(finished.at(0).at(0).toBool()) << failures.join('\n').toStdString();
    // The window thread was never held: the timer fired all along.
    EXPECT_GT(ticks, 20);

    QString error;
    const std::optional<MediaInfo> info = probeMedia(file, &error);
    ASSERT_TRUE(info) << error.toStdString();
    EXPECT_EQ(info->videoCodec, QStringLiteral("h264"));
    EXPECT_EQ(info->fps, 10);
    EXPECT_EQ(info->audioCodec, QStringLiteral("aac"));
    EXPECT_GT(info->durationSeconds, 3.0 + 3 * 1.0 - 0.5); // the lamp test, then three stops
    ASSERT_EQ(done.size(), 1);
    EXPECT_TRUE(done[0].contains(QDir::toNativeSeparators(file))) << done[0].toStdString();
    EXPECT_TRUE(done[0].contains(QStringLiteral("MB")));
    EXPECT_TRUE(app->panelMenu()->exportVideoAction()->isEnabled());
}

TEST_F(DialogRun, CancelLeavesNoFileAndAFailureSaysWhy)
{
    const QString file = dir.filePath(QStringLiteral("long.webm"));
    VideoExportDialog& d = openAndFill(file, 0);
    d.codec->setCurrentIndex(1);
    d.dwell->setValue(600);
    QSignalSpy finished(app->videoExporter(), &VideoExporter::finished);
    d.accept();
    QProgressDialog* progress = app->videoExporter()->progressDialog();
    ASSERT_NE(progress, nullptr);
    // Once the run is under way, its cancel button.
    auto* cancel = progress->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    QTimer::singleShot(1500, cancel, &QPushButton::click);
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_TRUE(failures.isEmpty());
    EXPECT_TRUE(done.isEmpty());
    // Nothing but the program, its sound module and the settings, hidden files included.
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    EXPECT_EQ(left.filter(QStringLiteral("long")), QStringList());
    EXPECT_EQ(left.size(), 3) << left.join(' ').toStdString();

    // A route that does not load: the child's reason in the box.
    VideoExportDialog& again = openAndFill(dir.filePath(QStringLiteral("none.mp4")), 0);
    again.route->setText(QStringLiteral("99999"));
    again.accept();
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_FALSE(finished.at(1).at(0).toBool());
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains(QStringLiteral("99999"))) << failures[0].toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("none.mp4"))));
}

} // namespace
