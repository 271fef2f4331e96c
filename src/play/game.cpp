#include "play/game.h"

#include <algorithm>
#include <string>

#include "play/records.h"
#include "play/tick.h"
#include "shell/globals.h"
#include "shell/input_latch.h"
#include "shell/pack_check.h"
#include "shell/platform.h"
#include "shell/shell.h"
#include "view/field.h"
#include "view/game_over.h"
#include "view/screens.h"

namespace {

// Shows title frames, unpaced (NOT-BUGS.md), at least one, until a mouse button is held
// or has been pressed. Returns false if the window was closed instead.
bool show_title_screen() {
  screen_shown(Screen::title);
  do {
    if (close_requested) {
      return false;
    }
    draw_title_frame();
  } while (mouse_b == 0 && take_button_presses() == 0);
  return true;
}

}  // namespace

std::string pack_problem(std::string_view reason, std::string_view folder) {
  const std::string where = folder.empty() ? std::string("the folder it was started in, which the system did not name")
                                           : "the folder it was started in, \"" + std::string(folder) + '"';
  return std::string("The asset pack \"") + PACK_FILE + "\" " + std::string(reason) + ". The game reads it from " +
         where + ". The game cannot run without it. Start the game from the folder that holds " + PACK_FILE +
         ", or install the game again.";
}

std::string site_pack_problem(std::string_view reason) {
  return std::string("The asset pack \"") + PACK_FILE + "\" " + std::string(reason) +
         ". The game cannot run without it. Try again; if that does not help, the game's files on this site are "
         "damaged, and whoever runs the site should be told.";
}

bool replace_asset_pack() {
  if (asset_pack != nullptr) {
    unload_datafile(asset_pack);
    asset_pack = nullptr;
  }
  PackVerdict verdict;
  asset_pack = load_checked_pack(PACK_FILE, verdict);
  if (asset_pack == nullptr) {
    const std::string problem = files_from() == FilesFrom::site ? site_pack_problem(verdict.reason)
                                                                : pack_problem(verdict.reason, working_folder());
    report_problem(problem.c_str());
    return false;
  }
  return true;
}

void set_up_play(GameState& state, MarcherSlots& marchers, ShotSlots& shots) {
  take_all_ticks();
  drop_latched_presses();
  start_game(state, marchers, shots);
}

std::int32_t play_counted_ticks(GameState& state, MarcherSlots& marchers, ShotSlots& shots) {
  const std::int32_t ticks = std::min(take_all_ticks(), MAX_TICKS_PER_PASS);
  for (std::int32_t i = 0; i < ticks; ++i) {
    simulate_tick(state, marchers, shots);
  }
  return ticks;
}

void compose_title(BITMAP* target) {
  draw_backdrop(target, PIC_TITLE);
  textprintf_ex(target, font, VERSION_X, VERSION_Y, colour(VERSION_COLOUR), -1, "%s", VERSION_TEXT);
  draw_pointer(target);
}

void draw_title_frame() {
  compose_title(back_buffer);
  present();
}

int play_game() {
  if (!replace_asset_pack()) {
    return GAME_FAILED;
  }
  // A button still held from the last screen skips the title (NOT-BUGS.md).
  if (mouse_b == 0 && !show_title_screen()) {
    return QUIT;
  }
  install_int_ex(on_tick, BPS_TO_TIMER(TICKS_PER_SECOND));

  GameRecords game{};
  set_up_play(game.state, game.marchers, game.shots);

  // Esc means "end this game" whenever it is seen, so Esc still held as play
  // begins ends it here, before any tick or frame; the loop looks after each
  // frame. Nothing else ends a game (NOT-BUGS.md).
  if (key[KEY_ESC] == 0) {
    screen_shown(Screen::play);
    for (;;) {
      if (tick_count.load() == 0) {
        rest(1);
      }
      play_counted_ticks(game.state, game.marchers, game.shots);
      draw_field(game.state, game.marchers, game.shots);
      if (key[KEY_ESC] != 0 || take_key_press(KEY_ESC)) {
        break;
      }
      if (close_requested) {
        return QUIT;
      }
    }
  }
  if (close_requested) {
    return QUIT;
  }
  // The score goes to the game-over screen as a float, which holds it exactly (see draw_panel).
  return show_game_over(static_cast<float>(game.state.score));
}
