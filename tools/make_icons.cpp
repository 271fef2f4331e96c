// Makes the desktop icons from the game's own pictures: a marcher under its
// overlay, taken from the pack, scaled and written as RGBA PNG files; the
// window's icons, the same picture in C++ sources that the game is built
// with: as XPM data for the library's one-bit-masked icon, and in full colour
// for the desktop's _NET_WM_ICON; a Windows .ico for the Windows build; and
// the web page's icons for a home screen and an app list: those shown as
// they are, like the desktop's, and those a phone crops to its own shape.
// Usage: make_icons PACK OUTPUT_DIR SIZE... [any SIZE...] [maskable #RRGGBB SIZE...]
//   the desktop icons' sizes, from the build, up to 256; then the web
//   page's sizes of each kind (and the background of those cropped), from
//   its manifest
// Runs without a display: only memory bitmaps are used.

#include <allegro.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "play/records.h"
#include "shell/assets.h"
#include "shell/pack_check.h"
#include "view/field.h"

namespace {

// The figure: the overlay with the marcher's body standing under it.
constexpr int FIGURE_W = OVERLAY_W;
constexpr int FIGURE_H = OVERLAY_H + MARCHER_H;
constexpr int ICON_KIND = 0;
constexpr int ICON_FRAME = 1;
constexpr int LARGEST_ICON = 256;  // an .ico entry's side is one byte, 0 for 256
constexpr int LARGEST_MASKABLE_ICON = 1024;
// The desktop icons' figure takes this share of the icon's height.
constexpr double DESKTOP_FIGURE_SHARE = 0.9;
// A home screen may crop its icons to any shape that keeps the circle of this
// radius, as a share of the side, about the middle.
constexpr double MASKABLE_SAFE_RADIUS = 0.4;
constexpr const char* MASKABLE_WORD = "maskable";
constexpr const char* ANY_WORD = "any";
constexpr int WINDOW_ICON_SIZE = 48;
// The sizes task bars and window lists draw; larger views take the desktop
// icon.
constexpr std::array<int, 3> WINDOW_ARGB_SIZES{16, 32, 48};
// XPM has no partial transparency: a pixel at least half covered is shown.
constexpr double XPM_OPAQUE_FROM = 127.5;

struct Rgba {
  double r, g, b, a;
};

using Image = std::vector<Rgba>;

// The figure's pixels, with the mask colour as transparency.
Image figure_pixels(DATAFILE* pack) {
  BITMAP* figure = create_bitmap(FIGURE_W, FIGURE_H);
  const int mask = bitmap_mask_color(figure);
  clear_to_color(figure, mask);
  masked_blit(pack_bitmap(pack, SHEET_OVERLAY), figure, (ICON_FRAME - 1) * OVERLAY_W, 0, 0, 0, OVERLAY_W, OVERLAY_H);
  masked_blit(pack_bitmap(pack, SHEET_MARCHER), figure, (ICON_FRAME - 1) * MARCHER_W, ICON_KIND * MARCHER_H,
              (FIGURE_W - MARCHER_W) / 2, OVERLAY_H, MARCHER_W, MARCHER_H);
  Image pixels;
  for (int y = 0; y < FIGURE_H; ++y) {
    for (int x = 0; x < FIGURE_W; ++x) {
      const int c = getpixel(figure, x, y);
      if (c == mask) {
        pixels.push_back({0, 0, 0, 0});
      } else {
        pixels.push_back({double(getr(c)), double(getg(c)), double(getb(c)), 255});
      }
    }
  }
  destroy_bitmap(figure);
  return pixels;
}

// Centres the figure in a square icon of `size`, `scale` figure pixels to an
// icon pixel, averaging over the area each icon pixel covers, so that both
// enlarging and shrinking stay clean.
Image icon_pixels(const Image& figure, int size, double scale) {
  const double left = (FIGURE_W - size * scale) / 2;
  const double top = (FIGURE_H - size * scale) / 2;
  Image icon(static_cast<std::size_t>(size) * size, Rgba{0, 0, 0, 0});
  constexpr int SAMPLES = 4;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      Rgba sum{0, 0, 0, 0};
      for (int sy = 0; sy < SAMPLES; ++sy) {
        for (int sx = 0; sx < SAMPLES; ++sx) {
          const double fx = left + (x + (sx + 0.5) / SAMPLES) * scale;
          const double fy = top + (y + (sy + 0.5) / SAMPLES) * scale;
          if (fx < 0 || fy < 0 || fx >= FIGURE_W || fy >= FIGURE_H) {
            continue;
          }
          const Rgba& p = figure[static_cast<std::size_t>(fy) * FIGURE_W + static_cast<std::size_t>(fx)];
          sum.r += p.r * p.a;
          sum.g += p.g * p.a;
          sum.b += p.b * p.a;
          sum.a += p.a;
        }
      }
      if (sum.a > 0) {
        icon[static_cast<std::size_t>(y) * size + x] = {sum.r / sum.a, sum.g / sum.a, sum.b / sum.a,
                                                        sum.a / (SAMPLES * SAMPLES)};
      }
    }
  }
  return icon;
}

