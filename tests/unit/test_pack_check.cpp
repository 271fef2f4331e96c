// The pack check must turn away every damaged pack before load_datafile,
// which crashes on them, and every pack it lets through must load.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "shell/assets.h"
#include "shell/pack_check.h"
#include "support/headless.h"

namespace {

std::vector<unsigned char> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string pack_path(const char* name) { return std::string(TEST_PACK_DIR) + "/" + name; }

// The files of a folder, through the library, which lists them on every system.
std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> names;
  al_ffblk found{};
  if (al_findfirst((dir + "/*").c_str(), &found, FA_ALL) == 0) {
    do {
      if ((found.attrib & FA_DIREC) == 0) {
        names.push_back(dir + "/" + found.name);
      }
    } while (al_findnext(&found) == 0);
    al_findclose(&found);
  }
  return names;
}

std::string kept_findings_dir() { return std::string(TEST_DATA_DIR) + "/../fuzz/regressions"; }

class PackCheck : public ::testing::Test {
 protected:
  // In a folder made anew for the test, so that no file of another run or
  // another user is written over.
  std::filesystem::path folder_;
  std::string scratch_;

  void SetUp() override {
    const std::string name = "tulka_pack_check_" + std::to_string(getpid()) + "_";
    int n = 0;
    do {
      folder_ = std::filesystem::temp_directory_path() / (name + std::to_string(n++));
    } while (!std::filesystem::create_directory(folder_));
    scratch_ = (folder_ / "Tulka.dat").string();
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  static PackVerdict check_bytes(const std::vector<unsigned char>& bytes, std::size_t size) {
    return check_pack_bytes(std::span(bytes.data(), size));
  }

  // The scratch file made to hold `bytes`. It is written over in place:
  // ext4 flushes a file truncated to be written anew, and under Wine a new
  // file costs its server more.
  void write_scratch(const std::vector<unsigned char>& bytes) {
    std::fstream file(scratch_, std::ios::binary | std::ios::in | std::ios::out);
    if (!file.is_open()) {
      file.open(scratch_, std::ios::binary | std::ios::out);
    }
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    std::filesystem::resize_file(scratch_, bytes.size());
  }

  // What the game does with a pack the check lets through, which the
  // library loads only from a file.
  void expect_loads(const std::vector<unsigned char>& bytes, const char* what) {
    write_scratch(bytes);
    DATAFILE* pack = load_datafile(scratch_.c_str());
    const PackVerdict loaded = check_loaded_pack(pack);
    EXPECT_TRUE(loaded.ok) << what << ": " << loaded.reason;
    if (pack != nullptr) {
      unload_datafile(pack);
    }
  }
};

TEST_F(PackCheck, GoodPacksPassAndLoad) {
  for (const char* name : {"small.dat", "small_c1.dat", "small_c2.dat", "small16.dat", "extra_raw.dat",
                           "shipped_c1.dat", "shipped_c2.dat"}) {
    const std::string path = pack_path(name);
    const PackVerdict verdict = check_pack(path.c_str());
    EXPECT_TRUE(verdict.ok) << name << ": " << verdict.reason;
    DATAFILE* pack = load_datafile(path.c_str());
    EXPECT_TRUE(check_loaded_pack(pack).ok) << name;
    unload_datafile(pack);
  }
}

// Both packs the build makes: the words of a mouse and keys, and of touch.
TEST_F(PackCheck, BuiltPacksPassWithTenPicturesOfTheirSizes) {
  for (const char* built : {TULKA_PACK, TULKA_TOUCH_PACK}) {
    SCOPED_TRACE(built);
    ASSERT_TRUE(check_pack(built).ok);
    DATAFILE* pack = load_datafile(built);
    ASSERT_TRUE(check_loaded_pack(pack).ok);
    struct Size {
      int index, w, h;
    };
    // Sheets may carry cells beyond those the game uses; the rest are exact.
    for (const Size s :
         {Size{PIC_FIELD, 480, 480}, Size{PIC_POINTER, 30, 30}, Size{PIC_PANEL, 480, 60}, Size{SHEET_DIGITS, 260, 30},
          Size{PIC_BUTTON_AGAIN, 200, 80}, Size{PIC_BUTTON_QUIT, 200, 80}}) {
      EXPECT_EQ(pack_bitmap(pack, s.index)->w, s.w) << s.index;
      EXPECT_EQ(pack_bitmap(pack, s.index)->h, s.h) << s.index;
    }
    EXPECT_GE(pack_bitmap(pack, SHEET_OVERLAY)->w, 416);
    EXPECT_EQ(pack_bitmap(pack, SHEET_OVERLAY)->h, 40);
    EXPECT_GE(pack_bitmap(pack, SHEET_MARCHER)->w, 208);
    EXPECT_GE(pack_bitmap(pack, SHEET_MARCHER)->h, 120);
    for (const int backdrop : {PIC_TITLE, PIC_GAME_OVER}) {
      EXPECT_EQ(pack_bitmap(pack, backdrop)->w, 480);
      EXPECT_GE(pack_bitmap(pack, backdrop)->h, 540);
    }
    unload_datafile(pack);
  }
}

TEST_F(PackCheck, BadPacksAreRefusedWithAReason) {
  struct Case {
    const char* file;
    const char* reason;
  };
  const Case cases[] = {
      {"nine.dat", "holds 9 entries"},
      {"raw_fourth.dat", "entry 3 is not a picture"},
      {"no_such_pack.dat", "is missing"},
      {"", "cannot be read"},  // the folder itself
  };
  for (const Case& c : cases) {
    const PackVerdict verdict = check_pack(pack_path(c.file).c_str());
    EXPECT_FALSE(verdict.ok) << c.file;
    EXPECT_NE(verdict.reason.find(c.reason), std::string::npos) << c.file << ": " << verdict.reason;
  }
}

// Refused before a byte of it is read: the file is sparse.
TEST_F(PackCheck, AFileLargerThanAnyPackIsRefused) {
  std::ofstream(scratch_, std::ios::binary).put('s');
  std::filesystem::resize_file(scratch_, static_cast<std::uintmax_t>(MAX_PACK_BYTES) + 1);
  const PackVerdict verdict = check_pack(scratch_.c_str());
  EXPECT_FALSE(verdict.ok);
  EXPECT_EQ(verdict.reason, "is too large: the game loads at most 2147483647 bytes");
}

TEST_F(PackCheck, EveryCutOfARealPackIsRefused) {
  for (const char* name : {"small.dat", "small_c1.dat", "small_c2.dat", "small16.dat"}) {
    const std::vector<unsigned char> whole = read_file(pack_path(name));
    ASSERT_GT(whole.size(), 100u) << name;
    int truncated = 0;
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
      const PackVerdict verdict = check_bytes(whole, cut);
      ASSERT_FALSE(verdict.ok) << name << " cut at " << cut;
      ASSERT_FALSE(verdict.reason.empty());
      truncated += verdict.reason.find("truncated") != std::string::npos ? 1 : 0;
    }
    // Where the data is not compressed, the reason names the cut.
    if (std::string(name) != "small_c2.dat") {
      EXPECT_GE(truncated, static_cast<int>(whole.size()) * 9 / 10) << name;
    }
  }
}

