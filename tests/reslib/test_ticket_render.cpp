// Drawing one ticket: the golden image of a whole ticket, what its barcode
// carries (read back from the drawn bars by a decoder of our own), clipping,
// frames and lines on their exact pixels, and font fallback.
#include "reslib/TicketRender.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace velodna;

namespace {

TicketElement text(QRect box, const QString& templ, int px,
                   Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter, bool bold = false)
{
    TicketElement e;
    e.kind = TicketElementKind::Text;
    e.rect = box;
    e.text = templ;
    e.fontFamilies = {QStringLiteral("IPAGothic")};
    e.fontPixelSize = px;
    e.align = align;
    e.bold = bold;
    return e;
}

TicketElement frame(QRect box, int width)
{
    TicketElement e;
    e.kind = TicketElementKind::Frame;
    e.rect = box;
    e.penWidth = width;
    return e;
}

TicketElement line(QPoint a, QPoint b, int width)
{
    TicketElement e;
    e.kind = TicketElementKind::Line;
    e.rect = QRect(a, b);
    e.lineEnd = b;
    e.penWidth = width;
    return e;
}

TicketElement barcode(QRect box, int direction)
{
    TicketElement e;
    e.kind = TicketElementKind::Barcode;
    e.rect = box;
    e.direction = direction;
    return e;
}

TicketPluginInfo barcodeInfo(int method, int highestRoute, int firstStop, int lastStop)
{
    TicketPluginInfo info;
    info.previewWidth = 180;
    info.previewHeight = 240;
    info.printsDate = info.printsTime = info.printsRoute = info.printsStopName = 1;
    info.printsBarcode = 1;
    info.barcodeCount = 1;
    info.highestRoute = highestRoute;
    info.barcodeRouteMethod = method;
    info.firstStop = firstStop;
    info.lastStop = lastStop;
    info.companySwitching = 1;
    return info;
}

// A ticket as a bus would print it: title, big ticket number, stop, date and
// time, route and company, one barcode with its digits.
TicketPlugin sampleTicket()
{
    TicketPlugin t;
    t.info = barcodeInfo(2, 999, 1, 70);
    t.companies = {QStringLiteral("ヴェロドナ交通"), QStringLiteral("みなと観光バス")};
    t.elements = {
        frame(QRect(0, 0, 180, 240), 2),
        text(QRect(0, 6, 180, 28), QStringLiteral("整理券"), 24, Qt::AlignCenter, true),
        line(QPoint(10, 38), QPoint(169, 38), 1),
        text(QRect(10, 42, 160, 44), QStringLiteral("{ticket}"), 40, Qt::AlignCenter, true),
        text(QRect(10, 88, 160, 18), QStringLiteral("{stop}"), 16, Qt::AlignCenter),
        text(QRect(10, 108, 160, 16), QStringLiteral("{date} {time}"), 12, Qt::AlignCenter),
        text(QRect(10, 126, 160, 16), QStringLiteral("系統{route} {company}"), 12, Qt::AlignCenter),
        barcode(QRect(15, 148, 150, 50), 1),
        text(QRect(0, 208, 180, 24), QStringLiteral("降車の際は運賃と一緒にお入れください"), 9,
             Qt::AlignCenter),
    };
    return t;
}

TicketFields sampleFields()
{
    TicketFields f;
    f.stopName = QStringLiteral("市役所前");
    f.date = QStringLiteral("2026/04/01");
    f.time = QStringLiteral("09:05:00");
    f.route = 12;
    f.ticketNo = 5;
    f.row = 5;
    f.companyIndex = 0;
    return f;
}

QImage render(const TicketPlugin& t, const TicketFields& f, QSize size = {180, 240})
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::magenta); // drawTicket must cover it all with paper
    drawTicket(t, f, &img);
    return img;
}

bool inked(const QImage& img, int x, int y)
{
    return qGray(img.pixel(x, y)) < 128;
}

