#pragma once
// The window's icons, made at build time by make_icons from the same
// pictures as the desktop icons.

#include <cstddef>

// XPM data, for the library's icon with its one-bit mask.
extern const char* const window_icon_xpm[];

// In full colour with alpha, as the desktop's _NET_WM_ICON property holds
// it: for each size its width and height, then its pixels row by row as
// 0xAARRGGBB; one item a long, as Xlib passes 32-bit property items.
extern const unsigned long window_icon_argb[];
extern const std::size_t window_icon_argb_length;
