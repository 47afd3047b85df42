// The voice settings file: written whole and atomically, read back by the
// same reader, and a failed write keeps the old file.
#include "common/AtomicFile.h"
#include "sound/VoiceSettings.h"

#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <gtest/gtest.h>

using namespace velodna;

namespace {
// Checks that saved voice settings load back equal, and that a save whose write fails returns
// false and leaves the file's bytes unchanged. Both tests use voice.ini in a temporary folder of
// their own. The helper here reads raw bytes and gives an empty array when the file can't be
// opened.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST(VoiceSettingsFile, RoundTripsAwkwardVoicePaths)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("voice.ini"));
    for (const QString& voice : {QStringLiteral("/home/a b/声, \"女性\"\\mei.htsvoice"), QStringLiteral(" lead"),
                                 QString()}) {
        SCOPED_TRACE(voice.toStdString());
        VoiceSettings s;
        s.voicePath = voice;
        s.speed = 0.85;
        s.pitch = -3.5;
        s.volumeDb = 6;
        ASSERT_TRUE(saveVoiceSettings(path, s));
        const VoiceSettings back = loadVoiceSettings(path);
        EXPECT_EQ(back.voicePath, voice);
        // 0.85 has no exact binary form, so this equality holds only if the file keeps enough
        // digits to restore the same double.
        EXPECT_EQ(back.speed, 0.85);
        EXPECT_EQ(back.pitch, -3.5);
        EXPECT_EQ(back.volumeDb, 6.0);
    }
}

TEST(VoiceSettingsFile, FullDiskKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("voice.ini"));
    VoiceSettings s;
    s.pitch = 2;
    ASSERT_TRUE(saveVoiceSettings(path, s));
    const QByteArray before = contents(path);

    FileSystemCalls calls;
    calls.write = [](int, const void*, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    // Installed after the first save, which needs a working write to produce the old file.
    const ScopedFileSystemCalls full(calls);
    s.pitch = 5;
    EXPECT_FALSE(saveVoiceSettings(path, s));
    EXPECT_EQ(contents(path), before);
}
