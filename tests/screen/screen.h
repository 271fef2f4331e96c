#pragma once
// The game's window as the tests and the benchmark probes see it: pixels read
// through X as 0xRRGGBB at any depth of the display, and what a frame of the
// flat-colour test pack (tests/e2e/flat_colours.txt) shows.

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using Colour = std::uint32_t;  // 0xRRGGBB
inline constexpr Colour NO_COLOUR = 0xFF000000U;

struct Box {
  int x;
  int y;
  int w;
  int h;
};

struct Point {
  int x;
  int y;
};

// A rectangle of a window's pixels, in the window's own coordinates.
struct Frame {
  Box box{};
  std::vector<Colour> pixels;

  // The colour at window position (x, y); NO_COLOUR outside the rectangle.
  Colour at(int x, int y) const;
};

// Reads `box` of `window` (the root window too). False if the window is gone,
// unmapped or smaller than the box. Needs an error handler that returns
// (X's own ends the program): install_quiet_error_handler.
bool read_window(Display* display, Window window, Box box, Frame& frame);
void install_quiet_error_handler();

// A frame kept as a binary PPM, and read back with its origin at (0, 0).
bool save_ppm(const Frame& frame, const std::string& path);
bool load_ppm(const std::string& path, Frame& frame);

// The title screen's version text: its box, and whether enough of the box
// shows the version's ink for the text to count as drawn.
Box version_box();
bool version_shown(const Frame& frame);

Colour colour_from(int red, int green, int blue);
// "R,G,B" to a colour; NO_COLOUR if it is not one.
Colour parse_rgb(const std::string& text);
std::string format_rgb(Colour colour);

long count_colour(const Frame& frame, Colour colour, Box box);

// ---- frames of the flat-colour pack ----

// The panel's numbers as digits, each "-" when no digit shows.
struct PanelReading {
  std::string score;
  std::string combo;
  std::string mines;
};
PanelReading read_panel(const Frame& frame);
Box panel_digits_box();  // what read_panel reads

// The top-left corner of one wholly visible marcher body, low on the field
// first, since those are nearest to escaping.
std::optional<Point> find_marcher(const Frame& frame);
Box field_box();  // what find_marcher and find_canopy read

// Pixels of any marcher body's colour in the box.
long count_marcher_pixels(const Frame& frame, Box box);

// ---- frames of the shipped pack ----

// A point on a marcher's body, lowest first, found by the red middle stripe
// of its canopy between two cream ones.
std::optional<Point> find_canopy(const Frame& frame, Colour red, Colour cream);
