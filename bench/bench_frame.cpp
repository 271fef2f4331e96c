// The worst frame of a game, 100 live marchers with their overlays, 96 shots
// and the panel, drawn by draw_field into back_buffer (no window, so present
// copies nothing); beside it the library calls of that frame made on their
// own, recorded from the game's drawing with their arguments worked out. The
// difference is what our own code costs per frame; tools/bench.sh prints it
// as a ratio of the two medians.

#include <allegro.h>
#include <benchmark/benchmark.h>

#include <allegro/internal/aintern.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "play/records.h"
#include "shell/globals.h"
#include "view/field.h"
#include "worst_frame.h"

namespace {

constexpr int MASK = 0xFF00FF;

std::array<DATAFILE, PACK_PICTURES + 1> entries{};

// A sheet whose cells are each half transparent, like real pictures.
BITMAP* sheet(int w, int h, int cell_w, int colour) {
  BITMAP* bmp = create_bitmap(w, h);
  clear_to_color(bmp, MASK);
  for (int x = 0; x < w; x += cell_w) {
    ellipsefill(bmp, x + cell_w / 2, h / 2, cell_w / 2 - 1, h / 2 - 1, colour);
  }
  return bmp;
}

void make_pack() {
  std::array<BITMAP*, PACK_PICTURES> p{};
  p[PIC_FIELD] = sheet(480, 480, 480, makecol(0, 90, 0));
  p[SHEET_OVERLAY] = sheet(8 * 52, 40, 52, makecol(0, 200, 200));
  p[PIC_POINTER] = sheet(30, 30, 30, makecol(255, 255, 255));
  p[PIC_GAME_OVER] = sheet(480, 540, 480, makecol(80, 0, 0));
  p[PIC_PANEL] = sheet(480, 60, 480, makecol(0, 0, 80));
  p[PIC_TITLE] = sheet(480, 540, 480, makecol(40, 40, 40));
  p[SHEET_DIGITS] = sheet(260, 30, 26, makecol(250, 200, 10));
  p[PIC_BUTTON_AGAIN] = sheet(200, 80, 200, makecol(0, 100, 0));
  p[PIC_BUTTON_QUIT] = sheet(200, 80, 200, makecol(100, 0, 100));
  p[SHEET_MARCHER] = sheet(8 * 26, 4 * 30, 26, makecol(255, 255, 0));
  for (int i = 0; i < PACK_PICTURES; ++i) {
    entries[i] = DATAFILE{p[i], DAT_BITMAP, 0, nullptr};
  }
  entries.back() = DATAFILE{nullptr, DAT_END, 0, nullptr};
  asset_pack = entries.data();
}

// cppcheck-suppress constParameterCallback
void BM_DrawField(benchmark::State& bench) {
  Frame f = worst_frame();
  const ShotSlots start = f.shots;
  for (auto _ : bench) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop variable is the benchmark's own idiom
    f.shots = start;  // the same flight every time
    draw_field(f.state, f.marchers, f.shots);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawField)->Repetitions(10)->UseRealTime()->ReportAggregatesOnly(true)->DisplayAggregatesOnly(true);

// The library's share: the very calls that draw_field makes for this frame,
// recorded from one draw_field of it and replayed with their arguments as
// recorded, so that the baseline follows the game's drawing without
// restating it. The calls are caught where the library hands them on to the
// method tables of its memory bitmaps and of the font, which the game's
// calls reach unchanged (blits after clipping, whose second clipping on
// replay is the same work); texts are replayed as the game prints them, with
// "%s". The replay's own loop costs a few ns a call and counts on the
// library's side, as the loops of a hand-made baseline did. The replay must
// draw the game's frame pixel for pixel, or the benchmark stops with an
// error.
enum class Kind { Clear, Blit, MaskedBlit, RectFill, CircleFill, Text };

struct Call {
  Kind kind;
  BITMAP* source;
  std::array<int, 6> at;  // as the method takes them, after the bitmaps
  int colour;
  int background;
  std::string text;
};

std::vector<Call>* recording = nullptr;
GFX_VTABLE drawn_by{};              // the bitmaps' own methods while they are recorded
FONT_VTABLE* written_by = nullptr;  // the font's own methods

void note_clear(BITMAP* bmp, int colour) {
  recording->push_back({Kind::Clear, nullptr, {}, colour, 0, {}});
  drawn_by.clear_to_color(bmp, colour);
}

void note_blit(BITMAP* source, BITMAP* dest, int sx, int sy, int dx, int dy, int w, int h) {
  recording->push_back({Kind::Blit, source, {sx, sy, dx, dy, w, h}, 0, 0, {}});
  drawn_by.blit_to_self(source, dest, sx, sy, dx, dy, w, h);
}

void note_masked_blit(BITMAP* source, BITMAP* dest, int sx, int sy, int dx, int dy, int w, int h) {
  recording->push_back({Kind::MaskedBlit, source, {sx, sy, dx, dy, w, h}, 0, 0, {}});
  drawn_by.masked_blit(source, dest, sx, sy, dx, dy, w, h);
}

void note_rectfill(BITMAP* bmp, int x1, int y1, int x2, int y2, int colour) {
  recording->push_back({Kind::RectFill, nullptr, {x1, y1, x2, y2, 0, 0}, colour, 0, {}});
  drawn_by.rectfill(bmp, x1, y1, x2, y2, colour);
}

void note_circlefill(BITMAP* bmp, int x, int y, int radius, int colour) {
  recording->push_back({Kind::CircleFill, nullptr, {x, y, radius, 0, 0, 0}, colour, 0, {}});
  drawn_by.circlefill(bmp, x, y, radius, colour);
}

void note_text(const FONT* f, const char* text, int fg, int bg, BITMAP* bmp, int x, int y) {
  recording->push_back({Kind::Text, nullptr, {x, y, 0, 0, 0, 0}, fg, bg, text});
  written_by->render(f, text, fg, bg, bmp, x, y);
}

// The library calls of one draw_field of `f`, which it leaves drawn in back_buffer.
std::vector<Call> record_frame(Frame f) {
  std::vector<Call> calls;
  recording = &calls;
  // One table serves back_buffer and the pictures alike; a blit between
  // memory bitmaps goes to its blit_to_self.
  GFX_VTABLE& methods = *back_buffer->vtable;
  drawn_by = methods;
  methods.clear_to_color = note_clear;
  methods.blit_to_self = note_blit;
  methods.masked_blit = note_masked_blit;
  methods.rectfill = note_rectfill;
  methods.circlefill = note_circlefill;
  written_by = font->vtable;
  FONT_VTABLE noted_text = *written_by;
  noted_text.render = note_text;
  font->vtable = &noted_text;
  draw_field(f.state, f.marchers, f.shots);
  font->vtable = written_by;
  methods = drawn_by;
  recording = nullptr;
  return calls;
}

void replay(const std::vector<Call>& calls) {
  for (const Call& c : calls) {
    const auto& a = c.at;
    switch (c.kind) {
      case Kind::Clear:
        clear_to_color(back_buffer, c.colour);
        break;
      case Kind::Blit:
        blit(c.source, back_buffer, a[0], a[1], a[2], a[3], a[4], a[5]);
        break;
      case Kind::MaskedBlit:
        masked_blit(c.source, back_buffer, a[0], a[1], a[2], a[3], a[4], a[5]);
        break;
      case Kind::RectFill:
        rectfill(back_buffer, a[0], a[1], a[2], a[3], c.colour);
        break;
      case Kind::CircleFill:
        circlefill(back_buffer, a[0], a[1], a[2], c.colour);
        break;
      case Kind::Text:
        textprintf_ex(back_buffer, font, a[0], a[1], c.colour, c.background, "%s", c.text.c_str());
        break;
    }
  }
}

bool same_pixels(BITMAP* a, BITMAP* b) {
  const auto row_bytes = static_cast<std::size_t>(a->w) * sizeof(std::uint32_t);
  for (int y = 0; y < a->h; ++y) {
    if (std::memcmp(a->line[y], b->line[y], row_bytes) != 0) {
      return false;
    }
  }
  return true;
}

// cppcheck-suppress constParameterCallback
void BM_LibraryCallsAlone(benchmark::State& bench) {
  const std::vector<Call> calls = record_frame(worst_frame());
  BITMAP* const games_frame = create_bitmap(back_buffer->w, back_buffer->h);
  blit(back_buffer, games_frame, 0, 0, 0, 0, back_buffer->w, back_buffer->h);
  clear_to_color(back_buffer, makecol(1, 2, 3));
  replay(calls);
  const bool same = same_pixels(back_buffer, games_frame);
  destroy_bitmap(games_frame);
  if (!same) {
    bench.SkipWithError("the recorded calls do not draw the game's frame");
    return;
  }
  for (auto _ : bench) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop variable is the benchmark's own idiom
    replay(calls);
    benchmark::ClobberMemory();
  }
  bench.counters["calls"] = static_cast<double>(calls.size());
}
BENCHMARK(BM_LibraryCallsAlone)->Repetitions(10)->UseRealTime()->ReportAggregatesOnly(true)->DisplayAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  // The library without a display: memory bitmaps and drawing only.
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
    return EXIT_FAILURE;
  }
  set_color_depth(32);
  back_buffer = create_bitmap(496, 540);
  make_pack();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return EXIT_SUCCESS;
}
