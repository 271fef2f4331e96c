#include "shell/pack_check.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "shell/assets.h"

namespace {

constexpr int BITMAP_HEADER_BYTES = 6;
constexpr std::int64_t MAGIC_BYTES = 4;
constexpr std::int64_t WHOLE_STREAM = std::numeric_limits<std::int64_t>::max();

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

PackVerdict fail(std::string reason) { return PackVerdict{false, std::move(reason)}; }
PackVerdict pass() { return PackVerdict{true, {}}; }

std::string entry_name(int index) { return "entry " + std::to_string(index); }

// The file's own bytes, counted.
struct RawFile {
  PACKFILE* file = nullptr;
  std::int64_t offset = 0;
  std::int64_t size = 0;

  int get() {
    const int c = offset < size ? pack_getc(file) : EOF;
    offset = c == EOF ? size : offset + 1;
    return c;
  }
  bool skip(std::int64_t count) {
    if (count > size - offset || count > std::numeric_limits<int>::max() ||
        pack_fseek(file, static_cast<int>(count)) != 0) {
      return false;
    }
    offset += count;
    return true;
  }
};

// The library's decoder, a byte at a time. It zeroes its ring but for the
// last LONGEST_COPY positions: a copy from one of those before it is written
// reads leftover memory, so the loader could see other bytes than the check
// did. Such a copy clears `sound`.
class Lzss {
 public:
  explicit Lzss(RawFile& in) : in_(in) {}

  int get() {
    if (peeked_ != NOTHING) {
      const int c = peeked_;
      peeked_ = NOTHING;
      return c;
    }
    if (copy_left_ == 0) {
      flags_ >>= 1;
      if ((flags_ & FLAGS_LEFT) == 0) {
        const int c = in_.get();
        if (c == EOF) {
          return EOF;
        }
        flags_ = static_cast<unsigned>(c) | FLAG_RUN;
      }
      if ((flags_ & 1) != 0) {
        return put(in_.get());
      }
      const int low = in_.get();
      const int high = in_.get();
      if (low == EOF || high == EOF) {
        return EOF;
      }
      copy_from_ = low | ((high & 0xF0) << 4);
      copy_left_ = (high & 0x0F) + COPY_SHORTEST;
    }
    const int from = copy_from_++ & (RING_BYTES - 1);
    --copy_left_;
    if (out_ < LONGEST_COPY && from >= RING_FIRST_WRITE + out_) {
      sound_ = false;
    }
    return put(ring_[from]);
  }
  // Nothing more to come, as the library sees it once its reader ran dry.
  bool ended() {
    if (peeked_ == NOTHING) {
      peeked_ = get();
    }
    return peeked_ == EOF;
  }
  bool sound() const { return sound_; }

 private:
  int put(int c) {
    if (c != EOF) {
      ring_[(RING_FIRST_WRITE + out_++) & (RING_BYTES - 1)] = static_cast<unsigned char>(c);
    }
    return c;
  }

  static constexpr int NOTHING = -2;

  RawFile& in_;
  std::array<unsigned char, RING_BYTES> ring_{};
  int peeked_ = NOTHING;
  unsigned flags_ = 0;
  int copy_from_ = 0;
  int copy_left_ = 0;
  std::int64_t out_ = 0;
  bool sound_ = true;
};

// Bytes as the library's reader delivers them: the file's own, or those an
// LZSS stream in it expands to.
struct Reader {
  RawFile& raw;
  Lzss* lzss = nullptr;