// The shipped pack is too large to cut everywhere: every cut through its
// header and first objects, then cuts spread over the rest.
TEST_F(PackCheck, CutsOfTheShippedPackAreRefused) {
  constexpr std::size_t EVERY_CUT_UP_TO = 2048;
  constexpr std::size_t SPREAD_CUTS = 64;
  const std::vector<unsigned char> whole = read_file(TULKA_PACK);
  ASSERT_GT(whole.size(), EVERY_CUT_UP_TO);
  std::vector<std::size_t> cuts;
  for (std::size_t cut = 0; cut < EVERY_CUT_UP_TO; ++cut) {
    cuts.push_back(cut);
  }
  for (std::size_t i = 0; i < SPREAD_CUTS; ++i) {
    cuts.push_back(EVERY_CUT_UP_TO + (whole.size() - 1 - EVERY_CUT_UP_TO) * i / (SPREAD_CUTS - 1));
  }
  for (const std::size_t cut : cuts) {
    const PackVerdict verdict = check_bytes(whole, cut);
    ASSERT_FALSE(verdict.ok) << "cut at " << cut;
    ASSERT_NE(verdict.reason.find("truncated"), std::string::npos) << "cut at " << cut << ": " << verdict.reason;
  }
}

TEST_F(PackCheck, FlippedBytesAreRefusedOrLoadSafely) {
  for (const char* name : {"small.dat", "small_c1.dat", "small_c2.dat"}) {
    const std::vector<unsigned char> whole = read_file(pack_path(name));
    for (std::size_t at = 0; at < whole.size(); ++at) {
      for (const unsigned char mask : {0x01, 0x80, 0xFF}) {
        std::vector<unsigned char> damaged = whole;
        damaged[at] ^= mask;
        if (check_bytes(damaged, damaged.size()).ok) {
          expect_loads(damaged, name);
        }
      }
    }
  }
}

