/*
 * Turns parsed JSON into C++ values by choosing a ValueRule specialization from the target type at
 * compile time. Strings, booleans and integers are checked directly; vectors and records call the
 * rules of their elements or fields, so nested data is read by recursion. The outcome is either a
 * complete value or one error text: the first failure ends the reading and is passed up unchanged,
 * without the place where it happened.
 */
#pragma once

// Typed reading of an already parsed JSON value (the page's arguments) driven by a field table:
//
//   template <> struct ValueSchema<LoaderConfig> {
//     static constexpr std::string_view name = "LoaderConfig";
//     static constexpr auto fields = std::tuple{
//         value_field("type", &LoaderConfig::type),
//         value_field("version", &LoaderConfig::version),
//     };
//   };
//
// `read_value<LoaderConfig>(json)` then reads the record's object form (entries visited in
// ascending byte order of their keys, undeclared keys skipped unseen, every field required) and
// its array form (the fields by position, no element missing or left over). Values are strict:
// texts only from strings, booleans only from true and false, integers only from whole JSON
// numbers in range. The error texts are the engine's JSON reader's ("invalid type: ...").

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "lib/json.hpp"

namespace vv {

template <class T>
struct ValueSchema;

// Holds for a type whose ValueSchema specialization has `fields`. The primary template has no
// definition, so for other types the test is false rather than a compile error.
template <class T>
concept ValueRecord = requires {
  ValueSchema<T>::fields;
};

// Ties a JSON key to a member pointer, so one table entry serves both the lookup by name and the
// typed store. The key is a view, so its text must outlive the table, as a string literal does.
template <class R, class M>
struct ValueField {
  std::string_view key;
  M R::*member;
};

template <class R, class M>
constexpr ValueField<R, M> value_field(std::string_view key, M R::*member) {
  return {key, member};
}

template <class T>
using ValueResult = std::expected<T, std::string>;

namespace value_reading {

// The reader's texts.
std::string invalid_type(const Json& found, std::string_view expected);
std::string invalid_value(const Json& found, std::string_view expected);
std::string missing_field(std::string_view key);
std::string invalid_length(std::size_t length, std::string_view expected);
std::string too_many_elements(std::size_t length);
std::string struct_expected(std::string_view name);
std::string struct_with_elements(std::string_view name, std::size_t fields);

// The returned unexpected converts to a ValueResult of whatever type the caller reads, and to a
// record's Status as well.
inline std::unexpected<std::string> fail(std::string text) {
  return std::unexpected(std::move(text));
}

// Just the two types that ValueRule admits have a word here; admitting another integer type there
// needs a branch here too.
template <class Int>
constexpr std::string_view integer_word() {
  if constexpr (std::is_same_v<Int, std::uint32_t>) return "u32";
  if constexpr (std::is_same_v<Int, std::uint64_t>) return "u64";
}

}  // namespace value_reading

// Left undefined, so reading a type that has no rule fails to compile.
template <class T>
struct ValueRule;

template <class T>
ValueResult<T> read_value(const Json& value) {
  return ValueRule<T>::read(value);
}

template <>
struct ValueRule<std::string> {
  static ValueResult<std::string> read(const Json& value) {
    if (!value.is_string())
      return value_reading::fail(value_reading::invalid_type(value, "a string"));
    return value.get<std::string>();
  }
};

template <>
struct ValueRule<bool> {
  static ValueResult<bool> read(const Json& value) {
    if (!value.is_boolean())
      return value_reading::fail(value_reading::invalid_type(value, "a boolean"));
    return value.get<bool>();
  }
};

template <class Int>
requires(std::is_same_v<Int, std::uint32_t> ||
         std::is_same_v<Int, std::uint64_t>) struct ValueRule<Int> {
  // For a u32, 4294967295 is read, 4294967296 and -1 are refused as invalid values, and 5.0 is
  // refused as an invalid type.
  static ValueResult<Int> read(const Json& value) {
    constexpr std::string_view word = value_reading::integer_word<Int>();
    // A number written with a fraction or an exponent is a floating-point number, whole or not.
    if (!value.is_number_integer())
      return value_reading::fail(value_reading::invalid_type(value, word));
    if (value.is_number_unsigned()) {
      const auto n = value.get<std::uint64_t>();
      if (n <= std::numeric_limits<Int>::max()) return static_cast<Int>(n);
    } else {
      const auto n = value.get<std::int64_t>();
      // The sign is tested before the cast: -1 converted to std::uint64_t would be
      // 18446744073709551615 and pass as a u64.
      if (n >= 0 && static_cast<std::uint64_t>(n) <= std::numeric_limits<Int>::max())
        return static_cast<Int>(n);
    }
    return value_reading::fail(value_reading::invalid_value(value, word));
  }
};

template <class T>
struct ValueRule<std::vector<T>> {
  // An empty array gives an empty vector. One bad element fails the whole read, and the items
  // gathered before it are dropped.
  static ValueResult<std::vector<T>> read(const Json& value) {
    if (!value.is_array())
      return value_reading::fail(value_reading::invalid_type(value, "a sequence"));
    std::vector<T> items;
    items.reserve(value.size());
    for (const Json& element : value) {
      auto item = ValueRule<T>::read(element);
      if (!item) return value_reading::fail(std::move(item.error()));
      items.push_back(std::move(*item));
    }
    return items;
  }
};

template <ValueRecord T>
struct ValueRule<T> {
  static constexpr auto& fields = ValueSchema<T>::fields;
  static constexpr std::size_t kFieldCount =
      std::tuple_size_v<std::remove_cvref_t<decltype(fields)>>;
  using Status = std::expected<void, std::string>;

