#pragma once
// Start-up and shutdown of one run of the program.

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr int WINDOW_W = 496;
inline constexpr int WINDOW_H = 540;

// Starts the library and opens the window. On failure it has already told the
// player why and shut the library down, and returns false.
bool start_system();

// Seeds the random source from the clock and creates back_buffer. On failure
// it has told the player why, and returns false.
bool prepare_run();

// Releases the pack, back_buffer and the library, in that order.
void end_run();

// Tells the player about a problem that ends the game: on stderr in one
// line, and in a message box, broken into lines where the box does not
// break them itself. After an ending signal, on stderr only.
void report_problem(const char* line);

// The texts of the problems that end the game before play: what is wrong,
// then what the player can do about it.
std::string window_problem(std::string_view library_error);
inline constexpr const char* MEMORY_PROBLEM =
    "There is not enough memory for the game's picture buffer. Close some other programs, then start the game "
    "again.";

// A box that does not wrap (xmessage) grows with its longest line up to a
// width of its own and cuts every line there (about 70 characters of its
// font). Lines of at most this many characters are seen whole.
inline constexpr std::size_t MESSAGE_LINE_LIMIT = 60;

// `text` broken at spaces into lines of at most `limit` characters, joined
// by '\n'. A word longer than the limit starts a line of its own and is cut
// after a folder separator where it has one, else at the limit; line breaks
// already in the text are kept.
std::string break_into_lines(std::string_view text, std::size_t limit = MESSAGE_LINE_LIMIT);
