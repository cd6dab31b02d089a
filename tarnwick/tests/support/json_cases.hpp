#pragma once

// Helpers for table-driven tests of records read and written through util/json/codec.hpp.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "util/json/document.hpp"

namespace tarnwick::testing {

// The compact form of the value read from `json`, or "error: <message>" when it does not read.
// A written form that does not read back to an equal value gives "round trip: <written>".
template <class T>
std::string rewritten(std::string_view json) {
  auto value = json::parse_document<T>(json);
  if (!value) return "error: " + value.error().message;
  std::string out;
  json::write_document(out, *value);
  auto again = json::parse_document<T>(out);
  if (!again || !(*again == *value)) return "round trip: " + out;
  return out;
}

// "ok" when `json` reads as a T, else "error: <message>".
template <class T>
std::string read_outcome(std::string_view json) {
  auto value = json::parse_document<T>(json);
  if (!value) return "error: " + value.error().message;
  return "ok";
}

struct JsonCase {
  std::string_view input;
  std::string_view expected;
};

template <class T>
void expect_rewritten(const std::vector<JsonCase>& cases) {
  for (const auto& c : cases) EXPECT_EQ(rewritten<T>(c.input), c.expected) << "input: " << c.input;
}

template <class T>
void expect_read_outcome(const std::vector<JsonCase>& cases) {
  for (const auto& c : cases) EXPECT_EQ(read_outcome<T>(c.input), c.expected) << "input: " << c.input;
}

enum class Kind { Required, Optional, Defaulted };

// One declared field with a valid, non-null JSON value for it. A required or defaulted field
// given null fails with `null_error`, by default a wrong-type error.
struct Member {
  std::string_view key;
  std::string_view value;
  Kind kind;
  std::string_view null_error = {};
};

namespace detail {

inline std::string object_of(const std::vector<Member>& members) {
  std::string out = "{";
  for (const auto& m : members) {
    if (out.size() > 1) out += ", ";
    out += "\"" + std::string(m.key) + "\": " + std::string(m.value);
  }
  return out + "}";
}

inline std::string array_of(const std::vector<Member>& members) {
  std::string out = "[";
  for (const auto& m : members) {
    if (out.size() > 1) out += ", ";
    out += std::string(m.value);
  }
  return out + "]";
}

template <class T>
T read_or_fail(const std::string& json) {
  auto value = json::parse_document<T>(json);
  EXPECT_TRUE(value) << json << ": " << (value ? "" : value.error().display());
  return value ? *value : T{};
}

}  // namespace detail

// Checks the common reading rules against a record's field table, given in declaration order:
// missing required keys in declaration order, null for each kind, repeated keys, key order,
// undeclared keys, the array form and its length error, and the wrong-type text.
template <class T>
void check_field_rules(std::string_view name, const std::vector<Member>& members) {
  using detail::array_of;
  using detail::object_of;
  SCOPED_TRACE(std::string(name));
  const std::string full = object_of(members);
  const T expected = detail::read_or_fail<T>(full);
  const std::string struct_text = "struct " + std::string(name);
  const std::string array_text =
      struct_text + " with " + std::to_string(members.size()) + (members.size() == 1 ? " element" : " elements");

  std::vector<Member> reversed(members.rbegin(), members.rend());
  EXPECT_TRUE(detail::read_or_fail<T>(object_of(reversed)) == expected) << "keys in reverse order";

  std::vector<Member> with_extra = members;
  with_extra.insert(with_extra.begin() + static_cast<std::ptrdiff_t>(members.size() / 2),
                    Member{"undeclaredKey", R"({"x": [1, {"y": null}]})", Kind::Optional, {}});
  EXPECT_TRUE(detail::read_or_fail<T>(object_of(with_extra)) == expected) << "undeclared key";

  EXPECT_TRUE(detail::read_or_fail<T>(array_of(members)) == expected) << "array form";

  for (std::size_t i = 0; i < members.size(); ++i) {
    const Member& m = members[i];
    SCOPED_TRACE(std::string(m.key));
    std::vector<Member> without = members;
    without.erase(without.begin() + static_cast<std::ptrdiff_t>(i));
    std::vector<Member> with_null = members;
    with_null[i].value = "null";
    std::vector<Member> twice = members;
    twice.insert(twice.begin() + static_cast<std::ptrdiff_t>(i) + 1, m);
    std::vector<Member> null_then_value = members;
    null_then_value.insert(null_then_value.begin() + static_cast<std::ptrdiff_t>(i), Member{m.key, "null", m.kind, {}});

    EXPECT_EQ(read_outcome<T>(object_of(twice)), "error: duplicate field `" + std::string(m.key) + "`");
    if (m.kind == Kind::Optional) {
      EXPECT_EQ(read_outcome<T>(object_of(null_then_value)), "error: duplicate field `" + std::string(m.key) + "`");
    }
    if (m.kind == Kind::Required) {
      const std::string missing = "error: missing field `" + std::string(m.key) + "`";
      EXPECT_EQ(read_outcome<T>(object_of(without)), missing);
      const std::vector<Member> before(members.begin(), members.begin() + static_cast<std::ptrdiff_t>(i));
      EXPECT_EQ(read_outcome<T>(object_of(before)), missing) << "only the keys before it";
    } else {
      EXPECT_EQ(read_outcome<T>(object_of(without)), "ok");
    }
    if (m.kind == Kind::Optional) {
      EXPECT_TRUE(detail::read_or_fail<T>(object_of(with_null)) == detail::read_or_fail<T>(object_of(without)))
          << "null reads as absent";
      EXPECT_TRUE(detail::read_or_fail<T>(array_of(with_null)) == detail::read_or_fail<T>(object_of(without)))
          << "null in the array form";
    } else if (!m.null_error.empty()) {
      EXPECT_EQ(read_outcome<T>(object_of(with_null)), "error: " + std::string(m.null_error));
    } else {
      EXPECT_EQ(read_outcome<T>(object_of(with_null)).rfind("error: invalid type: null, expected ", 0), 0u)
          << object_of(with_null);
    }
  }

  // The array form ends early: a defaulted field takes its default, any other one fails.
  for (std::size_t length = 0; length < members.size(); ++length) {
    const std::vector<Member> prefix(members.begin(), members.begin() + static_cast<std::ptrdiff_t>(length));
    std::size_t first_unfilled = length;
    while (first_unfilled < members.size() && members[first_unfilled].kind == Kind::Defaulted) ++first_unfilled;
    const std::string outcome = read_outcome<T>(array_of(prefix));
    if (first_unfilled == members.size()) {
      EXPECT_EQ(outcome, "ok") << array_of(prefix);
    } else {
      EXPECT_EQ(outcome, "error: invalid length " + std::to_string(first_unfilled) + ", expected " + array_text)
          << array_of(prefix);
    }
  }
  std::vector<Member> longer = members;
  longer.push_back(Member{"", "0", Kind::Optional, {}});
  EXPECT_EQ(read_outcome<T>(array_of(longer)), "error: trailing characters");

  EXPECT_EQ(read_outcome<T>("5"), "error: invalid type: integer `5`, expected " + struct_text);
  EXPECT_EQ(read_outcome<T>("\"text\""), "error: invalid type: string \"text\", expected " + struct_text);
}

}  // namespace tarnwick::testing