  // Calls `f` with the field at `index`.
  template <class F>
  static Status with_field(std::size_t index, F&& f) {
    // A default Status is a success and stays so when no position matches, so callers must keep
    // `index` below kFieldCount.
    Status status;
    // The fold over `||` stops at the match: for index 1 of three fields it tests 0, then 1, calls
    // `f` and leaves 2 untested. The call is compiled for every field, so `f` has to accept all
    // their types.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (void)((index == I ? (status = f(std::get<I>(fields)), true) : false) || ...);
    }
    (std::make_index_sequence<kFieldCount>{});
    return status;
  }

  // An undeclared key gives kFieldCount, one past the last valid index. If a table held the same
  // key twice, the first entry would be found.
  static std::size_t field_index(std::string_view key) {
    std::size_t index = kFieldCount;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (void)((std::get<I>(fields).key == key ? (index = I, true) : false) || ...);
    }
    (std::make_index_sequence<kFieldCount>{});
    return index;
  }

  // The member's own type selects the rule, so a member that is itself a record or a vector
  // recurses from here. The member is assigned after its read succeeds; a failure leaves it as it
  // was.
  static Status read_field(std::size_t index, const Json& value, T& record) {
    return with_field(index, [&](const auto& field) -> Status {
      using Member = std::remove_cvref_t<decltype(record.*field.member)>;
      auto read = ValueRule<Member>::read(value);
      if (!read) return value_reading::fail(std::move(read.error()));
      record.*field.member = std::move(*read);
      return {};
    });
  }

  // Sorting settles which error is reported when several fields are bad: with both `version` and
  // `type` wrong, the error is the one for `type`, whatever order the object iterates in. Missing
  // fields are looked for after the present ones have been read, so a bad value is reported ahead
  // of a missing key.
  static Status read_object(const Json& object, T& record) {
    // Pointers into the object's own keys save copying them; they stay valid because the object is
    // not changed here.
    std::vector<const std::string*> keys;
    keys.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(&it.key());
    std::sort(keys.begin(), keys.end(),
              [](const std::string* a, const std::string* b) { return *a < *b; });

    // Indexed by position in the field table, not by the sorted order of the keys.
    std::array<bool, kFieldCount> seen{};
    for (const std::string* key : keys) {
      const std::size_t index = field_index(*key);
      if (index == kFieldCount) continue;
      if (auto ok = read_field(index, object.at(*key), record); !ok) return ok;
      seen[index] = true;
    }
    // This pass follows the table's order, so the first declared field that is absent gives the
    // error.
    for (std::size_t i = 0; i < kFieldCount; ++i) {
      if (seen[i]) continue;
      return with_field(i, [](const auto& field) -> Status {
        return value_reading::fail(value_reading::missing_field(field.key));
      });
    }
    return {};
  }

  // Length is checked along the way, not up front: with three fields and two elements, a bad
  // element 0 gives its own error, and invalid length 2 is reported just when both elements read
  // well. Surplus elements are likewise reported after all the fields have been read.
  static Status read_array(const Json& array, T& record) {
    for (std::size_t i = 0; i < kFieldCount; ++i) {
      // Has to come before `array[i]`, as indexing a const array past its end is undefined.
      if (i == array.size()) {
        return value_reading::fail(value_reading::invalid_length(
            i, value_reading::struct_with_elements(ValueSchema<T>::name, kFieldCount)));
      }
      if (auto ok = read_field(i, array[i], record); !ok) return ok;
    }
    if (array.size() > kFieldCount)
      return value_reading::fail(value_reading::too_many_elements(array.size()));
    return {};
  }

  // T must be default-constructible, since its members are filled in one by one. On failure the
  // partly filled record is discarded and just the error text leaves.
  static ValueResult<T> read(const Json& value) {
    T record{};
    Status status;
    if (value.is_object()) {
      status = read_object(value, record);
    } else if (value.is_array()) {
      status = read_array(value, record);
    } else {
      return value_reading::fail(
          value_reading::invalid_type(value, value_reading::struct_expected(ValueSchema<T>::name)));
    }
    if (!status) return value_reading::fail(std::move(status.error()));
    return record;
  }
};

}  // namespace vv
