#pragma once
// Composes one frame of a running game into back_buffer and shows it.

#include <allegro.h>

#include "play/records.h"
#include "play/tick.h"
#include "shell/shell.h"
#include "view/screens.h"

// One frame into `target`: field, marchers, shots, panel, charge bar and
// pointer. Every live shot takes one more motion step here.
void compose_field(BITMAP* target, const GameState& state, const MarcherSlots& marchers, ShotSlots& shots);

// compose_field into back_buffer, then present.
void draw_field(const GameState& state, const MarcherSlots& marchers, ShotSlots& shots);

// A cell of the overlay sheet: the canopy over one marcher.
inline constexpr int OVERLAY_W = 52;
inline constexpr int OVERLAY_H = 40;

// The strip right of the field, down to the window's foot.
inline constexpr int STRIP_X = FIELD_SIZE;
inline constexpr int STRIP_RIGHT = WINDOW_W;  // one past the window; the library clips
inline constexpr int STRIP_BOTTOM = WINDOW_H;
inline constexpr Rgb SHOT_COLOUR{255, 88, 88};
inline constexpr Rgb BAR_COLOUR{255, 150, 150};
inline constexpr Rgb FULL_BAR_COLOUR{255, 30, 30};  // a burst can be fired
inline constexpr Rgb CORNER_COLOUR{50, 50, 255};    // the strip below the bar
