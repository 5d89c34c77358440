#include "app/text/json_read.hpp"

#include <algorithm>
#include <set>
#include <vector>

namespace app {
namespace {

struct DuplicateKey {
  std::string key;
};

}  // namespace

Result<nlohmann::json, JsonReadError> read_json_strict(std::string_view text, int record_depth,
                                                       std::initializer_list<std::string_view> watched) {
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF")
    return unexpected(JsonReadError{"expected value at line 1 column 1", {}});
  std::vector<std::string_view> watch(watched.begin(), watched.end());
  std::vector<std::set<std::string>> open;  // keys seen per open object
  auto cb = [&](int, nlohmann::json::parse_event_t ev, nlohmann::json& parsed) {
    using E = nlohmann::json::parse_event_t;
    if (ev == E::object_start) {
      open.emplace_back();
    } else if (ev == E::object_end) {
      if (!open.empty()) open.pop_back();
    } else if (ev == E::key && static_cast<int>(open.size()) == record_depth) {
      const auto& k = parsed.get_ref<const std::string&>();
      const bool counted = watch.empty() || std::find(watch.begin(), watch.end(), k) != watch.end();
      if (counted && !open.back().insert(k).second) throw DuplicateKey{k};
    }
    return true;
  };
  // The library reports what it refuses by throwing: here its exceptions become the error value.
  try {
    return nlohmann::json::parse(text.begin(), text.end(), cb, /*allow_exceptions=*/true, /*ignore_comments=*/false);
  } catch (const DuplicateKey& d) {
    return unexpected(JsonReadError{"duplicate field `" + d.key + "`", d.key});
  } catch (const nlohmann::json::exception& e) {
    return unexpected(JsonReadError{e.what(), {}});
  }
}

std::string reply_unreadable(const JsonReadError& e) {
  if (!e.duplicate.empty()) return "the reply repeats `" + e.duplicate + "`";
  return "the reply is not JSON";
}

std::string reply_missing(std::string_view key) { return "the reply has no `" + std::string(key) + "`"; }

std::string reply_wrong_type(std::string_view key, std::string_view wanted) {
  return "`" + std::string(key) + "` in the reply is not " + std::string(wanted);
}

std::string describe_json(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case nlohmann::json::value_t::string: return "string " + v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "integer `" + v.dump() + "`";
    case nlohmann::json::value_t::number_float: return "floating point `" + v.dump() + "`";
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    default: return "value";
  }
}

bool json_unsigned(const nlohmann::json& v, std::uint64_t max, std::uint64_t& out) {
  if (v.is_number_unsigned()) {
    const auto n = v.get<std::uint64_t>();
    if (n > max) return false;
    out = n;
    return true;
  }
  if (v.is_number_integer()) {  // "-0" reads as a signed zero
    const auto n = v.get<std::int64_t>();
    if (n != 0) return false;
    out = 0;
    return true;
  }
  return false;
}

}  // namespace app
