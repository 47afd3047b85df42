/*
 * Checks which picture and label colour the backlight gets in each of its three states. Option
 * sets are built with a picture choice per state, and each is asked for all states in turn, so a
 * mix-up between states shows as a wrong path, number or colour.
 */
#include "console/Backlight.h"

#include "options/OptionSet.h"

#include <gtest/gtest.h>

using namespace velodna;

namespace {

// Pictures chosen per state, each state's user file named after it.
OptionSet individual(bool offUser, bool on1User, bool on2User)
{
    OptionSet o;
    // The first pair is automatic or individual, then come pairs for ON1, ON2 and OFF. In the ON2
    // pair the built-in choice comes first, the other way round from its neighbours.
    o.Option3 = {false, true, on1User, !on1User, !on2User, on2User, offUser, !offUser};
    o.txtSelectPanel = {QStringLiteral("off.bmp"), QStringLiteral("on1.gif"), QStringLiteral("on2.jpg")};
    o.Command5 = {0x00010203, 0x00040506, 0x00070809};
    return o;
}

} // namespace

TEST(BacklightChoice, PictureAndColourByState)
{
    // Every state picks its user file here, so the expected built-in pictures prove that automatic
    // overrides the picks.
    OptionSet automatic = individual(true, true, true);
    automatic.Option3[0] = true;
    automatic.Option3[1] = false;
    const struct {
        const char* name;
        OptionSet options;
        std::array<bool, 3> userFile;
    } cases[] = {
        {"automatic, whatever the states pick", automatic, {false, false, false}},
        {"individual, all built in", individual(false, false, false), {false, false, false}},
        {"individual, ON1 only from a file", individual(false, true, false), {false, true, false}},
        {"individual, OFF and ON2 from files", individual(true, false, true), {true, false, true}},
    };
    const QString paths[3] = {QStringLiteral("off.bmp"), QStringLiteral("on1.gif"),
                              QStringLiteral("on2.jpg")};
    const Colour colours[3] = {0x00010203, 0x00040506, 0x00070809};
    for (const auto& c : cases) {
        for (int state = 0; state < kBacklightStateCount; ++state) {
            SCOPED_TRACE(std::string(c.name) + ", state " + std::to_string(state));
            const BacklightChoice choice = chooseBacklight(c.options, state);
            EXPECT_EQ(choice.userFile, c.userFile[size_t(state)]);
            if (choice.userFile)
                EXPECT_EQ(choice.path, paths[state]);
            else
                EXPECT_EQ(choice.builtIn, state);
            EXPECT_EQ(choice.labelColour, colours[state]);
        }
    }
}
