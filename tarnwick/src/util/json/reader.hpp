#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json_error.hpp"

namespace tarnwick::json {

// A JSON number as the reader classifies it: a whole number that fits u64 or i64, else a double.
struct Number {
  enum class Kind { Unsigned, Signed, Float };
  Kind kind = Kind::Unsigned;
  std::uint64_t unsigned_value = 0;
  std::int64_t signed_value = 0;
  double float_value = 0;
};

// The nesting allowance of a document: 127 levels are read, the 128th is refused.
inline constexpr int kNestingAllowance = 128;

// A pull reader over one JSON input held in memory. It works at the level of tokens; the typed
// readers in codec.hpp drive it. Errors carry the position where the reader stopped: `error`
// the bytes consumed so far, `peek_error` one byte further (the byte being looked at).
class Reader {
 public:
  explicit Reader(std::string_view input, int remaining_depth = kNestingAllowance)
      : input_(input), remaining_depth_(remaining_depth) {}

  // Skips whitespace and returns the next byte without consuming it.
  std::optional<unsigned char> peek_non_whitespace();
  void eat() { ++index_; }

  Error error(std::string message) const;
  Error peek_error(std::string message) const;
  // Gives an error without a position the position the reader is at now.
  Error fix(Error error) const;

  // Reads the rest of a string whose opening quote was consumed. The text is validated as UTF-8;
  // the view points into the input or into a scratch buffer, valid until the next read.
  Result<std::string_view> parse_string();
  // Reads the rest of the literal whose first letter was consumed (`rest` is e.g. "ull").
  Status parse_ident(std::string_view rest);
  // Reads a number at the current byte ('-' or a digit).
  Result<Number> parse_number();
  // The wrong-type error for the value at hand, naming `expected`; scalar values are consumed.
  Error invalid_type(std::string_view expected);

  // Arrays and objects. `enter` checks the nesting allowance at the opening bracket and consumes
  // it; `leave` gives the unit back.
  Status enter();
  void leave() { ++remaining_depth_; }
  // Before each element of an array: true when an element follows.
  Result<bool> next_element(bool& first);
  // Before each key of an object: true when a key follows (the reader is then at its quote).
  Result<bool> next_key(bool& first);
  // Reads a key at its opening quote.
  Result<std::string_view> parse_key();
  Status object_colon();
  Status end_array();
  Status end_object();
  // After the document: only whitespace may follow.
  Status end_document();

  // Skips one well-formed value of any depth without using the nesting allowance and without
  // validating the text of its strings.
  Status skip_value();
  // Reads one value fully (strings validated, numbers classified, nesting counted) and returns
  // its bytes, for readers that try several interpretations of one value.
  Result<std::string_view> buffer_value();

  int remaining_depth() const { return remaining_depth_; }

 private:
  std::optional<unsigned char> peek() const {
    if (index_ < input_.size()) return static_cast<unsigned char>(input_[index_]);
    return std::nullopt;
  }
  Error error_at(std::string message, std::size_t index) const;
  Status parse_escape(bool keep);
  Result<std::uint16_t> decode_hex_escape();
  Status ignore_string();
  Result<bool> scan_number(std::string_view eof_message);
  Result<bool> next_item(bool& first, unsigned char close, std::string_view comma_or_end,
                         std::string_view eof);
  Status validate_value();

  std::string_view input_;
  std::size_t index_ = 0;
  int remaining_depth_;
  std::string scratch_;
};

// JSON's whitespace: space, tab, line feed and carriage return.
bool is_whitespace(unsigned char c);

// The shortest decimal form that reads back as the same double, never in exponent form,
// with ".0" appended when it is integral: 1.0, -0.0, 18446744073709552000.0.
std::string format_float(double value);

// The error texts shared by the typed readers.
Error invalid_type_error(std::string_view found, std::string_view expected);
Error invalid_value_error(std::string_view found, std::string_view expected);
std::string found_text(const Number& number);

}  // namespace tarnwick::json
