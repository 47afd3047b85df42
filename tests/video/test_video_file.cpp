// Video files written through the encoder and read back with the probe: the
// streams' lengths, the pictures within the codec's loss, the sound where it
// was put, and nothing left behind by a cancel or a failure.
#include "common/AtomicFile.h"
#include "common/Unprivileged.h"
#include "video/MediaProbe.h"
#include "video/VideoEncoder.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <cerrno>
#include <cmath>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velodna {
namespace {

// The rates divide evenly: 48000 / 30 is 1600 samples for each picture, so 60 pictures take
// exactly 96000 samples and both streams end together.
constexpr int kFps = 30;
constexpr int kRate = 48000;
constexpr int kFrames = 60; // 2 s
// Both sides are even; an odd width is among the sizes refused further down.
const QSize kSize(320, 144);

// A picture that changes every frame: a gradient, a block sliding across
// and digits, the kind of edges the panel has.
QImage picture(int index)
{
    // Four bytes a pixel, as psnr() needs: it reads the lines as QRgb.
    QImage image(kSize, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, kSize.width(), kSize.height());
    g.setColorAt(0, QColor(20, 30, 60));
    // Red runs from 60 to 119 over the 60 pictures, well inside a byte. A much longer run would
    // leave the range QColor accepts.
    g.setColorAt(1, QColor(60 + index, 120, 40));
    p.fillRect(image.rect(), g);
    // Moves 4 pixels a picture. In picture 59 it covers 236 to 283, still inside the width of 320.
    p.fillRect(QRect(index * 4, 40, 48, 48), QColor(255, 160, 0));
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setPixelSize(28);
    p.setFont(font);
    p.drawText(QRect(0, 90, kSize.width(), 50), Qt::AlignCenter, QString::number(1000 + index * 7));
    return image;
}

// Silence for the first second, then a 440 Hz tone, the same on both sides.
float tone(qint64 sample)
{
    // The phase comes from the absolute sample number, so chunks of any size join without a jump.
    // The tone begins after whole cycles, where the sine is at zero, and so starts without a
    // click.
    return sample < kRate ? 0.0f : 0.5f * float(std::sin(2 * M_PI * 440.0 * double(sample) / kRate));
}

// Peak signal-to-noise ratio in decibels over red, green and blue; higher means closer. Both
// pictures must have the same size and 32-bit pixels.
double psnr(const QImage& a, const QImage& b)
{
    double squares = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            for (int shift : {0, 8, 16}) {
                // Shifts 0, 8 and 16 pick blue, green and red and leave alpha out. The bytes
                // become doubles before the subtraction, because an unsigned difference below zero
                // would wrap.
                const double d = double((pa[x] >> shift) & 0xff) - double((pb[x] >> shift) & 0xff);
                squares += d * d;
            }
    }
    const double mse = squares / (double(a.width()) * a.height() * 3);
    // Equal pictures would divide by zero, so they get a fixed high value. The 35 dB asked for
    // below is a mean square error of about 20.6, or some 4.5 levels a channel.
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Root mean square of all channels together between two times in seconds. The times are turned
// into samples with kRate, so the sound must have that rate.
double rms(const std::vector<float>& interleaved, int channels, double from, double to)
{
    // Cut to a whole sample before multiplying by the channels, so the range starts on a left
    // sample. For stereo, 0.05 to 0.95 s becomes values 4800 to 91200.
    const auto first = size_t(from * kRate) * size_t(channels);
    // Held to what was decoded; a range wholly past the end adds nothing up and gives 0.
    const auto last = std::min(interleaved.size(), size_t(to * kRate) * size_t(channels));
    double sum = 0;
    for (size_t i = first; i < last; ++i)
        sum += double(interleaved[i]) * interleaved[i];
    return last > first ? std::sqrt(sum / double(last - first)) : 0;
}

// Feeds frames [from, to) and their sound, the sound in chunks of uneven
// sizes that never line up with an encoder's frame; false on the first
// refusal.
bool feed(VideoSink& sink, int from, int to, qint64& samplesSent)
{
    static const qint64 chunks[] = {1, 700, 2999, 17, 1600, 4500};
    std::vector<float> buffer;
    int chunk = 0;
    for (int i = from; i < to; ++i) {
        if (!sink.addFrame(picture(i)))
            return false;
        // Worked out from the picture's number rather than added up, so rounding cannot build up
        // at rates that do not divide evenly. samplesSent belongs to the caller and counts from
        // the start of the file.
        const qint64 until = qint64(i + 1) * kRate / kFps;
        while (samplesSent < until) {
            // A chunk is cut at the picture's end, and the next one in the list follows. The first
            // picture gets 1, 700 and 899 samples, the second 17 and 1583, the third 1600.
            const qint64 n = std::min(chunks[chunk++ % std::size(chunks)], until - samplesSent);
            buffer.resize(size_t(n) * 2);
            for (qint64 s = 0; s < n; ++s)
                buffer[size_t(s) * 2] = buffer[size_t(s) * 2 + 1] = tone(samplesSent + s);
            if (!sink.addAudio(buffer.data(), n))
                return false;
            // Counted only once the sink has taken the chunk, so after a refusal the caller's
            // total holds just the accepted samples.
            samplesSent += n;
        }
    }
    return true;
}

// Hidden and system entries are included, so a temporary file with a leading dot or a dangling
// link cannot slip past the checks that nothing was left.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

VideoFormat formatFor(VideoCodec codec)
{
    VideoFormat f;
    f.size = kSize;
    f.fps = kFps;
    f.codec = codec;
    return f;
}

// One codec pair and what its file must show. The suffix names both the output file and the test
// instance; the two names are compared with the probe's answer.
struct CodecCase {
    VideoCodec codec;
    const char* suffix;
    const char* videoName;
    const char* audioName;
};

// Each test gets a new folder of its own, so a listing shows only what that test made.
class VideoFileTest : public ::testing::TestWithParam<CodecCase> {
  protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("run.") + GetParam().suffix); }
};

