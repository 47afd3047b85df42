#pragma once
// Real audio in tests: SDL's disk driver writes the mixed output to a file
// that the test then reads back.
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

namespace disk_capture {

inline QTemporaryDir& captureDir()
{
    static QTemporaryDir dir;
    return dir;
}

inline QString capturePath() { return captureDir().filePath(QStringLiteral("mixed.raw")); }

// CTest asks for the silent driver; these tests need the one that records.
// The device opens on first use, so calling this before main() is early
// enough. One 256-frame buffer per 6 ms keeps the driver at about real time.
inline bool useDiskDriver()
{
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(capturePath()));
    qputenv("SDL_DISKAUDIODELAY", "6");
    return true;
}

} // namespace disk_capture
