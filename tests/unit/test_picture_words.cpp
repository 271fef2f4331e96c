// The words that the title and the game-over picture give each input, read
// as the painter reads them: a touch player must never read of a mouse or a
// key, and a desktop player still reads the mouse and the keys.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "picture_words.h"

namespace {

using Line = std::string InputWords::*;

// The lines the player reads, and the icons' sprite names beside them.
constexpr std::array<Line, 7> LINES{&InputWords::kill,         &InputWords::kill_more, &InputWords::burst,
                                    &InputWords::burst_more,   &InputWords::end,       &InputWords::start,
                                    &InputWords::again_or_quit};
constexpr std::array<Line, 3> ICONS{&InputWords::kill_icon, &InputWords::burst_icon, &InputWords::end_icon};

// Whether `line` holds `word` at the start of a word: "CLICK" is in
// "LEFT CLICK" and "CLICKS", "P:" in "P: PLAY" but not in "TAP:".
bool says(const std::string& line, const std::string& word) {
  for (std::size_t at = line.find(word); at != std::string::npos; at = line.find(word, at + 1)) {
    if (at == 0 || std::isalpha(static_cast<unsigned char>(line[at - 1])) == 0) {
      return true;
    }
  }
  return false;
}

InputWords read_words(const std::string& input) {
  InputWords words;
  std::string error;
  EXPECT_TRUE(read_input_words(input_words_path(PICTURE_SOURCE_DIR, input), words, error)) << error;
  return words;
}

TEST(PictureWords, EachInputNamesItsOwnControlsOnly) {
  struct Says {
    Line line;
    const char* word;
  };
  struct Input {
    const char* name;
    std::vector<Says> says;          // what a line must say
    std::vector<const char*> never;  // what no line may say
  };
  const std::vector<Input> inputs{
      {"mouse",
       {{&InputWords::kill, "CLICK"},
        {&InputWords::burst, "RIGHT CLICK"},
        {&InputWords::end, "ESC"},
        {&InputWords::start, "CLICK"},
        {&InputWords::again_or_quit, "P:"},
        {&InputWords::again_or_quit, "Q:"}},
       {"TAP", "TOUCH", "FINGER"}},
      {"touch",
       {{&InputWords::kill, "TAP"},
        {&InputWords::burst, "FINGER"},
        {&InputWords::burst, "TAP"},
        {&InputWords::end, "END GAME"},
        {&InputWords::start, "TAP"},
        {&InputWords::again_or_quit, "TAP"}},
       {"CLICK", "ESC", "P:", "Q:", "MOUSE", "KEY", "PRESS"}},
  };
  for (const Input& input : inputs) {
    SCOPED_TRACE(input.name);
    const InputWords words = read_words(input.name);
    for (const Says& s : input.says) {
      EXPECT_TRUE(says(words.*s.line, s.word)) << "\"" << words.*s.line << "\" does not say " << s.word;
    }
    for (const Line line : LINES) {
      for (const char* word : input.never) {
        EXPECT_FALSE(says(words.*line, word)) << "\"" << words.*line << "\" says " << word;
      }
    }
  }
}

// Touch's icons are its own: no mouse and no key cap beside its words.
TEST(PictureWords, TouchShowsNoneOfTheMouseIcons) {
  const InputWords mouse = read_words("mouse");
  const InputWords touch = read_words("touch");
  for (const Line touch_icon : ICONS) {
    for (const Line mouse_icon : ICONS) {
      EXPECT_NE(touch.*touch_icon, mouse.*mouse_icon);
    }
  }
}

class WordsFile : public ::testing::Test {
 protected:
  std::filesystem::path folder_;

  void SetUp() override {
    const std::string name = "tulka_words_" + std::to_string(getpid()) + "_";
    int n = 0;
    do {
      folder_ = std::filesystem::temp_directory_path() / (name + std::to_string(n++));
    } while (!std::filesystem::create_directory(folder_));
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Writes `text` as the words of the input "test" and reads them back.
  bool read(const std::string& text, InputWords& words, std::string& error) {
    std::ofstream(input_words_path(folder_.string(), "test"), std::ios::binary) << text;
    return read_input_words(input_words_path(folder_.string(), "test"), words, error);
  }
};

// Every slot once, the last line left out: the start of each test's file.
const std::string ALL_BUT_AGAIN_OR_QUIT =
    "# words\n"
    "kill_icon a\nkill KILL\nkill_more MORE\nburst_icon b\nburst BURST\nburst_more MORE\n"
    "end_icon c\nend END\n\n"
    "start START\n";

TEST_F(WordsFile, WordsRunToTheLastLetterOfTheirLine) {
  // Spaces within a line stay; those before it, after it and a Windows
  // line end go, or a centred line would move.
  InputWords words;
  std::string error;
  ASSERT_TRUE(read(ALL_BUT_AGAIN_OR_QUIT + "  again_or_quit \t P: AGAIN   Q: QUIT  \r\n", words, error)) << error;
  EXPECT_EQ(words.again_or_quit, "P: AGAIN   Q: QUIT");
  EXPECT_EQ(words.start, "START");
  EXPECT_EQ(words.end_icon, "c");
}

TEST_F(WordsFile, AFaultyFileIsRefusedWithTheLine) {
  struct Case {
    std::string text;
    const char* reason;
  };
  const std::vector<Case> cases{
      {ALL_BUT_AGAIN_OR_QUIT + "again_or_quit A\nstart START\n", ":13: a second line for start"},
      {ALL_BUT_AGAIN_OR_QUIT + "again_or_quit A\nquit Q\n", ":13: no slot called quit"},
      {ALL_BUT_AGAIN_OR_QUIT + "again_or_quit   \n", ":12: again_or_quit has no words"},
      {ALL_BUT_AGAIN_OR_QUIT, ": no line for again_or_quit"},
      {"", ": no line for kill_icon"},
  };
  for (const Case& c : cases) {
    InputWords words;
    std::string error;
    EXPECT_FALSE(read(c.text, words, error)) << c.reason;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  InputWords words;
  std::string error;
  EXPECT_FALSE(read_input_words(input_words_path(folder_.string(), "none"), words, error));
  EXPECT_NE(error.find("words_none.txt: cannot read"), std::string::npos) << error;
}

}  // namespace
