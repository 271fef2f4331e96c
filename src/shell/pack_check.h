#pragma once
// Checks an asset pack before load_datafile sees it. The library's loader
// trusts every size, kind and depth in the file and crashes on damaged ones,
// so the file is walked here first, object by object, as the loader would
// read it, and every value the loader would trust is checked on the way.
// Compressed data is expanded in memory as the library expands it; a plain
// picture's pixels are skipped, as only their count matters.

#include <allegro.h>

#include <cstdint>
#include <span>
#include <string>

struct PackVerdict {
  bool ok = false;
  std::string reason;  // what is wrong, for a message to the player
};

// Larger objects, pictures or counts are taken for damage.
inline constexpr int MAX_OBJECT_BYTES = 64 << 20;
inline constexpr int MAX_PROPERTY_BYTES = 1 << 16;
inline constexpr int MAX_PACK_OBJECTS = 4096;
inline constexpr int MAX_PICTURE_SIDE = 4096;
// The library counts the bytes left in a file in a long, which is 32 bits
// on Windows: no larger pack loads there. One bound on every system keeps
// one verdict for one file; a compressed pack is held to it expanded too.
inline constexpr std::int64_t MAX_PACK_BYTES = INT32_MAX;

// The file as load_datafile would read it.
PackVerdict check_pack(const char* path);

// The same check of a file's bytes.
PackVerdict check_pack_bytes(std::span<const unsigned char> bytes);

// What a loaded pack must hold: its pictures first.
PackVerdict check_loaded_pack(const DATAFILE* pack);

// The whole road of a pack into the game: the check, load_datafile only when
// the check passes, then the check of what was loaded. Returns the pack, or
// null with `verdict` saying why, having released anything it loaded.
DATAFILE* load_checked_pack(const char* path, PackVerdict& verdict);
