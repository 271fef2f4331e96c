# The Windows build, cross-compiled on Debian with MinGW-w64 by
# tools/windows.sh: the game links the library built static for Win64, and
# takes the pack and the icon from a native build of the same tree, whose
# tools cannot run here.

set(TULKA_WINDOWS_ALLEGRO "" CACHE PATH "Install prefix of the library built static for Win64")
set(TULKA_HOST_BUILD "" CACHE PATH "A native build folder holding Tulka.dat and assets/icons/tulka.ico")
if(NOT EXISTS "${TULKA_WINDOWS_ALLEGRO}/lib/liballeg.a")
  message(FATAL_ERROR "TULKA_WINDOWS_ALLEGRO must name the library's Win64 install prefix; "
                      "tools/windows.sh builds it")
endif()
set(TULKA_PACK ${TULKA_HOST_BUILD}/Tulka.dat)
set(TULKA_ICO ${TULKA_HOST_BUILD}/assets/icons/tulka.ico)
if(NOT EXISTS "${TULKA_PACK}" OR NOT EXISTS "${TULKA_ICO}")
  message(FATAL_ERROR "TULKA_HOST_BUILD must name a native build with Tulka.dat and the icons; "
                      "tools/windows.sh makes it")
endif()
# The touch screens' pack, which only the tests read here.
set(TULKA_TOUCH_PACK ${TULKA_HOST_BUILD}/Tulka-touch.dat)
if(TULKA_TESTS AND NOT EXISTS "${TULKA_TOUCH_PACK}")
  message(FATAL_ERROR "TULKA_HOST_BUILD must name a native build with Tulka-touch.dat for the tests; "
                      "tools/windows.sh makes it")
endif()
# The test packs are made with the library's native dat.
find_program(DAT_TOOL dat REQUIRED)

enable_language(RC)

add_library(tulka_platform INTERFACE)
target_include_directories(tulka_platform SYSTEM INTERFACE ${TULKA_WINDOWS_ALLEGRO}/include)
target_compile_definitions(tulka_platform INTERFACE ALLEGRO_STATICLINK)
target_link_libraries(tulka_platform INTERFACE ${TULKA_WINDOWS_ALLEGRO}/lib/liballeg.a
                      dinput ddraw dxguid winmm dsound gdi32 ole32 user32 kernel32)
# One file with no DLL beside it but the system's; address randomisation with
# high-entropy addresses and no-execute data; no time stamp in the headers, so
# that two builds of the same sources are the same bytes.
target_link_options(tulka_platform INTERFACE -static -static-libgcc -static-libstdc++
                    LINKER:--dynamicbase,--high-entropy-va,--nxcompat,--no-insert-timestamp)
# Nothing of the build folder's path ends up in the program.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)

# A program of the game for the desktop: the GUI subsystem (no console
# window), the icon, the manifest and the version resource, no symbols.
set(TULKA_MANIFEST ${CMAKE_CURRENT_LIST_DIR}/tulka.manifest)
set(TULKA_RESOURCE_SCRIPT ${PROJECT_BINARY_DIR}/tulka.rc)
configure_file(${CMAKE_CURRENT_LIST_DIR}/tulka.rc.in ${TULKA_RESOURCE_SCRIPT} @ONLY)
function(tulka_windows_executable target)
  target_sources(${target} PRIVATE ${TULKA_RESOURCE_SCRIPT})
  set_source_files_properties(${TULKA_RESOURCE_SCRIPT} PROPERTIES OBJECT_DEPENDS "${TULKA_ICO};${TULKA_MANIFEST}")
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  target_link_options(${target} PRIVATE -s)
endfunction()
