#include "shell/pack_check.h"

#include <allegro/internal/aintern.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

#include "shell/assets.h"

namespace {

constexpr int BITMAP_HEADER_BYTES = 6;
constexpr int SKIP_CHUNK = 4096;
// The file's own magic, before the datafile's.
constexpr std::int64_t PACK_MAGIC_BYTES = 4;

// The library's LZSS reader keeps a ring of the bytes it has put out and
// starts writing at RING_FIRST_WRITE, but zeroes only the positions before
// it: a damaged stream that copies from the tail before writing it reads
// leftover memory, so the loader may see other bytes than the check did.
constexpr int RING_BYTES = 4096;
constexpr int LONGEST_COPY = 18;
constexpr int RING_FIRST_WRITE = RING_BYTES - LONGEST_COPY;
// A copy's low nibble plus this is its last offset: it puts out one more.
constexpr int COPY_SHORTEST = 2;
// A flags byte is read with FLAG_RUN above it; shifted right once a flag,
// the run's lowest bit leaves FLAGS_LEFT clear when all eight are used.
constexpr unsigned FLAG_RUN = 0xFF00;
constexpr unsigned FLAGS_LEFT = 0x100;
constexpr std::int64_t WHOLE_STREAM = INT64_MAX;
constexpr const char* UNSOUND_STREAM = "compressed data that refers to bytes not yet written";

PackVerdict fail(std::string reason) { return PackVerdict{false, std::move(reason)}; }
PackVerdict pass() { return PackVerdict{true, {}}; }

std::string entry_name(int index) { return "entry " + std::to_string(index); }

std::uint32_t big_endian(const unsigned char* p, int bytes) {
  std::uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) {
    value = (value << 8) | p[i];
  }
  return value;
}

// A packfile being walked. Where the file is stored plainly, `left` counts
// the bytes still to come, so that data can be skipped with a seek instead of
// being read; elsewhere it is UNKNOWN and data is read to be skipped.
constexpr std::int64_t UNKNOWN = -1;
struct Walk {
  PACKFILE* file;
  std::int64_t left;
  const char* path;
};

// Reads the start of an LZSS stream as the library's reader does, until the
// ring's tail has been written or `expanded` bytes would have come out;
// false when a copy reads a tail position first. Once the tail is written
// every read is of written bytes, so only the first few bytes are read.
bool ring_written_before_read(PACKFILE* stream, std::int64_t expanded) {
  int next = RING_FIRST_WRITE;  // positions below it hold written bytes
  std::int64_t out = 0;
  unsigned flags = 0;
  while (next < RING_BYTES && out < expanded) {
    flags >>= 1;
    if ((flags & FLAGS_LEFT) == 0) {
      const int c = pack_getc(stream);
      if (c == EOF) {
        return true;
      }
      flags = static_cast<unsigned>(c) | FLAG_RUN;
    }
    if ((flags & 1) != 0) {
      if (pack_getc(stream) == EOF) {
        return true;
      }
      ++next;
      ++out;
      continue;
    }
    const int low = pack_getc(stream);
    const int high = pack_getc(stream);
    if (low == EOF || high == EOF) {
      return true;
    }
    const int from = low | ((high & 0xF0) << 4);
    const int last = (high & 0x0F) + COPY_SHORTEST;
    for (int k = 0; k <= last && next < RING_BYTES && out < expanded; ++k) {
      if (((from + k) & (RING_BYTES - 1)) >= next) {
        return false;
      }
      ++next;
      ++out;
    }
  }
  return true;
}

// The same check on the raw bytes of `path` from `offset` on.
bool ring_written_before_read(const char* path, std::int64_t offset, std::int64_t expanded) {
  PACKFILE* raw = pack_fopen(path, F_READ);
  if (raw == nullptr) {
    return false;
  }
  const bool sound = offset <= std::numeric_limits<int>::max() && pack_fseek(raw, static_cast<int>(offset)) == 0 &&
                     ring_written_before_read(raw, expanded);
  pack_fclose(raw);
  return sound;
}

