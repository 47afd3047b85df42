/*
 * Checks the texts the option lists offer and the repair of option-button groups. The ticket
 * styles are compared as a whole list and the counted entries at their ends and at one place
 * between. normalizeOptionGroups is first shown to leave the defaults as they are, then given one
 * damaged group at a time.
 */
#include "options/OptionLists.h"

#include <gtest/gtest.h>

using namespace velodna;

TEST(OptionLists, TicketNumberStylesInOrder)
{
    // The order matters as much as the wording, because the choice is kept as an index into this
    // list.
    const QStringList expected = {
        QStringLiteral("1,2,3... 70 （既定の表示）"), QStringLiteral("0,1,2... 69"),
        QStringLiteral("「なし」、1,2... 69"),        QStringLiteral("「なし」、2,3... 70"),
        QStringLiteral("「無券」、1,2... 69"),        QStringLiteral("「無券」、2,3... 70"),
        QStringLiteral("「券なし」、1,2... 69"),      QStringLiteral("「券なし」、2,3... 70"),
        QStringLiteral("「券無し」、1,2... 69"),      QStringLiteral("「券無し」、2,3... 70"),
        QStringLiteral("(無地)、1,2... 69"),          QStringLiteral("(無地)、2,3... 70"),
    };
    EXPECT_EQ(ticketNumberStyleEntries(), expected);
}

TEST(OptionLists, CountingEntriesArePlainDecimalFromOne)
{
    const QStringList cells = countingEntries(70);
    ASSERT_EQ(cells.size(), 70);
    EXPECT_EQ(cells.first(), QStringLiteral("1"));
    EXPECT_EQ(cells.last(), QStringLiteral("70"));
    // An entry is its index plus one, so index 99 reads 100, without padding.
    EXPECT_EQ(countingEntries(150).at(99), QStringLiteral("100"));
    // A count of zero or less gives an empty list.
    EXPECT_TRUE(countingEntries(0).isEmpty());
    EXPECT_TRUE(countingEntries(-5).isEmpty());
}

TEST(OptionLists, DefaultsHoldOneSelectionPerGroup)
{
    OptionSet o;
    const OptionSet before = o;
    normalizeOptionGroups(o);
    EXPECT_EQ(o, before);
}

TEST(OptionLists, NormalizingRepairsBrokenGroups)
{
    // The lambdas below capture nothing, which lets them convert to these plain function pointers.
    struct Case {
        const char* what;
        void (*damage)(OptionSet&);
        void (*expect)(const OptionSet&);
    };
    const Case cases[] = {
        {"nothing selected falls back to the default member",
         [](OptionSet& o) {
             o.Option6 = {false, false};
         },
         [](const OptionSet& o) {
             // The default member of this group is the second one, so the repair does not simply
             // pick index 0.
             EXPECT_EQ(o.Option6, (std::array<bool, 2>{false, true}));
         }},
        {"two selected keeps the first listed",
         [](OptionSet& o) {
             o.Option4 = {false, true, true};
         },
         [](const OptionSet& o) {
             EXPECT_EQ(o.Option4, (std::array<bool, 3>{false, true, false}));
         }},
        {"the OFF pair is listed built-in (7) first",
         [](OptionSet& o) { o.Option3[6] = o.Option3[7] = true; },
         [](const OptionSet& o) {
             EXPECT_TRUE(o.Option3[7]);
             EXPECT_FALSE(o.Option3[6]);
         }},
        {"groups sharing an array stay apart",
         [](OptionSet& o) {
             o.Option2 = {false, true, false, false};
         },
         [](const OptionSet& o) {
             // Option2 holds two groups, 0 with 1 and 2 with 3. The first has a selection and
             // keeps it; the second has none and gets its default, index 2.
             EXPECT_EQ(o.Option2, (std::array<bool, 4>{false, true, true, false}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages a fresh set of defaults, so no damage carries over.
        OptionSet o;
        c.damage(o);
        normalizeOptionGroups(o);
        c.expect(o);
    }
}
