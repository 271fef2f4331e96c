#include "shell/input_latch.h"

#include <allegro.h>

#include <array>
#include <atomic>

// Written by the library's input thread, taken by the game's thread; every
// change is one atomic operation, so no press is lost or taken twice. The
// callbacks are not locked in memory: that mattered only under DOS.

namespace {

constexpr unsigned BUTTON_BITS = LEFT_BUTTON | RIGHT_BUTTON | MIDDLE_BUTTON;
// A press that a look counted from mouse_b before its event arrived here.
constexpr unsigned PRESS_COUNTED = 8;
// The keyboard callback's release bit, and the scancode below it.
constexpr int KEY_RELEASED = 0x80;
constexpr int SCANCODE_BITS = 0x7f;

struct ButtonFlags {
  int down;
  int up;
  int button;
};
constexpr std::array<ButtonFlags, 3> BUTTON_FLAGS{{
    {MOUSE_FLAG_LEFT_DOWN, MOUSE_FLAG_LEFT_UP, LEFT_BUTTON},
    {MOUSE_FLAG_RIGHT_DOWN, MOUSE_FLAG_RIGHT_UP, RIGHT_BUTTON},
    {MOUSE_FLAG_MIDDLE_DOWN, MOUSE_FLAG_MIDDLE_UP, MIDDLE_BUTTON},
}};

// Latched buttons and PRESS_COUNTED.
std::atomic<unsigned> button_latch{0};
// The buttons down as the events tell them; only the input thread writes it.
std::atomic<int> buttons_down{0};
std::array<std::atomic<bool>, SCANCODE_BITS + 1> key_latch{};

void latch_first_press(unsigned buttons) {
  unsigned latch = button_latch.load();
  unsigned next = 0;
  do {
    // A press already counted from mouse_b is not counted again.
    next = (latch & PRESS_COUNTED) != 0 ? latch & ~PRESS_COUNTED : latch | buttons;
  } while (!button_latch.compare_exchange_weak(latch, next));
}

}  // namespace

void install_input_latch() {
  mouse_callback = on_mouse_event;
  keyboard_lowlevel_callback = on_key_event;
}

void on_mouse_event(int flags) {
  int went_down = 0;
  int went_up = 0;
  for (const ButtonFlags& b : BUTTON_FLAGS) {
    went_down |= (flags & b.down) != 0 ? b.button : 0;
    went_up |= (flags & b.up) != 0 ? b.button : 0;
  }
  int down = buttons_down.load(std::memory_order_relaxed) & ~went_up;
  if (went_up != 0 && down == 0) {
    // The counted press is over; the next one is new.
    button_latch.fetch_and(~PRESS_COUNTED);
  }
  // Like the tick, only a press with no other button down is a press.
  if (went_down != 0 && down == 0) {
    latch_first_press(static_cast<unsigned>(went_down));
  }
  down |= went_down;
  buttons_down.store(down, std::memory_order_relaxed);
}

void on_key_event(int scancode) {
  if ((scancode & KEY_RELEASED) == 0) {
    key_latch[scancode & SCANCODE_BITS].store(true);
  }
}

int take_button_presses(bool counted_a_held_press) {
  unsigned latch = button_latch.load();
  unsigned next = 0;
  do {
    next = latch & PRESS_COUNTED;
    if (counted_a_held_press && (latch & BUTTON_BITS) == 0) {
      next |= PRESS_COUNTED;
    }
  } while (!button_latch.compare_exchange_weak(latch, next));
  return static_cast<int>(latch & BUTTON_BITS);
}

bool key_latched(int scancode) { return key_latch[scancode & SCANCODE_BITS].load(); }

bool take_key_press(int scancode) { return key_latch[scancode & SCANCODE_BITS].exchange(false); }

void drop_latched_presses() {
  button_latch.fetch_and(PRESS_COUNTED);
  for (std::atomic<bool>& k : key_latch) {
    k.store(false);
  }
}
