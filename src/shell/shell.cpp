#include "shell/shell.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "shell/ending.h"
#include "shell/globals.h"
#include "shell/input_latch.h"
#include "shell/random.h"
#include "shell/window_identity.h"

namespace {

constexpr int PALETTE_DEPTH = 8;
constexpr int UNKNOWN_DEPTH = 0;
constexpr int TRUE_COLOUR_DEPTH = 32;

// The desktop's depth, but true colour where the desktop has a palette or
// will not say: the pictures hold colours that a palette of the desktop's
// does not, and the library converts true colour to any window.
int window_color_depth(int desktop_depth) {
  return desktop_depth == PALETTE_DEPTH || desktop_depth == UNKNOWN_DEPTH ? TRUE_COLOUR_DEPTH : desktop_depth;
}

}  // namespace

bool start_system() {
  identify_window();  // allegro_init creates the window with it
  if (allegro_init() != 0) {
    // Nothing else may be installed now: the keyboard would crash.
    std::fprintf(stderr,
                 "tulka: the Allegro library could not start: %s.\n"
                 "tulka: the game needs a graphical display; is DISPLAY set?\n",
                 allegro_error[0] != '\0' ? allegro_error : "no system driver could be used");
    return false;
  }
  restore_crash_signals();  // allegro_init took them
  install_keyboard();
  install_mouse();
  title_window();  // allegro_init titled it after the binary
  install_timer();
  install_input_latch();
  set_color_depth(window_color_depth(desktop_color_depth()));
  if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, WINDOW_W, WINDOW_H, 0, 0) != 0) {
    report_problem(window_problem(allegro_error).c_str());
    allegro_exit();
    return false;
  }
  set_close_button_callback(on_close_button);
  install_ending_handlers();
  return true;
}

bool prepare_run() {
  rng::srand(static_cast<std::uint32_t>(std::time(nullptr)));
  back_buffer = create_bitmap(SCREEN_W, SCREEN_H);
  if (back_buffer == nullptr) {
    report_problem(MEMORY_PROBLEM);
    return false;
  }
  // A new bitmap holds whatever memory held; the title never clears the strip.
  clear_bitmap(back_buffer);
  return true;
}

void end_run() {
  if (asset_pack != nullptr) {
    unload_datafile(asset_pack);
    asset_pack = nullptr;
  }
  if (back_buffer != nullptr) {
    destroy_bitmap(back_buffer);
    back_buffer = nullptr;
  }
  allegro_exit();
}

std::string window_problem(std::string_view library_error) {
  return std::string("The game window could not be opened (") +
         std::string(library_error.empty() ? std::string_view("no reason given") : library_error) +
         "). The game needs a desktop that can show a window of " + std::to_string(WINDOW_W) + " x " +
         std::to_string(WINDOW_H) + " pixels: check the display's settings, then start the game again.";
}

void report_problem(const char* line) {
  std::fprintf(stderr, "tulka: %s\n", line);
  const std::string lines = break_into_lines(line);
  end_at_once_on_signal(true);
  allegro_message("%s\n", lines.c_str());
  end_at_once_on_signal(false);
}

std::string break_into_lines(std::string_view text, std::size_t limit) {
  std::string out;
  std::size_t line_length = 0;
  bool line_has_words = false;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == '\n') {
      out += '\n';
      line_length = 0;
      line_has_words = false;
      ++at;
      continue;
    }
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    const std::size_t end = text.find_first_of(" \n", at);
    const std::string_view word = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    if (line_has_words && line_length + 1 + word.size() > limit) {
      out += '\n';
      line_length = 0;
      line_has_words = false;
    }
    if (line_has_words) {
      out += ' ';
      ++line_length;
    }
    out += word;
    line_length += word.size();
    line_has_words = true;
    at += word.size();
  }
  return out;
}
