#pragma once
// The driver of one game: pack, title screen, frame loop, game-over screen.

#include <cstdint>
#include <string>
#include <string_view>

#include "play/records.h"
#include "play/version.h"
#include "view/game_over.h"
#include "view/screens.h"

// Results of play_game: the game-over screen's answer is passed on as it is.
inline constexpr int PLAY_AGAIN = ANSWER_AGAIN;
inline constexpr int QUIT = ANSWER_QUIT;
inline constexpr int GAME_FAILED = -1;  // the asset pack was unusable; already reported

inline constexpr const char* VERSION_TEXT = "Version: " TULKA_VERSION;
inline constexpr int VERSION_X = 25;
inline constexpr int VERSION_Y = 150;
inline constexpr Rgb VERSION_COLOUR{255, 255, 255};

// The most ticks one pass of the frame loop simulates; the rest of the count
// is dropped (NOT-BUGS.md). Half a second: a pass lasts one frame, under half
// a millisecond at worst with the busiest tick under 10 us, so only a process
// that did not run for half a second (stopped with Ctrl-Z or by a debugger,
// on a paused machine, starved) finds this many waiting; every backlog a
// running game meets stays far below it and is played whole.
inline constexpr std::int32_t MAX_TICKS_PER_PASS = 50;

// Takes every tick counted since the last pass and simulates them, at most
// MAX_TICKS_PER_PASS of them. Returns how many it simulated.
std::int32_t play_counted_ticks(GameState& state, MarcherSlots& marchers, ShotSlots& shots);

// Runs one game and returns what the player chose next.
int play_game();

// The text of the problem when the pack is unusable, from the reason the
// check gives and the folder it was read from (empty: the system did not
// say): what is wrong, where, then what the player can do about it.
std::string pack_problem(std::string_view reason, std::string_view folder);
// The same for a game played from a web site: no folder is the player's,
// so what is wrong, then to try again and, if that fails, to tell the site.
std::string site_pack_problem(std::string_view reason);

// Releases the previous game's pack and loads "Tulka.dat" afresh, after
// checking it. On failure it tells the player and returns false.
bool replace_asset_pack();

// A fresh game's start state. The ticks counted and the presses made before
// play begins (game-over screen, pack load, title) are dropped: every game
// starts as fresh as the first, whose timer starts only now.
void set_up_play(GameState& state, MarcherSlots& marchers, ShotSlots& shots);

// One frame of the title screen into `target`: picture, version and pointer.
void compose_title(BITMAP* target);

// compose_title into back_buffer, then present.
void draw_title_frame();
