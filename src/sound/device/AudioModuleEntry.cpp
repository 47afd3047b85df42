// The entry points of the sound device module (see sound/AudioModule.h).
#include "sound/AudioModule.h"
#include "sound/SdlMediaBackend.h"
#include "sound/SdlSpeechOutput.h"

#include <QtGlobal>

extern "C" {

Q_DECL_EXPORT int velodnaAudioInterface()
{
    return velodna::kAudioModuleInterface;
}

Q_DECL_EXPORT velodna::MediaBackend* velodnaAudioCreateMedia()
{
    return new velodna::SdlMediaBackend;
}

Q_DECL_EXPORT velodna::SpeechOutput* velodnaAudioCreateSpeech()
{
    return new velodna::SdlSpeechOutput;
}
}
