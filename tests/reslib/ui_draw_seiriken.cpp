// The console's ticket call: CP932 arguments in, the plug-in file read once
// and followed when it changes, nothing drawn for a file that is not (or no
// longer) a plug-in.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "reslib/Cp932.h"
#include "reslib/TicketPlugin.h"
#include "reslib/ui/QVP4Res.h"

#include "common/TestFiles.h"

using namespace velodna;

namespace {

using velodna::testing::writeFile;

// The template goes between the quotes of the single text line as it stands and the rest is fixed,
// so two templates of equal byte length give files of equal size. The changed-time check further
// down relies on that.
QByteArray pluginText(const char* templ)
{
    return QByteArray("VELODNA-4SP 1\n"
                      "size 300 24\n"
                      "prints date=1 time=1 route=1 stop=1 barcode=0\n"
                      "barcodes count=0 highest-route=0 method=1 stops=0-0\n"
                      "companies switch=1\n"
                      "company \"ヴェロドナ交通\"\n"
                      "company \"みなと観光バス\"\n"
                      "text 0 0 300 24 \"") +
           templ + "\" font=\"IPAGothic\" size=12\n";
}

// Has the 300 by 24 pixels of the plug-in's size line. A result equal to this image means that no
// pixel was changed.
QImage blank()
{
    QImage img(300, 24, QImage::Format_RGB32);
    img.fill(Qt::magenta);
    return img;
}

// Each call draws on a fresh image, so when two calls with the same arguments differ, the cause is
// the file and not pixels left from before.
QImage drawSeiriken(const QString& path, const QString& stop = QStringLiteral("市役所前"))
{
    QImage img = blank();
    QV4_DrawSeiriken(path, &img, toCp932(stop), toCp932(QStringLiteral("2026/04/01")),
                     toCp932(QStringLiteral("09:05:00")), 12, 5, 7, 1);
    return img;
}

// What drawTicket itself draws for the same file and fields, given in Unicode.
QImage expected(const QString& path, const QString& stop = QStringLiteral("市役所前"))
{
    QImage img = blank();
    const TicketPluginRead read = readTicketPluginFile(path);
    // A file that is no plug-in gives the blank image here too, so equality with expected() proves
    // drawing only beside a check that the plug-in was read or the picture is not blank.
    const auto* plugin = std::get_if<TicketPlugin>(&read);
    if (!plugin)
        return img;
    // Must stay equal to the arguments in drawSeiriken, where 12, 5, 7 and 1 are route, ticket
    // number, row and company index.
    TicketFields f;
    f.stopName = stop;
    f.date = QStringLiteral("2026/04/01");
    f.time = QStringLiteral("09:05:00");
    f.route = 12;
    f.ticketNo = 5;
    f.row = 7;
    f.companyIndex = 1;
    drawTicket(*plugin, f, &img);
    return img;
}

TEST(DrawSeiriken, DecodesItsArgumentsAndDrawsTheTicket)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.4SP");
    ASSERT_TRUE(writeFile(path, pluginText("{stop}|{date}|{time}|{route}|{ticket}|{row}|{company}")));
    ASSERT_TRUE(std::holds_alternative<TicketPlugin>(readTicketPluginFile(path)));
    // 髙 and ～ can be written in CP932 but not in strict Shift_JIS, so a mix-up of the two would
    // show in the picture.
    const QImage drawn = drawSeiriken(path, QStringLiteral("髙島屋前～駅"));
    EXPECT_NE(drawn, blank());
    EXPECT_EQ(drawn, expected(path, QStringLiteral("髙島屋前～駅")));
}

TEST(DrawSeiriken, DrawsNothingWithoutAPlugin)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeFile(dir.filePath("bad.4SP"), "VELODNA-4SP 99\n"));
    ASSERT_TRUE(writeFile(dir.filePath("empty.4SP"), ""));
    QDir(dir.path()).mkdir("folder.4SP");
    for (const QString& path : {QString(), dir.filePath("missing.4SP"), dir.filePath("bad.4SP"),
                                dir.filePath("empty.4SP"), dir.filePath("folder.4SP")})
        EXPECT_EQ(drawSeiriken(path), blank()) << path.toStdString();
    ASSERT_TRUE(writeFile(dir.filePath("good.4SP"), pluginText("{stop}")));
    QV4_DrawSeiriken(dir.filePath("good.4SP"), nullptr, {}, {}, {}, 0, 0, 0, -1); // no device: no crash
}

TEST(DrawSeiriken, FollowsTheFileWhenItChangesOrGoes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.4SP");
    ASSERT_TRUE(writeFile(path, pluginText("{stop}")));
    const QImage first = drawSeiriken(path);
    EXPECT_NE(first, blank());
    EXPECT_EQ(drawSeiriken(path), first);

    // Same size, newer time: read again.
    ASSERT_TRUE(writeFile(path, pluginText("{date}")));
    QFile f(path);
    // ReadWrite keeps the contents, where WriteOnly alone would truncate them; setFileTime needs
    // the file open.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // {stop} and {date} are both six bytes, so the size cannot give the change away, and two quick
    // writes may share a time stamp. Five seconds ahead makes the times differ.
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    f.close();
    EXPECT_EQ(drawSeiriken(path), expected(path));
    EXPECT_NE(drawSeiriken(path), first);

    // Other size: read again; removed: nothing; back: drawn again.
    ASSERT_TRUE(writeFile(path, pluginText("{stop} {company}")));
    EXPECT_EQ(drawSeiriken(path), expected(path));
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(drawSeiriken(path), blank());
    ASSERT_TRUE(writeFile(path, pluginText("{stop}")));
    EXPECT_EQ(drawSeiriken(path), first);

    // Broken in place: nothing, until it is mended.
    ASSERT_TRUE(writeFile(path, "VELODNA-4SP 1\nsize 0 0\n"));
    EXPECT_EQ(drawSeiriken(path), blank());
    ASSERT_TRUE(writeFile(path, pluginText("{stop}")));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Ten seconds ahead, so this stamp is also later than the one set five seconds ahead above.
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(10), QFileDevice::FileModificationTime));
    f.close();
    EXPECT_EQ(drawSeiriken(path), first);
}

} // namespace
