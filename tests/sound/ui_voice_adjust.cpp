// The adjustment dialog "音声の調節" over an engine whose synthesiser is a
// script that records what it was asked.
#include "sound/OpenJTalkEngine.h"
#include "sound/ui/VoiceAdjustDialog.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace velodna;

namespace {

struct SilentOutput final : SpeechOutput {
    void playWav(const QByteArray&) override {}
    void stop() override {}
    bool playing() const override { return false; }
};

class VoiceDialogTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        QDir().mkpath(dir.filePath(QStringLiteral("voices")));
        for (const char* v : {"mei_normal.htsvoice", "other.htsvoice"}) {
            QFile f(dir.filePath(QStringLiteral("voices/") + QString::fromLatin1(v)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("v");
        }
        // Records its arguments and text; every run appends one line to each.
        const QString program = dir.filePath(QStringLiteral("synth.sh"));
        QFile s(program);
        ASSERT_TRUE(s.open(QIODevice::WriteOnly));
        s.write("#!/bin/sh\ncat >> '" + heard().toUtf8() + "'\necho \"$@\" >> '" + args().toUtf8() + "'\n");
        s.close();
        s.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        OpenJTalkEngine::Config c;
        c.program = program;
        c.voiceFolders = {dir.filePath(QStringLiteral("voices"))};
        c.settingsPath = settingsPath();
        c.keepWarm = false;
        engine = std::make_unique<OpenJTalkEngine>(c, std::make_unique<SilentOutput>());
        ASSERT_TRUE(engine->create());
    }

    QString heard() const { return dir.filePath(QStringLiteral("heard.txt")); }
    QString args() const { return dir.filePath(QStringLiteral("args.txt")); }
    QString settingsPath() const { return dir.filePath(QStringLiteral("voice.ini")); }

    template <typename W> W* find(QWidget& root, const QString& name)
    {
        for (W* w : root.findChildren<W*>())
            if (w->accessibleName() == name)
                return w;
        ADD_FAILURE() << "no control named " << name.toStdString();
        return nullptr;
    }

    QTemporaryDir dir;
    std::unique_ptr<OpenJTalkEngine> engine;
};

TEST_F(VoiceDialogTest, ShowsTheEngineSettingsUnderTheirNames)
{
    VoiceAdjustDialog dialog(*engine);
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("音声の調節"));
    auto* voice = find<QComboBox>(dialog, QString::fromUtf8("声"));
    ASSERT_TRUE(voice);
    EXPECT_EQ(voice->count(), 2);
    EXPECT_EQ(voice->currentText(), QStringLiteral("mei_normal"));
    EXPECT_EQ(find<QDoubleSpinBox>(dialog, QString::fromUtf8("速さ"))->value(), 1.0);
    for (const char* b : {"試聴", "OK", "キャンセル"})
        EXPECT_TRUE(find<QPushButton>(dialog, QString::fromUtf8(b)));
}

TEST_F(VoiceDialogTest, OkKeepsTheChoiceInTheSettingsFile)
{
    {
        VoiceAdjustDialog dialog(*engine);
        find<QComboBox>(dialog, QString::fromUtf8("声"))->setCurrentIndex(1);
        find<QDoubleSpinBox>(dialog, QString::fromUtf8("速さ"))->setValue(1.5);
        find<QDoubleSpinBox>(dialog, QString::fromUtf8("高さ（半音）"))->setValue(-4);
        find<QDoubleSpinBox>(dialog, QString::fromUtf8("音量（dB）"))->setValue(-3);
        QTest::mouseClick(find<QPushButton>(dialog, QStringLiteral("OK")), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    const VoiceSettings saved = loadVoiceSettings(settingsPath());
    EXPECT_TRUE(saved.voicePath.endsWith(QStringLiteral("other.htsvoice")));
    EXPECT_EQ(saved.speed, 1.5);
    EXPECT_EQ(saved.pitch, -4.0);
    EXPECT_EQ(saved.volumeDb, -3.0);
    EXPECT_EQ(engine->settings(), saved);

    VoiceAdjustDialog again(*engine);
    EXPECT_EQ(find<QComboBox>(again, QString::fromUtf8("声"))->currentText(), QStringLiteral("other"));
    EXPECT_EQ(find<QDoubleSpinBox>(again, QString::fromUtf8("速さ"))->value(), 1.5);
}

TEST_F(VoiceDialogTest, PreviewSpeaksWithTheValuesOnScreenAndCancelForgetsThem)
{
    VoiceAdjustDialog dialog(*engine);
    find<QDoubleSpinBox>(dialog, QString::fromUtf8("高さ（半音）"))->setValue(5);
    QTest::mouseClick(find<QPushButton>(dialog, QString::fromUtf8("試聴")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(args()), 3000);
    QFile a(args());
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    EXPECT_TRUE(a.readAll().contains("-fm 5.00"));
    QFile h(heard());
    QTRY_VERIFY_WITH_TIMEOUT(h.size() > 0, 3000);
    ASSERT_TRUE(h.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(h.readLine()).trimmed(),
              OpenJTalkEngine::splitForSpeech(VoiceAdjustDialog::sampleSentence())[0]);

    QTest::mouseClick(find<QPushButton>(dialog, QString::fromUtf8("キャンセル")), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(engine->settings().pitch, 0.0);
    EXPECT_FALSE(QFile::exists(settingsPath())) << "nothing is written on cancel";
}

} // namespace
