// The window icon and the tray image: the program's emblem (app/manifest/emblem.hpp), drawn at
// compile time into constant data.

#include "app/manifest/emblem.hpp"
#include "app/manifest/manifest.hpp"

namespace app {

namespace {

constexpr auto kWindowIcon = make_emblem<16>();
constexpr auto kTrayImage = make_emblem<32>();

static_assert(kWindowIcon.size() == 1024 && kTrayImage.size() == 4096);
static_assert(kWindowIcon[3] == 0, "corners are fully transparent");

}  // namespace

RgbaImage window_icon_image() { return {kWindowIcon, 16, 16}; }
RgbaImage tray_icon_image() { return {kTrayImage, 32, 32}; }

}  // namespace app
