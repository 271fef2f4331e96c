// The words that the title and the game-over picture give each input, read
// as the painter reads them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "picture_words.h"

namespace {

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
