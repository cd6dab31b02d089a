/*
 * Maps C++ types to JSON at compile time: the type picks a `Codec` specialisation, whose `read`
 * takes one value from a `Reader` and whose `write` appends compact text to a string. The codecs
 * of containers, records and untagged types call the codecs of their parts, so a document is read
 * by recursion, with `read_container` keeping the nesting allowance around arrays, maps and
 * records. Errors are returned as values and end the read at the first one, except in untagged
 * types, where a failed alternative leads on to the next.
 */
#pragma once

// Typed JSON reading and writing driven by declarative tables.
//
// A record describes its fields once, in declaration order:
//
//   template <> struct RecordSchema<Latest> {
//     static constexpr std::string_view name = "Latest";
//     static constexpr auto fields = std::tuple{
//         required("release", &Latest::release),
//         required("snapshot", &Latest::snapshot),
//     };
//   };
//
// and `Codec<Latest>` then reads both of its forms (object and array) and writes it. Field kinds:
// `required`, `optional` (a std::optional member; absent or null both give nothing; written left
// out or as null, per field) and `defaulted` (absent gives the default; always written).
// Enumerations list their variant strings in an `EnumSchema`; untagged alternatives name their
// alternatives in an `UntaggedSchema`.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "util/json/reader.hpp"
#include "util/json/writer.hpp"

