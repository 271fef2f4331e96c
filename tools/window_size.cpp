// Prints the game's window, "WIDTH HEIGHT" in pixels, as the game defines
// it: the web page's canvas holds it pixel for pixel, and tools/web.sh
// writes it into the staged site (page-values.js) from here.

#include <cstdio>

#include "shell/shell.h"

int main() {
  std::printf("%d %d\n", WINDOW_W, WINDOW_H);
  return 0;
}
