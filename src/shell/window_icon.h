#pragma once
// The window's icon as XPM data, made at build time by make_icons from the
// same pictures as the desktop icons.

extern const char* const window_icon_xpm[];
