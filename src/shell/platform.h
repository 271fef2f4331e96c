#pragma once
// What the game asks of its system beyond the library. Each system's side
// is in platform_<system>.cpp; the build takes only its own.

#include <string>

// Whether the system's message box (allegro_message) breaks long lines
// itself. Where it does, it gets whole sentences; where it does not, the
// game breaks them first (break_into_lines).
bool message_box_wraps();

// The screens of a run, as the system's side of the window may show
// controls of its own beside them.
enum class Screen { title, play, game_over };

// Tells the system which screen the game shows from now on. In the browser
// the page learns of it, and offers a touch screen the keys a screen takes
// (Esc in play); a desktop window has nothing to add.
void screen_shown(Screen screen);

// Where the player's copy of the game lives, for the words of a problem
// with its files: a folder on a desktop, a web site in the browser, whose
// player can only try again and tell whoever hosts it.
enum class FilesFrom { folder, site };
FilesFrom files_from();

// The working folder in full, as the system names it, in UTF-8; empty when
// the system does not say. The pack is read from there, by its bare name.
std::string working_folder();
