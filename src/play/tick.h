#pragma once
// One 10 ms step of a game.

#include "play/records.h"

// A burst needs more than its price in charge, and costs that price.
inline constexpr std::int32_t BURST_PRICE = 10;

// Whether a right click now would fire a burst: the tick asks before it
// fires one, and the charge bar turns dark while it would.
constexpr bool burst_ready(const GameState& state) { return state.charge > BURST_PRICE; }

// Advances the game by one tick: spawn, marchers, mouse, shots, mines.
// Reads the library's mouse state where it uses it.
void simulate_tick(GameState& state, MarcherSlots& marchers, ShotSlots& shots);
