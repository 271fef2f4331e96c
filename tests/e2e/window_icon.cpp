// Writes the icon that a window gives the window manager in its WM_HINTS (an
// icon pixmap and its mask) as an RGBA PAM file, so that a test can look at
// the picture itself. Usage: window_icon WINDOW_ID OUT.pam  (DISPLAY set)

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Picture {
  unsigned width = 0;
  unsigned height = 0;
  XImage* image = nullptr;
};

Picture read_drawable(Display* display, Drawable drawable) {
  Picture picture;
  Window root = 0;
  int x = 0;
  int y = 0;
  unsigned border = 0;
  unsigned depth = 0;
  if (XGetGeometry(display, drawable, &root, &x, &y, &picture.width, &picture.height, &border, &depth) == 0) {
    return picture;
  }
  picture.image = XGetImage(display, drawable, 0, 0, picture.width, picture.height, AllPlanes, ZPixmap);
  return picture;
}

// One 8-bit channel of a TrueColor pixel.
unsigned char channel(unsigned long pixel, unsigned long mask) {
  return static_cast<unsigned char>((pixel & mask) >> std::countr_zero(mask));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: window_icon WINDOW_ID OUT.pam\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "window_icon: no display\n");
    return 1;
  }
  const auto window = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
  XWMHints* hints = XGetWMHints(display, window);
  if (hints == nullptr || (hints->flags & IconPixmapHint) == 0) {
    std::fprintf(stderr, "window_icon: the window names no icon pixmap\n");
    return 1;
  }
  const Picture icon = read_drawable(display, hints->icon_pixmap);
  Picture mask;
  if ((hints->flags & IconMaskHint) != 0) {
    mask = read_drawable(display, hints->icon_mask);
  }
  if (icon.image == nullptr || (mask.image != nullptr && (mask.width != icon.width || mask.height != icon.height))) {
    std::fprintf(stderr, "window_icon: the icon pixmap cannot be read\n");
    return 1;
  }
  const Visual* visual = DefaultVisual(display, DefaultScreen(display));
  std::vector<unsigned char> rgba;
  for (unsigned y = 0; y < icon.height; ++y) {
    for (unsigned x = 0; x < icon.width; ++x) {
      const unsigned long pixel = XGetPixel(icon.image, static_cast<int>(x), static_cast<int>(y));
      rgba.push_back(channel(pixel, visual->red_mask));
      rgba.push_back(channel(pixel, visual->green_mask));
      rgba.push_back(channel(pixel, visual->blue_mask));
      const bool shown = mask.image == nullptr || XGetPixel(mask.image, static_cast<int>(x), static_cast<int>(y)) != 0;
      rgba.push_back(shown ? 255 : 0);
    }
  }
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) {
    std::fprintf(stderr, "window_icon: cannot write %s\n", argv[2]);
    return 1;
  }
  std::fprintf(out, "P7\nWIDTH %u\nHEIGHT %u\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n", icon.width,
               icon.height);
  const bool written = std::fwrite(rgba.data(), 1, rgba.size(), out) == rgba.size();
  if (std::fclose(out) != 0 || !written) {
    std::fprintf(stderr, "window_icon: cannot write %s\n", argv[2]);
    return 1;
  }
  XDestroyImage(icon.image);
  if (mask.image != nullptr) {
    XDestroyImage(mask.image);
  }
  XFree(hints);
  XCloseDisplay(display);
  return 0;
}
