// Composes still mock-ups of the game's screens from a built asset pack, so
// that the pictures can be judged together: a game in play, the game-over
// screen and the title. Each is drawn by the game's own drawing functions
// from a state staged as a game would have it.
// Usage: mock_screens PATH/TO/Tulka.dat OUTPUT_DIR
// Runs without a display.

#include <allegro.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "play/game.h"
#include "play/records.h"
#include "play/tick.h"
#include "shell/globals.h"
#include "shell/input_latch.h"
#include "shell/pack_check.h"
#include "shell/shell.h"
#include "view/field.h"
#include "view/game_over.h"

namespace {

struct Placed {
  float x, y;
  int kind, frame;
};

// A busy moment of play: marchers of every kind over sky, cloud, moon and
// hills.
constexpr std::array<Placed, 12> MARCHERS{{{30, 60, 0, 1},
                                           {120, 150, 1, 3},
                                           {200, 40, 2, 5},
                                           {300, 120, 3, 7},
                                           {392, 70, 0, 2},
                                           {60, 260, 2, 4},
                                           {160, 330, 3, 6},
                                           {250, 270, 1, 8},
                                           {330, 380, 0, 4},
                                           {420, 250, 1, 2},
                                           {100, 440, 2, 1},
                                           {440, 430, 3, 3}}};

// A burst fired from here, seen this many ticks into its flight.
constexpr int BURST_X = 210;
constexpr int BURST_Y = 300;
constexpr int BURST_TICKS = 60;

// The panel shows a three-figure score and a two-figure combo; the charge
// bar stands above the burst's price.
constexpr GameState PLAY_STATE{.live_count = static_cast<std::int32_t>(MARCHERS.size()),
                               .max_marchers = static_cast<std::int32_t>(MARCHERS.size()),
                               .mines = 4,
                               .score = 123,
                               .combo = 17,
                               .charge = 14,
                               .prev_buttons = 0,
                               .level_kills = 0};
constexpr float GAME_OVER_SCORE = 123.0F;

// The shots of one burst, fired and flown by the game's own tick over an
// empty field, where no marcher spawns and none is hit.
ShotSlots burst_in_flight() {
  GameState state = START_STATE;
  state.max_marchers = 0;
  state.charge = BURST_PRICE + 1;
  MarcherSlots nobody{};
  ShotSlots shots{};
  mouse_x = BURST_X;
  mouse_y = BURST_Y;
  mouse_b = RIGHT_BUTTON;
  simulate_tick(state, nobody, shots);
  mouse_b = 0;
  for (int t = 1; t < BURST_TICKS; ++t) {
    simulate_tick(state, nobody, shots);
  }
  return shots;
}

void play(BITMAP* b) {
  MarcherSlots marchers{};
  for (std::size_t i = 0; i < MARCHERS.size(); ++i) {
    const Placed& p = MARCHERS[i];
    marchers[i] = Marcher{
        .x = p.x, .y = p.y, .speed = 0.5F, .dying = 0, .live = 1, .kind = p.kind, .frame = p.frame, .frame_timer = 0};
  }
  ShotSlots shots = burst_in_flight();
  mouse_x = 226;
  mouse_y = 172;
  compose_field(b, PLAY_STATE, marchers, shots);
}

void game_over(BITMAP* b) {
  mouse_x = 330;
  mouse_y = 322;
  const GameOverChoice choice{
      .answer = ANSWER_QUIT, .clicked = false, .again_highlight = BUTTON_LIT, .quit_highlight = 0};
  draw_game_over_picture(b, GAME_OVER_SCORE, choice);
}

void title(BITMAP* b) {
  mouse_x = 240;
  mouse_y = 300;
  compose_title(b);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mock_screens PATH/TO/Tulka.dat OUTPUT_DIR\n");
    return 2;
  }
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
    std::fprintf(stderr, "mock_screens: the library did not start\n");
    return 1;
  }
  set_color_depth(32);
  PackVerdict verdict;
  asset_pack = load_checked_pack(argv[1], verdict);
  if (asset_pack == nullptr) {
    std::fprintf(stderr, "mock_screens: %s %s\n", argv[1], verdict.reason.c_str());
    return 1;
  }
  BITMAP* screen_copy = create_bitmap(WINDOW_W, WINDOW_H);
  clear_bitmap(screen_copy);
  const std::string out = argv[2];
  struct Mock {
    void (*compose)(BITMAP*);
    const char* file;
  };
  for (const Mock& mock : {Mock{play, "play.bmp"}, Mock{game_over, "game_over.bmp"}, Mock{title, "title.bmp"}}) {
    mock.compose(screen_copy);
    const std::string path = out + "/" + mock.file;
    if (save_bitmap(path.c_str(), screen_copy, nullptr) != 0) {
      std::fprintf(stderr, "mock_screens: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  destroy_bitmap(screen_copy);
  unload_datafile(asset_pack);
  asset_pack = nullptr;
  return 0;
}
