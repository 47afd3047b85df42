#include "gtfs/FeedReading.h"

#include <QStringView>
#include <array>

namespace velodna {

namespace {

bool isHiragana(char16_t c)
{
    return (c >= u'ぁ' && c <= u'ゖ') || c == u'ゝ' || c == u'ゞ';
}

bool isKatakana(char16_t c)
{
    return (c >= u'ァ' && c <= u'ヺ') || c == u'ー' || c == u'ヽ' || c == u'ヾ';
}

// The vowel a katakana letter ends in; 0 for none (ン, ッ, ー and anything
// that is not a letter).
char vowelOf(char16_t c)
{
    static constexpr std::u16string_view rows[] = {
        u"アァカガサザタダナハバパマヤャラワヮ", u"イィキギシジチヂニヒビピミリヰ",
        u"ウゥクグスズツヅヌフブプムユュルヴ", u"エェケゲセゼテデネヘベペメレヱヶ",
        u"オォコゴソゾトドノホボポモヨョロヲ"};
    static constexpr char vowels[] = {'a', 'i', 'u', 'e', 'o'};
    for (std::size_t k = 0; k < std::size(rows); ++k)
        if (rows[k].find(c) != std::u16string_view::npos)
            return vowels[k];
    return 0;
}

bool isSmallVowel(char16_t c)
{
    return c == u'ァ' || c == u'ィ' || c == u'ゥ' || c == u'ェ' || c == u'ォ';
}

// Tails the synthesiser's dictionary reads as one word, and how it reads
// them: numbered blocks ("三丁目"), the commonest tail of a stop name a
// katakana run loses.
struct Tail {
    const char16_t* written;
    const char16_t* reading;
};
constexpr std::array kTails{
    Tail{u"一丁目", u"イッチョーメ"},   Tail{u"二丁目", u"ニチョーメ"},   Tail{u"三丁目", u"サンチョーメ"},
    Tail{u"四丁目", u"ヨンチョーメ"},   Tail{u"五丁目", u"ゴチョーメ"},   Tail{u"六丁目", u"ロクチョーメ"},
    Tail{u"七丁目", u"ナナチョーメ"},   Tail{u"八丁目", u"ハッチョーメ"}, Tail{u"九丁目", u"キューチョーメ"},
    Tail{u"十丁目", u"ジュッチョーメ"},
};

} // namespace

QString speechReading(const QString& written, const QString& kana)
{
    QString out = kana;
    bool anyKana = false;
    for (QChar& c : out) {
        if (isHiragana(c.unicode())) {
            c = QChar(c.unicode() + (u'ァ' - u'ぁ'));
            anyKana = true;
        } else if (isKatakana(c.unicode())) {
            anyKana = true;
        }
    }
    if (!anyKana)
        return kana;
    // "ou" and "uu" are long vowels; "ウ" before a small vowel is a letter
    // of its own ("ウィ"), and so is one after ン, ッ or ー.
    for (qsizetype i = 1; i < out.size(); ++i) {
        if (out[i] != u'ウ')
            continue;
        const char v = vowelOf(out[i - 1].unicode());
        const bool beforeSmall = i + 1 < out.size() && isSmallVowel(out[i + 1].unicode());
        if ((v == 'o' || v == 'u') && !beforeSmall)
            out[i] = u'ー';
    }
    for (const Tail& t : kTails) {
        const QStringView w(t.written);
        const QStringView r(t.reading);
        if (written.endsWith(w) && out.size() >= r.size() && QStringView(out).endsWith(r)) {
            out.chop(r.size());
            out += w;
            break;
        }
    }
    return out;
}

} // namespace velodna