// Reads exactly `count` bytes, as the loader's pack_mgetl and pack_fread do;
// false when the file ends first.
bool read_exactly(Walk& walk, unsigned char* into, int count) {
  if (count == 0) {
    return true;
  }
  const long got = pack_fread(into, count, walk.file);
  if (walk.left != UNKNOWN && got > 0) {
    walk.left -= got;
  }
  return got == count;
}

bool read_u32(Walk& walk, std::uint32_t& value) {
  std::array<unsigned char, 4> bytes{};
  if (!read_exactly(walk, bytes.data(), 4)) {
    return false;
  }
  value = big_endian(bytes.data(), 4);
  return true;
}

// Passes over `count` bytes; false when the file ends first. A plain file
// is seeked through, anything else read through.
bool skip_exactly(Walk& walk, int count) {
  if (walk.left != UNKNOWN) {
    if (count > walk.left || pack_fseek(walk.file, count) != 0) {
      return false;
    }
    walk.left -= count;
    return true;
  }
  std::array<unsigned char, SKIP_CHUNK> scratch{};
  while (count > 0) {
    const int step = count < SKIP_CHUNK ? count : SKIP_CHUNK;
    if (!read_exactly(walk, scratch.data(), step)) {
      return false;
    }
    count -= step;
  }
  return true;
}

// Bytes per pixel of a stored bitmap, by its depth field; 0 when the loader
// could not build it. The library stores 24- and 32-bit pictures as three
// bytes of RGB and -32 (32-bit with alpha) as four.
int stored_pixel_bytes(std::int16_t depth) {
  switch (depth) {
    case 8:
      return 1;
    case 15:
    case 16:
      return 2;
    case 24:
    case 32:
      return 3;
    case -32:
      return 4;
    default:
      return 0;
  }
}

// Object kinds that the library's loader builds something from, and the end
// marker, which would select an empty slot of its table. Any other kind is
// kept as raw bytes, which a checked size makes safe.
bool is_refused_kind(std::uint32_t type) {
  switch (type) {
    case static_cast<std::uint32_t>(DAT_END):
    case static_cast<std::uint32_t>(DAT_FILE):
    case static_cast<std::uint32_t>(DAT_FONT):
    case static_cast<std::uint32_t>(DAT_SAMPLE):
    case static_cast<std::uint32_t>(DAT_MIDI):
    case static_cast<std::uint32_t>(DAT_RLE_SPRITE):
    case static_cast<std::uint32_t>(DAT_C_SPRITE):
    case static_cast<std::uint32_t>(DAT_XC_SPRITE):
      return true;
    default:
      return false;
  }
}

// The data of one object, read from its chunk as the loader reads it.
PackVerdict check_object_data(Walk& data, std::uint32_t type, int size, int index) {
  const std::string truncated = "is truncated: " + entry_name(index) + " ends early";
  if (type != static_cast<std::uint32_t>(DAT_BITMAP)) {
    return skip_exactly(data, size) ? pass() : fail(truncated);
  }
  std::array<unsigned char, BITMAP_HEADER_BYTES> header{};
  if (size < BITMAP_HEADER_BYTES || !read_exactly(data, header.data(), BITMAP_HEADER_BYTES)) {
    return fail(truncated);
  }
  const auto depth = static_cast<std::int16_t>(big_endian(header.data(), 2));
  const auto width = static_cast<int>(big_endian(header.data() + 2, 2));
  const auto height = static_cast<int>(big_endian(header.data() + 4, 2));
  const int pixel_bytes = stored_pixel_bytes(depth);
  if (pixel_bytes == 0) {
    return fail("is damaged: " + entry_name(index) + " is a picture of an unknown colour depth (" +
                std::to_string(depth) + ")");
  }
  if (width < 1 || height < 1 || width > MAX_PICTURE_SIDE || height > MAX_PICTURE_SIDE) {
    return fail("is damaged: " + entry_name(index) + " is a picture of impossible size " +
                std::to_string(width) + " x " + std::to_string(height));
  }
  const std::int64_t pixels = std::int64_t{width} * height * pixel_bytes;
  if (BITMAP_HEADER_BYTES + pixels != size) {
    return fail("is damaged: " + entry_name(index) + " holds " + std::to_string(size) +
                " bytes where its picture needs " + std::to_string(BITMAP_HEADER_BYTES + pixels));
  }
  return skip_exactly(data, static_cast<int>(pixels)) ? pass() : fail(truncated);
}

