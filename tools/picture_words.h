#pragma once
// The words of the title and game-over pictures that name the player's
// input, and their icons: one file of lines per input, words_INPUT.txt in
// assets/pictures (mouse and keys for the desktop, touch for phones and
// tablets). Everything else on the pictures is the same for every input.
// Used only by the painter and its tests, never by the game.
//
// File syntax, line by line:
//   # ...        a comment (also blank lines)
//   SLOT TEXT    the words or the icon's sprite name for SLOT, to the end of
//                the line; every slot of InputWords once

#include <string>

struct InputWords {
  // The title's three how-to-play entries: an icon, then a line in cream
  // and (but for the last) a second line in pale grey.
  std::string kill_icon, kill, kill_more;
  std::string burst_icon, burst, burst_more;
  std::string end_icon, end;
  std::string start;          // at the foot of the title
  std::string again_or_quit;  // under the game-over screen's two buttons
};

// The file of an input's words in the picture sources' folder.
std::string input_words_path(const std::string& source_dir, const std::string& input);

// Reads one input's words. On failure returns false with `error` naming the
// file and, where it has one, the line.
bool read_input_words(const std::string& path, InputWords& words, std::string& error);
