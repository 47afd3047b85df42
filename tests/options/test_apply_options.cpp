/*
 * Runs SetProp against a target that writes each call down as a line of text, so order, number and
 * arguments of the steps are compared as plain strings. One test fixes the whole sequence of seven
 * lines. The others vary the backlight index or the switch values and look up the line concerned
 * by its place in that sequence, so a step added or moved in SetProp shifts the indexes they use.
 */
#include "options/ApplyOptions.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace velodna;

namespace {

// Pads to eight hexadecimal digits, so 0x15 becomes 00000015 and a stray high byte would show.
QString hex(Colour c)
{
    return QStringLiteral("%1").arg(c, 8, 16, QLatin1Char('0'));
}

// The three parts keep a fixed order, back, baseFore, degitFore, so two swapped colours give a
// different line.
QString cells(const CellColours& c)
{
    return hex(c.back) + QLatin1Char('/') + hex(c.baseFore) + QLatin1Char('/') + hex(c.degitFore);
}

// Writes down every call, in order, as one line each.
class Recorder : public ApplyTarget {
  public:
    QStringList calls;

    void setLabelsVisible(bool visible) override { calls << QStringLiteral("labels %1").arg(visible); }
    void SeirikenNumSet(qint16 style, qint16 leadingZero) override
    {
        calls << QStringLiteral("numbers %1 %2").arg(style).arg(leadingZero);
    }
    void setLabelColour(Colour colour) override { calls << QStringLiteral("label colour ") + hex(colour); }
    void setFareCellColours(const CellColours& c) override
    {
        calls << QStringLiteral("fare cells ") + cells(c);
    }
    void setClockCellColours(const CellColours& c) override
    {
        calls << QStringLiteral("clock cells ") + cells(c);
    }
    void setStopNameStyle(Colour back, Colour fore, qint16 fontMode, bool bold) override
    {
        // The two colours fill %1 and %2 in one call. Each later arg fills the lowest number left,
        // so fontMode must come before bold.
        calls << QStringLiteral("stop name %1 %2 %3 %4").arg(hex(back), hex(fore)).arg(fontMode).arg(bold);
    }
    void switchBacklight(int index) override { calls << QStringLiteral("backlight %1").arg(index); }
};

// Each colour tells where it came from: the last digit is the number in the field's name and the
// digit before it the index, so Command8[2] is 0x28. A colour taken from the wrong field or place
// cannot pass unseen.
OptionSet distinctOptions()
{
    OptionSet o;
    o.Check1 = 1;
    o.Combo2 = 7;
    o.Check2 = 1;
    o.Command5 = {0x00000005, 0x00000015, 0x00000025};
    o.Command8 = {0x00000008, 0x00000018, 0x00000028};
    o.Command9 = {0x00000009, 0x00000019};
    o.Combo3 = 3;
    o.Check4 = 1;
    return o;
}

} // namespace

TEST(SetProp, RunsEveryStepInOrderWithItsOptions)
{
    Recorder r;
    // Index 1 picks Command5[1], hence 00000015 in the third line, and is also the 1 in the last
    // line.
    SetProp(distinctOptions(), 1, r);
    const QStringList expected = {
        QStringLiteral("labels 1"),
        QStringLiteral("numbers 7 1"),
        QStringLiteral("label colour 00000015"),
        QStringLiteral("fare cells 00000008/00000018/00000028"),
        QStringLiteral("clock cells 00000008/00000018/00000028"),
        QStringLiteral("stop name 00000009 00000019 3 1"),
        QStringLiteral("backlight 1"),
    };
    EXPECT_EQ(r.calls, expected);
}

// The label colour and the switch both follow the console's backlight state.
TEST(SetProp, LabelColourAndSwitchFollowTheBacklightState)
{
    struct Case {
        int index;
        const char* colour;
        int state;
    };
    const Case cases[] = {
        {0, "00000005", 0},  {1, "00000015", 1}, {2, "00000025", 2},
        {-1, "00000025", 2}, {3, "00000025", 2}, // no button reads as ON2
    };
    for (const Case& c : cases) {
        Recorder r;
        SetProp(distinctOptions(), c.index, r);
        // Guards the fixed indexes below: 2 is the label colour and 6 the backlight switch.
        ASSERT_EQ(r.calls.size(), 7);
        EXPECT_EQ(r.calls[2], QStringLiteral("label colour ") + QLatin1String(c.colour)) << c.index;
        EXPECT_EQ(r.calls[6], QStringLiteral("backlight %1").arg(c.state)) << c.index;
    }
}

TEST(SetProp, SwitchValuesAsTheStepsReadThem)
{
    struct Case {
        qint16 check1, combo3, check4;
        const char* labels;
        const char* stopName;
    };
    // Labels are shown for any non-zero check value, but bold needs exactly
    // 1; a font list with nothing selected passes -1 on unchanged.
    const Case cases[] = {
        {0, -1, 0, "labels 0", "stop name 00000009 00000019 -1 0"},
        {1, 0, 1, "labels 1", "stop name 00000009 00000019 0 1"},
        {2, 4, 2, "labels 1", "stop name 00000009 00000019 4 0"},
    };
    for (const Case& c : cases) {
        OptionSet o = distinctOptions();
        // Only these three fields differ between the cases. The stop name colours stay 00000009
        // and 00000019 from distinctOptions.
        o.Check1 = c.check1;
        o.Combo3 = c.combo3;
        o.Check4 = c.check4;
        Recorder r;
        SetProp(o, 0, r);
        ASSERT_EQ(r.calls.size(), 7);
        EXPECT_EQ(r.calls[0], QLatin1String(c.labels)) << c.check1;
        EXPECT_EQ(r.calls[5], QLatin1String(c.stopName)) << c.combo3;
    }
}