// A desktop icon: the figure alone, on a transparent background.
Image icon_pixels(const Image& figure, int size) {
  return icon_pixels(figure, size, static_cast<double>(FIGURE_H) / (size * DESKTOP_FIGURE_SHARE));
}

// A home screen's icon: opaque, the figure as large as keeps every pixel of
// it inside the safe circle.
Image maskable_icon_pixels(const Image& figure, int size, const Rgba& background) {
  double reach = 0;  // the farthest corner of a figure pixel from the middle
  for (int y = 0; y < FIGURE_H; ++y) {
    for (int x = 0; x < FIGURE_W; ++x) {
      if (figure[static_cast<std::size_t>(y) * FIGURE_W + x].a == 0) {
        continue;
      }
      const double dx = std::max(std::abs(x - FIGURE_W / 2.0), std::abs(x + 1 - FIGURE_W / 2.0));
      const double dy = std::max(std::abs(y - FIGURE_H / 2.0), std::abs(y + 1 - FIGURE_H / 2.0));
      reach = std::max(reach, std::hypot(dx, dy));
    }
  }
  Image icon = icon_pixels(figure, size, reach / (MASKABLE_SAFE_RADIUS * size));
  for (Rgba& p : icon) {
    const double cover = p.a / 255;
    p = {p.r * cover + background.r * (1 - cover), p.g * cover + background.g * (1 - cover),
         p.b * cover + background.b * (1 - cover), 255};
  }
  return icon;
}

// A channel as the PNG files and the window's full-colour icon store it, so
// that the two hold the same bytes.
std::uint8_t channel_byte(double channel) { return static_cast<std::uint8_t>(std::lround(channel)); }

std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0) {
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
  }
  return ~crc;
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<std::uint8_t>(v >> shift));
  }
}

void chunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& data) {
  put32(png, static_cast<std::uint32_t>(data.size()));
  std::vector<std::uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  png.insert(png.end(), body.begin(), body.end());
  put32(png, crc32(body.data(), body.size()));
}

// An RGBA PNG, its image data compressed by zlib: the icons are flat art,
// which shrinks to a tenth or less (the web's 512 px one from 1 MB).
std::vector<std::uint8_t> encode_png(const Image& icon, int size) {
  std::vector<std::uint8_t> raw;
  for (int y = 0; y < size; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < size; ++x) {
      const Rgba& p = icon[static_cast<std::size_t>(y) * size + x];
      const std::array<double, 4> channels{p.r, p.g, p.b, p.a};
      std::transform(channels.begin(), channels.end(), std::back_inserter(raw), channel_byte);
    }
  }
  uLongf packed = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> zlib(packed);
  if (compress2(zlib.data(), &packed, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK) {
    std::fprintf(stderr, "make_icons: zlib could not compress a %d px icon\n", size);
    std::exit(EXIT_FAILURE);
  }
  zlib.resize(packed);

  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  put32(header, static_cast<std::uint32_t>(size));
  put32(header, static_cast<std::uint32_t>(size));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", zlib);
  chunk(png, "IEND", {});
  return png;
}

