#include "shell/pack_check.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <numeric>
#include <utility>
#include <vector>

#include "shell/assets.h"

namespace {

constexpr int BITMAP_HEADER_BYTES = 6;

// The library's LZSS: a flags byte before every eight items, a set bit for a
// literal byte, a clear one for a copy of 3 to 18 bytes from a ring of the
// last 4096 put out, whose writing starts at RING_FIRST_WRITE.
constexpr int RING_BYTES = 4096;
constexpr int LONGEST_COPY = 18;
constexpr int RING_FIRST_WRITE = RING_BYTES - LONGEST_COPY;
constexpr int COPY_SHORTEST = 3;
// A flags byte is read with FLAG_RUN above it; shifted right once an item,
// it leaves FLAGS_LEFT clear when all eight are used.
constexpr unsigned FLAG_RUN = 0xFF00;
constexpr unsigned FLAGS_LEFT = 0x100;
constexpr const char* UNSOUND_STREAM = "compressed data that refers to bytes not yet written";
constexpr const char* NO_MEMORY = "cannot be checked: there is not enough memory for it";

// The count of pictures as the messages say it.
constexpr std::array<const char*, 21> NUMBER_WORDS{
    "zero",     "one",     "two",     "three",     "four",     "five",     "six",
    "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",   "thirteen",
    "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty"};
static_assert(PACK_PICTURES < static_cast<int>(NUMBER_WORDS.size()), "name the new count of pictures in words");

PackVerdict fail(std::string reason) { return PackVerdict{false, std::move(reason)}; }
PackVerdict pass() { return PackVerdict{true, {}}; }

std::string entry_name(int index) { return "entry " + std::to_string(index); }
std::string pictures() { return std::string(NUMBER_WORDS[PACK_PICTURES]) + " pictures"; }
std::string not_a_picture(int index) {
  return "does not begin with " + pictures() + ": " + entry_name(index) + " is not a picture";
}

// A file's bytes brought into memory only where a walk looks at them: a
// plain pack's pictures are skipped, never read, so checking the pack costs
// a few small reads and no pass over its megabytes.
class FileFill {
 public:
  // `bytes` holds as many bytes as the file did when its size was taken.
  FileFill(std::FILE* file, std::span<unsigned char> bytes) : file_(file), bytes_(bytes) {}

  // Reads the file's bytes [from, from + count) into place, unless the last
  // read brought them (a compressed object's stream is read to the end of
  // the file, and the walk then goes on inside it); returns how many of
  // them the file still holds.
  std::size_t fill(std::size_t from, std::size_t count) {
    if (from >= held_from_ && from + count <= read_to_) {
      return count;
    }
    // At most MAX_PACK_BYTES: a long holds it on every system.
    if (from != read_to_ && std::fseek(file_, static_cast<long>(from), SEEK_SET) != 0) {
      held_from_ = read_to_ = SIZE_MAX;
      return 0;
    }
    const std::size_t got = std::fread(bytes_.data() + from, 1, count, file_);
    held_from_ = from;
    read_to_ = from + got;
    return got;
  }

 private:
  std::FILE* file_;
  std::span<unsigned char> bytes_;
  // The last read's bytes, [held_from_, read_to_); the file's position is
  // at its end.
  std::size_t held_from_ = 0;
  std::size_t read_to_ = 0;
};

// Bytes read front to back, each read checked against the end; with a fill,
// each brought in from the file first.
class Cursor {
 public:
  explicit Cursor(std::span<const unsigned char> bytes, FileFill* fill = nullptr) : bytes_(bytes), fill_(fill) {}

  // A big-endian number of `count` bytes.
  bool number(std::size_t count, std::uint32_t& value) {
    if (count > left() || (fill_ != nullptr && fill_->fill(at_, count) != count)) {
      return false;
    }
    const std::span<const unsigned char> digits = bytes_.subspan(at_, count);
    value = std::accumulate(digits.begin(), digits.end(), std::uint32_t{0},
                            [](std::uint32_t high, unsigned char low) { return (high << 8) | low; });
    at_ += count;
    return true;
  }
  bool u32(std::uint32_t& value) { return number(4, value); }
  bool skip(std::size_t count) {
    if (count > left()) {
      return false;
    }
    at_ += count;
    return true;
  }
  bool ended() const { return left() == 0; }
  // What is left, all of it in memory: a compressed stream is expanded whole.
  std::span<const unsigned char> rest() {
    return bytes_.subspan(at_, fill_ != nullptr ? fill_->fill(at_, left()) : left());
  }

 private:
  std::size_t left() const { return bytes_.size() - at_; }

