#pragma once
// The compact JSON writer of the engine's replies: members in the order they are written, texts
// escaped (invalid UTF-8 replaced by U+FFFD, never an exception), floating-point numbers in the
// shortest text that reads back exactly and always with a fraction or an exponent.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavranel/core/error.hpp"

namespace kavranel::json {

// The shortest round-trip text of a double, with ".0" added where it would read as an integer;
// "null" for a value that is not finite.
std::string format_double(double v);

// The JSON library's serialization error for a text that is not valid UTF-8; nothing for a valid one.
std::optional<SerializationError> utf8_error(std::string_view text);

// Appends a JSON string literal for the text.
void append_string(std::string& out, std::string_view text);

class Writer {
 public:
  Writer& begin_object();
  Writer& end_object();
  Writer& begin_array();
  Writer& end_array();
  Writer& key(std::string_view k);
  Writer& value(std::string_view s);
  Writer& value(const char* s) { return value(std::string_view(s)); }
  Writer& value(bool b);
  Writer& value(std::uint64_t n);
  Writer& value(std::int64_t n);
  Writer& value(std::uint32_t n) { return value(std::uint64_t{n}); }
  Writer& value(std::int32_t n) { return value(std::int64_t{n}); }
  Writer& value(double d);
  Writer& null();
  // A ready JSON text, written as it is.
  Writer& raw(std::string_view json_text);

  template <class T>
  Writer& member(std::string_view k, const T& v) {
    key(k);
    return value(v);
  }

  const std::string& str() const& { return out_; }
  std::string str() && { return std::move(out_); }

 private:
  void separate();
  std::string out_;
  std::vector<bool> first_;  // per open container: no member written yet
  bool after_key_ = false;
};

}  // namespace kavranel::json
