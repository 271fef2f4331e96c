/*
 * Turns pixels from an X window or a P6 PPM file into a Frame of 0xRRGGBB colours and reads the
 * game's screen from it. read_window converts true-colour pixels through the visual's masks and
 * palette pixels through the colormap, while load_ppm and save_ppm move frames to and from disk.
 * Frame::at returns NO_COLOUR for any point outside the frame's box, so the readers probe near
 * edges without bounds checks. The readers go by exact colour: panel digits by the flat pack's
 * digit colours, the version by a count of its ink, marchers by body-colour runs of the right
 * width and canopies by a red stripe between cream ones.
 */
#include "screen/screen.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <fstream>
#include <numeric>
#include <string_view>

#include "flat_colours.h"
#include "play/game.h"
#include "play/records.h"
#include "view/panel.h"

namespace {

constexpr int CHANNEL_MAX = 255;
// Far above any window's side, and far below a size whose bytes overflow.
constexpr int PPM_SIDE_MAX = 1 << 14;
// 65535 / 255 = 257, so a 16-bit X channel divided by it, rounded, gives 8 bits.
constexpr int SHORT_PER_CHANNEL = 257;  // X's 16-bit colour channels over 8-bit ones

// The library's built-in font, which the version is written in.
constexpr int FONT_W = 8;
constexpr int FONT_H = 8;
// Pixels of the version's box in its ink for the text to count as drawn.
constexpr long VERSION_PIXELS_NEEDED = 60;

// Drops every X error; installed in place of Xlib's default handler, which ends the process.
int quiet_error(Display* /*display*/, XErrorEvent* /*error*/) { return 0; }

// One channel of a true-colour pixel, scaled to 0..255.
int channel(unsigned long pixel, unsigned long mask) {
  // A visual without this channel reads as 0; this also keeps the shift and division below away
  // from a zero mask.
  if (mask == 0) {
    return 0;
  }
  const int shift = std::countr_zero(mask);
  const unsigned long top = mask >> shift;
  // Scales the field to 0..255 with rounding: for mask 0xf800, shift is 11 and top 31, so field 31
  // gives 255 and field 16 gives (4080 + 15) / 31 = 132.
  return static_cast<int>((((pixel & mask) >> shift) * CHANNEL_MAX + top / 2) / top);
}

// A palette display's colours, 8 bits a channel, by pixel value.
std::vector<Colour> palette(Display* display, const XWindowAttributes& attributes) {
  // One cell per colormap entry, cell i asking for pixel value i, so the result is indexed by
  // pixel.
  std::vector<XColor> cells(static_cast<std::size_t>(attributes.visual->map_entries));
  for (std::size_t i = 0; i < cells.size(); ++i) {
    cells[i].pixel = i;
  }
  XQueryColors(display, attributes.colormap, cells.data(), static_cast<int>(cells.size()));
  std::vector<Colour> colours(cells.size());
  std::transform(cells.begin(), cells.end(), colours.begin(), [](const XColor& c) {
    // Rounds a 16-bit channel to 8 bits: 0x8080 = 32896 gives (32896 + 128) / 257 = 128.
    const auto eight = [](unsigned short v) { return (v + SHORT_PER_CHANNEL / 2) / SHORT_PER_CHANNEL; };
    return colour_from(eight(c.red), eight(c.green), eight(c.blue));
  });
  return colours;
}

// The flat pack's digits, by colour.
constexpr std::array<Colour, 10> DIGITS{FLAT_DIGIT_0, FLAT_DIGIT_1, FLAT_DIGIT_2, FLAT_DIGIT_3, FLAT_DIGIT_4,
                                        FLAT_DIGIT_5, FLAT_DIGIT_6, FLAT_DIGIT_7, FLAT_DIGIT_8, FLAT_DIGIT_9};
constexpr std::array<Colour, MARCHER_KINDS> MARCHER_BODIES{FLAT_MARCHER_0, FLAT_MARCHER_1, FLAT_MARCHER_2,
                                                           FLAT_MARCHER_3};
// A digit fills the middle of its cell.
constexpr int DIGIT_PROBE_DX = DIGIT_W / 2;
constexpr int DIGIT_PROBE_Y = DIGIT_Y + DIGIT_H / 2;

// Reads one digit per cell by the colour at the middle of the digit row; a cell showing no digit
// colour adds nothing.
template <std::size_t N>
std::string number(const Frame& frame, const std::array<int, N>& cells) {
  std::string digits;
  for (const int x : cells) {
    const auto* digit = std::find(DIGITS.begin(), DIGITS.end(), frame.at(x + DIGIT_PROBE_DX, DIGIT_PROBE_Y));
    if (digit != DIGITS.end()) {
      digits += static_cast<char>('0' + (digit - DIGITS.begin()));
    }
  }
  // Strips leading zeros but keeps the last digit: "0042" gives "42" and "000" gives "0"; with no
  // digits the result is "-" and substr is never reached.
  const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size() - 1);
  return digits.empty() ? "-" : digits.substr(first);
}

