#include <sys/random.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "kavranel/core/flat_map.hpp"

namespace kavranel {

namespace {

std::uint64_t scramble(std::uint64_t z) {
  // splitmix64's finaliser: consecutive inputs give unrelated outputs.
  z += 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::uint64_t random_base() {
  std::uint64_t base = 0;
  if (getrandom(&base, sizeof base, 0) != static_cast<ssize_t>(sizeof base)) {
    // Only a kernel without getrandom gets here: fall back to the clock and an address.
    base = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
           reinterpret_cast<std::uintptr_t>(&base);
  }
  return base;
}

}  // namespace

std::uint64_t fresh_hash_key() noexcept {
  static const std::uint64_t base = random_base();
  static std::atomic<std::uint64_t> next{0};
  return scramble(base + next.fetch_add(1, std::memory_order_relaxed));
}

namespace detail {
void capacity_overflow() {
  std::fputs("capacity overflow\n", stderr);
  std::abort();
}
}  // namespace detail

}  // namespace kavranel