// Codabar by its wide/narrow pattern, bar space bar space bar space bar,
// 1 = wide, written out here so the test does not trust the encoder's table.
std::string decodeCodabarRow(const QImage& img, int y, int x0, int x1)
{
    static const std::map<std::string, char> patterns = {
        {"0000011", '0'}, {"0000110", '1'}, {"0001001", '2'}, {"1100000", '3'}, {"0010010", '4'},
        {"1000010", '5'}, {"0100001", '6'}, {"0100100", '7'}, {"0110000", '8'}, {"1001000", '9'},
        {"0011010", 'A'}, {"0101001", 'B'}, {"0001011", 'C'}, {"0001110", 'D'},
    };
    std::vector<int> runs;
    int x = x0;
    while (x <= x1 && !inked(img, x, y))
        ++x;
    while (x <= x1) {
        const bool dark = inked(img, x, y);
        int n = 0;
        while (x <= x1 && inked(img, x, y) == dark) {
            ++x;
            ++n;
        }
        runs.push_back(n);
    }
    if (runs.size() % 2 == 0)
        runs.pop_back(); // the light margin after the last bar
    if (runs.empty() || (runs.size() + 1) % 8 != 0)
        return "bad run count " + std::to_string(runs.size());
    const int narrow = *std::min_element(runs.begin(), runs.end());
    std::string out;
    for (size_t i = 0; i + 7 <= runs.size(); i += 8) {
        std::string bits;
        for (size_t k = 0; k < 7; ++k)
            bits += runs[i + k] * 2 > narrow * 3 ? '1' : '0';
        const auto it = patterns.find(bits);
        out += it == patterns.end() ? '?' : it->second;
    }
    return out;
}

QRect inkBounds(const QImage& img)
{
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255))
                r |= QRect(x, y, 1, 1);
    return r;
}

class TicketRenderTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        if (!QFontDatabase::families().contains(QStringLiteral("IPAGothic")))
            GTEST_SKIP() << "IPAGothic (fonts-ipafont-gothic) is not installed";
    }
};

// To regenerate after an intended change of the drawing: run this test with
// VELODNA_UPDATE_GOLDEN=1, look at the PNG, and commit it.
TEST_F(TicketRenderTest, GoldenTicket)
{
    const QString golden = QStringLiteral(VELODNA_SOURCE_DIR "/tests/reslib/golden/ticket.png");
    const QImage actual = render(sampleTicket(), sampleFields());
    if (qEnvironmentVariableIntValue("VELODNA_UPDATE_GOLDEN") == 1) {
        ASSERT_TRUE(actual.save(golden));
    }
    const QImage expected = QImage(golden).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(expected.isNull()) << golden.toStdString();
    ASSERT_EQ(expected.size(), actual.size());
    int differing = 0;
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
            differing += expected.pixel(x, y) != actual.pixel(x, y);
    if (differing)
        actual.save(QStringLiteral("ticket_actual.png"));
    EXPECT_EQ(differing, 0) << "see ticket_actual.png in the test's build folder";
}

TEST_F(TicketRenderTest, DrawnBarcodeReadsBackAsItsData)
{
    TicketPlugin t = sampleTicket();
    const TicketElement& bc = t.elements[7];
    const QImage img = render(t, sampleFields());
    const std::string want = ticketBarcodeData(t, bc, sampleFields()).toStdString();
    EXPECT_EQ(want, "A00121005B");
    // Rows at the top and bottom of the bars both read.
    for (int y : {bc.rect.top(), bc.rect.bottom() - kBarcodeDigitsStripHeight})
        EXPECT_EQ(decodeCodabarRow(img, y, bc.rect.left(), bc.rect.right()), want) << "row " << y;
    // Under the bars: the digits, not bars.
    const int digitsRow = bc.rect.bottom() - kBarcodeDigitsStripHeight / 2;
    EXPECT_NE(decodeCodabarRow(img, digitsRow, bc.rect.left(), bc.rect.right()), want);
    // A box too low for digits is bars all the way down.
    t.elements[7].rect.setHeight(kBarcodeDigitsMinBoxHeight - 1);
    const QImage low = render(t, sampleFields());
    EXPECT_EQ(decodeCodabarRow(low, t.elements[7].rect.bottom(), bc.rect.left(), bc.rect.right()), want);
}

