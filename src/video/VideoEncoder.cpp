/*
 * Encodes pictures and sound into an MP4 or WebM file that takes its final name only once it is
 * complete. The caller's thread converts pictures to YUV and sound to the encoder's sample format,
 * then queues the frames; one encoding thread takes them in order, encodes them and writes the
 * packets through the file callbacks. Opening must succeed before frames are added, and finishing
 * drains the queue, flushes both encoders, writes the trailer and renames the temporary file. A
 * failure on either thread reaches the caller as text, and the temporary file is then removed.
 */
#include "video/VideoEncoder.h"

#include "common/AtomicFile.h"
#include "common/Language.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace velodna {

namespace {

// Supplies tr() in the same "VideoFile" context the step names below are marked with, so that they
// can be stored untranslated and looked up when a failure is described.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(VideoFile)
};

// The steps a failure names.
const char* const kStartFile = QT_TRANSLATE_NOOP("VideoFile", "cannot start the file");
const char* const kStartVideo = QT_TRANSLATE_NOOP("VideoFile", "cannot start the video encoder");
const char* const kStartSound = QT_TRANSLATE_NOOP("VideoFile", "cannot start the sound encoder");
const char* const kEncodePicture = QT_TRANSLATE_NOOP("VideoFile", "cannot encode a picture");
const char* const kEncodeSound = QT_TRANSLATE_NOOP("VideoFile", "cannot encode sound");
const char* const kFinishFile = QT_TRANSLATE_NOOP("VideoFile", "cannot finish the file");
const char* const kWrite = QT_TRANSLATE_NOOP("VideoFile", "cannot write");

// FFmpeg's reason for err; a system error in the program's own words.
QString reasonOf(int err)
{
    // FFmpeg passes system errors as the negated errno, while its own codes are negative numbers
    // of far greater size. So -28 is looked up as system error 28, and AVERROR_EOF goes to
    // av_strerror.
    if (err < 0 && err > -4096)
        return systemErrorText(-err);
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, text, sizeof text);
    return QString::fromUtf8(text);
}

QByteArray randomPart()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray r(6, Qt::Uninitialized);
    // sizeof counts the string's closing zero, hence the minus one; bounded() leaves out its upper
    // limit, so the index stays within the letters and digits.
    for (char& c : r)
        c = alphabet[QRandomGenerator::global()->bounded(int(sizeof alphabet - 1))];
    return r;
}

// The folder whose entry must be synced after the rename: "a.mp4" gives ".", "/a.mp4" gives "/"
// and "/x/a.mp4" gives "/x".
QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// Speed first at a quality where the panel's digits and names stay sharp:
// the picture changes little from frame to frame, so a fast preset loses
// little. A key frame every few seconds keeps a player's seeking quick.
constexpr int kKeyFrameSeconds = 5;
constexpr int kAacBitRate = 160000;
constexpr int kOpusBitRate = 128000;
constexpr int kMaxSide = 8192;
constexpr int kIoBufferBytes = 1 << 16;
// Sound is converted in pieces of this many sample frames, whatever the size
// of the chunks it comes in.
constexpr int kConvertFrames = 4096;
// Pictures and pieces of sound waiting for the encoding thread; the caller
// waits when this many are queued, so memory stays bounded.
constexpr size_t kQueueDepth = 16;
constexpr unsigned kMaxEncoderThreads = 4;

// A non-null muxer_ marks a file that still takes input. Both finishing and discarding release it,
// and finished_ tells the two apart. Once the thread runs, error_ and the conversion state are
// used by the caller alone, while the queue and the fields after it are shared under mutex_.
class VideoFile final : public VideoSink {
  public:
    VideoFile(const QString& path, const VideoFormat& format) : path_(path), format_(format) {}
    // After a successful finish there is no descriptor and no temporary name left, so this removes
    // only a file that was not completed.
    ~VideoFile() override { discard(); }
    VideoFile(const VideoFile&) = delete;
    VideoFile& operator=(const VideoFile&) = delete;

    bool open();
    bool addFrame(const QImage& frame) override;
    bool addAudio(const float* interleaved, qint64 frames) override;
    bool finish() override;
    void cancel() override { discard(); }
    QString error() const override { return error_; }