  std::span<const unsigned char> bytes_;
  FileFill* fill_;
  std::size_t at_ = 0;
};

// What an LZSS stream expands to, and how much of the stream that took.
struct Expansion {
  // The ring's first contents, then the bytes put out: the ring at any
  // moment is the last RING_BYTES of these, so a copy reads from some
  // distance back.
  std::vector<unsigned char> ring_and_out = std::vector<unsigned char>(RING_BYTES);
  std::size_t used = 0;
  // The library zeroes its ring but for the last LONGEST_COPY positions,
  // which are the first LONGEST_COPY bytes here: a copy from one of those
  // reads leftover memory, so the loader could see other bytes than the
  // check did.
  bool sound = true;

  std::span<const unsigned char> bytes() const { return std::span(ring_and_out).subspan(RING_BYTES); }
};

// Expands `stream` as the library's reader does, until `limit` bytes are out
// or the stream ends.
Expansion expand(std::span<const unsigned char> stream, std::size_t limit) {
  Expansion out;
  std::vector<unsigned char>& bytes = out.ring_and_out;
  const std::size_t stop = RING_BYTES + limit;
  std::size_t end = RING_BYTES;
  // Grown as a vector grows, though written by index: a byte at a time, a
  // push_back is the fuzzer's slowest step.
  const auto make_room = [&](std::size_t count) {
    if (end + count > bytes.size()) {
      bytes.resize(std::min(stop, std::max(end + count, 2 * bytes.size())));
    }
  };
  Cursor in(stream);
  std::uint32_t flags = 0;
  while (end < stop) {
    flags >>= 1;
    if ((flags & FLAGS_LEFT) == 0) {
      std::uint32_t byte = 0;
      if (!in.number(1, byte)) {
        break;
      }
      flags = byte | FLAG_RUN;
    }
    std::uint32_t low = 0;
    if ((flags & 1) != 0) {
      if (!in.number(1, low)) {
        break;
      }
      make_room(1);
      bytes[end++] = static_cast<unsigned char>(low);
      continue;
    }
    // The place's low byte, then its high four bits above the length's.
    std::uint32_t high = 0;
    if (!in.number(1, low) || !in.number(1, high)) {
      break;
    }
    const std::size_t place = low | ((high & 0xF0) << 4);
    // How far back the place was last written; a whole turn of the ring when
    // it is the place of the next write.
    const std::size_t back = ((end - RING_BYTES + RING_FIRST_WRITE - place - 1) & (RING_BYTES - 1)) + 1;
    const std::size_t from = end - back;
    out.sound = out.sound && from >= LONGEST_COPY;
    const std::size_t count = std::min<std::size_t>((high & 0x0F) + COPY_SHORTEST, stop - end);
    make_room(count);
    // Byte by byte: a copy may read what it writes.
    for (std::size_t k = 0; k < count; ++k) {
      bytes[end + k] = bytes[from + k];
    }
    end += count;
  }
  bytes.resize(end);
  out.used = stream.size() - in.rest().size();
  return out;
}

// Without the size: on Windows the library measures a file over 2 GiB wrong.
std::string too_large() { return "is too large: the game loads at most " + std::to_string(MAX_PACK_BYTES) + " bytes"; }

// Bytes per pixel of a stored bitmap, by its depth field; 0 when the loader
// could not build it. 24- and 32-bit pictures are stored as three bytes of
// RGB, -32 (32-bit with alpha) as four.
int stored_pixel_bytes(std::int16_t depth) {
  return depth == 8 ? 1 : depth == 15 || depth == 16 ? 2 : depth == 24 || depth == 32 ? 3 : depth == -32 ? 4 : 0;
}

// Kinds that the loader builds something from, and the end marker, which
// would select an empty slot of its table. Any other kind is kept as raw
// bytes, which a checked size makes safe.
bool is_refused_kind(std::uint32_t type) {
  constexpr std::array<int, 8> REFUSED{DAT_END,  DAT_FILE,       DAT_FONT,     DAT_SAMPLE,
                                       DAT_MIDI, DAT_RLE_SPRITE, DAT_C_SPRITE, DAT_XC_SPRITE};
  return std::any_of(REFUSED.begin(), REFUSED.end(),
                     [type](int refused) { return type == static_cast<std::uint32_t>(refused); });
}

// One object's data, `size` bytes once expanded.
PackVerdict check_object_data(Cursor& data, std::uint32_t type, int size, int index) {
  const std::string truncated = "is truncated: " + entry_name(index) + " ends early";
  if (type != static_cast<std::uint32_t>(DAT_BITMAP)) {
    return data.skip(size) ? pass() : fail(truncated);
  }
  std::uint32_t depth = 0;
  std::uint32_t w = 0;
  std::uint32_t h = 0;
  if (size < BITMAP_HEADER_BYTES || !data.number(2, depth) || !data.number(2, w) || !data.number(2, h)) {
    return fail(truncated);
  }
  const auto width = static_cast<int>(w);
  const auto height = static_cast<int>(h);
  const int pixel_bytes = stored_pixel_bytes(static_cast<std::int16_t>(depth));
  if (pixel_bytes == 0) {
    return fail("is damaged: " + entry_name(index) + " is a picture of an unknown colour depth (" +
                std::to_string(static_cast<std::int16_t>(depth)) + ")");
  }
  if (width < 1 || height < 1 || width > MAX_PICTURE_SIDE || height > MAX_PICTURE_SIDE) {
    return fail("is damaged: " + entry_name(index) + " is a picture of impossible size " + std::to_string(width) +
                " x " + std::to_string(height));
  }
  const std::int64_t pixels = std::int64_t{width} * height * pixel_bytes;
  if (BITMAP_HEADER_BYTES + pixels != size) {
    return fail("is damaged: " + entry_name(index) + " holds " + std::to_string(size) +
                " bytes where its picture needs " + std::to_string(BITMAP_HEADER_BYTES + pixels));
  }
  return data.skip(pixels) ? pass() : fail(truncated);
}

// An object's chunk: its two sizes, then its data, stored plainly or as an
// LZSS stream of its own when the expanded size is negative. The library
// reads that stream until the expanded size is out, whatever the stored
// size says.
PackVerdict check_chunk(Cursor& pack, bool pack_compressed, std::uint32_t type, int index,
                        const std::string& truncated) {
  std::uint32_t stored = 0;
  std::uint32_t expanded = 0;
  if (!pack.u32(stored) || !pack.u32(expanded) || pack.ended()) {
    return fail(truncated);
  }
  const bool compressed = static_cast<std::int32_t>(expanded) < 0;
  const std::int64_t size = std::abs(std::int64_t{static_cast<std::int32_t>(expanded)});
  if (size == 0 || size > MAX_OBJECT_BYTES || static_cast<std::int32_t>(stored) <= 0) {
    return fail("is damaged: " + entry_name(index) + " has impossible sizes");
  }
  if (!compressed) {
    return check_object_data(pack, type, static_cast<int>(size), index);
  }
  if (pack_compressed) {
    // dat never writes one, and the library reads it from bytes already expanded.
    return fail("is damaged: " + entry_name(index) + " is compressed inside a compressed pack");
  }
  const Expansion data = expand(pack.rest(), static_cast<std::size_t>(size));
  if (!data.sound) {
    return fail("is damaged: " + entry_name(index) + " holds " + UNSOUND_STREAM);
  }
  pack.skip(data.used);
  Cursor object(data.bytes());
  return check_object_data(object, type, static_cast<int>(size), index);
}

// One object: its properties, its kind, then its chunk.
PackVerdict check_object(Cursor& pack, bool pack_compressed, int index, int count) {
  const std::string truncated = "is truncated: " + entry_name(index) + " of " + std::to_string(count) + " ends early";
  std::uint32_t type = 0;
  if (!pack.u32(type)) {
    return fail(truncated);
  }
  while (type == static_cast<std::uint32_t>(DAT_PROPERTY)) {
    std::uint32_t property = 0;
    std::uint32_t length = 0;
    if (!pack.u32(property) || !pack.u32(length)) {
      return fail(truncated);
    }
    if (length > static_cast<std::uint32_t>(MAX_PROPERTY_BYTES)) {
      return fail("is damaged: " + entry_name(index) + " has a property of impossible length");
    }
    // The loader ends its list of properties with that kind, so one of it
    // would be lost from the list and never freed.
    if (property == static_cast<std::uint32_t>(DAT_END)) {
      return fail("is damaged: " + entry_name(index) + " has a property of impossible kind");
    }
    if (!pack.skip(length) || !pack.u32(type)) {
      return fail(truncated);
    }
  }
  if (index < PACK_PICTURES && type != static_cast<std::uint32_t>(DAT_BITMAP)) {
    return fail(not_a_picture(index));
  }
  if (is_refused_kind(type)) {
    return fail("holds a kind of object the game does not use in " + entry_name(index));
  }
  return check_chunk(pack, pack_compressed, type, index, truncated);
}

// The datafile that follows the file's magic.
PackVerdict check_objects(Cursor& pack, bool pack_compressed) {
  std::uint32_t magic = 0;
  if (!pack.u32(magic)) {
    return fail("is truncated: it ends before its header");
  }
  if (magic != static_cast<std::uint32_t>(DAT_MAGIC)) {
    return fail("is not an asset pack (wrong header)");
  }
  std::uint32_t count = 0;
  if (!pack.u32(count)) {
    return fail("is truncated: it ends before its count of entries");
  }
  if (count > static_cast<std::uint32_t>(MAX_PACK_OBJECTS)) {
    return fail("is damaged: it claims " + std::to_string(static_cast<std::int32_t>(count)) + " entries");
  }
  if (count < static_cast<std::uint32_t>(PACK_PICTURES)) {
    return fail("holds " + std::to_string(count) + " entries where the game needs " + pictures());
  }
  for (int index = 0; index < static_cast<int>(count); ++index) {
    PackVerdict verdict = check_object(pack, pack_compressed, index, static_cast<int>(count));
    if (!verdict.ok) {
      return verdict;
    }
  }
  return pass();
}

// The file's magic says whether it is stored plainly or compressed whole.
PackVerdict check_file(std::span<const unsigned char> bytes, FileFill* fill = nullptr) {
  if (std::cmp_greater(bytes.size(), MAX_PACK_BYTES)) {
    return fail(too_large());
  }
  Cursor file(bytes, fill);
  std::uint32_t magic = 0;
  if (!file.u32(magic)) {
    return fail("is truncated: it ends inside its header");
  }
  if (magic == static_cast<std::uint32_t>(F_NOPACK_MAGIC)) {
    return check_objects(file, false);
  }
  if (magic != static_cast<std::uint32_t>(F_PACK_MAGIC)) {
    return fail("is not an asset pack (wrong header)");
  }
  const Expansion pack = expand(file.rest(), static_cast<std::size_t>(MAX_PACK_BYTES) + 1);
  if (!pack.sound) {
    return fail(std::string("is damaged: it holds ") + UNSOUND_STREAM);
  }
  if (std::cmp_greater(pack.bytes().size(), MAX_PACK_BYTES)) {
    return fail(too_large());
  }
  Cursor objects(pack.bytes());
  return check_objects(objects, true);
}

// A pack's file, open, with room for its bytes, none of them read yet.
struct PackFile {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file{nullptr, std::fclose};
  std::unique_ptr<unsigned char[]> bytes;
  std::size_t size = 0;
};

PackVerdict open_pack(const char* path, PackFile& pack) {
  int attributes = 0;
  if (file_exists(path, FA_ALL, &attributes) != 0 && (attributes & FA_DIREC) != 0) {
    return fail("cannot be read: it is a folder");
  }
  const std::uint64_t size = file_size_ex(path);
  if (size > static_cast<std::uint64_t>(MAX_PACK_BYTES)) {
    return fail(too_large());
  }
  // Plain reads: the library's packfile hands its buffer over a byte at a
  // time, which cost ten times a read of the whole file.
  pack.file.reset(std::fopen(path, "rb"));
  if (pack.file == nullptr) {
    const int error = errno;
    return fail(error == ENOENT ? std::string("is missing") : std::string("cannot be read: ") + std::strerror(error));
  }
  // new[], not make_unique: its bytes are not set, so the pages of those
  // never read are never touched (and not every standard library of ours
  // has make_unique_for_overwrite).
  pack.bytes = std::unique_ptr<unsigned char[]>(new unsigned char[size]);
  pack.size = size;
  return pass();
}

}  // namespace