TEST_P(VideoFileTest, ReadsBackAsWritten)
{
    const CodecCase c = GetParam();
    QString error;
    auto sink = openVideoFile(path(), formatFor(c.codec), &error);
    ASSERT_TRUE(sink) << error.toStdString();
    qint64 samples = 0;
    ASSERT_TRUE(feed(*sink, 0, kFrames, samples)) << sink->error().toStdString();
    // Nothing under the target's name until the end.
    EXPECT_FALSE(QFile::exists(path()));
    ASSERT_TRUE(sink->finish()) << sink->error().toStdString();
    // The target stands alone: the temporary file used while writing must be gone once finish()
    // returns.
    EXPECT_EQ(entries(dir.path()), QStringList{QFileInfo(path()).fileName()});

    const auto info = probeMedia(path(), &error);
    ASSERT_TRUE(info) << error.toStdString();
    EXPECT_EQ(info->videoCodec, QString::fromLatin1(c.videoName));
    EXPECT_EQ(info->audioCodec, QString::fromLatin1(c.audioName));
    EXPECT_EQ(info->size, kSize);
    EXPECT_DOUBLE_EQ(info->fps, kFps);
    EXPECT_EQ(info->videoFrames, kFrames);
    // Looser than the picture count because padded sound can outlast the pictures: 1024 extra
    // samples are about 0.02 s.
    EXPECT_NEAR(info->durationSeconds, 2.0, 0.05);
    EXPECT_EQ(info->audioRate, kRate);
    EXPECT_EQ(info->audioChannels, 2);
    // The codecs' padding may round the end up to a whole sound frame.
    EXPECT_GE(info->audioSamples, samples);
    // AAC, for one, works in frames of 1024 samples: 96000 samples are 93.75 frames, so whole
    // frames end at 96256.
    EXPECT_LE(info->audioSamples, samples + 1024);

    for (int index : {0, 31, kFrames - 1}) {
        const QImage decoded = decodeVideoFrame(path(), index, &error);
        ASSERT_FALSE(decoded.isNull()) << error.toStdString();
        // The limit also catches a wrong picture. In a neighbour the shifted block alone changes
        // 384 pixels, with red off by 136 or more, which holds the result to about 31 dB.
        EXPECT_GE(psnr(decoded, picture(index)), 35.0) << "frame " << index;
    }
    // Indexes end at kFrames - 1. One past the end must give a null image, not the last picture
    // again.
    EXPECT_TRUE(decodeVideoFrame(path(), kFrames, &error).isNull());

    const auto audio = decodeAudio(path(), &error);
    ASSERT_TRUE(audio) << error.toStdString();
    // The windows keep 0.05 s away from the start, the end and the tone's onset at 1 s, where a
    // lossy codec smears the sound. A tone put in too early would run into this silent window.
    EXPECT_LT(rms(audio->samples, audio->channels, 0.05, 0.95), 0.002);
    // A sine of amplitude 0.5 has an RMS of 0.354.
    EXPECT_NEAR(rms(audio->samples, audio->channels, 1.05, 1.95), 0.354, 0.03);
}

