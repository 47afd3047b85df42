#pragma once
// The sound track of a rendered run: decoded sounds placed on one stereo
// timeline, each at a sample position on a named channel ("S1".."S4" as the
// console has them, and one for speech), mixed into the track a chunk at a
// time as the video advances. A sound placed on a channel cuts the one the
// channel held at that moment, as a new play on a channel does. Only the
// sounds that have not ended yet are held, so the memory follows the sounds,
// not the length of the run.
#include <QString>
#include <QtGlobal>
#include <memory>
#include <vector>

namespace velodna {

// A decoded sound: interleaved stereo samples (-1..1) at AudioMix::kRate.
using AudioClip = std::shared_ptr<const std::vector<float>>;

class AudioMix {
  public:
    static constexpr int kRate = 48000;
    static constexpr int kChannels = 2;

    // Sample frames in ms milliseconds, and back (rounded down).
    static qint64 framesIn(qint64 ms) { return ms * kRate / 1000; }
    static qint64 msIn(qint64 frames) { return frames * 1000 / kRate; }
    // The length of a clip in sample frames.
    static qint64 lengthOf(const AudioClip& clip) { return clip ? qint64(clip->size()) / kChannels : 0; }

    // Starts clip at sample frame at on channel, ending whatever the channel
    // plays from there on. A moment already mixed is taken as the next one
    // to mix: the clip's head is then not heard.
    void place(const QString& channel, qint64 at, AudioClip clip);
    // Ends the channel's sound at sample frame at.
    void cut(const QString& channel, qint64 at);

    // Mixes the next frames sample frames into out (frames * kChannels
    // floats) and moves on; a sum beyond full scale is clipped.
    void render(float* out, qint64 frames);
    qint64 position() const { return position_; }
    // Where the last of the sounds held ends; position() when none is left.
    qint64 endOfSounds() const;
    // Sounds held: those not yet mixed to their end.
    int held() const { return int(voices_.size()); }

  private:
    struct Voice {
        QString channel;
        qint64 start;
        qint64 end;
        AudioClip clip;
    };
    std::vector<Voice> voices_;
    qint64 position_ = 0;
};

} // namespace velodna
