/*
 * Feeds picture files to the loader and checks the outcome, the error code and the image that come
 * back. The first helpers build file bytes in memory: some through the image library's own writer,
 * others by hand so that a header can declare a size no pixels back up. Most tests write such
 * bytes into a temporary folder and call loadPanelPicture, whose optional callback lets a test act
 * between the existence test and the opening. One test calls readPanelPicture on a device that
 * breaks off, since a disk file cannot be made to do so on demand. The last test checks the texts
 * built from the codes.
 */
#include "console/PanelPicture.h"

#include "common/FailureCode.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include "common/TestFiles.h"
#include "common/Unprivileged.h"
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velodna;

namespace {

using velodna::testing::solid;
using velodna::testing::writeFile;

// Saves through a memory buffer, so no disk is touched. A picture the writer cannot save leaves
// the array without a usable file.
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

void put32(QByteArray& b, quint32 v)
{
    char le[4];
    // Fixes the byte order whatever the host's is. The append needs its explicit length because
    // small values contain zero bytes.
    qToLittleEndian(v, le);
    b.append(le, 4);
}

// A file header and an info header that declare a 24-bit picture of w x h
// with no pixels behind them.
QByteArray bmpHeaderOnly(quint32 w, quint32 h)
{
    QByteArray b("BM");
    // The file length includes the absent pixels: 8 x 4 gives 54 + 96 = 150, and 20000 x 20000
    // gives 1,200,000,054, which still fits in 32 bits.
    put32(b, 54 + w * h * 3);
    put32(b, 0);
    // Pixels would start after the 14-byte file header and the 40-byte info header, hence 54.
    put32(b, 54);
    put32(b, 40);
    put32(b, w);
    put32(b, h);
    b.append("\x01\x00\x18\x00", 4); // one plane, 24 bits
    // Six zero fields complete the info header: 16 bytes precede them and 24 follow, which makes
    // the 40 declared above.
    for (int i = 0; i < 6; ++i)
        put32(b, 0);
    return b;
}

// A GIF screen of w x h (as 16-bit fields) with a 1 x 1 image on it.
QByteArray gif(quint16 w, quint16 h)
{
    QByteArray b("GIF89a");
    // GIF stores the low byte first: 20000 is 0x4E20, so 0x20 goes before 0x4E.
    b.append(char(w & 0xFF)).append(char(w >> 8)).append(char(h & 0xFF)).append(char(h >> 8));
    b.append("\x80\x00\x00\xff\xff\xff\x00\x00\x00", 9); // two-colour table
    b.append("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b", 16);
    return b;
}

// A small JPEG whose frame header claims w x h.
QByteArray jpegClaiming(quint16 w, quint16 h)
{
    QByteArray b = encoded(solid({8, 8}), "JPEG");
    // Finds the baseline frame marker. Without it the result is empty, and the case using it would
    // then fail, because an empty file is expected to give kInvalidPicture.
    const qsizetype sof = b.indexOf("\xff\xc0");
    if (sof < 0)
        return {};
    // Marker, segment length and precision take five bytes, so the height stands at 5 and 6 and
    // the width at 7 and 8, high byte first.
    b[sof + 5] = char(h >> 8);
    b[sof + 6] = char(h & 0xFF);
    b[sof + 7] = char(w >> 8);
    b[sof + 8] = char(w & 0xFF);
    return b;
}

// Hands out the first bytes of a good picture, then fails every read.
class FailingDevice final : public QIODevice {
  public:
    explicit FailingDevice(QByteArray head) : head_(std::move(head)) { open(QIODevice::ReadOnly); }
    // A sequential device has no size and cannot seek, so the reader learns of the failure only by
    // reading.
    bool isSequential() const override { return true; }

  protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // -1 reports a failed read; 0 would merely mean that no bytes came this time.
        if (head_.isEmpty())
            return -1;
        const qint64 n = std::min<qint64>(maxSize, head_.size());
        std::copy_n(head_.constData(), n, data);
        head_.remove(0, n);
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    QByteArray head_;
};

} // namespace

