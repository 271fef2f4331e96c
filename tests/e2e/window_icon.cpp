// Writes the icons a window gives the window manager as RGBA PAM files, so
// that a test can look at the pictures themselves (DISPLAY set):
//   window_icon hints WINDOW_ID OUT.pam
//     the WM_HINTS icon: an icon pixmap, shown where its one-bit mask is set;
//   window_icon net-wm WINDOW_ID DIR
//     each picture of _NET_WM_ICON (32-bit ARGB items) as DIR/WxH.pam,
//     printing WxH of each, in the property's order.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Holds a drawable's size and its image; image stays nullptr when nothing could be read, and the
// caller releases a non-null image with XDestroyImage.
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
  // XGetGeometry returns zero on failure; the picture then goes back with a null image, which
  // callers treat as unreadable.
  if (XGetGeometry(display, drawable, &root, &x, &y, &picture.width, &picture.height, &border, &depth) == 0) {
    return picture;
  }
  picture.image = XGetImage(display, drawable, 0, 0, picture.width, picture.height, AllPlanes, ZPixmap);
  return picture;
}

// One 8-bit channel of a TrueColor pixel.
unsigned char channel(unsigned long pixel, unsigned long mask) {
  // Shifts the masked bits down without scaling, so only an 8-bit mask gives the full range: with
  // mask 0xff0000, pixel 0x123456 yields 0x12.
  return static_cast<unsigned char>((pixel & mask) >> std::countr_zero(mask));
}

// Writes a four-channel PAM header and then rgba as raw bytes, four per pixel, row by row; rgba
// must hold width x height x 4 bytes.
bool write_pam(const std::string& path, unsigned width, unsigned height, const std::vector<unsigned char>& rgba) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    std::fprintf(stderr, "window_icon: cannot write %s\n", path.c_str());
    return false;
  }
  std::fprintf(out, "P7\nWIDTH %u\nHEIGHT %u\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n", width, height);
  const bool written = std::fwrite(rgba.data(), 1, rgba.size(), out) == rgba.size();
  // fclose is checked as well as fwrite, since buffered bytes may reach the file only at close and
  // a failure there must still count.
  if (std::fclose(out) != 0 || !written) {
    std::fprintf(stderr, "window_icon: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

// Returns the process status: 0 when the file is written, 1 when the hints name no pixmap, the
// pixmap or mask cannot be read, or writing fails.
int write_hints_icon(Display* display, Window window, const std::string& path) {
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
  XFree(hints);
  // The mask is indexed with the icon's coordinates, so a mask of another size is refused rather
  // than read out of step.
  if (icon.image == nullptr || (mask.image != nullptr && (mask.width != icon.width || mask.height != icon.height))) {
    std::fprintf(stderr, "window_icon: the icon pixmap cannot be read\n");
    return 1;
  }
  // Channel masks come from the screen's default visual, not from the pixmap itself.
  const Visual* visual = DefaultVisual(display, DefaultScreen(display));
  std::vector<unsigned char> rgba;
  for (unsigned y = 0; y < icon.height; ++y) {
    for (unsigned x = 0; x < icon.width; ++x) {
      const unsigned long pixel = XGetPixel(icon.image, static_cast<int>(x), static_cast<int>(y));
      rgba.push_back(channel(pixel, visual->red_mask));
      rgba.push_back(channel(pixel, visual->green_mask));
      rgba.push_back(channel(pixel, visual->blue_mask));
      // Any nonzero mask pixel makes the pixel opaque and zero makes it transparent; without a
      // mask every pixel is opaque.
      const bool shown = mask.image == nullptr || XGetPixel(mask.image, static_cast<int>(x), static_cast<int>(y)) != 0;
      rgba.push_back(shown ? 255 : 0);
    }
  }
  XDestroyImage(icon.image);
  if (mask.image != nullptr) {
    XDestroyImage(mask.image);
  }
  return write_pam(path, icon.width, icon.height, rgba) ? 0 : 1;
}

// The property is a run of pictures, each its width, its height and then
// width x height pixels as 0xAARRGGBB; Xlib hands 32-bit items over in longs.
int write_net_wm_icons(Display* display, Window window, const std::string& dir) {
  const Atom net_wm_icon = XInternAtom(display, "_NET_WM_ICON", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long left_over = 0;
  unsigned char* data = nullptr;
  // A length of LONG_MAX / 4 in 32-bit units asks for the whole property in one call; a missing
  // property comes back with type None.
  if (XGetWindowProperty(display, window, net_wm_icon, 0, LONG_MAX / 4, False, AnyPropertyType, &type, &format, &count,
                         &left_over, &data) != Success ||
      type == None) {
    std::fprintf(stderr, "window_icon: the window has no _NET_WM_ICON\n");
    return 1;
  }
  if (type != XA_CARDINAL || format != 32 || count == 0) {
    std::fprintf(stderr, "window_icon: _NET_WM_ICON is not CARDINAL/32 items\n");
    XFree(data);
    return 1;
  }
  std::vector<unsigned long> items(count);
  // With format 32 Xlib keeps each item in an unsigned long, so count items take count *
  // sizeof(unsigned long) bytes.
  std::memcpy(items.data(), data, count * sizeof(unsigned long));
  XFree(data);
  for (std::size_t at = 0; at < items.size();) {
    const unsigned long width = at + 1 < items.size() ? items[at] : 0;
    const unsigned long height = at + 1 < items.size() ? items[at + 1] : 0;
    // Dividing instead of multiplying keeps width x height from overflowing. With 10 items, a 2 x
    // 2 picture at 0 passes since 2 <= (10 - 2) / 2 = 4 and takes items 0 to 5; fewer than two
    // items left gives width 0 and the error.
    if (width == 0 || height == 0 || width > (items.size() - at - 2) / height) {
      std::fprintf(stderr, "window_icon: _NET_WM_ICON holds a picture of %lu x %lu at item %zu, past its end\n", width,
                   height, at);
      return 1;
    }
    at += 2;
    std::vector<unsigned char> rgba;
    for (unsigned long i = 0; i < width * height; ++i, ++at) {
      const unsigned long argb = items[at];
      // Reorders 0xAARRGGBB into R, G, B, A bytes; each cast keeps the low 8 bits, so 0x80ff0000
      // becomes 255, 0, 0, 128.
      rgba.insert(rgba.end(), {static_cast<unsigned char>(argb >> 16), static_cast<unsigned char>(argb >> 8),
                               static_cast<unsigned char>(argb), static_cast<unsigned char>(argb >> 24)});
    }
    // Files are named by size alone, so two pictures of one size write the same path, the later
    // replacing the earlier, while both sizes are printed.
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    std::string path = dir;
    path.append("/").append(size).append(".pam");
    if (!write_pam(path, static_cast<unsigned>(width), static_cast<unsigned>(height), rgba)) {
      return 1;
    }
    // A size is printed only after its file is written, so stdout lists exactly the files made,
    // even when a later picture fails.
    std::printf("%s\n", size.c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool hints = argc == 4 && std::strcmp(argv[1], "hints") == 0;
  if (!hints && !(argc == 4 && std::strcmp(argv[1], "net-wm") == 0)) {
    std::fprintf(stderr, "usage: window_icon hints WINDOW_ID OUT.pam\n       window_icon net-wm WINDOW_ID DIR\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "window_icon: no display\n");
    return 1;
  }
  const auto window = static_cast<Window>(std::strtoul(argv[2], nullptr, 0));
  const int status = hints ? write_hints_icon(display, window, argv[3]) : write_net_wm_icons(display, window, argv[3]);
  XCloseDisplay(display);
  return status;
}
