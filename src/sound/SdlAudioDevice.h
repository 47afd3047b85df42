#pragma once
// The shared audio device on SDL2 and the small mixer of our own that feeds
// it. The device opens on first use and stays open; while nothing plays its
// thread sleeps. Where there is no audio device the program carries on
// silently on SDL's dummy driver. Mixer channels 0..3 are those of the
// aliases "...S1".."...S4"; others are reserved one by one for speech and
// other players.
#include "sound/MediaBackend.h"
#include "sound/SoundDecoders.h"

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <vector>

namespace velodna::sdlaudio {

// Opens the shared audio device (44.1 kHz, 256-frame buffer) once per
// process; false only when not even the silent driver could be opened.
bool ensureOpen();
// A mixer channel that no alias uses, for speech or other players; -1 when
// no device could be opened. Channels are never handed out twice.
int reserveChannel();
// The device's output format after ensureOpen().
int outputRate();
int outputChannels();
// True once nothing has played for a few periods (about 0.1 s) and the
// audio thread sleeps; false again from the next play on.
bool idle();
// Called on the audio thread with every buffer mixed for the device (S16
// samples in the device's channel order); null to stop.
using MixObserver = void (*)(void* data, const unsigned char* stream, int len);
void setMixObserver(MixObserver observer, void* data);
// Decodes a whole file into the device format (S16, outputRate(),
// outputChannels()) on the caller's thread, as an open has it done; 0 or
// the error code.
int decode(const QString& path, MediaKind kind, std::vector<unsigned char>& pcm);
// The longest sound a file may decode to; longer ones are refused rather
// than held in memory.
inline constexpr int kMaxSoundSeconds = 300;
// 5.8 ms at 44.1 kHz: a key pressed while another sound plays waits at most
// one period for the mixer, and a real device plays one buffer more.
inline constexpr int kBufferFrames = 256;
// Files beyond this size are refused before they are read.
inline constexpr qint64 kMaxFileBytes = 64LL * 1024 * 1024;

// For the players on this device (sound/MixerSound.h, the preparer).

// What the decoders are to produce for the open device.
sounddecode::OutputFormat deviceFormat();
// One device buffer in milliseconds, rounded up.
qint64 bufferMs();
// decode() without opening the device; cancel gives up a decode midway.
int decodeFile(const QString& path, MediaKind kind, std::vector<unsigned char>& pcm,
               const std::atomic<bool>* cancel = nullptr);
// Starts pcm on a mixer channel from its start, cutting off what the channel
// played; the mixer reads pcm in place until the sound ends or is halted.
// Returns the play's id, or 0 when nothing was started.
quint64 startVoice(int channel, const std::vector<unsigned char>& pcm);
// Stops the channel if it still plays the sound of id.
void haltVoice(int channel, quint64 id);
bool voicePlaying(int channel, quint64 id);

} // namespace velodna::sdlaudio