TEST(PanelPictureLoad, FilesByContent)
{
    const QByteArray bmp = encoded(solid({8, 4}), "BMP");
    const QByteArray jpeg = encoded(solid({690, 317}), "JPEG");
    struct Case {
        const char* name;
        QByteArray bytes;
        PictureOutcome outcome;
        int code;
        QSize size;
    };
    // The two header-only BMPs lack pixels alike, yet 8 x 4 is invalid and 20000 x 20000 is out of
    // memory: the declared size has to be judged before the pixels are asked for. A single side
    // over the limit is enough, even at a height of 1.
    const Case cases[] = {
        {"text file", "運賃表示器\r\n", PictureOutcome::Failed, kInvalidPicture, {}},
        {"empty file", QByteArray(), PictureOutcome::Failed, kInvalidPicture, {}},
        {"BMP cut inside its headers", bmp.left(30), PictureOutcome::Failed, kInvalidPicture, {}},
        {"JPEG cut before its first scan", jpeg.left(300), PictureOutcome::Failed, kInvalidPicture, {}},
        {"BMP headers that promise pixels", bmpHeaderOnly(8, 4), PictureOutcome::Failed, kInvalidPicture, {}},
        {"1x1 BMP", encoded(solid({1, 1}), "BMP"), PictureOutcome::Loaded, 0, {1, 1}},
        {"1x1 GIF", gif(1, 1), PictureOutcome::Loaded, 0, {1, 1}},
        {"panel-sized JPEG", jpeg, PictureOutcome::Loaded, 0, {690, 317}},
        {"BMP declaring 20000x20000", bmpHeaderOnly(20000, 20000), PictureOutcome::Failed, kOutOfMemory, {}},
        {"GIF screen of 20000x20000", gif(20000, 20000), PictureOutcome::Failed, kOutOfMemory, {}},
        {"JPEG claiming 20000x20000", jpegClaiming(20000, 20000), PictureOutcome::Failed, kOutOfMemory, {}},
        {"BMP one pixel wider than the limit",
         bmpHeaderOnly(kMaxPanelPictureSide + 1, 1),
         PictureOutcome::Failed,
         kOutOfMemory,
         {}},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One name with a neutral suffix serves each case, so the format can be told only from the
        // content.
        const QString path = dir.filePath(QStringLiteral("panel.img"));
        ASSERT_TRUE(writeFile(path, c.bytes));
        const PictureLoad r = loadPanelPicture(path);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.code, c.code);
        if (c.outcome == PictureOutcome::Loaded)
            EXPECT_EQ(r.image.size(), c.size);
        else
            EXPECT_TRUE(r.image.isNull());
    }
}

TEST(PanelPictureLoad, NothingToLoadIsNotAFailure)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.bmp")));
    for (const QString& path :
         {QString(), dir.filePath(QStringLiteral("gone.bmp")), dir.filePath(QStringLiteral("folder.bmp"))}) {
        SCOPED_TRACE(path.toStdString());
        // Stays false if the loader stops at the existence test. An empty path, an absent file and
        // a folder must all end there.
        bool opened = false;
        const PictureLoad r = loadPanelPicture(path, [&] { opened = true; });
        EXPECT_EQ(r.outcome, PictureOutcome::Missing);
        EXPECT_FALSE(opened);
    }
}

