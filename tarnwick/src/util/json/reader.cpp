/*
 * Turns JSON text held in memory into tokens on demand by moving one index forward through the
 * input. A caller looks at the next non-blank byte to choose a read, which then starts at that
 * byte or, for strings and literals, just after it. Containers follow a fixed order: enter, then
 * next_element or next_key before each item, with parse_key and object_colon in objects, then
 * leave and the matching end call. Failures are returned as values, with a line and column worked
 * out from the index. Two whole-value walks share these steps: a recursive strict one, and a
 * stack-based one that ignores depth, string encoding and number range.
 */
#include "util/json/reader.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <vector>

#include "debug_text.hpp"
#include "util/utf8.hpp"

namespace tarnwick::json {

namespace {

// The EOF texts are for input that stops too soon, the other two for a byte that is present but
// does not fit.
constexpr std::string_view kEofValue = "EOF while parsing a value";
constexpr std::string_view kEofList = "EOF while parsing a list";
constexpr std::string_view kEofObject = "EOF while parsing an object";
constexpr std::string_view kEofString = "EOF while parsing a string";
constexpr std::string_view kExpectedValue = "expected value";
constexpr std::string_view kInvalidNumber = "invalid number";

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// The index of the first '"', '\\' or control byte of `input` at or after `index` (its size when
// there is none), taken eight bytes at a time while they are plain ASCII. `above_ascii` is set
// when a byte above 0x7F was passed.
std::size_t end_of_plain_run(std::string_view input, std::size_t index, bool& above_ascii) {
  // Multiplying kOnes by a byte value copies that byte into all eight lanes; kHigh picks the top
  // bit of each lane.
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHigh = 0x8080808080808080;
  // Nonzero when some byte of `word` is below `limit` (at most 0x80).
  const auto any_below = [](std::uint64_t word, std::uint64_t limit) {
    // A lane below the limit borrows and ends with its top bit set, while ~word drops lanes that
    // had that bit from the start. A borrow can spill into higher lanes, but only after a true hit
    // below them, so testing the whole result against zero is exact.
    return (word - kOnes * limit) & ~word & kHigh;
  };
  // Needs index <= input.size(), since the subtraction is unsigned and would wrap.
  while (input.size() - index >= 8) {
    std::uint64_t word;
    // memcpy reads the eight bytes at any alignment. Byte order does not matter, because the test
    // below asks only whether some lane hit, not which one.
    std::memcpy(&word, input.data() + index, sizeof word);
    // XOR with a repeated character turns a matching byte into zero, so "below 1" means "equal to
    // it".
    if ((any_below(word ^ (kOnes * '"'), 1) | any_below(word ^ (kOnes * '\\'), 1) |
         any_below(word, 0x20) | (word & kHigh)) != 0) {
      break;
    }
    index += sizeof word;
  }
  // Finds the exact stop inside the word that broke the loop above, and handles the last bytes
  // that do not fill a word. Once a byte above 0x7F is met, the rest of the run is also walked
  // here.
  for (; index < input.size(); ++index) {
    const auto c = static_cast<unsigned char>(input[index]);
    if (c == '"' || c == '\\' || c < 0x20) break;
    above_ascii |= c > 0x7F;
  }
  return index;
}

// Returns -1 for a byte that is not a hex digit; decode_hex_escape relies on the sign to spot it.
int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Encodes one code point as one to four UTF-8 bytes. U+20AC takes the three-byte branch: 0xE0|0x2,
// 0x80|0x02, 0x80|0x2C, giving E2 82 AC. Surrogates are not checked here, so parse_escape must
// refuse or combine them first.
void append_code_point(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

bool is_whitespace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string format_float(double value) {
  // to_chars would write these without an exponent part, and the parsing below depends on finding
  // an 'e'.
  if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value < 0 ? "-inf" : "inf");
  char buffer[64];
  // Without a precision, to_chars gives the shortest digits that read back as the same double; at
  // most 24 characters, so the buffer is large enough and ec needs no check.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view sci(buffer, static_cast<std::size_t>(end - buffer));
  // sci is [-]d[.ddd]e[+-]xx
  std::string out;
  // The sign is taken from the text rather than by comparing the value, so negative zero keeps it
  // and comes out as -0.0.
  if (sci.front() == '-') {
    out.push_back('-');
    sci.remove_prefix(1);
  }
  const auto e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e)) {
    if (c != '.') digits.push_back(c);
  }
  int exponent = 0;
  // from_chars accepts a minus sign but not a plus, so a '+' is stepped over first.
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);
  // The value is 0.digits * 10^(exponent + 1).
  const int point = exponent + 1;
  // Values below 1: 1.5e-03 has digits 15 and point -2, so two zeros go between "0." and the
  // digits, giving 0.0015.
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out += digits;
    out.append(static_cast<std::size_t>(point) - digits.size(), '0');
    out += ".0";
  } else {
    // The point falls inside the digits: 1.2345e+03 has point 4 and gives 1234.5.
    out += digits.substr(0, static_cast<std::size_t>(point));
    out.push_back('.');
    out += digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

// Sets no position; Reader::fix adds one when the error passes through it.
Error invalid_type_error(std::string_view found, std::string_view expected) {
  return Error{"invalid type: " + std::string(found) + ", expected " + std::string(expected)};
}

Error invalid_value_error(std::string_view found, std::string_view expected) {
  return Error{"invalid value: " + std::string(found) + ", expected " + std::string(expected)};
}

// Reads only the value field that matches the kind, as parse_number leaves the others at zero.
std::string found_text(const Number& number) {
  switch (number.kind) {
    case Number::Kind::Unsigned: return "integer `" + std::to_string(number.unsigned_value) + "`";
    case Number::Kind::Signed: return "integer `" + std::to_string(number.signed_value) + "`";
    case Number::Kind::Float: return "floating point `" + format_float(number.float_value) + "`";
  }
  return {};
}

// The skipped whitespace is consumed for good, so a later peek() sees the same byte without
// skipping again. Empty means the end of the input.
std::optional<unsigned char> Reader::peek_non_whitespace() {
  while (index_ < input_.size() && is_whitespace(static_cast<unsigned char>(input_[index_]))) {
    ++index_;
  }
  return peek();
}

Error Reader::error_at(std::string message, std::size_t index) const {
  const std::string_view before = input_.substr(0, index);
  const auto last_newline = before.rfind('\n');
  const std::size_t line_start = last_newline == std::string_view::npos ? 0 : last_newline + 1;
  std::size_t line = 1;
  for (std::size_t i = 0; i < line_start; ++i) {
    if (before[i] == '\n') ++line;
  }
  return Error{std::move(message), line, index - line_start};
}

Error Reader::error(std::string message) const { return error_at(std::move(message), index_); }

Error Reader::peek_error(std::string message) const {
  // The cap keeps the position inside the input: at the end there is no byte to look at, and the
  // result equals that of error().
  return error_at(std::move(message), std::min(input_.size(), index_ + 1));
}

Error Reader::fix(Error e) const {
  // A position set deeper in the read is closer to the fault, so it is kept.
  if (e.has_position()) return e;
  return error(std::move(e.message));
}

// Starts just after the 'u' and consumes exactly four digits on success.
Result<std::uint16_t> Reader::decode_hex_escape() {
  // With fewer than four bytes left this is reported as an unfinished string, whatever those bytes
  // are, and the reader moves to the end.
  if (input_.size() - index_ < 4) {
    index_ = input_.size();
    return std::unexpected(error(std::string(kEofString)));
  }
  int value = 0;
  bool valid = true;
  for (int i = 0; i < 4; ++i) {
    const int digit = hex_value(static_cast<unsigned char>(input_[index_++]));
    // All four bytes are consumed before the check, so the error position is the same whichever
    // digit is bad. The -1 spoils `value`, which is then not used.
    valid &= digit >= 0;
    value = value * 16 + digit;
  }
  if (!valid) return std::unexpected(error("invalid escape"));
  return static_cast<std::uint16_t>(value);
}

// After the backslash. With `keep` the decoded character is appended to the scratch buffer and
// surrogate pairs are checked; without it the escape is only validated.
Status Reader::parse_escape(bool keep) {
  const auto c = peek();
  if (!c) return std::unexpected(error(std::string(kEofString)));
  ++index_;
  // Zero stands for the 'u' case, which none of the one-letter escapes decodes to.
  char simple = 0;
  switch (*c) {
    case '"': simple = '"'; break;
    case '\\': simple = '\\'; break;
    case '/': simple = '/'; break;
    case 'b': simple = '\b'; break;
    case 'f': simple = '\f'; break;
    case 'n': simple = '\n'; break;
    case 'r': simple = '\r'; break;
    case 't': simple = '\t'; break;
    case 'u': break;
    default: return std::unexpected(error("invalid escape"));
  }
  if (simple != 0) {
    if (keep) scratch_.push_back(simple);
    return {};
  }
  auto first = decode_hex_escape();
  if (!first) return std::unexpected(first.error());
  if (!keep) return {};
  std::uint32_t unit = *first;
  // This range is valid only as the second half of a pair, so it cannot come first.
  if (unit >= 0xDC00 && unit <= 0xDFFF) {
    return std::unexpected(error("lone leading surrogate in hex escape"));
  }
  if (unit < 0xD800 || unit > 0xDBFF) {
    append_code_point(scratch_, unit);
    return {};
  }
  for (char expected : {'\\', 'u'}) {
    const auto next = peek();
    if (!next) return std::unexpected(error(std::string(kEofString)));
    ++index_;
    if (*next != static_cast<unsigned char>(expected)) {
      return std::unexpected(error("unexpected end of hex escape"));
    }
  }
  auto second = decode_hex_escape();
  if (!second) return std::unexpected(second.error());
  if (*second < 0xDC00 || *second > 0xDFFF) {
    return std::unexpected(error("lone leading surrogate in hex escape"));
  }
  append_code_point(scratch_, 0x10000 + ((unit - 0xD800) << 10) + (*second - 0xDC00));
  return {};
}

Result<std::string_view> Reader::parse_string() {
  // Clearing ends the life of a view that an earlier call returned into this buffer, so callers
  // copy text they need to keep.
  scratch_.clear();
  // Stays false until the first escape, so a string without escapes is returned as a view of the
  // input with no copy.
  bool copied = false;
  std::size_t start = index_;
  while (true) {
    bool above_ascii = false;
    index_ = end_of_plain_run(input_, index_, above_ascii);
    // Tested before `valid` is used: an unfinished string is reported as such even when its bytes
    // are also bad UTF-8.
    if (index_ == input_.size()) return std::unexpected(error(std::string(kEofString)));
    const std::string_view run = input_.substr(start, index_ - start);
    // Plain ASCII is valid UTF-8.
    const bool valid = !above_ascii || is_valid_utf8(run);
    const auto c = static_cast<unsigned char>(input_[index_]);
    if (c == '"') {
      // The quote is consumed before the UTF-8 fault is raised, so that error points at the
      // closing quote and not at the bad byte.
      ++index_;
      if (!valid) return std::unexpected(error("invalid unicode code point"));
      if (!copied) return run;
      // Adds the tail after the last escape. For ab\ncd the buffer holds "ab" and the decoded
      // newline by now, and "cd" completes it.
      scratch_.append(run);
      return std::string_view(scratch_);
    }
    if (c == '\\') {
      // A run cut by an escape must be complete UTF-8 on its own: escapes are ASCII.
      if (!valid) {
        ++index_;
        return std::unexpected(error("invalid unicode code point"));
      }
      scratch_.append(run);
      copied = true;
      ++index_;
      if (auto escaped = parse_escape(true); !escaped) return std::unexpected(escaped.error());
      // The next run starts after the escape, whose decoded form is already in the buffer.
      start = index_;
      continue;
    }
    ++index_;
    return std::unexpected(error("control character (\\u0000-\\u001F) found while parsing a string"));
  }
}

// Needs the opening quote consumed, as parse_string does. Escapes are still parsed, since
// otherwise the quote in \" would end the string early.
Status Reader::ignore_string() {
  while (true) {
    bool above_ascii = false;
    index_ = end_of_plain_run(input_, index_, above_ascii);
    if (index_ == input_.size()) return std::unexpected(error(std::string(kEofString)));
    const auto c = static_cast<unsigned char>(input_[index_]);
    ++index_;
    if (c == '"') return {};
    if (c == '\\') {
      if (auto escaped = parse_escape(false); !escaped) return escaped;
      continue;
    }
    return std::unexpected(error("control character (\\u0000-\\u001F) found while parsing a string"));
  }
}

// Stops after the last expected letter without looking further: in "nullx" the x is left for the
// next read to reject. A wrong letter is consumed before the error, so the position includes it.
Status Reader::parse_ident(std::string_view rest) {
  for (char expected : rest) {
    const auto c = peek();
    if (!c) return std::unexpected(error(std::string(kEofValue)));
    ++index_;
    if (*c != static_cast<unsigned char>(expected)) return std::unexpected(error("expected ident"));
  }
  return {};
}

// Consumes one number by the JSON grammar; tells whether it has a fraction or an exponent.
// `eof_message` is the fault for a lone minus sign at the end of the input.
Result<bool> Reader::scan_number(std::string_view eof_message) {
  // Comparing an empty optional with a character is false, so these tests also hold at the end of
  // the input.
  if (peek() == '-') ++index_;
  const auto first = peek();
  if (!first) return std::unexpected(error(std::string(eof_message)));
  ++index_;
  if (*first == '0') {
    // A leading zero must stand alone: 0, 0.5 and 0e1 pass, 01 is refused.
    if (const auto next = peek(); next && is_digit(*next)) {
      return std::unexpected(peek_error(std::string(kInvalidNumber)));
    }
  } else if (is_digit(*first)) {
    while (peek() && is_digit(*peek())) ++index_;
  } else {
    return std::unexpected(error(std::string(kInvalidNumber)));
  }
  bool is_float = false;
  if (peek() == '.') {
    is_float = true;
    ++index_;
    bool any_digit = false;
    while (peek() && is_digit(*peek())) {
      ++index_;
      any_digit = true;
    }
    // A fraction needs at least one digit. "1.x" is an invalid number, while "1." at the end of
    // the input counts as cut short.
    if (!any_digit) {
      if (peek()) return std::unexpected(peek_error(std::string(kInvalidNumber)));
      return std::unexpected(peek_error(std::string(kEofValue)));
    }
  }
  if (peek() == 'e' || peek() == 'E') {
    is_float = true;
    ++index_;
    if (peek() == '+' || peek() == '-') ++index_;
    const auto digit = peek();
    // The byte after the exponent mark is consumed even when it is not a digit, which moves the
    // error position past it.
    if (digit) ++index_;
    if (!digit || !is_digit(*digit)) return std::unexpected(error(std::string(kInvalidNumber)));
    while (peek() && is_digit(*peek())) ++index_;
  }
  return is_float;
}

Result<Number> Reader::parse_number() {
  const std::size_t start = index_;
  auto is_float = scan_number(kEofValue);
  if (!is_float) return std::unexpected(is_float.error());
  const std::string_view text = input_.substr(start, index_ - start);
  const bool negative = text.front() == '-';
  Number number;
  if (!*is_float) {
    std::uint64_t magnitude = 0;
    const char* digits = text.data() + (negative ? 1 : 0);
    // The grammar was checked by scan_number, so the only failure possible here is a value above
    // the u64 range; it falls through to the floating-point path.
    const auto [end, ec] = std::from_chars(digits, text.data() + text.size(), magnitude);
    if (ec == std::errc()) {
      if (!negative) {
        number.kind = Number::Kind::Unsigned;
        number.unsigned_value = magnitude;
        return number;
      }
      // -0 and magnitudes beyond the signed range are floating-point numbers.
      if (magnitude != 0 && magnitude <= (std::uint64_t{1} << 63)) {
        number.kind = Number::Kind::Signed;
        // Subtracting in unsigned arithmetic avoids signed overflow: a magnitude of 2^63 becomes
        // the lowest int64 value, which has no positive counterpart.
        number.signed_value = static_cast<std::int64_t>(0 - magnitude);
        return number;
      }
    }
  }
  number.kind = Number::Kind::Float;
  // strtod needs a terminated string, which a view into the input is not, hence the copy.
  number.float_value = std::strtod(std::string(text).c_str(), nullptr);
  // Too large a value, such as 1e400, becomes infinity and is refused. One too small is rounded
  // towards zero and accepted.
  if (std::isinf(number.float_value)) return std::unexpected(error("number out of range"));
  return number;
}

// Expects whitespace to be skipped already. Scalars are read in full, so a malformed one reports
// its own fault rather than a wrong type.
Error Reader::invalid_type(std::string_view expected) {
  const auto c = peek();
  std::string found;
  // The end of the input becomes 0, which matches no case and ends in "expected value".
  switch (c.value_or(0)) {
    case 'n':
      ++index_;
      if (auto ok = parse_ident("ull"); !ok) return ok.error();
      found = "null";
      break;
    case 't':
      ++index_;
      if (auto ok = parse_ident("rue"); !ok) return ok.error();
      found = "boolean `true`";
      break;
    case 'f':
      ++index_;
      if (auto ok = parse_ident("alse"); !ok) return ok.error();
      found = "boolean `false`";
      break;
    case '-':
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9': {
      auto number = parse_number();
      if (!number) return number.error();
      found = found_text(*number);
      break;
    }
    case '"': {
      ++index_;
      auto text = parse_string();
      if (!text) return text.error();
      found = "string " + debug_quoted(*text);
      break;
    }
    // Arrays and objects are only named; the reader stays at the opening bracket.
    case '[': found = "sequence"; break;
    case '{': found = "map"; break;
    default: return peek_error(std::string(kExpectedValue));
  }
  return fix(invalid_type_error(found, expected));
}

