// Windows side of ending.h. A Windows program without a console meets no
// terminal signals and holds no X connection: it is asked to end through its
// window (the close button, Alt+F4, the end of the session), which reaches
// the library's close-button callback as on Linux. So there is nothing to
// install, and no signal to pass on.

#include "shell/ending.h"

// The library installs no handlers of crashes here: Windows reports them itself.
void restore_crash_signals() {}

void hold_ending_signals() {}

void release_ending_signals() {}

void install_ending_handlers() {}

void end_at_once_on_signal(bool /*at_once*/) {}

int ending_signal() { return 0; }

void pass_on_ending_signal() {}
