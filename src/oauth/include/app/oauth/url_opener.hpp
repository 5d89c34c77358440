#pragma once
// The seam through which the shell opens an address in the person's default browser.

#include <functional>
#include <string>

namespace app {

// Opens a URL in the person's default browser; false when it could not be handed over.
using UrlOpener = std::function<bool(const std::string& url)>;

}  // namespace app