Status Reader::enter() {
  // The allowance is taken before the test, so a count of 128 drops to 1 at level 127 and to 0 at
  // level 128. A refused call restores its unit, so leave() belongs only to an enter() that
  // succeeded.
  if (--remaining_depth_ == 0) {
    ++remaining_depth_;
    return std::unexpected(peek_error("recursion limit exceeded"));
  }
  ++index_;
  return {};
}

// Before each item of an array or object: false at the closing bracket, else consumes the
// comma between items and checks that an item follows.
Result<bool> Reader::next_item(bool& first, unsigned char close, std::string_view comma_or_end,
                               std::string_view eof) {
  auto c = peek_non_whitespace();
  // The closing bracket is not consumed; end_array or end_object does that.
  if (c == close) return false;
  // A comma before the first item is not accepted here. It counts as the start of an item and is
  // refused by what reads next: "[,1]" fails with "expected value", "{,}" with "key must be a
  // string".
  if (c == ',' && !first) {
    ++index_;
    c = peek_non_whitespace();
  } else if (c) {
    if (!first) return std::unexpected(peek_error(std::string(comma_or_end)));
    // The caller sets `first` to true once per container and passes the same variable each time;
    // this is the only place that changes it.
    first = false;
  } else {
    return std::unexpected(peek_error(std::string(eof)));
  }
  // Reached with the closing bracket only after a comma, as in "[1,]".
  if (c == close) return std::unexpected(peek_error("trailing comma"));
  if (!c) return std::unexpected(peek_error(std::string(kEofValue)));
  return true;
}

