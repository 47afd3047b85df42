#include "gtfs/FeedReading.h"

#include <gtest/gtest.h>

using namespace velodna;

TEST(FeedReading, KanaSpellingBecomesTheKatakanaSpoken)
{
    const struct {
        const char* written;
        const char* kana;
        const char* spoken;
    } cases[] = {
        {"中央駅前", "ちゅうおうえきまえ", "チューオーエキマエ"},
        {"郵便局前", "ゆうびんきょくまえ", "ユービンキョクマエ"},
        {"中央", "チュウオウ", "チューオー"}, // a katakana spelling too
        {"桜ヶ丘ニュータウン", "さくらがおかにゅーたうん", "サクラガオカニュータウン"},
        // Only "ou" and "uu" are long: "ei" and "oo" are often two words
        // ("駅前入口"), and "ウ" before a small vowel is a letter of its own.
        {"駅前入口", "えきまえいりぐち", "エキマエイリグチ"},
        {"大橋", "おおはし", "オオハシ"},
        {"ウィング前", "うぃんぐまえ", "ウィングマエ"},
        {"本町", "ほんまちゔ", "ホンマチヴ"},
        // A numbered block the dictionary reads as the feed does stays
        // written; one it reads otherwise does not.
        {"桜ヶ丘三丁目", "さくらがおかさんちょうめ", "サクラガオカ三丁目"},
        {"本町一丁目", "ほんまちいっちょうめ", "ホンマチ一丁目"},
        {"一丁目", "いっちょうめ", "一丁目"},
        {"本町七丁目", "ほんまちしちちょうめ", "ホンマチシチチョーメ"},
        {"港町", "Minatomachi", "Minatomachi"},
        {"港町", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(speechReading(QString::fromUtf8(c.written), QString::fromUtf8(c.kana)).toStdString(),
                  c.spoken)
            << c.written;
}