// The window's icon as an XPM array in a C++ source. Colours are numbered in
// order of first appearance, so the same pictures give the same file.
std::string encode_xpm_source(const Image& icon, int size) {
  // Printable, and neither quote nor backslash nor the space of "None".
  static const std::string CODE_CHARS =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,:;-+*=#@$%&!?()[]<>{}";
  std::vector<int> colour_of(icon.size(), -1);
  std::vector<std::uint32_t> colours;
  for (std::size_t i = 0; i < icon.size(); ++i) {
    if (icon[i].a < XPM_OPAQUE_FROM) {
      continue;
    }
    const auto rgb = static_cast<std::uint32_t>((std::lround(icon[i].r) << 16) | (std::lround(icon[i].g) << 8) |
                                                std::lround(icon[i].b));
    const auto found = std::find(colours.begin(), colours.end(), rgb);
    colour_of[i] = static_cast<int>(found - colours.begin());
    if (found == colours.end()) {
      colours.push_back(rgb);
    }
  }
  const std::size_t base = CODE_CHARS.size();
  const int chars_per_pixel = colours.size() < base ? 1 : 2;
  auto code = [&](int colour) {
    if (colour < 0) {
      return std::string(static_cast<std::size_t>(chars_per_pixel), ' ');
    }
    const auto n = static_cast<std::size_t>(colour);
    return chars_per_pixel == 1 ? std::string(1, CODE_CHARS[n])
                                : std::string{CODE_CHARS[n / base], CODE_CHARS[n % base]};
  };
  std::string out =
      "// The window's icon, made by make_icons from Tulka.dat: do not edit.\n"
      "#include \"shell/window_icon.h\"\n\n"
      "const char* const window_icon_xpm[] = {\n";
  out += "    \"" + std::to_string(size) + " " + std::to_string(size) + " " + std::to_string(colours.size() + 1) + " " +
         std::to_string(chars_per_pixel) + "\",\n";
  out += "    \"" + code(-1) + " c None\",\n";
  for (std::size_t c = 0; c < colours.size(); ++c) {
    std::array<char, 8> hex{};
    std::snprintf(hex.data(), hex.size(), "#%06X", static_cast<unsigned>(colours[c]));
    out += "    \"" + code(static_cast<int>(c)) + " c " + hex.data() + "\",\n";
  }
  for (int y = 0; y < size; ++y) {
    out += "    \"";
    for (int x = 0; x < size; ++x) {
      out += code(colour_of[static_cast<std::size_t>(y) * size + x]);
    }
    out += "\",\n";
  }
  out += "};\n";
  return out;
}

// The window's full-colour icons as _NET_WM_ICON takes them: for each size
// its width and height, then its pixels row by row as 0xAARRGGBB, alpha not
// premultiplied. One item a long, since Xlib passes 32-bit property items
// in longs.
std::string encode_argb_source(const Image& figure) {
  std::string out =
      "// The window's full-colour icons, made by make_icons from Tulka.dat: do not edit.\n"
      "#include \"shell/window_icon.h\"\n\n"
      "const unsigned long window_icon_argb[] = {\n";
  for (const int size : WINDOW_ARGB_SIZES) {
    out += "    " + std::to_string(size) + ", " + std::to_string(size) + ",\n";
    const Image icon = icon_pixels(figure, size);
    for (int y = 0; y < size; ++y) {
      out += "   ";
      for (int x = 0; x < size; ++x) {
        const Rgba& p = icon[static_cast<std::size_t>(y) * size + x];
        const std::uint32_t argb = std::uint32_t{channel_byte(p.a)} << 24 | std::uint32_t{channel_byte(p.r)} << 16 |
                                   std::uint32_t{channel_byte(p.g)} << 8 | std::uint32_t{channel_byte(p.b)};
        std::array<char, 16> item{};
        std::snprintf(item.data(), item.size(), " 0x%08X,", static_cast<unsigned>(argb));
        out += item.data();
      }
      out += "\n";
    }
  }
  out +=
      "};\n\n"
      "const std::size_t window_icon_argb_length = sizeof window_icon_argb / sizeof window_icon_argb[0];\n";
  return out;
}