Result<bool> Reader::next_element(bool& first) {
  return next_item(first, ']', "expected `,` or `]`", kEofList);
}

Result<bool> Reader::next_key(bool& first) {
  auto more = next_item(first, '}', "expected `,` or `}`", kEofObject);
  // This check is what lets parse_key step over the quote without testing it.
  if (more && *more && peek() != '"') return std::unexpected(peek_error("key must be a string"));
  return more;
}

// Call only after next_key returned true. The view may lie in the scratch buffer, so it must be
// used or copied before the value's string is read.
Result<std::string_view> Reader::parse_key() {
  ++index_;
  return parse_string();
}

Status Reader::object_colon() {
  const auto c = peek_non_whitespace();
  if (c == ':') {
    ++index_;
    return {};
  }
  if (c) return std::unexpected(peek_error("expected `:`"));
  return std::unexpected(peek_error(std::string(kEofObject)));
}

// Also serves a caller that stops before the last element, so it has to judge whatever stands
// there, not only the bracket.
Status Reader::end_array() {
  const auto c = peek_non_whitespace();
  if (c == ']') {
    ++index_;
    return {};
  }
  if (c == ',') {
    // Looks past the comma to tell "[1,]" (trailing comma) from "[1,2]" with an element left over
    // (trailing characters).
    ++index_;
    if (peek_non_whitespace() == ']') return std::unexpected(peek_error("trailing comma"));
    return std::unexpected(peek_error("trailing characters"));
  }
  if (c) return std::unexpected(peek_error("trailing characters"));
  return std::unexpected(peek_error(std::string(kEofList)));
}

