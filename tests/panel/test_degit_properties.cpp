// The digit cell's property store: names, order, defaults.
#include <gtest/gtest.h>

#include "panel/DegitProperties.h"

using namespace velodna;

// Only values that differ from their default are stored, so a fresh cell gives an empty bag, and
// loading from that bag must supply each default by itself.
TEST(DegitProperties, DefaultsWriteNothingAndReadBack)
{
    PropertyBag bag;
    saveDegitProperties(DegitProperties{}, bag);
    EXPECT_TRUE(bag.names().isEmpty());
    const DegitProperties p = loadDegitProperties(bag);
    EXPECT_EQ(p.Keta, 4);
    EXPECT_EQ(p.BaseForeColor, 0x00969696u);
    EXPECT_EQ(p.DegitForeColor, 0x0072D2F8u);
    EXPECT_EQ(p.BackColor, 0x00808080u);
    EXPECT_TRUE(p.UserSet);
    // The type is checked besides the number: the default is a 16-bit value, not a plain int.
    EXPECT_EQ(p.Value.typeId(), QMetaType::Short);
    EXPECT_EQ(p.Value.toInt(), 0);
}

// Each field is set away from its default, since one left equal would be missing from the names.
// UserSet false and BackColor 0 show that the comparison is with the default, not with zero.
TEST(DegitProperties, EveryChangedValueIsWrittenInOrder)
{
    DegitProperties p;
    p.BaseForeColor = 1;
    p.DegitForeColor = 2;
    p.FillZero = 3;
    p.ZeroMode = 1;
    p.Shift = 2;
    p.Keta = 6;
    p.DegitSize = 2;
    p.DegitStyle = 1;
    p.Value = QString("0");
    p.UserSet = false;
    p.BackColor = 0;
    PropertyBag bag;
    saveDegitProperties(p, bag);
    EXPECT_EQ(bag.names(), degitPropertyNames());
    const DegitProperties q = loadDegitProperties(bag);
    EXPECT_EQ(q.FillZero, 3);
    EXPECT_EQ(q.Keta, 6);
    EXPECT_EQ(q.DegitStyle, 1);
    EXPECT_FALSE(q.UserSet);
    EXPECT_EQ(q.BackColor, 0u);
    // A text "0" is not the numeric default, so it survives as text.
    EXPECT_EQ(q.Value, QVariant(QString("0")));
}

TEST(DegitProperties, ValueEqualToDefault)
{
    struct Case {
        QVariant value;
        bool written;
    };
    // Numbers compare by value whatever their type, so 0 as short, int or double is left out.
    // Strings count as different, even a null one.
    const Case cases[] = {
        {QVariant::fromValue<qint16>(0), false},
        {0, false},
        {0.0, false},
        {QString("0"), true},
        {QString(), true},
        {150, true},
    };
    for (const Case& c : cases) {
        DegitProperties p;
        p.Value = c.value;
        PropertyBag bag;
        saveDegitProperties(p, bag);
        EXPECT_EQ(bag.contains("Value"), c.written) << c.value.toString().toStdString();
    }
}

// Loading does not limit values to a sensible range: Keta 0 and FillZero -3 come back unchanged.
// Only conversion alters them, as with 100000 becoming 32767 and unreadable text becoming 0.
TEST(DegitProperties, LoadingTakesValuesAsTheyAre)
{
    PropertyBag bag;
    bag.set("Keta", 0);
    bag.set("DegitSize", 9);
    bag.set("ZeroMode", 7);
    bag.set("FillZero", -3);
    bag.set("Shift", 100000); // beyond 16 bits: saturates
    bag.set("DegitStyle", QString("not a number"));
    const DegitProperties p = loadDegitProperties(bag);
    EXPECT_EQ(p.Keta, 0);
    EXPECT_EQ(p.DegitSize, 9);
    EXPECT_EQ(p.ZeroMode, 7);
    EXPECT_EQ(p.FillZero, -3);
    EXPECT_EQ(p.Shift, 32767);
    EXPECT_EQ(p.DegitStyle, 0);
}
