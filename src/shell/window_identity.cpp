#include "shell/window_identity.h"

#include <allegro.h>
#ifdef ALLEGRO_WITH_XWINDOWS
#include <xalleg.h>

#include "shell/window_icon.h"

// The XPM the library turns into the window's icon when it opens the window;
// no header of the library declares it.
extern "C" void* allegro_icon;
#endif

void identify_window() {
#ifdef ALLEGRO_WITH_XWINDOWS
  xwin_set_window_name(WINDOW_RES_NAME, WINDOW_RES_CLASS);
  // The library only reads the picture; its pointer is just not const.
  allegro_icon = const_cast<char**>(window_icon_xpm);
#endif
}

void title_window() { set_window_title(WINDOW_TITLE); }