  private:
    bool openFile();
    bool openVideo();
    bool openAudio();
    // Runs on the encoding thread, and on the caller's thread in finish() after that thread has
    // been joined; the two never overlap, so packet_ and the muxer need no lock. It returns text
    // instead of calling failed(), because discard() joins the thread and must not run on it.
    QString encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame, const char* step);
    bool encodeAudioFrames(bool last);
    // Takes ownership of the frame, also when it fails.
    bool post(AVFrame* frame, bool video);
    void work();
    void stopWorker(bool abandon);
    QString describe(const char* step, int err) const;
    bool failed(const char* step, int err);
    // Returns false in every case, so a caller can record the failure, clean up and return in one
    // statement.
    bool failedWith(const QString& text);
    void discard();
    void release();

    static int writeBytes(void* opaque, uint8_t* data, int size);
    static int64_t seekTo(void* opaque, int64_t offset, int whence);

    QString path_;
    VideoFormat format_;
    QByteArray target_;
    // Non-empty only while a file of this name is ours to remove; discard() relies on that.
    QByteArray temporary_;
    int fd_ = -1;
    std::atomic<int> ioErrno_ = 0; // set on the encoding thread
    bool finished_ = false;
    bool broken_ = false;
    QString error_;

    AVFormatContext* muxer_ = nullptr;
    AVIOContext* io_ = nullptr;
    AVCodecContext* video_ = nullptr;
    AVCodecContext* audio_ = nullptr;
    AVStream* videoStream_ = nullptr;
    AVStream* audioStream_ = nullptr;
    SwsContext* scaler_ = nullptr;
    SwrContext* resampler_ = nullptr;
    AVAudioFifo* fifo_ = nullptr;
    AVFrame* source_ = nullptr;
    AVPacket* packet_ = nullptr;
    uint8_t** converted_ = nullptr;
    // Counts pictures in units of 1/fps second: at 25 frames a second, the picture with number 50
    // is shown at 2 seconds.
    qint64 videoPts_ = 0;
    // The last converted picture and the image it came from.
    AVFrame* lastPicture_ = nullptr;
    qint64 lastKey_ = 0;
    // Counts sample frames already cut into encoder frames; at 48000 Hz a value of 96000 stands
    // for 2 seconds.
    qint64 audioPts_ = 0;

    // The encoders and the file belong to the encoding thread from the end
    // of open() until it is stopped; the caller converts and queues.
    struct Queued {
        AVFrame* frame;
        bool video;
    };
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable space_;
    std::deque<Queued> queue_;
    // Together with abandon_ this decides how the thread ends: stopping_ alone lets it empty the
    // queue, while abandon_ makes it leave after the frame in hand. Both are set under mutex_, so
    // that the waiting thread cannot miss the change.
    bool stopping_ = false;
    bool abandon_ = false;
    QString workerError_;
};

int VideoFile::writeBytes(void* opaque, uint8_t* data, int size)
{
    auto* self = static_cast<VideoFile*>(opaque);
    int left = size;
    // write() may take fewer bytes than asked, so the rest is offered again until all of it is
    // gone. An interrupted call is simply repeated.
    while (left > 0) {
        const ssize_t n = ::write(self->fd_, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Keeps the system's own reason, since the error may surface later under the name of
            // an encoding step; describe() prefers this value.
            self->ioErrno_ = errno;
            return AVERROR(errno);
        }
        // A write that makes no progress is treated as an I/O error, as the loop would otherwise
        // spin for good.
        if (n == 0) {
            self->ioErrno_ = EIO;
            return AVERROR(EIO);
        }
        data += n;
        left -= int(n);
    }
    return size;
}

