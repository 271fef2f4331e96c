# Test-only programs of the Windows build.

# The game with the low 4 GiB of its address space taken before main, so
# that the heap and the library's bitmaps lie above 4 GiB as under Windows'
# own randomisation; Wine keeps them low by itself. The game keeps no switch
# for this: the reservation is linked in here only.
add_executable(tulka_high_heap ${PROJECT_SOURCE_DIR}/src/shell/main.cpp
                               ${CMAKE_CURRENT_SOURCE_DIR}/windows/reserve_low_4g.cpp)
target_link_libraries(tulka_high_heap PRIVATE tulka_warnings)
target_link_libraries(tulka_high_heap PRIVATE tulka_game)
tulka_windows_executable(tulka_high_heap)

# The timer's rate under the real library: timer_rate.cpp.
add_executable(timer_rate ${CMAKE_CURRENT_SOURCE_DIR}/windows/timer_rate.cpp)
target_link_libraries(timer_rate PRIVATE tulka_warnings)
target_link_libraries(timer_rate PRIVATE tulka_game)
