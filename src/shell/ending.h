#pragma once
// How the game ends when it is asked to from outside: by a signal, or by
// its display going away.
//
// The library's own signal handlers shut it down from inside the handler,
// which is not safe, so the game puts its own in their place as soon as the
// library has started: a signal ends the game in order, as the window's
// close button does.
//
// When the display goes away, Xlib's default handler calls exit() from
// whichever thread met the broken connection, often the library's input
// thread, and the library's exit routine then runs beside the main thread:
// the process could hang or abort. The game's handler prints Xlib's own
// words and ends the process at once instead: with the display gone there
// is nothing left to release in order.

// The library's X driver also takes SIGSEGV, SIGFPE, SIGILL, SIGABRT and
// SIGQUIT, and shuts itself down from its handler: a crash then often ended
// as an abort inside that shutdown, far from the fault. Called once, right
// after allegro_init, this gives those five their default actions back, so
// a crash ends the process by its own signal, with a core dump where the
// system keeps them.
void restore_crash_signals();

// hold_ending_signals, called before allegro_init, holds SIGINT, SIGTERM
// and SIGHUP back, in this thread and in every thread the library starts,
// until release_ending_signals, called once the game's handlers are in
// place: so none reaches the library's own handlers, which shut a
// half-started library down from inside the handler and often abort. One
// that arrives meanwhile waits, and then ends the game in order.
void hold_ending_signals();
void release_ending_signals();

// Installs the handlers of SIGINT, SIGTERM and SIGHUP and of a lost X
// connection. The first signal of a kind sets close_requested; a second of
// the same kind before the game has ended ends the process at once.
void install_ending_handlers();

// While a message box is up, the game waits on it and no loop sees the
// flag; it is ending anyway, so a signal then ends the process at once.
// A signal from the terminal reaches the box too and closes it.
void end_at_once_on_signal(bool at_once);

// The signal that asked the game to end, or 0.
int ending_signal();

// Once everything is released: ends the process by the default action of
// the signal that asked it to end, so that its parent learns of the signal.
// Returns when no signal did.
void pass_on_ending_signal();
