// The demo feed imported as route 10 and run on the console: the fare file
// passes the checker, the third stop shows the zone fares, and the tape walks
// the stops with the names its readings are keyed by.
#include "common/Clock.h"
#include "console/FareCsv.h"
#include "console/ui/frmCtl.h"
#include "gtfs/GtfsImport.h"
#include "options/ui/frmOption.h"
#include "panel/ui/Form1.h"
#include "panel/ui/Z_Degit.h"
#include "sound/AnnouncementTape.h"
#include "sound/SoundPlayer.h"
#include "stopname/ui/ChimeiCtl_B.h"

#include "common/TestFiles.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velodna;

namespace {

using velodna::testing::writeFile;

// Takes the place of a real voice: speak only appends its text to spoken, so the announcements can
// be counted and read back in order without any sound.
class ScriptedVoice final : public VoiceEngine {
  public:
    bool create() override { return true; }
    void speak(const QString& text) override { spoken << text; }
    void stop() override {}
    qint32 status() const override { return 0; }
    void release() override {}
    QStringList spoken;
};

} // namespace

TEST(GtfsDemo, RouteTenRunsOnTheConsoleWithTheFeedsZoneFares)
{
    QTemporaryDir dir;
    const FeedOpen feed = openFeed(QStringLiteral(VELODNA_SOURCE_DIR "/data/demo/gtfs"));
    // feed.files is dereferenced on the next line, so a feed that did not open must end the test
    // here with its own error text.
    ASSERT_TRUE(feed.files) << feed.error.toStdString();
    const GtfsLoad load = loadGtfsFeed(*feed.files);
    ASSERT_FALSE(load.error) << load.error->formatted().toStdString();
    GtfsImportRequest req;
    req.routeId = QStringLiteral("R10");
    req.direction = QStringLiteral("0");
    const GtfsImport imported = importGtfsTrip(load.feed, req);
    ASSERT_FALSE(imported.error) << imported.error->formatted().toStdString();
    ASSERT_EQ(imported.notes.size(), 1); // the one name CP932 lacks
    EXPECT_TRUE(imported.notes[0].contains(QStringLiteral("U+20BB7")));

    const FareFileEncode enc = encodeFareFile(imported.records);
    // An encoding error ends the test before the bytes are decoded, checked and written to disk.
    ASSERT_TRUE(enc.error.isEmpty());
    EXPECT_TRUE(checkFareFile(decodeFareFile(enc.bytes)).empty());
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("10.hy3")), enc.bytes));
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("10tp.csv")), writeTapeFile(imported.tape)));
    // The readings are merged into an empty file. A failed merge becomes an empty byte array, so
    // the two checks below fail instead of reading a missing value.
    const QByteArray readings =
        mergeReadings({}, imported.readings, QStringLiteral("route 10")).value_or(QByteArray());
    EXPECT_TRUE(readings.contains(QStringLiteral("市役所前=シヤクショマエ\n").toUtf8()));
    // The character CP932 lacks stands as ？ in the key, the way the stop name reads once encoded,
    // while its reading is kept whole.
    EXPECT_TRUE(readings.contains(QStringLiteral("？川橋=キチカワバシ\n").toUtf8()));

    ManualClock clock;
    // The clock is set before the console and its tape are made, so both run on manual time.
    setClock(&clock);
    RecordingSoundPlayer sound;
    Form1 panel;
    frmOption options;
    {
        // The tape takes the console by reference, so the console is declared first and destroyed
        // last. The inner block ends both before the clock is withdrawn.
        frmCtl console(&panel, &options, &sound);
        auto engine = std::make_unique<ScriptedVoice>();
        // The plain pointer is taken before the move empties engine. The object itself lives on in
        // the tape, so voice may be used until this block ends.
        ScriptedVoice* voice = engine.get();
        AnnouncementTape tape(
            sound, [&options]() -> const OptionSet& { return options.options(); }, console,
            std::move(engine));
        console.setTape(&tape);
        console.Form_Load();
        QStringList messages;
        console.showMessage = [&messages](const QString& m) { messages << m; };
        OptionSet o = options.options();
        // Both folders name the same directory, because the fare file and the tape file were both
        // written there.
        o.Text2 = {dir.path(), dir.path()};
        options.setOptions(o);

        for (int k : {10, 1, 0, 11, 1}) // 系統 1 0 区間 1
            console.CommandButton1[k]->click();
        console.Command1[1]->click(); // リセット
        ASSERT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
        EXPECT_EQ(console.state().StopCount, 7);

        console.cmdTapeNext->click(); // the departure: the fares stay
        console.cmdTapeNext->click(); // 次は、本町一丁目
        console.cmdTapeNext->click(); // 次は、市役所前
        // Three presses give three announcements but stop 2, since the first press is the
        // departure.
        EXPECT_EQ(console.state().CurrentStop, 2);
        EXPECT_EQ(panel.ChimeiCtl()->currentText(), QStringLiteral("市役所前"));
        const int expected[] = {210, 210, 170}; // zone Z1 twice, then within Z2
        // Tickets count from 1 and the array from 0: ticket 3 is compared with expected[2], which
        // is 170.
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ(panel.Degit(i)->Value().toInt(), expected[i - 1]) << "ticket " << i;
        EXPECT_EQ(panel.Degit(4)->Value().toInt(), -1); // not issued yet
        // The size is asserted first because the next line reads element 2.
        ASSERT_EQ(voice->spoken.size(), 3);
        EXPECT_EQ(voice->spoken[2], QStringLiteral("次は、市役所前です。"));
    }
    // The clock is a local variable, so it is withdrawn before it goes out of scope.
    setClock(nullptr);
}
