// Replays recorded mouse input through simulate_tick from a fixed seed and
// compares the records at chosen ticks with a golden file.
//
// To record the golden file anew after a deliberate change of the rules:
//   TULKA_RECORD_GOLDEN=1 ./tests/unit_tests --gtest_filter='TickReplay.*'
// then read the diff before committing it.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shell/random.h"
#include "support/tick_game.h"

namespace {

const std::string INPUT_FILE = std::string(TEST_DATA_DIR) + "/replay_input.txt";
const std::string GOLDEN_FILE = std::string(TEST_DATA_DIR) + "/replay_golden.txt";

// The first ticks, the first kill, and every 500th tick up to the end.
const std::vector<int> CHECKPOINTS = {1, 2, 38, 39, 500, 1000, 1500, 2000, 2500, 3000, 3500, 4000};

struct InputRun {
  int ticks;
  int buttons;
  int x;
  int y;
};

struct Script {
  std::uint32_t seed = 0;
  std::vector<InputRun> runs;
  int total_ticks = 0;
};

Script read_script(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << "cannot read " << path;
  Script script;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') {
      continue;
    }
    std::istringstream words(line);
    if (line.rfind("seed ", 0) == 0) {
      std::string word;
      words >> word >> script.seed;
      continue;
    }
    InputRun run{};
    words >> run.ticks >> run.buttons >> run.x >> run.y;
    EXPECT_FALSE(words.fail()) << path << ":" << number << ": " << line;
    EXPECT_GT(run.ticks, 0) << path << ":" << number;
    script.runs.push_back(run);
    script.total_ticks += run.ticks;
  }
  return script;
}

// Every field of every slot that is not all zero; floats to 9 digits, which
// is exact for a 32-bit float.
std::string dump(int tick, const TickGame& g) {
  std::string out;
  char line[256];
  const GameState& s = g.state;
  std::snprintf(line, sizeof line,
                "tick %d\nstate live_count %d max_marchers %d mines %d score %d combo %d charge %d prev_buttons %d "
                "level_kills %d\n",
                tick, s.live_count, s.max_marchers, s.mines, s.score, s.combo, s.charge, s.prev_buttons, s.level_kills);
  out += line;
  for (int i = 0; i < MARCHER_SLOTS; ++i) {
    const Marcher& m = g.marchers[i];
    if (m.x == 0 && m.y == 0 && m.speed == 0 && m.dying == 0 && m.live == 0 && m.kind == 0 && m.frame == 0 &&
        m.frame_timer == 0) {
      continue;
    }
    std::snprintf(line, sizeof line, "marcher %d x %.9g y %.9g speed %.9g dying %d live %d kind %d frame %d timer %d\n",
                  i, static_cast<double>(m.x), static_cast<double>(m.y), static_cast<double>(m.speed), m.dying, m.live,
                  m.kind, m.frame, m.frame_timer);
    out += line;
  }
  for (int j = 0; j < SHOT_SLOTS; ++j) {
    const Shot& sh = g.shots[j];
    if (sh.x == 0 && sh.y == 0 && sh.vx == 0 && sh.vy == 0 && sh.live == 0) {
      continue;
    }
    std::snprintf(line, sizeof line, "shot %d x %.9g y %.9g vx %.9g vy %.9g live %d\n", j, static_cast<double>(sh.x),
                  static_cast<double>(sh.y), static_cast<double>(sh.vx), static_cast<double>(sh.vy), sh.live);
    out += line;
  }
  return out;
}

// What the whole replay did, counted tick by tick, so that the test can show
// that the input still reaches every rule it is meant to cover.
struct Tally {
  int click_kills = 0;
  int shot_kills = 0;
  int bursts = 0;
  int escapes = 0;
  int growths = 0;
  int mine_rollovers = 0;
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    lines.push_back(line);
  }
  return lines;
}

