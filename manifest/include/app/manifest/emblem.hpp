#pragma once
// The program's round emblem, drawn at any size: a dark navy disc filling the square (corners
// transparent, edge pixels partly so), a cyan ring and a brown centre. Each pixel is sampled
// 4 x 4 times; alpha is the disc's coverage and the colour is the mean over the covered samples
// (not premultiplied). The window icon and the tray image are drawn from it at compile time, the
// desktop's icons at build time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace app {

// Draws the emblem into `px`: n x n pixels of red, green, blue and alpha, rows from the top.
constexpr void draw_emblem(std::uint32_t n, std::span<std::uint8_t> px) {
  struct Rgb {
    int r, g, b;
  };
  constexpr Rgb kNavy{9, 15, 33};
  constexpr Rgb kCyan{38, 198, 218};
  constexpr Rgb kBrown{142, 92, 52};
  // Coordinates in 1/8 pixel; the disc's centre and radius are n/2 pixels.
  const long c = long{n} * 4;
  const long r2 = c * c;
  for (std::uint32_t y = 0; y < n; ++y) {
    for (std::uint32_t x = 0; x < n; ++x) {
      int covered = 0, sr = 0, sg = 0, sb = 0;
      for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
          const long dx = long{x} * 8 + sx * 2 + 1 - c;
          const long dy = long{y} * 8 + sy * 2 + 1 - c;
          const long d2 = dx * dx + dy * dy;
          if (d2 > r2) continue;
          ++covered;
          // Shares of the radius, squared, in hundredths: centre < 0.24, ring 0.44 .. 0.62.
          const long share = d2 * 10000 / r2;
          Rgb col = kNavy;
          if (share < 24 * 24) {
            col = kBrown;
          } else if (share > 44 * 44 && share < 62 * 62) {
            col = kCyan;
          }
          sr += col.r;
          sg += col.g;
          sb += col.b;
        }
      }
      const std::size_t i = (std::size_t{y} * n + x) * 4;
      px[i] = static_cast<std::uint8_t>(covered > 0 ? sr / covered : 0);
      px[i + 1] = static_cast<std::uint8_t>(covered > 0 ? sg / covered : 0);
      px[i + 2] = static_cast<std::uint8_t>(covered > 0 ? sb / covered : 0);
      px[i + 3] = static_cast<std::uint8_t>(covered * 255 / 16);
    }
  }
}

template <std::uint32_t N>
constexpr std::array<std::uint8_t, std::size_t{N} * N * 4> make_emblem() {
  std::array<std::uint8_t, std::size_t{N} * N * 4> px{};
  draw_emblem(N, px);
  return px;
}

}  // namespace app
