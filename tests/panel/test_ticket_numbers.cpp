// Ticket-number captions and label 1's face for each numbering style.
#include <gtest/gtest.h>

#include <array>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

#include "common/PanelCells.h"
#include "panel/PanelFaces.h"
#include "panel/TicketNumbers.h"

using namespace velodna;

namespace {

// Keeps what was written, as the labels would; nullopt means never touched.
struct RecordingLabels : TicketLabelWriter {
    std::optional<LabelFont> firstFont;
    // Indexed by label number, which starts at 1, so slot 0 stays unused.
    std::array<std::optional<QString>, kFareCellCount + 1> captions;
    // Label numbers in the order their captions were written, which shows repeats and gaps that
    // the captions array alone would hide.
    std::vector<int> order;
    // Labels start at 1, so the default 0 never matches and nothing fails.
    int failAtLabel = 0;
    // Chooses which exception the failing label throws: std::bad_alloc when true,
    // std::runtime_error when false.
    bool outOfMemory = true;

    void setFirstLabelFont(const LabelFont& font) override { firstFont = font; }
    void setCaption(int label, const QString& caption) override
    {
        // Throws before anything is recorded, so the failing label appears neither in captions nor
        // in order.
        if (label == failAtLabel) {
            if (outOfMemory)
                throw std::bad_alloc();
            throw std::runtime_error("label");
        }
        // at() throws for a label past the end; a negative label becomes a huge index through the
        // cast and throws as well.
        captions.at(size_t(label)) = caption;
        order.push_back(label);
    }
};

QString u(const char* s)
{
    return QString::fromUtf8(s);
}

} // namespace

// The leading zero pads to two digits, so it changes 7 to ０７ and 0 to ００ but leaves 12 and 69
// alone.
TEST(TicketNumberCaption, FullWidthDigitsWithOptionalLeadingZero)
{
    struct Case {
        int n;
        bool leadingZero;
        const char* expected;
    };
    for (const Case& c : std::vector<Case>{{7, false, "７"},
                                           {7, true, "０７"},
                                           {12, false, "１２"},
                                           {12, true, "１２"},
                                           {0, false, "０"},
                                           {0, true, "００"},
                                           {69, true, "６９"},
                                           {70, false, "７０"}})
        EXPECT_EQ(ticketNumberCaption(c.n, c.leadingZero), u(c.expected)) << c.n << " " << c.leadingZero;
}