namespace tarnwick::json {

// Only declared: using the codec of a type that no specialisation matches stops the build.
template <class T>
struct Codec;

// Holds `name`, used in error texts, and `fields`, a tuple whose order is also the element order
// of the array form.
template <class T>
struct RecordSchema;
// Holds `variants`, a constexpr table of `EnumVariant` entries that `std::size` and indexing work
// on.
template <class T>
struct EnumSchema;
// Holds only `name`; the alternatives themselves come from the type's own `Alternatives` alias.
template <class T>
struct UntaggedSchema;

// The three concepts choose among the constrained `Codec` specialisations. A type may satisfy one
// of them at most, as two matches would be ambiguous.
template <class T>
concept Record = requires { RecordSchema<T>::fields; };
template <class T>
concept Enumeration = requires { EnumSchema<T>::variants; };
template <class T>
concept Untagged = requires { UntaggedSchema<T>::name; };

// ---- field tables ----

enum class Absent { Omit, Null };

// The object form must contain the key. If `M` is itself a std::optional, the key is still needed,
// but its value may be null.
template <class R, class M>
struct RequiredField {
  std::string_view key;
  M R::*member;
};

// `absent` matters for writing only.
template <class R, class V>
struct OptionalField {
  std::string_view key;
  std::optional<V> R::*member;
  Absent absent;
};

// Null does not count as absence here: it goes to the codec of `M`, which has to accept it.
template <class R, class M, class Make>
struct DefaultedField {
  std::string_view key;
  M R::*member;
  Make make_default;
};

// These helpers deduce the record and member types from the member pointer, so that a table entry
// needs no template arguments.
template <class R, class M>
constexpr RequiredField<R, M> required(std::string_view key, M R::*member) {
  return {key, member};
}

template <class R, class V>
constexpr OptionalField<R, V> optional(std::string_view key, std::optional<V> R::*member,
                                       Absent absent = Absent::Omit) {
  return {key, member, absent};
}

// `make_default` is a function object returning the default value; without it the member's
// value-initialised form is the default.
template <class R, class M, class Make>
constexpr DefaultedField<R, M, Make> defaulted(std::string_view key, M R::*member, Make make_default) {
  return {key, member, make_default};
}

// Gives 0, false or an empty string or container, depending on `M`.
template <class M>
struct ValueInitialised {
  constexpr M operator()() const { return M{}; }
};

template <class R, class M>
constexpr DefaultedField<R, M, ValueInitialised<M>> defaulted(std::string_view key, M R::*member) {
  return {key, member, ValueInitialised<M>{}};
}

// The table is searched from the front both when reading and when writing, so the first entry
// counts if a text or a value is repeated.
template <class E>
struct EnumVariant {
  std::string_view text;
  E value;
};

// ---- shared texts ----

Error missing_field_error(std::string_view key);
Error duplicate_field_error(std::string_view key);
Error invalid_length_error(std::size_t length, std::string_view expected);
Error unknown_variant_error(std::string_view text, const std::string_view* variants, std::size_t count);
Error untagged_mismatch_error(std::string_view name);
// "struct Name" and "struct Name with N elements".
std::string struct_expected_text(std::string_view name);
std::string struct_array_text(std::string_view name, std::size_t fields);

namespace detail {

// Passes on just the error, so that a failure of one result type can be returned as another or as
// a `Status`.
inline std::unexpected<Error> fail(Error e) { return std::unexpected<Error>(std::move(e)); }

// Reads an optional value: null gives nothing, anything else must read as T.
template <class T>
Result<std::optional<T>> read_optional(Reader& r) {
  // An "n" settles the matter: it must go on as null, and `T` is not tried. The end of the input
  // does not equal 'n' and is left for the codec of `T` to report.
  if (r.peek_non_whitespace() == 'n') {
    r.eat();
    if (auto ok = r.parse_ident("ull"); !ok) return fail(ok.error());
    return std::optional<T>{};
  }
  auto value = Codec<T>::read(r);
  if (!value) return fail(std::move(value.error()));
  return std::optional<T>(std::move(*value));
}

template <class T>
void write_optional(std::string& out, const std::optional<T>& value) {
  if (value) {
    Codec<T>::write(out, *value);
  } else {
    out += "null";
  }
}

// Reads the elements of an array or the entries of an object after `read_open` checked the
// opening bracket, then the closing bracket; an error without position gets the position the
// reader stopped at, as for every value.
template <class Body>
Status read_container(Reader& r, bool is_array, Body&& body) {
  if (auto ok = r.enter(); !ok) return ok;
  Status result = body();
  // Runs even when the body failed, so that the nesting allowance is given back after every
  // successful `enter`.
  r.leave();
  Status end = is_array ? r.end_array() : r.end_object();
  // The closing bracket is tried in any case, but the error of the body comes first and hides the
  // one of the bracket, which would often just follow from it.
  if (!result) return fail(r.fix(std::move(result.error())));
  if (!end) return fail(r.fix(std::move(end.error())));
  return {};
}

// The type names for error texts. A further integer type needs a line here as well as a place in
// the `requires` clause of its codec.
template <class Int>
constexpr std::string_view integer_word() {
  if constexpr (std::is_same_v<Int, std::int64_t>) return "i64";
  if constexpr (std::is_same_v<Int, std::uint64_t>) return "u64";
  if constexpr (std::is_same_v<Int, std::uint32_t>) return "u32";
  if constexpr (std::is_same_v<Int, std::uint16_t>) return "u16";
}

}  // namespace detail

// ---- values ----

template <>
struct Codec<std::string> {
  static Result<std::string> read(Reader& r) {
    const auto c = r.peek_non_whitespace();
    if (!c) return detail::fail(r.peek_error("EOF while parsing a value"));
    if (*c != '"') return detail::fail(r.invalid_type("a string"));
    r.eat();
    auto text = r.parse_string();
    if (!text) return detail::fail(std::move(text.error()));
    return std::string(*text);
  }
  static void write(std::string& out, const std::string& value) { write_string(out, value); }
};

template <>
struct Codec<bool> {
  static Result<bool> read(Reader& r) {
    const auto c = r.peek_non_whitespace();
    if (!c) return detail::fail(r.peek_error("EOF while parsing a value"));
    if (*c == 't' || *c == 'f') {
      r.eat();
      // `c` still holds the first letter after `eat`, so it chooses the rest to match ("rue" after
      // 't') and then gives the result.
      if (auto ok = r.parse_ident(*c == 't' ? "rue" : "alse"); !ok) return detail::fail(ok.error());
      return *c == 't';
    }
    return detail::fail(r.invalid_type("a boolean"));
  }
  static void write(std::string& out, bool value) { out += value ? "true" : "false"; }
};

template <class Int>
  requires(std::is_same_v<Int, std::int64_t> || std::is_same_v<Int, std::uint64_t> ||
           std::is_same_v<Int, std::uint32_t> || std::is_same_v<Int, std::uint16_t>)
struct Codec<Int> {
  static Result<Int> read(Reader& r) {
    constexpr std::string_view word = detail::integer_word<Int>();
    const auto c = r.peek_non_whitespace();
    if (!c) return detail::fail(r.peek_error("EOF while parsing a value"));
    if (*c != '-' && (*c < '0' || *c > '9')) return detail::fail(r.invalid_type(word));
    auto number = r.parse_number();
    if (!number) return detail::fail(std::move(number.error()));
    // A whole number that does not fit leaves the switch and becomes an invalid value: 70000 as
    // u16 is above 65535. A number of kind `Float` is a wrong type instead, so it is never rounded
    // to fit.
    switch (number->kind) {
      case Number::Kind::Unsigned:
        if (number->unsigned_value <= static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) {
          return static_cast<Int>(number->unsigned_value);
        }
        break;
      case Number::Kind::Signed:
        // Of the four types only i64 is signed; for the others a `Signed` number ends in the
        // invalid value error below.
        if constexpr (std::is_signed_v<Int>) return static_cast<Int>(number->signed_value);
        break;
      case Number::Kind::Float:
        return detail::fail(r.fix(invalid_type_error(found_text(*number), word)));
    }
    return detail::fail(r.fix(invalid_value_error(found_text(*number), word)));
  }
  static void write(std::string& out, Int value) { write_integer(out, value); }
};

// Serves optionals inside other values, such as the elements of a vector. An `OptionalField` reads
// through the same helper but is written by the record codec, which may have to leave out its key
// too.
template <class T>
struct Codec<std::optional<T>> {
  static Result<std::optional<T>> read(Reader& r) { return detail::read_optional<T>(r); }
  static void write(std::string& out, const std::optional<T>& value) { detail::write_optional(out, value); }
};

template <class T>
struct Codec<std::vector<T>> {
  static Result<std::vector<T>> read(Reader& r) {
    const auto c = r.peek_non_whitespace();
    if (!c) return detail::fail(r.peek_error("EOF while parsing a value"));
    // The bracket is only looked at here; it stays for the `enter` in `read_container`.
    if (*c != '[') return detail::fail(r.invalid_type("a sequence"));
    std::vector<T> items;
    auto status = detail::read_container(r, true, [&]() -> Status {
      // Tells `next_element` whether a comma is due; clearing it is left to that call.
      bool first = true;
      while (true) {
        auto more = r.next_element(first);
        if (!more) return detail::fail(std::move(more.error()));
        if (!*more) return {};
        auto item = Codec<T>::read(r);
        if (!item) return detail::fail(std::move(item.error()));
        items.push_back(std::move(*item));
      }
    });
    if (!status) return detail::fail(std::move(status.error()));
    return items;
  }
  static void write(std::string& out, const std::vector<T>& items) {
    out.push_back('[');
    for (std::size_t i = 0; i < items.size(); ++i) {
      // The comma goes before each element but the first, so an empty vector gives "[]" and none
      // trails.
      if (i != 0) out.push_back(',');
      Codec<T>::write(out, items[i]);
    }
    out.push_back(']');
  }
};

// A map keeps no order of its own that matters; a repeated key keeps the later value.
template <class T>
struct Codec<std::map<std::string, T>> {
  static Result<std::map<std::string, T>> read(Reader& r) {
    const auto c = r.peek_non_whitespace();
    if (!c) return detail::fail(r.peek_error("EOF while parsing a value"));
    if (*c != '{') return detail::fail(r.invalid_type("a map"));
    std::map<std::string, T> entries;
    auto status = detail::read_container(r, false, [&]() -> Status {
      bool first = true;
      while (true) {
        auto more = r.next_key(first);
        if (!more) return detail::fail(std::move(more.error()));
        if (!*more) return {};
        auto key = r.parse_key();
        if (!key) return detail::fail(std::move(key.error()));
        // The key gets a string of its own before the reader moves on to the value, and is moved
        // into the map only once that value has read.
        std::string owned_key(*key);
        if (auto ok = r.object_colon(); !ok) return ok;
        auto value = Codec<T>::read(r);
        if (!value) return detail::fail(std::move(value.error()));
        entries.insert_or_assign(std::move(owned_key), std::move(*value));
      }
    });
    if (!status) return detail::fail(std::move(status.error()));
    return entries;
  }
  // Entries come out sorted by key, whatever order they were read in.
  static void write(std::string& out, const std::map<std::string, T>& entries) {
    out.push_back('{');
    bool first = true;
    for (const auto& [key, value] : entries) {
      if (!first) out.push_back(',');
      first = false;
      write_string(out, key);
      out.push_back(':');
      Codec<T>::write(out, value);
    }
    out.push_back('}');
  }
};

// ---- enumerations ----

template <Enumeration E>
struct Codec<E> {
  static constexpr auto& variants = EnumSchema<E>::variants;

