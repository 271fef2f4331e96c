// Times the game's start-up from the outside, beside the library alone
// (bench/probe/bare_start.cpp) doing the same, on the same display and pack:
// the two programs take turns, round after round, so that load from
// elsewhere falls on both alike.
//
// start:  from just before the process is started to the moment the X server
//         holds the first title frame, seen as the white pixels of the
//         version text in the window. Also the peak memory (VmHWM) then.
// reload: from P pressed on the game-over screen to the next title frame.
//         The probe leaves the title with a click and the game with Esc
//         (the bare program goes to its game-over picture on the click),
//         each held until the window shows it was seen; once the game-over
//         picture shows (DIR holds the flat-colour pack, whose game-over
//         picture is one known colour), it presses P.
//
// Shows one line a run on stderr, "game MS KB" or "bare MS KB" (KB is 0 for
// reload), then prints its rows of the results table (table.h): the game's
// times over the library alone's, fastest runs and medians, against
// BESIDE_BARE_LIMIT; for start, also the game's median against
// START_LIMIT_MS and the peak memory of both.
//
// The window is looked for, and its pixels read (tests/screen/screen.h, as
// the end-to-end tests read them), once per POLL_INTERVAL: each poll is a
// few round trips to the server and a read of the version's box, so the
// probe stays off the two cores that the program and the server need, and a
// figure is late by at most one interval plus one read.
//
// Usage: first_frame GAME BARE DIR ROUNDS start
//        first_frame GAME BARE DIR ROUNDS reload
// (DIR holds Tulka.dat; DISPLAY must be set)

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "flat_colours.h"
#include "screen/screen.h"
#include "shell/shell.h"
#include "table.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto POLL_INTERVAL = std::chrono::microseconds(500);
constexpr auto DEADLINE = std::chrono::seconds(10);
constexpr int GAME_OVER_PROBE_X = 10;
constexpr int GAME_OVER_PROBE_Y = 10;

constexpr double START_LIMIT_MS = 150.0;
// The game may take a tenth longer than the library alone.
constexpr double BESIDE_BARE_LIMIT = 1.10;
constexpr double KB_PER_MIB = 1024.0;

struct Timing {
  bool ok = false;
  double ms = 0;
  long peak_kb = 0;
};

// The program's top-level window, known by its size, if it is there yet.
Window find_window(Display* display) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
    return 0;
  }
  for (unsigned i = 0; i < count && found == 0; ++i) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, children[i], &attributes) != 0 && attributes.map_state == IsViewable &&
        attributes.width == WINDOW_W && attributes.height == WINDOW_H) {
      found = children[i];
    }
  }
  if (children != nullptr) {
    XFree(children);
  }
  return found;
}

bool title_shown(Display* display, Window window) {
  Frame frame;
  return read_window(display, window, version_box(), frame) && version_shown(frame);
}

bool pixel_is(Display* display, Window window, int x, int y, Colour colour) {
  Frame frame;
  return read_window(display, window, Box{x, y, 1, 1}, frame) && frame.at(x, y) == colour;
}

long peak_memory_kb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) {
      return std::strtol(line.c_str() + std::strlen("VmHWM:"), nullptr, 10);
    }
  }
  return -1;
}

pid_t start(const char* program, const char* dir) {
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(dir) != 0) {
      _exit(EXIT_FAILURE);
    }
    setsid();
    execl(program, program, static_cast<char*>(nullptr));
    _exit(EXIT_FAILURE);
  }
  return child;
}

// Ends the program and waits for its window to go, so that the next run
// cannot take it for its own.
void stop(Display* display, pid_t child) {
  kill(-child, SIGKILL);
  waitpid(child, nullptr, 0);
  const Clock::time_point start_time = Clock::now();
  while (find_window(display) != 0 && Clock::now() - start_time < DEADLINE) {
    std::this_thread::sleep_for(POLL_INTERVAL);
  }
}

// Polls until `seen` holds or the deadline passes; false if the program
// ended first or the deadline passed.
template <typename Seen>
bool wait_until(pid_t child, const char* what, Seen seen) {
  const Clock::time_point start_time = Clock::now();
  while (Clock::now() - start_time < DEADLINE) {
    if (seen()) {
      return true;
    }
    if (waitpid(child, nullptr, WNOHANG) == child) {
      std::fprintf(stderr, "first_frame: the program ended before %s\n", what);
      return false;
    }
    std::this_thread::sleep_for(POLL_INTERVAL);
  }
  std::fprintf(stderr, "first_frame: no %s within %lld s\n", what,
               static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(DEADLINE).count()));
  return false;
}

// Starts the program and waits for its first title frame.
Timing time_start(Display* display, const char* program, const char* dir, pid_t& child, Window& window) {
  Timing timing;
  const Clock::time_point start_time = Clock::now();
  child = start(program, dir);
  window = 0;
  timing.ok = child > 0 && wait_until(child, "first title frame", [&] {
                if (window == 0) {
                  window = find_window(display);
                }
                return window != 0 && title_shown(display, window);
              });
  timing.ms = std::chrono::duration<double, std::milli>(Clock::now() - start_time).count();
  timing.peak_kb = timing.ok ? peak_memory_kb(child) : -1;
  return timing;
}

void press(Display* display, KeySym key, bool down) {
  XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), down ? True : False, 0);
  XFlush(display);
}

void press_button(Display* display, Window window, bool down) {
  if (down) {
    int root_x = 0;
    int root_y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), WINDOW_W / 2, WINDOW_H / 2, &root_x, &root_y,
                          &child);
    XTestFakeMotionEvent(display, -1, root_x, root_y, 0);
  }
  // X's own number of the left button, not a bit of the library's mouse_b.
  XTestFakeButtonEvent(display, Button1, down ? True : False, 0);
  XFlush(display);
}