// Hand-made packs for what dat never writes.
class HandMadePack {
 public:
  explicit HandMadePack(const char* magic = "ALL.") {
    put("slh.");
    put(magic);
  }
  HandMadePack& count(std::uint32_t n) { return u32(n); }
  HandMadePack& object(std::uint32_t type, std::int32_t stored, std::int32_t expanded,
                       std::vector<unsigned char> data) {
    u32(type);
    u32(static_cast<std::uint32_t>(stored));
    u32(static_cast<std::uint32_t>(expanded));
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
  }
  // A one-pixel 32-bit picture.
  HandMadePack& pixel_picture() {
    return object(static_cast<std::uint32_t>(DAT_BITMAP), 9, 9, {0, 32, 0, 1, 0, 1, 10, 20, 30});
  }
  HandMadePack& pictures(int n) {
    for (int i = 0; i < n; ++i) {
      pixel_picture();
    }
    return *this;
  }
  HandMadePack& u32(std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      bytes_.push_back(static_cast<unsigned char>(v >> shift));
    }
    return *this;
  }
  // Byte by byte: from a range insert here, GCC 12 at -O2 and above warns of
  // a write past the vector's first allocation that cannot happen.
  HandMadePack& put(const char* text) {
    for (const char* c = text; *c != '\0'; ++c) {
      bytes_.push_back(static_cast<unsigned char>(*c));
    }
    return *this;
  }
  const std::vector<unsigned char>& bytes() const { return bytes_; }

 private:
  std::vector<unsigned char> bytes_;
};

TEST_F(PackCheck, ImpossibleObjectsAreRefused) {
  const auto bmp = static_cast<std::uint32_t>(DAT_BITMAP);
  struct Case {
    const char* what;
    HandMadePack pack;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"depth 7", HandMadePack().count(10).object(bmp, 9, 9, {0, 7, 0, 1, 0, 1, 1, 2, 3}).pictures(9),
       "unknown colour depth"},
      {"zero width", HandMadePack().count(10).object(bmp, 6, 6, {0, 32, 0, 0, 0, 1}).pictures(9), "impossible size"},
      {"huge picture", HandMadePack().count(10).object(bmp, 6, 6, {0, 32, 0xFF, 0xFF, 0xFF, 0xFF}).pictures(9),
       "impossible size"},
      {"pixels missing", HandMadePack().count(10).object(bmp, 9, 9, {0, 32, 0, 2, 0, 1, 1, 2, 3}).pictures(9), "needs"},
      {"negative size", HandMadePack().count(10).object(bmp, 9, INT32_MIN, {}).pictures(9), "impossible sizes"},
      {"empty object", HandMadePack().count(10).object(bmp, 0, 0, {}).pictures(9), "impossible sizes"},
      {"nested datafile", HandMadePack().count(10).object(static_cast<std::uint32_t>(DAT_FILE), 4, 4, {0, 0, 0, 0}),
       "not a picture"},
      // The end marker as a kind would make the loader call an empty slot.
      {"end marker as a kind", HandMadePack().count(11).pictures(10).object(0xFFFFFFFFu, 1, 1, {7}),
       "kind of object the game does not use"},
      {"a font after the pictures",
       HandMadePack().count(11).pictures(10).object(static_cast<std::uint32_t>(DAT_FONT), 1, 1, {0}),
       "kind of object the game does not use"},
      {"property too long", HandMadePack().count(10).put("propNAME").u32(0x7FFFFFFF), "impossible length"},
      {"property of the end marker's kind",
       HandMadePack().count(10).put("prop").u32(0xFFFFFFFFu).u32(2).put("xy").pictures(10), "impossible kind"},
      {"claims a million entries", HandMadePack().count(1000000), "claims"},
      {"wrong magic", HandMadePack("ALX.").count(10).pictures(10), "wrong header"},
  };
  for (const Case& c : cases) {
    const PackVerdict verdict = check_bytes(c.pack.bytes(), c.pack.bytes().size());
    EXPECT_FALSE(verdict.ok) << c.what;
    EXPECT_NE(verdict.reason.find(c.reason), std::string::npos) << c.what << ": " << verdict.reason;
  }
  // The same kind of pack, undamaged, passes and loads.
  const HandMadePack good = HandMadePack().count(11).pictures(10).object(DAT_ID('N', 'O', 'T', 'E'), 1, 1, {7});
  ASSERT_TRUE(check_bytes(good.bytes(), good.bytes().size()).ok);
  expect_loads(good.bytes(), "hand-made");
}