// The sizes of an object's chunk header, as the loader takes them; a
// compressed size comes out positive.
bool sizes_possible(int stored, int expanded) {
  return expanded > 0 && expanded <= MAX_OBJECT_BYTES && stored > 0;
}

PackVerdict impossible_sizes(int index) { return fail("is damaged: " + entry_name(index) + " has impossible sizes"); }

// A compressed chunk's stream, just opened in the plain file `walk`: it
// starts where the library's reader stands, and the bytes that reader has
// not yet taken from the disk or its buffer are the file's last.
bool chunk_stream_sound(const Walk& walk, int expanded) {
  const PACKFILE* file = walk.file;
  const std::int64_t offset =
      static_cast<std::int64_t>(file_size_ex(walk.path)) - file->normal.todo - file->normal.buf_size;
  return ring_written_before_read(walk.path, offset, expanded);
}

// An object's chunk, opened and closed by the library, so that the file is
// left exactly where the loader will leave it, compressed or not.
PackVerdict check_chunk(const Walk& walk, std::uint32_t type, int index, const std::string& truncated) {
  PACKFILE* file = walk.file;
  PACKFILE* chunk = pack_fopen_chunk(file, FALSE);
  if (chunk == nullptr) {
    return fail("cannot be read: " + entry_name(index) + " could not be opened");
  }
  PackVerdict verdict = fail(truncated);
  if (pack_feof(file) == 0) {
    const int size = _packfile_datasize;
    const bool compressed = (chunk->normal.flags & PACKFILE_FLAG_PACK) != 0;
    if (!sizes_possible(_packfile_filesize, size)) {
      verdict = impossible_sizes(index);
    } else if (compressed && (file->normal.flags & PACKFILE_FLAG_PACK) != 0) {
      // dat never writes one, and its raw bytes are out of reach.
      verdict = fail("is damaged: " + entry_name(index) + " is compressed inside a compressed pack");
    } else if (compressed && !chunk_stream_sound(walk, size)) {
      verdict = fail("is damaged: " + entry_name(index) + " holds " + UNSOUND_STREAM);
    } else {
      Walk data{chunk, UNKNOWN, walk.path};
      verdict = check_object_data(data, type, size, index);
    }
  }
  pack_fclose_chunk(chunk);
  return verdict;
}

// An object's chunk header and data in a plain file, read as the library's
// chunk reader would deliver them; nullopt for compressed data, which only
// the library's reader can expand.
std::optional<PackVerdict> check_plain_chunk(Walk& walk, std::uint32_t type, int index,
                                             const std::string& truncated) {
  std::uint32_t stored = 0;
  std::uint32_t expanded = 0;
  if (!read_u32(walk, stored) || !read_u32(walk, expanded)) {
    return fail(truncated);
  }
  if (static_cast<std::int32_t>(expanded) < 0) {
    return std::nullopt;
  }
  if (walk.left == 0) {
    return fail(truncated);
  }
  const auto size = static_cast<int>(expanded);
  if (!sizes_possible(static_cast<int>(stored), size)) {
    return impossible_sizes(index);
  }
  return check_object_data(walk, type, size, index);
}

