// One pass of the frame loop plays the ticks counted since the last one, up
// to a bound: a backlog at or below it is played whole, a larger one (a
// stopped process) only up to the bound, and the rest is dropped.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "play/game.h"
#include "shell/globals.h"
#include "shell/random.h"
#include "support/tick_game.h"

namespace {

constexpr std::int32_t BOUND = 50;  // half a second of game time
constexpr std::uint32_t SEED = 7;

// The counters and every marcher's place: enough to tell one tick more or less.
std::string summary(const TickGame& g) {
  const GameState& s = g.state;
  char line[128];
  std::snprintf(line, sizeof line, "live %d mines %d score %d |", s.live_count, s.mines, s.score);
  std::string out = line;
  for (const Marcher& m : g.marchers) {
    if (m.live != 0) {
      std::snprintf(line, sizeof line, " (%.9g, %.9g)", static_cast<double>(m.x), static_cast<double>(m.y));
      out += line;
    }
  }
  return out;
}

// The same seed, `ticks` calls of simulate_tick in a row.
std::string played(int ticks) {
  rng::srand(SEED);
  TickGame g;
  for (int i = 0; i < ticks; ++i) {
    g.tick(0, 0, 0);
  }
  return summary(g);
}

TEST(FramePass, PlaysTheBacklogUpToTheBoundAndDropsTheRest) {
  WindowSize window;
  struct Row {
    const char* what;
    std::int32_t backlog;
    std::int32_t played;
  };
  const Row rows[] = {
      {"no tick waiting", 0, 0},
      {"one tick", 1, 1},
      {"a late frame", 7, 7},
      {"just below the bound", BOUND - 1, BOUND - 1},
      {"the bound", BOUND, BOUND},
      {"one above the bound", BOUND + 1, BOUND},
      {"a 12 s stop", 1200, BOUND},
      {"an hour stopped", 100 * 3600, BOUND},
      {"the largest count", std::numeric_limits<std::int32_t>::max(), BOUND},
  };
  for (const Row& row : rows) {
    rng::srand(SEED);
    TickGame g;
    tick_count = row.backlog;
    EXPECT_EQ(play_counted_ticks(g.state, g.marchers, g.shots), row.played) << row.what;
    EXPECT_EQ(tick_count.load(), 0) << row.what << ": the rest is dropped";
    EXPECT_EQ(summary(g), played(row.played)) << row.what;
  }
  // The bound is really a bound: one tick more is another game.
  EXPECT_NE(played(BOUND), played(BOUND + 1));
}

}  // namespace
