// POSIX side of platform.h: the message box is an xmessage, which never
// breaks a line, and the working folder is getcwd's.

#include "shell/platform.h"

#include <unistd.h>

#include <cerrno>
#include <string>

bool message_box_wraps() { return false; }

void screen_shown(Screen /*screen*/) {}

FilesFrom files_from() { return FilesFrom::folder; }

std::string working_folder() {
  // No fixed limit: a folder's path can be longer than PATH_MAX.
  constexpr std::size_t FIRST_GUESS = 256;
  std::string folder(FIRST_GUESS, '\0');
  while (getcwd(folder.data(), folder.size()) == nullptr) {
    if (errno != ERANGE) {
      return {};  // gone, or not ours to read
    }
    folder.resize(folder.size() * 2);
  }
  folder.resize(folder.find('\0'));
  return folder;
}
