# The flat test pack's colours, tests/e2e/flat_colours.txt, read once here:
# FLAT_COLOURS lists them as NAME=R,G,B for the script that paints the pack
# (tests/e2e/make_flat_pack.sh), and generated/flat_colours.h holds them for
# the programs that read its frames (the screen probe, the start-up probe).
# tulka_flat_pack() paints the pack.
set(FLAT_COLOURS_FILE ${PROJECT_SOURCE_DIR}/tests/e2e/flat_colours.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${FLAT_COLOURS_FILE})
file(STRINGS ${FLAT_COLOURS_FILE} flat_lines REGEX "^[^#]")
set(FLAT_COLOURS "")
set(flat_values "")
set(flat_constants "")
set(flat_table "")
foreach(line IN LISTS flat_lines)
  if(NOT line MATCHES "^([a-z0-9_]+) +([0-9]+) +([0-9]+) +([0-9]+) *$")
    message(FATAL_ERROR "${FLAT_COLOURS_FILE}: cannot read the line '${line}'")
  endif()
  set(name ${CMAKE_MATCH_1})
  string(TOUPPER ${name} upper)
  math(EXPR rgb "(${CMAKE_MATCH_2} << 16) | (${CMAKE_MATCH_3} << 8) | ${CMAKE_MATCH_4}" OUTPUT_FORMAT HEXADECIMAL)
  list(APPEND FLAT_COLOURS "${name}=${CMAKE_MATCH_2},${CMAKE_MATCH_3},${CMAKE_MATCH_4}")
  list(APPEND flat_values ${rgb})
  string(APPEND flat_constants "inline constexpr std::uint32_t FLAT_${upper} = ${rgb};\n")
  string(APPEND flat_table "    {\"${name}\", FLAT_${upper}},\n")
endforeach()
# One pixel must tell one picture from another.
list(LENGTH flat_values count)
list(REMOVE_DUPLICATES flat_values)
list(LENGTH flat_values distinct)
if(NOT count EQUAL distinct)
  message(FATAL_ERROR "${FLAT_COLOURS_FILE}: two colours are the same")
endif()
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/flat_colours.h
     CONTENT "#pragma once
// The flat test pack's colours as 0xRRGGBB, written by the build from
// tests/e2e/flat_colours.txt.

#include <array>
#include <cstdint>

@flat_constants@
struct FlatColour {
  const char* name;
  std::uint32_t rgb;
};
inline constexpr std::array<FlatColour, ${count}> FLAT_COLOURS{{
@flat_table@}};
" @ONLY)

# The game's whole-number constants in the headers that lay out its
# pictures (`inline constexpr int NAME = 123;`), as NAME=123 words for the
# script that paints the flat pack in the game's own geometry.
set(GAME_GEOMETRY_HEADERS src/shell/shell.h src/shell/assets.h src/play/records.h src/view/field.h src/view/panel.h
                          src/view/game_over.h)
set(GAME_GEOMETRY "")
foreach(header IN LISTS GAME_GEOMETRY_HEADERS)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${header})
  file(STRINGS ${PROJECT_SOURCE_DIR}/${header} constants REGEX "^inline constexpr int [A-Z0-9_]+ = [0-9]+;")
  foreach(line IN LISTS constants)
    string(REGEX REPLACE "^inline constexpr int ([A-Z0-9_]+) = ([0-9]+);.*" "\\1=\\2" constant "${line}")
    list(APPEND GAME_GEOMETRY ${constant})
  endforeach()
endforeach()

# The flat pack, painted once a build into flat/Tulka.dat of the calling
# folder's build folder (target flat_pack), its path in FLAT_PACK.
function(tulka_flat_pack)
  set(pack ${CMAKE_CURRENT_BINARY_DIR}/flat/Tulka.dat)
  set(script ${PROJECT_SOURCE_DIR}/tests/e2e/make_flat_pack.sh)
  list(TRANSFORM GAME_GEOMETRY_HEADERS PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE game_geometry_headers)
  add_custom_command(
    OUTPUT ${pack}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/flat
    COMMAND bash ${script} ${pack} ${FLAT_COLOURS} ${GAME_GEOMETRY}
    DEPENDS ${script} ${FLAT_COLOURS_FILE} ${PROJECT_SOURCE_DIR}/assets/pack.txt ${game_geometry_headers}
    VERBATIM)
  add_custom_target(flat_pack ALL DEPENDS ${pack})
  set(FLAT_PACK ${pack} PARENT_SCOPE)
endfunction()