Status Reader::end_object() {
  const auto c = peek_non_whitespace();
  if (c == '}') {
    ++index_;
    return {};
  }
  if (c == ',') return std::unexpected(peek_error("trailing comma"));
  if (c) return std::unexpected(peek_error("trailing characters"));
  return std::unexpected(peek_error(std::string(kEofObject)));
}

Status Reader::end_document() {
  if (peek_non_whitespace()) return std::unexpected(peek_error("trailing characters"));
  return {};
}

// For {"a":[1]}: '{' is pushed, the key and colon are read, '[' is pushed, 1 is scanned, then ']'
// and '}' pop both frames and the empty stack ends the walk.
Status Reader::skip_value() {
  // Open arrays and objects are kept on an explicit stack, so any depth is fine.
  std::vector<unsigned char> frames;
  while (true) {
    const auto c = peek_non_whitespace();
    if (!c) return std::unexpected(peek_error(std::string(kEofValue)));
    bool opened = false;
    switch (*c) {
      case 'n': ++index_; if (auto ok = parse_ident("ull"); !ok) return ok; break;
      case 't': ++index_; if (auto ok = parse_ident("rue"); !ok) return ok; break;
      case 'f': ++index_; if (auto ok = parse_ident("alse"); !ok) return ok; break;
      case '"': ++index_; if (auto ok = ignore_string(); !ok) return ok; break;
      case '[':
      case '{':
        ++index_;
        frames.push_back(*c);
        opened = true;
        break;
      default:
        if (*c == '-' || is_digit(*c)) {
          // The number is checked for grammar but not converted, so 1e400 is skipped here although
          // parse_number refuses it.
          if (auto ok = scan_number(kInvalidNumber); !ok) return std::unexpected(ok.error());
          break;
        }
        return std::unexpected(peek_error(std::string(kExpectedValue)));
    }
    // After a value (or an opening bracket): close what ends here, then find the next value.
    bool accept_comma = !opened;
    while (true) {
      // No open container is left, so the value just read was the whole one. Past the inner loop
      // the stack is therefore never empty.
      if (frames.empty()) return {};
      const unsigned char frame = frames.back();
      const auto next = peek_non_whitespace();
      // Right after an opening bracket a comma is not taken as a separator; it is left for the
      // code that reads the next key or value, which refuses it.
      if (next == ',' && accept_comma) {
        ++index_;
        break;
      }
      if ((next == ']' && frame == '[') || (next == '}' && frame == '{')) {
        ++index_;
        frames.pop_back();
        // A closed container is itself a finished value, so a comma may follow it.
        accept_comma = true;
        continue;
      }
      if (next) {
        if (accept_comma) {
          return std::unexpected(peek_error(frame == '[' ? "expected `,` or `]`" : "expected `,` or `}`"));
        }
        // The first item of a container just opened: leave its byte for the key or value read.
        break;
      }
      return std::unexpected(peek_error(std::string(frame == '[' ? kEofList : kEofObject)));
    }
    // In an object each value is preceded by its key and colon. A comma before '}' fails here, as
    // the brace is not a quote.
    if (frames.back() == '{') {
      const auto quote = peek_non_whitespace();
      if (quote != '"') {
        return std::unexpected(peek_error(quote ? "key must be a string" : std::string(kEofObject)));
      }
      ++index_;
      if (auto ok = ignore_string(); !ok) return ok;
      if (auto ok = object_colon(); !ok) return ok;
    }
  }
}

