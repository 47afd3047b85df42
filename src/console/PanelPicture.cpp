#include "console/PanelPicture.h"

#include "common/FailureCode.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velodna {

namespace {

PictureLoad failed(int code)
{
    PictureLoad r;
    r.outcome = PictureOutcome::Failed;
    r.code = code;
    return r;
}

bool tooLarge(const QSize& s)
{
    return s.width() > kMaxPanelPictureSide || s.height() > kMaxPanelPictureSide;
}

// The size a BMP or GIF header declares. The decoder does not always tell:
// it refuses some oversized BMP headers as if they were damaged, and for a
// GIF it gives the first frame's size although it draws on the whole
// screen the header declares.
QSize declaredHeaderSize(const QByteArray& b)
{
    const auto* p = reinterpret_cast<const uchar*>(b.constData());
    if (b.startsWith("BM") && b.size() >= 26) {
        if (qFromLittleEndian<quint32>(p + 14) == 12) // the old core header: 16-bit fields
            return QSize(qFromLittleEndian<quint16>(p + 18), qFromLittleEndian<quint16>(p + 20));
        // Negative heights mean top-down rows; keep the magnitudes in 64 bits.
        const qint64 w = qFromLittleEndian<qint32>(p + 18);
        const qint64 h = qFromLittleEndian<qint32>(p + 22);
        const auto side = [](qint64 v) { return int(std::min<qint64>(v < 0 ? -v : v, INT_MAX)); };
        return QSize(side(w), side(h));
    }
    if (b.startsWith("GIF8") && b.size() >= 10)
        return QSize(qFromLittleEndian<quint16>(p + 6), qFromLittleEndian<quint16>(p + 8));
    return QSize();
}

// The decoder's allocation limit is process-wide; it is ours only for the
// length of one decode.
class AllocationLimitScope {
  public:
    explicit AllocationLimitScope(int mb) : saved_(QImageReader::allocationLimit())
    {
        QImageReader::setAllocationLimit(mb);
    }
    ~AllocationLimitScope() { QImageReader::setAllocationLimit(saved_); }
    AllocationLimitScope(const AllocationLimitScope&) = delete;
    AllocationLimitScope& operator=(const AllocationLimitScope&) = delete;

  private:
    int saved_;
};

} // namespace

bool panelPictureExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

PictureLoad loadPanelPicture(const QString& path, const BeforeOpenHook& beforeOpen)
{
    if (!panelPictureExists(path))
        return {};
    if (beforeOpen)
        beforeOpen();

    // O_NONBLOCK keeps a named pipe put in the file's place from hanging the
    // open.
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        // Gone since the existence test: with its folder, the path is gone too.
        if (err == ENOENT && !QFileInfo(QFileInfo(path).absolutePath()).isDir())
            return failed(kPathNotFound);
        return failed(failureCodeForErrno(err));
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return failed(kPathFileAccessError);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return failed(failureCodeForErrno(errno));
    if (!S_ISREG(st.st_mode))
        return failed(kPathFileAccessError);
    if (st.st_size > kMaxPanelPictureFileBytes)
        return failed(kOutOfMemory);
    return readPanelPicture(file);
}

PictureLoad readPanelPicture(QIODevice& device)
{
    QByteArray bytes;
    char chunk[64 * 1024];
    for (;;) {
        const qint64 n = device.read(chunk, sizeof chunk);
        if (n < 0)
            return failed(kDeviceIoError);
        if (n == 0)
            break;
        if (bytes.size() + n > kMaxPanelPictureFileBytes)
            return failed(kOutOfMemory); // the file grew past the limit while read
        bytes.append(chunk, n);
    }
    return decodePanelPicture(bytes);
}

PictureLoad decodePanelPicture(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!reader.canRead())
        return failed(kInvalidPicture);
    if (tooLarge(reader.size()) || tooLarge(declaredHeaderSize(bytes)))
        return failed(kOutOfMemory);

    QImage image;
    {
        const AllocationLimitScope limit(kPanelPictureAllocationLimitMb);
        image = reader.read();
    }
    if (image.isNull()) {
        // Only a failure to get at the bytes is more than a bad picture here;
        // the bytes are already in memory, so that is rare.
        return failed(reader.error() == QImageReader::DeviceError ? kDeviceIoError : kInvalidPicture);
    }
    if (tooLarge(image.size()))
        return failed(kOutOfMemory);
    PictureLoad r;
    r.outcome = PictureOutcome::Loaded;
    r.image = std::move(image);
    return r;
}

QString pictureFailureTitle()
{
    return QStringLiteral("エラー");
}

QString pictureFailureMessage(int code)
{
    return QStringLiteral("エラーです。\r\n\r\nエラーコード：") + QString::number(code) +
           pictureFailureText(code);
}

QString pictureFailureText(int code)
{
    switch (code) {
    case kOutOfMemory:
    case kOutOfStack:
    case kInternalError:
        return QStringLiteral(
            "　内部的なエラーです。Zelvankoへ報告してください。エラー場所：frmCtl.Option4_Click()");
    case kFileNotFound:
    case kPathFileAccessError:
    case kPathNotFound:
        return QStringLiteral("　画像ファイルが見つからないか、指定している場所が不正です。");
    case kDeviceIoError:
    case kDeviceUnavailable:
        return QStringLiteral("　デバイスエラーもしくは準備が出来ていません。");
    case kInvalidPicture:
        return QStringLiteral("　指定した画像の内容が不正です。この部分では扱えません。");
    default:
        return QString();
    }
}

} // namespace velodna
