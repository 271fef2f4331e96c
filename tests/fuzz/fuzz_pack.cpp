// Fuzzes the road a pack takes at the start of every game: the check, then
// load_datafile only when the check passes, then the reads that drawing
// makes of the pictures. Each input is checked as bytes and as a file,
// which the game's check reads only where its walk looks: the two must
// agree. The library loads only files.

#include <allegro.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "shell/assets.h"
#include "shell/pack_check.h"
#include "shell/shell.h"

namespace {

std::string scratch_path;
BITMAP* canvas = nullptr;

void remove_scratch() { std::remove(scratch_path.c_str()); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
    std::abort();
  }
  set_color_depth(32);
  canvas = create_bitmap(WINDOW_W, WINDOW_H);
  std::string name = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/tulka_fuzz.XXXXXX";
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    std::abort();
  }
  close(fd);
  scratch_path = name;
  std::atexit(remove_scratch);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* out = std::fopen(scratch_path.c_str(), "wb");
  if (out == nullptr) {
    std::abort();
  }
  std::fwrite(data, 1, size, out);
  std::fclose(out);
  const PackVerdict verdict = check_pack_bytes(std::span(data, size));
  const PackVerdict from_file = check_pack(scratch_path.c_str());
  if (from_file.ok != verdict.ok || from_file.reason != verdict.reason) {
    std::abort();
  }
  if (!verdict.ok) {
    return 0;
  }

  DATAFILE* pack = load_datafile(scratch_path.c_str());
  // Every pack the check passes must load.
  if (!check_loaded_pack(pack).ok) {
    std::abort();
  }
  // Every picture is drawn whole, and clipped as the game's calls are.
  for (int index = 0; index < PACK_PICTURES; ++index) {
    BITMAP* picture = pack_bitmap(pack, index);
    blit(picture, canvas, 0, 0, 0, 0, 480, 640);
    masked_blit(picture, canvas, 0, 0, -13, -29, picture->w + 52, picture->h);
    masked_blit(picture, canvas, picture->w - 26, 30, 487, 460, 52, 40);
  }
  unload_datafile(pack);
  return 0;
}
