// Reads a screenshot of the game window drawn from the flat test pack, as a
// binary PPM on stdin, and prints what it shows. lib.sh builds it on first
// use and calls it as read_frame.
//   read_frame COLOURS panel   -> "score combo mines", each a number or "-"
//   read_frame COLOURS marcher -> "left top" of one wholly visible marcher body
//   read_frame COLOURS count R,G,B X Y W H -> pixels of that colour in the rectangle
//   read_frame COLOURS canopy RED CREAM -> "x y" of a point on a marcher's
//     body in the shipped pictures (tools/screenshots.sh), lowest first
// COLOURS is flat_colours.txt, the flat pack's colours by name.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Each digit fills a 20 x 24 block inside its 26 x 30 cell: its colour is
// read at DIGIT_PROBE_X into the cell, on row PANEL_PROBE_Y.
constexpr int DIGIT_PROBE_X = 12;
constexpr int PANEL_PROBE_Y = 510;
constexpr int SCORE_CELLS[] = {0, 26, 52, 78};
constexpr int COMBO_CELLS[] = {130, 156, 182};
constexpr int MINES_CELLS[] = {420};
// Where marchers are looked for: rows from LOWEST_ROW up, every STEP pixels
// across the field, low on the field first, since those are nearest to
// escaping. A body is taken only where one run of its colour is a marcher's
// width.
constexpr int LOWEST_ROW = 420;
constexpr int STEP = 4;
constexpr int FIELD_RIGHT = 479;
constexpr int BODY_RUN = 25;  // right - left of a body's row
constexpr int BODY_COLUMN = 3;

[[noreturn]] void die(const std::string& why) {
  std::fprintf(stderr, "read_frame: %s\n", why.c_str());
  std::exit(2);
}

using Colour = unsigned long;  // 0xRRGGBB
constexpr Colour NO_COLOUR = ~0UL;

Colour parse_colour(const std::string& rgb) {
  int r = 0;
  int g = 0;
  int b = 0;
  if (std::sscanf(rgb.c_str(), "%d,%d,%d", &r, &g, &b) != 3) {
    die("not a colour R,G,B: " + rgb);
  }
  return (static_cast<Colour>(r) << 16) | (static_cast<Colour>(g) << 8) | static_cast<Colour>(b);
}

std::map<std::string, Colour> read_colours(const char* path) {
  std::ifstream in(path);
  if (!in) {
    die(std::string("cannot read ") + path);
  }
  std::map<std::string, Colour> colours;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string name;
    int r = 0;
    int g = 0;
    int b = 0;
    if (words >> name && name[0] != '#' && words >> r >> g >> b) {
      colours[name] = (static_cast<Colour>(r) << 16) | (static_cast<Colour>(g) << 8) | static_cast<Colour>(b);
    }
  }
  return colours;
}

struct Frame {
  int w = 0;
  int h = 0;
  std::vector<unsigned char> rgb;

  // The colour of pixel (x, y); NO_COLOUR outside the frame.
  Colour at(int x, int y) const {
    if (x < 0 || y < 0 || x >= w || y >= h) {
      return NO_COLOUR;
    }
    const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 3;
    return (Colour{rgb[i]} << 16) | (Colour{rgb[i + 1]} << 8) | rgb[i + 2];
  }
};