  static Error unknown(std::string_view text) {
    // The texts are gathered into a plain array because `unknown_variant_error` is no template and
    // cannot take the table's own type.
    std::array<std::string_view, std::size(EnumSchema<E>::variants)> names{};
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = variants[i].text;
    return unknown_variant_error(text, names.data(), names.size());
  }

  // The variant named by a string at the reader (its quote not yet consumed).
  static Result<E> read_identifier(Reader& r) {
    const auto c = r.peek_non_whitespace();
    if (!c) return detail::fail(r.peek_error("EOF while parsing a value"));
    if (*c != '"') return detail::fail(r.invalid_type("variant identifier"));
    r.eat();
    auto text = r.parse_string();
    if (!text) return detail::fail(std::move(text.error()));
    for (const auto& variant : variants) {
      if (variant.text == *text) return variant.value;
    }
    return detail::fail(r.fix(unknown(*text)));
  }

  // Takes either the bare string or an object with a single entry. The object form pairs `enter`
  // and `leave` by itself, so every path after `enter` has to reach the `leave` below before it
  // returns.
  static Result<E> read(Reader& r) {
    const auto c = r.peek_non_whitespace();
    if (c == '"') return read_identifier(r);
    if (c == '{') {
      // One key naming the variant, with null as its value.
      if (auto ok = r.enter(); !ok) return detail::fail(ok.error());
      auto value = read_identifier(r);
      // Starts as success: after a failed `value` the steps for the colon and the null are
      // skipped, and the error of `value` is the one returned.
      Status unit;
      if (value) unit = r.object_colon();
      if (value && unit) {
        const auto v = r.peek_non_whitespace();
        if (!v) {
          unit = detail::fail(r.peek_error("EOF while parsing a value"));
        } else if (*v == 'n') {
          r.eat();
          unit = r.parse_ident("ull");
        } else {
          unit = detail::fail(r.invalid_type("unit"));
        }
      }
      r.leave();
      if (!value) return value;
      if (!unit) return detail::fail(std::move(unit.error()));
      // Only the closing brace may follow the null, so a comma before a second entry gives
      // "expected value".
      const auto close = r.peek_non_whitespace();
      if (close == '}') {
        r.eat();
        return value;
      }
      return detail::fail(r.error(close ? "expected value" : "EOF while parsing an object"));
    }
    if (!c) return detail::fail(r.peek_error("EOF while parsing a value"));
    return detail::fail(r.peek_error("expected value"));
  }

