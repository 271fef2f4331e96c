// Entry point: one run of the program plays games until the player quits.

#include <allegro.h>

#include <cstdlib>

#include "play/game.h"
#include "shell/ending.h"
#include "shell/shell.h"

int main() {
  // A signal that asked the game to end meanwhile ends it by that signal.
  if (!start_system()) {
    pass_on_ending_signal();
    return EXIT_FAILURE;
  }
  if (!prepare_run()) {
    end_run();
    pass_on_ending_signal();
    return EXIT_FAILURE;
  }
  int answer = PLAY_AGAIN;
  while (answer == PLAY_AGAIN) {
    answer = play_game();
  }
  end_run();
  pass_on_ending_signal();
  return answer == GAME_FAILED ? EXIT_FAILURE : EXIT_SUCCESS;
}
END_OF_MAIN()
