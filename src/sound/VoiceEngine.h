#pragma once
// The text-to-speech engine behind the announcement tape.
#include <QString>
#include <QtGlobal>

namespace velodna {

class VoiceEngine {
  public:
    virtual ~VoiceEngine() = default;
    // Prepares the engine; false when it cannot speak on this machine (no
    // synthesiser, dictionary or voice). Called once, at start-up.
    virtual bool create() = 0;
    // Starts speaking and returns at once; the speech goes on meanwhile.
    virtual void speak(const QString& text) = 0;
    // Ends the current speech, if any, at once.
    virtual void stop() = 0;
    // Read after each speak request; -1 asks the caller to stop the speech
    // again (an engine with nothing to report returns 0).
    virtual qint32 status() const = 0;
    // Drops every resource; nothing is spoken afterwards.
    virtual void release() = 0;
};

} // namespace velodna
