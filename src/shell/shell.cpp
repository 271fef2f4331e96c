#include "shell/shell.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "shell/ending.h"
#include "shell/globals.h"
#include "shell/input_latch.h"
#include "shell/platform.h"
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
  hold_ending_signals();
  if (allegro_init() != 0) {
    release_ending_signals();  // one held meanwhile ends the process by its own action
    // Nothing else may be installed now: the keyboard would crash.
    std::fprintf(stderr,
                 "tulka: the Allegro library could not start: %s.\n"
                 "tulka: the game needs a graphical display; is DISPLAY set?\n",
                 allegro_error[0] != '\0' ? allegro_error : "no system driver could be used");
    return false;
  }
  restore_crash_signals();  // allegro_init took them
  install_ending_handlers();
  release_ending_signals();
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
  const std::string text = message_box_wraps() ? std::string(line) : break_into_lines(line);
  end_at_once_on_signal(true);
  // A signal that came before the box has asked the game to end: no box then.
  if (ending_signal() == 0) {
    allegro_message("%s\n", text.c_str());
  }
  end_at_once_on_signal(false);
}

namespace {

// Where a word too long for a line is cut: after the last folder separator
// that keeps the piece within `limit`, or else at the limit.
std::size_t piece_length(std::string_view word, std::size_t limit) {
  if (word.size() <= limit) {
    return word.size();
  }
  const std::size_t separator = word.substr(0, limit).find_last_of("/\\");
  return separator == std::string_view::npos || separator == 0 ? limit : separator + 1;
}

}  // namespace

std::string break_into_lines(std::string_view text, std::size_t limit) {
  std::string out;
  std::size_t line_length = 0;
  std::size_t at = 0;
  const auto new_line = [&] {
    out += '\n';
    line_length = 0;
  };
  while (at < text.size()) {
    if (text[at] == '\n') {
      new_line();
      ++at;
      continue;
    }
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    const std::size_t end = text.find_first_of(" \n", at);
    std::string_view word = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    at += word.size();
    if (line_length > 0 && line_length + 1 + word.size() > limit) {
      new_line();
    }
    if (line_length > 0) {
      out += ' ';
      ++line_length;
    }
    // A word longer than a line (a deep folder's path) goes on in pieces.
    for (std::size_t piece = piece_length(word, limit); piece < word.size(); piece = piece_length(word, limit)) {
      out += word.substr(0, piece);
      new_line();
      word.remove_prefix(piece);
    }
    out += word;
    line_length += word.size();
  }
  return out;
}