// The callback changes the disk once the file has been found, so the loader's open fails. A folder
// there from the start counts as Missing, but one that takes the file's place now is a failure
// with an access code.
TEST(PanelPictureLoad, FileChangedAfterTheExistenceTest)
{
    struct Case {
        const char* name;
        std::function<void(const QString& dir, const QString& file)> change;
        int code;
    };
    const Case cases[] = {
        {"file removed", [](const QString&, const QString& f) { QFile::remove(f); }, kFileNotFound},
        {"folder removed", [](const QString& d, const QString&) { QDir(d).removeRecursively(); },
         kPathNotFound},
        {"file replaced by a folder",
         [](const QString&, const QString& f) {
             // The file has to go first, since mkdir fails while the name is taken.
             QFile::remove(f);
             QDir().mkdir(f);
         },
         kPathFileAccessError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new root because its change destroys what was set up. The extra folder
        // level lets a case remove the folder and leave the root.
        QTemporaryDir root;
        const QString sub = root.filePath(QStringLiteral("panels"));
        const QString path = sub + QStringLiteral("/on1.bmp");
        ASSERT_TRUE(QDir().mkdir(sub));
        ASSERT_TRUE(writeFile(path, encoded(solid({2, 2}), "BMP")));
        const PictureLoad r = loadPanelPicture(path, [&] { c.change(sub, path); });
        EXPECT_EQ(r.outcome, PictureOutcome::Failed);
        EXPECT_EQ(r.code, c.code);
    }
}

TEST(PanelPictureLoad, FileAboveTheByteLimitIsNotRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.bmp"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The content starts as a valid BMP, so the length alone can be the reason for refusal.
    ASSERT_TRUE(f.write(encoded(solid({2, 2}), "BMP")) > 0);
    ASSERT_TRUE(f.resize(kMaxPanelPictureFileBytes + 1)); // sparse: costs no disk
    f.close();
    const PictureLoad r = loadPanelPicture(path);
    EXPECT_EQ(r.outcome, PictureOutcome::Failed);
    EXPECT_EQ(r.code, kOutOfMemory);
}

TEST(PanelPictureLoad, ReadErrorIsADeviceError)
{
    const QByteArray bmp = encoded(solid({16, 16}), "BMP");
    // 100 bytes cover the headers but not the pixels. A BMP that merely ended early would be
    // invalid content; here the read itself fails, and the code has to tell the two apart.
    FailingDevice device(bmp.left(100));
    const PictureLoad r = readPanelPicture(device);
    EXPECT_EQ(r.outcome, PictureOutcome::Failed);
    EXPECT_EQ(r.code, kDeviceIoError);
}

TEST(PanelPictureLoad, UnreadableFileIsAnAccessError)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("locked.bmp"));
    ASSERT_TRUE(writeFile(path, encoded(solid({2, 2}), "BMP")));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);
    // Permission bits do not hold back root, so the check is a callable for the helper instead of
    // expectations made on the spot.
    const auto load = [&] {
        const PictureLoad r = loadPanelPicture(path);
        return r.outcome == PictureOutcome::Failed && r.code == kPathFileAccessError;
    };
    velodna::testing::expectWithoutRoot(dir.path(), load);
}

TEST(PanelPictureMessage, CodeAndItsHint)
{
    // Each hint brings its own leading full-width space, so a code without a hint, such as 62 or
    // 0, ends the message with its number.
    const QString internal = QStringLiteral(
        "　内部的なエラーです。Zelvankoへ報告してください。エラー場所：frmCtl.Option4_Click()");
    const QString notFound = QStringLiteral("　画像ファイルが見つからないか、指定している場所が不正です。");
    const QString device = QStringLiteral("　デバイスエラーもしくは準備が出来ていません。");
    const struct {
        int code;
        QString hint;
    } cases[] = {
        {7, internal},
        {28, internal},
        {51, internal},
        {53, notFound},
        {75, notFound},
        {76, notFound},
        {57, device},
        {68, device},
        {481, QStringLiteral("　指定した画像の内容が不正です。この部分では扱えません。")},
        {62, QString()},
        {0, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(pictureFailureMessage(c.code),
                  QStringLiteral("エラーです。\r\n\r\nエラーコード：") + QString::number(c.code) + c.hint);
    }
    EXPECT_EQ(pictureFailureTitle(), QStringLiteral("エラー"));
}
