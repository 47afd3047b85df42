// The start-up's memo of fontconfig's answers: an answer given again is the
// answer fontconfig gives, and the questions Qt asks for one face on two
// threads are the same question.
#include "app/Application.h"
#include "app/FontconfigMemo.h"

#include <QFont>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>

using namespace velodna;

namespace {

// Every object, value and binding, in order, as text.
std::string dump(FcPattern* p)
{
    std::string out;
    FcPatternIter it;
    // A pattern without objects has no valid position, so it ends here with an empty text. The do
    // loop below reads an object before it tests for the next one.
    FcPatternIterStart(p, &it);
    if (!FcPatternIterIsValid(p, &it))
        return out;
    do {
        out += FcPatternIterGetObject(p, &it);
        out += ':';
        const int n = FcPatternIterValueCount(p, &it);
        // Values keep their order and carry their binding, since fontconfig weighs both when it
        // matches: two patterns with the same families but other bindings are different questions.
        // A family and a size come out as, for example, "family:DejaVu
        // Sans(strong),;pixelsize:12.000000(strong),;".
        for (int i = 0; i < n; ++i) {
            FcValue v;
            FcValueBinding b = FcValueBindingStrong;
            FcPatternIterGetValue(p, &it, i, &v, &b);
            switch (v.type) {
            case FcTypeInteger:
                out += std::to_string(v.u.i);
                break;
            case FcTypeDouble:
                out += std::to_string(v.u.d);
                break;
            case FcTypeString:
                out += reinterpret_cast<const char*>(v.u.s);
                break;
            case FcTypeBool:
                out += v.u.b ? "true" : "false";
                break;
            // Only the number of characters goes into the text, which keeps a failure message
            // readable.
            case FcTypeCharSet:
                out += "charset " + std::to_string(FcCharSetCount(v.u.c));
                break;
            case FcTypeLangSet: {
                // The set of languages is a new one that belongs to the caller, and so does the
                // list that walks it. The strings are the set's own, so they are copied into the
                // text before both are freed.
                FcStrSet* langs = FcLangSetGetLangs(v.u.l);
                FcStrList* list = FcStrListCreate(langs);
                while (FcChar8* lang = FcStrListNext(list))
                    out += std::string(reinterpret_cast<const char*>(lang)) + ' ';
                FcStrListDone(list);
                FcStrSetDestroy(langs);
                break;
            }
            default:
                out += "type " + std::to_string(int(v.type));
            }
            out += b == FcValueBindingWeak ? "(weak)" : b == FcValueBindingSame ? "(same)" : "(strong)";
            out += ',';
        }
        // The semicolon ends one object. firstDifference() cuts at it, so the two must keep to the
        // same mark.
        out += ';';
    } while (FcPatternIterNext(p, &it));
    return out;
}

// The first object whose values differ, both ways, for the failure message.
std::string firstDifference(const std::string& a, const std::string& b)
{
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    // From the first differing character it goes back to just after the previous semicolon and
    // forward to the next. For "x:1;y:2;" against "x:1;y:3;" the texts part at index 6, the object
    // starts at 4, and the message shows "y:2" against "y:3".
    const size_t from = a.rfind(';', at) == std::string::npos ? 0 : a.rfind(';', at) + 1;
    return a.substr(from, a.find(';', at) - from) + "\n  against\n" + b.substr(from, b.find(';', at) - from);
}

// Gives a new pattern which the caller must destroy with FcPatternDestroy.
FcPattern* question(const char* name)
{
    return FcNameParse(reinterpret_cast<const FcChar8*>(name));
}

// The memo is reached through free functions and so is shared by the whole process. Each test gets
// it running and leaves it stopped for the next, even when the test stops and starts it in
// between.
struct Memo : ::testing::Test {
    void SetUp() override { startFontconfigMemo(); }
    void TearDown() override { stopFontconfigMemo(); }
};

} // namespace