TEST(TicketBarcodeData, FollowsTheRouteMethodAndItsRanges)
{
    struct Case {
        int method, highest, first, last;
        qint32 route;
        qint16 ticket;
        int direction;
        const char* want;
    };
    const Case cases[] = {
        // Sequential numbering: route in 3 digits, no direction.
        {1, 999, 1, 70, 12, 5, 1, "A012005B"},
        {1, 999, 1, 70, 999, 70, 0, "A999070B"},
        {1, 5000, 0, 999, 1000, 1, 0, ""}, // route does not fit 3 digits
        // Route plus direction: route in 4 digits, then 0 outbound / 1 inbound.
        {2, 999, 1, 70, 12, 5, 0, "A00120005B"},
        {0, 9999, 1, 70, 9999, 1, 1, "A99991001B"},
        {2, 99999, 1, 70, 10000, 1, 0, ""}, // route does not fit 4 digits
        {2, 999, 1, 70, 12, 5, 2, ""},      // no such direction
        // The route must be 1..highest and the ticket inside the stop range.
        {1, 50, 1, 70, 0, 5, 0, ""},
        {1, 50, 1, 70, 51, 5, 0, ""},
        {1, 50, 1, 70, -3, 5, 0, ""},
        {2, 50, 3, 40, 7, 2, 0, ""},
        {2, 50, 3, 40, 7, 41, 0, ""},
        {2, 50, 3, 40, 7, 3, 0, "A00070003B"},
        {2, 50, 3, 40, 7, 40, 0, "A00070040B"},
        {2, 50, -5, 2000, 7, -1, 0, ""},   // negative ticket numbers have no digits
        {2, 50, -5, 2000, 7, 1000, 0, ""}, // nor do four-digit ones
        {1, 0, 1, 70, 1, 1, 0, ""},        // a plug-in that recognises no route
    };
    for (const Case& c : cases) {
        TicketPlugin t;
        t.info = barcodeInfo(c.method, c.highest, c.first, c.last);
        TicketFields f;
        f.route = c.route;
        f.ticketNo = c.ticket;
        const QString got = ticketBarcodeData(t, barcode(QRect(0, 0, 100, 30), c.direction), f);
        EXPECT_EQ(got.toStdString(), c.want)
            << "method " << c.method << " route " << c.route << " ticket " << c.ticket;
    }
}

TEST_F(TicketRenderTest, BarcodeWithoutDataOrRefusedDrawsNothing)
{
    // Route outside the plug-in's range: the box keeps the paper.
    TicketPlugin t;
    t.info = barcodeInfo(1, 10, 1, 70);
    t.elements = {barcode(QRect(10, 10, 120, 40), 0)};
    TicketFields f = sampleFields();
    f.route = 11;
    EXPECT_TRUE(inkBounds(render(t, f, {140, 60})).isNull());
    f.route = 10;
    const QRect drawn = inkBounds(render(t, f, {140, 60}));
    EXPECT_FALSE(drawn.isNull());
    EXPECT_TRUE(QRect(10, 10, 120, 40).contains(drawn));

    // Data the encoder refuses paints nothing and says so.
    QImage img(140, 60, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    EXPECT_FALSE(drawCodabar(p, QRect(10, 10, 120, 40), QStringLiteral("A12X4B"), Qt::black));
    EXPECT_FALSE(drawCodabar(p, QRect(10, 10, 120, 40), QStringLiteral("1234"), Qt::black));
    EXPECT_FALSE(drawCodabar(p, QRect(10, 10, 120, 40), QStringLiteral("A１２B"), Qt::black));
    EXPECT_FALSE(drawCodabar(p, QRect(10, 10, 120, 40), QString(), Qt::black));
    // A box narrower than the symbol squeezes it in, never outside the box.
    EXPECT_TRUE(drawCodabar(p, QRect(10, 10, 30, 40), QStringLiteral("A012005B"), Qt::black));
    p.end();
    EXPECT_TRUE(QRect(10, 10, 30, 40).contains(inkBounds(img)));
}

TEST_F(TicketRenderTest, LongTextIsClippedToItsBoxAndKeepsItsBeginning)
{
    const QRect box(20, 10, 60, 20);
    for (Qt::Alignment align : {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight}) {
        TicketPlugin t;
        t.elements = {text(box, QStringLiteral("{stop}"), 16, align | Qt::AlignVCenter)};
        TicketFields f;
        f.stopName = QStringLiteral("県立総合医療センター前 北口 バスのりば");
        const QRect ink = inkBounds(render(t, f, {120, 40}));
        ASSERT_FALSE(ink.isNull()) << int(align);
        EXPECT_TRUE(box.contains(ink)) << int(align);
        EXPECT_LE(ink.left(), box.left() + 2) << "the first character is shown, align " << int(align);
        EXPECT_GE(ink.right(), box.right() - 2) << "the text runs to the box's edge, align " << int(align);
    }
}

TEST_F(TicketRenderTest, FramesLinesAndPaperOnTheirPixels)
{
    TicketPlugin t;
    t.paper = QColor(0xFF, 0xF8, 0xE0);
    t.elements = {frame(QRect(2, 2, 10, 8), 2), line(QPoint(15, 5), QPoint(24, 5), 3),
                  line(QPoint(27, 9), QPoint(27, 2), 1)};
    const QImage img = render(t, TicketFields(), {40, 30}); // larger than any element: all paper
    const QRect inner(4, 4, 6, 4);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const bool inFrame = QRect(2, 2, 10, 8).contains(x, y) && !inner.contains(x, y);
            const bool inLine = (x >= 15 && x <= 24 && y >= 4 && y <= 6) || (x == 27 && y >= 2 && y <= 9);
            const QRgb want = inFrame || inLine ? qRgb(0, 0, 0) : t.paper.rgb();
            EXPECT_EQ(img.pixel(x, y), want) << x << "," << y;
        }
}