Frame read_frame() {
  std::vector<unsigned char> file;
  std::array<unsigned char, 1 << 16> chunk{};
  for (std::size_t got = 0; (got = std::fread(chunk.data(), 1, chunk.size(), stdin)) > 0;) {
    file.insert(file.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
  }
  // "P6", width, height and 255, each followed by one blank, then the pixels.
  Frame f;
  int depth = 0;
  int header = 0;
  file.push_back(0);
  if (std::sscanf(reinterpret_cast<const char*>(file.data()), "P6 %d %d %d%n", &f.w, &f.h, &depth, &header) != 3 ||
      depth != 255) {
    die("not an 8-bit PPM");
  }
  file.pop_back();
  const auto pixels = static_cast<std::size_t>(f.w) * f.h * 3;
  if (file.size() < static_cast<std::size_t>(header) + 1 + pixels) {
    die("the PPM ends early");
  }
  f.rgb.assign(file.begin() + header + 1, file.begin() + header + 1 + static_cast<std::ptrdiff_t>(pixels));
  return f;
}

template <std::size_t N>
std::string number(const Frame& f, const std::map<Colour, int>& digit_of, const int (&cells)[N]) {
  std::string text;
  for (const int x : cells) {
    const auto digit = digit_of.find(f.at(x + DIGIT_PROBE_X, PANEL_PROBE_Y));
    if (digit != digit_of.end()) {
      text += std::to_string(digit->second);
    }
  }
  return text.empty() ? "-" : std::to_string(std::stol(text));
}

void print_marcher(const Frame& f, const std::map<std::string, Colour>& colours) {
  std::array<Colour, 4> bodies{};
  for (std::size_t kind = 0; kind < bodies.size(); ++kind) {
    bodies[kind] = colours.at("marcher_" + std::to_string(kind));
  }
  for (int y = LOWEST_ROW; y >= 2; y -= STEP) {
    for (int x = 0; x <= FIELD_RIGHT; x += STEP) {
      const Colour c = f.at(x, y);
      if (std::find(bodies.begin(), bodies.end(), c) == bodies.end()) {
        continue;
      }
      int left = x;
      while (left > 0 && f.at(left - 1, y) == c) {
        --left;
      }
      int right = x;
      while (right < FIELD_RIGHT && f.at(right + 1, y) == c) {
        ++right;
      }
      if (right - left != BODY_RUN) {
        continue;
      }
      int top = y;
      while (top > 0 && f.at(left + BODY_COLUMN, top - 1) == c) {
        --top;
      }
      if (top > 0) {
        std::printf("%d %d\n", left, top);
        return;
      }
    }
  }
}

// The shipped pictures' marchers by the red middle stripe of a canopy
// between two cream ones: the body's top is CANOPY_TO_BODY rows under the
// canopy's, and the point lies a little low, since the marcher goes on
// falling while the screenshot is read.
constexpr int CANOPY_LOWEST_ROW = 400;
constexpr int CANOPY_LEFT = 16;
constexpr int CANOPY_RIGHT = 464;
constexpr int STRIPE_BELOW = 3;
constexpr int STRIPE_NARROWEST = 6;
constexpr int STRIPE_WIDEST = 12;
constexpr int CANOPY_TO_POINT = 60;

void print_canopy(const Frame& f, Colour red, Colour cream) {
  const auto is = [&](Colour colour, int x, int y) { return f.at(x, y) == colour; };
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
        std::printf("%d %d\n", (left + right) / 2 + 1, y + CANOPY_TO_POINT);
        return;
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    die("usage: read_frame COLOURS panel|marcher|count ...");
  }
  const std::map<std::string, Colour> colours = read_colours(argv[1]);
  const std::string what = argv[2];
  const Frame f = read_frame();
  if (what == "panel") {
    std::map<Colour, int> digit_of;
    for (int d = 0; d <= 9; ++d) {
      digit_of[colours.at("digit_" + std::to_string(d))] = d;
    }
    std::printf("%s %s %s\n", number(f, digit_of, SCORE_CELLS).c_str(), number(f, digit_of, COMBO_CELLS).c_str(),
                number(f, digit_of, MINES_CELLS).c_str());
  } else if (what == "marcher") {
    print_marcher(f, colours);
  } else if (what == "count" && argc == 8) {
    const int x0 = std::atoi(argv[4]);
    const int y0 = std::atoi(argv[5]);
    const int w = std::atoi(argv[6]);
    const int h = std::atoi(argv[7]);
    const Colour colour = parse_colour(argv[3]);
    long n = 0;
    for (int y = y0; y < y0 + h; ++y) {
      for (int x = x0; x < x0 + w; ++x) {
        n += f.at(x, y) == colour ? 1 : 0;
      }
    }
    std::printf("%ld\n", n);
  } else if (what == "canopy" && argc == 5) {
    print_canopy(f, parse_colour(argv[3]), parse_colour(argv[4]));
  } else {
    die("cannot read '" + what + "'");
  }
  return 0;
}
