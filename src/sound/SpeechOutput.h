#pragma once
// Where synthesised speech is played: a sound channel of its own, apart from
// the four named channels, so speech and the before-announcement sound can
// overlap and a new speech only cuts off the previous speech.
#include <QByteArray>

namespace velodna {

class SpeechOutput {
  public:
    virtual ~SpeechOutput() = default;
    // Plays a whole WAV file image, cutting off what played before.
    virtual void playWav(const QByteArray& wavBytes) = 0;
    virtual void stop() = 0;
    virtual bool playing() const = 0;
};

} // namespace velodna