int64_t VideoFile::seekTo(void* opaque, int64_t offset, int whence)
{
    auto* self = static_cast<VideoFile*>(opaque);
    // In this mode FFmpeg asks for the file's size and expects the position to stay where it is.
    if (whence & AVSEEK_SIZE) {
        struct stat st {};
        return ::fstat(self->fd_, &st) == 0 ? int64_t(st.st_size) : AVERROR(errno);
    }
    // AVSEEK_FORCE is FFmpeg's own flag and has no meaning to lseek, so it is masked out and only
    // the plain origin remains. Seeking is needed because the MP4 muxer goes back to fill in
    // sizes.
    const off_t at = ::lseek(self->fd_, off_t(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : int64_t(at);
}

// The text is copied before discard() tears the state down. By the time this returns the thread is
// joined and the temporary file is gone.
bool VideoFile::failedWith(const QString& text)
{
    error_ = text;
    discard();
    return false;
}

QString VideoFile::describe(const char* step, int err) const
{
    // A write the system refused is the file's failure, whatever step met it.
    if (ioErrno_ != 0)
        return QStringLiteral("%1: %2: %3").arg(path_, Text::tr(kWrite), systemErrorText(ioErrno_));
    return QStringLiteral("%1: %2: %3").arg(path_, Text::tr(step), reasonOf(err));
}

bool VideoFile::failed(const char* step, int err)
{
    return failedWith(describe(step, err));
}

bool VideoFile::open()
{
    const QSize size = format_.size;
    if (size.width() <= 0 || size.height() <= 0 || size.width() > kMaxSide || size.height() > kMaxSide)
        return failedWith(Text::tr("%1: the picture size %2 × %3 cannot be encoded (1 to %4 pixels a side)")
                              .arg(path_)
                              .arg(size.width())
                              .arg(size.height())
                              .arg(kMaxSide));
    // YUV 4:2:0 stores one colour sample for each 2 × 2 block of pixels, so both sides must divide
    // by two.
    if (size.width() % 2 != 0 || size.height() % 2 != 0)
        return failedWith(Text::tr("%1: the picture size %2 × %3 is not of even numbers")
                              .arg(path_)
                              .arg(size.width())
                              .arg(size.height()));
    if (format_.fps < 1 || format_.fps > 240)
        return failedWith(
            Text::tr("%1: %2 frames a second cannot be encoded (1 to 240)").arg(path_).arg(format_.fps));
    if (format_.channels < 1 || format_.channels > 2)
        return failedWith(
            Text::tr("%1: %2 sound channels cannot be encoded (1 or 2)").arg(path_).arg(format_.channels));
    // The order matters: the video and sound streams are added to the muxer made by openFile(),
    // and openAudio() writes the header once both exist.
    if (!openFile() || !openVideo() || !openAudio())
        return false;
    // Started last, when the encoders and the header are ready, so setting up needs no lock.
    worker_ = std::thread([this] { work(); });
    return true;
}

bool VideoFile::openFile()
{
    if (auto wrong = refuseNonRegular(path_, PathUse::Write))
        return failedWith(wrong->text(Text::tr(kWrite)));
    // A link is followed, and the file it names is replaced.
    const auto target = prepareReplacement(path_);
    if (const auto* wrong = std::get_if<FileError>(&target))
        return failedWith(wrong->text(Text::tr(kWrite)));
    const QString& replaced = std::get<QString>(target);
    target_ = QFile::encodeName(replaced);
    // O_EXCL refuses a name that already exists, so nobody else's file is opened. Only that
    // refusal leads to another random name, up to 100 times; other errors end the attempt at once.
    for (int attempt = 0; fd_ < 0 && attempt < 100; ++attempt) {
        temporary_ =
            QFile::encodeName(temporaryNameFor(replaced, ::getpid(), QString::fromLatin1(randomPart())));
        fd_ = ::open(temporary_.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd_ < 0 && errno != EEXIST) {
            // errno is saved first because the calls after it may change it. The name is cleared
            // before failing, so discard() does not unlink a file that was not created here.
            const int err = errno;
            temporary_.clear();
            return failedWith(FileError{path_, systemErrorText(err), err}.text(Text::tr(kWrite)));
        }
    }
    if (fd_ < 0) {
        temporary_.clear();
        return failedWith(FileError{path_, systemErrorText(EEXIST), EEXIST}.text(Text::tr(kWrite)));
    }

    const bool mp4 = format_.codec == VideoCodec::H264Aac;
    int r = avformat_alloc_output_context2(&muxer_, nullptr, mp4 ? "mp4" : "webm", nullptr);
    if (r < 0 || !muxer_)
        return failed(kStartFile, r < 0 ? r : AVERROR(ENOMEM));
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
    if (!buffer)
        return failed(kStartFile, AVERROR(ENOMEM));
    // From here the buffer belongs to the I/O context, which may replace it with another;
    // release() therefore frees io_->buffer and not this pointer. The 1 makes the context
    // writable, and no read callback is given.
    io_ = avio_alloc_context(buffer, kIoBufferBytes, 1, this, nullptr, &VideoFile::writeBytes,
                             &VideoFile::seekTo);
    if (!io_) {
        av_free(buffer);
        return failed(kStartFile, AVERROR(ENOMEM));
    }
    muxer_->pb = io_;
    // Tells libavformat that the I/O context is the caller's, so that it does not close it.
    muxer_->flags |= AVFMT_FLAG_CUSTOM_IO;
    packet_ = av_packet_alloc();
    if (!packet_)
        return failed(kStartFile, AVERROR(ENOMEM));
    return true;
}

bool VideoFile::openVideo()
{
    const bool h264 = format_.codec == VideoCodec::H264Aac;
    const char* name = h264 ? "libx264" : "libvpx-vp9";
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec)
        return failedWith(Text::tr("%1: cannot start the video encoder: this system's FFmpeg has no %2")
                              .arg(path_, QString::fromLatin1(name)));
    video_ = avcodec_alloc_context3(codec);
    if (!video_)
        return failed(kStartVideo, AVERROR(ENOMEM));
    video_->width = format_.size.width();
    video_->height = format_.size.height();
    video_->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one picture, which lets videoPts_ simply count up. The key frame distance below
    // is in pictures too: 30 frames a second gives 150.
    video_->time_base = AVRational{1, format_.fps};
    video_->framerate = AVRational{format_.fps, 1};
    video_->gop_size = format_.fps * kKeyFrameSeconds;
    // A few threads at most: the picture is small, and more of them only
    // wait on each other and on the caller drawing the next frame, while
    // their lookahead holds more frames in memory.
    video_->thread_count = int(std::clamp(std::thread::hardware_concurrency(), 1u, kMaxEncoderThreads));
    // swscale turns RGB into limited-range BT.601 unless told otherwise; the
    // file says so, so a player turns it back the same way.
    video_->color_range = AVCOL_RANGE_MPEG;
    video_->colorspace = AVCOL_SPC_SMPTE170M;
    // These primaries and this transfer curve together describe sRGB, while the matrix above
    // describes the conversion to YUV.
    video_->color_primaries = AVCOL_PRI_BT709;
    video_->color_trc = AVCOL_TRC_IEC61966_2_1;
    // Containers of this kind keep the codec's headers once in the file header and not in the
    // packets. The flag only works if it is set before the encoder is opened.
    if (muxer_->oformat->flags & AVFMT_GLOBALHEADER)
        video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    AVDictionary* options = nullptr;
    if (h264) {
        av_dict_set(&options, "preset", "veryfast", 0);
        av_dict_set(&options, "crf", "20", 0);
    } else {
        // Constant quality (no bit rate), the real-time speed settings, and
        // rows encoded in parallel.
        video_->bit_rate = 0;
        av_dict_set(&options, "crf", "32", 0);
        av_dict_set(&options, "deadline", "realtime", 0);
        av_dict_set(&options, "cpu-used", "8", 0);
        av_dict_set(&options, "row-mt", "1", 0);
        av_dict_set(&options, "tile-columns", "2", 0);
        av_dict_set(&options, "lag-in-frames", "0", 0);
    }
    // Opening takes the options it knows out of the dictionary and leaves the others in it, so the
    // dictionary is freed on success and failure alike.
    const int r = avcodec_open2(video_, codec, &options);
    av_dict_free(&options);
    if (r < 0)
        return failed(kStartVideo, r);

    videoStream_ = avformat_new_stream(muxer_, nullptr);
    if (!videoStream_)
        return failed(kStartVideo, AVERROR(ENOMEM));
    // Only a wish: writing the header may choose another time base for the stream, which is why
    // encode() rescales each packet.
    videoStream_->time_base = video_->time_base;
    videoStream_->avg_frame_rate = video_->framerate;
    videoStream_->r_frame_rate = video_->framerate;
    if (const int p = avcodec_parameters_from_context(videoStream_->codecpar, video_); p < 0)
        return failed(kStartVideo, p);

    // The colour conversion runs on the caller's thread in one piece: split
    // over all processors for every frame, its slices cost more in waking
    // threads than they save, and they take processors from the encoder.
    // A picture that did not change is not converted again.
    scaler_ = sws_alloc_context();
    source_ = av_frame_alloc();
    if (!scaler_ || !source_)
        return failed(kStartVideo, AVERROR(ENOMEM));
    av_opt_set_int(scaler_, "srcw", video_->width, 0);
    av_opt_set_int(scaler_, "srch", video_->height, 0);
    av_opt_set_int(scaler_, "src_format", AV_PIX_FMT_BGRA, 0);
    av_opt_set_int(scaler_, "dstw", video_->width, 0);
    av_opt_set_int(scaler_, "dsth", video_->height, 0);
    av_opt_set_int(scaler_, "dst_format", AV_PIX_FMT_YUV420P, 0);
    av_opt_set_int(scaler_, "sws_flags", SWS_BICUBIC, 0);
    av_opt_set_int(scaler_, "threads", 1, 0);
    if (const int s = sws_init_context(scaler_, nullptr, nullptr); s < 0)
        return failed(kStartVideo, s);
    return true;
}

bool VideoFile::openAudio()
{
    const bool aac = format_.codec == VideoCodec::H264Aac;
    const char* name = aac ? "aac" : "libopus";
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec)
        return failedWith(Text::tr("%1: cannot start the sound encoder: this system's FFmpeg has no %2")
                              .arg(path_, QString::fromLatin1(name)));
    // A null list means the encoder states no limits; otherwise a zero ends it. Checking here
    // gives a message naming the rate instead of a general encoder failure.
    if (codec->supported_samplerates) {
        bool known = false;
        for (const int* rate = codec->supported_samplerates; *rate; ++rate)
            known = known || *rate == format_.audioRate;
        if (!known)
            return failedWith(
                Text::tr("%1: sound at %2 Hz cannot be encoded").arg(path_).arg(format_.audioRate));
    }
    audio_ = avcodec_alloc_context3(codec);
    if (!audio_)
        return failed(kStartSound, AVERROR(ENOMEM));
    // Both encoders take a float format: AAC planar, Opus interleaved.
    audio_->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    // Settles on the first float format in the encoder's list. Without one, the first listed
    // format chosen above stays and the resampler converts to it.
    for (const AVSampleFormat* f = codec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f)
        if (*f == AV_SAMPLE_FMT_FLT || *f == AV_SAMPLE_FMT_FLTP) {
            audio_->sample_fmt = *f;
            break;
        }
    audio_->sample_rate = format_.audioRate;
    av_channel_layout_default(&audio_->ch_layout, format_.channels);
    audio_->bit_rate = aac ? kAacBitRate : kOpusBitRate;
    audio_->time_base = AVRational{1, format_.audioRate};
    if (muxer_->oformat->flags & AVFMT_GLOBALHEADER)
        audio_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int r = avcodec_open2(audio_, codec, nullptr);
    if (r < 0)
        return failed(kStartSound, r);

    audioStream_ = avformat_new_stream(muxer_, nullptr);
    if (!audioStream_)
        return failed(kStartSound, AVERROR(ENOMEM));
    audioStream_->time_base = audio_->time_base;
    if ((r = avcodec_parameters_from_context(audioStream_->codecpar, audio_)) < 0)
        return failed(kStartSound, r);

    AVChannelLayout in{};
    av_channel_layout_default(&in, format_.channels);
    // Both sides have the same rate and channel count, so only the sample format or its layout
    // changes, and the converter returns as many frames as it was given.
    r = swr_alloc_set_opts2(&resampler_, &audio_->ch_layout, audio_->sample_fmt, audio_->sample_rate, &in,
                            AV_SAMPLE_FMT_FLT, format_.audioRate, 0, nullptr);
    av_channel_layout_uninit(&in);
    if (r < 0 || (r = swr_init(resampler_)) < 0)
        return failed(kStartSound, r);
    // A frame size of 0 means the encoder takes pieces of any length; 1024 is used then.
    // encodeAudioFrames() repeats this choice and must agree with it.
    const int frameSize = audio_->frame_size > 0 ? audio_->frame_size : 1024;
    fifo_ = av_audio_fifo_alloc(audio_->sample_fmt, format_.channels, frameSize * 2);
    if (!fifo_)
        return failed(kStartSound, AVERROR(ENOMEM));
    if ((r = av_samples_alloc_array_and_samples(&converted_, nullptr, format_.channels, kConvertFrames,
                                                audio_->sample_fmt, 0)) < 0)
        return failed(kStartSound, r);

    // Both streams must be complete by now, as the header describes them and none can be added
    // afterwards.
    if ((r = avformat_write_header(muxer_, nullptr)) < 0)
        return failed(kStartFile, r);
    return true;
}

