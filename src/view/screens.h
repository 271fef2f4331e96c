#pragma once
// What the title, play and game-over screens draw alike.

#include <allegro.h>

// A colour that the game, or a tool that paints its pictures, draws in.
struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
};
// Its value for bitmaps of the current colour depth.
inline int colour(Rgb c) { return makecol(c.r, c.g, c.b); }

// A screen's picture is asked for taller than the window; the library clips
// it. It leaves the strip on the right as it was (NOT-BUGS.md).
inline constexpr int BACKDROP_W = 480;
inline constexpr int BACKDROP_H = 640;

// Picture `picture` of the pack, from the window's top-left corner.
void draw_backdrop(BITMAP* target, int picture);

// The pointer picture, its hot spot on the mouse position.
void draw_pointer(BITMAP* target);
