// The adjustment dialog "音声の調節" over an engine whose synthesiser is a
// script that records what it was asked.
#include "sound/OpenJTalkEngine.h"
#include "sound/ui/VoiceAdjustDialog.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace velodna;

namespace {

// Drives the adjustment dialog through its widgets, found by accessible name, and judges it by
// what they show and by files in a temporary folder: the saved settings, and the text and
// arguments that a fake synthesiser appends. SetUp writes two voice files and the shell script
// before it creates the engine that uses them. Synthesis runs outside the test's own flow, so the
// tests poll for its results with a timeout instead of reading at once. The sound output discards
// what it is given and never reports playing.
struct SilentOutput final : SpeechOutput {
    void playWav(const QByteArray&) override {}
    void stop() override {}
    bool playing() const override { return false; }
};

class VoiceDialogTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // QFile doesn't create missing folders, so voices/ must exist before the loop opens files
        // in it.
        QDir().mkpath(dir.filePath(QStringLiteral("voices")));
        for (const char* v : {"mei_normal.htsvoice", "other.htsvoice"}) {
            QFile f(dir.filePath(QStringLiteral("voices/") + QString::fromLatin1(v)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("v");
        }
        // Records its arguments and text; every run appends one line to each.
        const QString program = dir.filePath(QStringLiteral("synth.sh"));
        // The script takes the argument after -ot as the trace path. With one, it reads a single
        // line, writes an analysis holding that line and exits, so analysis runs leave heard.txt
        // and args.txt alone. Without one, it first appends its input to heard.txt and then its
        // arguments to args.txt.
        QFile s(program);
        ASSERT_TRUE(s.open(QIODevice::WriteOnly));
        // Asked only for its analysis (-ot), it "pronounces" the text as
        // itself, so a test sees which text reached it.
        s.write(
            "#!/bin/sh\ntrace=; prev=\nfor a in \"$@\"; do [ \"$prev\" = -ot ] && trace=$a; prev=$a; done\n"
            "if [ -n \"$trace\" ]; then read -r line\n"
            "printf '[Text analysis result]\\nw,名詞,*,*,*,*,*,w,x,%s,1/1,C1,-1\\n\\n' \"$line\" > "
            "\"$trace\"\n"
            "exit 0; fi\n"
            "cat >> '" +
            heard().toUtf8() + "'\necho \"$@\" >> '" + args().toUtf8() + "'\n");
        // Closing flushes the script to disk, and Linux refuses to execute a file that is still
        // open for writing.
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

    // Searches all descendants of type W and returns the first whose accessible name matches
    // exactly. Without a match it records a failure that doesn't end the test, and the caller gets
    // null.
    template <typename W> W* find(QWidget& root, const QString& name)
    {
        for (W* w : root.findChildren<W*>())
            if (w->accessibleName() == name)
                return w;
        ADD_FAILURE() << "no control named " << name.toStdString();
        return nullptr;
    }

    // Declared before the engine, so it is destroyed after it and the folder outlives the engine's
    // use of it.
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
    // No voice.ini exists yet, so this is the engine's own first choice. The list shows file names
    // without their suffix.
    EXPECT_EQ(voice->currentText(), QStringLiteral("mei_normal"));
    EXPECT_EQ(find<QDoubleSpinBox>(dialog, QString::fromUtf8("速さ"))->value(), 1.0);
    for (const char* b : {"試聴", "OK", "キャンセル"})
        EXPECT_TRUE(find<QPushButton>(dialog, QString::fromUtf8(b)));
}

TEST_F(VoiceDialogTest, OkKeepsTheChoiceInTheSettingsFile)
{
    {
        // The block destroys the dialog before the checks, which then rest on the file and the
        // engine alone.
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

    // A second dialog on the same engine must start from the accepted values, not from the
    // defaults.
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
    // The pitch of 5 semitones reaches the command line with two decimals.
    EXPECT_TRUE(a.readAll().contains("-fm 5.00"));
    QFile h(heard());
    QTRY_VERIFY_WITH_TIMEOUT(h.size() > 0, 3000);
    ASSERT_TRUE(h.open(QIODevice::ReadOnly));
    // The engine speaks a text in pieces, so the first line heard is compared with the first
    // piece, not with the whole sample sentence.
    EXPECT_EQ(QString::fromUtf8(h.readLine()).trimmed(),
              OpenJTalkEngine::splitForSpeech(VoiceAdjustDialog::sampleSentence())[0]);

    QTest::mouseClick(find<QPushButton>(dialog, QString::fromUtf8("キャンセル")), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // The preview ran at pitch 5, yet the engine's stored settings must still hold the starting 0.
    EXPECT_EQ(engine->settings().pitch, 0.0);
    EXPECT_FALSE(QFile::exists(settingsPath())) << "nothing is written on cancel";
}

TEST_F(VoiceDialogTest, ShowsAndSpeaksATextAsItWillBeRead)
{
    QFile r(dir.filePath(QStringLiteral("readings.txt")));
    ASSERT_TRUE(r.open(QIODevice::WriteOnly));
    // One valid entry and one line without "=", which give the counts of 1 read and 1 unreadable
    // that the label must show below.
    r.write("北山口=キタヤマグチ\nbroken\n");
    r.close();
    ReadingsFile readings;
    readings.setFolder(dir.path());

    VoiceAdjustDialog dialog(*engine);
    dialog.setReadings(readings);
    dialog.setReadingText(QString::fromUtf8("次は、北山口です。"));
    auto* text = find<QPlainTextEdit>(dialog, QString::fromUtf8("文"));
    auto* rewritten = find<QPlainTextEdit>(dialog, QString::fromUtf8("読み替え後"));
    auto* reading = find<QPlainTextEdit>(dialog, QString::fromUtf8("読み"));
    ASSERT_TRUE(text && rewritten && reading);
    EXPECT_TRUE(rewritten->isReadOnly());
    EXPECT_TRUE(reading->isReadOnly());
    EXPECT_EQ(text->toPlainText(), QString::fromUtf8("次は、北山口です。")) << "the written text is kept";
    EXPECT_EQ(rewritten->toPlainText(), QString::fromUtf8("次は、キタヤマグチです。"));
    const auto labels = dialog.findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) {
        return l->text().contains(QStringLiteral("readings.txt")) &&
               l->text().contains(QString::fromUtf8("1 件")) &&
               l->text().contains(QString::fromUtf8("読めない行 1 行"));
    }));

    // Opening the dialog asks the synthesiser, with the rewritten text.
    dialog.show();
    QTRY_COMPARE_WITH_TIMEOUT(reading->toPlainText(), QString::fromUtf8("次は、キタヤマグチです。"), 3000);

    // Typing asks again after a pause; 試聴 speaks the rewritten text.
    text->setPlainText(QString::fromUtf8("北山口行き"));
    EXPECT_EQ(rewritten->toPlainText(), QString::fromUtf8("キタヤマグチ行き"));
    QTRY_COMPARE_WITH_TIMEOUT(reading->toPlainText(), QString::fromUtf8("キタヤマグチ行き"), 3000);
    QTest::mouseClick(find<QPushButton>(dialog, QString::fromUtf8("試聴")), Qt::LeftButton);
    // The earlier analysis runs wrote nothing to heard.txt, so its first line can only come from
    // the 試聴 click.
    QFile h(heard());
    QTRY_VERIFY_WITH_TIMEOUT(h.size() > 0, 3000);
    ASSERT_TRUE(h.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(h.readLine()).trimmed(), QString::fromUtf8("キタヤマグチ行き"));
    dialog.reject();
}

} // namespace