  // The table must list every value that is written, since one without an entry appends nothing.
  static void write(std::string& out, E value) {
    for (const auto& variant : variants) {
      if (variant.value == value) {
        write_string(out, variant.text);
        return;
      }
    }
  }
};

// ---- records ----

template <Record T>
struct Codec<T> {
  static constexpr auto& fields = RecordSchema<T>::fields;
  static constexpr std::size_t kFieldCount = std::tuple_size_v<std::remove_cvref_t<decltype(fields)>>;

  // The `read_field` overloads are chosen at compile time by the kind of the entry that
  // `with_field` passes on. The member is assigned only after its value has read in full.
  template <class R, class M>
  static Status read_field(Reader& r, T& record, const RequiredField<R, M>& field) {
    auto value = Codec<M>::read(r);
    if (!value) return detail::fail(std::move(value.error()));
    record.*field.member = std::move(*value);
    return {};
  }
  template <class R, class V>
  static Status read_field(Reader& r, T& record, const OptionalField<R, V>& field) {
    auto value = detail::read_optional<V>(r);
    if (!value) return detail::fail(std::move(value.error()));
    record.*field.member = std::move(*value);
    return {};
  }
  template <class R, class M, class Make>
  static Status read_field(Reader& r, T& record, const DefaultedField<R, M, Make>& field) {
    auto value = Codec<M>::read(r);
    if (!value) return detail::fail(std::move(value.error()));
    record.*field.member = std::move(*value);
    return {};
  }

