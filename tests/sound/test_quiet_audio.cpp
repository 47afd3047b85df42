// Looking for a sound device prints nothing of the drivers' own: on a
// machine without a sound card the only line is the program's one sentence
// saying sounds will not be heard.
#include "sound/SdlAudioDevice.h"

#include <QFile>
#include <QTemporaryDir>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace velodna;

namespace {

// Everything written to file descriptor 2 while it lives.
class StderrCapture {
  public:
    explicit StderrCapture(const QString& path)
    {
        std::fflush(stderr);
        saved_ = dup(2);
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        ::close(fd);
    }
    ~StderrCapture() { restore(); }
    void restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

  private:
    int saved_ = -1;
};

TEST(QuietAudio, ProbingAlsaPrintsOnlyThePlainOutcome)
{
    // ALSA is what prints a line per missing card; ask for it explicitly so
    // the test does not depend on which sound servers the machine runs.
    qputenv("SDL_AUDIODRIVER", "alsa");
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("stderr.txt"));
    StderrCapture capture(log);
    const bool open = sdlaudio::ensureOpen();
    const QString driver = QString::fromLatin1(SDL_GetCurrentAudioDriver());
    capture.restore();

    ASSERT_TRUE(open);
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLocal8Bit(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines)
        EXPECT_FALSE(line.startsWith(QLatin1String("ALSA lib"))) << qPrintable(line);
    if (driver == u"dummy") {
        ASSERT_EQ(lines.size(), 1) << qPrintable(lines.join(u'\n'));
        EXPECT_TRUE(lines[0].startsWith(QLatin1String("No sound device could be opened")))
            << qPrintable(lines[0]);
    } else {
        EXPECT_TRUE(lines.isEmpty()) << qPrintable(lines.join(u'\n'));
    }
}

} // namespace
