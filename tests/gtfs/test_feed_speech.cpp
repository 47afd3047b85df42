// The demo feed's announcements as the real synthesiser will pronounce them,
// with the readings the import writes: each name spoken as its reading, in
// one piece.
#include "gtfs/FeedFiles.h"
#include "gtfs/GtfsImport.h"
#include "sound/OpenJTalkEngine.h"
#include "sound/PronunciationProbe.h"
#include "sound/ReadingOverrides.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <gtest/gtest.h>

using namespace velodna;

namespace {

class SilentOutput final : public SpeechOutput {
  public:
    void playWav(const QByteArray&) override {}
    void stop() override {}
    bool playing() const override { return false; }
};

QString pronounce(PronunciationProbe& probe, const QString& text)
{
    QString got;
    bool done = false;
    const auto c = QObject::connect(&probe, &PronunciationProbe::finished, [&](const QString& p) {
        got = p;
        done = true;
    });
    probe.start(text);
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(c);
    return got;
}

TEST(FeedSpeech, DemoFeedNamesAreSpokenAsTheirReadings)
{
    const QString voices = QStringLiteral(VELODNA_SOURCE_DIR "/data/voices");
    if (!QFile::exists(voices + QStringLiteral("/mei_normal.htsvoice")))
        GTEST_SKIP() << "voices not installed (tools/fetch-voices.sh)";
    OpenJTalkEngine::Config config;
    config.voiceFolders = {voices};
    config.keepWarm = false;
    OpenJTalkEngine engine(config, std::make_unique<SilentOutput>());
    if (!engine.create())
        GTEST_SKIP() << "open_jtalk or its dictionary not installed";
    PronunciationProbe probe(engine);

    const FeedOpen open = openFeed(QStringLiteral(VELODNA_SOURCE_DIR "/data/demo/gtfs"));
    ASSERT_TRUE(open.files) << open.error.toStdString();
    const GtfsLoad load = loadGtfsFeed(*open.files);
    ASSERT_FALSE(load.error);

    // The pronunciation the probe shows: katakana, a space between accent
    // phrases. No name is broken inside a word (hiragana readings gave
    // "サクラガ オカニュータ ウン", "キチ カワバ シ"), and every sound is the
    // reading's; a name keeps breaks only where its parts meet ("ホン マチ",
    // "シヤクショ マエ").
    const QMap<QString, QString> expected{
        {"毎度ご乗車ありがとうございます。このバスは、桜ヶ丘ニュータウン行きです。発車します。ご注意ください"
         "。",
         "マイド ゴジョーシャアリガトー ゴザイマス。コノ バスワ、サクラガオカニュータウンイキデス。ハッシャ "
         "シマス。"
         "ゴチューイ クダサイ。"},
        {"毎度ご乗車ありがとうございます。このバスは、中央駅前行きです。発車します。ご注意ください。",
         "マイド ゴジョーシャアリガトー ゴザイマス。コノ バスワ、チューオーエキマエイキデス。ハッシャ "
         "シマス。"
         "ゴチューイ クダサイ。"},
        {"毎度ご乗車ありがとうございます。このバスは、港南フェリーターミナル行きです。発車します。ご注意くだ"
         "さい。",
         "マイド ゴジョーシャアリガトー ゴザイマス。コノ "
         "バスワ、コーナンフェリーターミナルイキデス。ハッシャ シマス。"
         "ゴチューイ クダサイ。"},
        {"次は、中央駅前です。", "ツギワ、チューオーエキマエデス。"},
        {"次は、本町一丁目です。", "ツギワ、ホン マチ イッチョーメデス。"},
        {"次は、市役所前です。", "ツギワ、シヤクショ マエデス。"},
        {"次は、？川橋です。", "ツギワ、キチカワバシデス。"}, // 𠮷川橋, which CP932 lacks
        {"次は、桜ヶ丘小学校です。", "ツギワ、サクラガオカショーガッコーデス。"},
        {"次は、桜ヶ丘三丁目です。", "ツギワ、サクラガオカ サンチョーメデス。"},
        {"次は、桜ヶ丘ニュータウンです。", "ツギワ、サクラガオカニュータウンデス。"},
        {"次は、魚市場前です。", "ツギワ、ウオイチバ マエデス。"},
        {"次は、港町です。", "ツギワ、ミナトマチデス。"},
        {"次は、港南フェリーターミナルです。", "ツギワ、コーナンフェリーターミナルデス。"},
    };
    const struct {
        const char* route;
        const char* direction;
    } trips[] = {{"R10", "0"}, {"R10", "1"}, {"R20", "0"}};
    for (const auto& t : trips) {
        GtfsImportRequest req;
        req.routeId = QString::fromLatin1(t.route);
        req.direction = QString::fromLatin1(t.direction);
        const GtfsImport got = importGtfsTrip(load.feed, req);
        ASSERT_FALSE(got.error) << t.route;
        ReadingOverrides overrides;
        for (const GtfsReading& r : got.readings)
            overrides.add(r.written, r.reading);
        for (const TapeEntry& e : got.tape) {
            const auto it = expected.constFind(e.Text);
            ASSERT_NE(it, expected.cend()) << "no expectation for " << e.Text.toStdString();
            EXPECT_EQ(pronounce(probe, overrides.apply(e.Text)).toStdString(), it->toStdString())
                << e.Text.toStdString();
        }
    }
}

} // namespace
