# The pack's index constants, PIC_FIELD = 0 and on, and their count,
# PACK_PICTURES, written from assets/pack.txt, the one list of the pack's
# entries in order. Sets PACK_LIST and PACK_PICTURE_FILES (each entry's
# picture file, in order) for the rules that paint and pack the pictures.
set(PACK_LIST ${CMAKE_CURRENT_LIST_DIR}/pack.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PACK_LIST})
file(STRINGS ${PACK_LIST} pack_entries REGEX "^[^#]")
set(PACK_INDEX_CONSTANTS "")
set(PACK_PICTURE_FILES "")
set(index 0)
foreach(entry IN LISTS pack_entries)
  if(NOT entry MATCHES "^(PIC|SHEET)_[A-Z0-9_]+$")
    message(FATAL_ERROR "${PACK_LIST}: '${entry}' is not a name PIC_... or SHEET_...")
  endif()
  string(APPEND PACK_INDEX_CONSTANTS "inline constexpr int ${entry} = ${index};\n")
  string(TOLOWER ${entry}.bmp file)
  list(APPEND PACK_PICTURE_FILES ${file})
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND PACK_INDEX_CONSTANTS "\n// Every entry is a picture; the game needs them all, first in the pack.\n"
       "inline constexpr int PACK_PICTURES = ${index};\n")
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/shell/pack_index.h
     CONTENT "#pragma once\n// The asset pack's entries by index, written by the build from assets/pack.txt.\n\n@PACK_INDEX_CONSTANTS@"
     @ONLY)
