/*
 * Installs the library once for the whole test run, with no system driver and 32-bit colour, and
 * gives tests direct control of the screen size and input globals. WindowSize swaps gfx_driver for
 * a record that holds only a width and height, and puts the old driver back when it is destroyed.
 */
#include "support/headless.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

#include "shell/input_latch.h"
#include "shell/shell.h"

namespace {

// Only its w and h are ever set; SCREEN_W and SCREEN_H read them while a WindowSize points
// gfx_driver here.
GFX_DRIVER window_record{};

class HeadlessEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
    set_color_depth(32);
  }
};

const auto* const headless = ::testing::AddGlobalTestEnvironment(new HeadlessEnvironment);

}  // namespace

WindowSize::WindowSize() : saved_(gfx_driver) {
  window_record.w = WINDOW_W;
  window_record.h = WINDOW_H;
  gfx_driver = &window_record;
}

WindowSize::~WindowSize() { gfx_driver = saved_; }

void set_mouse(int buttons, int x, int y) {
  mouse_b = buttons;
  mouse_x = x;
  mouse_y = y;
}

void release_keys() {
  for (int i = 0; i < KEY_MAX; ++i) {
    key[i] = 0;
  }
}

void forget_latched_presses() {
  on_mouse_event(MOUSE_FLAG_LEFT_UP | MOUSE_FLAG_RIGHT_UP | MOUSE_FLAG_MIDDLE_UP);
  drop_latched_presses();
}