bool is_marcher_body(Colour colour) {
  return std::find(MARCHER_BODIES.begin(), MARCHER_BODIES.end(), colour) != MARCHER_BODIES.end();
}

// Marchers are looked for from this row up, every MARCHER_SEARCH_STEP pixels:
// one lower would escape before a click on it lands.
constexpr int MARCHER_LOWEST_ROW = 420;
constexpr int MARCHER_SEARCH_STEP = 4;
// A column well inside a body, to follow it up to the body's top.
constexpr int BODY_COLUMN = 3;

// The shipped canopy: a red stripe 6 to 12 pixels wide between cream ones,
// STRIPE_BELOW rows under its top; the body's point lies CANOPY_TO_POINT
// rows lower, a little low since the marcher falls while the click is sent.
constexpr int CANOPY_LOWEST_ROW = 400;
constexpr int CANOPY_LEFT = 16;
constexpr int CANOPY_RIGHT = 464;
constexpr int STRIPE_BELOW = 3;
constexpr int STRIPE_NARROWEST = 6;
constexpr int STRIPE_WIDEST = 12;
constexpr int CANOPY_TO_POINT = 60;

}  // namespace

// Pixels are stored row by row from the box's corner: for box {10, 20, 100, 50}, point (15, 22) is
// index 2 * 100 + 5 = 205.
Colour Frame::at(int x, int y) const {
  if (x < box.x || y < box.y || x >= box.x + box.w || y >= box.y + box.h) {
    return NO_COLOUR;
  }
  return pixels[static_cast<std::size_t>(y - box.y) * static_cast<std::size_t>(box.w) +
                static_cast<std::size_t>(x - box.x)];
}

void install_quiet_error_handler() { XSetErrorHandler(quiet_error); }

// Reads box, in window coordinates, into frame and returns false before touching frame when the
// attributes or image cannot be had. Palette pixels past the colormap's entries become NO_COLOUR.
bool read_window(Display* display, Window window, Box box, Frame& frame) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0) {
    return false;
  }
  XImage* image = XGetImage(display, window, box.x, box.y, static_cast<unsigned>(box.w), static_cast<unsigned>(box.h),
                            AllPlanes, ZPixmap);
  if (image == nullptr) {
    return false;
  }
  const Visual* visual = attributes.visual;
  const bool true_colour = visual->c_class == TrueColor || visual->c_class == DirectColor;
  const std::vector<Colour> colours = true_colour ? std::vector<Colour>{} : palette(display, attributes);
  frame.box = box;
  frame.pixels.resize(static_cast<std::size_t>(box.w) * static_cast<std::size_t>(box.h));
  for (int y = 0; y < box.h; ++y) {
    for (int x = 0; x < box.w; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      Colour seen = NO_COLOUR;
      if (true_colour) {
        seen = colour_from(channel(pixel, visual->red_mask), channel(pixel, visual->green_mask),
                           channel(pixel, visual->blue_mask));
      } else if (pixel < colours.size()) {
        seen = colours[pixel];
      }
      frame.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(box.w) + static_cast<std::size_t>(x)] = seen;
    }
  }
  XDestroyImage(image);
  return true;
}

