#pragma once
// MIDI files rendered by FluidSynth with a General MIDI soundfont into the
// decoders' output format (sound/SoundDecoders.h). One synthesiser, loaded
// on first use, serves every file, one render at a time.
#include "sound/SoundDecoders.h"

#include <QByteArray>
#include <atomic>
#include <vector>

namespace velodna::sounddecode {

// cancel, when set, gives up the render between two of its short blocks.
// False for anything that is not a whole playable sound within the limits.
bool renderMidi(const QByteArray& file, std::vector<unsigned char>& out, const OutputFormat& format,
                const std::atomic<bool>* cancel = nullptr);

// Whether the synthesiser found a soundfont to render MIDI with.
bool midiAvailable();

} // namespace velodna::sounddecode
