// Windows side of platform.h: MessageBox breaks long lines itself, and the
// working folder is read through the wide API, so that a name outside the
// ANSI code page comes through whole.

#include "shell/platform.h"

#include <windows.h>

#include <string>

void screen_shown(Screen /*screen*/) {}

bool message_box_wraps() { return true; }

FilesFrom files_from() { return FilesFrom::folder; }

std::string working_folder() {
  const DWORD wide_size = GetCurrentDirectoryW(0, nullptr);
  if (wide_size == 0) {
    return {};
  }
  std::wstring wide(wide_size, L'\0');
  const DWORD wide_length = GetCurrentDirectoryW(wide_size, wide.data());
  if (wide_length == 0 || wide_length >= wide_size) {
    return {};  // changed between the two calls
  }
  const int length = static_cast<int>(wide_length);
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) {
    return {};
  }
  std::string folder(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, folder.data(), size, nullptr, nullptr);
  return folder;
}
