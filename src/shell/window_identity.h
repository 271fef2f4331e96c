#pragma once
// What the desktop knows the game's window by: its title, and the name and
// class that let docks and task switchers match it to the desktop entry
// (whose StartupWMClass is the class).

inline constexpr const char* WINDOW_TITLE = "Tulka";
inline constexpr const char* WINDOW_RES_NAME = "tulka";
inline constexpr const char* WINDOW_RES_CLASS = "Tulka";

// Gives the library's window its name, its class and the game's own icon.
// Call before allegro_init, which creates the window, hidden, with them.
void identify_window();

// Titles the window and, where the desktop takes one, gives it its icon in
// full colour. Call after allegro_init, which titles it after the binary,
// and before set_gfx_mode shows it.
void title_window();