void put16le(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32le(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16le(out, v & 0xFFFFu);
  put16le(out, v >> 16);
}

// One picture of an .ico in the classic form every reader knows: a 32-bit
// BGRA bitmap, bottom row first, then a 1-bit mask (all shown: the alpha
// decides).
std::vector<std::uint8_t> encode_ico_bitmap(const Image& icon, int size) {
  std::vector<std::uint8_t> out;
  const auto side = static_cast<std::uint32_t>(size);
  const std::uint32_t mask_row_bytes = (side + 31) / 32 * 4;
  put32le(out, 40);        // header size
  put32le(out, side);      // width
  put32le(out, side * 2);  // height of picture and mask together
  put16le(out, 1);         // planes
  put16le(out, 32);        // bits per pixel
  put32le(out, 0);         // no compression
  put32le(out, side * side * 4 + mask_row_bytes * side);
  for (int i = 0; i < 4; ++i) {
    put32le(out, 0);  // resolution and palette: unused
  }
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) {
      const Rgba& p = icon[static_cast<std::size_t>(y) * size + x];
      const std::array<double, 4> channels{p.b, p.g, p.r, p.a};
      std::transform(channels.begin(), channels.end(), std::back_inserter(out), channel_byte);
    }
  }
  out.insert(out.end(), static_cast<std::size_t>(mask_row_bytes) * side, 0);
  return out;
}

// A Windows icon file: the small sizes as bitmaps, the largest as PNG, as
// Windows keeps them itself.
std::vector<std::uint8_t> encode_ico(const Image& figure, const std::vector<int>& sizes) {
  constexpr int PNG_FROM = 256;
  std::vector<std::vector<std::uint8_t>> pictures;
  for (const int size : sizes) {
    const Image icon = icon_pixels(figure, size);
    pictures.push_back(size >= PNG_FROM ? encode_png(icon, size) : encode_ico_bitmap(icon, size));
  }
  std::vector<std::uint8_t> ico;
  put16le(ico, 0);  // reserved
  put16le(ico, 1);  // an icon, not a cursor
  put16le(ico, static_cast<std::uint32_t>(sizes.size()));
  constexpr std::uint32_t DIR_ENTRY_BYTES = 16;
  auto offset = static_cast<std::uint32_t>(6 + DIR_ENTRY_BYTES * sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const auto side = static_cast<std::uint8_t>(sizes[i] % LARGEST_ICON);
    ico.insert(ico.end(), {side, side, 0, 0});
    put16le(ico, 1);   // planes
    put16le(ico, 32);  // bits per pixel
    put32le(ico, static_cast<std::uint32_t>(pictures[i].size()));
    put32le(ico, offset);
    offset += static_cast<std::uint32_t>(pictures[i].size());
  }
  for (const auto& picture : pictures) {
    ico.insert(ico.end(), picture.begin(), picture.end());
  }
  return ico;
}

// Writes OUTPUT_DIR/name, or says why not.
bool write_output(const std::string& dir, const std::string& name, const void* data, std::size_t size) {
  const std::string path = dir + "/" + name;
  std::FILE* out = std::fopen(path.c_str(), "wb");
  bool written = out != nullptr && std::fwrite(data, 1, size, out) == size;
  if (out != nullptr && std::fclose(out) != 0) {
    written = false;
  }
  if (!written) {
    std::fprintf(stderr, "make_icons: cannot write %s\n", path.c_str());
  }
  return written;
}