  // What an unseen field becomes: an error for a required one.
  template <class R, class M>
  static Status complete_field(T&, const RequiredField<R, M>& field) {
    return detail::fail(missing_field_error(field.key));
  }
  // The member keeps what `T record{}` in `read` gave it: nothing, unless the record's own
  // initialiser says otherwise.
  template <class R, class V>
  static Status complete_field(T&, const OptionalField<R, V>&) {
    return {};
  }
  // Replaces whatever the record's own initialiser set, so the default in the table is the one
  // that counts when reading.
  template <class R, class M, class Make>
  static Status complete_field(T& record, const DefaultedField<R, M, Make>& field) {
    record.*field.member = field.make_default();
    return {};
  }

  // Lets `read_array` tell which fields may be missing from the array form.
  template <class F>
  static constexpr bool is_defaulted(const F&) {
    return false;
  }
  template <class R, class M, class Make>
  static constexpr bool is_defaulted(const DefaultedField<R, M, Make>&) {
    return true;
  }

  // Index of the declared field with this key, or kFieldCount.
  static std::size_t field_index(std::string_view key) {
    std::size_t index = kFieldCount;
    // The fold tests the entries from left to right and stops at the first match, where the inner
    // pair yields true. For the `Latest` example above, "snapshot" fails at 0 and stops with
    // `index` at 1.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (void)((std::get<I>(fields).key == key ? (index = I, true) : false) || ...);
    }(std::make_index_sequence<kFieldCount>{});
    return index;
  }

  // Calls `f` with the table entry at an index known only at run time. The entries differ in type,
  // so the fold compares `index` with each compile-time `I`, and `f` must compile for every entry.
  // An index of kFieldCount would call nothing and still give success, which is why `read_object`
  // deals with unknown keys before it comes here.
  template <class F>
  static Status with_field(std::size_t index, F&& f) {
    Status status;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (void)((index == I ? (status = f(std::get<I>(fields)), true) : false) || ...);
    }(std::make_index_sequence<kFieldCount>{});
    return status;
  }

  static Status read_object(Reader& r, T& record) {
    std::array<bool, kFieldCount> seen{};
    bool first = true;
    while (true) {
      auto more = r.next_key(first);
      if (!more) return detail::fail(std::move(more.error()));
      if (!*more) break;
      auto key = r.parse_key();
      if (!key) return detail::fail(std::move(key.error()));
      const std::size_t index = field_index(*key);
      // An unknown key is passed over together with its value and is not remembered, so it may
      // even be repeated.
      if (index == kFieldCount) {
        if (auto ok = r.object_colon(); !ok) return ok;
        if (auto ok = r.skip_value(); !ok) return ok;
        continue;
      }
      // Unlike in a map, a repeated key is an error here, raised before its second value is read.
      if (seen[index]) return detail::fail(duplicate_field_error(*key));
      seen[index] = true;
      if (auto ok = r.object_colon(); !ok) return ok;
      if (auto ok = with_field(index, [&](const auto& field) { return read_field(r, record, field); }); !ok) {
        return ok;
      }
    }
    // Goes through the fields in declaration order, so of several missing required fields the one
    // declared first is reported.
    for (std::size_t i = 0; i < kFieldCount; ++i) {
      if (seen[i]) continue;
      if (auto ok = with_field(i, [&](const auto& field) { return complete_field(record, field); }); !ok) {
        return ok;
      }
    }
    return {};
  }

  // Matches elements to fields by position alone. Elements beyond the last field are not read
  // here; the reader stops before them and `end_array` in `read_container` meets them.
  static Status read_array(Reader& r, T& record) {
    bool first = true;
    for (std::size_t i = 0; i < kFieldCount; ++i) {
      auto more = r.next_element(first);
      if (!more) return detail::fail(std::move(more.error()));
      auto status = with_field(i, [&](const auto& field) -> Status {
        if (*more) return read_field(r, record, field);
        // Only a defaulted field may be missing; an optional one has to be there, as null if
        // empty, unlike in the object form. With two required fields, an array of one element
        // fails at i = 1: "invalid length 1, expected struct Latest with 2 elements".
        if (is_defaulted(field)) return complete_field(record, field);
        return detail::fail(invalid_length_error(i, struct_array_text(RecordSchema<T>::name, kFieldCount)));
      });
      if (!status) return status;
    }
    return {};
  }

  static Result<T> read(Reader& r) {
    const auto c = r.peek_non_whitespace();
    if (!c) return detail::fail(r.peek_error("EOF while parsing a value"));
    if (*c != '{' && *c != '[') return detail::fail(r.invalid_type(struct_expected_text(RecordSchema<T>::name)));
    // Filled locally and returned only on success, so a caller never sees a record that was read
    // halfway.
    T record{};
    const bool is_array = *c == '[';
    auto status = detail::read_container(r, is_array, [&]() {
      return is_array ? read_array(r, record) : read_object(r, record);
    });
    if (!status) return detail::fail(std::move(status.error()));
    return record;
  }

  static void write(std::string& out, const T& record) {
    out.push_back('{');
    bool first = true;
    // Writes the separating comma as well, so it must be called only for a field that is really
    // written.
    auto write_key = [&](std::string_view key) {
      if (!first) out.push_back(',');
      first = false;
      write_string(out, key);
      out.push_back(':');
    };
    auto write_field = [&]<class F>(const F& field) {
      using Member = std::remove_cvref_t<decltype(record.*field.member)>;
      const auto& value = record.*field.member;
      // Only `OptionalField` has an `absent` member, so this picks the optional kind at compile
      // time; the members of other kinds need not be testable as a bool.
      if constexpr (requires { field.absent; }) {
        if (!value) {
          if (field.absent == Absent::Null) {
            write_key(field.key);
            out += "null";
          }
          // With `Omit` nothing was written and `first` is unchanged: an absent field a before b =
          // 1 gives {"b":1}, without a stray comma.
          return;
        }
        write_key(field.key);
        Codec<typename Member::value_type>::write(out, *value);
      } else {
        write_key(field.key);
        Codec<Member>::write(out, value);
      }
    };
    std::apply([&](const auto&... field) { (write_field(field), ...); }, fields);
    out.push_back('}');
  }
};

