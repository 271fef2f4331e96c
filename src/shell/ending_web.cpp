// Web side of ending.h. A page meets no signals and holds no X connection:
// the game ends when the player quits, or when the page asks it to through
// the library's close-button callback (Module.allegroClose()). Closing the
// tab ends everything at once, with nothing to save.

#include "shell/ending.h"

void restore_crash_signals() {}

void hold_ending_signals() {}

void release_ending_signals() {}

void install_ending_handlers() {}

void end_at_once_on_signal(bool /*at_once*/) {}

int ending_signal() { return 0; }

void pass_on_ending_signal() {}
