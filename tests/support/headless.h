#pragma once
// The library without a display, for unit tests: memory bitmaps, drawing and
// the built-in font work; mouse_b, mouse_x, mouse_y and key[] are plain
// globals that a test sets itself.

#include <allegro.h>

// While one lives, SCREEN_W and SCREEN_H read the window's size (WINDOW_W x
// WINDOW_H), as with the window open. Only for code that reads the window's size; nothing is drawn to it.
class WindowSize {
 public:
  WindowSize();
  ~WindowSize();
  WindowSize(const WindowSize&) = delete;
  WindowSize& operator=(const WindowSize&) = delete;

 private:
  GFX_DRIVER* saved_;
};

// Sets the mouse state that the game reads.
void set_mouse(int buttons, int x, int y);

// Releases every key.
void release_keys();

// Releases every button as the library would report it, and forgets every
// press remembered by the input latch.
void forget_latched_presses();
