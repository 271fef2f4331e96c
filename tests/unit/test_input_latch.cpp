// Presses that fall between two looks, fed through the library's callbacks
// as its input thread would, against the tick, the start of a game and the
// latch itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "play/game.h"
#include "shell/globals.h"
#include "shell/input_latch.h"
#include "support/tick_game.h"

namespace {

int down_flag(int button) {
  return button == LEFT_BUTTON    ? MOUSE_FLAG_LEFT_DOWN
         : button == RIGHT_BUTTON ? MOUSE_FLAG_RIGHT_DOWN
                                  : MOUSE_FLAG_MIDDLE_DOWN;
}
int up_flag(int button) {
  return button == LEFT_BUTTON    ? MOUSE_FLAG_LEFT_UP
         : button == RIGHT_BUTTON ? MOUSE_FLAG_RIGHT_UP
                                  : MOUSE_FLAG_MIDDLE_UP;
}

// One step of a sequence. The library changes mouse_b and then reports the
// event; the two halves are apart only where a test splits them.
enum class Step { Press, Release, Tick, ButtonsOnly, EventOnly };
struct Input {
  Step step;
  int button;
};
constexpr Input press(int b) { return {Step::Press, b}; }
constexpr Input release(int b) { return {Step::Release, b}; }
constexpr Input TICK{Step::Tick, 0};
// mouse_b shows the press before its event reaches the callback...
constexpr Input held_unreported(int b) { return {Step::ButtonsOnly, b}; }
// ...and the event that arrives late.
constexpr Input late_event(int b) { return {Step::EventOnly, b}; }

struct Sequence {
  const char* name;
  std::vector<Input> inputs;
  int kills;
  int bursts;
};

// Marchers stacked under the pointer, one per expected kill and some to
// spare, and charge for two bursts.
void play(const Sequence& s) {
  TickGame g;
  for (int i = 0; i < 6; ++i) {
    g.place(i, 100, 200);
  }
  g.freeze_spawns();
  g.state.charge = 25;
  set_mouse(0, 110, 215);
  for (const Input& in : s.inputs) {
    switch (in.step) {
      case Step::Press:
        mouse_b = mouse_b | in.button;
        on_mouse_event(down_flag(in.button));
        break;
      case Step::Release:
        mouse_b = mouse_b & ~in.button;
        on_mouse_event(up_flag(in.button));
        break;
      case Step::ButtonsOnly:
        mouse_b = mouse_b | in.button;
        break;
      case Step::EventOnly:
        on_mouse_event(down_flag(in.button));
        break;
      case Step::Tick:
        simulate_tick(g.state, g.marchers, g.shots);
        break;
    }
  }
  // Shots kill too; combo counts only the clicks, all of them hits.
  EXPECT_EQ(g.state.combo, s.kills) << s.name;
  EXPECT_EQ(g.state.charge, 25 + s.kills - 10 * s.bursts) << s.name;
  EXPECT_EQ(g.live_shots() > 0, s.bursts > 0) << s.name;
}

TEST(InputLatch, PressesBetweenTicksAgainstTheTick) {
  const Sequence sequences[] = {
      {"press and release between two ticks", {press(LEFT_BUTTON), release(LEFT_BUTTON), TICK, TICK}, 1, 0},
      {"press held over many ticks", {press(LEFT_BUTTON), TICK, TICK, TICK, release(LEFT_BUTTON), TICK, TICK}, 1, 0},
      {"press before a tick, release after it", {press(LEFT_BUTTON), TICK, release(LEFT_BUTTON), TICK}, 1, 0},
      {"right press and release, charge above 10", {press(RIGHT_BUTTON), release(RIGHT_BUTTON), TICK, TICK}, 0, 1},
      {"two quick right clicks between ticks",
       {press(RIGHT_BUTTON), release(RIGHT_BUTTON), press(RIGHT_BUTTON), release(RIGHT_BUTTON), TICK},
       0,
       1},
      // One tick acts on one press: the second is within 10 ms of the
      // first, closer than anyone clicks on purpose.
      {"two quick clicks between two ticks",
       {press(LEFT_BUTTON), release(LEFT_BUTTON), press(LEFT_BUTTON), release(LEFT_BUTTON), TICK, TICK},
       1,
       0},
      {"quick clicks in two tick gaps",
       {press(LEFT_BUTTON), release(LEFT_BUTTON), TICK, press(LEFT_BUTTON), release(LEFT_BUTTON), TICK},
       2,
       0},
      {"left and right together between ticks: left wins",
       {press(LEFT_BUTTON), press(RIGHT_BUTTON), release(RIGHT_BUTTON), release(LEFT_BUTTON), TICK, TICK},
       1,
       0},
      {"right tapped while left held",
       {press(LEFT_BUTTON), TICK, press(RIGHT_BUTTON), release(RIGHT_BUTTON), TICK, TICK},
       1,
       0},
      {"left tapped while right held",
       {press(RIGHT_BUTTON), TICK, press(LEFT_BUTTON), release(LEFT_BUTTON), TICK},
       0,
       1},
      {"middle click", {press(MIDDLE_BUTTON), release(MIDDLE_BUTTON), TICK}, 0, 0},
      {"held, then released and pressed again before the next tick",
       {press(LEFT_BUTTON), TICK, release(LEFT_BUTTON), press(LEFT_BUTTON), TICK, TICK},
       2,
       0},
      // The callback and mouse_b are updated one after the other; a tick
      // may fall between them either way round.
      {"tick sees mouse_b before the event",
       {held_unreported(LEFT_BUTTON), TICK, late_event(LEFT_BUTTON), TICK, release(LEFT_BUTTON), TICK},
       1,
       0},
      {"tick sees the event before mouse_b",
       {late_event(LEFT_BUTTON), TICK, held_unreported(LEFT_BUTTON), TICK, release(LEFT_BUTTON), TICK},
       1,
       0},
      {"a quick click after a counted held press",
       {held_unreported(LEFT_BUTTON), TICK, release(LEFT_BUTTON), press(LEFT_BUTTON), release(LEFT_BUTTON), TICK},
       2,
       0},
      {"no press", {TICK, TICK}, 0, 0},
  };
  for (const Sequence& s : sequences) {
    play(s);
  }
}

// A button held from the screen before counts in the first tick, as it
// always has, and the release that ends it leaves the next quick click to
// count too.
TEST(InputLatch, AButtonHeldFromTheScreenBeforeCountsOnceThenQuickClicksCount) {
  TickGame g;
  g.place(0, 100, 200);
  g.place(1, 100, 200);
  g.freeze_spawns();
  set_mouse(LEFT_BUTTON, 110, 215);  // its press was reported, and dropped, long ago
  for (int i = 0; i < 5; ++i) {
    simulate_tick(g.state, g.marchers, g.shots);
  }
  EXPECT_EQ(g.state.score, 2);
  mouse_b = 0;
  on_mouse_event(MOUSE_FLAG_LEFT_UP);
  simulate_tick(g.state, g.marchers, g.shots);
  on_mouse_event(MOUSE_FLAG_LEFT_DOWN);
  on_mouse_event(MOUSE_FLAG_LEFT_UP);
  simulate_tick(g.state, g.marchers, g.shots);
  EXPECT_EQ(g.state.score, 3);
}

TEST(InputLatch, KeysAreRememberedUntilTakenAndReleasesAreNot) {
  TickGame g;  // a clean latch
  EXPECT_FALSE(key_latched(KEY_ESC));
  on_key_event(KEY_ESC);
  on_key_event(KEY_ESC | 0x80);
  EXPECT_TRUE(key_latched(KEY_ESC));
  EXPECT_TRUE(key_latched(KEY_ESC));  // a look leaves it
  EXPECT_FALSE(key_latched(KEY_P));
  EXPECT_TRUE(take_key_press(KEY_ESC));
  EXPECT_FALSE(take_key_press(KEY_ESC));
  on_key_event(KEY_Q | 0x80);  // a release alone is no press
  EXPECT_FALSE(take_key_press(KEY_Q));
}

// The ticks counted and the presses made on the screens before play are
// not played out in the new game.
TEST(InputLatch, TheStartOfAGameDropsTheBacklogAndOldPresses) {
  TickGame g;
  g.state.score = 40;
  g.state.mines = 2;
  tick_count = 800;  // eight seconds of game-over screen and title
  on_key_event(KEY_ESC);
  on_mouse_event(MOUSE_FLAG_LEFT_DOWN);
  on_mouse_event(MOUSE_FLAG_LEFT_UP);
  set_up_play(g.state, g.marchers, g.shots);
  EXPECT_EQ(take_all_ticks(), 0);
  EXPECT_FALSE(take_key_press(KEY_ESC));
  EXPECT_EQ(take_button_presses(), 0);
  EXPECT_EQ(g.state.score, 1);
  EXPECT_EQ(g.state.mines, 5);
  // Ticks counted from now on are all played.
  on_tick();
  on_tick();
  EXPECT_EQ(take_all_ticks(), 2);
}

// The library calls the callbacks on its input thread while the game's
// thread takes the presses: each quick click and key press made after the
// last was taken is taken once. ThreadSanitizer runs this one. Each thread
// sleeps while it waits for the other longer than a moment, so that a busy
// machine slows the rounds no more than it must; a lost press waits out
// the deadline.
TEST(InputLatch, PressesFromTheInputThreadAreEachTakenOnce) {
  constexpr int PRESSES = 2000;
  TickGame g;  // a clean latch
  std::mutex lock;
  std::condition_variable changed;
  int made = 0;
  int taken = 0;
  bool stop = false;
  std::thread input([&] {
    for (int i = 0; i < PRESSES; ++i) {
      {
        std::unique_lock held(lock);
        changed.wait(held, [&] { return taken >= i || stop; });
        if (stop) {
          return;
        }
      }
      on_mouse_event(MOUSE_FLAG_LEFT_DOWN);
      on_mouse_event(MOUSE_FLAG_LEFT_UP);
      on_key_event(KEY_ESC);
      on_key_event(KEY_ESC | 0x80);
      {
        const std::lock_guard held(lock);
        made = i + 1;
      }
      changed.notify_all();
    }
  });
  int clicks = 0;
  int keys = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  constexpr auto POLL_FOR = std::chrono::milliseconds(1);
  auto polled_until = std::chrono::steady_clock::now() + POLL_FOR;
  for (;;) {
    clicks += take_button_presses() == LEFT_BUTTON ? 1 : 0;
    keys += take_key_press(KEY_ESC) ? 1 : 0;
    const int both = std::min(clicks, keys);
    std::unique_lock held(lock);
    if (taken >= PRESSES || std::chrono::steady_clock::now() >= deadline) {
      break;
    }
    if (both != taken) {
      taken = both;
      polled_until = std::chrono::steady_clock::now() + POLL_FOR;
      held.unlock();
      changed.notify_all();
    } else if (made == both) {
      // The next press is still to come: taken for a while as it is made,
      // which is where a latch can lose one, then awaited asleep.
      if (std::chrono::steady_clock::now() >= polled_until) {
        changed.wait_until(held, deadline, [&] { return made != both; });
      }
    } else {
      // Made and not taken: lost, unless it shows yet.
      held.unlock();
      std::this_thread::yield();
    }
  }
  // A thread still waiting wakes and ends.
  {
    const std::lock_guard held(lock);
    stop = true;
  }
  changed.notify_all();
  input.join();
  EXPECT_EQ(clicks, PRESSES);
  EXPECT_EQ(keys, PRESSES);
  EXPECT_EQ(take_button_presses(), 0);
  EXPECT_FALSE(take_key_press(KEY_ESC));
}

}  // namespace