bool save_ppm(const Frame& frame, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  // P6 with the frame's size, then three bytes per pixel from each colour's low 24 bits; the
  // result is the stream's state after the last write.
  out << "P6\n" << frame.box.w << ' ' << frame.box.h << "\n255\n";
  for (const Colour c : frame.pixels) {
    const std::array<char, 3> bytes{static_cast<char>(c >> 16), static_cast<char>(c >> 8), static_cast<char>(c)};
    out.write(bytes.data(), bytes.size());
  }
  return static_cast<bool>(out);
}

bool load_ppm(const std::string& path, Frame& frame) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int w = 0;
  int h = 0;
  int depth = 0;
  // Sides are capped at 1 << 14, so the byte count below is at most 16384 x 16384 x 3 =
  // 805,306,368 and fits.
  if (!(in >> magic >> w >> h >> depth) || magic != "P6" || depth != CHANNEL_MAX || w <= 0 || h <= 0 ||
      w > PPM_SIDE_MAX || h > PPM_SIDE_MAX) {
    return false;
  }
  in.get();  // the one blank before the pixels
  std::vector<char> bytes(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
  if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
    return false;
  }
  frame.box = Box{0, 0, w, h};
  frame.pixels.resize(bytes.size() / 3);
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
    frame.pixels[i] = colour_from(byte(i * 3), byte(i * 3 + 1), byte(i * 3 + 2));
  }
  return true;
}

// Eight pixels per character of the built-in font: a 5-character text gives a box 40 wide and 8
// high at the version's place.
Box version_box() {
  return Box{VERSION_X, VERSION_Y, FONT_W * static_cast<int>(std::string_view(VERSION_TEXT).size()), FONT_H};
}

bool version_shown(const Frame& frame) {
  const Colour ink = colour_from(VERSION_COLOUR.r, VERSION_COLOUR.g, VERSION_COLOUR.b);
  // Only exact matches of the version's colour count, so text drawn in another colour reads as
  // missing.
  return count_colour(frame, ink, version_box()) >= VERSION_PIXELS_NEEDED;
}

Colour colour_from(int red, int green, int blue) {
  return (static_cast<Colour>(red) << 16) | (static_cast<Colour>(green) << 8) | static_cast<Colour>(blue);
}

Colour parse_rgb(const std::string& text) {
  int red = 0;
  int green = 0;
  int blue = 0;
  char end = 0;
  const auto in_range = [](int v) { return v >= 0 && v <= CHANNEL_MAX; };
  // The trailing %c turns any text after the third number into a fourth field: "1,2,3" gives 3 and
  // is accepted, "1,2,3x" gives 4 and yields NO_COLOUR, as does a channel outside 0..255.
  if (std::sscanf(text.c_str(), "%d,%d,%d%c", &red, &green, &blue, &end) != 3 || !in_range(red) || !in_range(green) ||
      !in_range(blue)) {
    return NO_COLOUR;
  }
  return colour_from(red, green, blue);
}

// Inverse of parse_rgb: 0x123456 gives "18,52,86".
std::string format_rgb(Colour colour) {
  return std::to_string((colour >> 16) & CHANNEL_MAX) + ',' + std::to_string((colour >> 8) & CHANNEL_MAX) + ',' +
         std::to_string(colour & CHANNEL_MAX);
}

long count_colour(const Frame& frame, Colour colour, Box box) {
  long n = 0;
  for (int y = box.y; y < box.y + box.h; ++y) {
    for (int x = box.x; x < box.x + box.w; ++x) {
      // Points of box outside the frame read as NO_COLOUR, so they count only when colour is
      // NO_COLOUR itself.
      n += frame.at(x, y) == colour ? 1 : 0;
    }
  }
  return n;
}