// Style 0 and the odd styles from 3 up give label n the number n; style 1 and the even styles from
// 2 up give it n - 1. From style 2 up, label 1 carries a text or nothing instead of a number. So
// style 4 with a leading zero puts 無 券 on label 1, ０１ on label 2, ０９ on label 10 and ６９ on label
// 70.
TEST(TicketNumbers, EveryStyle)
{
    const QString plate = QString::fromUtf16(kFaceNumberPlate);
    const QString pGothic = QString::fromUtf16(kFacePGothic);
    struct Case {
        qint16 style;
        qint16 leadingZero;
        const char* label1; // nullptr: left as it was
        const char* label2;
        const char* label10;
        const char* label70;
        QString face;
    };
    const std::vector<Case> cases{
        {0, 0, "１", "２", "１０", "７０", plate},
        {0, 1, "０１", "０２", "１０", "７０", plate},
        {1, 0, "０", "１", "９", "６９", plate},
        {1, 1, "００", "０１", "０９", "６９", plate},
        {2, 0, "な し", "１", "９", "６９", pGothic},
        {3, 0, "な し", "２", "１０", "７０", pGothic},
        {4, 1, "無 券", "０１", "０９", "６９", pGothic},
        {5, 1, "無 券", "０２", "１０", "７０", pGothic},
        {6, 0, "券なし", "１", "９", "６９", pGothic},
        {7, 0, "券なし", "２", "１０", "７０", pGothic},
        {8, 0, "券無し", "１", "９", "６９", pGothic},
        {9, 0, "券無し", "２", "１０", "７０", pGothic},
        {10, 0, "", "１", "９", "６９", pGothic},
        {11, 0, "", "２", "１０", "７０", pGothic},
        // Out of range (a damaged settings file): no number captions change;
        // above the range label 1 is still emptied and given the gothic.
        {-1, 0, nullptr, nullptr, nullptr, nullptr, plate},
        {-32768, 1, nullptr, nullptr, nullptr, nullptr, plate},
        {12, 0, "", nullptr, nullptr, nullptr, pGothic},
        {32767, 0, "", nullptr, nullptr, nullptr, pGothic},
    };
    // An untouched label and one set to an empty caption must not compare equal: style 10 empties
    // label 1, while style -1 leaves it alone. Both helpers therefore map "not written" to the
    // same marker text.
    auto caption = [](const std::optional<QString>& c) { return c ? *c : QStringLiteral("<unchanged>"); };
    auto expected = [](const char* s) { return s ? u(s) : QStringLiteral("<unchanged>"); };
    for (const Case& c : cases) {
        RecordingLabels labels;
        // The result holds an error text only on failure, so false means that every write went
        // through.
        EXPECT_FALSE(writeTicketNumbers(c.style, c.leadingZero, labels)) << c.style;
        // The checks below dereference the font, so a missing one has to end the test here.
        ASSERT_TRUE(labels.firstFont) << c.style;
        EXPECT_EQ(labels.firstFont->face, c.face) << c.style;
        // The size is 10 points for each style, those out of range included; only the face varies.
        EXPECT_EQ(labels.firstFont->pointSize, 10.0) << c.style;
        EXPECT_EQ(caption(labels.captions[1]), expected(c.label1)) << c.style;
        EXPECT_EQ(caption(labels.captions[2]), expected(c.label2)) << c.style;
        EXPECT_EQ(caption(labels.captions[10]), expected(c.label10)) << c.style;
        EXPECT_EQ(caption(labels.captions[70]), expected(c.label70)) << c.style;
        // In range, every label gets a caption, once, in ascending order.
        if (c.style >= 0 && c.style < kTicketNumberStyleCount) {
            // Builds 1 up to kFareCellCount; comparing it with the recorded order catches a
            // skipped, repeated or misplaced label at once.
            std::vector<int> ascending(kFareCellCount);
            for (int i = 0; i < kFareCellCount; ++i)
                ascending[size_t(i)] = i + 1;
            EXPECT_EQ(labels.order, ascending) << c.style;
        }
    }
}

// Style 9 leaves a text and the gothic face on label 1, so going back to style 0 has to restore
// the face as well as the number.
TEST(TicketNumbers, SwitchingBackToNumberedFirstCell)
{
    RecordingLabels labels;
    writeTicketNumbers(9, 0, labels);
    writeTicketNumbers(0, 0, labels);
    EXPECT_EQ(labels.firstFont->face, QString::fromUtf16(kFaceNumberPlate));
    EXPECT_EQ(*labels.captions[1], u("１"));
}

// The exception does not leave writeTicketNumbers; it comes back as the message text, with code 7
// for std::bad_alloc and 51 for the other exception. Label 5 throws, so captions 1 to 4 stand and
// label 6 is never tried.
TEST(TicketNumbers, FailureStopsWritingAndKeepsWhatWasWritten)
{
    struct Case {
        bool outOfMemory;
        const char* text;
    };
    for (const Case& c : std::vector<Case>{
             {true, "エラーです！\r\n\r\nコード：7\r\n\r\n内容：メモリが不足しています。\r\n\r\n"
                    "モジュール：IniIO-SeirikenNumSet( )"},
             {false, "エラーです！\r\n\r\nコード：51\r\n\r\n内容：内部エラーです。\r\n\r\n"
                     "モジュール：IniIO-SeirikenNumSet( )"}}) {
        RecordingLabels labels;
        labels.failAtLabel = 5;
        labels.outOfMemory = c.outOfMemory;
        const std::optional<QString> failure = writeTicketNumbers(0, 0, labels);
        ASSERT_TRUE(failure);
        EXPECT_EQ(*failure, u(c.text));
        EXPECT_EQ(labels.order, (std::vector<int>{1, 2, 3, 4}));
        EXPECT_EQ(*labels.captions[4], u("４"));
        EXPECT_FALSE(labels.captions[6]);
    }
}

TEST(PanelFaces, UnknownDesignNameFallsBackToTheJapaneseGothic)
{
    // Compares whole family lists, so the fallback has to match the gothic's list in content and
    // order.
    EXPECT_EQ(faceFamilies(QStringLiteral("No Such Face")), faceFamilies(QString::fromUtf16(kFacePGothic)));
}
