#pragma once
// The sound device layer (SDL2 with FluidSynth and mpg123, and the
// libraries they bring) is a module of its own, loaded on the first sound or
// when loadAudioModule() is called. A run that has not needed it yet maps
// none of those libraries.
#include "sound/MediaBackend.h"
#include "sound/SpeechOutput.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace velodna {

// The module's file name, and the version of the interface below that both
// sides must agree on; a module of another version is not used.
inline constexpr char kAudioModuleFileName[] = "VelodnaAudio.so";
inline constexpr int kAudioModuleInterface = 4;

// The module's entry points.
using CreateMediaBackendFn = MediaBackend* (*)();
using CreateSpeechOutputFn = SpeechOutput* (*)();
using AudioInterfaceFn = int (*)();
using DecodeSoundFn = bool (*)(const QByteArray& file, MediaKind kind, int rate, int channels,
                               std::vector<unsigned char>& pcm);

// Media and speech on the module's device layer. Each loads the module on
// its first open or play (stopping or closing what was never opened loads
// nothing). Without a usable module they are silent: open() answers
// kDeviceUnavailable, and speech plays nothing.
std::unique_ptr<MediaBackend> makeDeviceMediaBackend();
std::unique_ptr<SpeechOutput> makeDeviceSpeechOutput();

// A whole sound file image decoded by the module's decoders (WAV, MP3, MIDI)
// into S16 samples at rate and channels, without opening the audio device;
// false without a usable module or for a file they refuse. For a rendered
// run's sound track, which is mixed apart from the device.
bool decodeSound(const QByteArray& file, MediaKind kind, int rate, int channels,
                 std::vector<unsigned char>& pcm);

// The folders the module is looked for in, first match first: the
// executable's own, then the library folder of an installation beside it
// ("../lib/velodna"). Tests add the folder their build put it in.
QStringList& audioModuleFolders();

// Loads the module now, without opening the audio device; true once it is
// loaded. Tried once per run.
bool loadAudioModule();
bool audioModuleLoaded();
// Where the module was loaded from; empty until then or without one.
QString audioModulePath();

} // namespace velodna
