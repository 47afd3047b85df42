#pragma once
// The decoders of the sound files we play, each turning a whole file image
// into S16 samples in the output format: WAV by SDL, MP3 by mpg123, MIDI
// rendered by FluidSynth (sound/MidiRenderer.h), all converted by
// sound/FormatConversion.h. Kept apart from the device so that they can be
// driven on their own (the fuzz targets do).
#include "sound/MediaBackend.h"
#include "sound/MidiScan.h"

#include <QByteArray>
#include <QtGlobal>
#include <atomic>
#include <vector>

namespace velodna::sounddecode {

struct OutputFormat {
    int rate = 44100;
    int channels = 2;
    // The longest sound a file may decode to; longer ones are refused
    // rather than held in memory.
    int maxSeconds = 300;
    // Thread CPU time, and time on the clock, a MIDI render may take before
    // it is given up, so that no file, however it is made, keeps the decoder
    // for long (the longest music we take, one note for 300 s, renders in
    // 1.3 s of CPU).
    int midiCpuBudgetMs = 1500;
    int midiWallBudgetMs = 1800;
    MidiLimits midi;
};

// False for anything that is not a whole playable sound within the limits.
bool decodeWave(const QByteArray& file, std::vector<unsigned char>& out, const OutputFormat& format);
bool decodeMpeg(const QByteArray& file, std::vector<unsigned char>& out, const OutputFormat& format);
// Each kind by its decoder. cancel, when set, gives up a decode midway (a
// MIDI render between two of its short blocks).
bool decode(const QByteArray& file, MediaKind kind, std::vector<unsigned char>& out,
            const OutputFormat& format, const std::atomic<bool>* cancel = nullptr);

} // namespace velodna::sounddecode