TEST_F(TicketRenderTest, UnknownFontFamilyFallsBack)
{
    TicketPlugin named;
    named.elements = {text(QRect(0, 0, 120, 30), QStringLiteral("整理券 12"), 20)};
    TicketPlugin fallback = named;
    fallback.elements[0].fontFamilies = {QStringLiteral("No Such Face Velodna"), QStringLiteral("IPAGothic")};
    EXPECT_EQ(render(fallback, {}, {120, 30}), render(named, {}, {120, 30}));
    // With no family that exists at all, the system's face still draws it.
    fallback.elements[0].fontFamilies = {QStringLiteral("No Such Face Velodna")};
    EXPECT_FALSE(inkBounds(render(fallback, {}, {120, 30})).isNull());
    fallback.elements[0].fontFamilies.clear();
    EXPECT_EQ(render(fallback, {}, {120, 30}), render(named, {}, {120, 30}));
}

TEST(TicketTemplate, ReplacesPlaceholdersInOnePass)
{
    const QStringList companies = {QStringLiteral("ヴェロドナ交通")};
    TicketFields f = sampleFields();
    f.stopName = QStringLiteral("{date}前");
    struct Case {
        const char16_t* templ;
        qint32 company;
        const char16_t* want;
    };
    const Case cases[] = {
        {u"{stop}|{date}|{time}", 0, u"{date}前|2026/04/01|09:05:00"},
        {u"系統{route} 券{ticket} 行{row}", 0, u"系統12 券5 行5"},
        {u"{company}様", 0, u"ヴェロドナ交通様"},
        {u"[{company}]", 1, u"[]"},
        {u"[{company}]", -1, u"[]"},
        {u"{unknown} {stop {ticket}}", 0, u"{unknown} {stop 5}"},
        {u"}{", 0, u"}{"},
    };
    for (const Case& c : cases) {
        f.companyIndex = c.company;
        EXPECT_EQ(expandTicketTemplate(QString::fromUtf16(c.templ), f, companies), QString::fromUtf16(c.want))
            << QString::fromUtf16(c.templ).toStdString();
    }
}

TEST(TicketTemplate, CutsEachValueToWhatThePlaceholderCountsFor)
{
    TicketFields f;
    f.stopName = QString(QStringLiteral("停")).repeated(100);
    f.date = QString(QStringLiteral("日")).repeated(40);
    f.time = QString(QStringLiteral("時")).repeated(40);
    const QString out = expandTicketTemplate(QStringLiteral("{stop}|{date}|{time}"), f, {});
    EXPECT_EQ(out, QString(QStringLiteral("停")).repeated(kTicketPlaceholderMaxChars) + u'|' +
                       QString(QStringLiteral("日")).repeated(kTicketDateTimeMaxChars) + u'|' +
                       QString(QStringLiteral("時")).repeated(kTicketDateTimeMaxChars));
    // A character outside the BMP that straddles the cut is left out whole.
    f.stopName = QString(u'a').repeated(kTicketPlaceholderMaxChars - 1) + QStringLiteral("😀");
    EXPECT_EQ(expandTicketTemplate(QStringLiteral("{stop}"), f, {}),
              QString(u'a').repeated(kTicketPlaceholderMaxChars - 1));
}

} // namespace