TEST(TickReplay, RecordedInputGivesTheGoldenRecords) {
  WindowSize window;
  const Script script = read_script(INPUT_FILE);
  ASSERT_FALSE(script.runs.empty());
  ASSERT_GE(script.total_ticks, CHECKPOINTS.back());

  rng::srand(script.seed);
  TickGame g;
  Tally tally;
  std::string recorded;
  int tick = 0;
  std::size_t next_checkpoint = 0;
  for (const InputRun& run : script.runs) {
    for (int i = 0; i < run.ticks; ++i) {
      const GameState before = g.state;
      const MarcherSlots marchers_before = g.marchers;
      g.tick(run.buttons, run.x, run.y);
      ++tick;

      // Only a click kill raises combo; every other kill is a shot's.
      const int kills = g.state.score - before.score;
      const int click_kill = g.state.combo > before.combo ? 1 : 0;
      tally.click_kills += click_kill;
      tally.shot_kills += kills - click_kill;
      tally.bursts += g.state.charge < before.charge ? 1 : 0;
      for (int m = 0; m < MARCHER_SLOTS; ++m) {
        const bool escaped = marchers_before[m].live != 0 && g.marchers[m].live == 0 && g.marchers[m].dying == 0;
        tally.escapes += escaped ? 1 : 0;
      }
      tally.mine_rollovers += g.state.mines > before.mines ? 1 : 0;
      tally.growths += g.state.max_marchers - before.max_marchers;

      if (next_checkpoint < CHECKPOINTS.size() && tick == CHECKPOINTS[next_checkpoint]) {
        recorded += dump(tick, g);
        ++next_checkpoint;
      }

      // Anchors worked out by hand from the generator's first eight draws after
      // seed 1 (41, 18467, 6334, 26500, 19169, 15724, 11478, 29358) and the
      // script's first click, independent of the golden file.
      if (tick == 1) {
        ASSERT_EQ(script.seed, 1U);
        const Marcher& m = g.marchers[0];
        EXPECT_EQ(m.x, 42.0F);
        EXPECT_EQ(m.speed, 0.966666698F);
        EXPECT_EQ(m.kind, 2);
        EXPECT_EQ(m.frame, 5);
        EXPECT_EQ(m.y, -29.0333328F);
      }
      if (tick == 2) {
        const Marcher& m = g.marchers[1];
        EXPECT_EQ(m.x, 64.0F);             // 19169 % 466 + 1
        EXPECT_EQ(m.speed, 0.766666651F);  // 15724 % 10 = 4
        EXPECT_EQ(m.kind, 2);              // 11478 % 4
        EXPECT_EQ(m.frame, 7);             // 29358 % 8 + 1
        EXPECT_EQ(m.y, -29.2333336F);
        EXPECT_EQ(g.state.live_count, 2);
      }
      if (tick == 37) {
        EXPECT_EQ(g.state.score, 1);  // nothing clicked yet
      }
      if (tick == 38) {
        // The first press, at (55, 21): slot 0 has moved 38 times to y 6.73,
        // so its box is x 44 to 66 and y 6.73 to 36.73.
        ASSERT_EQ(run.buttons, LEFT_BUTTON);
        ASSERT_EQ(run.x, 55);
        ASSERT_EQ(run.y, 21);
        EXPECT_EQ(g.marchers[0].dying, 1);
        EXPECT_EQ(g.marchers[0].x, 500.0F);
        EXPECT_EQ(g.state.score, 2);
        EXPECT_EQ(g.state.combo, 1);
        EXPECT_EQ(g.state.charge, 1);
        EXPECT_EQ(g.state.level_kills, 1);
        EXPECT_EQ(g.state.live_count, 1);
      }
      if (tick == 39) {
        // The dying slot 0 is the first free one and is spawned again.
        EXPECT_EQ(g.marchers[0].live, 1);
        EXPECT_EQ(g.marchers[0].dying, 0);
        EXPECT_EQ(g.state.live_count, 2);
      }
    }
  }
  ASSERT_EQ(next_checkpoint, CHECKPOINTS.size());

  std::printf("replay: %d ticks, %d click kills, %d shot kills, %d bursts, %d escapes, %d mine rollovers, %d growths\n",
              tick, tally.click_kills, tally.shot_kills, tally.bursts, tally.escapes, tally.mine_rollovers,
              tally.growths);
  // The input must keep exercising what it was made for.
  EXPECT_GE(tally.click_kills, 100);
  EXPECT_GE(tally.shot_kills, 5);
  EXPECT_EQ(tally.bursts, 3);
  EXPECT_GE(tally.escapes, 6);
  EXPECT_GE(tally.mine_rollovers, 1);
  EXPECT_GE(tally.growths, 5);

  if (const char* record = std::getenv("TULKA_RECORD_GOLDEN"); record != nullptr && *record != '\0') {
    std::ofstream out(GOLDEN_FILE, std::ios::binary);
    out << recorded;
    ASSERT_TRUE(out.good()) << "cannot write " << GOLDEN_FILE;
    GTEST_SKIP() << "recorded " << GOLDEN_FILE;
  }

  std::ifstream in(GOLDEN_FILE, std::ios::binary);
  ASSERT_TRUE(in.good()) << "no golden file " << GOLDEN_FILE << "; record it with TULKA_RECORD_GOLDEN=1";
  std::stringstream golden;
  golden << in.rdbuf();
  const std::vector<std::string> want = lines_of(golden.str());
  const std::vector<std::string> got = lines_of(recorded);
  std::string checkpoint;
  for (std::size_t i = 0; i < want.size() && i < got.size(); ++i) {
    if (want[i].rfind("tick ", 0) == 0) {
      checkpoint = want[i];
    }
    ASSERT_EQ(got[i], want[i]) << "first difference at line " << i + 1 << " of the golden file, in " << checkpoint;
  }
  ASSERT_EQ(got.size(), want.size());
}

}  // namespace
