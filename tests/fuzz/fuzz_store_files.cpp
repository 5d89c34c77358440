// users.json and session.json: the readers never crash, and what they accept writes back to a
// text that reads as the same value.
#include <cstdlib>
#include <string_view>

#include "app/auth/store.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    auto users = app::parse_users(text);
    if (!users) return 0;
    const std::string once = app::serialize_users(*users);
    auto again = app::parse_users(once);
    if (!again || *again != *users || app::serialize_users(*again) != once) std::abort();
  } else {
    auto session = app::parse_session(text);
    if (!session) return 0;
    const std::string once = app::serialize_session(*session);
    auto again = app::parse_session(once);
    if (!again || *again != *session) std::abort();
  }
  return 0;
}
