// Web side of platform.h: the page shows a message whole and wraps it to its
// own width, learns which screen shows (Module.gameScreen, page.js), the
// game's files come from a site, and the working folder is the root of the
// program's file system, where the page puts the pack.

#include "shell/platform.h"

#include <emscripten.h>

#include <string>

bool message_box_wraps() { return true; }

void screen_shown(Screen screen) {
  const char* name = screen == Screen::title ? "title" : screen == Screen::play ? "play" : "game_over";
  EM_ASM(
      {
        if (Module['gameScreen']) Module['gameScreen'](UTF8ToString($0));
      },
      name);
}

FilesFrom files_from() { return FilesFrom::site; }

std::string working_folder() { return "/"; }
