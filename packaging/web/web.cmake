# The web build, compiled on Debian with its emscripten by tools/web.sh: the
# game links the library built static for the browser with its web platform
# (packaging/web/allegro/: the platform's files, src/web/ and its headers,
# and patches to the library's own). The pack is not linked in: the page
# fetches Tulka.dat beside it and puts it in the program's file system
# (packaging/web/page.js), so the same build runs any pack.

set(TULKA_WEB_ALLEGRO "" CACHE PATH "Install prefix of the library built for the web")
if(NOT EXISTS "${TULKA_WEB_ALLEGRO}/lib/liballeg.a")
  message(FATAL_ERROR "TULKA_WEB_ALLEGRO must name the library's web install prefix; tools/web.sh builds it")
endif()

add_library(tulka_platform INTERFACE)
target_include_directories(tulka_platform SYSTEM INTERFACE ${TULKA_WEB_ALLEGRO}/include)
target_compile_definitions(tulka_platform INTERFACE ALLEGRO_STATICLINK)
target_link_libraries(tulka_platform INTERFACE ${TULKA_WEB_ALLEGRO}/lib/liballeg.a)
target_link_options(tulka_platform INTERFACE -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 -sENVIRONMENT=web)
# Nothing of the build folder's path ends up in the program.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)

# A program for a page: NAME.js and NAME.wasm. No page of emcc's: Debian's
# emcc 3.1.6 fails to minify one, and the game's page is its own
# (packaging/web/index.html). No threads: the library's waits and every blit
# to the screen give the browser a turn through Asyncify, whose stack holds
# the frames of every function on the way down to the turn; the wait of a
# frame for the display's refresh is the library's web_next_refresh
# (packaging/web/allegro/src/web/wsystem.c), which Asyncify must know of.
# The page puts the pack in the file system before main, with three of the
# calls it is given here, and calls main itself (callMain), so that it can
# make a run ready before the player asks for it.
# The imports that give the browser a turn: emscripten's own, and the
# library's.
set(TULKA_WEB_TURN_IMPORTS emscripten_sleep web_next_refresh)
function(tulka_web_executable target)
  set_target_properties(${target} PROPERTIES SUFFIX .js)
  target_link_options(${target} PRIVATE -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sASYNCIFY_IMPORTS=web_next_refresh
                      -sEXPORTED_RUNTIME_METHODS=FS_createDataFile,addRunDependency,removeRunDependency,callMain)
endfunction()

# The game is a factory, Tulka(Module): each call is a run of the program
# with a state of its own, as a new process is on the desktop, so that the
# page plays again without a reload, and gives each run the compiled
# program it kept (Module.instantiateWasm).
# Asyncify instruments only the functions of asyncify-only.txt: those that
# may be on the stack at a turn. Left to itself it takes every indirect call
# for one that may give a turn, and the library calls its drivers through
# tables, so it instruments most of the program. The test build checks the
# list against the program (tools/asyncify_paths.mjs, which writes it anew;
# tests/web/CMakeLists.txt).
set(TULKA_WEB_ASYNCIFY_ONLY ${CMAKE_CURRENT_LIST_DIR}/asyncify-only.txt)
function(tulka_web_game target)
  target_link_options(${target} PRIVATE -sMODULARIZE -sEXPORT_NAME=Tulka "-sASYNCIFY_ONLY=@${TULKA_WEB_ASYNCIFY_ONLY}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${TULKA_WEB_ASYNCIFY_ONLY})
endfunction()