// An LZSS stream as the library's reader takes it: a flags byte before each
// run of eight items, 1 for a literal byte, 0 for a copy of `last` + 3 bytes
// from a position of the reader's 4096-byte ring, whose writing starts at
// 4078.
class Lzss {
 public:
  Lzss& literals(const std::vector<unsigned char>& bytes) {
    for (const unsigned char b : bytes) {
      item(true, {b});
    }
    return *this;
  }
  Lzss& copy(int from, int last) {
    return item(false, {static_cast<unsigned char>(from & 0xFF),
                        static_cast<unsigned char>(((from >> 4) & 0xF0) | (last - 2))});
  }
  const std::vector<unsigned char>& bytes() const { return bytes_; }
  // A pack compressed whole: its magic, then this stream. (Built by copies
  // into a sized vector: GCC 12 warns falsely of an insert after a short
  // initialiser list.)
  std::vector<unsigned char> whole_pack() const {
    constexpr std::array<unsigned char, 4> MAGIC{'s', 'l', 'h', '!'};
    std::vector<unsigned char> file(MAGIC.size() + bytes_.size());
    std::copy(bytes_.begin(), bytes_.end(), std::copy(MAGIC.begin(), MAGIC.end(), file.begin()));
    return file;
  }

 private:
  Lzss& item(bool literal, std::vector<unsigned char> data) {
    if (items_ % 8 == 0) {
      flags_at_ = bytes_.size();
      bytes_.push_back(0);
    }
    if (literal) {
      bytes_[flags_at_] = static_cast<unsigned char>(bytes_[flags_at_] | (1 << (items_ % 8)));
    }
    ++items_;
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
  }
  std::vector<unsigned char> bytes_;
  std::size_t flags_at_ = 0;
  int items_ = 0;
};

// The library's reader leaves the ring's last 18 positions unset: a stream
// that copies from one before writing it decodes to other bytes on each
// read, so the loader could see a pack other than the one checked.
TEST_F(PackCheck, CompressedDataReadingBytesNotYetWrittenIsRefused) {
  constexpr int FIRST_WRITE = 4096 - 18;
  const auto bmp = static_cast<std::uint32_t>(DAT_BITMAP);
  // A pack of ten one-pixel pictures, "ALL." on, compressed whole: the first
  // picture as literals, the other nine as copies of it, which read the
  // ring's tail after it was written and run on past its end.
  const std::vector<unsigned char> plain = HandMadePack().count(10).pictures(10).bytes();
  constexpr int HEADER = 8;
  constexpr int PICTURE = 21;
  const auto whole = [&](Lzss stream) {
    stream.literals({plain.begin() + 4, plain.begin() + 4 + HEADER + PICTURE});
    for (int i = 1; i < 10; ++i) {
      stream.copy(FIRST_WRITE + HEADER, 17).copy((FIRST_WRITE + HEADER + 18) & 4095, 2);
    }
    return stream.whole_pack();
  };
  // The first picture compressed on its own: its pixel repeats the header's
  // last three bytes, copied after they were written.
  const auto object = [&](const Lzss& stream) {
    const std::vector<unsigned char>& data = stream.bytes();
    std::vector<unsigned char> file =
        HandMadePack().count(10).object(bmp, static_cast<std::int32_t>(data.size()), -9, data).bytes();
    const std::vector<unsigned char> rest = HandMadePack().pictures(9).bytes();
    file.insert(file.end(), rest.begin() + 8, rest.end());
    return file;
  };
  const Lzss sound_picture = Lzss().literals({0, 32, 0, 1, 0, 1}).copy(FIRST_WRITE + 3, 2);

  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    const char* reason;  // nullptr: passes and loads
  };
  const std::vector<Case> cases = {
      {"whole pack, sound", whole(Lzss()), nullptr},
      {"whole pack, the tail copied first", whole(Lzss().copy(FIRST_WRITE, 2)), "it holds compressed data that refers"},
      {"whole pack, a copy past what is written", whole(Lzss().literals({1}).copy(FIRST_WRITE + 1, 2)),
       "it holds compressed data that refers"},
      {"whole pack, a copy over the ring's end", whole(Lzss().copy(4094, 2)), "it holds compressed data that refers"},
      {"one object, sound", object(sound_picture), nullptr},
      {"one object, zeroed positions copied", object(Lzss().literals({0, 32, 0, 1, 0, 1}).copy(FIRST_WRITE - 1, 2)),
       nullptr},
      {"one object, the tail copied first", object(Lzss().copy(4090, 2).literals({0, 1, 0, 1, 0, 1})),
       "entry 0 holds compressed data that refers"},
      {"one object, a copy past what is written", object(Lzss().literals({0, 32, 0, 1, 0, 1}).copy(FIRST_WRITE + 6, 2)),
       "entry 0 holds compressed data that refers"},
      {"one compressed object in a compressed pack",
       [&] {
         const std::vector<unsigned char> inner = object(sound_picture);
         return Lzss().literals({inner.begin() + 4, inner.end()}).whole_pack();
       }(),
       "entry 0 is compressed inside a compressed pack"},
      {"the fuzzer's find",
       read_file(std::string(TEST_DATA_DIR) + "/../fuzz/regressions/ring_tail_read_before_written.dat"),
       "it holds compressed data that refers"},
  };
  for (const Case& c : cases) {
    const PackVerdict verdict = check_bytes(c.bytes, c.bytes.size());
    if (c.reason == nullptr) {
      EXPECT_TRUE(verdict.ok) << c.what << ": " << verdict.reason;
      expect_loads(c.bytes, c.what);
    } else {
      EXPECT_FALSE(verdict.ok) << c.what;
      EXPECT_NE(verdict.reason.find(c.reason), std::string::npos) << c.what << ": " << verdict.reason;
    }
  }
}