// "#RRGGBB" as a colour, or false.
bool parse_colour(const std::string& text, Rgba& colour) {
  unsigned r = 0;
  unsigned g = 0;
  unsigned b = 0;
  int used = 0;
  constexpr std::size_t LENGTH = 7;
  if (text.size() != LENGTH || std::sscanf(text.c_str(), "#%2x%2x%2x%n", &r, &g, &b, &used) != 3 ||
      used != static_cast<int>(LENGTH)) {
    return false;
  }
  colour = {double(r), double(g), double(b), 255};
  return true;
}

bool sizes_within(const std::vector<int>& sizes, int largest) {
  return std::all_of(sizes.begin(), sizes.end(), [largest](int size) { return size >= 1 && size <= largest; });
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  std::vector<int> any_sizes;  // like the desktop's, but not in the .ico
  std::vector<int> maskable_sizes;
  std::vector<int>* listed = &sizes;
  Rgba background{};
  bool usage_ok = argc > 3;
  for (int i = 3; i < argc && usage_ok; ++i) {
    if (argv[i] == std::string(MASKABLE_WORD)) {
      usage_ok = i + 1 < argc && parse_colour(argv[++i], background);
      listed = &maskable_sizes;
    } else if (argv[i] == std::string(ANY_WORD)) {
      listed = &any_sizes;
    } else {
      listed->push_back(std::atoi(argv[i]));
    }
  }
  if (!usage_ok || sizes.empty() || !sizes_within(sizes, LARGEST_ICON) ||
      !sizes_within(any_sizes, LARGEST_MASKABLE_ICON) || !sizes_within(maskable_sizes, LARGEST_MASKABLE_ICON)) {
    std::fprintf(stderr,
                 "usage: make_icons PACK OUTPUT_DIR SIZE... [%s SIZE...] [%s #RRGGBB SIZE...]  (each from 1 to %d, "
                 "the web's to %d)\n",
                 ANY_WORD, MASKABLE_WORD, LARGEST_ICON, LARGEST_MASKABLE_ICON);
    return 2;
  }
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
    std::fprintf(stderr, "make_icons: the library did not start\n");
    return 1;
  }
  set_color_depth(32);
  PackVerdict verdict;
  DATAFILE* pack = load_checked_pack(argv[1], verdict);
  if (pack == nullptr) {
    std::fprintf(stderr, "make_icons: %s %s\n", argv[1], verdict.reason.c_str());
    return 1;
  }
  const Image figure = figure_pixels(pack);
  const std::string dir = argv[2];
  std::vector<int> plain_sizes = sizes;
  plain_sizes.insert(plain_sizes.end(), any_sizes.begin(), any_sizes.end());
  for (const int size : plain_sizes) {
    const std::vector<std::uint8_t> png = encode_png(icon_pixels(figure, size), size);
    if (!write_output(dir, "tulka-" + std::to_string(size) + ".png", png.data(), png.size())) {
      return 1;
    }
  }
  for (const int size : maskable_sizes) {
    const std::vector<std::uint8_t> png = encode_png(maskable_icon_pixels(figure, size, background), size);
    if (!write_output(dir, "tulka-maskable-" + std::to_string(size) + ".png", png.data(), png.size())) {
      return 1;
    }
  }
  const std::string xpm = encode_xpm_source(icon_pixels(figure, WINDOW_ICON_SIZE), WINDOW_ICON_SIZE);
  const std::string argb = encode_argb_source(figure);
  if (!write_output(dir, "window_icon_xpm.cpp", xpm.data(), xpm.size()) ||
      !write_output(dir, "window_icon_argb.cpp", argb.data(), argb.size())) {
    return 1;
  }
  const std::vector<std::uint8_t> ico = encode_ico(figure, sizes);
  if (!write_output(dir, "tulka.ico", ico.data(), ico.size())) {
    return 1;
  }
  unload_datafile(pack);
  return 0;
}
