/*
 * Reads one input's words file into an InputWords by looking up each line's first word in a fixed
 * table that pairs a slot name with a member pointer, so one assignment fills whichever field the
 * line names. A flag per table entry rejects a second line for a slot while reading, and after the
 * last line it catches any slot that never appeared. Every failure returns false at once, with the
 * path and, where there is one, the line number in `error`.
 */
#include "picture_words.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <string_view>

namespace {

struct Slot {
  std::string_view name;
  // Member pointer into InputWords: the reader assigns through it with words.*text.
  std::string InputWords::*text;
};

// Missing slots are checked in this order, so the first one in this list is the one reported.
constexpr std::array<Slot, 10> SLOTS{{{"kill_icon", &InputWords::kill_icon},
                                      {"kill", &InputWords::kill},
                                      {"kill_more", &InputWords::kill_more},
                                      {"burst_icon", &InputWords::burst_icon},
                                      {"burst", &InputWords::burst},
                                      {"burst_more", &InputWords::burst_more},
                                      {"end_icon", &InputWords::end_icon},
                                      {"end", &InputWords::end},
                                      {"start", &InputWords::start},
                                      {"again_or_quit", &InputWords::again_or_quit}}};

// The newline is absent because getline strips it; '\r' is here so lines ending in CRLF lose it
// too.
constexpr std::string_view SPACES = " \t\r";

}  // namespace

std::string input_words_path(const std::string& source_dir, const std::string& input) {
  return source_dir + "/words_" + input + ".txt";
}

bool read_input_words(const std::string& path, InputWords& words, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = path + ": cannot read";
    return false;
  }
  // given[i] belongs to SLOTS[i]; it catches repeated lines now and missing ones after the file
  // ends.
  std::array<bool, SLOTS.size()> given{};
  int line_no = 0;
  for (std::string line; std::getline(in, line);) {
    ++line_no;
    const std::size_t first = line.find_first_not_of(SPACES);
    if (first == std::string::npos || line[first] == '#') {
      continue;
    }
    // When the name runs to the line's end, find_first_of gives npos, and min turns that into the
    // line's size so the substring length stays right.
    const std::size_t name_end = std::min(line.find_first_of(SPACES, first), line.size());
    const std::string_view name = std::string_view(line).substr(first, name_end - first);
    // The words run to the last letter of the line: a space left at its
    // end would move a centred line.
    const std::size_t text_begin = line.find_first_not_of(SPACES, name_end);
    const std::size_t text_end = line.find_last_not_of(SPACES) + 1;
    const auto fail = [&](const std::string& why) {
      error = path;
      error.append(":").append(std::to_string(line_no)).append(": ").append(why);
      return false;
    };
    std::size_t i = 0;
    while (i < SLOTS.size() && SLOTS[i].name != name) {
      ++i;
    }
    if (i == SLOTS.size()) {
      return fail("no slot called " + std::string(name));
    }
    if (given[i]) {
      return fail("a second line for " + std::string(name));
    }
    if (text_begin == std::string::npos) {
      return fail(std::string(name) + " has no words");
    }
    // For "kill  Tap a foe  " this stores "Tap a foe". Slots read before a failing line stay
    // written in `words`.
    words.*SLOTS[i].text = line.substr(text_begin, text_end - text_begin);
    given[i] = true;
  }
  for (std::size_t i = 0; i < SLOTS.size(); ++i) {
    if (!given[i]) {
      error = path + ": no line for " + std::string(SLOTS[i].name);
      return false;
    }
  }
  return true;
}
