#include "shell/ending.h"

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>

#include "shell/globals.h"

namespace {

constexpr std::array<int, 3> ENDING_SIGNALS{SIGINT, SIGTERM, SIGHUP};
constexpr std::array<int, 5> CRASH_SIGNALS{SIGSEGV, SIGFPE, SIGILL, SIGABRT, SIGQUIT};
constexpr int DISPLAY_GONE_STATUS = 1;

// Written in the handler, so lock-free atomics only.
std::atomic<int> first_signal{0};
std::atomic<bool> signal_ends_at_once{false};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

void die_by(int signal_number) {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal_number, &fallback, nullptr);
  // In a handler the signal is blocked: raised, it waits for the unblock.
  sigset_t only{};
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  raise(signal_number);
  // cppcheck-suppress unreachableCode ; raise returns while the signal is blocked
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
}

// Only async-signal-safe work: atomics, sigaction, raise.
void on_ending_signal(int signal_number) {
  int first = 0;
  const bool repeated = !first_signal.compare_exchange_strong(first, signal_number) && first == signal_number;
  if (repeated || signal_ends_at_once.load()) {
    die_by(signal_number);
    return;
  }
  close_requested.store(true);
}

// Xlib's own words for a lost connection, then the end of the process.
// Called on whichever thread met the broken connection, with Xlib's lock
// held: so no strerror, which may allocate or read the locale, and the
// error's number stands alone.
int on_display_gone(Display* display) {
  const int error = errno;
  // As Xlib tells it: a read that would block on a socket with nothing
  // left to read is a connection closed at the far end.
  int pending = 0;
  const bool closed =
      error == EPIPE || (error == EAGAIN && ioctl(ConnectionNumber(display), FIONREAD, &pending) == 0 && pending <= 0);
  std::array<char, 512> text{};
  int length = 0;
  if (closed) {
    length = std::snprintf(text.data(), text.size(),
                           "X connection to %s broken (explicit kill or server shutdown).\r\n", DisplayString(display));
  } else {
    length = std::snprintf(text.data(), text.size(),
                           "XIO:  fatal IO error %d on X server \"%s\"\r\n"
                           "      after %lu requests (%lu known processed) with %d events remaining.\r\n",
                           error, DisplayString(display), NextRequest(display) - 1, LastKnownRequestProcessed(display),
                           QLength(display));
  }
  if (length > 0) {
    const auto size =
        static_cast<std::size_t>(length) < text.size() ? static_cast<std::size_t>(length) : text.size() - 1;
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, text.data(), size);
  }
  _exit(DISPLAY_GONE_STATUS);
}

sigset_t ending_signal_set() {
  sigset_t set{};
  sigemptyset(&set);
  for (const int signal_number : ENDING_SIGNALS) {
    sigaddset(&set, signal_number);
  }
  return set;
}

}  // namespace

void restore_crash_signals() {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  for (const int signal_number : CRASH_SIGNALS) {
    sigaction(signal_number, &fallback, nullptr);
  }
}

void hold_ending_signals() {
  const sigset_t set = ending_signal_set();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void release_ending_signals() {
  const sigset_t set = ending_signal_set();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void install_ending_handlers() {
  struct sigaction action {};
  action.sa_handler = on_ending_signal;
  sigemptyset(&action.sa_mask);
  // A rest or a read that the signal interrupts carries on; the loops see
  // the flag at their next pass.
  action.sa_flags = SA_RESTART;
  for (const int signal_number : ENDING_SIGNALS) {
    sigaction(signal_number, &action, nullptr);
  }
  XSetIOErrorHandler(on_display_gone);
}

void end_at_once_on_signal(bool at_once) { signal_ends_at_once.store(at_once); }

int ending_signal() { return first_signal.load(); }

void pass_on_ending_signal() {
  const int signal_number = first_signal.load();
  if (signal_number != 0) {
    die_by(signal_number);
  }
}