TEST_P(VideoFileTest, CancelAndDroppingLeaveNothing)
{
    QString error;
    auto sink = openVideoFile(path(), formatFor(GetParam().codec), &error);
    ASSERT_TRUE(sink) << error.toStdString();
    qint64 samples = 0;
    ASSERT_TRUE(feed(*sink, 0, 10, samples));
    EXPECT_EQ(entries(dir.path()).size(), 1); // the temporary file
    // The temporary file must go during the call, while the sink still exists, and the sink must
    // then refuse both a new frame and a finish.
    sink->cancel();
    EXPECT_EQ(entries(dir.path()), QStringList());
    EXPECT_FALSE(sink->addFrame(picture(0)));
    EXPECT_FALSE(sink->finish());

    sink = openVideoFile(path(), formatFor(GetParam().codec), &error);
    ASSERT_TRUE(sink) << error.toStdString();
    samples = 0;
    ASSERT_TRUE(feed(*sink, 0, 10, samples));
    // Destroying a sink that was never finished must clean up just as a cancel does.
    sink.reset();
    EXPECT_EQ(entries(dir.path()), QStringList());
}

TEST_P(VideoFileTest, WrongPictureSizeFailsAndLeavesNothing)
{
    QString error;
    auto sink = openVideoFile(path(), formatFor(GetParam().codec), &error);
    ASSERT_TRUE(sink) << error.toStdString();
    qint64 samples = 0;
    ASSERT_TRUE(feed(*sink, 0, 5, samples));
    // The refused frame itself must end the export: the folder is looked at before any cancel,
    // finish or destruction could tidy it.
    EXPECT_FALSE(sink->addFrame(QImage(QSize(100, 100), QImage::Format_RGB32)));
    EXPECT_TRUE(sink->error().contains(QStringLiteral("100 × 100"))) << sink->error().toStdString();
    EXPECT_EQ(entries(dir.path()), QStringList());
    EXPECT_FALSE(sink->finish());
    EXPECT_EQ(entries(dir.path()), QStringList());
}

// The suffix becomes the last part of the test's name, as in ReadsBackAsWritten/webm. GoogleTest
// wants these names unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Codecs, VideoFileTest,
                         ::testing::Values(CodecCase{VideoCodec::H264Aac, "mp4", "h264", "aac"},
                                           CodecCase{VideoCodec::Vp9Opus, "webm", "vp9", "opus"}),
                         [](const auto& info) { return std::string(info.param.suffix); });

TEST(VideoFileOpen, RefusesWhatCannotBeWritten)
{
    QTemporaryDir dir;
    const QString locked = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkdir(locked));
    // Everyone may list and enter the folder but not write to it, so entries() can still look
    // inside as an ordinary user.
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                                  QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup));
    struct Case {
        const char* what;
        QString path;
        QSize size;
        QString says; // a part of the message
    } cases[] = {
        {"a path that is a folder", dir.path(), kSize, QStringLiteral("is a folder")},
        {"a missing folder", dir.filePath(QStringLiteral("none/run.mp4")), kSize,
         QStringLiteral("No such file or directory")},
        {"an odd size", dir.filePath(QStringLiteral("run.mp4")), QSize(321, 144),
         QStringLiteral("321 × 144")},
        {"no size", dir.filePath(QStringLiteral("run.mp4")), QSize(), QStringLiteral("cannot be encoded")},
    };
    for (const Case& c : cases) {
        // Both codecs get the same .mp4 paths: what is wrong here is the place or the size,
        // whatever the codec.
        for (VideoCodec codec : {VideoCodec::H264Aac, VideoCodec::Vp9Opus}) {
            VideoFormat f = formatFor(codec);
            f.size = c.size;
            QString error;
            EXPECT_FALSE(openVideoFile(c.path, f, &error)) << c.what;
            EXPECT_TRUE(error.startsWith(c.path + QStringLiteral(": ")))
                << c.what << ": " << error.toStdString();
            EXPECT_TRUE(error.contains(c.says)) << c.what << ": " << error.toStdString();
        }
    }
    // Only the folder made above may remain: no refusal may leave a file behind.
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("locked")});

    // Root writes anywhere: the folder without write permission is tried as
    // an ordinary user.
    testing::expectWithoutRoot(dir.path(), [&] {
        QString error;
        const QString target = locked + QStringLiteral("/run.mp4");
        const bool refused = !openVideoFile(target, formatFor(VideoCodec::H264Aac), &error);
        return refused && error.startsWith(target + QStringLiteral(": cannot write: ")) &&
               error.contains(QStringLiteral("Permission denied")) && entries(locked).isEmpty();
    });
}

