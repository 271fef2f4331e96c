// The message box cuts long lines at its edge, so every text it is given is
// broken into short lines first: none may be too long for the box, and none
// of its words may be lost on the way.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "play/game.h"
#include "shell/pack_check.h"
#include "shell/shell.h"

namespace {

constexpr std::size_t LIMIT = 60;

std::vector<std::string> words_of(const std::string& text) {
  std::istringstream in(text);
  return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

TEST(Messages, LinesBreakAtSpacesWithinTheLimit) {
  struct Row {
    const char* text;
    const char* lines;
  };
  // With a limit of 10.
  const Row rows[] = {
      {"", ""},
      {"one", "one"},
      {"four fives", "four fives"},              // exactly the limit
      {"four sixsix", "four\nsixsix"},           // one over
      {"a b c d e f g h", "a b c d e\nf g h"},   // many short words
      {"a elevenchars b", "a\nelevenchars\nb"},  // too long for any line: whole, alone
      {"elevenchars", "elevenchars"},
      {"one\ntwo three four", "one\ntwo three\nfour"},  // breaks already there are kept
      {"  spaced   out  ", "spaced out"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(break_into_lines(row.text, 10), row.lines) << '"' << row.text << '"';
  }
}

// The reasons the pack check gives, from packs cut at every length and
// with every byte set to a few values, and from files that are not there.
std::set<std::string> pack_reasons() {
  std::set<std::string> reasons;
  const std::string scratch = ::testing::TempDir() + "tulka_messages_" + std::to_string(getpid()) + ".dat";
  const auto try_pack = [&](const std::vector<char>& bytes, std::size_t size) {
    // A new file each time: ext4 flushes a file that is truncated to be written anew.
    std::remove(scratch.c_str());
    std::ofstream(scratch, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));
    PackVerdict verdict;
    DATAFILE* pack = load_checked_pack(scratch.c_str(), verdict);
    if (pack != nullptr) {
      unload_datafile(pack);
    } else {
      reasons.insert(verdict.reason);
    }
  };
  const auto read_pack = [](const char* name) {
    std::ifstream in(std::string(TEST_PACK_DIR) + "/" + name, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
  };
  for (const char* name : {"small.dat", "small_c1.dat"}) {
    const std::vector<char> bytes = read_pack(name);
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
      try_pack(bytes, cut);
    }
  }
  for (const char* name : {"small.dat", "raw_fourth.dat"}) {
    std::vector<char> bytes = read_pack(name);
    for (char& byte : bytes) {
      const char kept = byte;
      for (const char value : {'\x80', '\xff'}) {
        byte = value;
        try_pack(bytes, bytes.size());
      }
      byte = kept;
    }
  }
  const std::vector<char> nine = read_pack("nine.dat");
  try_pack(nine, nine.size());
  std::remove(scratch.c_str());
  for (const std::string& path : {scratch, ::testing::TempDir()}) {
    PackVerdict verdict;
    EXPECT_EQ(load_checked_pack(path.c_str(), verdict), nullptr) << path;
    reasons.insert(verdict.reason);
  }
  return reasons;
}

TEST(Messages, EveryMessageFitsTheBoxAndKeepsEveryWord) {
  std::size_t longest = 0;
  const auto check = [&longest](const std::string& message) {
    const std::string broken = break_into_lines(message);
    EXPECT_EQ(words_of(broken), words_of(message)) << message;
    for (const std::string& line : lines_of(broken)) {
      const bool one_word = line.find(' ') == std::string::npos;
      if (!one_word) {
        EXPECT_LE(line.size(), LIMIT) << '"' << line << "\" in: " << message;
        longest = std::max(longest, line.size());
      }
    }
  };

  check(MEMORY_PROBLEM);
  // Texts the library gives when a window cannot be opened, none at all,
  // and the longest its error buffer holds, in words and as one.
  std::string long_words;
  while (long_words.size() < 250) {
    long_words += "cannot ";
  }
  for (const std::string& error :
       {std::string("Unable to find a suitable graphics driver"), std::string("Unsupported color depth"), std::string(),
        std::string(255, 'x'), long_words}) {
    check(window_problem(error));
  }
  const std::set<std::string> reasons = pack_reasons();
  EXPECT_GT(reasons.size(), 10U);
  for (const std::string& reason : reasons) {
    check(pack_problem(reason));
  }
  // The limit is used, not merely kept: lines are not broken needlessly short.
  EXPECT_GE(longest, LIMIT - 10);
}

}  // namespace
