// Rules of a whole game that players meet (NOT-BUGS.md): a game never ends
// by itself, however many marchers get through, only by Esc; and the title
// screen covers the field and the panel but keeps the strip on the right
// as the last game left it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include "play/game.h"
#include "shell/globals.h"
#include "shell/random.h"
#include "support/headless.h"
#include "support/test_pack.h"
#include "support/tick_game.h"
#include "view/field.h"

namespace {

constexpr std::uint32_t SEED = 11;
constexpr std::int32_t TICKS_PER_FEED = 50;  // within the frame loop's bound, so none is dropped
constexpr int FEEDS = 100;                   // 50 s of play: several turns of the mines counter
constexpr auto FEED_TIMEOUT = std::chrono::seconds(5);

// How often the mines counter rolls over in `ticks` ticks of a game left
// alone from the seed.
int rollovers_left_alone(int ticks) {
  rng::srand(SEED);
  TickGame g;
  int rollovers = 0;
  for (int i = 0; i < ticks; ++i) {
    const std::int32_t before = g.state.mines;
    g.tick(0, 0, 0);
    rollovers += g.state.mines > before ? 1 : 0;
  }
  return rollovers;
}

// The library has no timer without a system driver: this one takes the
// game's timer handler and never calls it, so the test counts the ticks.
int take_handler(void (* /*proc*/)(), long /*speed*/) { return 0; }
void drop_handler(void (* /*proc*/)()) {}
void sleep_for(unsigned int milliseconds, void (* /*callback*/)()) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
TIMER_DRIVER ticks_by_hand{.id = 0,
                           .name = "",
                           .desc = "",
                           .ascii_name = "ticks counted by the test",
                           .init = nullptr,
                           .exit = nullptr,
                           .install_int = take_handler,
                           .remove_int = drop_handler,
                           .install_param_int = nullptr,
                           .remove_param_int = nullptr,
                           .can_simulate_retrace = nullptr,
                           .simulate_retrace = nullptr,
                           .rest = sleep_for};

// play_game on a thread of its own, from a folder holding a real pack, with
// the ticks counted by the test.
class LiveGame : public ::testing::Test {
 protected:
  void SetUp() override {
    timer_driver = &ticks_by_hand;
    before_ = std::filesystem::current_path();
    folder_ = std::filesystem::temp_directory_path() / ("tulka-play-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
    std::filesystem::copy_file(std::string(TEST_PACK_DIR) + "/small.dat", folder_ / "Tulka.dat",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::current_path(folder_);
    back_buffer = create_bitmap(SCREEN_W, SCREEN_H);
    release_keys();
    close_requested = false;
    tick_count = 0;
  }
  void TearDown() override {
    close_requested = true;  // ends a game a failed test left running
    if (game_.valid()) {
      game_.wait_for(FEED_TIMEOUT);
    }
    timer_driver = nullptr;
    if (asset_pack != nullptr) {
      unload_datafile(asset_pack);
      asset_pack = nullptr;
    }
    destroy_bitmap(back_buffer);
    back_buffer = nullptr;
    release_keys();
    set_mouse(0, 0, 0);
    close_requested = false;
    tick_count = 0;
    std::filesystem::current_path(before_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  WindowSize window_;
  std::future<int> game_;

 private:
  std::filesystem::path before_;
  std::filesystem::path folder_;
};

TEST_F(LiveGame, OnlyEscEndsAGameHoweverManyMarchersGetThrough) {
  const int ticks = FEEDS * TICKS_PER_FEED;
  ASSERT_GE(rollovers_left_alone(ticks), 1) << "the mines counter must turn over in the ticks played";

  rng::srand(SEED);
  set_mouse(1, 0, 0);  // a held button skips the title
  // P means nothing in play, but answers a game-over screen at once: a game
  // that ended by itself would return here.
  key[KEY_P] = 1;
  game_ = std::async(std::launch::async, play_game);
  for (int feed = 0; feed < FEEDS; ++feed) {
    tick_count = TICKS_PER_FEED;
    const auto deadline = std::chrono::steady_clock::now() + FEED_TIMEOUT;
    bool ended = false;
    while (tick_count.load() != 0 && !ended && std::chrono::steady_clock::now() < deadline) {
      ended = game_.wait_for(std::chrono::milliseconds(1)) == std::future_status::ready;
    }
    ASSERT_FALSE(ended) << "the game ended by itself after about " << feed * TICKS_PER_FEED << " ticks";
    ASSERT_EQ(tick_count.load(), 0) << "the frame loop took no ticks";
    set_mouse(0, 0, 0);
  }
  // Esc ends it; Q held as well answers the game-over screen at once, before P.
  key[KEY_Q] = 1;
  key[KEY_ESC] = 1;
  ASSERT_EQ(game_.wait_for(FEED_TIMEOUT), std::future_status::ready) << "Esc did not end the game";
  EXPECT_EQ(game_.get(), QUIT);
}

// The title draws over the left 480 columns only: the charge bar of the
// last frame stays in the strip, as on the game-over screen.
class TitleTest : public PackTest {};

TEST_F(TitleTest, KeepsTheStripAsTheLastFrameLeftIt) {
  WindowSize window;
  GameState state = START_STATE;
  state.charge = 40;
  MarcherSlots marchers{};
  ShotSlots shots{};
  set_mouse(0, 100, 100);
  draw_field(state, marchers, shots);
  BITMAP* last_frame = create_bitmap(back_buffer->w, back_buffer->h);
  blit(back_buffer, last_frame, 0, 0, 0, 0, back_buffer->w, back_buffer->h);
  clear_to_color(back_buffer, makecol(UNTOUCHED_R, UNTOUCHED_G, UNTOUCHED_B));
  blit(last_frame, back_buffer, 480, 0, 480, 0, 16, back_buffer->h);  // the strip alone

  const std::string strip_background = at(488, 0);
  int bar_rows = 0;
  for (int y = 0; y < back_buffer->h; ++y) {
    bar_rows += at(488, y) != strip_background ? 1 : 0;
  }
  ASSERT_GT(bar_rows, 0) << "the last frame drew no charge bar to keep";

  compose_title(back_buffer);
  for (int y = 0; y < back_buffer->h; ++y) {
    for (int x = 480; x < back_buffer->w; ++x) {
      ASSERT_EQ(getpixel(back_buffer, x, y), getpixel(last_frame, x, y)) << "strip at " << x << "," << y;
    }
    for (const int x : {0, 240, 479}) {
      ASSERT_NE(at(x, y), untouched_colour()) << "title at " << x << "," << y;
    }
  }
  destroy_bitmap(last_frame);
}

}  // namespace
