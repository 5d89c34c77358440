#pragma once
// Text helpers of the account functions: UTF-8 validation, Unicode white-space trimming and the
// full Unicode lower-case mapping (locale-independent).

#include <string>
#include <string_view>

namespace app {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);

// Removes characters of the Unicode White_Space set from both ends.
std::string trim_unicode(std::string_view text);

// The full Unicode lower-case mapping (one character may become several).
std::string to_lower_unicode(std::string_view text);

// Removes every '/' at the end.
std::string trim_trailing_slashes(std::string_view text);

}  // namespace app
