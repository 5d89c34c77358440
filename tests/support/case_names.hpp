#pragma once
// How the cases of parameterised suites print: GoogleTest shows a case by its PrintTo, and CTest
// names each case after that text, so a case reads as its own name instead of a dump of its bytes.
// A test file brings the printer in with `using kvtest::PrintTo;` in the namespace of its cases.

#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>

namespace kvtest {

// A text as it reads in a test's name: printable ASCII as it is, a backslash doubled, every other
// byte as \r, \n, \t or \xNN.
inline std::string printable(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c >= 0x7f) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += ch;
    }
  }
  return out;
}

// A case with a `name` member prints as that name.
template <class Case>
  requires requires(const Case& c) { std::string_view(c.name); }
void PrintTo(const Case& c, std::ostream* os) {
  *os << printable(c.name);
}

}  // namespace kvtest
