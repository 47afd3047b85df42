/*
 * Opens a media file through FFmpeg, decodes one chosen stream to its end or until told to stop,
 * and turns the frames into counts, a picture or float samples. StreamReader owns the FFmpeg
 * objects and runs the read, send and receive loop; the public functions differ in the callback
 * they hand to decode. Each reader must have opened successfully before its stream, codec or
 * decode is used. Probing reads the file twice, with one reader for the pictures and another for
 * the sound.
 */
#include "video/MediaProbe.h"

#include <QFile>

#include <functional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace velodna {

namespace {

QString reasonOf(int err)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, text, sizeof text);
    return QString::fromUtf8(text);
}

// One stream of a file and its decoder.
class StreamReader {
  public:
    // These four calls accept null pointers, so a reader whose open stopped halfway is released
    // the same way as a complete one.
    ~StreamReader()
    {
        avcodec_free_context(&codec_);
        avformat_close_input(&file_);
        av_packet_free(&packet_);
        av_frame_free(&frame_);
    }

    // False with error when the file or a stream of kind will not open;
    // missing is set when the file opened but has no such stream.
    bool open(const QString& path, AVMediaType kind, QString* error, bool* missing = nullptr)
    {
        av_log_set_level(AV_LOG_QUIET);
        auto fail = [&](const QString& step, int err) {
            if (error)
                *error = QStringLiteral("%1: %2: %3").arg(path, step, reasonOf(err));
            return false;
        };
        int r = avformat_open_input(&file_, QFile::encodeName(path).constData(), nullptr, nullptr);
        if (r < 0)
            return fail(QStringLiteral("cannot open"), r);
        if ((r = avformat_find_stream_info(file_, nullptr)) < 0)
            return fail(QStringLiteral("cannot read the streams"), r);
        const AVCodec* decoder = nullptr;
        index_ = av_find_best_stream(file_, kind, -1, -1, &decoder, 0);
        // The call returns either a stream index or a negative error code in the same number. A
        // sound stream without a usable decoder gives a different code from no stream at all, so
        // missing stays false for it.
        if (index_ < 0) {
            if (missing)
                *missing = index_ == AVERROR_STREAM_NOT_FOUND;
            return fail(QStringLiteral("no stream of that kind"), index_);
        }
        codec_ = avcodec_alloc_context3(decoder);
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
        if (!codec_ || !packet_ || !frame_)
            return fail(QStringLiteral("cannot decode"), AVERROR(ENOMEM));
        if ((r = avcodec_parameters_to_context(codec_, stream()->codecpar)) < 0 ||
            (r = avcodec_open2(codec_, decoder, nullptr)) < 0)
            return fail(QStringLiteral("cannot decode"), r);
        return true;
    }

    // Calls take with every decoded frame until it returns false.
    bool decode(const std::function<bool(const AVFrame&)>& take, QString* error, const QString& path)
    {
        bool more = true;
        // Takes out every frame the decoder has ready. EAGAIN means it wants another packet and
        // EOF that it is flushed; both count as success here. Emptying it after each packet leaves
        // room for the next send.
        auto drain = [&]() {
            for (;;) {
                const int r = avcodec_receive_frame(codec_, frame_);
                if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                    return 0;
                if (r < 0)
                    return r;
                more = take(*frame_);
                av_frame_unref(frame_);
                if (!more)
                    return 0;
            }
        };
        int r = 0;
        // The packet is unreferenced whether or not it belongs to the chosen stream, since the
        // next read reuses it. A callback that returns false clears more, which ends the loop with
        // r at 0 and so counts as success.
        while (more && (r = av_read_frame(file_, packet_)) >= 0) {
            if (packet_->stream_index == index_)
                r = avcodec_send_packet(codec_, packet_);
            av_packet_unref(packet_);
            if (r < 0 || (r = drain()) < 0)
                break;
        }
        // Decoders may hold frames back for reordering. A null packet at the end of the file makes
        // them give up these last frames, without which the counts would come out short. A caller
        // that stopped early skips this.
        if (r == AVERROR_EOF && more) {
            r = avcodec_send_packet(codec_, nullptr);
            if (r >= 0)
                r = drain();
        }
        if (r < 0 && r != AVERROR_EOF) {
            if (error)
                *error = QStringLiteral("%1: cannot decode: %2").arg(path, reasonOf(r));
            return false;
        }
        return true;
    }

    AVFormatContext* file() const { return file_; }
    AVStream* stream() const { return file_->streams[index_]; }
    AVCodecContext* codec() const { return codec_; }

  private:
    AVFormatContext* file_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    int index_ = -1;
};

