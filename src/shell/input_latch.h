#pragma once
// Presses remembered until a look takes them. The library keeps mouse_b and
// key[] for the moment only: a press and its release that both reach it
// between two looks leave the button down for microseconds, and code that
// polls never sees it. The library also reports every event to two callbacks
// of ours, on its input thread; they remember each press here.

// Points the library's mouse and keyboard callbacks at the two below.
void install_input_latch();

// The library's callbacks. Tests feed them events as the library would.
void on_mouse_event(int flags);
void on_key_event(int scancode);

// The bits of mouse_b, which the latch keeps in the same form.
inline constexpr int LEFT_BUTTON = 1;
inline constexpr int RIGHT_BUTTON = 2;
inline constexpr int MIDDLE_BUTTON = 4;

// The buttons (mouse_b bits) pressed since the last take while no other
// button was down, and forgets them. A look that has just counted a press
// it saw held in mouse_b says so: if that press has not been remembered
// yet, it is not remembered when it arrives, so that it counts once.
int take_button_presses(bool counted_a_held_press = false);

// Whether the key has been pressed since its press was last taken; the
// first leaves it remembered, the second forgets it.
bool key_latched(int scancode);
bool take_key_press(int scancode);

// Forgets every press remembered so far: a screen that opens acts only on
// presses made while it shows.
void drop_latched_presses();