// One object: its properties, its kind, then its data in a chunk of its own.
std::optional<PackVerdict> check_object(Walk& walk, int index, int count) {
  const std::string truncated =
      "is truncated: " + entry_name(index) + " of " + std::to_string(count) + " ends early";
  std::uint32_t type = 0;
  if (!read_u32(walk, type)) {
    return fail(truncated);
  }
  while (type == static_cast<std::uint32_t>(DAT_PROPERTY)) {
    std::uint32_t property = 0;
    std::uint32_t length = 0;
    if (!read_u32(walk, property) || !read_u32(walk, length)) {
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
    if (!skip_exactly(walk, static_cast<int>(length)) || !read_u32(walk, type)) {
      return fail(truncated);
    }
  }
  if (index < PACK_PICTURES && type != static_cast<std::uint32_t>(DAT_BITMAP)) {
    return fail("does not begin with ten pictures: " + entry_name(index) + " is not a picture");
  }
  if (is_refused_kind(type)) {
    return fail("holds a kind of object the game does not use in " + entry_name(index));
  }
  std::optional<PackVerdict> verdict = walk.left == UNKNOWN
                                           ? check_chunk(walk, type, index, truncated)
                                           : check_plain_chunk(walk, type, index, truncated);
  if (verdict && verdict->ok && pack_ferror(walk.file) != 0) {
    verdict = fail("cannot be read");
  }
  return verdict;
}

// The whole file after its magic; nullopt when a plain walk meets
// compressed data.
std::optional<PackVerdict> check_open_pack(Walk& walk) {
  std::uint32_t magic = 0;
  if (!read_u32(walk, magic)) {
    return fail("is truncated: it ends before its header");
  }
  if (magic != static_cast<std::uint32_t>(DAT_MAGIC)) {
    return fail("is not an asset pack (wrong header)");
  }
  std::uint32_t count = 0;
  if (!read_u32(walk, count)) {
    return fail("is truncated: it ends before its count of entries");
  }
  if (count > static_cast<std::uint32_t>(MAX_PACK_OBJECTS)) {
    return fail("is damaged: it claims " + std::to_string(static_cast<std::int32_t>(count)) + " entries");
  }
  if (count < static_cast<std::uint32_t>(PACK_PICTURES)) {
    return fail("holds " + std::to_string(count) + " entries where the game needs ten pictures");
  }
  for (int index = 0; index < static_cast<int>(count); ++index) {
    std::optional<PackVerdict> verdict = check_object(walk, index, static_cast<int>(count));
    if (!verdict || !verdict->ok) {
      return verdict;
    }
  }
  return pass();
}

// Opens the pack as load_datafile does, or says why it cannot be.
PACKFILE* open_pack(const char* path, PackVerdict& verdict) {
  int attributes = 0;
  if (file_exists(path, FA_ALL, &attributes) != 0 && (attributes & FA_DIREC) != 0) {
    verdict = fail("cannot be read: it is a folder");
    return nullptr;
  }
  PACKFILE* file = pack_fopen(path, F_READ_PACKED);
  if (file == nullptr) {
    const int error = *allegro_errno;
    if (error == ENOENT) {
      verdict = fail("is missing from the game's folder");
    } else if (error == EDOM) {
      // Too short to hold the header at all, or a header of another kind.
      verdict = fail(file_size_ex(path) < 4 ? "is truncated: it ends inside its header"
                                            : "is not an asset pack (wrong header)");
    } else {
      verdict = fail(std::string("cannot be read: ") + std::strerror(error));
    }
  }
  return file;
}

PackVerdict check_walk(const char* path, bool plain) {
  PackVerdict verdict;
  PACKFILE* file = open_pack(path, verdict);
  if (file == nullptr) {
    return verdict;
  }
  // A compressed file can only be read through.
  const bool packed = (file->normal.flags & PACKFILE_FLAG_PACK) != 0;
  if (packed && !ring_written_before_read(path, PACK_MAGIC_BYTES, WHOLE_STREAM)) {
    pack_fclose(file);
    return fail(std::string("is damaged: it holds ") + UNSOUND_STREAM);
  }
  plain = plain && !packed;
  Walk walk{file, plain ? static_cast<std::int64_t>(file_size_ex(path)) - PACK_MAGIC_BYTES : UNKNOWN, path};
  std::optional<PackVerdict> walked = check_open_pack(walk);
  pack_fclose(file);
  if (!walked) {
    return check_walk(path, false);
  }
  return *walked;
}

}  // namespace

PackVerdict check_pack(const char* path) { return check_walk(path, true); }

PackVerdict check_pack_by_reading(const char* path) { return check_walk(path, false); }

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