QImage toImage(const AVFrame& frame)
{
    // Without accurate rounding the converter's fast path leaves the last
    // (width mod 8) columns of each row unwritten: black on the panel's 690.
    QImage image(frame.width, frame.height, QImage::Format_RGB32);
    SwsContext* scaler = sws_getContext(
        frame.width, frame.height, AVPixelFormat(frame.format), frame.width, frame.height, AV_PIX_FMT_BGRA,
        SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
    if (!scaler)
        return {};
    uint8_t* planes[1] = {image.bits()};
    // Rows are written at the image's own stride, since QImage may pad a row beyond its pixels.
    const int strides[1] = {int(image.bytesPerLine())};
    sws_scale(scaler, frame.data, frame.linesize, 0, frame.height, planes, strides);
    sws_freeContext(scaler);
    return image;
}

} // namespace

std::optional<MediaInfo> probeMedia(const QString& path, QString* error)
{
    StreamReader video;
    if (!video.open(path, AVMEDIA_TYPE_VIDEO, error))
        return std::nullopt;
    MediaInfo info;
    // The container's duration is counted in units of 1/AV_TIME_BASE second, so 2500000 gives 2.5.
    // An unknown duration leaves the field at 0.
    if (video.file()->duration != AV_NOPTS_VALUE)
        info.durationSeconds = double(video.file()->duration) / AV_TIME_BASE;
    info.videoCodec = QString::fromLatin1(avcodec_get_name(video.stream()->codecpar->codec_id));
    info.size = QSize(video.stream()->codecpar->width, video.stream()->codecpar->height);
    info.fps = av_q2d(video.stream()->avg_frame_rate);
    if (!video.decode(
            [&](const AVFrame&) {
                // Counted from decoded pictures, not taken from the container's own frame count.
                ++info.videoFrames;
                return true;
            },
            error, path))
        return std::nullopt;

    StreamReader audio;
    bool missing = false;
    QString audioError;
    if (!audio.open(path, AVMEDIA_TYPE_AUDIO, &audioError, &missing)) {
        // A file without sound is a valid answer, so the audio fields keep their defaults and the
        // caller's error is not touched. That is why open reports into audioError first; other
        // failures are passed on.
        if (missing)
            return info;
        if (error)
            *error = audioError;
        return std::nullopt;
    }
    info.audioCodec = QString::fromLatin1(avcodec_get_name(audio.stream()->codecpar->codec_id));
    info.audioRate = audio.stream()->codecpar->sample_rate;
    info.audioChannels = audio.stream()->codecpar->ch_layout.nb_channels;
    if (!audio.decode(
            [&](const AVFrame& f) {
                info.audioSamples += f.nb_samples;
                return true;
            },
            error, path))
        return std::nullopt;
    return info;
}

QImage decodeVideoFrame(const QString& path, qint64 index, QString* error)
{
    StreamReader video;
    if (index < 0 || !video.open(path, AVMEDIA_TYPE_VIDEO, error))
        return {};
    qint64 at = 0;
    QImage image;
    if (!video.decode(
            [&](const AVFrame& f) {
                // Counts up from the first picture without seeking, so the cost grows with index.
                // For index 2, pictures 0 and 1 are skipped, the third is converted and decoding
                // stops. Past the end the image stays null and no error is set.
                if (at++ < index)
                    return true;
                image = toImage(f);
                return false;
            },
            error, path))
        return {};
    return image;
}

std::optional<DecodedAudio> decodeAudio(const QString& path, QString* error)
{
    StreamReader audio;
    if (!audio.open(path, AVMEDIA_TYPE_AUDIO, error))
        return std::nullopt;
    AVCodecContext* codec = audio.codec();
    DecodedAudio out;
    out.rate = codec->sample_rate;
    out.channels = codec->ch_layout.nb_channels;
    SwrContext* convert = nullptr;
    // Input and output share rate and channel layout, so only the sample format changes, to
    // interleaved float. With no rate change the converter gives as many frames as it takes.
    int r = swr_alloc_set_opts2(&convert, &codec->ch_layout, AV_SAMPLE_FMT_FLT, codec->sample_rate,
                                &codec->ch_layout, codec->sample_fmt, codec->sample_rate, 0, nullptr);
    if (r < 0 || (r = swr_init(convert)) < 0) {
        swr_free(&convert);
        if (error)
            *error = QStringLiteral("%1: cannot convert the sound: %2").arg(path, reasonOf(r));
        return std::nullopt;
    }
    const bool ok = audio.decode(
        [&](const AVFrame& f) {
            const size_t at = out.samples.size();
            // Grows the vector by the whole frame and converts straight into the new tail. The
            // pointer is taken after the resize, which may move the storage. A stereo frame of
            // 1024 adds 2048 floats.
            out.samples.resize(at + size_t(f.nb_samples) * size_t(out.channels));
            auto* dest = reinterpret_cast<uint8_t*>(out.samples.data() + at);
            const int got = swr_convert(convert, &dest, f.nb_samples,
                                        const_cast<const uint8_t**>(f.extended_data), f.nb_samples);
            // Trims the tail to what was really converted; the lower bound of 0 keeps an error
            // code out of the size.
            out.samples.resize(at + size_t(std::max(got, 0)) * size_t(out.channels));
            return got >= 0;
        },
        error, path);
    swr_free(&convert);
    if (!ok)
        return std::nullopt;
    return out;
}

} // namespace velodna
