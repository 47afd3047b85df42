#pragma once
// For the start-up only, fontconfig's answers to Qt are kept and given again
// to the same question, from whichever thread asks it.
//
// Qt asks fontconfig twice for every font engine it makes: a substitution,
// then a match, for the engine's rendering options (0.2-0.5 ms together).
// It makes a font engine for each face, size and weight on each thread, and
// the same face at the same size more than once on one thread (once for the
// Japanese text and once as the fallback of the Latin face). The program
// defines fontconfig's two functions itself; while the memo is on they look
// the question up, and otherwise they hand it on to fontconfig unchanged.
// Only the questions Qt asks of the current configuration are kept:
//   FcConfigSubstitute(nullptr, pattern, FcMatchPattern)
//   FcFontMatch(nullptr, pattern, &result)
// A substitution that leaves a value bound as "same" is not kept: such a
// value cannot be put back into a pattern through fontconfig's interface.
//
// The start-up helper measures the program's faces at their sizes ahead of
// the window thread (StartUpHelper::prepareFonts): its questions are the
// window thread's, asked first. The memo ends at the first frame.

namespace velodna {

void startFontconfigMemo();
// Forgets every answer and hands every question on from then on.
void stopFontconfigMemo();

struct FontconfigMemoCounts {
    int substitutionsKept = 0;
    int substitutionsGivenAgain = 0;
    int matchesKept = 0;
    int matchesGivenAgain = 0;
};
// Since the last start.
FontconfigMemoCounts fontconfigMemoCounts();

} // namespace velodna