// Empty, or what went wrong.
QString VideoFile::encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame, const char* step)
{
    // A null frame starts the flush: the loop then collects everything the encoder still holds
    // until it reports EOF. With a real frame it ends at EAGAIN, which may come before any packet
    // has appeared.
    int r = avcodec_send_frame(codec, frame);
    if (r < 0)
        return describe(step, r);
    for (;;) {
        r = avcodec_receive_packet(codec, packet_);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return {};
        if (r < 0)
            return describe(step, r);
        // Moves the times from the encoder's units to the stream's. At 25 frames a second in a
        // stream counted in milliseconds, picture 3 becomes 120.
        av_packet_rescale_ts(packet_, codec->time_base, stream->time_base);
        packet_->stream_index = stream->index;
        // The muxer takes over the packet's data and leaves packet_ blank for the next round. It
        // may hold packets back until it can order sound and pictures by time.
        if ((r = av_interleaved_write_frame(muxer_, packet_)) < 0)
            return describe(kWrite, r);
    }
}

void VideoFile::work()
{
    for (;;) {
        Queued next{};
        {
            std::unique_lock lock(mutex_);
            // Checking the condition under the lock covers a notification sent before the wait
            // began. With stopping_ set, the thread returns here only when the queue is empty,
            // unless it is to abandon the rest.
            ready_.wait(lock, [this] { return !queue_.empty() || stopping_; });
            if (abandon_ || queue_.empty())
                return;
            next = queue_.front();
            queue_.pop_front();
        }
        space_.notify_one();
        // Encoding runs outside the lock, so the caller can go on queuing while a slow frame is
        // worked on.
        const QString failure = next.video ? encode(video_, videoStream_, next.frame, kEncodePicture)
                                           : encode(audio_, audioStream_, next.frame, kEncodeSound);
        av_frame_free(&next.frame);
        // The thread stores the reason and ends itself. Waking the caller matters because the
        // queue may be full and nothing will empty it any more; the next post() reports the
        // failure.
        if (!failure.isEmpty()) {
            {
                std::lock_guard lock(mutex_);
                workerError_ = failure;
            }
            space_.notify_all();
            return;
        }
    }
}

