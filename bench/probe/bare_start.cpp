// The library alone doing what the game does up to its first title frame,
// and again from P on the game-over screen to the next title frame: the
// same library calls in the same order, with the bare load_datafile and
// nothing of the game's own. The start-up probe times it beside the game.
//
// A mouse button on the title shows the game-over picture, where P loads
// the pack again and shows the title, as a new game does.
//
// Usage: bare_start   (in a folder that holds Tulka.dat; DISPLAY must be set)

#include <allegro.h>

#include <cstdlib>

#include "play/game.h"
#include "shell/assets.h"
#include "shell/shell.h"
#include "shell/window_identity.h"

namespace {

volatile int close_pressed = 0;
void on_close() { close_pressed = 1; }

void title_frame(DATAFILE* pack, BITMAP* buffer) {
  BITMAP* title = pack_bitmap(pack, PIC_TITLE);
  blit(title, buffer, 0, 0, 0, 0, title->w, title->h);
  textprintf_ex(buffer, font, VERSION_X, VERSION_Y, makecol(255, 255, 255), -1, "%s", VERSION_TEXT);
  masked_blit(pack_bitmap(pack, PIC_POINTER), buffer, 0, 0, mouse_x - POINTER_HOT_SPOT, mouse_y - POINTER_HOT_SPOT,
              POINTER_SIZE, POINTER_SIZE);
  blit(buffer, screen, 0, 0, 0, 0, SCREEN_W, SCREEN_H);
}

void game_over_frame(DATAFILE* pack, BITMAP* buffer) {
  BITMAP* picture = pack_bitmap(pack, PIC_GAME_OVER);
  blit(picture, buffer, 0, 0, 0, 0, picture->w, picture->h);
  blit(buffer, screen, 0, 0, 0, 0, SCREEN_W, SCREEN_H);
}

}  // namespace

int main() {
  // The game's window name, class and icon are library calls too.
  identify_window();
  if (allegro_init() != 0) {
    return EXIT_FAILURE;
  }
  install_keyboard();
  install_mouse();
  title_window();
  install_timer();
  set_color_depth(desktop_color_depth());
  if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, WINDOW_W, WINDOW_H, 0, 0) != 0) {
    return EXIT_FAILURE;
  }
  set_close_button_callback(on_close);
  BITMAP* buffer = create_bitmap(SCREEN_W, SCREEN_H);
  clear_bitmap(buffer);
  while (close_pressed == 0) {
    DATAFILE* pack = load_datafile(PACK_FILE);
    if (pack == nullptr) {
      return EXIT_FAILURE;
    }
    do {
      title_frame(pack, buffer);
    } while (mouse_b == 0 && close_pressed == 0);
    while (key[KEY_P] == 0 && close_pressed == 0) {
      game_over_frame(pack, buffer);
    }
    unload_datafile(pack);
  }
  destroy_bitmap(buffer);
  allegro_exit();
  return EXIT_SUCCESS;
}
END_OF_MAIN()
