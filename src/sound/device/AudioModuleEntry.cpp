// The entry points of the sound device module (see sound/AudioModule.h).
#include "sound/AudioModule.h"
#include "sound/SdlMediaBackend.h"
#include "sound/SdlSpeechOutput.h"
#include "sound/SoundDecoders.h"

#include <QtGlobal>

extern "C" {

// Reports the value of kAudioModuleInterface that this module was built with.
Q_DECL_EXPORT int velodnaAudioInterface()
{
    return velodna::kAudioModuleInterface;
}

// Hands a new object to the caller, who owns it; the module keeps no pointer to it.
Q_DECL_EXPORT velodna::MediaBackend* velodnaAudioCreateMedia()
{
    return new velodna::SdlMediaBackend;
}

Q_DECL_EXPORT velodna::SpeechOutput* velodnaAudioCreateSpeech()
{
    return new velodna::SdlSpeechOutput;
}

// Sets just the rate and channel count, so any other field of OutputFormat keeps its default. The
// result of decode is passed on unchanged.
Q_DECL_EXPORT bool velodnaAudioDecode(const QByteArray& file, velodna::MediaKind kind, int rate, int channels,
                                      std::vector<unsigned char>& pcm)
{
    velodna::sounddecode::OutputFormat format;
    format.rate = rate;
    format.channels = channels;
    return velodna::sounddecode::decode(file, kind, pcm, format);
}
}