bool VideoFile::post(AVFrame* frame, bool video)
{
    std::unique_lock lock(mutex_);
    // Waits at the depth limit, which slows the caller to the encoder's pace. An error also ends
    // the wait.
    space_.wait(lock, [this] { return queue_.size() < kQueueDepth || !workerError_.isEmpty(); });
    if (!workerError_.isEmpty()) {
        av_frame_free(&frame);
        const QString failure = workerError_;
        // The lock must be released first, since failedWith() leads to stopWorker(), which locks
        // the same mutex.
        lock.unlock();
        return failedWith(failure);
    }
    queue_.push_back({frame, video});
    lock.unlock();
    ready_.notify_one();
    return true;
}

// Without abandon, the thread encodes what is queued first.
void VideoFile::stopWorker(bool abandon)
{
    // Covers an open() that failed before the thread was started, and a second call after it was
    // joined; this lets discard() run more than once.
    if (!worker_.joinable())
        return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        abandon_ = abandon;
    }
    ready_.notify_all();
    worker_.join();
    // Frames are left over when the work was abandoned or the thread ended on an error. After the
    // join nobody else touches the queue, so no lock is taken.
    for (Queued& q : queue_)
        av_frame_free(&q.frame);
    queue_.clear();
}

bool VideoFile::addFrame(const QImage& frame)
{
    // After an earlier failure the first reason is kept; the general text is set only when there
    // is none, as after a cancel or a finish.
    if (!muxer_ || finished_) {
        if (error_.isEmpty())
            error_ = Text::tr("%1: the file is closed").arg(path_);
        return false;
    }
    if (frame.size() != format_.size)
        return failedWith(Text::tr("%1: a picture of %2 × %3 came for a video of %4 × %5")
                              .arg(path_)
                              .arg(frame.width())
                              .arg(frame.height())
                              .arg(format_.size.width())
                              .arg(format_.size.height()));
    // These three keep their pixels as 32-bit words, blue first in memory on
    // a little-endian machine; anything else is converted once here.
    const QImage::Format f = frame.format();
    const QImage rgb =
        f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied
            ? frame
            : frame.convertToFormat(QImage::Format_RGB32);
    // QImage changes this key when its pixels are modified, so an equal key means the same
    // picture. The key is taken from frame and not from rgb, because a format conversion makes a
    // new image with a new key.
    if (lastPicture_ && frame.cacheKey() == lastKey_) {
        // The encoders copy what they take, so the converted planes are shared.
        AVFrame* again = av_frame_clone(lastPicture_);
        if (!again)
            return failed(kEncodePicture, AVERROR(ENOMEM));
        // The clone shares the pixel planes by reference but has its own time stamp, so the stored
        // picture is not altered.
        again->pts = videoPts_++;
        return post(again, true);
    }
    AVFrame* picture = av_frame_alloc();
    if (!picture)
        return failed(kEncodePicture, AVERROR(ENOMEM));
    // The picture's pixels are lent to the conversion, not copied.
    source_->buf[0] = av_buffer_create(
        const_cast<uint8_t*>(rgb.constBits()), size_t(rgb.sizeInBytes()), [](void*, uint8_t*) {}, nullptr,
        AV_BUFFER_FLAG_READONLY);
    // The release callback above is empty because the QImage owns the pixels; rgb has to stay
    // alive until source_ is unreferenced.
    if (!source_->buf[0]) {
        av_frame_free(&picture);
        return failed(kEncodePicture, AVERROR(ENOMEM));
    }
    source_->data[0] = const_cast<uint8_t*>(rgb.constBits());
    source_->linesize[0] = int(rgb.bytesPerLine());
    source_->width = rgb.width();
    source_->height = rgb.height();
    source_->format = AV_PIX_FMT_BGRA;
    // The new picture has no buffers yet, so the scaler allocates them at the output size and
    // format set in openVideo().
    const int converted = sws_scale_frame(scaler_, picture, source_);
    av_frame_unref(source_);
    if (converted < 0) {
        av_frame_free(&picture);
        return failed(kEncodePicture, converted);
    }
    // Should the clone below fail, lastPicture_ stays null and the next picture is converted
    // afresh, whatever its key. The clone is made before post(), which gives the picture away.
    av_frame_free(&lastPicture_);
    lastPicture_ = av_frame_clone(picture);
    lastKey_ = frame.cacheKey();
    picture->pts = videoPts_++;
    return post(picture, true);
}

