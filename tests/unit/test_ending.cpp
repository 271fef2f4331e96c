// The game's signal handlers, each tried in a child process of its own: the
// first signal of a kind only asks the game to end; a second of the same
// kind, a signal while a message box is up, or the end of the game after a
// signal end the process by that signal.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "shell/ending.h"
#include "shell/globals.h"

namespace {

constexpr int SURVIVED = 3;
constexpr int NOT_ASKED = 4;

enum class Then { SAME_AGAIN, OTHER_KIND, PASS_ON, NOTHING };

struct Case {
  const char* what;
  int first;         // 0: none
  bool message_box;  // the first arrives while a message box is up
  Then then;
  int killed_by;  // 0: exits with SURVIVED
};

// Runs the case in a child; returns its wait status.
int run_in_child(const Case& c) {
  const pid_t child = fork();
  if (child == 0) {
    close_requested.store(false);
    install_ending_handlers();
    end_at_once_on_signal(c.message_box);
    if (c.first != 0) {
      raise(c.first);
      // cppcheck-suppress unreachableCode ; the game's handler returns
      if (!close_requested.load() || ending_signal() != c.first) {
        _exit(NOT_ASKED);
      }
    }
    switch (c.then) {
      case Then::SAME_AGAIN:
        raise(c.first);
        break;
      case Then::OTHER_KIND:
        raise(c.first == SIGINT ? SIGTERM : SIGINT);
        break;
      case Then::PASS_ON:
        pass_on_ending_signal();
        break;
      case Then::NOTHING:
        break;
    }
    _exit(SURVIVED);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

TEST(Ending, SignalsAskFirstAndEndOnTheSecond) {
  const Case cases[] = {
      {"SIGINT, then SIGINT again", SIGINT, false, Then::SAME_AGAIN, SIGINT},
      {"SIGTERM, then SIGTERM again", SIGTERM, false, Then::SAME_AGAIN, SIGTERM},
      {"SIGHUP, then SIGHUP again", SIGHUP, false, Then::SAME_AGAIN, SIGHUP},
      {"SIGINT, then SIGTERM", SIGINT, false, Then::OTHER_KIND, 0},
      {"SIGHUP, then the game ends", SIGHUP, false, Then::PASS_ON, SIGHUP},
      {"SIGTERM, then the game ends", SIGTERM, false, Then::PASS_ON, SIGTERM},
      {"no signal, then the game ends", 0, false, Then::PASS_ON, 0},
      {"SIGTERM while a message box is up", SIGTERM, true, Then::NOTHING, SIGTERM},
  };
  for (const Case& c : cases) {
    const int status = run_in_child(c);
    if (c.killed_by != 0) {
      ASSERT_TRUE(WIFSIGNALED(status)) << c.what << ": exit " << WEXITSTATUS(status);
      EXPECT_EQ(WTERMSIG(status), c.killed_by) << c.what;
      EXPECT_FALSE(WCOREDUMP(status)) << c.what;
    } else {
      ASSERT_TRUE(WIFEXITED(status)) << c.what << ": signal " << WTERMSIG(status);
      EXPECT_EQ(WEXITSTATUS(status), SURVIVED) << c.what;
    }
  }
}

// The library's handler, as a stand-in: it takes the signal and ends the
// process its own way.
constexpr int LIBRARY_TOOK_IT = 5;
void library_handler(int /*signal_number*/) { _exit(LIBRARY_TOOK_IT); }

// After the library has put its handler on every one of these, a crash
// signal ends the process by itself and an ending signal asks the game to
// end, as it did before.
TEST(Ending, CrashSignalsGetTheirDefaultActionsBack) {
  struct Row {
    int signal_number;
    bool crash;
  };
  const Row rows[] = {
      {SIGSEGV, true}, {SIGFPE, true},  {SIGILL, true},   {SIGABRT, true},
      {SIGQUIT, true}, {SIGINT, false}, {SIGTERM, false}, {SIGHUP, false},
  };
  for (const Row& row : rows) {
    const pid_t child = fork();
    if (child == 0) {
      const rlimit no_core{0, 0};  // no core files in the test's folder
      setrlimit(RLIMIT_CORE, &no_core);
      for (const Row& other : rows) {
        signal(other.signal_number, library_handler);
      }
      close_requested.store(false);
      install_ending_handlers();
      restore_crash_signals();
      raise(row.signal_number);
      // cppcheck-suppress unreachableCode ; the game's handler returns
      _exit(close_requested.load() ? SURVIVED : NOT_ASKED);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const std::string what = strsignal(row.signal_number);
    if (row.crash) {
      ASSERT_TRUE(WIFSIGNALED(status)) << what << ": exit " << WEXITSTATUS(status);
      EXPECT_EQ(WTERMSIG(status), row.signal_number) << what;
    } else {
      ASSERT_TRUE(WIFEXITED(status)) << what << ": signal " << WTERMSIG(status);
      EXPECT_EQ(WEXITSTATUS(status), SURVIVED) << what;
    }
  }
}

// A signal is taken by whichever thread the system picks, often one of the
// library's: the handler runs there, and the game's thread must see what it
// left. ThreadSanitizer runs this one.
TEST(Ending, ASignalOnAnotherThreadReachesTheGamesThread) {
  const pid_t child = fork();
  if (child == 0) {
    close_requested.store(false);
    install_ending_handlers();
    std::thread library_thread([] { raise(SIGTERM); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!close_requested.load() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
    library_thread.join();
    if (!close_requested.load() || ending_signal() != SIGTERM) {
      _exit(NOT_ASKED);
    }
    pass_on_ending_signal();
    _exit(SURVIVED);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

}  // namespace
