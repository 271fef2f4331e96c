/*
 * Chooses the window's colour depth from the desktop's, putting true colour in place of a palette
 * or an unknown depth.
 */
#include "shell/color_depth.h"

namespace {

constexpr int PALETTE_DEPTH = 8;
constexpr int UNKNOWN_DEPTH = 0;
constexpr int TRUE_COLOUR_DEPTH = 32;

}  // namespace

int window_color_depth(int desktop_depth) {
  if (desktop_depth == PALETTE_DEPTH || desktop_depth == UNKNOWN_DEPTH) {
    return TRUE_COLOUR_DEPTH;
  }
  // Any other depth, such as 15, 16 or 24, is kept as the desktop reports it.
  return desktop_depth;
}