bool VideoFile::encodeAudioFrames(bool last)
{
    const int frameSize = audio_->frame_size > 0 ? audio_->frame_size : 1024;
    // Encoders of this kind want full frames, so a remainder waits in the queue for more sound.
    // With 960 per frame, 4096 waiting give four frames and leave 256; at the end, last sends
    // these as one short frame.
    while (av_audio_fifo_size(fifo_) >= frameSize || (last && av_audio_fifo_size(fifo_) > 0)) {
        const int n = std::min(frameSize, av_audio_fifo_size(fifo_));
        AVFrame* sound = av_frame_alloc();
        if (!sound)
            return failed(kEncodeSound, AVERROR(ENOMEM));
        sound->nb_samples = n;
        sound->format = audio_->sample_fmt;
        sound->sample_rate = audio_->sample_rate;
        int r = av_channel_layout_copy(&sound->ch_layout, &audio_->ch_layout);
        if (r >= 0)
            r = av_frame_get_buffer(sound, 0);
        if (r >= 0 && av_audio_fifo_read(fifo_, reinterpret_cast<void**>(sound->data), n) != n)
            r = AVERROR_BUG;
        if (r < 0) {
            av_frame_free(&sound);
            return failed(kEncodeSound, r);
        }
        sound->pts = audioPts_;
        // Advances by what was really read, so a short last frame is counted at its true length.
        audioPts_ += n;
        if (!post(sound, false))
            return false;
    }
    return true;
}

