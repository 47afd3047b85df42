#pragma once
// A first pass over a standard MIDI file before the synthesiser sees it.
// The synthesiser's player keeps every event in memory and handles all the
// events of one instant in a single step, so a file of a few megabytes of
// notes at the same time would hold the render for minutes where it cannot
// be cancelled. The scan counts the events and times them through the tempo
// changes, so that such a file is refused before it is played, and tells how
// long the music lasts.
#include <QByteArray>
#include <QtGlobal>

namespace velodna {

// What counts as one instant for MidiLimits::maxEventsAtOnce.
inline constexpr int kInstantMs = 10;

struct MidiLimits {
    // Larger files are refused unread: no sound we play needs them, and
    // the synthesiser copies the whole file again.
    qint64 maxFileBytes = 4LL * 1024 * 1024;
    qint64 maxEvents = 200000;
    // Events of every track together within kInstantMs of each other: a
    // full chord on all sixteen channels with their controllers is a few
    // hundred.
    qint64 maxEventsAtOnce = 1000;
    // Events in any one second of music.
    qint64 maxEventsPerSecond = 20000;
    // The music from its start to its last event.
    qint64 maxLengthMs = 300000;
};

enum class MidiVerdict {
    Playable,
    NotMidi,         // no header, or a header that cannot be read
    TooLarge,        // the file is larger than maxFileBytes
    TooManyEvents,   // more than maxEvents
    TooDenseInstant, // more than maxEventsAtOnce within one instant
    TooDense,        // more than maxEventsPerSecond in one second
    TooLong,         // the music lasts longer than maxLengthMs
};

struct MidiScanResult {
    MidiVerdict verdict = MidiVerdict::NotMidi;
    qint64 events = 0;
    // From the start to the last event (the end of the longest track).
    qint64 lengthMs = 0;
    bool playable() const { return verdict == MidiVerdict::Playable; }
};

// Reads the file the way a lenient player does: a track cut short or
// garbled ends where it can no longer be read, and chunks of other kinds
// are skipped.
MidiScanResult scanMidi(const QByteArray& file, const MidiLimits& limits = {});

} // namespace velodna
