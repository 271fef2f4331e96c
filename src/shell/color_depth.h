#pragma once
// The colour depth of the game's window.

// The desktop's depth, but true colour where the desktop has a palette (8)
// or will not say (0): the pictures hold colours that a palette of the
// desktop's does not, and the library converts true colour to any window.
int window_color_depth(int desktop_depth);
