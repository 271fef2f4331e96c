// Reads the game's window for the end-to-end tests (tests/e2e/lib.sh), and
// tells the scripts the game's own numbers and colours.
//
//   screen_probe facts                 shell assignments: the game's numbers
//                                      and points the scripts need (AGAIN_AT,
//                                      QUIT_AT and VERSION_BOX: arrays), the
//                                      VERSION, FLAT[name] (the flat
//                                      pack's colours) and INK[name] (the
//                                      colours the game draws itself)
//   screen_probe SOURCE pixel X Y      "R,G,B"
//   screen_probe SOURCE count R,G,B X Y W H    pixels of that colour
//   screen_probe SOURCE title          status 0 if the title's version shows
//   screen_probe SOURCE grab FILE      the whole window into a PPM file
//   screen_probe SOURCE pointer        "X Y", the pointer in the window
// Frames of the flat pack:
//   screen_probe SOURCE panel          "SCORE COMBO MINES", each "-" if none shows
//   screen_probe SOURCE marcher        "LEFT TOP" of a wholly visible marcher body
//   screen_probe SOURCE marcher_pixels X Y W H  pixels of any marcher body
// Frames of the shipped pack:
//   screen_probe SOURCE canopy R,G,B R,G,B  "X Y" on a marcher, by its canopy
//
// SOURCE: an X window id, or "root", with "+X+Y" if the game's window lies
// at (X, Y) within it; or "@FILE", a frame that grab saved. Coordinates are
// the game window's. Status 1: nothing was found, or the window could not be
// read (gone, or not shown; the reason on stderr); status 2: a wrong call;
// status 3: no display or no frame file to read at all.

#include <X11/Xlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "flat_colours.h"
#include "play/game.h"
#include "play/records.h"
#include "screen/screen.h"
#include "shell/globals.h"
#include "shell/shell.h"
#include "view/field.h"
#include "view/game_over.h"

namespace {

constexpr int FOUND = 0;
constexpr int NOT_FOUND = 1;
constexpr int WRONG_CALL = 2;
constexpr int NO_SOURCE = 3;
constexpr double CENTI = 100.0;

int wrong_call(const char* why) {
  std::fprintf(stderr, "screen_probe: %s\n", why);
  return WRONG_CALL;
}

std::string ink(const Rgb& rgb) { return format_rgb(colour_from(rgb.r, rgb.g, rgb.b)); }

int print_facts() {
  // Spawned marchers fall at one of SPEED_STEPS speeds; the fastest in
  // hundredths of a pixel a tick.
  const double fastest = SLOWEST_SPEED + (SPEED_STEPS - 1) / SPEED_STEP_DIVISOR;
  std::printf("WINDOW_W=%d\nWINDOW_H=%d\nFIELD_SIZE=%d\n", WINDOW_W, WINDOW_H, FIELD_SIZE);
  std::printf("TICKS_PER_SECOND=%d\nMAX_TICKS_PER_PASS=%d\n", TICKS_PER_SECOND, MAX_TICKS_PER_PASS);
  std::printf("FASTEST_MARCHER_CENTIPX_PER_TICK=%ld\n", std::lround(fastest * CENTI));
  std::printf("MESSAGE_LINE_LIMIT=%zu\n", MESSAGE_LINE_LIMIT);
  // The middles of the game-over screen's two buttons, as "X Y" words.
  std::printf("AGAIN_AT=(%d %d)\n", BUTTON_X + BUTTON_W / 2, AGAIN_Y + BUTTON_H / 2);
  std::printf("QUIT_AT=(%d %d)\n", BUTTON_X + BUTTON_W / 2, QUIT_Y + BUTTON_H / 2);
  // The version the title shows, and the box of its text there as "X Y W H".
  const Box version = version_box();
  std::printf("VERSION=%s\n", TULKA_VERSION);
  std::printf("VERSION_BOX=(%d %d %d %d)\n", version.x, version.y, version.w, version.h);
  for (const FlatColour& flat : FLAT_COLOURS) {
    std::printf("FLAT[%s]=%s\n", flat.name, format_rgb(flat.rgb).c_str());
  }
  const std::map<std::string, std::string> inks{{"shot", ink(SHOT_COLOUR)},
                                                {"bar", ink(BAR_COLOUR)},
                                                {"full_bar", ink(FULL_BAR_COLOUR)},
                                                {"version", ink(VERSION_COLOUR)}};
  for (const auto& [name, rgb] : inks) {
    std::printf("INK[%s]=%s\n", name.c_str(), rgb.c_str());
  }
  return FOUND;
}

// Where frames come from: a window, or a file that grab wrote.
class Source {
 public:
  explicit Source(const std::string& named) {
    if (named.rfind('@', 0) == 0) {
      file_ = named.substr(1);
      return;
    }
    const std::size_t plus = named.find('+');
    const std::string window = named.substr(0, plus);
    if (plus != std::string::npos && std::sscanf(named.c_str() + plus, "+%d+%d", &dx_, &dy_) != 2) {
      offset_read_ = false;
      return;
    }
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) {
      return;
    }
    install_quiet_error_handler();
    window_ = window == "root" ? DefaultRootWindow(display_) : std::strtoul(window.c_str(), nullptr, 0);
  }
  ~Source() {
    if (display_ != nullptr) {
      XCloseDisplay(display_);
    }
  }
  Source(const Source&) = delete;

