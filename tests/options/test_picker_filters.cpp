#include "options/PickerFilters.h"

#include <gtest/gtest.h>
#include <string_view>

using namespace velodna;
using namespace std::literals;

namespace {

QString spelled(std::u16string_view s)
{
    return QStringView(s).toString();
}

} // namespace

// The file dialog reads the list up to the first empty part, so a NUL lost
// or doubled anywhere would drop or shift file types.
TEST(PickerFilters, PairsEachEndInNulAndTheListInOneMore)
{
    EXPECT_EQ(panelPictureFilter(),
              spelled(u"ビットマップ(*.bmp)\0*.bmp\0GIF画像(*.gif)\0*.gif\0JPEG画像(*.jpg)\0*.jpg\0\0"sv));
    EXPECT_EQ(
        soundFileFilter(),
        spelled(
            u"Waveサウンド(*.wav)\0*.wav\0MP3サウンド(*.mp3)\0*.mp3\0MIDIシーケンス(*.mid)\0*.mid\0\0"sv));
    EXPECT_EQ(ticketPluginFilter(), spelled(u"整理券プラグイン(*.4SP)\0*.4SP\0\0"sv));
}