// Inputs that once got past the check and crashed the loader.
TEST_F(PackCheck, KeptFuzzerFindingsAreRefusedOrLoadSafely) {
  const std::vector<std::string> names = files_in(kept_findings_dir());
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    const std::vector<unsigned char> bytes = read_file(name);
    if (check_bytes(bytes, bytes.size()).ok) {
      expect_loads(bytes, name.c_str());
    }
  }
}

// The game checks a file, reading only what the walk looks at; the fuzzer
// and the tables above check bytes. Both must come to one verdict on every
// pack: whole, cut short, or with a byte changed.
TEST_F(PackCheck, AFileIsJudgedAsItsBytesAre) {
  constexpr std::size_t CUTS = 16;
  constexpr std::size_t CHANGES = 16;
  std::vector<std::string> names = files_in(TEST_PACK_DIR);
  const std::vector<std::string> kept = files_in(kept_findings_dir());
  names.insert(names.end(), kept.begin(), kept.end());
  names.emplace_back(TULKA_PACK);
  names.emplace_back(TULKA_TOUCH_PACK);
  ASSERT_GT(names.size(), kept.size() + 5);
  for (const std::string& name : names) {
    const std::vector<unsigned char> whole = read_file(name);
    std::vector<std::vector<unsigned char>> variants{whole};
    for (std::size_t i = 0; i < CUTS; ++i) {
      variants.emplace_back(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() * i / CUTS));
    }
    for (std::size_t i = 0; i < CHANGES && !whole.empty(); ++i) {
      variants.push_back(whole);
      variants.back()[(whole.size() - 1) * i / (CHANGES - 1)] ^= 0xA5;
    }
    for (const std::vector<unsigned char>& bytes : variants) {
      write_scratch(bytes);
      const PackVerdict from_file = check_pack(scratch_.c_str());
      const PackVerdict from_bytes = check_bytes(bytes, bytes.size());
      EXPECT_EQ(from_file.ok, from_bytes.ok) << name << ", " << bytes.size() << " bytes: " << from_bytes.reason;
      EXPECT_EQ(from_file.reason, from_bytes.reason) << name << ", " << bytes.size() << " bytes";
    }
  }
}

TEST_F(PackCheck, ALoadedPackMustBeginWithTenBitmaps) {
  EXPECT_FALSE(check_loaded_pack(nullptr).ok);
  DATAFILE* pack = load_datafile(pack_path("extra_raw.dat").c_str());
  ASSERT_NE(pack, nullptr);
  // Entry 10 holds the raw note: nine pictures from entry 1 on are not enough.
  EXPECT_FALSE(check_loaded_pack(pack + 1).ok);
  unload_datafile(pack);
}

}  // namespace
