#pragma once
// A feed's kana reading of a stop name in the form the synthesiser speaks as
// written.
//
// Feeds spell readings as the name is written in kana ("ちゅうおうえきまえ").
// Given hiragana, the synthesiser looks the text up in its dictionary again
// and splits it into whatever words it finds there ("にゅー", "た", "うん"),
// breaking the name's accent in the middle of a word and sometimes changing
// its sounds ("ちい" as a long "チー"). Katakana it speaks letter by letter,
// so the reading is written in katakana, with the long vowels the kana
// spelling writes as "う" written as "ー" as they are spoken. A long katakana
// run is still split at the dictionary's katakana words, so a tail the
// dictionary reads as the feed does ("三丁目") keeps its written form: the
// change of script is a word boundary the synthesiser keeps, without a pause.
#include <QString>

namespace velodna {

// The reading for the reading-override file. A reading with no kana in it is
// returned as given.
QString speechReading(const QString& written, const QString& kana);

} // namespace velodna