// Each question is put once with the memo stopped, for the reference, and twice with it running.
// The first round must be kept and the second answered from what was kept, and both must equal the
// reference.
TEST_F(Memo, AnswersGivenAgainAreFontconfigsOwn)
{
    // As Qt asks them: a family alone, a face with its file and size, a
    // language and slant for a fallback list, a family fontconfig lacks.
    const char* const questions[] = {
        "DejaVu Sans",
        "IPAGothic:file=/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf:index=0:pixelsize=12",
        "Sans Serif:slant=0:lang=ja",
        "No Such Family Anywhere:pixelsize=10:weight=200",
    };
    for (const char* q : questions) {
        SCOPED_TRACE(q);
        // fontconfig's own answer, with the memo stopped.
        stopFontconfigMemo();
        // The order is the one fontconfig asks for: configuration rules, then defaults, then the
        // match. The text is taken between the first two, so that it holds what the substitution
        // alone did. A null configuration means the current one.
        FcPattern* own = question(q);
        ASSERT_TRUE(FcConfigSubstitute(nullptr, own, FcMatchPattern));
        const std::string substituted = dump(own);
        FcDefaultSubstitute(own);
        FcResult ownResult = FcResultNoMatch;
        FcPattern* ownMatch = FcFontMatch(nullptr, own, &ownResult);

        // Starting again also sets the counts back to zero, which the exact numbers below rely on
        // for each question after the first.
        startFontconfigMemo();
        for (int round = 0; round < 2; ++round) {
            FcPattern* p = question(q);
            ASSERT_TRUE(FcConfigSubstitute(nullptr, p, FcMatchPattern));
            EXPECT_TRUE(dump(p) == substituted) << "round " << round << ": " << firstDifference(dump(p), substituted);
            FcDefaultSubstitute(p);
            FcResult result = FcResultNoMatch;
            FcPattern* match = FcFontMatch(nullptr, p, &result);
            EXPECT_EQ(result, ownResult);
            // FcPatternEqual below needs two patterns, so a match on one side only has to end the
            // test here.
            ASSERT_EQ(match == nullptr, ownMatch == nullptr);
            if (match) {
                EXPECT_TRUE(FcPatternEqual(match, ownMatch));
                FcPatternDestroy(match);
            }
            FcPatternDestroy(p);
        }
        // Two rounds make one answer kept and one given again, for the substitution and the match
        // alike. A kept count of 2 would mean that the second round was not recognised as the same
        // question.
        const FontconfigMemoCounts counts = fontconfigMemoCounts();
        EXPECT_EQ(counts.substitutionsKept, 1);
        EXPECT_EQ(counts.substitutionsGivenAgain, 1);
        EXPECT_EQ(counts.matchesKept, 1);
        EXPECT_EQ(counts.matchesGivenAgain, 1);
        if (ownMatch)
            FcPatternDestroy(ownMatch);
        FcPatternDestroy(own);
    }
}

TEST_F(Memo, OnlyTheCurrentConfigurationsPatternQuestionsAreKept)
{
    // This is the current configuration too, but passed by its handle instead of null. The
    // reference taken here is given back by FcConfigDestroy below.
    FcConfig* config = FcConfigReference(nullptr);
    // Neither a question with an explicit configuration nor one of the kind FcMatchFont may be
    // counted. The second round puts the same questions again, so an answer wrongly kept would
    // also show as given again.
    for (int round = 0; round < 2; ++round) {
        FcPattern* p = question("DejaVu Sans:pixelsize=11");
        ASSERT_TRUE(FcConfigSubstitute(config, p, FcMatchPattern));
        FcPatternDestroy(p);
        p = question("DejaVu Sans:pixelsize=11");
        ASSERT_TRUE(FcConfigSubstitute(nullptr, p, FcMatchFont));
        FcPatternDestroy(p);
    }
    FcConfigDestroy(config);
    EXPECT_EQ(fontconfigMemoCounts().substitutionsKept, 0);
    EXPECT_EQ(fontconfigMemoCounts().substitutionsGivenAgain, 0);
}

TEST_F(Memo, StoppedItKeepsNothingAndForgetsWhatItKept)
{
    // The same question is put four times: once before the stop, twice while stopped and once
    // after the restart. Only the last may count, as kept and not as given again. An answer that
    // outlived the stop, or was kept during it, would turn the counts round.
    FcPattern* p = question("DejaVu Sans:pixelsize=13");
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcPatternDestroy(p);
    stopFontconfigMemo();
    for (int round = 0; round < 2; ++round) {
        p = question("DejaVu Sans:pixelsize=13");
        FcConfigSubstitute(nullptr, p, FcMatchPattern);
        FcPatternDestroy(p);
    }
    startFontconfigMemo();
    p = question("DejaVu Sans:pixelsize=13");
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcPatternDestroy(p);
    EXPECT_EQ(fontconfigMemoCounts().substitutionsKept, 1);
    EXPECT_EQ(fontconfigMemoCounts().substitutionsGivenAgain, 0);
}

// The start-up's whole use: Qt's questions reach the memo, and a face
// measured on one thread is asked about in the same words on the next.
TEST_F(Memo, AFaceMeasuredOnOneThreadIsKnownOnAnother)
{
    QFont face(QStringLiteral("IPAGothic"));
    face.setPixelSize(17);
    // The thread is joined before the counts are read, so no question is still under way.
    std::thread([&] { measureFace(face); }).join();
    const FontconfigMemoCounts first = fontconfigMemoCounts();
    EXPECT_GT(first.substitutionsKept, 0);
    EXPECT_GT(first.matchesKept, 0);
    // Qt keeps its font cache per thread, so a new thread has to ask fontconfig again. The kept
    // counts must stay as they were: one more would mean that this thread put a question in other
    // words.
    std::thread([&] { measureFace(face); }).join();
    const FontconfigMemoCounts second = fontconfigMemoCounts();
    EXPECT_EQ(second.substitutionsKept, first.substitutionsKept);
    EXPECT_EQ(second.matchesKept, first.matchesKept);
    EXPECT_GT(second.matchesGivenAgain, first.matchesGivenAgain);
}
