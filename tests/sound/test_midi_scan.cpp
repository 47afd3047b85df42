// The first pass over a MIDI file: what it counts and times, and what it
// refuses before the synthesiser sees the file.
#include "sound/MidiScan.h"

#include <QList>
#include <gtest/gtest.h>

using namespace velodna;

namespace {

QByteArray be(quint32 v, int bytes)
{
    QByteArray b;
    for (int i = bytes - 1; i >= 0; --i)
        b += char((v >> (8 * i)) & 0xFF);
    return b;
}

QByteArray varLen(quint32 v)
{
    QByteArray b;
    b += char(v & 0x7F);
    while (v >>= 7)
        b.prepend(char((v & 0x7F) | 0x80));
    return b;
}

QByteArray chunk(const char* type, const QByteArray& body)
{
    return QByteArray(type) + be(quint32(body.size()), 4) + body;
}

QByteArray smf(const QList<QByteArray>& tracks, quint16 division = 480, quint16 format = 1)
{
    QByteArray f = chunk("MThd", be(format, 2) + be(quint32(tracks.size()), 2) + be(division, 2));
    for (const QByteArray& t : tracks)
        f += chunk("MTrk", t);
    return f;
}

const QByteArray kEnd = QByteArray::fromHex("00FF2F00");

QByteArray tempo(quint32 delta, quint32 usPerQuarter)
{
    return varLen(delta) + QByteArray::fromHex("FF5103") + be(usPerQuarter, 3);
}

// count notes `delta` ticks apart, the first at tick 0, on and off in
// running status.
QByteArray notes(int count, quint32 delta)
{
    QByteArray t = QByteArray::fromHex("00903C64");
    for (int i = 1; i < count; ++i)
        t += varLen(delta) + (i % 2 ? QByteArray::fromHex("3C00") : QByteArray::fromHex("3C64"));
    return t;
}

TEST(MidiScan, CountsAndTimesTheEvents)
{
    const struct {
        const char* what;
        QByteArray file;
        qint64 events;
        qint64 lengthMs;
    } cases[] = {
        // 120 beats a minute until told otherwise: 480 ticks are half a second.
        {"one note", smf({notes(2, 480) + kEnd}), 3, 500},
        {"running status, sysex and text",
         smf({notes(4, 240) + QByteArray::fromHex("00F0037E7FF7") + QByteArray::fromHex("00FF0103616263") +
              kEnd}),
         7, 750},
        // The tempo of the first track holds for the second: 960 ticks at
        // 120, then 960 at 60.
        {"tempo change in another track",
         smf({tempo(0, 500000) + tempo(960, 1000000) + kEnd, notes(3, 960) + kEnd}), 7, 3000},
        {"other chunks skipped", smf({notes(2, 480) + kEnd}).insert(14, chunk("XFIH", "junk")), 3, 500},
        // A track cut short ends where it stops: the last note's two data
        // bytes are missing, and so is the end of the track.
        {"cut short", smf({notes(3, 480)}).chopped(2), 2, 500},
        {"no tracks", smf({}), 0, 0},
        // A meta event's status runs on, as in the synthesiser's player: the
        // bytes after the second delta are another text event.
        {"running meta status",
         smf({QByteArray::fromHex("00903C64") + QByteArray::fromHex("00FF010161") + varLen(480) +
              QByteArray::fromHex("010162") + kEnd}),
         4, 500},
        // The running status goes on into the next track, as the player
        // keeps it for the whole file: the second track's first bytes after
        // its delta are a text event of the first track's end-of-track status.
        {"running status into the next track",
         smf({notes(2, 480) + kEnd, varLen(480) + QByteArray::fromHex("0100") + notes(2, 480) + kEnd}), 7,
         1000},
        // As the synthesiser's player reads it: the end of a track is only
        // looked for between events, and an event right at the end is read.
        {"an event at the track's end",
         [] {
             QByteArray f = smf({notes(2, 480) + varLen(480) + QByteArray::fromHex("903E64")});
             return f.replace(18, 4, be(quint32(notes(2, 480).size()), 4));
         }(),
         3, 1000},
    };
    for (const auto& c : cases) {
        const MidiScanResult r = scanMidi(c.file);
        EXPECT_EQ(r.verdict, MidiVerdict::Playable) << c.what;
        EXPECT_EQ(r.events, c.events) << c.what;
        EXPECT_EQ(r.lengthMs, c.lengthMs) << c.what;
    }
}

TEST(MidiScan, RefusesWhatWouldHoldTheRenderer)
{
    MidiLimits limits;
    limits.maxFileBytes = 4000;
    limits.maxEvents = 300;
    limits.maxEventsAtOnce = 50;
    limits.maxEventsPerSecond = 200;
    limits.maxLengthMs = 60000;
    const struct {
        const char* what;
        QByteArray file;
        MidiVerdict verdict;
    } cases[] = {
        {"not a MIDI file", QByteArray("RIFF....WAVEfmt "), MidiVerdict::NotMidi},
        {"header cut short", smf({kEnd}).left(12), MidiVerdict::NotMidi},
        {"frame-based time", smf({notes(2, 10) + kEnd}, 0xE728), MidiVerdict::NotMidi},
        {"no division", smf({notes(2, 10) + kEnd}, 0), MidiVerdict::NotMidi},
        {"too large", smf({QByteArray(4000, '\0')}), MidiVerdict::TooLarge},
        {"too many events", smf({notes(150, 480) + kEnd, notes(160, 480) + kEnd}),
         MidiVerdict::TooManyEvents},
        // 51 events at tick 0, over two tracks.
        {"crowded instant", smf({notes(25, 0) + kEnd, notes(25, 0) + kEnd}), MidiVerdict::TooDenseInstant},
        // 60 events a tick apart, at 9600 ticks a beat: all within 4 ms.
        {"crowded within an instant", smf({notes(60, 1) + kEnd}, 9600), MidiVerdict::TooDenseInstant},
        {"too long", smf({notes(2, 480 * 121) + kEnd}), MidiVerdict::TooLong},
        // A slow tempo makes few ticks last long.
        {"too long by its tempo", smf({tempo(0, 16000000) + notes(2, 480 * 4) + kEnd}), MidiVerdict::TooLong},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scanMidi(c.file, limits).verdict, c.verdict) << c.what;

    // Ten events every 25 ms, 400 a second, each instant well within its
    // limit.
    QByteArray spread;
    for (int i = 0; i < 250; ++i)
        spread += varLen(i % 10 == 0 && i > 0 ? 24 : 0) + QByteArray::fromHex("B00700");
    EXPECT_EQ(scanMidi(smf({spread + kEnd}), limits).verdict, MidiVerdict::TooDense);
    limits.maxEventsPerSecond = 1000;
    EXPECT_EQ(scanMidi(smf({spread + kEnd}), limits).verdict, MidiVerdict::Playable);
}

} // namespace