bool VideoFile::addAudio(const float* interleaved, qint64 frames)
{
    if (!muxer_ || finished_) {
        if (error_.isEmpty())
            error_ = Text::tr("%1: the file is closed").arg(path_);
        return false;
    }
    if (frames < 0 || (frames > 0 && !interleaved))
        return failedWith(Text::tr("%1: %2 sound frames cannot be taken").arg(path_).arg(frames));
    // A chunk is cut to fit the converted_ buffers: 10000 frames go through as 4096, 4096 and
    // 1808.
    while (frames > 0) {
        const int n = int(std::min<qint64>(frames, kConvertFrames));
        const auto* in = reinterpret_cast<const uint8_t*>(interleaved);
        const int out = swr_convert(resampler_, converted_, kConvertFrames, &in, n);
        if (out < 0)
            return failed(kEncodeSound, out);
        // The sample queue grows by itself when it is full, so a short count means that memory ran
        // out.
        if (av_audio_fifo_write(fifo_, reinterpret_cast<void**>(converted_), out) != out)
            return failed(kEncodeSound, AVERROR(ENOMEM));
        if (!encodeAudioFrames(false))
            return false;
        // The pointer moves in floats and the count in frames: 4096 stereo frames are 8192 floats.
        interleaved += qint64(n) * format_.channels;
        frames -= n;
    }
    return true;
}

