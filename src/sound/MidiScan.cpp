#include "sound/MidiScan.h"

#include <algorithm>
#include <vector>

namespace velodna {

namespace {

quint32 be32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[0]) << 24 | quint32(u[1]) << 16 | quint32(u[2]) << 8 | quint32(u[3]);
}

quint16 be16(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint16(u[0] << 8 | u[1]);
}

struct Tempo {
    qint64 tick;
    quint32 usPerQuarter;
};

// One track's events, read until its end or until it can be read no
// further. False once the file holds more events than we take. As in the
// synthesiser's player, the end of the track is looked for between events,
// and only once past it: an event that starts right at the end, or runs
// over it, is read on into the bytes after it. The running status, too, goes
// on from one track into the next, as the player keeps it for the file.
class TrackReader {
  public:
    TrackReader(const char* data, qint64 size, const char* fileEnd)
        : p_(data), trackEnd_(data + size), end_(fileEnd)
    {
    }

    bool read(std::vector<qint64>& ticks, std::vector<Tempo>& tempos, qint64 maxEvents,
              unsigned char& running)
    {
        qint64 tick = 0;
        while (p_ <= trackEnd_ && p_ < end_) {
            qint64 delta = 0;
            if (!varLen(delta))
                return true;
            tick += delta;
            if (p_ >= end_)
                return true;
            unsigned char status = byte();
            if (status < 0x80) {
                // Running status: the byte just read is the first data byte.
                if (running == 0)
                    return true;
                --p_;
                status = running;
            }
            // The synthesiser's player keeps a system or meta status running
            // too, and so reads on where a stricter reader would stop.
            running = status;
            if (status == 0xFF) {
                if (p_ >= end_)
                    return true;
                const unsigned char type = byte();
                qint64 length = 0;
                if (!varLen(length) || length > end_ - p_)
                    return true;
                if (type == 0x51 && length == 3) {
                    const auto* u = reinterpret_cast<const unsigned char*>(p_);
                    tempos.push_back({tick, quint32(u[0]) << 16 | quint32(u[1]) << 8 | u[2]});
                }
                p_ += length;
                if (!add(ticks, tick, maxEvents))
                    return false;
                if (type == 0x2F)
                    return true;
                continue;
            }
            if (status == 0xF0 || status == 0xF7) {
                qint64 length = 0;
                if (!varLen(length) || length > end_ - p_)
                    return true;
                p_ += length;
                if (!add(ticks, tick, maxEvents))
                    return false;
                continue;
            }
            if (status >= 0xF0)
                return true; // no other system message belongs in a file
            const int dataBytes = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
            if (end_ - p_ < dataBytes)
                return true;
            p_ += dataBytes;
            if (!add(ticks, tick, maxEvents))
                return false;
        }
        return true;
    }

  private:
    unsigned char byte() { return static_cast<unsigned char>(*p_++); }

    bool varLen(qint64& value)
    {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            if (p_ >= end_)
                return false;
            const unsigned char b = byte();
            value = value << 7 | (b & 0x7F);
            if (!(b & 0x80))
                return true;
        }
        return false;
    }

    static bool add(std::vector<qint64>& ticks, qint64 tick, qint64 maxEvents)
    {
        if (qint64(ticks.size()) >= maxEvents)
            return false;
        ticks.push_back(tick);
        return true;
    }

    const char* p_;
    const char* trackEnd_;
    const char* end_;
};

} // namespace

MidiScanResult scanMidi(const QByteArray& file, const MidiLimits& limits)
{
    MidiScanResult r;
    if (file.size() > limits.maxFileBytes) {
        r.verdict = MidiVerdict::TooLarge;
        return r;
    }
    const char* const data = file.constData();
    const qint64 size = file.size();
    if (size < 14 || !file.startsWith("MThd"))
        return r;
    const quint32 headerLength = be32(data + 4);
    const quint16 trackCount = be16(data + 10);
    const quint16 division = be16(data + 12);
    // Frame-based time the synthesiser's player does not play, and a
    // division of nothing would make every tick endless.
    if (headerLength < 6 || qint64(headerLength) > size - 8 || (division & 0x8000) || division == 0)
        return r;

    std::vector<qint64> ticks;
    std::vector<Tempo> tempos;
    qint64 pos = 8 + qint64(headerLength);
    unsigned char running = 0;
    for (int track = 0; track < trackCount && size - pos >= 8;) {
        const qint64 length = std::min<qint64>(be32(data + pos + 4), size - pos - 8);
        if (QByteArray::fromRawData(data + pos, 4) == "MTrk") {
            TrackReader reader(data + pos + 8, length, data + size);
            if (!reader.read(ticks, tempos, limits.maxEvents, running)) {
                r.events = qint64(ticks.size()) + 1;
                r.verdict = MidiVerdict::TooManyEvents;
                return r;
            }
            ++track;
        }
        pos += 8 + length;
    }
    r.events = qint64(ticks.size());

    // Time runs through the tempo changes of every track, at 120 beats a
    // minute until the first.
    std::sort(ticks.begin(), ticks.end());
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const Tempo& a, const Tempo& b) { return a.tick < b.tick; });
    std::vector<double> ms(ticks.size());
    size_t nextTempo = 0;
    double usPerTick = 500000.0 / division;
    qint64 lastTick = 0;
    double now = 0;
    for (size_t i = 0; i < ticks.size(); ++i) {
        while (nextTempo < tempos.size() && tempos[nextTempo].tick <= ticks[i]) {
            now += double(tempos[nextTempo].tick - lastTick) * usPerTick / 1000.0;
            lastTick = tempos[nextTempo].tick;
            usPerTick = double(tempos[nextTempo].usPerQuarter) / division;
            ++nextTempo;
        }
        now += double(ticks[i] - lastTick) * usPerTick / 1000.0;
        lastTick = ticks[i];
        if (now > double(limits.maxLengthMs)) {
            r.verdict = MidiVerdict::TooLong;
            r.lengthMs = qint64(now);
            return r;
        }
        ms[i] = now;
    }
    r.lengthMs = ms.empty() ? 0 : qint64(ms.back());

    // The player takes every event that is due at once, so a crowd of them
    // within a few milliseconds is one step that nothing can interrupt.
    size_t inSecond = 0;
    size_t inInstant = 0;
    for (size_t i = 0; i < ms.size(); ++i) {
        while (ms[i] - ms[inInstant] >= double(kInstantMs))
            ++inInstant;
        if (qint64(i - inInstant + 1) > limits.maxEventsAtOnce) {
            r.verdict = MidiVerdict::TooDenseInstant;
            return r;
        }
        while (ms[i] - ms[inSecond] >= 1000.0)
            ++inSecond;
        if (qint64(i - inSecond + 1) > limits.maxEventsPerSecond) {
            r.verdict = MidiVerdict::TooDense;
            return r;
        }
    }
    r.verdict = MidiVerdict::Playable;
    return r;
}

} // namespace velodna
