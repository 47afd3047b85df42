/*
 * Turns pairs of description and pattern into one string with NULs inside it. The public functions
 * differ only in the pairs they pass.
 */
#include "options/PickerFilters.h"

#include <initializer_list>
#include <utility>

namespace velodna {

namespace {

QString joinPairs(std::initializer_list<std::pair<const char16_t*, const char16_t*>> pairs)
{
    // Added as a QChar because fromUtf16 without a length stops at the first NUL of a literal.
    const QChar nul(0);
    QString out;
    for (const auto& [description, pattern] : pairs)
        out += QString::fromUtf16(description) + nul + QString::fromUtf16(pattern) + nul;
    return out + nul;
}

} // namespace

QString panelPictureFilter()
{
    return joinPairs(
        {{u"ビットマップ(*.bmp)", u"*.bmp"}, {u"GIF画像(*.gif)", u"*.gif"}, {u"JPEG画像(*.jpg)", u"*.jpg"}});
}

QString soundFileFilter()
{
    return joinPairs({{u"Waveサウンド(*.wav)", u"*.wav"},
                      {u"MP3サウンド(*.mp3)", u"*.mp3"},
                      {u"MIDIシーケンス(*.mid)", u"*.mid"}});
}

QString ticketPluginFilter()
{
    return joinPairs({{u"整理券プラグイン(*.4SP)", u"*.4SP"}});
}

} // namespace velodna
