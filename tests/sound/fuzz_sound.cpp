// libFuzzer target for the sound decoders, built once per kind with
// VELODNA_FUZZ_KIND 0 (WAV), 1 (MP3) or 2 (MIDI) by tools/fuzz.sh. Any bytes
// must decode or be refused without a memory error, and what decodes must be
// whole frames within the limits; a MIDI file must also pass the first scan
// and render no longer than its music and the ringing after it.
#include "sound/SoundDecoders.h"

#include <cstdint>
#include <cstdlib>

#ifndef VELODNA_FUZZ_KIND
#error "VELODNA_FUZZ_KIND must be 0 (WAV), 1 (MP3) or 2 (MIDI)"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace velodna;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    sounddecode::OutputFormat format;
    // Short limits keep each input quick; the checks are the same.
    format.maxSeconds = 20;
    format.midiCpuBudgetMs = 200;
    format.midiWallBudgetMs = 400;
    format.midi.maxLengthMs = 15000;
    constexpr MediaKind kinds[] = {MediaKind::Wave, MediaKind::Mpeg, MediaKind::Sequencer};
    const MediaKind kind = kinds[VELODNA_FUZZ_KIND];
    std::vector<unsigned char> out;
    const bool ok = sounddecode::decode(bytes, kind, out, format);
    const qint64 frameBytes = qint64(format.channels) * 2;
    const qint64 frames = qint64(out.size()) / frameBytes;
    if (ok != !out.empty() || qint64(out.size()) % frameBytes != 0 ||
        frames > qint64(format.rate) * format.maxSeconds)
        std::abort();
    if (kind == MediaKind::Sequencer && ok) {
        const MidiScanResult scan = scanMidi(bytes, format.midi);
        // Two seconds of ringing after the last event, and one block more.
        if (!scan.playable() || frames > (scan.lengthMs + 2100) * format.rate / 1000)
            std::abort();
    }
    return 0;
}