// Calls itself for nested values; enter() bounds that recursion through the nesting allowance.
Status Reader::validate_value() {
  const auto c = peek_non_whitespace();
  if (!c) return std::unexpected(peek_error(std::string(kEofValue)));
  switch (*c) {
    case 'n': ++index_; return parse_ident("ull");
    case 't': ++index_; return parse_ident("rue");
    case 'f': ++index_; return parse_ident("alse");
    case '"': {
      ++index_;
      if (auto text = parse_string(); !text) return std::unexpected(text.error());
      return {};
    }
    case '[':
    case '{': {
      const bool is_array = *c == '[';
      // Returns without leave(), because a refused enter() has already restored the count.
      if (auto ok = enter(); !ok) return ok;
      bool first = true;
      Status result;
      while (true) {
        auto more = is_array ? next_element(first) : next_key(first);
        if (!more) {
          result = std::unexpected(more.error());
          break;
        }
        if (!*more) break;
        if (!is_array) {
          if (auto key = parse_key(); !key) {
            result = std::unexpected(key.error());
            break;
          }
          if (auto ok = object_colon(); !ok) {
            result = ok;
            break;
          }
        }
        if (auto ok = validate_value(); !ok) {
          result = ok;
          break;
        }
      }
      // Runs on success and on failure alike, so the allowance is balanced when the caller goes
      // on.
      leave();
      auto end = is_array ? end_array() : end_object();
      // An error from inside the container came first and wins over what the end call reports.
      if (!result) return result;
      return end;
    }
    default:
      if (*c == '-' || is_digit(*c)) {
        if (auto number = parse_number(); !number) return std::unexpected(number.error());
        return {};
      }
      return std::unexpected(peek_error(std::string(kExpectedValue)));
  }
}

Result<std::string_view> Reader::buffer_value() {
  // Skips leading whitespace first, so that the returned bytes begin with the value itself.
  peek_non_whitespace();
  const std::size_t start = index_;
  if (auto ok = validate_value(); !ok) return std::unexpected(ok.error());
  // The view points into the input, not into the scratch buffer, so later reads do not disturb it.
  return input_.substr(start, index_ - start);
}

}  // namespace tarnwick::json
