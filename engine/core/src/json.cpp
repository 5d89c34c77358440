/*
 * Writes JSON text: a Writer appends containers, keys and scalars to its output string and places
 * commas itself, while free functions format doubles, escape strings and describe ill-formed
 * UTF-8. Before each element it calls separate(). In separate(), first_ holds one flag per open
 * container, true until something is written in it, and after_key_ keeps a comma out between a key
 * and its value. Calls must nest: each begin_ needs a later matching end_, and a key stands inside
 * an object with exactly one value after it.
 */
#include "kavranel/core/json.hpp"

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "kavranel/core/utf8.hpp"

namespace kavranel::json {

std::string format_double(double v) {
  // NaN and the infinities have no JSON form, so they become null.
  if (!std::isfinite(v)) return "null";
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, end);
  if (const auto e = s.find('e'); e != std::string::npos) {
    // The exponent without a plus sign or leading zeros: 1e-7, 1e16.
    std::size_t digits = e + 1;
    // A plus sign is dropped and leading zeros are stripped, keeping at least one digit: "1e+16"
    // becomes "1e16", and "1e-07" becomes "1e-7" because the minus sign is stepped over first.
    if (s[digits] == '+') {
      s.erase(digits, 1);
    } else if (s[digits] == '-') {
      ++digits;
    }
    while (digits + 1 < s.size() && s[digits] == '0') s.erase(digits, 1);
  } else if (s.find('.') == std::string::npos) {
    // A value with neither exponent nor point, such as 3, is written 3.0.
    s += ".0";
  }
  return s;
}

std::optional<SerializationError> utf8_error(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const utf8::Step step = utf8::decode(text, i);
    // nlohmann's dump() throws on invalid UTF-8, and that message is used; if it does not throw,
    // the message gives the byte index of the first ill-formed sequence.
    if (!step.code_point) {
      // The library's own wording for the fault.
      try {
        (void)nlohmann::json(std::string(text)).dump();
      } catch (const nlohmann::json::exception& e) {
        return SerializationError{e.what()};
      }
      return SerializationError{"invalid UTF-8 byte at index " + std::to_string(i)};
    }
    i += step.length;
  }
  return std::nullopt;
}

void append_string(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = p[i];
    switch (c) {
      case '"': out += "\\\""; ++i; continue;
      case '\\': out += "\\\\"; ++i; continue;
      case '\b': out += "\\b"; ++i; continue;
      case '\f': out += "\\f"; ++i; continue;
      case '\n': out += "\\n"; ++i; continue;
      case '\r': out += "\\r"; ++i; continue;
      case '\t': out += "\\t"; ++i; continue;
      default: break;
    }
    if (c < 0x20) {
      out += "\\u00";
      out += hex[c >> 4];
      out += hex[c & 0xF];
      ++i;
      continue;
    }
    // Bytes from 0x20 up are read as UTF-8, and well-formed sequences, multi-byte ones included,
    // are copied unchanged.
    const utf8::Step step = utf8::decode(text, i);
    if (!step.code_point) {
      out += "\xEF\xBF\xBD";  // U+FFFD for each byte of an ill-formed sequence
      ++i;
    } else {
      out.append(text.substr(i, step.length));
      i += step.length;
    }
  }
  out += '"';
}

void Writer::separate() {
  // A value right after key() takes no comma. With no open container nothing is written, and
  // within one only the first element goes without a comma.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!first_.empty()) {
    if (!first_.back()) out_ += ',';
    first_.back() = false;
  }
}

Writer& Writer::begin_object() {
  separate();
  out_ += '{';
  first_.push_back(true);
  return *this;
}
// Does not call separate(), so no comma comes before a closing bracket. It pops the flag that the
// matching begin_ pushed.
Writer& Writer::end_object() {
  out_ += '}';
  first_.pop_back();
  return *this;
}
Writer& Writer::begin_array() {
  separate();
  out_ += '[';
  first_.push_back(true);
  return *this;
}
Writer& Writer::end_array() {
  out_ += ']';
  first_.pop_back();
  return *this;
}
Writer& Writer::key(std::string_view k) {
  separate();
  append_string(out_, k);
  out_ += ':';
  after_key_ = true;
  return *this;
}
Writer& Writer::value(std::string_view s) {
  separate();
  append_string(out_, s);
  return *this;
}
Writer& Writer::value(bool b) {
  separate();
  out_ += b ? "true" : "false";
  return *this;
}
Writer& Writer::value(std::uint64_t n) {
  separate();
  out_ += std::to_string(n);
  return *this;
}
Writer& Writer::value(std::int64_t n) {
  separate();
  out_ += std::to_string(n);
  return *this;
}
Writer& Writer::value(double d) {
  separate();
  out_ += format_double(d);
  return *this;
}
Writer& Writer::null() {
  separate();
  out_ += "null";
  return *this;
}
// json_text is appended without escaping or checking.
Writer& Writer::raw(std::string_view json_text) {
  separate();
  out_ += json_text;
  return *this;
}

}  // namespace kavranel::json
