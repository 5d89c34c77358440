#include "app/text/json_read.hpp"

#include <algorithm>
#include <set>
#include <vector>

namespace app {
namespace {

struct DuplicateKey {
  std::string key;
};

// Hands the text to the parser and keeps how far the parser has read it. The parser's events
// carry no position, but each one comes right after the parser read what it reports, so this is
// where it stands then.
class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator(const char* at, const char** front) : at_(at), front_(front) {}
  reference operator*() const { return *at_; }
  CountingIterator& operator++() {
    ++at_;
    if (at_ > *front_) *front_ = at_;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const CountingIterator& other) const { return at_ == other.at_; }

 private:
  const char* at_;
  const char** front_;
};

// The place of the last byte of text[0, read).
JsonPlace place_of(std::string_view text, std::size_t read) {
  const std::string_view before = text.substr(0, read);
  const auto line_start = before.rfind('\n');
  return JsonPlace{1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')),
                   line_start == std::string_view::npos ? read : read - line_start - 1};
}

}  // namespace

std::string at_place(const JsonPlace& place) {
  return " at line " + std::to_string(place.line) + ", column " + std::to_string(place.column);
}

Result<nlohmann::json, JsonReadError> read_json_strict(std::string_view text, int record_depth,
                                                       std::initializer_list<std::string_view> watched,
                                                       JsonPlaces* places) {
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF")
    return unexpected(JsonReadError{"expected value at line 1 column 1", {}, {}});
  std::vector<std::string_view> watch(watched.begin(), watched.end());
  std::vector<std::set<std::string>> open;  // keys seen per open object
  const char* front = text.data();
  auto read = [&] { return static_cast<std::size_t>(front - text.data()); };
  // Where the value just read ends. A number is over only when the byte after it was read; the
  // parser puts that byte back.
  auto end_of_value = [&](bool number) {
    std::size_t end = read();
    if (number && end > 0 && (text[end - 1] < '0' || text[end - 1] > '9')) --end;
    return place_of(text, end);
  };
  std::string member;  // the key whose value is being read at the record depth
  auto cb = [&](int depth, nlohmann::json::parse_event_t ev, nlohmann::json& parsed) {
    using E = nlohmann::json::parse_event_t;
    if (ev == E::object_start) {
      open.emplace_back();
    } else if (ev == E::object_end) {
      if (!open.empty()) open.pop_back();
    } else if (ev == E::key && static_cast<int>(open.size()) == record_depth) {
      const auto& k = parsed.get_ref<const std::string&>();
      const bool counted = watch.empty() || std::find(watch.begin(), watch.end(), k) != watch.end();
      if (counted && !open.back().insert(k).second) throw DuplicateKey{k};
      if (places) member = k;
    }
    const bool in_record = depth == record_depth && static_cast<int>(open.size()) == record_depth;
    if (places && (ev == E::value || ev == E::object_end || ev == E::array_end) && (depth == 0 || in_record)) {
      const JsonPlace at = end_of_value(parsed.is_number());
      if (depth == 0) places->end = at;
      else places->members[member] = at;
    }
    return true;
  };
  // The library reports what it refuses by throwing: here its exceptions become the error value.
  try {
    return nlohmann::json::parse(CountingIterator(text.data(), &front),
                                 CountingIterator(text.data() + text.size(), &front), cb,
                                 /*allow_exceptions=*/true, /*ignore_comments=*/false);
  } catch (const DuplicateKey& d) {
    return unexpected(JsonReadError{"duplicate field `" + d.key + "`", d.key, place_of(text, read())});
  } catch (const nlohmann::json::parse_error& e) {
    return unexpected(JsonReadError{e.what(), {}, {}});  // its text names the line and column
  } catch (const nlohmann::json::out_of_range& e) {
    // A number too large for a double: its text names no place, and the number was the last read.
    return unexpected(JsonReadError{e.what(), {}, end_of_value(true)});
  } catch (const nlohmann::json::exception& e) {
    return unexpected(JsonReadError{e.what(), {}, {}});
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