// One row at the digits' probe height, from x 0 through the mines digit's cell.
Box panel_digits_box() { return Box{0, DIGIT_PROBE_Y, MINES_X + DIGIT_W, 1}; }

PanelReading read_panel(const Frame& frame) {
  // Score is four cells ending at its units cell, combo three and mines one; number turns each
  // into a string.
  constexpr std::array<int, 4> SCORE{SCORE_UNITS_X - 3 * DIGIT_W, SCORE_UNITS_X - 2 * DIGIT_W, SCORE_UNITS_X - DIGIT_W,
                                     SCORE_UNITS_X};
  constexpr std::array<int, 3> COMBO{COMBO_HUNDREDS_X, COMBO_TENS_X, COMBO_UNITS_X};
  constexpr std::array<int, 1> MINES{MINES_X};
  return PanelReading{number(frame, SCORE), number(frame, COMBO), number(frame, MINES)};
}

Box field_box() { return Box{0, 0, FIELD_SIZE, FIELD_SIZE}; }

// Scans rows from 420 up and columns left to right, every 4 pixels. At a body colour it measures
// that colour's run along the row, requires exactly MARCHER_W, then climbs column left + 3 to the
// body's top and returns that top-left point, passing over a body that reaches row 0.
std::optional<Point> find_marcher(const Frame& frame) {
  constexpr int FIELD_RIGHT = FIELD_SIZE - 1;
  for (int y = MARCHER_LOWEST_ROW; y >= 2; y -= MARCHER_SEARCH_STEP) {
    for (int x = 0; x <= FIELD_RIGHT; x += MARCHER_SEARCH_STEP) {
      const Colour c = frame.at(x, y);
      if (!is_marcher_body(c)) {
        continue;
      }
      int left = x;
      while (left > 0 && frame.at(left - 1, y) == c) {
        --left;
      }
      int right = x;
      while (right < FIELD_RIGHT && frame.at(right + 1, y) == c) {
        ++right;
      }
      if (right - left + 1 != MARCHER_W) {
        continue;  // two bodies side by side, or one cut by the strip
      }
      int top = y;
      while (top > 0 && frame.at(left + BODY_COLUMN, top - 1) == c) {
        --top;
      }
      if (top > 0) {
        return Point{left, top};
      }
    }
  }
  return std::nullopt;
}

// Adds count_colour over every body colour, one pass over box per colour.
long count_marcher_pixels(const Frame& frame, Box box) {
  return std::accumulate(MARCHER_BODIES.begin(), MARCHER_BODIES.end(), 0L,
                         [&](long n, Colour body) { return n + count_colour(frame, body, box); });
}

// Scans rows from 400 up and columns 16 to 463 for the top of a red area: a red pixel under a
// non-red one, red again 3 rows down. On that lower row it widens the red run and accepts it when
// right - left is 6 to 12 with cream on both sides.
std::optional<Point> find_canopy(const Frame& frame, Colour red, Colour cream) {
  const auto is = [&](Colour colour, int x, int y) { return frame.at(x, y) == colour; };
  for (int y = CANOPY_LOWEST_ROW; y >= 1; --y) {
    for (int x = CANOPY_LEFT; x < CANOPY_RIGHT; ++x) {
      const int below = y + STRIPE_BELOW;
      if (!is(red, x, y) || is(red, x, y - 1) || !is(red, x, below)) {
        continue;
      }
      int left = x;
      while (is(red, left - 1, below)) {
        --left;
      }
      int right = x;
      while (is(red, right + 1, below)) {
        ++right;
      }
      if (right - left >= STRIPE_NARROWEST && right - left <= STRIPE_WIDEST && is(cream, left - 1, below) &&
          is(cream, right + 1, below)) {
        // Aims just right of the stripe's middle, 60 rows below its top: left 100 and right 108
        // with the top at row 200 give (105, 260).
        return Point{(left + right) / 2 + 1, y + CANOPY_TO_POINT};
      }
    }
  }
  return std::nullopt;
}
