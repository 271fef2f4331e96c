// The touch screens' pack is the desktop's pack but for the words of the
// title and the game-over picture that name the input, and their icons: the
// same pictures, sizes and scenes, so that a game looks the same with either.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "shell/assets.h"
#include "shell/pack_check.h"
#include "support/headless.h"

namespace {

// A rectangle of a picture, its edges included.
struct Area {
  const char* what;
  int x0, y0, x1, y1;
  bool holds(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// Where the words that name the input stand, with their icons.
constexpr std::array<Area, 4> TITLE_WORDS{{{"destroy", 19, 218, 460, 254},
                                           {"burst", 19, 268, 460, 304},
                                           {"end", 19, 320, 460, 350},
                                           {"start", 0, 506, 479, 527}}};
constexpr std::array<Area, 1> GAME_OVER_WORDS{{{"again or quit", 238, 396, 461, 410}}};

class BothPacks : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    PackVerdict verdict;
    mouse_ = load_checked_pack(TULKA_PACK, verdict);
    ASSERT_NE(mouse_, nullptr) << verdict.reason;
    touch_ = load_checked_pack(TULKA_TOUCH_PACK, verdict);
    ASSERT_NE(touch_, nullptr) << verdict.reason;
  }

  static void TearDownTestSuite() {
    for (AssetPack* pack : {&mouse_, &touch_}) {
      if (*pack != nullptr) {
        unload_datafile(*pack);
        *pack = nullptr;
      }
    }
  }

  void SetUp() override {
    ASSERT_NE(mouse_, nullptr);
    ASSERT_NE(touch_, nullptr);
  }

  static AssetPack mouse_;
  static AssetPack touch_;
};

AssetPack BothPacks::mouse_ = nullptr;
AssetPack BothPacks::touch_ = nullptr;

// The areas of a picture where the words may differ: none but on the title
// and the game-over picture.
std::vector<Area> word_areas(int index) {
  if (index == PIC_TITLE) {
    return {TITLE_WORDS.begin(), TITLE_WORDS.end()};
  }
  if (index == PIC_GAME_OVER) {
    return {GAME_OVER_WORDS.begin(), GAME_OVER_WORDS.end()};
  }
  return {};
}

TEST_F(BothPacks, DifferOnlyInTheWordsThatNameTheInput) {
  for (int index = 0; index < PACK_PICTURES; ++index) {
    SCOPED_TRACE("picture " + std::to_string(index));
    BITMAP* mouse = pack_bitmap(mouse_, index);
    BITMAP* touch = pack_bitmap(touch_, index);
    ASSERT_EQ(touch->w, mouse->w);
    ASSERT_EQ(touch->h, mouse->h);
    const std::vector<Area> words = word_areas(index);
    std::vector<int> changed(words.size());
    int changed_elsewhere = 0;
    for (int y = 0; y < mouse->h; ++y) {
      for (int x = 0; x < mouse->w; ++x) {
        if (getpixel(mouse, x, y) == getpixel(touch, x, y)) {
          continue;
        }
        std::size_t area = 0;
        while (area < words.size() && !words[area].holds(x, y)) {
          ++area;
        }
        if (area < words.size()) {
          ++changed[area];
        } else {
          ++changed_elsewhere;
        }
      }
    }
    EXPECT_EQ(changed_elsewhere, 0) << "pixels that differ outside the words";
    for (std::size_t area = 0; area < words.size(); ++area) {
      EXPECT_GT(changed[area], 0) << "the same words for " << words[area].what;
    }
  }
}

}  // namespace
