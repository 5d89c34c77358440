#pragma once
// Strict reading of the shell's JSON records: one JSON value with only blanks, tabs, carriage
// returns and line feeds around it, no byte-order mark, valid UTF-8, and repeated keys refused
// inside the record's objects.

#include <cstddef>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "kavranel/core/result.hpp"

namespace app {

using kavranel::Result;
using kavranel::unexpected;

// A place in the text as the JSON reader's own syntax errors name it: the line (from 1) and the
// column of the last byte read, counted in bytes from the start of its line.
struct JsonPlace {
  std::size_t line = 1;
  std::size_t column = 0;
};

// " at line L, column C": the form of the reader's syntax errors, to follow a description.
std::string at_place(const JsonPlace& place);

// Why a text is not one of the records.
struct JsonReadError {
  std::string text;       // the reader's description
  std::string duplicate;  // the repeated key, when that is why the text was refused
  // Where the reader found the fault when `text` does not say: the end of the repeated key, or
  // of a number too large to read.
  std::optional<JsonPlace> place;
};

// Where the parts of a text that was read end, for descriptions of what is wrong with its record.
struct JsonPlaces {
  JsonPlace end;  // the end of the whole value
  // The end of the value of each member of the objects at the record depth (the last one read
  // when several records have the member).
  std::map<std::string, JsonPlace, std::less<>> members;
};

// Short texts about a vendor reply that cannot be read, for the person reading them.
// "the reply is not JSON", or "the reply repeats `key`", from a failed read.
std::string reply_unreadable(const JsonReadError& e);
// "the reply has no `key`", "`key` is not <wanted>".
std::string reply_missing(std::string_view key);
std::string reply_wrong_type(std::string_view key, std::string_view wanted);

// Parses the text. Objects at nesting depth `record_depth` (1 = the top-level value) refuse a key
// that occurs twice; with `watched` given, only those keys are refused when repeated. With `places`
// given, it is filled with where the value and the record's members end.
Result<nlohmann::json, JsonReadError> read_json_strict(std::string_view text, int record_depth,
                                                       std::initializer_list<std::string_view> watched = {},
                                                       JsonPlaces* places = nullptr);

// A short description of a value's JSON kind for error messages ("string \"x\"", "integer 3").
std::string describe_json(const nlohmann::json& v);

// Unsigned integer member within the bound: true and the value, or false.
bool json_unsigned(const nlohmann::json& v, std::uint64_t max, std::uint64_t& out);

}  // namespace app
