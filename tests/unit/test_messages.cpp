// A message box that does not wrap (xmessage) cuts long lines at its edge,
// so a text for it is broken into short lines first: none may be too long
// for the box, and nothing of the text may be lost on the way. A message
// about the pack names the folder the game read it from.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "play/game.h"
#include "shell/pack_check.h"
#include "shell/platform.h"
#include "shell/shell.h"

namespace {

constexpr std::size_t LIMIT = 60;

// The text without its spaces and line breaks: what the reader must see.
std::string ink_of(const std::string& text) {
  std::string ink;
  std::copy_if(text.begin(), text.end(), std::back_inserter(ink), [](char c) { return c != ' ' && c != '\n'; });
  return ink;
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
      {"four fives", "four fives"},             // exactly the limit
      {"four sixsix", "four\nsixsix"},          // one over
      {"a b c d e f g h", "a b c d e\nf g h"},  // many short words
      // Too long for any line: a line of its own, cut at the limit or after
      // its last folder separator within the limit.
      {"a elevenchars b", "a\nelevenchar\ns b"},  // the last piece goes on as a word
      {"elevenchars", "elevenchar\ns"},
      {"in \"/ab/cd/efgh/ij\".", "in\n\"/ab/cd/\nefgh/ij\"."},
      {"C:\\Games\\Tulka\\x", "C:\\Games\\\nTulka\\x"},
      {"/abcdefghijkl", "/abcdefghi\njkl"},  // not after the leading separator alone
      {"/abcdefghijklmnopqrstuvwx", "/abcdefghi\njklmnopqrs\ntuvwx"},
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

TEST(Messages, EveryMessageFitsTheBoxAndKeepsItsText) {
  std::size_t longest = 0;
  const auto check = [&longest](const std::string& message) {
    const std::string broken = break_into_lines(message);
    EXPECT_EQ(ink_of(broken), ink_of(message)) << message;
    for (const std::string& line : lines_of(broken)) {
      EXPECT_LE(line.size(), LIMIT) << '"' << line << "\" in: " << message;
      longest = std::max(longest, line.size());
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
  // Folders of every depth, with and without spaces, on both systems.
  const std::string deep = "/home/someone/Downloads/unpacked/tulka-1.7.5.8-linux-x86_64/games/tulka/data/pictures";
  for (const std::string& folder :
       {std::string(), std::string("/"), std::string("/usr/share/games/tulka"), deep,
        std::string("C:\\Users\\Ann Lee\\My Games\\Tulka 1.7.5.8"), std::string(300, 'f')}) {
    for (const std::string& reason : reasons) {
      check(pack_problem(reason, folder));
    }
  }
  // The limit is used, not merely kept: lines are not broken needlessly short.
  EXPECT_GE(longest, LIMIT - 10);
}

// Makes a folder under the system's temporary folder and works in it; goes
// back and removes it when done. Its name is built, not read back: the C++
// library's own reading of the working folder garbles one longer than 260
// characters on Windows.
class InFolder {
 public:
  explicit InFolder(const std::string& name)
      : before_(std::filesystem::current_path()),
        folder_((std::filesystem::canonical(std::filesystem::temp_directory_path()) /
                 std::u8string(name.begin(), name.end()))
                    .make_preferred()),
        top_(std::filesystem::canonical(std::filesystem::temp_directory_path()) /
             *std::filesystem::path(std::u8string(name.begin(), name.end())).begin()) {
    std::filesystem::create_directories(folder_);
    std::filesystem::current_path(folder_);
  }
  ~InFolder() {
    std::filesystem::current_path(before_);
    std::error_code ignored;
    std::filesystem::remove_all(top_, ignored);
  }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;
  // As the system names it, in UTF-8.
  std::string name() const {
    const std::u8string name = folder_.u8string();
    return {name.begin(), name.end()};
  }
  const std::filesystem::path& path() const { return folder_; }

 private:
  std::filesystem::path before_;
  std::filesystem::path folder_;
  std::filesystem::path top_;  // the first folder made, with all below it
};

// The working folder is read whole: deep, with spaces, and outside ASCII.
TEST(Messages, TheWorkingFolderAsTheSystemNamesIt) {
  const std::string pid = std::to_string(getpid());
  std::string deep = "tulka-deep-" + pid;
  for (int level = 0; level < 40; ++level) {
    deep += "/level " + std::to_string(level);  // past 256 characters
  }
  for (const std::string& name :
       {"tulka-folder-" + pid, "tulka spaced folder " + pid, "tulka-\u00fcber-\u03a9-\u6e38\u620f-" + pid, deep}) {
    const InFolder folder(name);
    EXPECT_EQ(working_folder(), folder.name()) << name;
  }
  // A working folder removed from under the game has no name left; where
  // the system lets it be removed at all.
  const InFolder folder("tulka-gone-" + pid);
  std::error_code removed;
  std::filesystem::remove(folder.path(), removed);
  if (!removed) {
    EXPECT_EQ(working_folder(), "");
  }
}

// Each problem that stops the game before play says what is wrong, where
// that applies the folder the pack was read from, and what to do.
TEST(Messages, EachProblemSaysWhatWhereAndWhatToDo) {
  const InFolder folder("tulka-messages-" + std::to_string(getpid()));
  const std::string quoted = '"' + folder.name() + '"';
  const std::string way_out = "Start the game from the folder that holds Tulka.dat, or install the game again.";
  const auto pack_message = [] {
    PackVerdict verdict;
    EXPECT_EQ(load_checked_pack("Tulka.dat", verdict), nullptr);
    return pack_problem(verdict.reason, working_folder());
  };
  struct Row {
    const char* what;
    std::string message;
    std::vector<std::string> says;
    std::vector<std::string> never{};
  };
  std::vector<Row> rows;
  rows.push_back({"missing pack", pack_message(), {"\"Tulka.dat\" is missing.", quoted, way_out}});
  std::ofstream("Tulka.dat", std::ios::binary).write("slh!", 2);
  rows.push_back({"damaged pack", pack_message(), {"\"Tulka.dat\" is truncated", quoted, way_out}});
  std::filesystem::remove("Tulka.dat");
  std::filesystem::create_directory("Tulka.dat");
  rows.push_back({"a folder named like the pack", pack_message(), {"it is a folder", quoted, way_out}});
  rows.push_back(
      {"the folder has no name",
       pack_problem("is missing", ""),
       {"is missing. The game reads it from the folder it was started in, which the system did not name.", way_out}});
  // Played from a site there is no folder of the player's to speak of.
  const std::string site_way_out = "Try again; if that does not help, the game's files on this site are damaged";
  const std::vector<std::string> desktop_words = {"folder", "install", "Start the game"};
  rows.push_back({"missing pack on a site",
                  site_pack_problem("is missing"),
                  {"\"Tulka.dat\" is missing.", site_way_out, "whoever runs the site"},
                  desktop_words});
  rows.push_back({"damaged pack on a site",
                  site_pack_problem("is truncated: its third picture ends early"),
                  {"\"Tulka.dat\" is truncated", site_way_out},
                  desktop_words});
  rows.push_back({"window refused",
                  window_problem("Unsupported color depth"),
                  {"(Unsupported color depth)", "496 x 540", "start the game again."}});
  for (const Row& row : rows) {
    for (const std::string& part : row.says) {
      EXPECT_NE(row.message.find(part), std::string::npos) << row.what << ": no \"" << part << "\" in: " << row.message;
    }
    for (const std::string& part : row.never) {
      EXPECT_EQ(row.message.find(part), std::string::npos) << row.what << ": \"" << part << "\" in: " << row.message;
    }
  }
}

}  // namespace