// ---- untagged alternatives ----
//
// An untagged type derives from its `Alternatives` variant (as an aggregate or inheriting the
// variant's constructors) and is default-constructible; the schema gives the name used in the
// mismatch error. The value is buffered once, then each alternative is tried in order.

template <Untagged T>
struct Codec<T> {
  using Alternatives = typename T::Alternatives;
  static constexpr std::size_t kCount = std::variant_size_v<Alternatives>;

  // Reads the buffered text from its start with a reader of its own, so a failed attempt leaves
  // neither a moved position nor a partial result to the next. Its error is dropped.
  template <std::size_t I>
  static bool try_alternative(std::string_view buffered, int depth, std::optional<T>& result) {
    using A = std::variant_alternative_t<I, Alternatives>;
    Reader sub(buffered, depth);
    auto value = Codec<A>::read(sub);
    if (!value) return false;
    // Chosen by index and not by type, which also works when two alternatives have the same type.
    static_cast<Alternatives&>(result.emplace()).template emplace<I>(std::move(*value));
    return true;
  }

  static Result<T> read(Reader& r) {
    // Taken before the value is consumed, so the readers of the alternatives start with the
    // allowance that held at its beginning. With a full one, nested untagged values could go
    // deeper than the limit.
    const int depth = r.remaining_depth();
    auto buffered = r.buffer_value();
    if (!buffered) return detail::fail(std::move(buffered.error()));
    std::optional<T> result;
    // Stops at the first alternative that reads, so their order decides. A record skips unknown
    // keys, so one with few required fields, placed early, also takes objects meant for a later
    // alternative.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (void)(try_alternative<I>(*buffered, depth, result) || ...);
    }(std::make_index_sequence<kCount>{});
    if (!result) return detail::fail(untagged_mismatch_error(UntaggedSchema<T>::name));
    return std::move(*result);
  }

  // Writes the held alternative with no mark of which one it is; reading the text back goes
  // through the order again and may settle on an earlier alternative that accepts it.
  static void write(std::string& out, const T& value) {
    std::visit(
        [&](const auto& alternative) {
          Codec<std::remove_cvref_t<decltype(alternative)>>::write(out, alternative);
        },
        static_cast<const Alternatives&>(value));
  }
};

}  // namespace tarnwick::json
