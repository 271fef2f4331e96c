// Takes every free range of address space below 4 GiB before main runs, so
// that whatever the program allocates afterwards lies above 4 GiB: there, an
// address kept in a 32-bit integer loses its top half.

#include <windows.h>

#include <cstdint>

namespace {

constexpr std::uint64_t FOUR_GIB = 0x100000000ULL;
constexpr SIZE_T LARGEST_TRY = SIZE_T{256} << 20;
constexpr SIZE_T SMALLEST_TRY = 64 * 1024;  // the allocation granularity

// Reserves ranges from large to small until none is left below 4 GiB.
// Returns the MiB reserved.
int reserve_low_4g() {
  std::uint64_t total = 0;
  for (SIZE_T size = LARGEST_TRY; size >= SMALLEST_TRY; size >>= 1) {
    for (;;) {
      void* range = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
      if (range == nullptr) {
        break;
      }
      if (reinterpret_cast<std::uintptr_t>(range) + size > FOUR_GIB) {
        VirtualFree(range, 0, MEM_RELEASE);
        break;
      }
      total += size;
    }
  }
  return static_cast<int>(total >> 20);
}

}  // namespace

// Before main: the library starts in main.
[[maybe_unused]] const int reserved_mib = reserve_low_4g();
