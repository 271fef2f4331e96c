// Web side of platform.h: the page shows a message whole and wraps it to its
// own width, and the working folder is the root of the program's file
// system, where the page puts the pack.

#include "shell/platform.h"

#include <string>

bool message_box_wraps() { return true; }

std::string working_folder() { return "/"; }
