// The heaviest tick there is: every marcher slot live, a full burst's 96
// shots in flight, and every shot tested against every marcher without a
// hit. Prints its row of the results table: the median tick against
// TICK_LIMIT.

#include <allegro.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>

#include "medians.h"
#include "play/records.h"
#include "play/tick.h"
#include "table.h"

namespace {

constexpr int LIVE_SHOTS = 96;
// The setup stays valid this long: no marcher reaches the escape line and no
// shot falls into the field before it.
constexpr int TICKS_PER_SETUP = 100;
// Half a percent of the 10 ms a tick stands for.
constexpr double TICK_LIMIT = 50e-6;

GameRecords worst_case() {
  GameRecords g{};
  start_game(g.state, g.marchers, g.shots);
  for (int i = 0; i < MARCHER_SLOTS; ++i) {
    g.marchers[i] = Marcher{.x = static_cast<float>(1 + (i * 47) % 460),
                            .y = static_cast<float>(-30 + (i * 37) % 360),
                            .speed = 0.5F + 0.06F * static_cast<float>(i % 10),
                            .dying = 0,
                            .live = 1,
                            .kind = i % 4,
                            .frame = 1 + i % 8,
                            .frame_timer = i % 6};
  }
  g.state.live_count = MARCHER_SLOTS;
  // One more than the slots, so the spawn scan runs in full and finds nothing.
  g.state.max_marchers = MARCHER_SLOTS + 1;
  // High above the field, over the marchers' columns: every box test runs, none hits.
  for (int j = 0; j < LIVE_SHOTS; ++j) {
    g.shots[j] = Shot{.x = static_cast<float>(5 + j * 5), .y = -1000.0F, .vx = 0.0F, .vy = 0.0F, .live = 1};
  }
  return g;
}

bool still_worst_case(const GameRecords& g) {
  const auto shots = std::count_if(g.shots.begin(), g.shots.end(), [](const Shot& s) { return s.live != 0; });
  return g.state.live_count == MARCHER_SLOTS && g.state.score == 1 && shots == LIVE_SHOTS;
}

void BM_WorstTick(benchmark::State& bench) {
  mouse_b = 0;
  mouse_x = 240;
  mouse_y = 240;
  const GameRecords start = worst_case();
  GameRecords g = start;
  int ticks = 0;
  for (auto _ : bench) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop variable is unused by design
    simulate_tick(g.state, g.marchers, g.shots);
    benchmark::DoNotOptimize(g);
    if (++ticks == TICKS_PER_SETUP) {
      bench.PauseTiming();
      if (!still_worst_case(g)) {
        bench.SkipWithError("a marcher or a shot left the worst case");
        break;
      }
      g = start;
      ticks = 0;
      bench.ResumeTiming();
    }
  }
}
BENCHMARK(BM_WorstTick)->Apply(repeated);

}  // namespace

int main(int argc, char** argv) {
  const auto medians = run_medians(argc, argv);
  if (medians.count("BM_WorstTick") == 0) {
    return EXIT_FAILURE;
  }
  const double tick = medians.at("BM_WorstTick");
  const bool met =
      table_row("simulate_tick, worst case: 100 marchers, 96 shots, every shot tested against every marcher",
                decimals(tick * 1e6, 2) + " us", decimals(TICK_LIMIT * 1e6, 0) + " us", tick / TICK_LIMIT);
  return met ? EXIT_SUCCESS : EXIT_FAILURE;
}