bool VideoFile::finish()
{
    // Calling again after success changes nothing and reports success once more.
    if (finished_)
        return true;
    if (!muxer_) {
        if (error_.isEmpty())
            error_ = Text::tr("%1: the file is closed").arg(path_);
        return false;
    }
    // The last short piece of sound goes out as it is: both encoders mark
    // the padding, so the file's sound is as long as what came.
    if (!encodeAudioFrames(true))
        return false;
    // Lets the thread encode all that is queued, then joins it. From here on the encoders and the
    // muxer are the caller's, and workerError_ can be read without the lock.
    stopWorker(false);
    if (!workerError_.isEmpty())
        return failedWith(workerError_);
    // The null frames may be sent only after the last real ones, since an encoder takes no more
    // input once its flush has begun. The trailer comes after both, because it closes the file
    // over all packets.
    QString failure = encode(audio_, audioStream_, nullptr, kEncodeSound);
    if (failure.isEmpty())
        failure = encode(video_, videoStream_, nullptr, kEncodePicture);
    if (!failure.isEmpty())
        return failedWith(failure);
    if (const int r = av_write_trailer(muxer_); r < 0)
        return failed(kFinishFile, r);
    // Pushes what is still in the I/O buffer through writeBytes(). Write errors can stay in the
    // context without any call having returned them, hence the check that follows.
    avio_flush(io_);
    if (io_->error < 0)
        return failed(kWrite, io_->error);
    // The data goes to disk before the rename, so that after a crash the final name does not stand
    // for a file whose contents were still in memory.
    if (::fsync(fd_) != 0)
        return failed(kWrite, AVERROR(errno));
    const int fd = fd_;
    // Cleared before closing, so that discard() does not close the same number again if close()
    // reports an error.
    fd_ = -1;
    if (::close(fd) != 0)
        return failed(kWrite, AVERROR(errno));
    // The rename replaces an existing target in one step: a reader finds either the old file or
    // the finished new one.
    if (::rename(temporary_.constData(), target_.constData()) != 0)
        return failed(kWrite, AVERROR(errno));
    temporary_.clear();
    // Syncing the folder makes the rename itself last through a crash. The file is already
    // complete and in place, so a failure here is not reported.
    const int folder = ::open(folderOf(target_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
    finished_ = true;
    release();
    return true;
}

// Frees memory only and leaves the descriptor and the temporary file to the caller. The encoding
// thread must be stopped first, as it uses these objects. Pointers are reset, so a second call
// finds nothing to free.
void VideoFile::release()
{
    if (video_)
        avcodec_free_context(&video_);
    if (audio_)
        avcodec_free_context(&audio_);
    if (muxer_) {
        // Also frees the streams, but not the custom I/O context, which is freed next.
        avformat_free_context(muxer_);
        muxer_ = nullptr;
    }
    if (io_) {
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
    sws_freeContext(scaler_);
    scaler_ = nullptr;
    swr_free(&resampler_);
    if (fifo_) {
        av_audio_fifo_free(fifo_);
        fifo_ = nullptr;
    }
    av_frame_free(&source_);
    av_frame_free(&lastPicture_);
    av_packet_free(&packet_);
    if (converted_) {
        // The first entry points to one block that holds the samples of all channels; the array of
        // pointers is a separate allocation.
        av_freep(&converted_[0]);
        av_freep(&converted_);
    }
}

void VideoFile::discard()
{
    // Comes first, because the thread may be encoding or writing to the descriptor at this moment.
    // Queued frames are dropped, but the frame in hand is completed, so this can wait for that
    // long.
    stopWorker(true);
    release();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.isEmpty()) {
        ::unlink(temporary_.constData());
        temporary_.clear();
    }
}

} // namespace

std::unique_ptr<VideoSink> openVideoFile(const QString& path, const VideoFormat& format, QString* error)
{
    // Every failure comes back in error() with FFmpeg's reason; its own
    // lines would only break up the command line's progress line.
    av_log_set_level(AV_LOG_QUIET);
    auto file = std::make_unique<VideoFile>(path, format);
    // A failed open has already cleaned up after itself, and only its text is left to pass on.
    if (!file->open()) {
        if (error)
            *error = file->error();
        return nullptr;
    }
    return file;
}

QString videoFileSuffix(VideoCodec codec)
{
    // Must match the container that openFile() picks for the same codec.
    return codec == VideoCodec::H264Aac ? QStringLiteral("mp4") : QStringLiteral("webm");
}

} // namespace velodna