  int get() { return lzss != nullptr ? lzss->get() : raw.get(); }
  bool ended() { return lzss != nullptr ? lzss->ended() : raw.offset == raw.size; }
  // A big-endian number of `bytes` bytes.
  bool number(int bytes, std::uint32_t& value) {
    value = 0;
    for (int i = 0; i < bytes; ++i) {
      const int c = get();
      if (c == EOF) {
        return false;
      }
      value = (value << 8) | static_cast<std::uint32_t>(c);
    }
    return true;
  }
  bool u32(std::uint32_t& value) { return number(4, value); }
  bool skip(std::int64_t count) {
    if (lzss == nullptr) {
      return raw.skip(count);
    }
    for (; count > 0; --count) {
      if (get() == EOF) {
        return false;
      }
    }
    return true;
  }
};

bool open_raw(const char* path, RawFile& raw) {
  raw.file = pack_fopen(path, F_READ);
  raw.size = raw.file != nullptr ? static_cast<std::int64_t>(file_size_ex(path)) : 0;
  return raw.file != nullptr;
}

// Reads the start of the LZSS stream at `offset` in `path` until the ring's
// last positions are written, or `expanded` bytes are out, or it ends; a
// handle of its own leaves the walk's place in the file as it was.
bool starts_soundly(const char* path, std::int64_t offset, std::int64_t expanded) {
  RawFile raw;
  if (!open_raw(path, raw)) {
    return false;
  }
  Lzss stream(raw);
  if (raw.skip(offset)) {
    for (std::int64_t out = 0; out < std::min<std::int64_t>(expanded, LONGEST_COPY) && stream.get() != EOF; ++out) {
    }
  }
  pack_fclose(raw.file);
  return stream.sound();
}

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
PackVerdict check_object_data(Reader& data, std::uint32_t type, int size, int index) {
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
// LZSS stream of its own when the expanded size is negative.
PackVerdict check_chunk(Reader& pack, const char* path, std::uint32_t type, int index, const std::string& truncated) {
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
  if (pack.lzss != nullptr) {
    // dat never writes one, and the library reads it from bytes already expanded.
    return fail("is damaged: " + entry_name(index) + " is compressed inside a compressed pack");
  }
  if (!starts_soundly(path, pack.raw.offset, size)) {
    return fail("is damaged: " + entry_name(index) + " holds " + UNSOUND_STREAM);
  }
  Lzss stream(pack.raw);
  Reader data{pack.raw, &stream};
  return check_object_data(data, type, static_cast<int>(size), index);
}

// One object: its properties, its kind, then its chunk.
PackVerdict check_object(Reader& pack, const char* path, int index, int count) {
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
    return fail("does not begin with ten pictures: " + entry_name(index) + " is not a picture");
  }
  if (is_refused_kind(type)) {
    return fail("holds a kind of object the game does not use in " + entry_name(index));
  }
  PackVerdict verdict = check_chunk(pack, path, type, index, truncated);
  if (verdict.ok && pack_ferror(pack.raw.file) != 0) {
    verdict = fail("cannot be read");
  }
  return verdict;
}

// The datafile that follows the file's magic.
PackVerdict check_objects(Reader& pack, const char* path) {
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
    return fail("holds " + std::to_string(count) + " entries where the game needs ten pictures");
  }
  for (int index = 0; index < static_cast<int>(count); ++index) {
    PackVerdict verdict = check_object(pack, path, index, static_cast<int>(count));
    if (!verdict.ok) {
      return verdict;
    }
  }
  return pass();
}

// The file's magic says whether it is stored plainly or compressed whole.
PackVerdict check_file(RawFile& raw, const char* path) {
  Reader file{raw};
  std::uint32_t magic = 0;
  if (!file.u32(magic)) {
    return fail("is truncated: it ends inside its header");
  }
  if (magic == static_cast<std::uint32_t>(F_NOPACK_MAGIC)) {
    return check_objects(file, path);
  }
  if (magic != static_cast<std::uint32_t>(F_PACK_MAGIC)) {
    return fail("is not an asset pack (wrong header)");
  }
  if (!starts_soundly(path, MAGIC_BYTES, WHOLE_STREAM)) {
    return fail(std::string("is damaged: it holds ") + UNSOUND_STREAM);
  }
  Lzss stream(raw);
  Reader pack{raw, &stream};
  return check_objects(pack, path);
}

}  // namespace

PackVerdict check_pack(const char* path) {
  int attributes = 0;
  if (file_exists(path, FA_ALL, &attributes) != 0 && (attributes & FA_DIREC) != 0) {
    return fail("cannot be read: it is a folder");
  }
  RawFile raw;
  if (!open_raw(path, raw)) {
    const int error = *allegro_errno;
    return fail(error == ENOENT ? std::string("is missing") : std::string("cannot be read: ") + std::strerror(error));
  }
  PackVerdict verdict = check_file(raw, path);
  pack_fclose(raw.file);
  return verdict;
}

DATAFILE* load_checked_pack(const char* path, PackVerdict& verdict) {
  verdict = check_pack(path);
  if (!verdict.ok) {
    return nullptr;
  }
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
      return fail("does not begin with ten pictures: " + entry_name(index) + " is not a picture");
    }
  }
  return pass();
}