// From the title to the game-over picture, then P to the next title frame.
Timing time_reload(Display* display, const char* program, const char* dir) {
  pid_t child = 0;
  Window window = 0;
  Timing timing = time_start(display, program, dir, child, window);
  // Each input is held until the program shows that it saw it: a loaded
  // machine may leave a program unscheduled for longer than any fixed hold.
  if (timing.ok) {
    press_button(display, window, true);
    timing.ok = wait_until(child, "end of the title on a click", [&] { return !title_shown(display, window); });
    press_button(display, window, false);
  }
  if (timing.ok) {
    press(display, XK_Escape, true);
    timing.ok = wait_until(child, "game-over picture", [&] {
      return pixel_is(display, window, GAME_OVER_PROBE_X, GAME_OVER_PROBE_Y, FLAT_GAME_OVER);
    });
    press(display, XK_Escape, false);
  }
  if (timing.ok) {
    const Clock::time_point pressed = Clock::now();
    press(display, XK_p, true);
    timing.ok = wait_until(child, "title after P", [&] { return title_shown(display, window); });
    timing.ms = std::chrono::duration<double, std::milli>(Clock::now() - pressed).count();
    press(display, XK_p, false);
  }
  timing.peak_kb = 0;
  if (child > 0) {
    stop(display, child);
  }
  return timing;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::vector<double> times(const std::vector<Timing>& runs) {
  std::vector<double> ms(runs.size());
  std::transform(runs.begin(), runs.end(), ms.begin(), [](const Timing& t) { return t.ms; });
  return ms;
}

// The rows of the results table; false if a figure misses its limit.
bool print_rows(const std::string& what, bool reload, const std::vector<Timing>& game,
                const std::vector<Timing>& bare) {
  const std::vector<double> game_ms = times(game);
  const std::vector<double> bare_ms = times(bare);
  const std::string rounds = std::to_string(game.size());
  bool met = true;
  if (!reload) {
    const double ms = median(game_ms);
    met &= table_row(what + " on screen, median of " + rounds,
                     decimals(ms, 1) + " ms (from " + decimals(*std::min_element(game_ms.begin(), game_ms.end()), 1) +
                         " to " + decimals(*std::max_element(game_ms.begin(), game_ms.end()), 1) + ")",
                     decimals(START_LIMIT_MS, 0) + " ms", ms / START_LIMIT_MS);
  }
  const auto beside_bare = [&](const std::string& how, double game_pick, double bare_pick) {
    const double ratio = game_pick / bare_pick;
    met &= table_row(
        what + ", the game over the library alone (bare_start), " + how + " of " + rounds + " each, taking turns",
        decimals(ratio, 3) + " (" + decimals(game_pick, 1) + " ms vs " + decimals(bare_pick, 1) + " ms)",
        decimals(BESIDE_BARE_LIMIT, 2), ratio / BESIDE_BARE_LIMIT);
  };
  beside_bare("fastest runs", *std::min_element(game_ms.begin(), game_ms.end()),
              *std::min_element(bare_ms.begin(), bare_ms.end()));
  beside_bare("medians", median(game_ms), median(bare_ms));
  if (!reload) {
    const auto peak = [](const std::vector<Timing>& runs) {
      std::vector<double> kb(runs.size());
      std::transform(runs.begin(), runs.end(), kb.begin(),
                     [](const Timing& t) { return static_cast<double>(t.peak_kb); });
      return median(kb) / KB_PER_MIB;
    };
    table_row("peak memory (VmHWM) at the first title frame, median",
              decimals(peak(game), 1) + " MiB (the library alone: " + decimals(peak(bare), 1) + " MiB)");
  }
  return met;
}
}  // namespace

int main(int argc, char** argv) {
  const bool reload = argc == 6 && std::strcmp(argv[5], "reload") == 0;
  if (!reload && !(argc == 6 && std::strcmp(argv[5], "start") == 0)) {
    std::fprintf(stderr,
                 "usage: first_frame GAME BARE DIR ROUNDS start\n"
                 "       first_frame GAME BARE DIR ROUNDS reload\n");
    return EXIT_FAILURE;
  }
  const int rounds = std::atoi(argv[4]);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "first_frame: no display\n");
    return EXIT_FAILURE;
  }
  // A window can vanish or be unmapped between a look-up and a read.
  install_quiet_error_handler();

  const std::array<const char*, 2> names{"game", "bare"};
  std::array<std::vector<Timing>, 2> runs;
  for (int round = 0; round < rounds; ++round) {
    // Each goes first in every other round.
    for (int turn = 0; turn < 2; ++turn) {
      const int which = (round + turn) % 2;
      const char* program = argv[1 + which];
      Timing timing;
      if (reload) {
        timing = time_reload(display, program, argv[3]);
      } else {
        pid_t child = 0;
        Window window = 0;
        timing = time_start(display, program, argv[3], child, window);
        if (child > 0) {
          stop(display, child);
        }
      }
      if (!timing.ok) {
        std::fprintf(stderr, "first_frame: %s (%s) failed\n", names[which], program);
        XCloseDisplay(display);
        return EXIT_FAILURE;
      }
      std::fprintf(stderr, "%s %.2f %ld\n", names[which], timing.ms, timing.peak_kb);
      runs[which].push_back(timing);
    }
  }
  XCloseDisplay(display);
  return print_rows(
             reload ? "from P on the game-over screen to the next title frame" : "start-up to the first title frame",
             reload, runs[0], runs[1])
             ? EXIT_SUCCESS
             : EXIT_FAILURE;
}