// What a killed export left for the same file goes; a link stays a link and
// the file it names gets the video.
TEST(VideoFileOpen, RemovesLeftoversAndFollowsLinks)
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.mp4"));
    const QString link = dir.filePath(QStringLiteral("run.mp4"));
    // The link's target is relative and does not exist yet, so the writer has to resolve a
    // dangling link against the link's own folder.
    ASSERT_TRUE(QFile::link(QStringLiteral("real.mp4"), link));
    // Gives a process number that no longer belongs to a running process. The wait is needed
    // because an ended child keeps its number until it is reaped, and _exit() keeps the child out
    // of the parent's exit handlers.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    // Named after the real file, not the link, so it is found only if the link is resolved before
    // leftovers are looked for.
    const QString leftover = temporaryNameFor(real, child, QStringLiteral("AbC123"));
    ASSERT_TRUE(QFile(leftover).open(QIODevice::WriteOnly));

    QString error;
    auto sink = openVideoFile(link, formatFor(VideoCodec::H264Aac), &error);
    ASSERT_TRUE(sink) << error.toStdString();
    qint64 samples = 0;
    ASSERT_TRUE(feed(*sink, 0, 3, samples) && sink->finish()) << sink->error().toStdString();
    EXPECT_EQ(entries(dir.path()), (QStringList{QStringLiteral("real.mp4"), QStringLiteral("run.mp4")}));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    const auto info = probeMedia(real, &error);
    ASSERT_TRUE(info) << error.toStdString();
    EXPECT_EQ(info->videoFrames, 3);
}

// A really full file system: a small tmpfs in a mount namespace of this
// process's own, filled up but for a little room, so the file fails part way.
TEST(VideoFileFull, DiskFullMidwayLeavesNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    if (::unshare(CLONE_NEWNS) != 0)
        GTEST_SKIP() << "no mount namespace here: " << std::strerror(errno);
    // Mounts are often shared between namespaces. Without making them private first, the tmpfs
    // below could appear outside this process as well.
    ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
    QTemporaryDir dir;
    const QByteArray disk = QFile::encodeName(dir.path());
    if (::mount("tmpfs", disk.constData(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
    // Declared after the temporary folder and so destroyed before it: the file system is unmounted
    // first, and then the bare folder can be removed. It also covers an early return from a failed
    // assertion.
    struct Unmount {
        QByteArray at;
        ~Unmount() { ::umount(at.constData()); }
    } unmount{disk};

    // All but 16 KiB taken: the file's first bytes fit, the rest do not.
    constexpr qint64 kFiller = 1024 * 1024 - 16 * 1024;
    {
        // The inner block closes the file, so its bytes are on the disk before an encoder starts.
        QFile filler(dir.filePath(QStringLiteral("filler")));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        ASSERT_EQ(filler.write(QByteArray(kFiller, '\0')), kFiller);
    }
    // The second codec meets the same 16 KiB of room only because the first has left nothing
    // behind.
    for (VideoCodec codec : {VideoCodec::H264Aac, VideoCodec::Vp9Opus}) {
        const QString target = dir.filePath(QStringLiteral("run.") + videoFileSuffix(codec));
        QString error;
        auto sink = openVideoFile(target, formatFor(codec), &error);
        ASSERT_TRUE(sink) << error.toStdString();
        qint64 samples = 0;
        const bool fed = feed(*sink, 0, kFrames, samples);
        // Buffering decides whether the full disk shows up while feeding or at the finish, so
        // either may fail. finish() is not called after a refused feed.
        const bool finished = fed && sink->finish();
        EXPECT_FALSE(finished);
        EXPECT_TRUE(sink->error().startsWith(target + QStringLiteral(": cannot write: ")))
            << sink->error().toStdString();
        EXPECT_TRUE(sink->error().contains(QStringLiteral("No space left on device")))
            << sink->error().toStdString();
        EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("filler")});
    }
}

} // namespace
} // namespace velodna
