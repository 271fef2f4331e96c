// The game's timer, started as the game starts it, counts 100 ticks a second:
// over ten seconds of the steady clock, within one per cent. It waits as the
// game's play loop waits, with rest(): in a browser, where no thread counts
// in the background, that is when the timer counts.

#include <allegro.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "shell/globals.h"
#include "shell/shell.h"

namespace {
constexpr auto MEASURED = std::chrono::seconds(10);
constexpr double TOLERANCE = 0.01;
}  // namespace

int main() {
  if (!start_system()) {
    return EXIT_FAILURE;
  }
  install_int_ex(on_tick, BPS_TO_TIMER(TICKS_PER_SECOND));
  take_all_ticks();
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < MEASURED) {
    rest(1);
  }
  const std::int32_t ticks = take_all_ticks();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  end_run();
  const double per_second = ticks / seconds;
  std::printf("%d ticks in %.3f s: %.2f a second\n", static_cast<int>(ticks), seconds, per_second);
  return std::fabs(per_second / TICKS_PER_SECOND - 1) <= TOLERANCE ? EXIT_SUCCESS : EXIT_FAILURE;
}
END_OF_MAIN()
