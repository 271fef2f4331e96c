#include "shell/window_identity.h"

#include <allegro.h>
#ifdef ALLEGRO_WITH_XWINDOWS
#include <X11/Xatom.h>
#include <xalleg.h>

#include "shell/window_icon.h"

// The XPM the library turns into the window's icon when it opens the window;
// no header of the library declares it.
extern "C" void* allegro_icon;

namespace {

// The library's lock macros count on a volatile int, which C++20 deprecates
// and clang warns of; the lock itself is sound.
#ifdef __clang__
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-volatile"
#endif

// The library's icon has a one-bit mask, which cuts its soft edges; desktops
// that read _NET_WM_ICON show this full-colour one instead. Set before the
// window is first shown, so that the desktop has it from the start.
void give_window_full_colour_icon() {
  XLOCK();  // the library's input thread talks to the display too
  if (_xwin.display != nullptr && _xwin.wm_window != None) {
    const Atom net_wm_icon = XInternAtom(_xwin.display, "_NET_WM_ICON", False);
    XChangeProperty(_xwin.display, _xwin.wm_window, net_wm_icon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(window_icon_argb),
                    static_cast<int>(window_icon_argb_length));
  }
  XUNLOCK();
}

#ifdef __clang__
#pragma clang diagnostic pop
#endif

}  // namespace
#endif

void identify_window() {
#ifdef ALLEGRO_WITH_XWINDOWS
  xwin_set_window_name(WINDOW_RES_NAME, WINDOW_RES_CLASS);
  // The library only reads the picture; its pointer is just not const.
  allegro_icon = const_cast<char**>(window_icon_xpm);
#endif
}

void title_window() {
  set_window_title(WINDOW_TITLE);
#ifdef ALLEGRO_WITH_XWINDOWS
  give_window_full_colour_icon();
#endif
}
