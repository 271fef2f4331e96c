// The worst frame of a game (worst_frame.h) drawn by draw_field into
// back_buffer at 32 bits a pixel, from the shipped pack, with no window, so
// present copies nothing. Prints its row of the results table: the median
// frame against FRAME_LIMIT.
//
// Usage: bench_frame PACK [benchmark options]

#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "medians.h"
#include "shell/globals.h"
#include "shell/pack_check.h"
#include "table.h"
#include "view/field.h"
#include "worst_frame.h"

namespace {

// A tenth of a tick: the frame loop draws after the ticks it takes.
constexpr double FRAME_LIMIT = 1e-3;
constexpr int DEPTH = 32;

// cppcheck-suppress constParameterCallback
void BM_WorstFrame(benchmark::State& bench) {
  GameRecords f = worst_frame();
  const ShotSlots start = f.shots;
  for (auto _ : bench) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop variable is unused by design
    f.shots = start;      // the same flight every time
    draw_field(f.state, f.marchers, f.shots);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WorstFrame)->Apply(repeated);

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: bench_frame PACK [benchmark options]\n");
    return EXIT_FAILURE;
  }
  // The library without a display: memory bitmaps and drawing only.
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
    return EXIT_FAILURE;
  }
  set_color_depth(DEPTH);
  back_buffer = create_bitmap(WINDOW_W, WINDOW_H);
  PackVerdict verdict;
  asset_pack = load_checked_pack(argv[1], verdict);
  if (back_buffer == nullptr || asset_pack == nullptr) {
    std::fprintf(stderr, "bench_frame: %s %s\n", argv[1], verdict.reason.c_str());
    return EXIT_FAILURE;
  }
  argv[1] = argv[0];
  const auto medians = run_medians(argc - 1, argv + 1);
  unload_datafile(asset_pack);
  destroy_bitmap(back_buffer);
  if (medians.count("BM_WorstFrame") == 0) {
    return EXIT_FAILURE;
  }
  const double frame = medians.at("BM_WorstFrame");
  const bool met = table_row(
      "worst frame drawn into back_buffer at 32 bpp (draw_field: 100 marchers with overlays, "
      "96 shots, the panel), the shipped pack",
      decimals(frame * 1e6, 1) + " us", decimals(FRAME_LIMIT * 1e6, 0) + " us", frame / FRAME_LIMIT);
  return met ? EXIT_SUCCESS : EXIT_FAILURE;
}
