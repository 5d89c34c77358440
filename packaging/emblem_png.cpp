// Writes the program's emblem (app/manifest/emblem.hpp) as a PNG image of the given size: the
// icons of the desktop entry, drawn at build time from the same disc, ring and centre as the
// window icon and the tray image.
//   emblem_png SIZE OUTPUT.png

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "app/manifest/emblem.hpp"

int main(int argc, char** argv) {
  const long size = argc == 3 ? std::strtol(argv[1], nullptr, 10) : 0;
  if (size < 1 || size > 1024) {
    std::fprintf(stderr, "usage: emblem_png SIZE OUTPUT.png (SIZE 1 to 1024)\n");
    return 2;
  }
  const auto n = static_cast<std::uint32_t>(size);
  std::vector<std::uint8_t> px(std::size_t{n} * n * 4);
  app::draw_emblem(n, px);
  GdkPixbuf* image = gdk_pixbuf_new_from_data(px.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(n),
                                              static_cast<int>(n), static_cast<int>(n * 4), nullptr, nullptr);
  GError* error = nullptr;
  const bool saved = gdk_pixbuf_save(image, argv[2], "png", &error, nullptr) != FALSE;
  g_object_unref(image);
  if (!saved) {
    std::fprintf(stderr, "emblem_png: %s: %s\n", argv[2], error ? error->message : "not written");
    if (error) g_error_free(error);
    return 1;
  }
  return 0;
}