PackVerdict check_pack_bytes(std::span<const unsigned char> bytes) {
  try {
    return check_file(bytes);
  } catch (const std::bad_alloc&) {
    return fail(NO_MEMORY);
  }
}

PackVerdict check_pack(const char* path) {
  try {
    PackFile pack;
    PackVerdict verdict = open_pack(path, pack);
    if (!verdict.ok) {
      return verdict;
    }
    const std::span<unsigned char> bytes(pack.bytes.get(), pack.size);
    FileFill fill(pack.file.get(), bytes);
    verdict = check_file(bytes, &fill);
    if (std::ferror(pack.file.get()) != 0) {
      return fail("cannot be read");
    }
    // The walk skips what it need not read, so a file that shrank since its
    // size was taken shows only here.
    if (verdict.ok && pack.size > 0 && fill.fill(pack.size - 1, 1) != 1) {
      return fail("cannot be read: it changed while it was checked");
    }
    return verdict;
  } catch (const std::bad_alloc&) {
    return fail(NO_MEMORY);
  }
}

DATAFILE* load_checked_pack(const char* path, PackVerdict& verdict) {
  verdict = check_pack(path);
  if (!verdict.ok) {
    return nullptr;
  }
  // The library loads only by name, so a file replaced between the check
  // and this load escapes the check: the game's folder is trusted that far.
  DATAFILE* pack = load_datafile(path);
  verdict = check_loaded_pack(pack);
  if (!verdict.ok && pack != nullptr) {
    unload_datafile(pack);
    pack = nullptr;
  }
  return pack;
}

PackVerdict check_loaded_pack(const DATAFILE* pack) {
  if (pack == nullptr) {
    return fail("could not be loaded");
  }
  for (int index = 0; index < PACK_PICTURES; ++index) {
    if (pack[index].type != DAT_BITMAP || pack[index].dat == nullptr) {
      return fail(not_a_picture(index));
    }
  }
  return pass();
}