  // Why nothing at all can be read, or null: a wrong SOURCE, no display, or
  // a frame file that is missing or not a PPM.
  [[nodiscard]] const char* unusable() const {
    if (!file_.empty()) {
      Frame frame;
      return load_ppm(file_, frame) ? nullptr : "the frame file is missing or not a PPM";
    }
    if (!offset_read_) {
      return "a window's place within its source is +X+Y";
    }
    if (display_ == nullptr) {
      return "no display to read";
    }
    return window_ == 0 ? "no window named" : nullptr;
  }

  Source& operator=(const Source&) = delete;

  // Where the pointer is, in the game window's coordinates.
  bool pointer(Point& at) const {
    Window root = 0;
    Window child = 0;
    int root_x = 0;
    int root_y = 0;
    unsigned buttons = 0;
    if (display_ == nullptr || window_ == 0 ||
        XQueryPointer(display_, window_, &root, &child, &root_x, &root_y, &at.x, &at.y, &buttons) == 0) {
      return false;
    }
    at = Point{at.x - dx_, at.y - dy_};
    return true;
  }

  // The box of the game's window, or as much of it as the file holds.
  bool read(Box box, Frame& frame) const {
    if (!file_.empty()) {
      return load_ppm(file_, frame);
    }
    if (!read_window(display_, window_, Box{box.x + dx_, box.y + dy_, box.w, box.h}, frame)) {
      std::fprintf(stderr, "screen_probe: window 0x%lx could not be read (gone, or not shown)\n", window_);
      return false;
    }
    frame.box.x -= dx_;
    frame.box.y -= dy_;
    return true;
  }

 private:
  std::string file_;
  Display* display_ = nullptr;
  Window window_ = 0;
  int dx_ = 0;
  int dy_ = 0;
  bool offset_read_ = true;
};

bool read_numbers(char** args, std::vector<int>& numbers) {
  for (int& n : numbers) {
    char* end = nullptr;
    n = static_cast<int>(std::strtol(*args++, &end, 10));
    if (*end != '\0') {
      return false;
    }
  }
  return true;
}

int probe(const Source& source, const std::string& what, int argc, char** args) {
  Frame frame;
  const auto read = [&](Box box) { return source.read(box, frame); };
  const Box window{0, 0, WINDOW_W, WINDOW_H};
  if (what == "pixel" && argc == 2) {
    std::vector<int> at(2);
    if (!read_numbers(args, at)) {
      return wrong_call("pixel X Y");
    }
    if (!read(Box{at[0], at[1], 1, 1}) || frame.at(at[0], at[1]) == NO_COLOUR) {
      return NOT_FOUND;
    }
    std::printf("%s\n", format_rgb(frame.at(at[0], at[1])).c_str());
  } else if ((what == "count" && argc == 5) || (what == "marcher_pixels" && argc == 4)) {
    const bool count = what == "count";
    const Colour wanted_colour = count ? parse_rgb(args[0]) : NO_COLOUR;
    std::vector<int> box(4);
    if ((count && wanted_colour == NO_COLOUR) || !read_numbers(args + (count ? 1 : 0), box)) {
      return wrong_call("count R,G,B X Y W H, or marcher_pixels X Y W H");
    }
    const Box wanted{box[0], box[1], box[2], box[3]};
    if (!read(wanted)) {
      return NOT_FOUND;
    }
    std::printf("%ld\n", count ? count_colour(frame, wanted_colour, wanted) : count_marcher_pixels(frame, wanted));
  } else if (what == "title" && argc == 0) {
    return read(version_box()) && version_shown(frame) ? FOUND : NOT_FOUND;
  } else if (what == "pointer" && argc == 0) {
    Point at{};
    if (!source.pointer(at)) {
      return NOT_FOUND;
    }
    std::printf("%d %d\n", at.x, at.y);
  } else if (what == "grab" && argc == 1) {
    return read(window) && save_ppm(frame, args[0]) ? FOUND : NOT_FOUND;
  } else if (what == "panel" && argc == 0) {
    if (!read(panel_digits_box())) {
      return NOT_FOUND;
    }
    const PanelReading panel = read_panel(frame);
    std::printf("%s %s %s\n", panel.score.c_str(), panel.combo.c_str(), panel.mines.c_str());
  } else if ((what == "marcher" && argc == 0) || (what == "canopy" && argc == 2)) {
    const bool canopy = what == "canopy";
    const Colour red = canopy ? parse_rgb(args[0]) : NO_COLOUR;
    const Colour cream = canopy ? parse_rgb(args[1]) : NO_COLOUR;
    if (canopy && (red == NO_COLOUR || cream == NO_COLOUR)) {
      return wrong_call("canopy R,G,B R,G,B");
    }
    if (!read(field_box())) {
      return NOT_FOUND;
    }
    const std::optional<Point> found = canopy ? find_canopy(frame, red, cream) : find_marcher(frame);
    if (!found) {
      return NOT_FOUND;
    }
    std::printf("%d %d\n", found->x, found->y);
  } else {
    return wrong_call(("cannot " + what + " with " + std::to_string(argc) + " arguments").c_str());
  }
  return FOUND;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "facts") {
    return print_facts();
  }
  if (argc < 3) {
    return wrong_call(
        "usage: screen_probe facts | SOURCE pixel|count|title|grab|panel|marcher|marcher_pixels|canopy ...");
  }
  const Source source(argv[1]);
  if (const char* why = source.unusable(); why != nullptr) {
    std::fprintf(stderr, "screen_probe: %s: %s\n", argv[1], why);
    return NO_SOURCE;
  }
  return probe(source, argv[2], argc - 3, argv + 3);
}
